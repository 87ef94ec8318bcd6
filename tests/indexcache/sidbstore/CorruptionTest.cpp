// Corruption of deduplication stores: sealing a store and starting a new one,
// the events of a corrupted store or sub-store, the corrupted sub-stores of
// a job (its task options) and of a copy, and the seal task row.
#include "SidbFixture.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "support/ZqStaleFailure.h"
#include "tables/indexcache/IDXSIDBSubStoreDB.h"
#include "xml/CNMessageBase.h"

namespace {

// Option id carried by every EvTaskOption row that option() writes; the sub-store tests expect the
// facade to find a job's sub-store texts under this id.
constexpr int kOption = 34449693;

// Each test starts with store 5, its partitions 501 and 502, and copy 50 writing into store 5;
// SetUp must run the base class first so the database and facade exist before basics() fills them.
class CorruptionTest : public SidbTest {
protected:
    void SetUp() override
    {
        SidbTest::SetUp();
        basics();
        storeWithPartitions(5, 2); // store 5, partitions 501 and 502, copy 50
    }

    // Writes one task option row per call, so a job with several sub-store texts needs one call
    // per text, each with its own index; the tests expect the ids back in the order of these
    // indexes.
    void option(long long jobId, int index, const std::string& text)
    {
        db->insertRow("EvTaskOption",
                      {{"jobId", jobId}, {"optionId", kOption}, {"valueIndex", index}, {"optionValue", text}});
    }
    // Serializes a DedupDBSyncOption message holding the given ids as its sub-store list. Only one
    // id per text is accepted when read back: the "two ids in one text" case below fails.
    static std::string subStoreText(std::list<std::int32_t> ids)
    {
        TMMsg::DedupDBSyncOption m;
        m.setlistint(TMMsg::DedupDBSyncOption::kSubStoreIndex, TMMsg::DedupDBSyncOption::kSubStoreId, ids,
                     TMMsg::DedupDBSyncOption::kClassNumber, TMMsg::DedupDBSyncOption::kSubStoreFieldNumber);
        std::string text;
        m.serialize(text, false);
        return text;
    }
    // Fills only the fields the event tests read: policy id 1 resolves to the name "sp1" and the
    // name gives "copy50"; a test that needs a failed policy lookup changes archGroupId
    // afterwards.
    static void copyRow(ArchGroupCopy_t& c, int dedupeFlags)
    {
        c.archGroupId = 1;
        std::strcpy(c.name, "copy50");
        c.dedupeFlags = dedupeFlags;
    }
};

TEST_F(CorruptionTest, SealClosesTheStoreAndStartsANewOneForTheCopy)
{
    ASSERT_EQ(0, facade.sealAndCreateNewStore(50, 5)) << facade.m_errorString;
    EXPECT_GT(value("SELECT SealedTime FROM IdxSIDBStore WHERE SIDBStoreId = 5"), 0);
    // Sealing moves copy 50 onto a newly inserted store, so its id is read from the copy rather
    // than assumed; being created later, it must be above 5.
    const long long fresh = value("SELECT SIDBStoreId FROM archGroupCopy WHERE id = 50");
    ASSERT_GT(fresh, 5);
    // The new store is named after the sealed one plus "_" and its own id, e.g. "store5_7" when
    // the fresh id is 7.
    EXPECT_EQ("store5_" + n(fresh), text("SELECT SIDBStoreName FROM IdxSIDBStore WHERE SIDBStoreId = " + n(fresh)));
    EXPECT_EQ(0, value("SELECT Status FROM IdxSIDBStore WHERE SIDBStoreId = " + n(fresh)));
    // The new store's partitions: same host, cache and path, new ids, no backup.
    EXPECT_EQ(2,
              value("SELECT COUNT(*) FROM IdxSIDBSubStore WHERE SIDBStoreId = " + n(fresh) +
                    " AND ClientId = 10 AND IdxCacheId = 1 AND FirstBackupTime = -1 AND SubStoreId > 502"));
    EXPECT_EQ(2, value("SELECT COUNT(*) FROM archCopySidbStore WHERE CopyId = 50"));

    // Exactly one event: its first argument is the sealed store's name and its second an unsigned
    // constant, checked as given.
    const std::vector<RecordedEvent> raised = events.events();
    ASSERT_EQ(1u, raised.size());
    EXPECT_EQ(0x20000172, raised[0].eventId);
    ASSERT_EQ(2u, raised[0].args.size());
    EXPECT_EQ("store5", raised[0].args[0].text);
    EXPECT_EQ(0x400001dfu, raised[0].args[1].u64);
    EXPECT_TRUE(log.contains("SEALED SIDB STORE [5][store5] AND STARTED NEW SIDB STORE [" + n(fresh)));

    // The copy's store now names the sealed one.
    MMGetSIDBStoreInfoResp resp;
    // Asking by copy id 50 with the other keys 0 reports the copy's current store and, beside it,
    // the store it replaced.
    ASSERT_EQ(0, facade.getSIDBStoreInfo(resp, 0, 0, 50, 0, 0));
    EXPECT_EQ(fresh, resp.storeInfo.SIDBStoreId);
    EXPECT_EQ(5, resp.storeInfo.sealedSIDBStoreId);
}

TEST_F(CorruptionTest, SealAnswersAndFailures)
{
    // fault is SQL text made to fail, or null for none; result and code are the expected return
    // and m_errorCode; line must show up in the log.
    struct Case {
        const char* name;
        int copyId, storeId;
        const char* fault;
        int result, code;
        const char* line;
    } cases[] = {
        {"no such copy", 99, 5, nullptr, 0, 0, "UNABLE TO SEAL STORE [5] FOR COPY [99] DUE TO ERRCODE [-1]."},
        {"not the copy's store", 50, 6, nullptr, 0, 0, "UNABLE TO SEAL STORE [6] FOR COPY [50] DUE TO ERRCODE [-2]."},
        {"procedure fails", 50, 5, "EXEC archCopyStartNewSIDBStore", -1, 289,
         "Unable to Seal current corrupted store [5] for copy [50], due to DB error"},
        {"commit fails", 50, 5, "COMMIT", -1, 254, "Failed to commit the seal of store [5]"},
        {"start fails", 50, 5, "BEGIN IMMEDIATE", -1, 290, "Failed to start a transaction to seal store [5]"},
    };
    // A second store gives the "not the copy's store" case a real store that copy 50 does not use,
    // and is why two stores are counted after each case.
    store(6, 1, 1, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the code left by the previous case, so each case's code is its own.
        facade.resetError();
        if (c.fault)
            zqArmFault(c.fault, 1, 10, "disk I/O error");
        EXPECT_EQ(c.result, facade.sealAndCreateNewStore(c.copyId, c.storeId));
        EXPECT_EQ(c.code, facade.m_errorCode);
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_TRUE(events.events().empty());
        // Nothing sealed: the copy still writes into store 5.
        EXPECT_EQ(0, value("SELECT SealedTime FROM IdxSIDBStore WHERE SIDBStoreId = 5"));
        EXPECT_EQ(5, value("SELECT SIDBStoreId FROM archGroupCopy WHERE id = 50"));
        // Still two stores even when COMMIT fails: a failed seal leaves no new store row behind.
        EXPECT_EQ(2, value("SELECT COUNT(*) FROM IdxSIDBStore"));
        // Faults are cleared inside the loop so one case's fault cannot fail the next.
        zqDbClearFaults();
    }
}

// A seal that fails leaves 289 with the database's diagnostic, nothing
// sealed; a busy database is told by the flag and getDBError() 5, as by every
// operation.
TEST_F(CorruptionTest, AFailedSealSaysWhy)
{
    // Builds one check per SQLite code: 10 is an I/O error, 5 a busy database. Only 5 must set
    // m_bDBError and make getDBError() return 5; both must still return -1 with code 289.
    const auto seal = [](int code, const char* text) {
        return [code, text](ZQMMDBIdxSIDBStoreInfo& f) {
            zqArmFault("archCopyStartNewSIDBStore", 2, code, text);
            const int rc = f.sealAndCreateNewStore(50, 5);
            EXPECT_EQ(code == 5, f.m_bDBError);
            EXPECT_EQ(code == 5 ? 5 : 0, f.getDBError());
            return rc;
        };
    };
    // Each entry gives a name, the call to run, its expected return, code and error text; the busy
    // case's expected text is only the tail after the colon.
    zqExpectOwnFailures<ZQMMDBIdxSIDBStoreInfo>(
        {
            {"an input/output error", seal(10, "disk I/O error"), -1, 289,
             "Failed to seal the deduplication store, or to record the job of the external data-management "
             "product.: disk I/O error"},
            {"a busy database", seal(5, "database is locked"), -1, 289, ": database is locked"},
        },
        db.get());
}

TEST_F(CorruptionTest, CorruptionEventsCarryTheNamesAndTheAdviceOfTheCopy)
{
    IdxSIDBStore_t store;
    // Client 10 is the fixture's client whose name reads "ma10"; the other fields of both rows are
    // left as constructed.
    store.ClientId = 10;
    IdxSIDBSubStore_t sub;
    sub.ClientId = 10;
    struct Case {
        int dedupeFlags, percent, limit;
        int storeAdvice;         // of logEventForCorruptedSIDB
        // Traced from the cases: with flags 0, percent 11 over limit 10 raises the critical
        // sub-store event with advice, while 10 at limit 10 raises the other event with three
        // arguments. Any of the flag bits raises the critical one whatever the percent: 0x2000000
        // gives advice 0x20000182, and 0x4000000, alone or with 0x2000000, gives 0x20000183.
        int subEvent, subAdvice; // of logEventForCorruptedSubStore (0: no advice)
    } cases[] = {
        {0, 11, 10, 0x20000184, 0x20000169, 0x20000184},        {0, 10, 10, 0x20000184, 0x2000019a, 0},
        {0x2000000, 0, 0, 0x20000182, 0x20000169, 0x20000182},  {0x4000000, 50, 10, 0x20000183, 0x20000169, 0x20000183},
        {0x6000000, 5, 10, 0x20000183, 0x20000169, 0x20000183},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dedupeFlags);
        // Events are cleared per case so raised[0] and raised[1] are always this case's pair.
        events.clear();
        ArchGroupCopy_t copy;
        copyRow(copy, c.dedupeFlags);
        facade.logEventForCorruptedSIDB(store, copy);
        facade.logEventForCorruptedSubStore(sub, copy, c.percent, c.limit);
        const std::vector<RecordedEvent> raised = events.events();
        ASSERT_EQ(2u, raised.size());
        EXPECT_EQ(0x20000169, raised[0].eventId);
        EXPECT_EQ(EvSeverity::Critical, raised[0].severity);
        ASSERT_EQ(4u, raised[0].args.size());
        EXPECT_EQ("ma10", raised[0].args[0].text);
        EXPECT_EQ("sp1", raised[0].args[1].text);
        EXPECT_EQ("copy50", raised[0].args[2].text);
        EXPECT_EQ(c.storeAdvice, raised[0].args[3].i32);
        EXPECT_EQ(c.subEvent, raised[1].eventId);
        ASSERT_EQ(c.subAdvice != 0 ? 4u : 3u, raised[1].args.size());
        if (c.subAdvice != 0) {
            EXPECT_EQ(c.subAdvice, raised[1].args[3].i32);
        }
    }
}

TEST_F(CorruptionTest, NoEventWhenANameCannotBeRead)
{
    IdxSIDBStore_t store;
    // Client 77 fails the first name lookup; the second call fails on policy 9 instead. Neither
    // raises an event, and the earlier code 42 survives both.
    store.ClientId = 77; // no such client
    facade.setError(42, "earlier");
    ArchGroupCopy_t copy;
    copyRow(copy, 0);
    facade.logEventForCorruptedSIDB(store, copy);
    store.ClientId = 10;
    ArchGroupCopy_t noPolicy;
    copyRow(noPolicy, 0);
    noPolicy.archGroupId = 9;
    facade.logEventForCorruptedSIDB(store, noPolicy);
    EXPECT_TRUE(events.events().empty());
    EXPECT_TRUE(log.contains("Failed to get the client info for client id [77]"));
    EXPECT_TRUE(log.contains("Failed to get SP info for SPId [9]"));
    EXPECT_EQ(42, facade.m_errorCode);
}

TEST_F(CorruptionTest, SubStoresOfAJobComeFromItsTaskOption)
{
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        int result;
        std::list<std::int32_t> ids;
        // A case may leave ids read before the failure in the list, as "second id 0" keeps 501;
        // line, when set, must be in the log.
        const char* line;
    } cases[] = {
        {"two sub-stores", {subStoreText({501}), subStoreText({502})}, 0, {501, 502}, nullptr},
        {"none", {}, 0, {}, nullptr},
        {"second id 0",
         {subStoreText({501}), subStoreText({0})},
         -1,
         {501},
         "Invalid substore id [0] returned Task Manager API."},
        {"two ids in one text", {subStoreText({501, 502})}, -1, {}, "Invalid parameter returned by Task Manager API."},
        {"not a message", {"<junk/>"}, -1, {}, "Error unSerializing XML substore list received from Task Manager."},
        {"entity declaration",
         {"<!DOCTYPE x [<!ENTITY e \"501\">]><TMMsg_DedupDBSyncOption subStoreId=\"&e;\"/>"},
         -1,
         {},
         "Error unSerializing XML substore list"},
    };
    long long jobId = 900;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own job id starting at 901, so rows from earlier cases never join its
        // list.
        ++jobId;
        for (std::size_t i = 0; i < c.texts.size(); ++i)
            option(jobId, static_cast<int>(i), c.texts[i]);
        std::list<std::int32_t> ids;
        EXPECT_EQ(c.result, facade.getCorruptedSubStoreListFromTM(jobId, ids));
        EXPECT_EQ(c.ids, ids);
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line));
        }
    }
    // Job 901 has two valid rows, so the -1 below can only come from the failed read of
    // EvTaskOption.
    zqArmFault("FROM \"EvTaskOption\"", 1, 10, "disk I/O error");
    std::list<std::int32_t> ids;
    EXPECT_EQ(-1, facade.getCorruptedSubStoreListFromTM(901, ids));
    EXPECT_TRUE(log.contains("Error getting SubStore list from Task Manager."));
}

// The task options that cannot be read fail the corrupted sub-stores of a
// job, and the list that asks for them, with 259 and the database's own
// diagnostic beside the read's code.
TEST_F(CorruptionTest, TaskOptionsThatCannotBeReadSayWhy)
{
    // With the table gone every read fails with SQLite error 1; the three entry points below must
    // all report the same code 259 and the same text.
    db->exec("DROP TABLE EvTaskOption");
    using F = ZQMMDBIdxSIDBStoreInfo;
    const char* text = "A database read or write failed, or found no row.: the task options of job [8] could not be "
                       "read (database error 1): no such table: EvTaskOption";
    zqExpectOwnFailures<F>(
        {
            {"the sub-store ids",
             [](F& f) {
                 std::list<std::int32_t> ids;
                 return f.getCorruptedSubStoreListFromTM(8, ids);
             },
             -1, 259, text},
            {"the sub-store rows",
             [](F& f) {
                 // list starts null and count 0 so the cleanup after a failed call has nothing
                 // stale to free.
                 IdxSIDBSubStore_t* list = nullptr;
                 int count = 0;
                 const int rc = f.getCorruptedSubStoreList(8, list, count, nullptr);
                 IDXSIDBSubStoreDB::DeleteList(list, __FILE__, __LINE__);
                 return rc;
             },
             -1, 259, text},
            {"the sub-store list of a job",
             [](F& f) {
                 MMGetSIDBSubStoreListReq req;
                 req.jobId = 8;
                 MMGetSIDBSubStoreListResp resp;
                 const int rc = f.getSIDBSubStoreList(req, resp);
                 f.freeGetSIDBSubStoreList(resp);
                 return rc;
             },
             -1, 259, text},
        },
        db.get());
}

TEST_F(CorruptionTest, SubStoreRowsOfAJob)
{
    option(1, 0, subStoreText({502}));
    option(1, 1, subStoreText({501}));
    IdxSIDBSubStore_t* list = nullptr;
    int count = -1;
    // Count starts at -1 to prove the call sets it. Rows come back in index order, 502 then 501,
    // filled from the sub-store table.
    ASSERT_EQ(0, facade.getCorruptedSubStoreList(1, list, count, nullptr));
    ASSERT_EQ(2, count);
    EXPECT_EQ(502, list[0].SubStoreId);
    EXPECT_EQ(5, list[1].SIDBStoreId);
    IDXSIDBSubStoreDB::DeleteList(list, __FILE__, __LINE__);

    // No option: an empty list, handed over all the same.
    ASSERT_EQ(0, facade.getCorruptedSubStoreList(2, list, count, nullptr));
    // A job with no option still gets an allocated, empty list, which the caller must free.
    EXPECT_NE(nullptr, list);
    EXPECT_EQ(0, count);
    IDXSIDBSubStoreDB::DeleteList(list, __FILE__, __LINE__);

    // A sub-store that does not exist: -1, the rows read before kept.
    option(3, 0, subStoreText({501}));
    option(3, 1, subStoreText({777}));
    // Id 777 has no row, so the call fails, but the list keeps 501 read before it and still has to
    // be freed.
    ASSERT_EQ(-1, facade.getCorruptedSubStoreList(3, list, count, nullptr));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(501, list[0].SubStoreId);
    EXPECT_TRUE(log.contains("Failed to retrive substore info for substore[777] jobId[3]"));
    IDXSIDBSubStoreDB::DeleteList(list, __FILE__, __LINE__);

    // The ids cannot be had: nothing handed over.
    option(4, 0, "junk");
    // Reset to sentinels: when the ids cannot be parsed, neither the list nor the count may be
    // written.
    list = nullptr;
    count = -1;
    EXPECT_EQ(-1, facade.getCorruptedSubStoreList(4, list, count, nullptr));
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(-1, count);
    EXPECT_TRUE(log.contains("Error occurred while retreiving corrupted substore list for jobId[4]"));
}

TEST_F(CorruptionTest, CorruptedSubStoresOfACopy)
{
    // Status 1 marks partition 502 corrupted, so of the copy's two partitions only it is returned.
    db->exec("UPDATE IdxSIDBSubStore SET Status = 1 WHERE SubStoreId = 502");
    IdxSIDBStore_t store;
    IdxSIDBSubStore_t* list = nullptr;
    int count = 0;
    ASSERT_EQ(0, facade.getCorruptedSubStoresForCopy(50, store, list, count, nullptr));
    EXPECT_EQ(5, store.SIDBStoreId);
    ASSERT_EQ(1, count);
    EXPECT_EQ(502, list[0].SubStoreId);
    IDXSIDBSubStoreDB::DeleteList(list, __FILE__, __LINE__);

    // Copy 99 has no active store, so the call fails before any sub-store is read.
    EXPECT_EQ(-1, facade.getCorruptedSubStoresForCopy(99, store, list, count, nullptr));
    EXPECT_EQ(259, facade.m_errorCode);
    // The code's text, then the table's own: which read found nothing.
    EXPECT_STREQ("A database read or write failed, or found no row.: IDXSIDBStoreDB::getActiveSIDBStoreInfoForCopy: "
                 "no such row",
                 facade.m_errorString);
    EXPECT_TRUE(log.contains("Failed to retrive substore info for copyId[99] error[259"));
}

// A read of the copy's store or of its corrupted sub-stores that fails
// leaves the table's code, the code's text and the table's own after it.
TEST_F(CorruptionTest, CorruptedSubStoresOfACopyThatCannotBeRead)
{
    // Each check fails one read by its table's query text, or none for copy 99; every failure must
    // keep 259 and name the table method that failed.
    const auto read = [](int copyId, const char* fault) {
        return [copyId, fault](ZQMMDBIdxSIDBStoreInfo& f) {
            if (fault != nullptr)
                zqArmFault(fault, 1, 10, "disk I/O error");
            IdxSIDBStore_t store;
            IdxSIDBSubStore_t* list = nullptr;
            int count = 0;
            const int rc = f.getCorruptedSubStoresForCopy(copyId, store, list, count, nullptr);
            IDXSIDBSubStoreDB::DeleteList(list, __FILE__, __LINE__);
            return rc;
        };
    };
    zqExpectOwnFailures<ZQMMDBIdxSIDBStoreInfo>(
        {
            {"no current store", read(99, nullptr), -1, 259,
             "found no row.: IDXSIDBStoreDB::getActiveSIDBStoreInfoForCopy: no such row"},
            {"the store read fails", read(50, "FROM \"IdxSIDBStore\""), -1, 259,
             "found no row.: IDXSIDBStoreDB::getActiveSIDBStoreInfoForCopy: database error 10"},
            {"the sub-store read fails", read(50, "FROM \"IdxSIDBSubStore\""), -1, 259,
             "found no row.: IDXSIDBSubStoreDB::getCorruptedSubStoreForStore: database error 10"},
        },
        db.get());
}

TEST_F(CorruptionTest, SealTaskRow)
{
    // Writes task 3 with a corrupt limit of 40, the value lookupArchTask must read back.
    sealTask(3, 40);
    ArchTask_t task;
    ASSERT_EQ(0, facade.lookupArchTask(3, task));
    EXPECT_EQ(40, task.percentCorruptLimit);
    // No row fails with 259 and its own text, never with what an earlier
    // call left.
    facade.setError(42, "earlier");
    EXPECT_EQ(-1, facade.lookupArchTask(4, task));
    EXPECT_EQ(259, facade.m_errorCode);
    EXPECT_STRNE("earlier", facade.m_errorString);
    // A missing row is not a database error, so the flag stays clear.
    EXPECT_FALSE(facade.m_bDBError);
    EXPECT_TRUE(log.contains("ZQMMDBIdxSIDBStoreInfo::lookupArchTask: "));
}

} // namespace
