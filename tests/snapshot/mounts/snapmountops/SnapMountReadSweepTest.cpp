// The snapshot facade's mount reads swept over every failing statement and
// every failing allocation (zqSweepRead): the clone environment read (both
// ways), the SCSI export details and the entity map with the SCSI server's
// set, the coordinator's target devices, the test clones and their reservation period, the VM mount and
// unmount validations, the raw device mapping settings and vCenter details,
// and the job and site checks. Each failure is a non-zero result with a code
// and a text (a busy database with its flag), never 0 with another answer
// than the clean run's; the reads that answer false or 0 for what is not
// there keep the failure in the facade.
#include "snapshot/mounts/SnapMountScene.h"
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/TestSettings.h"
#include "support/ZqReadSweep.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBSnapInfo.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "snapmsg/SMMountRecords.h"
#include "sys/ZqString.h"
#include "tables/snapshot/sets/SMSnapDB.h"
#include "tables/snapshot/sets/SMVolSnapMapDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The ids the fill gives (the same on every fresh database).
struct MountIds {
    int V1 = 0, V2 = 0, S1 = 0, S2 = 0, MA1 = 0, MA2 = 0, MS1 = 0, MS2 = 0;
};

class SnapMountReadSweepTest : public ZqDbTest {
protected:
    // Job 70: volumes V1 and V2 on snaps S1 and S2 (engine 9, array 3), with
    // metadata of V1. Mount job 80 (host 21, the SCSI server) mounted them as
    // MA1 and MA2, MS1 and MS2 with their mount maps and a test environment
    // reservation; MS1 is exported with a target device (type 150), and
    // child mount 601 of V1 maps onto MA1.
    // Job 80 runs; host 21 has the raw device mapping settings and a vCenter;
    // two test clones of job 80; the site is multi-tenant.
    void fill()
    {
        ZQMMDBSnapInfo facade;
        db->exec("INSERT INTO JMJobInfo (jobId, kelVaneId, state) VALUES (80, 2, 1)");
        db->insert("MMConfigs", {{"name", "'MMS2_CONFIG_SNAP_MULTI_TENANT_SITE'"}, {"value", "1"}});
        db->insert("SMSnapShotEngine", {{"SnapShotEngineId", "9"}});
        db->insert("SMControlHost", {{"ControlHostId", "3"}});
        SMVolSnapInfo set = snapMountSourceSet(true);
        set.addMetaData(newMetaData(-21, 6, SM_REF_VOLUME, -1, "source of V1"));
        ASSERT_EQ(0, facade.addXDRInfoToDB(set, nullptr)) << facade.m_errorString;
        ids.V1 = set.volumes().front().getSMVolumeId();
        ids.V2 = set.volumes().back().getSMVolumeId();
        ids.S1 = set.snaps().front().getSMSnapId();
        ids.S2 = set.snaps().back().getSMSnapId();
        snapMountBothByServer(facade, set, 5000, 8600, {&ids.MA1, &ids.MA2}, {&ids.MS1, &ids.MS2});
        if (::testing::Test::HasFatalFailure())
            return;
        SMMetaDataInfo target = newMetaData(-1, 150, SM_REF_MOUNT_SNAP, ids.MS1, "iqn.target:1");
        ASSERT_EQ(0, facade.addXDRInfoToDB(target, nullptr)) << facade.m_errorString;
        SMVolSnapInfo details;
        details.setSCSIServerMountHostId(21);
        details.addMetaData(newMetaData(0, 115, SM_REF_SNAP, ids.S1, "iqn.server", MMSM_DBOP_TRANSIENT));
        details.addMetaData(newMetaData(0, 114, SM_REF_SNAP, ids.S1, "3|SER3|iqn.client", MMSM_DBOP_TRANSIENT));
        std::map<int, int> exported {{ids.S1, ids.MS1}};
        ASSERT_EQ(0, facade.updateSCSIDetails(details, exported, nullptr)) << facade.m_errorString;
        SMVolSnapInfo server;
        server.setJobId(80);
        server.addVolume(snapMounted(ids.V1, ids.MA1));
        ASSERT_EQ(0, facade.addMountVolumeMap(server, child(), nullptr)) << facade.m_errorString;

        std::vector<ISTestCloneInfo> clones(2);
        for (int i = 0; i < 2; ++i) {
            clones[i].setOpJobId(80);
            clones[i].setSourceEntityName("db" + std::to_string(i));
        }
        ZQMMDBSnapInfo locked(nullptr, true);
        ASSERT_EQ(1, locked.addTestCloneDetails(clones, 0, nullptr)) << locked.m_errorString;

        snapMountRawDeviceMappingOfHost21(*db);
    }

    // Child mount (job 90) of V1 as mount volume 601.
    SMVolSnapInfo child() const
    {
        SMVolSnapInfo set;
        set.setJobId(90);
        set.addVolume(snapMounted(ids.V1, 601));
        return set;
    }

    // The volumes given, with their maps and snaps, as a request of job 90
    // on host 21.
    SMVolSnapInfo request(const std::vector<int>& volumeIds) const
    {
        SMVolSnapInfo set;
        set.setJobId(90);
        for (int id : volumeIds) {
            SMVolumeInfo v;
            v.setSMVolumeId(id);
            v.setMountHostId(21);
            set.addVolume(v);
            const int snapId = id == ids.V2 ? ids.S2 : ids.S1;
            set.addVolSnapMap(newMap(id, snapId, 0, MMSM_DBOP_STORED));
            SMSnapInfo s;
            s.setSMSnapId(snapId);
            set.addSnap(s);
        }
        return set;
    }

    void sweep(const char* name, const std::function<ZqReadSeen()>& read, const ZqReadSweepOptions& options = {})
    {
        SCOPED_TRACE(name);
        zqSweepRead(
            db, [&] { fill(); }, read, options);
    }

    MountIds ids;
};

// What a set read gave: its records' ids, mount fields and metadata texts.
std::string describe(const SMVolSnapInfo& set)
{
    std::string text = "v:";
    for (const SMVolumeInfo& v : set.volumes())
        text += std::to_string(v.getSMVolumeId()) + "/" + std::to_string(v.getReserveField2()) + "/" +
            std::to_string(v.getReserveField3()) + "/" + v.getMountPath() + "/" + std::to_string(v.getUnmountMode()) +
            ",";
    text += " s:";
    for (const SMSnapInfo& s : set.snaps())
        text += std::to_string(s.getSMSnapId()) + "/" + std::to_string(s.getReserveField3()) + "/" +
            std::to_string(s.getUnmapMode()) + ",";
    text += " m:" + std::to_string(set.numOfVolSnapMap()) + " e:" + std::to_string(set.numOfSnapShotEngine()) +
        " c:" + std::to_string(set.numOfControlHost()) + " d:";
    for (const SMMetaDataInfo& m : set.metaData())
        text += std::to_string(m.getMetaDataType()) + "=" + m.getMetaData() + ",";
    return text + " f:" + std::to_string(set.getSnapActionFlags());
}

TEST_F(SnapMountReadSweepTest, CloneEnvironmentReads)
{
    for (const char* optimised : {"0", "1"}) {
        ScopedTestSettings settings;
        settings.set("nSnapDbOptimizationEnabled", optimised);
        sweep(optimised[0] == '1' ? "clone environment, optimised" : "clone environment", [] {
            ZQMMDBSnapInfo facade;
            SMVolSnapInfo set;
            set.setJobId(80);
            set.setMountJobId(80);
            set.setRetrieveValidFlags(0x400000);
            set.setSnapActionFlags(0x20000);
            ZqReadSeen seen;
            seen.take(facade.getVolSnapInfoForCloneEnv(set, nullptr), facade);
            seen.answer = describe(set);
            return seen;
        });
    }
}

TEST_F(SnapMountReadSweepTest, ScsiDetailsAndEntityMaps)
{
    sweep("SCSI details", [this] {
        ZQMMDBSnapInfo facade;
        SMVolSnapInfo set;
        SMSnapInfo s;
        s.setSMSnapId(ids.S1);
        s.setSMMountSnapId(ids.MS1);
        set.addSnap(s);
        ZqReadSeen seen;
        seen.take(facade.getSCSIDetails(set, nullptr), facade);
        seen.answer = describe(set);
        return seen;
    });
    sweep("entity map", [this] {
        ZQMMDBSnapInfo facade;
        SMVolSnapInfo found;
        ZqReadSeen seen;
        seen.take(facade.getMountVolumeMap(child(), found, nullptr), facade);
        seen.answer = describe(found);
        return seen;
    });
    sweep("coordinator's target devices", [this] {
        ZQMMDBSnapInfo facade;
        SMVolSnapInfo set;
        set.setJobId(80);
        SMSnapInfo s;
        s.setSMSnapId(ids.S1);
        set.addSnap(s);
        ZqReadSeen seen;
        seen.take(facade.copyMNMCordinatorSnapMetadata(set, nullptr) ? 0 : -1, facade);
        seen.answer = describe(set);
        EXPECT_TRUE(seen.result != 0 || set.numOfMetaData() == 1) << seen.answer;
        return seen;
    });
    sweep("SCSI server's set", [this] {
        ZQMMDBSnapInfo facade;
        SMVolSnapInfo parent;
        parent.setSnapActionFlags(0x800);
        ZqReadSeen seen;
        seen.take(facade.getSCSIServerMountInfo(child(), parent, nullptr), facade);
        seen.answer = describe(parent);
        return seen;
    });
}

TEST_F(SnapMountReadSweepTest, TestClonesAndValidations)
{
    sweep("test clones", [] {
        ZQMMDBSnapInfo facade;
        std::vector<ISTestCloneInfo> list;
        ZqReadSeen seen;
        // 1 is the read's success, 0 its failure.
        seen.take(facade.getTestCloneDetails(80L, list, 0, nullptr) == 1 ? 0 : -1, facade);
        for (const ISTestCloneInfo& clone : list)
            seen.answer += clone.getSourceEntityName() + ";";
        return seen;
    });
    sweep("reservation period", [this] {
        ZQMMDBSnapInfo facade;
        SMVolSnapInfo set;
        set.addVolume(snapMounted(ids.V1, ids.MA1));
        int period = -1;
        ZqReadSeen seen;
        seen.take(facade.getTestCloneReservationPeriod(set, period, nullptr), facade);
        seen.answer = std::to_string(period);
        return seen;
    });
    sweep("VM mount validation", [this] {
        ZQMMDBSnapInfo facade;
        SMVolSnapInfo set = request({ids.V1});
        ZqReadSeen seen;
        seen.take(facade.mountValidationForVSAv2(set, nullptr), facade);
        seen.answer = describe(set);
        return seen;
    });
    sweep("VM unmount validation", [this] {
        ZQMMDBSnapInfo facade;
        SMVolSnapInfo set = request({ids.V1, ids.V2});
        ZqReadSeen seen;
        seen.take(facade.unmountValidationForVSAv2(set, nullptr), facade);
        seen.answer = describe(set);
        return seen;
    });
}

TEST_F(SnapMountReadSweepTest, SettingsJobsAndSites)
{
    sweep("raw device mapping settings", [] {
        ZQMMDBSnapInfo facade;
        bool on = false;
        std::string name;
        ZqReadSeen seen;
        // 1: the switch and name read; 0 with the failure in the facade.
        seen.take(facade.getPRDMFlagAndvCenterName(21, on, name) == 1 ? 0 : -1, facade);
        seen.answer = std::to_string(on) + ":" + name;
        return seen;
    });
    sweep("vCenter details", [] {
        ZQMMDBSnapInfo facade;
        SMPRDMDetails details;
        details.MountHostId = 21;
        details.vCenterName = "vc.example";
        ZqReadSeen seen;
        seen.take(facade.getVCenterDetailsforRDM(details, nullptr) == 1 ? 0 : -1, facade);
        seen.answer = details.vCenterHost + ":" + details.vVMUUID + ":" + std::to_string(details.ProxyNames.size());
        return seen;
    });
    sweep("job running", [] {
        ZQMMDBSnapInfo facade;
        ZqReadSeen seen;
        seen.take(facade.isJobRunning(80) ? 0 : -1, facade);
        return seen;
    });
    sweep("multi-site", [] {
        ZQMMDBSnapInfo facade;
        ZqReadSeen seen;
        seen.take(facade.IsMultiSiteEnabled() ? 0 : -1, facade);
        return seen;
    });
}

} // namespace
