// LVM mount status and snap actions of a set, over real volume, snap, map
// and snap action rows and the procedures' real bodies.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMAddSnapAction.h"
#include "Db/Proc/MM_SMUpdateStatusForLVM.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Returns newSnap(id) with the given SnapStatus, so set entries can match or differ from the
// stored SMSnap rows.
SMSnapInfo snapWithStatus(int id, int snapStatus)
{
    SMSnapInfo snap = newSnap(id);
    snap.setSnapStatus(snapStatus);
    return snap;
}

class SnapLVMTest : public ZqDbTest {
protected:
    // Volume 7 maps snap 3 (stored status 5); volume 8 maps snaps 4 (20) and
    // 6 (5, not in the set).
    void SetUp() override
    {
        ZqDbTest::SetUp();
        for (int id : {7, 8})
            db->insert("SMVolume", {{"SMVolumeId", std::to_string(id)}});
        const int snaps[][2] = {{3, 5}, {4, 20}, {6, 5}};
        for (const auto& s : snaps)
            db->insert("SMSnap", {{"SMSnapId", std::to_string(s[0])}, {"SnapStatus", std::to_string(s[1])}});
        const int maps[][2] = {{7, 3}, {8, 4}, {8, 6}};
        for (const auto& m : maps)
            db->insert("SMVolSnapMap", {{"SMVolumeId", std::to_string(m[0])}, {"SMSnapId", std::to_string(m[1])}});
        for (int id : {7, 8}) {
            SMVolumeInfo volume = newVolume(id);
            // Each set volume carries mount status 1, while the SMVolume rows keep their default,
            // which reads 0 below.
            volume.setMountStatus(1);
            set.addVolume(volume);
        }
        set.addSnap(snapWithStatus(3, 5));
        set.addSnap(snapWithStatus(4, 20));
        // Snap 5 has no SMSnap row.
        set.addSnap(snapWithStatus(5, 21));
    }

    ZQMMDBSnapInfo facade;
    SMVolSnapInfo set;
};

TEST_F(SnapLVMTest, SnapsAreMarkedAndTheVolumesTheProcedureNames)
{
    // Traced through the request built afterwards: volume 7 now carries 98 and snap 3 carries 21,
    // while volume 8 and snaps 4 and 5 keep their values.
    ASSERT_EQ(0, facade.updateMountStatusForLVMSnaps(set, nullptr));
    std::string xml;
    EXPECT_EQ(0, facade.buildUpdateStatusForLVMXMLString(set, xml));
    EXPECT_EQ("<MM_SMUpdateStatusForLVM><Volume Id=\"7\" Status=\"98\" /><Volume Id=\"8\" Status=\"1\" />"
              "<Snap Id=\"3\" Status=\"21\" /><Snap Id=\"4\" Status=\"20\" /><Snap Id=\"5\" Status=\"21\" />"
              "</MM_SMUpdateStatusForLVM>",
              xml);
    // Nothing is written by the call itself.
    EXPECT_EQ(5, db->queryInt("SELECT SnapStatus FROM SMSnap WHERE SMSnapId = 3"));
    EXPECT_EQ(0, db->queryInt("SELECT MountStatus FROM SMVolume WHERE SMVolumeId = 7"));

    SMVolSnapInfo empty;
    // An empty set builds just the root element, and the update on it returns 0.
    EXPECT_EQ(0, facade.buildUpdateStatusForLVMXMLString(empty, xml));
    EXPECT_EQ("<MM_SMUpdateStatusForLVM></MM_SMUpdateStatusForLVM>", xml);
    EXPECT_EQ(0, facade.updateMountStatusForLVMSnaps(empty, nullptr));
}

TEST_F(SnapLVMTest, RowsOutsideTheSetAndAFailedFetch)
{
    // The rows added here are what MM_SMUpdateStatusForLVM hands back to the facade.
    ZqProcRows rows(*db, zqRowLayout(static_cast<const MM_SMUpdateStatusForLVM_t*>(nullptr)),
                    "MM_SMUpdateStatusForLVM");
    // Volume 99 is not in the set, and volume 8 comes twice.
    rows.add({{"o_SMVolumeId", "99"}, {"o_Status", "98"}});
    rows.add({{"o_SMVolumeId", "8"}, {"o_Status", "98"}});
    rows.add({{"o_SMVolumeId", "8"}, {"o_Status", "98"}});
    rows.add({{"o_SMVolumeId", "7"}, {"o_Status", "97"}});
    ASSERT_EQ(0, facade.updateMountStatusForLVMSnaps(set, nullptr));
    // Volume 7 keeps 1 despite its row with 97, and volume 8 takes 98 from its duplicate rows.
    EXPECT_EQ(1, set.volumes().front().getMountStatus());
    EXPECT_EQ(98, set.volumes().back().getMountStatus());

    SMVolSnapInfo again;
    again.addVolume(newVolume(8));
    again.addSnap(snapWithStatus(3, 5));
    // The failing row follows the four above, so the fetch fails after the rows for volume 8 were
    // read.
    rows.addFailingRow();
    RecordingLogSink log;
    ZQMMDBSnapInfo failing;
    // The call returns -1 rather than the database's code; only getErrorCode and m_errorString
    // hold the failure.
    EXPECT_EQ(-1, failing.updateMountStatusForLVMSnaps(again, nullptr));
    EXPECT_NE(0, failing.getErrorCode());
    EXPECT_STRNE("", failing.m_errorString);
    // Volume 8 keeps the 0 of newVolume although rows with 98 for it came before the failure,
    // while snap 3 already reads 21 in place of the 5 it was added with.
    EXPECT_EQ(0, again.volumes().front().getMountStatus());
    EXPECT_EQ(21, again.snaps().front().getSnapStatus());
    EXPECT_TRUE(log.contains("Failed to run SP MM_SMUpdateStatusForLVM with error ["));
}

class SnapActionsTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // These job, op type, source client and request ids show up in the request as JobId,
        // SnapOpType, HostId and RequestId.
        set.setJobId(70);
        set.setSnapOpType(4);
        set.setSourceClientId(31);
        set.setRequestId(12);
        SMSnapInfo done = newSnap(3);
        SMSnapInfo failed = newSnap(5);
        // Snap 5 gets status 7 while snap 3 keeps newSnap's, and the delete request tells the two
        // apart.
        failed.setStatus(7);
        set.addSnap(done);
        set.addSnap(failed);
    }

    // Lists every SMSnapAction row in id order as job:request:op:host:snap:status, joined by
    // commas.
    std::string actions()
    {
        ZqAllowFullScans all;
        return db->queryText("SELECT group_concat(JobId || ':' || RequestId || ':' || SnapOpType || ':' || HostId || "
                             "':' || SMSnapId || ':' || ActionStatus, ',') FROM (SELECT * FROM SMSnapAction ORDER BY "
                             "SMSnapActionId)");
    }

    ZQMMDBSnapInfo facade;
    SMVolSnapInfo set;
};

TEST_F(SnapActionsTest, RequestsOfBothTwins)
{
    std::string xml;
    EXPECT_EQ(0, facade.buildXMLStrForAddSnapAction(set, xml));
    EXPECT_EQ("<MM_SMAddSnapAction><JobId>70</JobId><SnapOpType>4</SnapOpType><HostId>31</HostId>"
              "<RequestId>12</RequestId><SnapList><SMSnap SMSnapId=\"3\" Status=\"0\" />"
              "<SMSnap SMSnapId=\"5\" Status=\"0\" /></SnapList></MM_SMAddSnapAction>",
              xml);
    // The delete request marks snap 3 with Status 1 and snap 5, whose status is 7, with Status 0;
    // the add request gives both 0.
    EXPECT_EQ(0, facade.buildXMLStrForDeleteSnapAction(set, xml));
    EXPECT_EQ("<MM_SMDeleteSnapAction><JobId>70</JobId><SnapOpType>4</SnapOpType><HostId>31</HostId>"
              "<RequestId>12</RequestId><SnapList><SMSnap SMSnapId=\"3\" Status=\"1\" />"
              "<SMSnap SMSnapId=\"5\" Status=\"0\" /></SnapList></MM_SMDeleteSnapAction>",
              xml);
    SMVolSnapInfo none;
    EXPECT_EQ(0, facade.buildXMLStrForAddSnapAction(none, xml));
    EXPECT_NE(std::string::npos, xml.find("<SnapList></SnapList>"));
    // An empty snap list still adds with 0.
    EXPECT_EQ(0, facade.addSnapAction(none));
}

TEST_F(SnapActionsTest, ActionsAreAddedOnceAndEndedByTheirOutcome)
{
    // A preset 254 is cleared by a successful add.
    facade.setErrorCode(254);
    ASSERT_EQ(0, facade.addSnapAction(set));
    EXPECT_EQ(0, facade.getErrorCode());
    // The second add leaves the same two rows, so each snap has one action per job and request.
    ASSERT_EQ(0, facade.addSnapAction(set));
    EXPECT_EQ("70:12:4:31:3:0,70:12:4:31:5:0", actions());

    // Deleting removes snap 3's action and ends snap 5's with status 2, matching the Status 1 and
    // 0 the delete request gave them.
    ASSERT_EQ(0, facade.deleteSnapAction(set));
    EXPECT_EQ("70:12:4:31:5:2", actions());
}

TEST_F(SnapActionsTest, NoRowAndProcedureErrors)
{
    // No rows are added before the first call, so the procedure returns none and the add ends with
    // 100.
    ZqProcRows rows(*db, zqRowLayout(static_cast<const MM_SMAddSnapAction_t*>(nullptr)), "MM_SMAddSnapAction");
    RecordingLogSink log;
    EXPECT_EQ(100, facade.addSnapAction(set));
    EXPECT_EQ(100, facade.getErrorCode());
    EXPECT_STRNE("", facade.m_errorString);
    EXPECT_TRUE(log.contains("Failed to add SMSnapAction rows for for Job[70], RequestId[12]. Err[100:"));

    // For a row with an error code and text, the code is returned and the text becomes
    // m_errorString.
    rows.add({{"o_ErrorCode", "3"}, {"o_ErrorStr", ZqProcRows::lit("x")}});
    EXPECT_EQ(3, facade.addSnapAction(set));
    EXPECT_STREQ("x", facade.m_errorString);
}

} // namespace
