// Failures of the mount-side operations leave their code and a text a caller
// can show, never an empty one or one an earlier call left: the raw device
// mapping settings and vCenter details, the access control's job check, the
// refusals of the mount procedures, volume actions and test clones.
#include "support/ZqProcRows.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMConvertOracleTestCloneToPerm.h"
#include "Db/Proc/MM_SMExtendSnapMountRsrv.h"
#include "Db/Proc/MM_SMGetEntityMap.h"
#include "Db/Proc/MM_SMUpdateSCSIDetails.h"
#include "Db/Proc/MM_SMVolSnapsToUnmountVM.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "snapmsg/SMMountRecords.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Fixture whose one helper writes raw device mapping settings rows straight into the table, so
// each case's host has exactly the settings it needs.
class SnapMountFaultsTest : public ZqDbTest {
protected:
    // Writes one enabled settings row under the MediaAgent path with entity type 3, keyed by host
    // and setting name.
    void rdmSetting(int host, const char* key, const char* type, const char* value)
    {
        db->insertRow("APP_AdvanceSettings",
                      {{"entityId", host},
                       {"keyName", key},
                       {"type", type},
                       {"relativePath", "MediaAgent"},
                       {"value", value},
                       {"enabled", 1},
                       {"entityType", 3}});
    }
};

TEST_F(SnapMountFaultsTest, AFailedRdmSettingsReadLeavesItsCodeAndANewText)
{
    // Host 1: the switch on, no vCenter name; host 2: the switch on, an
    // empty name; host 3: the switch on and a name.
    for (int host : {1, 2, 3})
        rdmSetting(host, "bPerformRDMMount", "BOOLEAN", "true");
    // Host 2 has a name row whose value is empty, so the name read finds a row but has no name to
    // give, which yields the "not provided" text.
    rdmSetting(2, "sVCenterNameForVM", "STRING", "");
    rdmSetting(3, "sVCenterNameForVM", "STRING", "vc.example");
    // One settings read and its expected outcome. A null faultAt means no injected failure: the
    // failure then comes from the data alone, with code 100 when no name row exists.
    struct Case {
        const char* what;
        int host;
        const char* faultAt; // the nth read of the settings fails
        int nth;
        int code;
        const char* text; // a part of the facade's text
    } cases[] = {
        {"switch not read", 3, "FROM \"APP_AdvanceSettings\"", 1, 10,
         "Failed to get pRDM details from APP_AdvanceSettings. DB Err[10:disk I/O error (injected)]"},
        {"name not read", 3, "FROM \"APP_AdvanceSettings\"", 2, 10,
         "Failed to get pRDM vCenter details from APP_AdvanceSettings. DB Err[10:disk I/O error (injected)]"},
        {"no name", 1, nullptr, 0, 100, "Failed to get pRDM vCenter details from APP_AdvanceSettings. DB Err[100:"},
        {"empty name", 2, nullptr, 0, 100, "pRDM vCenter name is not provided for the mounthost-[2]"},
    };
    // Each case uses a new facade that is first given a stale failure. The expected code and text
    // can then only come from this call, not from an earlier one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With nth 1 the switch read fails. With nth 2 the switch read succeeds and the following
        // name read fails, as the two expected texts show.
        if (c.faultAt != nullptr)
            zqArmFault(c.faultAt, c.nth, 10, "disk I/O error (injected)");
        ZQMMDBSnapInfo fresh;
        zqLeaveStaleFailure(fresh);
        bool on = false;
        std::string name;
        // All four failures return 0. The name the caller passed in, here empty, is not filled.
        EXPECT_EQ(0, fresh.getPRDMFlagAndvCenterName(c.host, on, name));
        zqExpectOwnFailure(fresh, c.code, c.text);
        EXPECT_EQ("", name);
    }
}

// A procedure's error row without a reason: one, of code 103, for each of
// the mount procedures (the real bodies always give one).
template <class Row>
void refuseWithoutReason(ZqTestDatabase& db, std::vector<ZqProcRows>& bodies, const char* name,
                         const char* codeColumn = "o_ErrorCode")
{
    // The cast of a null pointer to Row selects, for zqRowLayout, the result row layout of that
    // procedure type.
    bodies.emplace_back(db, zqRowLayout(static_cast<const Row*>(nullptr)), name);
    // Only the error code column is filled, so the procedure gives code 103 with an empty reason.
    bodies.back().add({{codeColumn, "103"}});
}

// A mount set of job 90 over volume 1 (mount volume 501) and snap 2.
SMVolSnapInfo mountedSet(int opType = 3)
{
    SMVolSnapInfo set;
    set.setJobId(90);
    set.setSnapOpType(opType);
    SMVolumeInfo volume;
    volume.setSMVolumeId(1);
    volume.setMountVolumeId(501);
    set.addVolume(volume, false);
    SMSnapInfo snap;
    snap.setSMSnapId(2);
    set.addSnap(snap, false);
    return set;
}

TEST_F(SnapMountFaultsTest, RefusalsAndMissingDetailsLeaveTheirOwnText)
{
    // A vCenter without a machine for host 22 or a proxy; mount job 80 made
    // mount volume 501.
    db->insert("SMVCenter",
               {{"VCenterId", "1"},
                {"VCenterName", ZqTestDatabase::lit("vc.example")},
                {"HostName", ZqTestDatabase::lit("vc-host")},
                {"UserName", ZqTestDatabase::lit("admin")},
                {"Password", ZqTestDatabase::lit("stored-secret")}});
    // Mount volume 501 of mount job 80 is the volume that the reservation record and mountedSet
    // refer to.
    db->insert("SMMountVolume", {{"SMMountVolumeId", "501"}, {"SMVolumeId", "1"}, {"JobId", "80"}});
    std::vector<ZqProcRows> bodies;
    // Makes room for all five bodies, so no body already added is moved while later ones are
    // added.
    bodies.reserve(5);
    refuseWithoutReason<MM_SMVolSnapsToUnmountVM_t>(*db, bodies, "MM_SMVolSnapsToUnmountVM");
    refuseWithoutReason<MM_SMUpdateSCSIDetails_t>(*db, bodies, "MM_SMUpdateSCSIDetails");
    refuseWithoutReason<MM_SMGetEntityMap_t>(*db, bodies, "MM_SMGetEntityMap");
    refuseWithoutReason<MM_SMExtendSnapMountRsrv_t>(*db, bodies, "MM_SMExtendSnapMountRsrv");
    // This procedure spells its code column in lower camel case, so the default column name would
    // not match it.
    refuseWithoutReason<MM_SMConvertOracleTestCloneToPerm_t>(*db, bodies, "MM_SMConvertOracleTestCloneToPerm",
                                                             "o_errorCode");
    // Builds a call that looks up vCenter details for a vCenter name and a mount host. Host 22 has
    // no machine for the known vCenter and no proxy, so the details read lacks both.
    const auto vCenter = [](const char* name, int host) {
        return [name, host](ZQMMDBSnapInfo& f) {
            SMPRDMDetails details;
            details.vCenterName = name;
            details.MountHostId = host;
            return f.getVCenterDetailsforRDM(details, nullptr);
        };
    };
    // Each entry lists a name, a call, the expected result, the expected code and a part of the
    // expected text. The result and the code can differ: the access control's false becomes 0 with
    // code 103, because job 12 has no job row.
    zqExpectOwnFailures<ZQMMDBSnapInfo>(
        {
            {"access control for a job that does not run",
             [](ZQMMDBSnapInfo& f) { return f.UpdateClientAccessControl(5, 6, 12, true, nullptr) ? 1 : 0; }, 0, 103,
             "running job id [12] is not a job that runs or waits"},
            {"vCenter not known", vCenter("vc.other", 22), 0, 103, "vCenter vc.other is not known"},
            {"vCenter details not all known", vCenter("vc.example", 22), 0, 261,
             "the vCenter details of mount host [22] lack: VM UUID, proxy"},
            {"unmount refused without a reason",
             [](ZQMMDBSnapInfo& f) {
                 // Job 90 with operation type 3, over volume 1 and snap 2.
                 SMVolSnapInfo set = mountedSet();
                 // The refused unmount returns its own code, 60278, as the result.
                 return f.unmountValidationForVSAv2(set, nullptr);
             },
             60278, 60278, "The unmount of the snapshot volumes was not validated."},
            {"SCSI details refused without a reason",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = mountedSet();
                 std::map<int, int> snapToMountSnap;
                 return f.updateSCSIDetails(set, snapToMountSnap, nullptr);
             },
             103, 103, "Invalid arguments."},
            {"entity map refused without a reason",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo parent;
                 // The mount set serves as the child. The parent is an empty set for the procedure
                 // to fill.
                 return f.getMountVolumeMap(mountedSet(), parent, nullptr);
             },
             103, 103, "Invalid arguments."},
            {"mount reservation refused without a reason",
             [](ZQMMDBSnapInfo& f) {
                 // The record names mount job 80, volume 1 and mount volume 501, matching the row
                 // inserted above.
                 ISVolMountRsrvInfo record;
                 record.setMountJobId(80);
                 record.setExpiryIntervalTime(30);
                 record.setVolumeId(1);
                 record.setMountVolumeId(501);
                 return f.extendSnapVolumeMountList({record}, 0, nullptr);
             },
             103, 103, "Invalid arguments."},
            {"test clone conversion refused without a reason",
             [](ZQMMDBSnapInfo& f) { return f.convertOracleTestCloneToPermClone(80, nullptr); }, 0, 103,
             "Invalid arguments."},
            {"volume action of an operation type without one",
             [](ZQMMDBSnapInfo& f) {
                 // Operation type 9 has no volume action. Its code, 60267, is both the result and
                 // the code, and the text names the type.
                 SMVolSnapInfo set = mountedSet(9);
                 return f.addVolAction(&set, nullptr);
             },
             60267, 60267, "The snapshot operation type has no volume action.: SnapOpType[9]"},
        },
        db.get());
}

} // namespace
