// Snapshot times of stores and the log sequences of database backup jobs,
// on real tables: the store's time on store and sub-stores, the job's log
// sequence item, and a finished backup job recorded on its sub-stores.
#include "indexcache/sidbstore/SidbFixture.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "support/ZqStaleFailure.h"

#include "xml/DDBMessages.h"

#include <functional>
#include <list>
#include <string>
#include <vector>

namespace {

// Each test starts from the shared fixture plus stores 1, 2 and 3 and five sub-stores: 101 and 102
// under store 1, and 201, 202 and 203 under store 2. Store 3 has none, which the store-list cases
// below rely on.
class SnapTimesTest : public SidbTest {
protected:
    void SetUp() override
    {
        SidbTest::SetUp();
        basics();
        store(1, 1, 1, 10);
        store(2, 1, 1, 10);
        store(3, 1, 1, 10);
        for (int sub : {101, 102})
            subStore(1, sub, 1, 1, 10);
        // Store 2's sub-stores are added with 203 first. The backup case that expects 201 to be
        // recorded shows that the first sub-store picked is not simply the first one inserted.
        for (int sub : {203, 201, 202})
            subStore(2, sub, 1, 1, 10);
    }

    // Job details of a database backup job with these stores and sub-stores.
    static std::string jobDetails(long long snapTime, const std::vector<long long>& stores,
                                  const std::vector<long long>& subStores)
    {
        using namespace JobManager;
        // Each id becomes one store message appended to the caller's list. std::list keeps element
        // addresses fixed on emplace_back, so the pointers gathered in out stay valid while later
        // ids are added.
        const auto list = [](const std::vector<long long>& ids, std::list<SIDBStoreInfo>& infos) {
            std::list<const CNMessageBase*> out;
            for (long long id : ids) {
                infos.emplace_back();
                EXPECT_EQ(0, infos.back().setint64(1, 1, id, SIDBStoreInfo::kClassNumber, SIDBStoreInfo::kIdField));
                out.push_back(&infos.back());
            }
            return out;
        };
        // Both lists are declared here so they outlive the setlistobject calls and the serialize
        // below, since the job is handed pointers into them.
        std::list<SIDBStoreInfo> storeInfos, subStoreInfos;
        DDBBackupJob job;
        EXPECT_EQ(0, job.setint64(1, 1, snapTime, DDBBackupJob::kClassNumber, DDBBackupJob::kSnapTimeField));
        EXPECT_EQ(
            0,
            job.setlistobject(2, 2, list(stores, storeInfos), DDBBackupJob::kClassNumber, DDBBackupJob::kStoresField));
        EXPECT_EQ(0,
                  job.setlistobject(3, 3, list(subStores, subStoreInfos), DDBBackupJob::kClassNumber,
                                    DDBBackupJob::kSubStoresField));
        BkpJobDetailsXml root;
        // The job goes under the job details root, which is the form setLastSnapTimeForDDB is
        // given in the tests below.
        EXPECT_EQ(0, root.setobject(12, 12, job, BkpJobDetailsXml::kClassNumber, BkpJobDetailsXml::kDDBBackupJobField));
        std::string text;
        EXPECT_EQ(0, root.serialize(text, true));
        return text;
    }

    // "time/job/sequence" of each sub-store in key order.
    std::string snaps()
    {
        // Held for the whole loop, whose reads of the sub-store table have no key filter.
        ZqAllowFullScans all;
        std::string out;
        // Rows are read one per statement, by OFFSET in (SIDBStoreId, SubStoreId) order, giving
        // text like "101:0/0/ 102:0/0/ 201:...". IFNULL turns a missing log sequence into an empty
        // last part, so NULL and '' read alike.
        const long long count = value("SELECT COUNT(*) FROM IdxSIDBSubStore");
        for (long long i = 0; i < count; ++i)
            out += text("SELECT SubStoreId || ':' || LastSnapTime || '/' || SnapJobId || '/' || IFNULL(SnapLogSeq, '') "
                        "FROM IdxSIDBSubStore ORDER BY SIDBStoreId, SubStoreId LIMIT 1 OFFSET " +
                        n(i)) +
                " ";
        return out;
    }
};

TEST_F(SnapTimesTest, StoreSnapTimeOnStoreAndSubStores)
{
    // Pending deleted archive files for stores 1 and 2. Setting store 1's time must remove only
    // store 1's two rows, and the counts below check that store 2's row survives.
    db->exec(
        "INSERT INTO MMTempDeletedAF (SIDBStoreId, archFileId, commCellId) VALUES (1, 7, 2), (1, 8, 2), (2, 9, 2)");
    MMSetSIDBLastSnapTimeReq req;
    req.SIDBStoreId = 1;
    req.snapTime = 1700000500;
    MMSetSIDBLastSnapTimeResp resp;
    // Preset to a nonzero code so the check below shows the call writes 0 on success rather than
    // leaving the field as it was.
    resp.hdr.errorCode = 5;
    ASSERT_EQ(0, facade.setSIDBLastSnapTime(req, resp));
    EXPECT_EQ(0, resp.hdr.errorCode);
    EXPECT_EQ(1700000500, value("SELECT LastSnapTime FROM IdxSIDBStore WHERE SIDBStoreId = 1"));
    // Both sub-stores of store 1 take the store's time, and none of store 2's does.
    EXPECT_EQ(2, value("SELECT COUNT(*) FROM IdxSIDBSubStore WHERE SIDBStoreId = 1 AND LastSnapTime = 1700000500"));
    EXPECT_EQ(0, value("SELECT COUNT(*) FROM IdxSIDBSubStore WHERE SIDBStoreId = 2 AND LastSnapTime = 1700000500"));
    EXPECT_EQ(0, value("SELECT COUNT(*) FROM MMTempDeletedAF WHERE SIDBStoreId = 1"));
    EXPECT_EQ(1, value("SELECT COUNT(*) FROM MMTempDeletedAF WHERE SIDBStoreId = 2"));
    facade.freeSetSIDBLastSnapTimeResponse(resp);

    MMGetSIDBLastSnapTimeReq get;
    get.SIDBStoreId = 1;
    MMGetSIDBLastSnapTimeResp got;
    ASSERT_EQ(0, facade.getSIDBLastSnapTime(get, got));
    EXPECT_EQ(1700000500, got.snapTime);

    // A store without a snapshot, and one that does not exist: -1 and zero.
    db->exec("UPDATE IdxSIDBStore SET LastSnapTime = 0 WHERE SIDBStoreId = 3");
    // Store 3 has a zero time and store 99 has no row. Each returns -1, and snapTime, preset to 77
    // each round, comes back 0.
    for (int storeId : {3, 99}) {
        get.SIDBStoreId = storeId;
        got.snapTime = 77;
        EXPECT_EQ(-1, facade.getSIDBLastSnapTime(get, got)) << storeId;
        EXPECT_EQ(0, got.snapTime) << storeId;
    }
    EXPECT_TRUE(log.contains("Unable get SIDB Snap Time for SIDBStoreId [99]"));
    facade.freeGetSIDBLastSnapTimeResponse(got);

    // A store that does not exist fails at the first step.
    req.SIDBStoreId = 99;
    // With the store missing the call fails at once with -1 and leaves 259 as the facade's code.
    EXPECT_EQ(-1, facade.setSIDBLastSnapTime(req, resp));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(log.contains("Unable set SIDB LastSnapTime for SIDBStoreId [99], due to error"));
}

TEST_F(SnapTimesTest, StoreSnapTimeFailingSteps)
{
    struct Case {
        const char* fault;
        const char* line;
        bool storeWritten;
    };
    // Each case breaks one later step of setSIDBLastSnapTime: the sub-store update or the prune of
    // MMTempDeletedAF.
    const Case cases[] = {
        {"UPDATE \"IdxSIDBSubStore\"", "Unable set SIDB LastSnapTime for SIDBStoreId [1] on SubStoreTable", true},
        {"DELETE FROM \"MMTempDeletedAF\"", "Failed to prune entries from MMTempDeletedAF table for SIDBStoreId [1]",
         true},
    };
    // Each case uses a new time, so the store row check can tell this call's write from the
    // previous case's.
    int time = 1700000000;
    for (const Case& c : cases) {
        zqDbClearFaults();
        zqArmFault(c.fault, 1, 1, "disk I/O error");
        MMSetSIDBLastSnapTimeReq req;
        req.SIDBStoreId = 1;
        req.snapTime = ++time;
        MMSetSIDBLastSnapTimeResp resp;
        EXPECT_EQ(-1, facade.setSIDBLastSnapTime(req, resp)) << c.fault;
        EXPECT_EQ(259, facade.getErrorCode()) << c.fault;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
        // The store row already holds the new time although a later step failed. The store write
        // comes before the failing step and is not undone by it.
        EXPECT_EQ(time, value("SELECT LastSnapTime FROM IdxSIDBStore WHERE SIDBStoreId = 1")) << c.fault;
    }
}

TEST_F(SnapTimesTest, LogSequenceItemInsertedOnceThenUpdated)
{
    // Preset so the check below shows that a read finding no item returns 0 and leaves the output
    // alone.
    std::string seq = "kept";
    ASSERT_EQ(0, facade.getDDBSnapLogSeq(500, 2, seq, nullptr));
    EXPECT_EQ("kept", seq); // no item: unchanged

    ASSERT_EQ(0, facade.updateDDBSnapLogSeq(500, 2, "seq-1", nullptr));
    // Quotes, a statement separator and a comment marker in the value must be kept as plain text.
    // The count below shows JMMisc still holds the item, and the read returns the same string.
    const std::string quoted = "it's'; DELETE FROM JMMisc; --";
    ASSERT_EQ(0, facade.updateDDBSnapLogSeq(500, 2, quoted, nullptr));
    // Two updates for job 500 and kelvane 2 leave one item of type 73, because the second replaces
    // the first.
    EXPECT_EQ(1, value("SELECT COUNT(*) FROM JMMisc WHERE jobId = 500 AND itemType = 73"));
    ASSERT_EQ(0, facade.getDDBSnapLogSeq(500, 2, seq, nullptr));
    EXPECT_EQ(quoted, seq);
    // Another kelvane id gets an item of its own, and job 500's item for kelvane 2 keeps its
    // value.
    ASSERT_EQ(0, facade.updateDDBSnapLogSeq(500, 3, "other domain", nullptr));
    ASSERT_EQ(0, facade.getDDBSnapLogSeq(500, 2, seq, nullptr));
    EXPECT_EQ(quoted, seq);
    // The item written for kelvane 2 has attribute, intData and selfRefId all 0.
    EXPECT_EQ("0|0|0",
              text("SELECT attribute || '|' || intData || '|' || IFNULL(selfRefId, 0) FROM JMMisc WHERE "
                   "jobId = 500 AND kelvaneId = 2"));

    // An item without data gives the empty text.
    db->exec("UPDATE JMMisc SET data = NULL WHERE jobId = 500 AND kelvaneId = 3");
    // A NULL data column reads as the empty string, not as the value left in the output.
    ASSERT_EQ(0, facade.getDDBSnapLogSeq(500, 3, seq, nullptr));
    EXPECT_EQ("", seq);

    // In the caller's transaction: rolled back with it.
    {
        // Given a caller's transaction, the write joins it, so the rollback also removes job 600's
        // item.
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        ASSERT_EQ(0, facade.updateDDBSnapLogSeq(600, 2, "in tran", &tran));
        ASSERT_EQ(0, tran.rollbackTran());
    }
    EXPECT_EQ(0, value("SELECT COUNT(*) FROM JMMisc WHERE jobId = 600"));
}

// A job id beyond 32 bits is refused with 103 before the item is read or
// written: it never finds or replaces the item of its low 32 bits, and the
// record of a finished backup that reads it first writes nothing.
TEST_F(SnapTimesTest, JobIdsBeyond32Bits)
{
    // 2^32 + 500 = 4294967796, the number in the refusal text. Its low 32 bits are 500, the job
    // whose item is written next, so a truncated id would find or replace that item.
    const long long wide = (1LL << 32) + 500;
    ASSERT_EQ(0, facade.updateDDBSnapLogSeq(500, 2, "job 500", nullptr));
    // Sub-store state before the refused calls; it is compared at the end to show the
    // finished-backup case wrote nothing.
    const std::string before = snaps();
    // Any statement on the item would fail with 259: the refusal comes first.
    zqArmFault("JMMisc", 0, 5, "database is locked");
    // Each case runs on a new facade, so the code, text and flag checked belong to that call
    // alone.
    const struct {
        const char* name;
        std::function<int(ZQMMDBIdxSIDBStoreInfo&)> call;
    } cases[] = {
        {"read",
         [&](ZQMMDBIdxSIDBStoreInfo& f) {
             std::string seq = "unchanged";
             const int rc = f.getDDBSnapLogSeq(wide, 2, seq, nullptr);
             // The output keeps its preset text because the refusal comes before any read.
             EXPECT_EQ("unchanged", seq);
             return rc;
         }},
        {"write", [&](ZQMMDBIdxSIDBStoreInfo& f) { return f.updateDDBSnapLogSeq(wide, 2, "wide", nullptr); }},
        {"finished backup",
         [&](ZQMMDBIdxSIDBStoreInfo& f) {
             // The details are valid and name sub-store 102, so only the job id can cause the
             // refusal.
             return f.setLastSnapTimeForDDB(jobDetails(1700000900, {}, {102}), 2, wide, nullptr);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZQMMDBIdxSIDBStoreInfo own;
        EXPECT_EQ(-1, c.call(own));
        // 103 with m_bDBError false marks an argument refusal, unlike the 259 left by a database
        // fault.
        EXPECT_EQ(103, own.getErrorCode());
        EXPECT_STREQ("Invalid arguments.: job id [4294967796] does not fit a 32-bit id", own.m_errorString);
        EXPECT_FALSE(own.m_bDBError);
    }
    // Faults are cleared before the checks, which read JMMisc themselves.
    zqDbClearFaults();
    EXPECT_EQ("job 500", text("SELECT data FROM JMMisc WHERE jobId = 500"));
    EXPECT_EQ(1, value("SELECT COUNT(*) FROM JMMisc WHERE itemType = 73"));
    EXPECT_EQ(before, snaps());
}

TEST_F(SnapTimesTest, LogSequenceFailures)
{
    // existing picks the path. When true, job 700's item is created first, so the call updates it.
    // When false, job 701 has no item, so the call looks it up and then inserts one.
    struct Case {
        const char* fault;
        int nth;
        const char* line;
        bool existing;
    };
    const Case cases[] = {
        {"FROM \"JMMisc\"", 1, "Failed to lookup JMMisc due to Err[1, ", false},
        {"INSERT INTO \"JMMisc\"", 1, "Failed to insert into JMMisc due to Err[1, ", false},
        {"UPDATE \"JMMisc\"", 1, "Failed to update JMMisc due to Err[1, ", true},
    };
    for (const Case& c : cases) {
        zqDbClearFaults();
        if (c.existing) {
            ASSERT_EQ(0, facade.updateDDBSnapLogSeq(700, 2, "first", nullptr));
        }
        // nth picks which matching statement fails (the first, in every case), and the code 1
        // given here is what the log shows as "Err[1, ".
        zqArmFault(c.fault, c.nth, 1, "disk I/O error");
        EXPECT_EQ(-1, facade.updateDDBSnapLogSeq(c.existing ? 700 : 701, 2, "x", nullptr)) << c.fault;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
    zqDbClearFaults();
    zqArmFault("FROM \"JMMisc\"", 1, 1, "disk I/O error");
    std::string seq = "kept";
    // A failing lookup returns -1 and leaves the output as it was.
    EXPECT_EQ(-1, facade.getDDBSnapLogSeq(700, 2, seq, nullptr));
    EXPECT_EQ("kept", seq);
}

TEST_F(SnapTimesTest, BackupJobRecordedOnItsSubStores)
{
    // Job 900 has the log sequence "log-900", which recorded sub-stores copy; job 901 has none,
    // which gives the empty last part in the final case.
    ASSERT_EQ(0, facade.updateDDBSnapLogSeq(900, 2, "log-900", nullptr));
    // All sub-stores start with no time and no job, so before lists every one as "id:0/0/".
    db->exec("UPDATE IdxSIDBSubStore SET LastSnapTime = 0, SnapJobId = 0");
    const std::string before = snaps();

    struct Case {
        const char* name;
        std::vector<long long> stores, subStores;
        long long jobId;
        std::string after;
    };
    // Each expected text is in key order, one "id:time/job/sequence" per sub-store.
    const Case cases[] = {
        {"both lists empty: nothing written", {}, {}, 900, before},
        {"the sub-store list wins",
         {2},
         {102, 202},
         900,
         "101:0/0/ 102:1700000900/900/log-900 201:0/0/ 202:1700000900/900/log-900 203:0/0/ "},
        {"first sub-store of each store; a store without any adds none",
         {2, 3, 1},
         {},
         900,
         "101:1700000900/900/log-900 102:0/0/ 201:1700000900/900/log-900 202:0/0/ 203:0/0/ "},
        {"a job without a log sequence", {}, {203}, 901, "101:0/0/ 102:0/0/ 201:0/0/ 202:0/0/ 203:1700000900/901/ "},
    };
    for (const Case& c : cases) {
        // Everything is reset before each case, including SnapLogSeq, so each expectation sees
        // only that case's writes.
        db->exec("UPDATE IdxSIDBSubStore SET LastSnapTime = 0, SnapJobId = 0, SnapLogSeq = ''");
        // A non-empty sub-store list is used alone: store 2 is named, yet only 102 and 202 change.
        // Otherwise each named store adds its first sub-store (101 for store 1, 201 for store 2),
        // and store 3 adds none.
        ASSERT_EQ(0, facade.setLastSnapTimeForDDB(jobDetails(1700000900, c.stores, c.subStores), 2, c.jobId, nullptr))
            << c.name;
        EXPECT_EQ(c.after, snaps()) << c.name;
    }

    // A first sub-store id of 0 contributes nothing, and the call goes on.
    db->exec("UPDATE IdxSIDBSubStore SET LastSnapTime = 0, SnapJobId = 0, SnapLogSeq = ''");
    // Store 3 now has sub-stores 0 and 301. With store 3 named first, the id 0 is picked, logged
    // and skipped, and store 1 is still recorded.
    subStore(3, 0, 1, 1, 10);
    subStore(3, 301, 1, 1, 10);
    ASSERT_EQ(0, facade.setLastSnapTimeForDDB(jobDetails(1700000901, {3, 1}, {}), 2, 900, nullptr));
    EXPECT_TRUE(log.contains("The substoreId returned by getListBySIDBStoreId is 0!!"));
    EXPECT_EQ(1700000901, value("SELECT LastSnapTime FROM IdxSIDBSubStore WHERE SubStoreId = 101"));
    // 301 is not store 3's first sub-store, so it keeps the time it was created with.
    EXPECT_EQ(1660000001, value("SELECT LastSnapTime FROM IdxSIDBSubStore WHERE SubStoreId = 301")); // as it was
}

TEST_F(SnapTimesTest, BackupJobFailures)
{
    struct Case {
        std::string details;
        const char* fault;
        const char* line;
    };
    // Valid details for store 1, so in the fault cases the failure comes from the armed statement.
    const std::string good = jobDetails(1700000900, {1}, {});
    const Case cases[] = {
        {"<not xml", nullptr, "Error [-1] returned from Unserialization of BkpJobDetailsXml."},
        {"<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><JobManager_BkpJobDetailsXml/>", nullptr,
         "Error [-1] returned from Unserialization of BkpJobDetailsXml."},
        {"<JobManager_BkpJobDetailsXml/>", nullptr, "Error [-1] returned from Unserialization of BkpJobDetailsXml."},
        {good, "FROM \"JMMisc\"", "Error while reading the snap XML from JMMisc jobId[900] CCId[2]"},
        {good, "FROM \"IdxSIDBSubStore\"",
         "Failed to get the substores for store[1] during jobId[900] snapTime[1700000900] due to error[259, "},
        {good, "UPDATE \"IdxSIDBSubStore\"",
         "Failed to set the snapTime for the substores during jobId[900] snapTime[1700000900] due to error[259, "},
    };
    for (const Case& c : cases) {
        zqDbClearFaults();
        // The three text cases arm no fault, so the details alone make the call fail.
        if (c.fault != nullptr)
            zqArmFault(c.fault, 1, 1, "disk I/O error");
        EXPECT_EQ(-1, facade.setLastSnapTimeForDDB(c.details, 2, 900, nullptr)) << c.line;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
    // No case wrote job 900 onto any sub-store, not even the one whose update failed.
    EXPECT_EQ(0, value("SELECT COUNT(*) FROM IdxSIDBSubStore WHERE SnapJobId = 900"));
}

// A sub-store table that fails leaves its code with the table's text (the
// database's diagnostic) and the flag; a busy database is told by
// getDBError() 5.
TEST_F(SnapTimesTest, ABackupJobWhoseSubStoresFailSaysWhy)
{
    // byStore makes the call read store 1's sub-stores, the step the first case breaks. bySubStore
    // names 102 and serves the update cases.
    const std::string byStore = jobDetails(1700000900, {1}, {});
    const std::string bySubStore = jobDetails(1700000900, {}, {102});
    using F = ZQMMDBIdxSIDBStoreInfo;
    // Builds one case: it arms a fault with the given code on the matching statement, runs the
    // call, and checks that the flag is set and that getDBError() gives 5 for a busy database and
    // 0 for code 10.
    const auto record = [](const std::string& details, const char* fault, int code) {
        return [details, fault, code](F& f) {
            zqArmFault(fault, 1, code, code == 5 ? "database is locked" : "disk I/O error");
            const int rc = f.setLastSnapTimeForDDB(details, 2, 900, nullptr);
            EXPECT_TRUE(f.m_bDBError);
            EXPECT_EQ(code == 5 ? 5 : 0, f.getDBError());
            return rc;
        };
    };
    // Each entry gives a name, the call, the expected return, the facade's code and the text it
    // must carry afterwards.
    zqExpectOwnFailures<F>(
        {
            {"the sub-stores of a store", record(byStore, "FROM \"IdxSIDBSubStore\"", 10), -1, 259,
             "A database read or write failed, or found no row.: IDXSIDBSubStoreDB::"},
            {"the write", record(bySubStore, "UPDATE \"IdxSIDBSubStore\"", 10), -1, 259,
             "database error 10 on IdxSIDBSubStore: disk I/O error"},
            {"the write on a busy database", record(bySubStore, "UPDATE \"IdxSIDBSubStore\"", 5), -1, 259,
             "database is locked"},
        },
        db.get());
}

// Job details that cannot be read are refused with 103, saying which part
// and why, before anything is read or written; never -1 with code 0, nor with
// the text of an earlier refusal.
TEST_F(SnapTimesTest, UnreadableJobDetailsAreRefusedWithWhy)
{
    // A log sequence for job 900 exists, so each refusal here comes from the details alone.
    ASSERT_EQ(0, facade.updateDDBSnapLogSeq(900, 2, "log-900", nullptr));
    using F = ZQMMDBIdxSIDBStoreInfo;
    // Wraps a job element in the root and its <ddbBackupJob> field, so the outer checks pass and
    // only the inner part is unreadable.
    const auto details = [](const std::string& job) {
        return "<JobManager_BkpJobDetailsXml><ddbBackupJob>" + job + "</ddbBackupJob></JobManager_BkpJobDetailsXml>";
    };
    // The snap time "soon" is not a number; badStore holds a store id "x"; badSubStore holds
    // <Other> where a store message is expected.
    const std::string badTime = details("<JobManager_DDBBackupJob snapTime=\"soon\"/>");
    const std::string badStore = details("<JobManager_DDBBackupJob snapTime=\"5\"><stores><JobManager_SIDBStoreInfo "
                                         "id=\"x\"/></stores></JobManager_DDBBackupJob>");
    const std::string badSubStore =
        details("<JobManager_DDBBackupJob><subStores><Other/></subStores></JobManager_DDBBackupJob>");
    zqExpectOwnFailures<F>(
        {
            {"empty", [](F& f) { return f.setLastSnapTimeForDDB("", 2, 900, nullptr); }, -1, 103,
             "Invalid arguments.: the job details cannot be read: the message "},
            {"not XML", [](F& f) { return f.setLastSnapTimeForDDB("not xml <", 2, 900, nullptr); }, -1, 103,
             "the job details cannot be read: the message "},
            {"another element", [](F& f) { return f.setLastSnapTimeForDDB("<Other/>", 2, 900, nullptr); }, -1, 103,
             "the job details cannot be read: the element is <Other>, not <JobManager_BkpJobDetailsXml>"},
            {"no backup job",
             [](F& f) { return f.setLastSnapTimeForDDB("<JobManager_BkpJobDetailsXml/>", 2, 900, nullptr); }, -1, 103,
             "the job details hold no database backup job (<ddbBackupJob>)"},
            {"a snap time that is not a number",
             [&](F& f) { return f.setLastSnapTimeForDDB(badTime, 2, 900, nullptr); }, -1, 103,
             "the database backup job (<ddbBackupJob>) of the job details cannot be read"},
            {"a store id that is not a number",
             [&](F& f) { return f.setLastSnapTimeForDDB(badStore, 2, 900, nullptr); }, -1, 103,
             "the store list (<stores>) of the database backup job cannot be read"},
            {"a sub-store that is no store message",
             [&](F& f) { return f.setLastSnapTimeForDDB(badSubStore, 2, 900, nullptr); }, -1, 103,
             "the sub-store list (<subStores>) of the database backup job cannot be read"},
            {"after a wide job id was refused",
             [&](F& f) {
                 // First a refusal of the wide job id 2^32 + 900, which leaves its own reason in
                 // the text.
                 EXPECT_EQ(-1, f.setLastSnapTimeForDDB(jobDetails(1, {}, {102}), 2, (1LL << 32) + 900, nullptr));
                 EXPECT_EQ(-1, f.setLastSnapTimeForDDB("", 2, 900, nullptr));
                 // The second refusal's text must not carry the first refusal's reason.
                 EXPECT_EQ(nullptr, std::strstr(f.m_errorString, "does not fit a 32-bit id")) << f.m_errorString;
                 return -1;
             },
             -1, 103, "the job details cannot be read"},
        },
        db.get());
    // The log line joins the unserialize error with the reason text given to the facade.
    EXPECT_TRUE(log.contains("Error [-1] returned from Unserialization of BkpJobDetailsXml. the job details hold no "
                             "database backup job"));
}

} // namespace
