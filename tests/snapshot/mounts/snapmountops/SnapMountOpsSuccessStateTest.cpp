// Calls of the mount operations that succeed (mount volume rows, SCSI export
// details and entity maps, the SCSI server's set, raw device mapping
// settings and vCenter details, VM mount validations, test clones, volume
// bookkeeping, mount reservation extension, job and site checks, client
// access control; the test clones and the extension also under the
// machine-wide locks) leave the error state whole: as an earlier failure left
// it, or clean where the call resets it first. Each runs on a new facade and
// on one holding an earlier failure, against the same filled database.
#include "snapshot/mounts/SnapMountScene.h"
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "snapmsg/SMMountRecords.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class SnapMountOpsSuccessStateTest : public ZqDbTest {
protected:
    // Job 70: volumes V1 and V2 (mount status 79, retry count 3) on snaps
    // S1 and S2 (engine 9, array 3). Mount job 80 (host 21, the SCSI
    // server) mounted them as MA1 and MA2 (mounted, created at 5000 and
    // reserved until 8600), MS1 and MS2 with their mount maps; MS1 is
    // exported and child mount 601 of V1 maps onto MA1. Job 80 runs and has
    // two test clones; host 21 has the raw device mapping switch on and a
    // vCenter, host 22 the switch off; the site is multi-tenant.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        ZQMMDBSnapInfo facade;
        db->exec("INSERT INTO JMJobStats (jobId, kelVaneId) VALUES (80, 2)");
        db->exec("INSERT INTO JMJobInfo (jobId, kelVaneId, state) VALUES (80, 2, 1)");
        db->insert("MMConfigs", {{"name", "'MMS2_CONFIG_SNAP_MULTI_TENANT_SITE'"}, {"value", "1"}});
        db->insert("SMSnapShotEngine", {{"SnapShotEngineId", "9"}});
        db->insert("SMControlHost", {{"ControlHostId", "3"}});
        SMVolSnapInfo set = snapMountSourceSet(true);
        ASSERT_EQ(0, facade.addXDRInfoToDB(set, nullptr)) << facade.m_errorString;
        V1 = set.volumes().front().getSMVolumeId();
        V2 = set.volumes().back().getSMVolumeId();
        S1 = set.snaps().front().getSMSnapId();
        S2 = set.snaps().back().getSMSnapId();
        db->exec("UPDATE SMVolume SET MountStatus = 79, RetryCount = 3");
        snapMountBothByServer(facade, set, 5000, 8600, {&MA1, &MA2}, {&MS1, &MS2});
        if (HasFatalFailure())
            return;
        SMVolSnapInfo details = scsiDetails("iqn.server");
        std::map<int, int> exported {{S1, MS1}};
        ASSERT_EQ(0, facade.updateSCSIDetails(details, exported, nullptr)) << facade.m_errorString;
        ASSERT_EQ(0, facade.addMountVolumeMap(server(), child(601), nullptr)) << facade.m_errorString;
        ASSERT_EQ(1, facade.addTestCloneDetails({testClone("db0"), testClone("db1")}, 0, nullptr))
            << facade.m_errorString;

        snapMountRawDeviceMappingOfHost21(*db);
        setting(22, "bPerformRDMMount", "BOOLEAN", "false");
        setting(24, "bPerformRDMMount", "BOOLEAN", "");
    }

    void setting(int host, const char* key, const char* type, const char* value)
    {
        db->insert("APP_AdvanceSettings",
                   {{"entityId", n(host)},
                    {"keyName", ZqTestDatabase::lit(key)},
                    {"type", ZqTestDatabase::lit(type)},
                    {"relativePath", "'MediaAgent'"},
                    {"value", ZqTestDatabase::lit(value)},
                    {"enabled", "1"},
                    {"entityType", "3"}});
    }

    // The SCSI export details of S1 as transient metadata, target IQN target.
    SMVolSnapInfo scsiDetails(const std::string& target) const
    {
        SMVolSnapInfo set;
        set.setSCSIServerMountHostId(21);
        set.addMetaData(newMetaData(0, 115, SM_REF_SNAP, S1, target, MMSM_DBOP_TRANSIENT));
        set.addMetaData(newMetaData(0, 114, SM_REF_SNAP, S1, "3|SER3|iqn.client", MMSM_DBOP_TRANSIENT));
        return set;
    }

    // The SCSI server's mount of V1 (job 80), and a child mount (job 90) of
    // V1 as mountVolumeId.
    SMVolSnapInfo server() const
    {
        SMVolSnapInfo set;
        set.setJobId(80);
        set.addVolume(snapMounted(V1, MA1));
        return set;
    }
    SMVolSnapInfo child(int mountVolumeId) const
    {
        SMVolSnapInfo set;
        set.setJobId(90);
        set.addVolume(snapMounted(V1, mountVolumeId));
        return set;
    }

    // The volumes given, with their maps and snaps, as a request of job 90
    // on host 21 (mount status 79, operation type 3).
    SMVolSnapInfo request(const std::vector<int>& volumeIds) const
    {
        SMVolSnapInfo set;
        set.setJobId(90);
        set.setMountHostId(21);
        set.setSnapOpType(3);
        for (int id : volumeIds) {
            SMVolumeInfo v;
            v.setSMVolumeId(id);
            v.setMountHostId(21);
            v.setMountStatus(79);
            set.addVolume(v);
            const int snapId = id == V2 ? S2 : S1;
            set.addVolSnapMap(newMap(id, snapId, 0, MMSM_DBOP_STORED));
            SMSnapInfo s;
            s.setSMSnapId(snapId);
            set.addSnap(s);
        }
        return set;
    }

    static ISTestCloneInfo testClone(const std::string& name)
    {
        ISTestCloneInfo c;
        c.setOpJobId(80);
        c.setSourceEntityName(name);
        return c;
    }

    int V1 = 0, V2 = 0, S1 = 0, S2 = 0, MA1 = 0, MA2 = 0, MS1 = 0, MS2 = 0;
};

TEST_F(SnapMountOpsSuccessStateTest, MountSideCallsLeaveTheErrorStateWhole)
{
    using F = ZQMMDBSnapInfo;
    zqExpectWholeAfterSuccesses<F>(
        {
            {"a mount volume row written back",
             [this](F& f) {
                 SMVolumeInfo record = snapMounted(V1, MA1);
                 record.setMountStatus(60);
                 return f.updateMVolXDRInfoToDB(record, nullptr);
             },
             0},
            {"SCSI export details stored",
             [this](F& f) {
                 SMVolSnapInfo set = scsiDetails("iqn.other");
                 std::map<int, int> exported {{S1, MS1}};
                 return f.updateSCSIDetails(set, exported, nullptr);
             },
             0},
            {"SCSI export details read",
             [this](F& f) {
                 SMVolSnapInfo set;
                 SMSnapInfo s;
                 s.setSMSnapId(S1);
                 s.setSMMountSnapId(MS1);
                 set.addSnap(s);
                 const int rc = f.getSCSIDetails(set, nullptr);
                 EXPECT_EQ(2, set.numOfMetaData());
                 return rc;
             },
             0},
            {"an entity map recorded", [this](F& f) { return f.addMountVolumeMap(server(), child(602), nullptr); }, 0},
            {"an entity map read",
             [this](F& f) {
                 SMVolSnapInfo parent;
                 const int rc = f.getMountVolumeMap(child(601), parent, nullptr);
                 EXPECT_EQ(MA1, parent.volumes().front().getReserveField2());
                 return rc;
             },
             0, ZqAfterSuccess::Cleared},
            {"the SCSI server's set read",
             [this](F& f) {
                 SMVolSnapInfo parent;
                 const int rc = f.getSCSIServerMountInfo(child(601), parent, nullptr);
                 EXPECT_EQ(1, parent.numOfVolume());
                 return rc;
             },
             0, ZqAfterSuccess::Cleared},
            {"an entity map read for a mount not mapped",
             [this](F& f) {
                 SMVolSnapInfo parent;
                 const int rc = f.getMountVolumeMap(child(777), parent, nullptr);
                 EXPECT_EQ(0, parent.volumes().front().getReserveField2());
                 return rc;
             },
             0, ZqAfterSuccess::Cleared},
        },
        db.get());
}

TEST_F(SnapMountOpsSuccessStateTest, VirtualMachineMountsLeaveTheErrorStateWhole)
{
    using F = ZQMMDBSnapInfo;
    // The settings read resets the error state first: 1 and a clean state
    // when the switch is read (on with its name, off, or without a value:
    // the caller's flag and name then stay).
    auto settings = [](int host, bool given, bool expected, const char* name) {
        return [host, given, expected, name](F& f) {
            bool on = given;
            std::string vCenter = "given";
            const int rc = f.getPRDMFlagAndvCenterName(host, on, vCenter);
            EXPECT_EQ(expected, on);
            EXPECT_EQ(name, vCenter);
            return rc;
        };
    };
    zqExpectWholeAfterSuccesses<F>(
        {
            {"the switch on, with its vCenter", settings(21, false, true, "vc.example"), 1, ZqAfterSuccess::Cleared},
            {"the switch off", settings(22, true, false, ""), 1, ZqAfterSuccess::Cleared},
            {"the switch without a value", settings(24, true, true, "given"), 1, ZqAfterSuccess::Cleared},
            {"the vCenter details",
             [](F& f) {
                 SMPRDMDetails details;
                 details.MountHostId = 21;
                 details.vCenterName = "vc.example";
                 const int rc = f.getVCenterDetailsforRDM(details, nullptr);
                 EXPECT_EQ("vc-host", details.vCenterHost);
                 return rc;
             },
             1},
            {"a VM mount validated",
             [this](F& f) {
                 SMVolSnapInfo set = request({V1});
                 return f.mountValidationForVSAv2(set, nullptr);
             },
             0},
            {"a VM unmount validated",
             [this](F& f) {
                 SMVolSnapInfo set = request({V1, V2});
                 return f.unmountValidationForVSAv2(set, nullptr);
             },
             0},
            {"the VM requests built",
             [this](F& f) {
                 SMVolSnapInfo set = request({V1});
                 std::string mount, unmount;
                 return f.buildVolSnapsToMountVMXmlString(set, mount) +
                     f.buildVolSnapsToUnmountVMXmlString(set, unmount);
             },
             0},
        },
        db.get());
}

// No switch for the host is an answer told in the error state: 1, with 100
// and a text naming the host (never the code without its text), on a new
// facade and on one that failed before; the caller's flag and name stay.
TEST_F(SnapMountOpsSuccessStateTest, NoRawDeviceMappingSwitchIsToldWithItsText)
{
    for (const bool used : {false, true}) {
        SCOPED_TRACE(used ? "on a facade that failed before" : "on a new facade");
        ZQMMDBSnapInfo facade;
        if (used)
            zqLeaveWholeStaleFailure(facade);
        bool on = true;
        std::string name = "given";
        EXPECT_EQ(1, facade.getPRDMFlagAndvCenterName(23, on, name));
        EXPECT_TRUE(on);
        EXPECT_EQ("given", name);
        zqExpectOwnFailure(facade, 100, "MountHost-[23]");
        EXPECT_FALSE(facade.m_bDBError);
        EXPECT_EQ(0, facade.getDBError());
    }
}

TEST_F(SnapMountOpsSuccessStateTest, TestClonesLeaveTheErrorStateWhole)
{
    using F = ZQMMDBSnapInfo;
    zqExpectWholeAfterSuccesses<F>(
        {
            {"test clones stored",
             [](F& f) { return f.addTestCloneDetails({testClone("db2")}, 0, nullptr) == 1 ? 0 : -1; }, 0},
            {"test clones read",
             [](F& f) {
                 std::vector<ISTestCloneInfo> list;
                 const int rc = f.getTestCloneDetails(80L, list, 0, nullptr);
                 EXPECT_EQ(2u, list.size());
                 return rc;
             },
             1},
            {"a test clone record converted both ways",
             [](F& f) {
                 auto row = std::make_unique<SMTestCloneDetails_t>();
                 ISTestCloneInfo back;
                 return f.copyXDRInfoToDB(*row, testClone("db4")) + f.copyDBToXDRInfo(back, *row);
             },
             0},
            {"the reservation period of a test environment",
             [this](F& f) {
                 SMVolSnapInfo set;
                 set.addVolume(snapMounted(V1, MA1));
                 int period = -1;
                 const int rc = f.getTestCloneReservationPeriod(set, period, nullptr);
                 EXPECT_EQ(3600, period);
                 return rc;
             },
             0, ZqAfterSuccess::Cleared},
            {"test clones made permanent",
             [this](F& f) {
                 const int rc = f.convertOracleTestCloneToPermClone(80L, nullptr);
                 EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM SMTestCloneDetails WHERE OpJobId = 80 AND Flags = 1"));
                 return rc;
             },
             1, ZqAfterSuccess::Cleared},
        },
        db.get());
}

TEST_F(SnapMountOpsSuccessStateTest, VolumeBookkeepingAndChecksLeaveTheErrorStateWhole)
{
    using F = ZQMMDBSnapInfo;
    zqExpectWholeAfterSuccesses<F>(
        {
            {"volume actions opened",
             [this](F& f) {
                 SMVolSnapInfo set = request({V1, V2});
                 return snapMountCommitted([&](DBtran* t) { return f.addVolAction(&set, t); });
             },
             0},
            {"volume actions closed (none open)",
             [this](F& f) {
                 SMVolSnapInfo set = request({V1});
                 return f.deleteVolAction(&set, nullptr);
             },
             0},
            {"retry counts cleared",
             [this](F& f) {
                 SMVolSnapInfo set = request({V1, V2});
                 return snapMountCommitted([&](DBtran* t) { return f.clearRetryCount(&set, t); });
             },
             0},
            {"retry counts increased",
             [this](F& f) {
                 SMVolSnapInfo set = request({V1});
                 const int rc = snapMountCommitted([&](DBtran* t) { return f.increaseRetryCount(&set, t); });
                 EXPECT_EQ(4, set.volumes().front().getRetryCount());
                 return rc;
             },
             0},
            {"prune flags updated",
             [this](F& f) {
                 SMVolSnapInfo set = request({V1});
                 return snapMountCommitted([&](DBtran* t) { return f.updatePruneFlags(&set, 2, t); });
             },
             0},
            {"volumes of a delete updated",
             [this](F& f) {
                 SMVolSnapInfo set = request({V1, V2});
                 const int rc = f.updateSMVolumeForDeleteOp(set, nullptr);
                 EXPECT_EQ(90, set.volumes().front().getMountStatus());
                 return rc;
             },
             0},
            {"mount reservations extended",
             [this](F& f) {
                 ISVolMountRsrvInfo entry;
                 entry.setMountJobId(80);
                 entry.setExpiryIntervalTime(30);
                 entry.setVolumeId(V1);
                 entry.setMountVolumeId(MA1);
                 return f.extendSnapVolumeMountList({entry}, 0, nullptr);
             },
             0},
            {"a running job", [](F& f) { return f.isJobRunning(80) ? 1 : 0; }, 1},
            {"a job that is not there", [](F& f) { return f.isJobRunning(81) ? 1 : 0; }, 0},
            {"a multi-tenant site", [](F& f) { return f.IsMultiSiteEnabled() ? 1 : 0; }, 1},
            {"the client access control of a running job",
             [](F& f) { return f.UpdateClientAccessControl(5, 6, 80, true, nullptr) ? 1 : 0; }, 1},
            {"the client access control without the job check",
             [](F& f) { return f.UpdateClientAccessControl(5, 7, 81, false, nullptr) ? 1 : 0; }, 1},
        },
        db.get());
}

// A facade that takes the machine-wide locks (its lock flag set).
struct SnapMountLockingFacade : ZQMMDBSnapInfo {
    SnapMountLockingFacade() : ZQMMDBSnapInfo(nullptr, true) { }
};

TEST_F(SnapMountOpsSuccessStateTest, CallsUnderTheMachineWideLocksLeaveTheErrorStateWhole)
{
    using F = SnapMountLockingFacade;
    zqExpectWholeAfterSuccesses<F>(
        {
            {"test clones stored in the caller's transaction",
             [](F& f) {
                 return snapMountCommitted(
                     [&](DBtran* t) { return f.addTestCloneDetails({testClone("db3")}, 0, t) == 1 ? 0 : -1; });
             },
             0},
            {"mount reservations extended",
             [this](F& f) {
                 ISVolMountRsrvInfo entry;
                 entry.setMountJobId(80);
                 entry.setExpiryIntervalTime(30);
                 entry.setVolumeId(V2);
                 entry.setMountVolumeId(MA2);
                 return f.extendSnapVolumeMountList({entry}, 0, nullptr);
             },
             0},
        },
        db.get());
}

} // namespace
