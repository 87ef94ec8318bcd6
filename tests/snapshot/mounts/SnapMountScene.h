// What the mount tests build their database from: job 70's set of two
// volumes on two snaps, the mounts of both by the SCSI server's mount job 80
// on host 21, the raw device mapping settings and vCenter of host 21, a
// volume record of a mount, and a call run on a transaction of the test's
// own.
#pragma once

#include "snapshot/sets/snapshot/SnapRecordBuilders.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "support/ZqTestDb.h"
#include "sys/ZqString.h"
#include "tables/snapshot/sets/SMSnapDB.h"
#include "tables/snapshot/sets/SMVolSnapMapDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Job 70's set to add: volumes -1 and -2 on snaps -11 and -12 (maps -1/-11
// and -2/-12); with enginesAndHosts, both snaps of engine 9 and array 3.
inline SMVolSnapInfo snapMountSourceSet(bool enginesAndHosts)
{
    SMVolSnapInfo set;
    set.setJobId(70);
    set.addVolume(newVolume(-1, 70));
    set.addVolume(newVolume(-2, 70));
    for (int id : {-11, -12}) {
        SMSnapInfo snap = newSnap(id);
        if (enginesAndHosts) {
            snap.setControlHostId(3);
            snap.setSnapShotEngineId(9);
        }
        set.addSnap(snap);
    }
    set.addVolSnapMap(newMap(-1, -11));
    set.addVolSnapMap(newMap(-2, -12));
    return set;
}

// Mount job 80 mounts the two volumes, snaps and maps of set (as added) on
// host 21, mounted (59), created at created and reserved until reserved:
// a mount volume each (mount path /mnt/server<i>; the first with the SCSI
// server flag 0x40), a mount snap each and their mount maps. Their ids go to
// *mountVolumes[i] and *mountSnaps[i].
inline void snapMountBothByServer(ZQMMDBSnapInfo& facade, const SMVolSnapInfo& set, int created, int reserved,
                                  int* const (&mountVolumes)[2], int* const (&mountSnaps)[2])
{
    SMVolumeDB volumes(*ZQSnapInfoAccess::debug(facade));
    SMSnapDB snaps(*ZQSnapInfoAccess::debug(facade));
    SMVolSnapMapDB maps(*ZQSnapInfoAccess::debug(facade));
    auto volume = set.volumes().begin();
    auto snap = set.snaps().begin();
    auto map = set.volSnapMaps().begin();
    for (int i = 0; i < 2; ++i, ++volume, ++snap, ++map) {
        SMMountVolume_t mv;
        facade.createMountVolumeDbFromVolumeInfo(*volume, 80, created, reserved, mv);
        mv.MountHostId = 21;
        mv.MountStatus = 59;
        mv.VolumeFlagsEx = i == 0 ? 0x40 : 0;
        zqstrcpy(mv.MountPath, ("/mnt/server" + std::to_string(i)).c_str());
        ASSERT_EQ(0, volumes.addMountVolume(mv, *mountVolumes[i], nullptr));
        SMMountSnap_t ms;
        facade.createMountSnapDbFromSnapInfo(*snap, 80, created, ms);
        ASSERT_EQ(0, snaps.addMountSnap(ms, *mountSnaps[i], nullptr));
        SMMountMap_t mm;
        facade.createMountMapDbFromMapInfo(*map, 80, {{volume->getSMVolumeId(), *mountVolumes[i]}},
                                           {{snap->getSMSnapId(), *mountSnaps[i]}}, mm);
        int id = 0;
        ASSERT_EQ(0, maps.addMountMap(mm, id, nullptr));
    }
}

// Host 21 mounts raw device mappings (its switch "true") through vCenter
// "vc.example" (host vc-host, user admin, virtual machine uuid-21, proxy
// proxy-a).
inline void snapMountRawDeviceMappingOfHost21(ZqTestDatabase& db)
{
    for (const char* key : {"bPerformRDMMount", "sVCenterNameForVM"})
        db.insert("APP_AdvanceSettings",
                  {{"entityId", "21"},
                   {"keyName", ZqTestDatabase::lit(key)},
                   {"type", key[0] == 'b' ? "'BOOLEAN'" : "'STRING'"},
                   {"relativePath", "'MediaAgent'"},
                   {"value", key[0] == 'b' ? "'true'" : "'vc.example'"},
                   {"enabled", "1"},
                   {"entityType", "3"}});
    db.insert("SMVCenter",
              {{"VCenterId", "1"},
               {"VCenterName", "'vc.example'"},
               {"HostName", "'vc-host'"},
               {"UserName", "'admin'"},
               {"Password", "'stored-secret'"}});
    db.insert("SMVCenterVM", {{"ClientId", "21"}, {"VCenterId", "1"}, {"VMUUID", "'uuid-21'"}});
    db.insert("SMVCenterProxy", {{"VCenterId", "1"}, {"ProxyName", "'proxy-a'"}});
}

// The record of volume volumeId mounted as mountVolumeId (deployment 2).
inline SMVolumeInfo snapMounted(int volumeId, int mountVolumeId)
{
    SMVolumeInfo v;
    v.setSMVolumeId(volumeId);
    v.setMountVolumeId(mountVolumeId);
    v.setKelVaneId(2);
    return v;
}

// call on a started transaction of the test's own, committed when it gives
// 0 and rolled back otherwise: the call's result (-999 when the transaction
// did not start).
inline int snapMountCommitted(const std::function<int(DBtran*)>& call)
{
    DBtran tran;
    if (tran.startTran() != 0)
        return -999;
    const int rc = call(&tran);
    if (rc == 0)
        EXPECT_EQ(0, tran.commitTran());
    else
        tran.rollbackTran();
    return rc;
}
