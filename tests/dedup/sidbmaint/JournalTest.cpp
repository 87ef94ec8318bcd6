// Journal exchange of sub-store deduplication databases: "Set" values
// stored into the sub-store row and its properties, "Get" keys answered as
// flat JSON, per entry, on real tables.
#include "indexcache/sidbstore/SidbFixture.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

// Drives the facade's updateDDBInfo with JSON journal text per sub-store of store 1, on real
// tables that SetUp seeds. exchange frees the previous reply and copies the entries into texts, so
// every ddbJournal pointer aims at a writable buffer the fixture owns. It then calls the facade;
// replies are read back from resp as a string or parsed JSON. Set keys write the IdxSIDBSubStore
// row or MMEntityProp, and Get keys are answered from them, with row and value reading the tables
// directly for comparison. The response is freed at the next exchange and in TearDown, so a test
// may leave it allocated.
class JournalTest : public SidbTest {
protected:
    // The tests expect these sub-stores to start with PrimaryId 5000, ZeroRefBatch 7 and
    // MaxNumOfAFsInSecFile 16.
    void SetUp() override
    {
        SidbTest::SetUp();
        basics();
        store(1, 1, 1, 10);
        for (int sub : {101, 102, 103})
            subStore(1, sub, 1, 1, 10);
    }
    void TearDown() override
    {
        // Frees whatever the last exchange left, so tests need not free resp themselves.
        facade.freeUpdateDDBInfoResponse(resp);
        SidbTest::TearDown();
    }

    // One call over (sub-store id, request text) entries of store 1.
    int exchange(const std::vector<std::pair<int, std::string>>& entries)
    {
        // Released first because the previous reply's buffers come from the facade, and in and
        // texts are about to be replaced.
        facade.freeUpdateDDBInfoResponse(resp);
        // Copied before any pointer is taken; texts must not be resized afterwards, or the
        // ddbJournal pointers would point at freed storage.
        texts = entries;
        in.assign(entries.size(), MMSubStoreInfo());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            in[i].subStoreId = entries[i].first;
            // &s[0] gives a writable, null-terminated buffer even for an empty request.
            in[i].ddbJournal = &texts[i].second[0];
        }
        MMSIDBSubStoreUpdateReq req;
        req.SIDBStoreId = 1;
        req.numSubStores = static_cast<std::uint32_t>(in.size());
        // No entries send nullptr with a count of 0, which RequestsThatAskForNothing checks.
        req.subStores = in.empty() ? nullptr : in.data();
        return facade.updateDDBInfo(req, resp);
    }
    // Needs a non-null ddbJournal; an empty string is how a reply with nothing to say comes back.
    std::string reply(std::size_t i) const { return resp.subStores[i].ddbJournal; }
    nlohmann::json replyJson(std::size_t i) const { return nlohmann::json::parse(reply(i)); }

    // INSERT OR REPLACE keeps one row per store. The reason is written even when maintenance is
    // off, so a case can pair a reason with no maintenance.
    void maintenance(int storeId, bool on, int reason)
    {
        db->exec("INSERT OR REPLACE INTO IdxSIDBMaintenance (SIDBStoreId, MaintenanceStatus, MaintenanceReason) "
                 "VALUES (" +
                 n(storeId) + ", " + n(on ? 0x1000000 : 0) + ", " + n(reason) + ")");
    }
    // Every property is written under kelVaneId 2, which the property query in SetThenGetRoundTrip
    // also filters on.
    void prop(int entity, int type, const std::string& name, long long intValue, long long wideValue)
    {
        db->insertRow("MMEntityProp",
                      {{"entityId", entity},
                       {"entityType", type},
                       {"propertyName", name},
                       {"kelVaneId", 2},
                       {"intValue", intValue},
                       {"longlongValue", wideValue}});
    }
    // IFNULL turns NULL into '', so a missing value and an empty one compare the same; column may
    // be any SQL expression, as in ExtendedFlagsAndCompaction.
    std::string row(int sub, const std::string& column)
    {
        return text("SELECT IFNULL(" + column +
                    ", '') FROM IdxSIDBSubStore WHERE SIDBStoreId = 1 AND SubStoreId = " + n(sub));
    }

    std::vector<std::pair<int, std::string>> texts;
    std::vector<MMSubStoreInfo> in;
    MMSIDBSubStoreUpdateResp resp;
};

TEST_F(JournalTest, SetThenGetRoundTrip)
{
    // -5 is stored as intValue; the reply shows it as the unsigned 64-bit value of -5.
    prop(1, 3, "DDBMarkAndSweepOpTime", -5, 0);
    prop(1, 3, "DDBDoNotRefBeforeTime", 1700000000, 0);
    // Of sub-store 101's two backup rows, 'older' has the lower SnapJobId and SnapTime and is the
    // one reported as OldestSnapSeq; 102's row is ignored.
    db->exec("INSERT INTO IdxSIDBSubStoreBackupInfo (SIDBStoreId, SubStoreId, SnapJobId, SnapTime, SnapLogSeq) VALUES "
             "(1, 101, 50, 200, 'newer'), (1, 101, 40, 100, 'older'), (1, 102, 30, 50, 'other sub')");
    // Get keys match regardless of case (startseq, ENDSEQ). A Set of ReconSnapSeq and the Unknown
    // key write nothing.
    const std::string request = R"({"Set": {"StartSeq": "s-1", "EndSeq": "e-9", "PrimaryId": 6000,
        "ZeroRefBatch": 9, "MaxAFPerSecFile": 32, "SetExtFlags": 3, "UnSetExtFlags": 1, "MnSOpRunTime": 77,
        "ReconSnapSeq": "ignored", "Unknown": 1},
      "Get": ["startseq", "ENDSEQ", "ReconSnapSeq", "PrimaryId", "SetExtFlags", "ZeroRefBatch", "MaxAFPerSecFile",
              "OldestSnapSeq", "MarkNSweepOpInterval", "DoNotRefBeforeTime", "MnSOpRunTime"]})";
    ASSERT_EQ(0, exchange({{101, request}}));
    ASSERT_EQ(1u, resp.numSubStores);
    EXPECT_EQ(1, resp.SIDBStoreId);
    EXPECT_EQ(101, resp.subStores[0].subStoreId);

    // The row as written (the snapshot sequence was empty, so it took the start).
    EXPECT_EQ("s-1", row(101, "StartLogSeq"));
    EXPECT_EQ("e-9", row(101, "LogSeq"));
    EXPECT_EQ("s-1", row(101, "SnapLogSeq"));
    EXPECT_EQ("6000", row(101, "PrimaryId"));
    EXPECT_EQ("9", row(101, "ZeroRefBatch"));
    EXPECT_EQ("32", row(101, "MaxNumOfAFsInSecFile"));
    // 3 is set and then 1 cleared, leaving 2.
    EXPECT_EQ("2", row(101, "ExtendedFlags"));
    // MnSOpRunTime goes to property DDBMSRunTime of entity 101, type 7, not to the row.
    EXPECT_EQ(77,
              value("SELECT longlongValue FROM MMEntityProp WHERE entityId = 101 AND entityType = 7 AND "
                    "propertyName = 'DDBMSRunTime' AND kelVaneId = 2"));
    EXPECT_EQ("5000", row(102, "PrimaryId")); // other sub-stores untouched

    // Keys come back in their canonical spelling, whatever case was asked.
    const nlohmann::json expected = {
        {"StartSeq", "s-1"},
        {"EndSeq", "e-9"},
        {"ReconSnapSeq", "s-1"},
        {"OldestSnapSeq", "older"},
        {"PrimaryId", 6000},
        {"SetExtFlags", 2},
        {"ZeroRefBatch", 9},
        {"MaxAFPerSecFile", 32},
        {"MarkNSweepOpInterval", static_cast<std::uint64_t>(-5LL)}, // widened with its sign
        {"DoNotRefBeforeTime", 1700000000},
        {"MnSOpRunTime", 77},
    };
    EXPECT_EQ(expected, replyJson(0));
    EXPECT_TRUE(log.contains("PRIMARY ID OF STORE [1] SUBSTORE[101] BEING UPDATED FROM [5000] TO [6000]"));

    // The same request again: the start sequence no longer reaches the
    // snapshot sequence, and an equal primary id is refused.
    ASSERT_EQ(0, exchange({{101, R"({"Set": {"StartSeq": "s-2", "PrimaryId": 6000}, "Get": ["ReconSnapSeq"]})"}}));
    EXPECT_EQ("s-2", row(101, "StartLogSeq"));
    // ReconSnapSeq still holds s-1 from the first exchange.
    EXPECT_EQ((nlohmann::json {{"ReconSnapSeq", "s-1"}}), replyJson(0));
    EXPECT_TRUE(log.contains("PRIMARY ID UPDATE REJECTED STORE/SUB [1, 101] FROM/TO[6000, 6000] STATUS[0] MAINT[0] "
                             "MaintReason[0]"));
}

TEST_F(JournalTest, PrimaryIdAcceptance)
{
    struct Case {
        int status;
        long long requested;
        bool inMaintenance;
        int reason;
        bool accepted;
    };
    // In these cases the id is taken only when it exceeds the stored 5000, Status is 0 and no
    // maintenance with reason 7 or 12 is on; reasons 0, 8 and 11 under maintenance pass.
    const Case cases[] = {
        {0, 5001, false, 0, true},  {0, 5000, false, 0, false}, {0, 4999, false, 0, false}, {1, 6000, false, 0, false},
        {0, 6000, true, 7, false},  {0, 6000, true, 0, true},   {0, 6000, true, 8, true},   {0, 6000, true, 11, true},
        {0, 6000, true, 12, false}, {0, 6000, false, 7, true}, // a reason without maintenance does not count
    };
    for (const Case& c : cases) {
        const std::string context = "status " + n(c.status) + " id " + n(c.requested) + " reason " + n(c.reason);
        // Reset each case because an accepted case changes PrimaryId; ZeroRefBatch 7 lets a
        // refusal show that 8 was still written.
        db->exec("UPDATE IdxSIDBSubStore SET PrimaryId = 5000, ZeroRefBatch = 7, Status = " + n(c.status));
        maintenance(1, c.inMaintenance, c.reason);
        ASSERT_EQ(0,
                  exchange({{101,
                             R"({"Set": {"PrimaryId": )" + n(c.requested) +
                                 R"(, "ZeroRefBatch": 8}, "Get": ["PrimaryId", "ZeroRefBatch"]})"}}))
            << context;
        const long long now = c.accepted ? c.requested : 5000;
        EXPECT_EQ(n(now), row(101, "PrimaryId")) << context;
        EXPECT_EQ((nlohmann::json {{"PrimaryId", now}, {"ZeroRefBatch", 8}}), replyJson(0)) << context;
        EXPECT_EQ("8", row(101, "ZeroRefBatch")) << context; // a refusal keeps the other values
    }
}

TEST_F(JournalTest, RequestsThatAskForNothing)
{
    const std::string before = row(101, "PrimaryId") + row(101, "StartLogSeq");
    // An empty text, non-JSON, a PrimaryId of the wrong type and a Get that is no array each get
    // an empty reply and change nothing.
    const char* requests[] = {"", "not json", R"({"Set": {"PrimaryId": "six"}, "Get": ["PrimaryId"]})",
                              R"({"Get": "PrimaryId"})"};
    for (const char* r : requests) {
        // A request it answers with nothing is no failure of the call: the
        // error holder keeps what it held.
        facade.setError(7, "held before");
        ASSERT_EQ(0, exchange({{101, r}})) << r;
        EXPECT_EQ("", reply(0)) << r;
        EXPECT_EQ(101, resp.subStores[0].subStoreId) << r;
        EXPECT_EQ(before, row(101, "PrimaryId") + row(101, "StartLogSeq")) << r;
        EXPECT_EQ(7, facade.getErrorCode()) << r;
        EXPECT_STREQ("held before", facade.m_errorString) << r;
    }
    facade.resetError();
    // One of the requests above must have logged a parse failure.
    EXPECT_TRUE(log.contains("Failed to unserialize jsonString"));

    // Values stored, nothing asked for: an empty reply, not "{}".
    ASSERT_EQ(0, exchange({{101, R"({"Set": {"EndSeq": "e-1"}})"}}));
    EXPECT_EQ("", reply(0));
    EXPECT_EQ("e-1", row(101, "LogSeq"));

    // Asked for values that are zero or empty: an empty object.
    db->exec("UPDATE IdxSIDBSubStore SET PrimaryId = 0, MaxNumOfAFsInSecFile = 0");
    // Zero numbers, empty strings and an unset property are left out of the reply.
    ASSERT_EQ(0, exchange({{101, R"({"Get": ["PrimaryId", "StartSeq", "MaxAFPerSecFile", "MnSOpRunTime"]})"}}));
    EXPECT_EQ(nlohmann::json::object(), replyJson(0));

    // No entries: success with an allocated array of none.
    ASSERT_EQ(0, exchange({}));
    EXPECT_EQ(0u, resp.numSubStores);
    // The array is allocated even for zero entries.
    EXPECT_NE(nullptr, resp.subStores);
}

TEST_F(JournalTest, AnUnknownGetKeyEndsTheAnswer)
{
    // UnSetExtFlags is a Set-only key: answering stops there, so StartSeq after it gets no answer,
    // while the earlier keys do.
    ASSERT_EQ(0, exchange({{101, R"({"Get": ["PrimaryId", "zerorefbatch", "UnSetExtFlags", "StartSeq"]})"}}));
    EXPECT_EQ((nlohmann::json {{"PrimaryId", 5000}, {"ZeroRefBatch", 7}}), replyJson(0));
    EXPECT_TRUE(log.contains("Invalid GET string in JSON request [UnSetExtFlags]"));
}

TEST_F(JournalTest, ExtendedFlagsAndCompaction)
{
    db->exec("UPDATE IdxSIDBSubStore SET ExtendedFlags = 16, SnapJobId = 9, CSGUID = 'guid', LastSnapTime = 5 "
             "WHERE SubStoreId = 101");
    ASSERT_EQ(0, exchange({{101, R"({"Set": {"SetExtFlags": 5, "UnSetExtFlags": 17}, "Get": ["SetExtFlags"]})"}}));
    // 16 | 5 = 21, then 17 cleared: 4; a bit in both masks ends up cleared.
    EXPECT_EQ("4", row(101, "ExtendedFlags"));
    EXPECT_EQ((nlohmann::json {{"SetExtFlags", 4}}), replyJson(0));
    // Flag 4: the snapshot information went, the compaction time was noted.
    EXPECT_EQ("0|0||", row(101, "SnapJobId || '|' || LastSnapTime || '|' || CSGUID || '|' || SIDBSnapPath"));
    // The compaction time is written at run time, so only a lower bound is checked.
    EXPECT_GT(value("SELECT intValue FROM MMEntityProp WHERE entityId = 101 AND entityType = 7 AND "
                    "propertyName = 'DDBSecFileCompactionTime'"),
              1700000000);

    // A property that cannot be written is only logged.
    zqArmFault("MMEntityProp", 0, 1, "disk I/O error");
    // The row write succeeds and the call returns 0, though both property writes fail.
    ASSERT_EQ(0, exchange({{102, R"({"Set": {"SetExtFlags": 4, "MnSOpRunTime": 3}})"}}));
    EXPECT_EQ("4", row(102, "ExtendedFlags"));
    EXPECT_TRUE(log.contains("Unable to set DDB SecFile Compaction time MMEntityProp storeId/substore [1, 102]"));
    EXPECT_TRUE(log.contains("Unable to set DDB MarkNSweep time MMEntityProp storeId/substore [1, 102]"));
}

TEST_F(JournalTest, RunTimeAloneLeavesTheRowUnwritten)
{
    // Every UPDATE of the sub-store row fails, yet this exchange succeeds, so MnSOpRunTime and a
    // zero MaxAFPerSecFile lead to no row write.
    zqArmFault("UPDATE \"IdxSIDBSubStore\"", 0, 1, "disk I/O error");
    ASSERT_EQ(0, exchange({{103, R"({"Set": {"MnSOpRunTime": 12, "MaxAFPerSecFile": 0}, "Get": ["MnSOpRunTime"]})"}}));
    EXPECT_EQ((nlohmann::json {{"MnSOpRunTime", 12}}), replyJson(0));
    EXPECT_EQ("16", row(103, "MaxNumOfAFsInSecFile")); // 0 is not given

    // Any change to the row is written, and a failed write ends the call.
    EXPECT_EQ(-1, exchange({{103, R"({"Set": {"EndSeq": "x"}})"}}));
    // The failed row write sets 259.
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(log.contains("Failed to update SubStore for StoreId[1] SubStore[103] due to error[259"));
}

TEST_F(JournalTest, AFailingEntryEndsTheCall)
{
    // Sub-store 999 is not in store 1, so the second entry fails, and the third is never answered.
    ASSERT_EQ(-1,
              exchange({{101, R"({"Get": ["PrimaryId"]})"},
                        {999, R"({"Get": ["PrimaryId"]})"},
                        {102, R"({"Get": ["PrimaryId"]})"}}));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_STRNE("", facade.m_errorString);
    EXPECT_TRUE(log.contains("Failed to get SIDB Info for StoreId[1] SubStore[999] due to error[259"));
    ASSERT_EQ(3u, resp.numSubStores);
    EXPECT_EQ((nlohmann::json {{"PrimaryId", 5000}}), replyJson(0));
    for (int i : {1, 2}) {
        // Entries after the failing one stay zeroed in the array of three.
        EXPECT_EQ(0, resp.subStores[i].subStoreId);
        EXPECT_EQ(nullptr, resp.subStores[i].ddbJournal);
    }
    facade.freeUpdateDDBInfoResponse(resp);
    EXPECT_EQ(nullptr, resp.subStores);
    EXPECT_EQ(0u, resp.numSubStores);
    facade.freeUpdateDDBInfoResponse(resp); // harmless again

    // The other steps that end the call.
    struct Case {
        const char* fault;
        const char* request;
        const char* line;
    };
    // Each armed statement fails a different step: the maintenance read for a PrimaryId change,
    // the snapshot reset on flag 4, and the oldest-snapshot read.
    const Case cases[] = {
        {"FROM \"IdxSIDBMaintenance\"", R"({"Set": {"PrimaryId": 9000}})", "Failed to get Maintenance Status"},
        {"SET SnapJobId = 0", R"({"Set": {"SetExtFlags": 4}})", "Failed to update SubStore Bkp info"},
        {"FROM \"IdxSIDBSubStoreBackupInfo\"", R"({"Get": ["OldestSnapSeq"]})", "Failed to get oldest SnapLog info"},
    };
    for (const Case& c : cases) {
        // Cleared between cases so that only this case's fault is armed.
        zqDbClearFaults();
        zqArmFault(c.fault, 1, 1, "disk I/O error");
        EXPECT_EQ(-1, exchange({{101, c.request}})) << c.fault;
        EXPECT_EQ(259, facade.getErrorCode()) << c.fault;
        // A failed entry gets no reply text.
        EXPECT_EQ(nullptr, resp.subStores[0].ddbJournal) << c.fault;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
}

TEST_F(JournalTest, PropertyReadFailureLeavesTheValueOut)
{
    prop(1, 3, "DDBDoNotRefBeforeTime", 33, 0);
    // Only MarkNSweepOpInterval is lost; the test expects DoNotRefBeforeTime, read after it, still
    // to be answered.
    zqArmFault("FROM \"MMEntityProp\"", 1, 1, "disk I/O error");
    ASSERT_EQ(0, exchange({{101, R"({"Get": ["MarkNSweepOpInterval", "DoNotRefBeforeTime"]})"}}));
    EXPECT_EQ((nlohmann::json {{"DoNotRefBeforeTime", 33}}), replyJson(0));
    EXPECT_EQ(259, facade.getErrorCode()); // the copied error stays
    EXPECT_TRUE(log.contains("Failed to get the MarkNSweep Op Window for store[1]"));
}

// Texts longer than the journal's fields are cut, never written past them.
TEST_F(JournalTest, LongSequencesAreBounded)
{
    // 300 characters are cut to 127 in the row.
    const std::string longSeq(300, 'a');
    ASSERT_EQ(0, exchange({{101, R"({"Set": {"EndSeq": ")" + longSeq + R"("}, "Get": ["EndSeq"]})"}}));
    EXPECT_EQ(std::string(127, 'a'), row(101, "LogSeq"));
    // Written straight into the table past the field length, the value is read back as 127
    // characters.
    db->exec("UPDATE IdxSIDBSubStore SET StartLogSeq = '" + std::string(128, 'b') + "' WHERE SubStoreId = 101");
    ASSERT_EQ(0, exchange({{101, R"({"Get": ["StartSeq"]})"}}));
    EXPECT_EQ((nlohmann::json {{"StartSeq", std::string(127, 'b')}}), replyJson(0));
}

} // namespace
