// Deduplication keys of archive files removed: the files collected one by
// one, the pruning in a transaction of its own, and what each outcome of the
// pruning leaves, on the real tables and bodies.
#include "indexcache/sidbstore/SidbFixture.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "support/ZqStaleFailure.h"

#include <string>
#include <vector>

namespace {

class KeyPruningTest : public SidbTest {
protected:
    void SetUp() override
    {
        SidbTest::SetUp();
        fillKeys();
    }
    // Keys of archive files 1..4 (deployment 2) for copies 10 and 11.
    void fillKeys()
    {
        for (int af = 1; af <= 4; ++af)
            for (int copy : {10, 11})
                db->exec("INSERT INTO ArchFileSIDBKeys (archFileId, commCellId, copyId, SIDBStoreId, SubStoreId) "
                         "VALUES (" +
                         n(af) + ", 2, " + n(copy) + ", 1, 101)");
    }
    static MMArchFileIdCCIdCopyIdInfo file(int af, int copy)
    {
        MMArchFileIdCCIdCopyIdInfo f;
        f.archFileId = af;
        f.commCellId = 2;
        f.copyId = copy;
        return f;
    }
    long long keys() { return value("SELECT COUNT(*) FROM ArchFileSIDBKeys WHERE SIDBStoreId = 1"); }
    long long collected()
    {
        ZqAllowFullScans all;
        return value("SELECT COUNT(*) FROM ArchFileSIDBKeyPruning");
    }
};

TEST_F(KeyPruningTest, KeysOfTheListedFilesGo)
{
    ASSERT_EQ(0, facade.pruneArchFileSIDBKeys({file(1, 10), file(3, 11), file(3, 11), file(9, 10)}));
    EXPECT_EQ(0, facade.getErrorCode());
    EXPECT_EQ(6, keys());
    EXPECT_EQ(0,
              value("SELECT COUNT(*) FROM ArchFileSIDBKeys WHERE (archFileId = 1 AND copyId = 10) OR "
                    "(archFileId = 3 AND copyId = 11)"));
    EXPECT_EQ(0, collected());

    // An empty list still runs the pruning, which finds nothing.
    ASSERT_EQ(0, facade.pruneArchFileSIDBKeys({}));
    EXPECT_EQ(6, keys());
}

TEST_F(KeyPruningTest, CollectingStopsAtTheFirstFailure)
{
    // The third of five fails: two collected, no pruning.
    zqArmFault("EXEC MMInsertAFileIdsForSIDBKeyPruning", 3, 1, "disk I/O error");
    EXPECT_EQ(-1, facade.pruneArchFileSIDBKeys({file(1, 10), file(2, 10), file(3, 10), file(4, 10), file(1, 11)}));
    EXPECT_EQ(288, facade.getErrorCode());
    EXPECT_STRNE("", facade.m_errorString);
    EXPECT_TRUE(log.contains("Failed to insert the archFileId [3], CCId [2], CopyId [10] into the temp table for "
                             "deletion, due to error 1, "));
    EXPECT_EQ(2, collected());
    EXPECT_EQ(8, keys());

    // The next pruning takes what was collected before.
    zqDbClearFaults();
    ASSERT_EQ(0, facade.pruneArchFileSIDBKeys({}));
    EXPECT_EQ(6, keys());
}

TEST_F(KeyPruningTest, OutcomesOfThePruning)
{
    struct Case {
        const char* name;
        std::vector<std::string> row; // dbErrorCode, mmErrorCode, errorString; empty: no row
        int result;
        int code;
        int dbError;
        long long keysAfter;
        const char* text; // a failure's: its code's text, then the routine's message
    };
    const Case cases[] = {
        {"a clean row commits", {"0", "0", "''"}, 0, 0, 0, 6, ""},
        {"no row commits", {}, 0, 0, 0, 6, ""},
        {"a database error without a code: 51007",
         {"5", "0", "'deadlock'"},
         -1,
         51007,
         5,
         8,
         "The database reported an error while pruning the deduplication keys of the archive files.: deadlock"},
        {"a code of its own",
         {"0", "612", "'busy'"},
         -1,
         612,
         0,
         8,
         "The deduplication key pruning reported that it could not remove the keys of the archive files.: busy"},
        // A success leaves the holder as it was (clean here): the row's
        // database code is not taken.
        {"a negative database error is no failure", {"-1", "0", "''"}, 0, 0, 0, 6, ""},
    };
    for (const Case& c : cases) {
        facade.resetError();
        {
            ZqAllowFullScans all;
            db->exec("DELETE FROM ArchFileSIDBKeys");
            db->exec("DELETE FROM ArchFileSIDBKeyPruning");
        }
        fillKeys();
        // The real pruning body first, then the case's row as the result.
        std::string body = db->routineBody("MMPruneArchFileSIDBKeys");
        body = body.substr(0, body.rfind("SELECT"));
        body += c.row.empty() ? "SELECT 0 AS dbErrorCode, 0 AS mmErrorCode, '' AS errorString WHERE 0"
                              : "SELECT " + c.row[0] + " AS dbErrorCode, " + c.row[1] + " AS mmErrorCode, " + c.row[2] +
                " AS errorString";
        db->installRoutine("MMPruneArchFileSIDBKeys", body);
        EXPECT_EQ(c.result, facade.pruneArchFileSIDBKeys({file(1, 10), file(2, 11)})) << c.name;
        EXPECT_EQ(c.code, facade.getErrorCode()) << c.name;
        EXPECT_EQ(c.dbError, facade.getDBError()) << c.name;
        EXPECT_STREQ(c.text, facade.m_errorString) << c.name;
        EXPECT_EQ(c.keysAfter, keys()) << c.name; // a failure rolls the deletion back
        if (c.result != 0) {
            EXPECT_TRUE(log.contains("Failed to delete archFileSIDBKeys entries, due to DBerror [" + n(c.dbError) +
                                     "], MMError [" + n(c.code) + "]"))
                << c.name;
        }
    }
}

TEST_F(KeyPruningTest, TransactionFailures)
{
    struct Case {
        const char* fault;
        int nth;
        int code;
    };
    // The collecting call of the one file is a unit of its own: its BEGIN
    // and COMMIT come before those of the pruning's transaction.
    const Case cases[] = {
        {"BEGIN", 1, 288},  {"COMMIT", 1, 288}, {"BEGIN", 2, 290}, {"EXEC MMPruneArchFileSIDBKeys", 1, 287},
        {"COMMIT", 2, 254},
    };
    for (const Case& c : cases) {
        zqDbClearFaults();
        zqArmFault(c.fault, c.nth, 1, "disk I/O error");
        EXPECT_EQ(-1, facade.pruneArchFileSIDBKeys({file(1, 10)})) << c.fault;
        EXPECT_EQ(c.code, facade.getErrorCode()) << c.fault;
        EXPECT_STRNE("", facade.m_errorString) << c.fault;
        zqDbClearFaults();
        EXPECT_EQ(8, keys()) << c.fault; // nothing deleted
    }
    EXPECT_TRUE(log.contains("Failed to delete archFileSIDBKeys due to DB error [disk I/O error]."));
    // Nothing was left open: the next call runs and commits.
    ASSERT_EQ(0, facade.pruneArchFileSIDBKeys({}));
    EXPECT_EQ(7, keys());
}

// Each failure of the pruning leaves its code with its cause (the database's
// diagnostic, or the message the pruning reported), and deletes nothing.
TEST_F(KeyPruningTest, FailuresOfThePruningSayWhy)
{
    std::string body = db->routineBody("MMPruneArchFileSIDBKeys");
    body = body.substr(0, body.rfind("SELECT")) +
        "SELECT 5 AS dbErrorCode, 0 AS mmErrorCode, 'chosen as the deadlock victim' AS errorString";
    db->installRoutine("MMPruneArchFileSIDBKeys", body);
    db->exec("INSERT INTO ArchFileSIDBKeyPruning (archFileId, commCellId, copyId) VALUES (1, 2, 10)");
    using F = ZQMMDBIdxSIDBStoreInfo;
    zqExpectOwnFailures<F>(
        {
            {"the pruning fails",
             [](F& f) {
                 zqArmFault("EXEC MMPruneArchFileSIDBKeys", 1, 10, "disk I/O error");
                 return f.pruneArchFileSIDBKeys({});
             },
             -1, 287, "Failed to prune the deduplication keys of the archive files.: disk I/O error"},
            {"the pruning reports a database error", [](F& f) { return f.pruneArchFileSIDBKeys({}); }, -1, 51007,
             ": chosen as the deadlock victim"},
        },
        db.get());
    EXPECT_EQ(8, keys());
}

} // namespace
