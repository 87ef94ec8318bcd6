// Active snaps of storage arrays: read, set and deleted through the
// procedure's real body over table SMActiveSnap.
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds one entry for a request; status and flags default to 0, which is why entries built
// without them read back as ":0:0" in describe.
SMActiveSnapInfo snap(int id, const std::string& array, const std::string& source, const std::string& target,
                      int status = 0, int flags = 0)
{
    SMActiveSnapInfo info;
    info.setSMSnapId(id);
    info.setArrayName(array);
    info.setSourceDevice(source);
    info.setTargetDevice(target);
    info.setStatus(status);
    info.setFlags(flags);
    return info;
}

// Builds a request of the given operation type, with job id 77 by default. The tests use 1 for a
// read, 3 for a set and 5 for a delete.
SMActiveSnapInfoMsg message(int opType, const std::vector<SMActiveSnapInfo>& list, long long jobId = 77)
{
    SMActiveSnapInfoMsg msg;
    msg.setOpType(opType);
    msg.setJobId(jobId);
    for (const SMActiveSnapInfo& info : list)
        msg.addActiveSnapInfo(info);
    return msg;
}

// Flattens the entries as id:array:source:target:status:flags; in list order. A string comparison
// therefore checks both what the facade left in the message and the order it left it in.
std::string describe(const SMActiveSnapInfoMsg& msg)
{
    std::string text;
    for (const SMActiveSnapInfo& info : msg.getActiveSnapInfoList())
        text += std::to_string(info.getSMSnapId()) + ":" + info.getArrayName() + ":" + info.getSourceDevice() + ":" +
            info.getTargetDevice() + ":" + std::to_string(info.getStatus()) + ":" + std::to_string(info.getFlags()) +
            ";";
    return text;
}

class ActiveSnapsTest : public ZqDbTest {
protected:
    // Counts only rows whose ActiveSnapId is positive. Each step compares this count to see
    // whether a call added, kept or removed rows.
    long long rows() { return db->queryInt("SELECT COUNT(*) FROM SMActiveSnap WHERE ActiveSnapId > 0"); }

    // Shared by all steps of a test, so its error state carries over. Checks that need a clean
    // code build a fresh facade instead.
    ZQMMDBSnapInfo facade;
};

TEST_F(ActiveSnapsTest, SetReadAndDeleteKeepTheArraysActiveSnaps)
{
    // Texts with quotes, angle brackets and ampersands arrive as they were.
    const std::string odd = "dev\"<x/>&'1";
    // Three entries over two arrays, one of them with the odd text, sent in the order 12, 11, 30.
    SMActiveSnapInfoMsg set = message(
        3, {snap(12, "arrayA", "/src/1", "/tgt/1", 1, 4), snap(11, "arrayA", odd, "t2"), snap(30, "arrayB", "s", "t")});
    // The facade answers 1 on success and 0 on failure.
    EXPECT_EQ(1, facade.activeSnapOperation(set, 0, nullptr));
    // After a set, the message keeps its entries as sent: same order, odd text untouched, defaults
    // shown as 0.
    EXPECT_EQ("12:arrayA:/src/1:/tgt/1:1:4;11:arrayA:" + odd + ":t2:0:0;30:arrayB:s:t:0:0;", describe(set));
    EXPECT_EQ(77, set.getJobId());
    EXPECT_EQ(3, rows());

    // Setting an entry again changes its status and flags, adds no row.
    SMActiveSnapInfoMsg again = message(3, {snap(12, "arrayA", "/src/1", "/tgt/1", 9, 8)});
    // The same entry again: status 1 and flags 4 become 9 and 8, and the count stays at 3.
    EXPECT_EQ(1, facade.setActiveSnaps(again, 0, nullptr));
    EXPECT_EQ("12:arrayA:/src/1:/tgt/1:9:8;", describe(again));
    EXPECT_EQ(3, rows());

    // The read asks for the first entry's array, by snap id.
    SMActiveSnapInfoMsg read = message(1, {snap(0, "arrayA", "", ""), snap(0, "arrayB", "", "")});
    EXPECT_EQ(1, facade.activeSnapOperation(read, 0, nullptr));
    EXPECT_EQ("11:arrayA:" + odd + ":t2:0:0;12:arrayA:/src/1:/tgt/1:9:8;", describe(read));

    // A name with markup reads only its own array.
    SMActiveSnapInfoMsg injected = message(1, {snap(0, "arrayA\" ArrayName = \"arrayB", "", "")});
    EXPECT_EQ(1, facade.getActiveSnaps(injected, 0, nullptr));
    EXPECT_TRUE(injected.getActiveSnapInfoList().empty());

    // Delete answers the entries that existed; an unknown one is no failure.
    SMActiveSnapInfoMsg del = message(5, {snap(11, "arrayA", odd, "t2"), snap(99, "arrayA", "x", "y")});
    EXPECT_EQ(1, facade.activeSnapOperation(del, 0, nullptr));
    EXPECT_EQ("11:arrayA:" + odd + ":t2:0:0;", describe(del));
    EXPECT_EQ(2, rows());

    // An array without active snaps, and a set or delete of nothing.
    SMActiveSnapInfoMsg none = message(1, {snap(0, "arrayC", "", "")});
    EXPECT_EQ(1, facade.activeSnapOperation(none, 0, nullptr));
    EXPECT_TRUE(none.getActiveSnapInfoList().empty());
    // A delete with no entries succeeds and leaves the error code at 0.
    SMActiveSnapInfoMsg empty = message(5, {});
    EXPECT_EQ(1, facade.activeSnapOperation(empty, 0, nullptr));
    EXPECT_TRUE(empty.getActiveSnapInfoList().empty());
    EXPECT_EQ(0, facade.getErrorCode());
    EXPECT_EQ(2, rows());
}

TEST_F(ActiveSnapsTest, RequestDocumentsAsSent)
{
    // DebugLevel 3 holds for this test's scope, so the request documents appear in the recorded
    // log.
    ScopedTestSettings settings;
    settings.set("DebugLevel", "3");
    RecordingLogSink log;
    ZQMMDBSnapInfo tracing;
    SMActiveSnapInfoMsg empty = message(3, {});
    // Even an empty set logs a document, with an empty ActiveSnapList element.
    EXPECT_EQ(1, tracing.setActiveSnaps(empty, 0, nullptr));
    EXPECT_TRUE(
        log.contains("Input to set MM_SMActiveSnapOperation "
                     "[<MM_SMActiveSnapOperation><ActiveSnapList></ActiveSnapList></MM_SMActiveSnapOperation>]"));
    SMActiveSnapInfoMsg one = message(5, {snap(4, "a<b", "s", "t", 2, 3)});
    EXPECT_EQ(1, tracing.deleteActiveSnaps(one, 0, nullptr));
    // The "<" in the array name is logged as "&lt;", and the entry becomes one ActiveSnap element
    // carrying all six attributes.
    EXPECT_TRUE(log.contains("<ActiveSnap SMSnapId = \"4\" ArrayName = \"a&lt;b\" SourceDevice = \"s\" TargetDevice = "
                             "\"t\" Status = \"2\" Flags = \"3\" />"));
    SMActiveSnapInfoMsg read = message(1, {snap(0, "arr", "", "")});
    EXPECT_EQ(1, tracing.getActiveSnaps(read, 0, nullptr));
    // A read's document carries only the array name as an attribute and no list, under the same
    // "set" prefix.
    EXPECT_TRUE(
        log.contains("Input to set MM_SMActiveSnapOperation [<MM_SMActiveSnapOperation ArrayName = \"arr\" />]"));
}

TEST_F(ActiveSnapsTest, InvalidOperationTypesAndAReadWithoutAnArray)
{
    // Recording the procedure's calls lets the last check show that no rejected request reached
    // it.
    zqSpyOnProcedure(*db, "MM_SMActiveSnapOperation");
    for (int opType : {0, 2, 4, 6}) {
        SCOPED_TRACE(opType);
        // A fresh facade per operation type, so no earlier code or text is left behind.
        ZQMMDBSnapInfo fresh;
        SMActiveSnapInfoMsg msg = message(opType, {snap(1, "a", "s", "t")});
        EXPECT_EQ(0, fresh.activeSnapOperation(msg, 0, nullptr));
        const std::string text =
            "Failed to process Active Snap Request due to invalid operation type [" + std::to_string(opType) + "]";
        EXPECT_EQ(60327, fresh.getErrorCode());
        EXPECT_EQ(text, std::string(fresh.m_errorString));
        EXPECT_EQ(60327, msg.getErrCode());
        EXPECT_EQ(text, msg.getErrString());
        // The rejected request's single entry is left in the message.
        EXPECT_EQ(1u, msg.getActiveSnapInfoList().size());
    }
    // A read with no entry has no array to ask for: it fails with 103 and a non-empty text.
    SMActiveSnapInfoMsg read = message(1, {});
    EXPECT_EQ(0, facade.activeSnapOperation(read, 0, nullptr));
    EXPECT_EQ(103, facade.getErrorCode());
    EXPECT_EQ(103, read.getErrCode());
    EXPECT_FALSE(read.getErrString().empty());
    EXPECT_TRUE(zqProcCalls(*db).empty());
}

TEST_F(ActiveSnapsTest, CallersTransactionIsNeitherEndedNorRolledBack)
{
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        SMActiveSnapInfoMsg set = message(3, {snap(1, "a", "s", "t")});
        // The caller's transaction is passed in and must still be open after the call.
        EXPECT_EQ(1, facade.activeSnapOperation(set, 0, &tran));
        EXPECT_TRUE(tran.isStarted());
        // A failing set inside it leaves the caller's work to the caller.
        zqArmFault("zq_SMActiveSnapOperation", 1, 5, "locked (injected)");
        SMActiveSnapInfoMsg failing = message(3, {snap(2, "a", "s", "t")});
        EXPECT_EQ(0, facade.activeSnapOperation(failing, 0, &tran));
        EXPECT_TRUE(tran.isStarted());
        // The caller still commits. Only snap 1 persists, so the count is 1.
        EXPECT_EQ(0, tran.commitTran());
    }
    EXPECT_EQ(1, rows());
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        SMActiveSnapInfoMsg del = message(5, {snap(1, "a", "s", "t")});
        EXPECT_EQ(1, facade.activeSnapOperation(del, 0, &tran));
        // Rolling back undoes the delete, so snap 1 remains.
        EXPECT_EQ(0, tran.rollbackTran());
    }
    EXPECT_EQ(1, rows());
}

TEST_F(ActiveSnapsTest, DatabaseFailures)
{
    struct Case {
        int opType;
        const char* pattern;
        int code;
        const char* text;
    };
    // A failing procedure gives 60327 with a text per operation; a failing BEGIN gives 290 and a
    // failing COMMIT 254.
    const Case cases[] = {
        {1, "zq_SMActiveSnapOperation", 60327, "Failed to Get Active Snaps from Hubkeep database: cannot (injected)"},
        {3, "zq_SMActiveSnapOperation", 60327, "Failed to set active snaps in Hubkeep database: cannot (injected)"},
        {5, "zq_SMActiveSnapOperation", 60327, "Failed to delete active snaps in Hubkeep database: cannot (injected)"},
        {1, "BEGIN", 290, "cannot (injected)"},
        {3, "BEGIN", 290, "cannot (injected)"},
        {3, "COMMIT", 254, "cannot (injected)"},
        {5, "COMMIT", 254, "cannot (injected)"},
    };
    // One seeded row gives the read and the delete something to find. The count stays at 1 after
    // every failing case.
    db->insert("SMActiveSnap",
               {{"SMSnapId", "1"}, {"ArrayName", "'a'"}, {"SourceDevice", "'s'"}, {"TargetDevice", "'t'"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.opType));
        RecordingLogSink log;
        ZQMMDBSnapInfo fresh;
        zqArmFault(c.pattern, 1, 5, "cannot (injected)");
        // A set uses snap 2, so a set that wrongly succeeded would raise the count to 2. Reads and
        // deletes use the existing snap 1.
        SMActiveSnapInfoMsg msg = message(c.opType, {snap(c.opType == 3 ? 2 : 1, "a", "s", "t")});
        EXPECT_EQ(0, fresh.activeSnapOperation(msg, 0, nullptr));
        EXPECT_EQ(c.code, fresh.getErrorCode());
        EXPECT_NE(std::string::npos, std::string(fresh.m_errorString).find(c.text));
        EXPECT_EQ(1, rows());
        // Clears the faults so the next case starts unarmed.
        zqDbClearFaults();
    }
}

// An error row of the procedure is an error, never an active snap, for the
// read as for set and delete: the list is emptied and the code reported.
TEST_F(ActiveSnapsTest, AnErrorRowEmptiesTheListAndReportsIt)
{
    // The replacement procedure returns a normal row for snap 5 followed by an error row with code
    // 4711.
    db->installRoutine("MM_SMActiveSnapOperation",
                       "SELECT 5 AS o_SMSnapId, 'a' AS o_ArrayName, 's' AS o_SourceDevice, 't' AS o_TargetDevice, "
                       "0 AS o_Status, 0 AS o_Flags, 0 AS o_ErrCode, '' AS o_ErrString "
                       "UNION ALL SELECT 0, '', '', '', 0, 0, 4711, 'array offline'");
    for (int opType : {1, 3, 5}) {
        SCOPED_TRACE(opType);
        ZQMMDBSnapInfo fresh;
        SMActiveSnapInfoMsg msg = message(opType, {snap(opType == 1 ? 0 : 5, "a", "s", "t")});
        EXPECT_EQ(0, fresh.activeSnapOperation(msg, 0, nullptr));
        // The good row for snap 5 is dropped as well: the list is emptied whole.
        EXPECT_TRUE(msg.getActiveSnapInfoList().empty());
        EXPECT_EQ(4711, msg.getErrCode());
        EXPECT_EQ("array offline", msg.getErrString());
        EXPECT_EQ(4711, fresh.getErrorCode());
        EXPECT_NE(std::string::npos, std::string(fresh.m_errorString).find("array offline"));
    }
}

} // namespace
