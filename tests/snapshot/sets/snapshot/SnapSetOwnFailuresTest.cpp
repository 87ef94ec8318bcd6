// Failures of the set operations that left no code or text of their own, or
// kept what an earlier call left: each now leaves its own, and no row of the
// database changes.
#include "SnapRecordBuilders.h"
#include "support/ZqProcRows.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Platform/SMArray.h"
#include "Db/Proc/MM_SMGetVolSnaps.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// The stored map ids are kept so that tests can write listing rows naming real maps.
class SnapSetOwnFailuresTest : public ZqDbTest {
protected:
    // Job 70: volumes A and B on snap S, one map each.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        SMVolSnapInfo set;
        set.setJobId(70);
        set.addVolume(newVolume(-1));
        set.addVolume(newVolume(-2));
        set.addSnap(newSnap(-11));
        set.addVolSnapMap(newMap(-1, -11));
        set.addVolSnapMap(newMap(-2, -11));
        ZQMMDBSnapInfo facade;
        // The facade's text is streamed on failure, so a broken setup shows its reason.
        ASSERT_EQ(0, facade.addXDRInfoToDB(set, nullptr)) << facade.m_errorString;
        // The ids come back in the set's order: maps[0] is A's map and maps[1] is B's.
        for (const SMVolSnapMapInfo& map : set.volSnapMaps())
            maps.push_back(map.getSMVolSnapMapId());
    }

    std::vector<int> maps;
};

// A set of job 90 on host 21 over a volume that does not exist.
SMVolSnapInfo unknownVolume()
{
    SMVolSnapInfo set;
    set.setJobId(90);
    SMVolumeInfo v;
    // No stored volume has id 987654, so mount and unmount validation find no volume and answer
    // 60210.
    v.setSMVolumeId(987654);
    v.setMountHostId(21);
    v.setSourceClientId(5);
    set.addVolume(v);
    return set;
}

std::function<int(ZQMMDBSnapInfo&)> validation(int (ZQMMDBSnapInfo::*validate)(SMVolSnapInfo&, DBtran*))
{
    // The member pointer lets one helper drive both mountValidation and unmountValidation, each on
    // a fresh unknownVolume set.
    return [validate](ZQMMDBSnapInfo& f) {
        SMVolSnapInfo set = unknownVolume();
        return (f.*validate)(set, nullptr);
    };
}

// The tool's update of a set with these retrieve flags and request.
std::function<int(ZQMMDBSnapInfo&)> toolUpdate(int flags, const std::string& request)
{
    return [flags, request](ZQMMDBSnapInfo& f) {
        SMVolSnapInfo set;
        set.setJobId(70);
        // An empty request adds no type-96 record at all, unlike a request record with empty text,
        // so "without a request" really leaves the set without one.
        if (!request.empty())
            set.addMetaData(newMetaData(0, 96, SM_REF_SET, 0, request, MMSM_DBOP_TRANSIENT));
        set.setRetrieveValidFlags(flags);
        return f.updateVolumeSnapsSMT(set, 0, nullptr);
    };
}

TEST_F(SnapSetOwnFailuresTest, AFailureLeavesItsCodeAndANewText)
{
    // A limit of 0 makes the managed snap check fail at once, with ": 0 managed snaps, 0 allowed".
    db->exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_MANAGED_SNAP_LIMIT', 0)");
    // A listing whose first map's volume is left out (validity mark 3): the
    // set read names a volume it does not hold. No request of the facade
    // draws that mark from the real body.
    ZqProcRows listing(*db, zqRowLayout(static_cast<MM_SMGetVolSnaps_t*>(nullptr)), "MM_SMGetVolSnaps");
    // Mark 3 leaves the first map's volume out while the map itself stays, so the set read at the
    // end holds A's map without A and fails with SM_ERR_INCONSISTENT_SET.
    listing.add({{"o_SMVolSnapMapId", std::to_string(maps[0])}, {"o_IsValidAF", "3"}});
    listing.add({{"o_SMVolSnapMapId", std::to_string(maps[1])}, {"o_IsValidAF", "1"}});
    zqExpectOwnFailures<ZQMMDBSnapInfo>(
        {
            {"a request kind out of range",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set;
                 std::string text;
                 // 7 is one past the last allowed kind, 6, so the call returns -1 and leaves code
                 // 103.
                 return f.buildInputXmlString(set, static_cast<MMSMVSXmlType>(7), text);
             },
             -1, 103, "the request kind [7] is not one of 0 to 6"},
            {"an array row whose Properties cannot be copied",
             [](ZQMMDBSnapInfo& f) {
                 SMArrayInfo record;
                 record.setProperties("p");
                 auto row = std::make_unique<SMArray_t>();
                 // The allocation failure is armed just before the copy, so copying the Properties
                 // text "p" into the row fails with 105.
                 zqDbFailAllocation(1);
                 return f.copyXDRInfoToDB(*row, record);
             },
             105, 105, "the Properties text of the SMArray row could not be copied"},
            {"auxiliary copy clean-up on a failing database",
             [](ZQMMDBSnapInfo& f) {
                 // The cleanup procedure fails with database code 10; the call returns -1, leaves
                 // 259 and passes the database's text into its own.
                 zqArmFault("EXEC MM_SMAuxCopyCleanup", 1, 10, "disk I/O error (injected)");
                 SMVolSnapInfo set;
                 set.addVolume(newVolume(-1));
                 return f.cleanupFailedAuxCopyAttempts(set, nullptr);
             },
             -1, 259, "MM_SMAuxCopyCleanup failed: disk I/O error (injected)"},
            {"managed snaps at their limit",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set;
                 set.setJobId(90);
                 set.setKelVaneId(2);
                 set.setAppTypeId(9);
                 set.setCopyParam(5);
                 // The count and the limit start at -1 so the call's own output can be told from
                 // untouched values.
                 int count = -1, limit = -1;
                 return f.checkManagedSnap(set, count, limit);
             },
             SM_ERR_MANAGED_SNAP_LIMIT, SM_ERR_MANAGED_SNAP_LIMIT, ": 0 managed snaps, 0 allowed"},
            {"mount of a volume that does not exist", validation(&ZQMMDBSnapInfo::mountValidation), 60210, 60210,
             "The snapshot volume does not exist."},
            {"unmount of a volume that does not exist", validation(&ZQMMDBSnapInfo::unmountValidation), 60210, 60210,
             "The snapshot volume does not exist."},
            {"tool update with other flags", toolUpdate(0, "<MM_SMUpdateVolSnapsSMT/>"), 60257, 60257,
             "the retrieve flags [0] are not those of an update"},
            {"tool update without a request", toolUpdate(0x8000, ""), 60257, 60257,
             "the set holds no request of the tool"},
            {"a set read that the rows leave inconsistent",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set;
                 // Only the snap job is set, so the listing with the marks above drives this read.
                 set.setSnapJobId(70);
                 return f.getVolSnapInfoWithoutDbOpt(set, nullptr);
             },
             SM_ERR_INCONSISTENT_SET, SM_ERR_INCONSISTENT_SET, "which the set does not hold both"},
        },
        db.get());
}

// A failure recorded in a set (setStatusAndError: the first code wins) is
// the call's own on a facade that failed before: each failure writes its
// code and text into the facade first, so the earlier failure never reaches
// the set.
TEST_F(SnapSetOwnFailuresTest, ASetRecordsTheCallsOwnFailureNotAnEarlierOne)
{
    struct Case {
        const char* what;
        std::function<int(ZQMMDBSnapInfo&, SMVolSnapInfo&)> run;
        int status;
    };
    // No JMJobStats row exists in this fixture, so job 71 lacks its statistics row and the reads
    // fail before their listing.
    const auto jobWithoutStatistics = [](SMVolSnapInfo& set) {
        set.setJobId(71);
        set.setSnapJobId(70);
    };
    const Case cases[] = {
        {"a plain read of a job without its statistics row",
         [&](ZQMMDBSnapInfo& f, SMVolSnapInfo& set) {
             jobWithoutStatistics(set);
             return f.getVolSnapInfoWithoutDbOpt(set, nullptr);
         },
         60258},
        {"an optimised read of a job without its statistics row",
         [&](ZQMMDBSnapInfo& f, SMVolSnapInfo& set) {
             jobWithoutStatistics(set);
             return f.getVolSnapInfoDBOpt(set, nullptr);
         },
         60258},
        {"the tool's read on a failing database",
         [](ZQMMDBSnapInfo& f, SMVolSnapInfo& set) {
             set.addMetaData(newMetaData(0, 96, SM_REF_SET, 0, "<MM_SMGetVolSnapsSMT/>", MMSM_DBOP_TRANSIENT));
             zqArmFault("EXEC MM_SMGetVolSnapsSMT", 1, 10, "disk I/O error (injected)");
             return f.getVolSnapInfoSMT(set, nullptr);
         },
         60258},
        {"the tool's update with other flags",
         [](ZQMMDBSnapInfo& f, SMVolSnapInfo& set) { return f.updateVolumeSnapsSMT(set, 0, nullptr); }, 60257},
        {"a mount validation on a failing database",
         [](ZQMMDBSnapInfo& f, SMVolSnapInfo& set) {
             // The empty set is replaced by one naming a volume that does not exist, so the
             // validation reaches the procedure armed to fail.
             set = unknownVolume();
             zqArmFault("EXEC MM_SMVolSnapsToMount", 1, 10, "disk I/O error (injected)");
             return f.mountValidation(set, nullptr);
         },
         60277},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQMMDBSnapInfo facade;
        // The facade starts out holding an earlier failure, which must not reach the set.
        zqLeaveStaleFailure(facade);
        SMVolSnapInfo set;
        EXPECT_NE(0, c.run(facade, set));
        // The fault is cleared before the checks, so it cannot reach a later case.
        zqDbClearFaults();
        EXPECT_EQ(c.status, set.getStatus());
        // The code must not stay 1 after the call; it has to be the call's own.
        EXPECT_NE(1, facade.getErrorCode());
        EXPECT_EQ(facade.getErrorCode(), set.getErrorCode());
        EXPECT_EQ(std::string(facade.m_errorString), set.getErrorString());
        // The set's text matches the facade's and contains no part of the stale failure's text.
        EXPECT_EQ(std::string::npos, set.getErrorString().find(kZqStaleFailureText)) << set.getErrorString();
    }
}

} // namespace
