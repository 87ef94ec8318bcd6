// Reconciliation batches of an array's snaps and their statistics, over
// real snap, metadata, volume, map, array and engine rows and the real
// bodies of MM_SMSnapReconGetSnaps and MM_SMUpdateReconStatus.
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMSnapReconGetSnaps.h"
#include "Db/Proc/MM_SMUpdateReconStatus.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SnapReconTest : public ZqDbTest {
protected:
    // Array 5 (engine 2) has snaps 7, 8 and 9, each with snap metadata 107,
    // 108, 109; snaps 7 and 9 lie on volumes of media agent 40, snap 8 on one
    // of media agent 41. Snap 10 of array 5 has no metadata; snap 11 is of
    // array 6. Job 99 left statistics for array 5.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        db->insert("SMSnapShotEngine", {{"SnapShotEngineId", "2"}, {"SnapEngineName", "'engine-2'"}});
        db->insert("SMControlHost", {{"ControlHostId", "5"}, {"SnapShotEngineId", "2"}, {"SMArrayId", "'arr5'"}});
        db->insert("SMControlHost", {{"ControlHostId", "6"}, {"SnapShotEngineId", "2"}});
        const int snaps[][3] = {{7, 5, 40}, {8, 5, 41}, {9, 5, 40}, {10, 5, 40}, {11, 6, 40}};
        for (const auto& s : snaps) {
            const std::string id = std::to_string(s[0]);
            db->insert("SMSnap",
                       {{"SMSnapId", id}, {"ControlHostId", std::to_string(s[1])}, {"SnapShotEngineId", "2"}});
            db->insert("SMVolume",
                       {{"SMVolumeId", std::to_string(s[0] + 50)}, {"SourceClientId", std::to_string(s[2])}});
            db->insert("SMVolSnapMap", {{"SMVolumeId", std::to_string(s[0] + 50)}, {"SMSnapId", id}});
            if (s[0] != 10)
                db->insert("SMMetaData",
                           {{"MetaDataId", std::to_string(s[0] + 100)},
                            {"MetaDataType", "3"},
                            {"RefType", "2"},
                            {"RefId", id},
                            {"MetaData", ZqTestDatabase::lit("snap " + id)}});
        }
        db->insert("SMReconStats", {{"ControlHostId", "5"}, {"ReconJobId", "99"}});
    }

    long long earlierStats() { return db->queryInt("SELECT COUNT(*) FROM SMReconStats WHERE ReconJobId = 99"); }

    ZQMMDBSnapInfo facade;
    std::vector<SMVolSnapInfo> requests;
    std::string error;
};

TEST_F(SnapReconTest, OneRequestPerGroupingKeyAndTheEarlierStatisticsCleared)
{
    std::string xml;
    EXPECT_EQ(0, facade.buildXMLStrForReconGetSnaps(70, 5, 10, 0, xml));
    EXPECT_EQ("<MM_SMSnapReconGetSnaps><AdminJobId>70</AdminJobId><BatchCount>10</BatchCount>"
              "<LastSnapProcessed>0</LastSnapProcessed><ControlHostList><ControlHost Id=\"5\"/></ControlHostList>"
              "</MM_SMSnapReconGetSnaps>",
              xml);

    int last = 0;
    ASSERT_EQ(0, facade.getSnapsForRecon(70, 5, 10, last, requests, error));
    EXPECT_EQ(9, last);
    ASSERT_EQ(2u, requests.size());
    const SMVolSnapInfo& first = requests[0];
    ASSERT_EQ(2, first.numOfSnap());
    EXPECT_EQ(7, first.snaps().front().getSMSnapId());
    EXPECT_EQ(9, first.snaps().back().getSMSnapId());
    ASSERT_EQ(2, first.numOfMetaData());
    EXPECT_EQ("snap 9", first.metaData().back().getMetaData());
    ASSERT_EQ(1, first.numOfControlHost());
    EXPECT_EQ("arr5", first.controlHosts().front().getSMArrayId());
    ASSERT_EQ(1, first.numOfSnapShotEngine());
    EXPECT_EQ("engine-2", first.snapEngines().front().getSnapEngineName());
    EXPECT_EQ(40, first.getSourceClientId());
    EXPECT_EQ(70, first.getJobId());
    EXPECT_EQ(0, first.numOfVolume());
    EXPECT_EQ(8, requests[1].snaps().front().getSMSnapId());
    EXPECT_EQ(41, requests[1].getSourceClientId());
    EXPECT_EQ(0, earlierStats());

    // A later batch never clears: the next call starts from 9 and finds none.
    db->insert("SMReconStats", {{"ControlHostId", "5"}, {"ReconJobId", "99"}});
    ASSERT_EQ(0, facade.getSnapsForRecon(70, 5, 10, last, requests, error));
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(9, last);
    EXPECT_EQ(1, earlierStats());
}

TEST_F(SnapReconTest, BatchesFollowTheLastSnapProcessed)
{
    int last = 0;
    ASSERT_EQ(0, facade.getSnapsForRecon(70, 5, 2, last, requests, error));
    EXPECT_EQ(8, last);
    ASSERT_EQ(2u, requests.size());
    db->insert("SMReconStats", {{"ControlHostId", "5"}, {"ReconJobId", "99"}});
    ASSERT_EQ(0, facade.getSnapsForRecon(70, 5, 2, last, requests, error));
    EXPECT_EQ(9, last);
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(9, requests[0].snaps().front().getSMSnapId());
    EXPECT_EQ(1, earlierStats());

    // An array without snaps: nothing built and nothing cleared.
    int none = 0;
    ASSERT_EQ(0, facade.getSnapsForRecon(70, 9, 2, none, requests, error));
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(0, none);
    EXPECT_EQ(1, earlierStats());
}

TEST_F(SnapReconTest, ProcedureAndTableFailures)
{
    // A batch count of 0 is refused by the procedure: its code and text.
    int last = 4;
    facade.setErrorCode(254);
    EXPECT_EQ(103, facade.getSnapsForRecon(70, 5, 0, last, requests, error));
    EXPECT_EQ(4, last);
    EXPECT_TRUE(requests.empty());
    EXPECT_NE(std::string::npos, error.find("asks for no snap"));
    EXPECT_EQ(error, std::string(facade.m_errorString));

    // The third metadata read (snap 8, the second group) fails: the first
    // request stays, and the last snap processed does not move past snap 8,
    // whose request was never built.
    ZQMMDBSnapInfo failing;
    last = 0;
    zqArmFault("\"SMMetaData\"", 3, 5, "database is locked");
    EXPECT_EQ(259, failing.getSnapsForRecon(70, 5, 10, last, requests, error));
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(7, requests[0].snaps().front().getSMSnapId());
    EXPECT_EQ(0, last);
    EXPECT_EQ(1, earlierStats());
    zqDbClearFaults();
    // The next call gets the whole batch again.
    ASSERT_EQ(0, failing.getSnapsForRecon(70, 5, 10, last, requests, error));
    EXPECT_EQ(9, last);
    EXPECT_EQ(2u, requests.size());
}

TEST_F(SnapReconTest, AFailedBatchLeavesTheLastSnapProcessed)
{
    // The procedure refuses at its second row, or its read fails there:
    // snap 7 was never handed out, so the last snap processed stays.
    ZqProcRows rows(*db, zqRowLayout(static_cast<const MM_SMSnapReconGetSnaps_t*>(nullptr)), "MM_SMSnapReconGetSnaps");
    rows.add({{"o_SMSnapId", "7"}, {"o_MetaDataId", "107"}, {"o_MediaAgentId", "40"}, {"o_GroupingKey", "'40-2'"}});
    rows.add({{"o_ErrorCode", "5"}, {"o_ErrorStr", ZqProcRows::lit("array busy")}});
    int last = 3;
    EXPECT_EQ(5, facade.getSnapsForRecon(70, 5, 10, last, requests, error));
    EXPECT_EQ("array busy", error);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(3, last);

    db->exec("DELETE FROM zqfx_MM_SMSnapReconGetSnaps");
    rows.add({{"o_SMSnapId", "7"}, {"o_MetaDataId", "107"}, {"o_MediaAgentId", "40"}, {"o_GroupingKey", "'40-2'"}});
    rows.addFailingRow();
    ZQMMDBSnapInfo fresh;
    EXPECT_NE(0, fresh.getSnapsForRecon(70, 5, 10, last, requests, error));
    EXPECT_NE('\0', fresh.m_errorString[0]);
    EXPECT_EQ(3, last);
}

TEST_F(SnapReconTest, StatisticsOfASet)
{
    SMVolSnapInfo set;
    set.setJobId(70);
    set.setSourceClientId(40);
    set.setSnapShotEngineId(2);
    set.setControlHostId(5);
    for (int id : {7, 9}) {
        SMSnapInfo snap;
        snap.setSMSnapId(id);
        set.addSnap(snap);
    }
    std::string xml;
    EXPECT_EQ(0, facade.buildXMLStrForUpdateReconStatus(set, xml, 1, 2));
    EXPECT_EQ("<MM_SMUpdateReconStatus><OpType>2</OpType><SnapShotEngineId>2</SnapShotEngineId>"
              "<ControlHostId>5</ControlHostId><ReconJobId>70</ReconJobId><ReconHostId>40</ReconHostId>"
              "<FirstSMSnapId>7</FirstSMSnapId><LastSMSnapId>9</LastSMSnapId><TotalSnaps>2</TotalSnaps>"
              "<InvalidSnaps>1</InvalidSnaps></MM_SMUpdateReconStatus>",
              xml);
    EXPECT_TRUE(facade.updateReconStats(set, 1, 2));
    EXPECT_EQ("5|2|70|40|7|9|2|1|2",
              db->queryText("SELECT ControlHostId || '|' || SnapShotEngineId || '|' || ReconJobId || '|' || "
                            "ReconHostId || '|' || FirstSMSnapId || '|' || LastSMSnapId || '|' || TotalSnaps || '|' || "
                            "InvalidSnaps || '|' || OpType FROM SMReconStats WHERE ReconJobId = 70"));

    // No row from the procedure: false with 262; an error row: false with
    // its code and reason.
    ZqProcRows rows(*db, zqRowLayout(static_cast<const MM_SMUpdateReconStatus_t*>(nullptr)), "MM_SMUpdateReconStatus");
    RecordingLogSink log;
    EXPECT_FALSE(facade.updateReconStats(set, 0, 2));
    EXPECT_EQ(262, facade.getErrorCode());
    EXPECT_TRUE(log.contains("Failed to update SMReconStats. Error[100]"));
    rows.add({{"o_ErrorCode", "4"}, {"o_ErrorStr", ZqProcRows::lit("busy")}});
    EXPECT_FALSE(facade.updateReconStats(set, 0, 2));
    EXPECT_EQ(4, facade.getErrorCode());
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find(": busy")) << facade.m_errorString;
    EXPECT_TRUE(log.contains("Failed to update SMReconStats. ErrorCode [4] busy."));
}

} // namespace
