// Readiness-check records: check actions with their times, results per
// subclient (creation order of values, list creation stopping at the first
// failure), checks between clients, and the rule that only -1 of the table
// is a failure.
#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/CCRDBReadiness.h"
#include "tables/drives/CCRClientToClientDB.h"
#include "tables/drives/CCRKelVaneReadinessDB.h"
#include "tables/drives/CCRToSubClientDB.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <list>

namespace {

// Each test builds its own facade or table.
class ReadinessTest : public ZqDbTest {
protected:
    RecordingLogSink log;
};

TEST_F(ReadinessTest, CheckActionTimes)
{
    CCRDBCCRKelVaneReadiness facade;
    std::int32_t id = 0;
    // The start time is bracketed by the clock read before and after the add.
    const long long before = std::time(nullptr);
    ASSERT_EQ(0, facade.addCCRAction(id, nullptr, 5));
    const long long after = std::time(nullptr);
    ASSERT_GT(id, 0);
    CCRKelVaneReadiness_t row;
    ASSERT_EQ(0, facade.getInfo(id, row, nullptr));
    EXPECT_EQ(5, row.action);
    EXPECT_GE(row.startTime, before);
    EXPECT_LE(row.startTime, after);
    // The end time stays 0 until updateCCRActionEndTIme sets it.
    EXPECT_EQ(0, row.endTime);

    ASSERT_EQ(0, facade.updateCCRAction(id, 8, nullptr));
    ASSERT_EQ(0, facade.updateCCRActionEndTIme(id, nullptr));
    CCRKelVaneReadiness_t ended;
    ASSERT_EQ(0, facade.getInfo(id, ended, nullptr));
    EXPECT_EQ(8, ended.action);
    EXPECT_GE(ended.endTime, row.startTime);

    ASSERT_EQ(0, facade.removeCCRAction(id, nullptr));
    // A missing row is the table's 100, which the facade reports as 0.
    CCRKelVaneReadiness_t gone;
    EXPECT_EQ(0, facade.getInfo(id, gone, nullptr));
    // The row is not filled for a missing id, so ccrId stays 0.
    EXPECT_EQ(0, gone.ccrId);
    // Updating the removed row is likewise reported as 0.
    EXPECT_EQ(0, facade.updateCCRAction(id, 1, nullptr));
}

// A change of rows that are not there is the table's 100 with a text naming
// the operation, told by the rows the update changed; a failed update is -1.
TEST_F(ReadinessTest, TableChangesTellAMissingRowByTheRowsChanged)
{
    CCRDBCCRKelVaneReadiness facade;
    std::int32_t id = 0;
    ASSERT_EQ(0, facade.addCCRAction(id, nullptr, 5));
    MMDebug debug;
    // The table is used directly here to see its raw codes, which the facade would turn into 0.
    CCRKelVaneReadinessDB table(debug);
    struct Case {
        const char* what;
        int ccrId;
        const char* fault; // or null
        int rc;
        int dbError;
    };
    // A missing row gives 100 with database error 100; a failing UPDATE gives -1 with database
    // error 10.
    const Case cases[] = {
        {"row there", id, nullptr, 0, 0},
        {"no such row", id + 1000, nullptr, 100, 100},
        {"update fails", id, "UPDATE", -1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fault != nullptr)
            zqArmFault(c.fault, 1, 10, "disk I/O error");
        EXPECT_EQ(c.rc, table.updateCCRAction(c.ccrId, 9, nullptr));
        if (c.rc != 0) {
            // Every non-zero result leaves a text naming CCRKelVaneReadinessDB::updateCCRAction.
            EXPECT_NE(nullptr, std::strstr(table.m_errorString, "CCRKelVaneReadinessDB::updateCCRAction"));
        }
        EXPECT_EQ(c.dbError, table.getDBError());
        // The error and the armed faults are reset after each case so the next one starts clean.
        table.resetError();
        zqDbClearFaults();
    }
    // Action 9 from the first case survives, since the failed update changed nothing.
    EXPECT_EQ(9, db->queryInt("SELECT action FROM CCRKelVaneReadiness WHERE ccrId = " + std::to_string(id)));
}

TEST_F(ReadinessTest, SubClientRowsAndLists)
{
    CCRDBToSubClient facade;
    // The checks below show the first, third, fourth and fifth arguments stored as ccrId,
    // clientId, appId and subClientId; ccrValue starts at 0.
    ASSERT_EQ(0, facade.createCCRToSubClient(7, 8, 9, 10, 11, nullptr));
    CCRToSubClient_t row;
    ASSERT_EQ(0, facade.getInfo(7, 9, 11, row, nullptr));
    EXPECT_EQ(7, row.ccrId);
    EXPECT_EQ(9, row.clientId);
    EXPECT_EQ(10, row.appId);
    EXPECT_EQ(11, row.subClientId);
    EXPECT_EQ(0, row.ccrValue);

    ASSERT_EQ(0, facade.createCCRToSubClient(7, 0, 9, 12, 13, nullptr));
    // Passing true sets resultFlag to 1 on the row of subclient 13 only, leaving subclient 11 at
    // 0.
    ASSERT_EQ(0, facade.updateCCRToSubClient(7, 9, 12, 13, true, nullptr));
    EXPECT_EQ(1, db->queryInt("SELECT resultFlag FROM CCRToSubClient WHERE subClientId = 13"));
    EXPECT_EQ(0, db->queryInt("SELECT resultFlag FROM CCRToSubClient WHERE subClientId = 11"));

    CCRToSubClient_t* list = nullptr;
    // All rows of ccr 7 come back in creation order: subclient 11, then 13.
    ASSERT_EQ(0, facade.getList(7, list, 0, nullptr));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(11, list[0].subClientId);
    EXPECT_EQ(13, list[1].subClientId);
    CCRToSubClientDB::DeleteList(list, __FILE__, __LINE__);
    // Asking by ccr 7, client 9 and subclient 13 gives the one row with app 12.
    ASSERT_EQ(0, facade.getList(7, 9, 13, list, 0, nullptr));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(12, list[0].appId);
    CCRToSubClientDB::DeleteList(list, __FILE__, __LINE__);
    // None found: 0 and no list.
    EXPECT_EQ(0, facade.getList(7, 99, list, 0, nullptr));
    EXPECT_EQ(nullptr, list);

    // Removing by subclient deletes one row; removing by ccr deletes the rest.
    ASSERT_EQ(0, facade.removeCCRToSubClientBySC(7, 13, nullptr));
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM CCRToSubClient"));
    ASSERT_EQ(0, facade.removeCCRToSubClient(7, nullptr));
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM CCRToSubClient"));
}

// Three rows with the same ccr, client and app ids and subclients 1, 2 and the given one.
std::list<CCRToSubClient_t> threeRows(int thirdSubClient)
{
    std::list<CCRToSubClient_t> rows;
    const int subClients[] = {1, 2, thirdSubClient};
    for (int sc : subClients) {
        CCRToSubClient_t row;
        row.ccrId = 3;
        row.clientId = 4;
        row.appId = 5;
        row.subClientId = sc;
        rows.push_back(row);
    }
    return rows;
}

TEST_F(ReadinessTest, ListCreateStopsAtTheFirstFailure)
{
    CCRDBToSubClient facade;
    // The third row repeats the first one's key.
    EXPECT_EQ(-1, facade.createCCRToSubClient(threeRows(1), nullptr));
    // The duplicate fails with 259 while the first two rows stay, so the earlier inserts are not
    // undone.
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM CCRToSubClient"));

    db->exec("DELETE FROM CCRToSubClient");
    // Inside an explicit transaction the list create stops the same way, and committing keeps the
    // two rows.
    DBtran tran(false);
    ASSERT_EQ(0, tran.startTran());
    EXPECT_EQ(-1, facade.createCCRToSubClient(threeRows(2), &tran));
    ASSERT_EQ(0, tran.commitTran());
    EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM CCRToSubClient"));

    db->exec("DELETE FROM CCRToSubClient");
    // With a distinct third subclient all three rows are created.
    EXPECT_EQ(0, facade.createCCRToSubClient(threeRows(6), nullptr));
    EXPECT_EQ(3, db->queryInt("SELECT COUNT(*) FROM CCRToSubClient"));
}

TEST_F(ReadinessTest, ClientPairs)
{
    CCRDBClientToClient facade;
    const long long before = std::time(nullptr);
    // The last two numbers become value1 and value2, as the read below shows.
    ASSERT_EQ(0, facade.createClientToClient(2, 3, 40, 41, nullptr));
    ASSERT_EQ(0, facade.createClientToClient(2, 5, 0, 0, nullptr));
    CCRClientToClient_t row;
    ASSERT_EQ(0, facade.getInfo(2, 3, row, nullptr));
    // A new pair starts with flag 0, error code 0, a creation time no earlier than the test start
    // and empty texts.
    EXPECT_EQ(0, row.flag);
    EXPECT_EQ(0, row.errorCode);
    EXPECT_GE(row.createTime, before);
    EXPECT_EQ(40, row.value1);
    EXPECT_EQ(41, row.value2);
    EXPECT_STREQ("", row.fromClientText);

    // The texts follow their client ids; 1, 17 and 9 become flag, errorCode and checkValue.
    ASSERT_EQ(0, facade.updateClientToClientFlag(2, "from", 3, "to", 1, 17, 9, nullptr));
    CCRClientToClient_t updated;
    ASSERT_EQ(0, facade.getInfo(2, 3, updated, nullptr));
    EXPECT_STREQ("from", updated.fromClientText);
    EXPECT_STREQ("to", updated.toClientText);
    EXPECT_EQ(1, updated.flag);
    EXPECT_EQ(17, updated.errorCode);
    EXPECT_EQ(9, updated.checkValue);

    CCRClientToClient_t* list = nullptr;
    // Client 2 has pairs to clients 3 and 5, listed in that order.
    ASSERT_EQ(0, facade.getListByFromClient(2, list, 0, nullptr));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(3, list[0].toClientId);
    EXPECT_EQ(5, list[1].toClientId);
    CCRClientToClientDB::DeleteList(list, __FILE__, __LINE__);
    ASSERT_EQ(0, facade.getListByToClient(5, list, 0, nullptr));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(2, list[0].fromClientId);
    CCRClientToClientDB::DeleteList(list, __FILE__, __LINE__);

    // Both ids 0: the table is not touched (a failing delete would show).
    zqArmFault("DELETE FROM", 1, 10, "disk I/O error");
    EXPECT_EQ(0, facade.removeClientToClient(0, 0, nullptr));
    // The real removal meets the armed fault and fails with 259, both rows staying.
    EXPECT_EQ(-1, facade.removeClientToClient(2, 3, nullptr));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM CCRClientToClient"));
    // Repeating the removal succeeds, so the armed fault no longer applies by then.
    ASSERT_EQ(0, facade.removeClientToClient(2, 3, nullptr));
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM CCRClientToClient"));
}

} // namespace
