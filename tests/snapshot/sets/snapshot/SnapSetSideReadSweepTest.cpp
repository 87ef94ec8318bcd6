// The snapshot facade's reads beside the set reads, swept over every failing
// statement and every failing allocation (zqSweepRead): the metadata lists of
// one reference, of a job's copy and of a mount job, the host volume sizes of
// a job, the managed snap check and the auxiliary-copy check of a new set's
// external identifiers. Each failure is a non-zero result (false for the
// auxiliary-copy check) with a code and a text, a busy database with its
// flag, never the clean run's answer with a failure hidden.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/ZqReadSweep.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>

namespace {

class SnapSetSideReadSweepTest : public ZqDbTest {
protected:
    // Job 70 (an auxiliary copy: operation type 13) on copy 5 (the leaf of a
    // vault: its source 4 is a snapshot copy of 3): volumes on snaps S1 (LUN
    // 1) and S2 (LUN 2) with metadata of volume 1 and snap 1; application
    // type 9; a managed snap limit of 5; mount job 80's metadata of mount
    // volume 7.
    void fill()
    {
        ZQMMDBSnapInfo facade;
        db->exec("INSERT INTO JMJobStats (jobId, kelVaneId, opType) VALUES (70, 2, 13)");
        db->exec("INSERT INTO archGroupCopy (id, archGroupId, isSnapCopy, sourceCopyId) VALUES (3, 50, 1, 0), "
                 "(4, 50, 1, 3), (5, 50, 0, 4)");
        db->insert("SMLUN", {{"Id", "1"}, {"TotalSpaceBytes", "3000"}, {"UsedSpaceBytes", "1000"}});
        db->insert("SMLUN", {{"Id", "2"}, {"TotalSpaceBytes", "77"}, {"UsedSpaceBytes", "7"}});
        db->exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_MANAGED_SNAP_LIMIT', 5)");
        SMVolSnapInfo set;
        for (int id : {-1, -2}) {
            SMVolumeInfo v = newVolume(id, 70);
            v.setCopyId(5);
            v.setAppTypeId(9);
            v.setKelVaneId(2);
            set.addVolume(v);
            SMSnapInfo s = newSnap(id - 10);
            s.setLunId(-id);
            set.addSnap(s);
            set.addVolSnapMap(newMap(id, id - 10));
        }
        set.addMetaData(newMetaData(-21, 6, SM_REF_VOLUME, -1, "of volume 1"));
        set.addMetaData(newMetaData(-22, 99, SM_REF_SNAP, -11, "of snap 1"));
        ASSERT_EQ(0, facade.addXDRInfoToDB(set, nullptr)) << facade.m_errorString;
        volume = set.volumes().front().getSMVolumeId();
        SMMetaDataInfo mountSide = newMetaData(-1, 6, SM_REF_MOUNT_VOLUME, 7, "of mount volume 7");
        ASSERT_EQ(0, facade.addXDRInfoToDB(mountSide, nullptr));
        db->exec("INSERT INTO SMMountVolume (SMMountVolumeId, SMVolumeId, JobId) VALUES (7, " + std::to_string(volume) +
                 ", 80)");
    }

    void sweep(const char* name, const std::function<ZqReadSeen()>& read)
    {
        SCOPED_TRACE(name);
        zqSweepRead(
            db, [&] { fill(); }, read);
    }

    int volume = 0;
};

std::string texts(const std::list<SMMetaDataInfo>& list)
{
    std::string out = std::to_string(list.size()) + ":";
    for (const SMMetaDataInfo& m : list)
        out += m.getMetaData() + ";";
    return out;
}

TEST_F(SnapSetSideReadSweepTest, MetaDataLists)
{
    sweep("of one reference and type", [this] {
        ZQMMDBSnapInfo facade;
        std::list<SMMetaDataInfo> list;
        ZqReadSeen seen;
        seen.take(facade.getMetaDataInfoByRefId(list, volume, SM_REF_VOLUME, 6, nullptr), facade);
        seen.answer = texts(list);
        return seen;
    });
    sweep("of one reference", [this] {
        ZQMMDBSnapInfo facade;
        std::list<SMMetaDataInfo> list;
        ZqReadSeen seen;
        seen.take(facade.getMetaDataInfoByRefIdRefType(list, volume, SM_REF_VOLUME, nullptr), facade);
        seen.answer = texts(list);
        return seen;
    });
    for (int refType : {SM_REF_VOLUME, SM_REF_SNAP}) {
        sweep(refType == SM_REF_VOLUME ? "of a job's copy, volumes" : "of a job's copy, snaps", [refType] {
            ZQMMDBSnapInfo facade;
            std::list<SMMetaDataInfo> list;
            ZqReadSeen seen;
            seen.take(facade.getMetaDataListByRefTypeJobIdCopyId(list, refType, 70, 5, nullptr), facade);
            seen.answer = texts(list);
            return seen;
        });
    }
    sweep("of a mount job", [] {
        ZQMMDBSnapInfo facade;
        std::list<SMMetaDataInfo> list;
        ZqReadSeen seen;
        seen.take(facade.getMetaDataListByRefTypeMDTypeMountJobId(list, SM_REF_MOUNT_VOLUME, 6, 80, nullptr), facade);
        seen.answer = texts(list);
        return seen;
    });
}

TEST_F(SnapSetSideReadSweepTest, SizesAndChecks)
{
    sweep("host volume sizes", [] {
        ZQMMDBSnapInfo facade;
        unsigned long long total = 1, used = 1;
        std::string error;
        ZqReadSeen seen;
        seen.take(facade.getHostVolumeSizeDetails(70, 0, total, used, error, nullptr), facade);
        seen.answer = std::to_string(total) + ":" + std::to_string(used);
        return seen;
    });
    sweep("managed snap check", [] {
        ZQMMDBSnapInfo facade;
        SMVolSnapInfo set;
        set.setJobId(90);
        set.setKelVaneId(2);
        set.setAppTypeId(9);
        set.setCopyParam(5);
        set.setReserveField1(4);
        int count = -1, limit = -1;
        ZqReadSeen seen;
        seen.take(facade.checkManagedSnap(set, count, limit), facade);
        seen.answer = std::to_string(count) + ":" + std::to_string(limit);
        return seen;
    });
    sweep("auxiliary-copy external identifiers", [] {
        ZQMMDBSnapInfo facade;
        SMVolSnapInfo set;
        set.setJobId(70);
        SMVolumeInfo v = newVolume(-1, 70);
        v.setCopyId(5);
        set.addVolume(v);
        set.addSnap(newSnap(-11));
        set.addMetaData(newMetaData(-31, 25, SM_REF_SNAP, -11, "first", MMSM_DBOP_ADD));
        set.addMetaData(newMetaData(-32, 25, SM_REF_SNAP, -11, "second", MMSM_DBOP_ADD));
        ZqReadSeen seen;
        seen.take(facade.checkAndRemoveSnapMetadataForAuxcopy(set, nullptr) ? 0 : -1, facade);
        for (const SMMetaDataInfo& m : set.metaData())
            seen.answer += m.getMetaData() + ";";
        // The leaf of a vault keeps one external identifier per snap.
        EXPECT_TRUE(seen.result != 0 || seen.answer == "second;") << seen.answer;
        return seen;
    });
}

} // namespace
