// The table-class framework over real SQLite: row reads into the caller's
// row, list reads and their release, "no row" and database failures (fault
// hook), transactions, and the configuration table class.
#include "support/ZqTestDb.h"

#include "Db/Platform/MMDrivePool.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "tables/MMConfigsDB.h"
#include "tables/MMDriveTypeDB.h"
#include "tables/MMMediaTypeDB.h"
#include "tables/MMRecordingFormatsDB.h"
#include "tables/drives/MMDrivePoolDB.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Runs the table classes against a real SQLite database that ZqDbTest supplies through db, so each
// test sets up rows with plain SQL and then reads them back through a table object built on the
// shared debug member. Each read returns 0 or -1, and on -1 the test checks getDBError,
// getErrorCode and m_errorString. zqArmFault makes statements whose text contains a given pattern
// fail with a chosen code and message, and zqDbClearFaults drops armed faults. List reads hand
// back an array that the caller releases with DeleteList. Packed reads fill MMPackedRows with only
// the columns an MMColumns set names, and DBtran lets a read join an open transaction.
class TableTest : public ZqDbTest {
protected:
    MMDebug debug;

    // Every other column gets its own value (2 to 13, plus 1.5), so a value landing in the wrong
    // field shows up in GetInfoFillsTheCallersRow. The name is pasted into the SQL unescaped, so
    // it must not contain a quote.
    void addDriveType(int id, const std::string& name)
    {
        db->exec("INSERT INTO MMDriveType (DriveTypeId, DriveTypeName, DriveCategory, Reserved1, "
                 "MaxSoftErrsSinceClean, MaxSoftErrsLifeTime, MaxHardErrsSinceClean, MaxHardErrsLifeTime, "
                 "MaxMinutesUsedSinceClean, MaxMinutesUsedLifeTime, capabilityNumber, Reserved2, ReservedFloat, "
                 "Reserved3, Reserved4) VALUES (" +
                 std::to_string(id) + ", '" + name + "', 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1.5, 12, 13)");
    }
    // The extra columns get fixed values (1, 2, -5, 500, 7, 'fallback') that ConfigRowsByName
    // checks one by one. The name is pasted unescaped, so a caller passes an already doubled
    // quote, as with "it''s quoted".
    void addConfig(const std::string& name, int value)
    {
        db->exec("INSERT INTO MMConfigs (name, value, bExposeInGUI, nType, nMin, nMax, nConfigSubSystemId, "
                 "fallBackValueName) VALUES ('" +
                 name + "', " + std::to_string(value) + ", 1, 2, -5, 500, 7, 'fallback')");
    }
};

// A table class of the test's own over a row with a heap text, to reach the
// protected list read directly.
class DrivePoolListTable : public MMTableBase {
public:
    explicit DrivePoolListTable(MMDebug& debug) : MMTableBase(debug) { }
    // Goes through the protected readList with a statement built from MMDrivePool_t's row layout.
    // The typed null pointer only picks which layout zqRowLayout returns. Ordering by drivePoolId
    // is what lets the test expect list[i] to hold id i + 1.
    int getList(MMDrivePool_t*& list, int& count)
    {
        MMRowStatement st(zqRowLayout(static_cast<MMDrivePool_t*>(nullptr)), nullptr, nullptr);
        st.setOrderBy("drivePoolId");
        return readList(st, list, count, "DrivePoolListTable::getList");
    }
};

TEST_F(TableTest, GetInfoFillsTheCallersRow)
{
    addDriveType(7, "LTO-9");
    MMDriveTypeDB table(debug);
    MMDriveType_t row;
    ASSERT_EQ(0, table.getInfo(7, row));
    EXPECT_EQ(7, row.DriveTypeId);
    EXPECT_STREQ("LTO-9", row.DriveTypeName);
    EXPECT_EQ(2, row.DriveCategory);
    EXPECT_EQ(3, row.Reserved1);
    EXPECT_EQ(9, row.MaxMinutesUsedLifeTime);
    EXPECT_EQ(10, row.capabilityNumber);
    EXPECT_EQ(11, row.Reserved2);
    // 1.5 is exactly representable as a float, so exact equality with the stored REAL holds.
    EXPECT_EQ(1.5f, row.ReservedFloat);
    EXPECT_EQ(12, row.Reserved3);
    EXPECT_EQ(13, row.Reserved4);
    EXPECT_EQ(0, table.getErrorCode());
}

TEST_F(TableTest, NoRowIsAFailureWithDatabaseError100)
{
    addDriveType(1, "kept");
    MMDriveTypeDB table(debug);
    MMDriveType_t row;
    // Preset to 55 so the test can tell whether a miss writes into the caller's row.
    row.DriveTypeId = 55;
    EXPECT_EQ(-1, table.getInfo(2, row));
    EXPECT_EQ(100, table.getDBError());
    EXPECT_EQ(MM_TABLE_ERR_DB, table.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(table.m_errorString, "MMDriveTypeDB::getInfo"));
    // On a miss nothing is copied, so the preset value survives even though the call failed.
    EXPECT_EQ(55, row.DriveTypeId); // untouched
}

TEST_F(TableTest, DatabaseFailureSetsCodeTextAndDatabaseError)
{
    addDriveType(1, "one");
    // The injected failure carries code 11 and its message. The checks below show that the code
    // reaches getDBError and the message reaches m_errorString after the method name.
    zqArmFault("FROM \"MMDriveType\"", 1, 11, "database disk image is malformed");
    MMDriveTypeDB table(debug);
    MMDriveType_t row;
    EXPECT_EQ(-1, table.getInfo(1, row));
    EXPECT_EQ(11, table.getDBError());
    EXPECT_EQ(MM_TABLE_ERR_DB, table.getErrorCode());
    EXPECT_TRUE(table.m_bDBError);
    const std::string text = table.m_errorString;
    EXPECT_NE(std::string::npos, text.find("MMDriveTypeDB::getInfo")) << text;
    EXPECT_NE(std::string::npos, text.find("database disk image is malformed")) << text;
    // Here the test expects 0 after the failure, unlike the miss above, where the caller's value
    // was kept.
    EXPECT_EQ(0, row.DriveTypeId);

    // The next call runs again and succeeds; the object keeps the last failure.
    EXPECT_EQ(0, table.getInfo(1, row));
    EXPECT_STREQ("one", row.DriveTypeName);
}

TEST_F(TableTest, ListReadAcrossArrayGrowthAndRelease)
{
    // Forty rows, enough for the read to grow its array while filling it (hence the test name),
    // with ids 1 to 40 in order.
    for (int id = 1; id <= 40; ++id)
        addDriveType(id, "type" + std::to_string(id));
    MMDriveTypeDB table(debug);
    MMDriveType_t* list = nullptr;
    int count = -1;
    ASSERT_EQ(0, table.getList(list, count));
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(40, count);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(i + 1, list[i].DriveTypeId);
        EXPECT_EQ("type" + std::to_string(i + 1), std::string(list[i].DriveTypeName));
        EXPECT_EQ(13, list[i].Reserved4);
    }
    // DeleteList takes the pointer by reference and nulls it, so the second release below finds
    // null and does nothing.
    MMDriveTypeDB::DeleteList(list, __FILE__, __LINE__);
    EXPECT_EQ(nullptr, list);
    MMDriveTypeDB::DeleteList(list, __FILE__, __LINE__); // second release: nothing
    EXPECT_EQ(nullptr, list);
}

TEST_F(TableTest, ListReadMovesHeapTextsWhenTheArrayGrows)
{
    // Every third description is NULL. After growth, the non-NULL texts must still be readable
    // from their moved rows, and the NULL ones must read as nullptr.
    for (int id = 1; id <= 37; ++id)
        db->exec("INSERT INTO MMDrivePool (drivePoolId, drivePoolName, description) VALUES (" + std::to_string(id) +
                 ", 'pool" + std::to_string(id) + "', " +
                 (id % 3 == 0 ? std::string("NULL") : "'note " + std::to_string(id) + "'") + ")");
    DrivePoolListTable table(debug);
    MMDrivePool_t* list = nullptr;
    int count = 0;
    ASSERT_EQ(0, table.getList(list, count));
    ASSERT_EQ(37, count);
    for (int i = 0; i < count; ++i) {
        const int id = i + 1;
        EXPECT_EQ(id, list[i].drivePoolId);
        EXPECT_EQ("pool" + std::to_string(id), std::string(list[i].drivePoolName));
        if (id % 3 == 0)
            EXPECT_EQ(nullptr, list[i].description);
        else
            EXPECT_EQ("note " + std::to_string(id), std::string(list[i].description ? list[i].description : "?"));
    }
    DrivePoolListTable::DeleteList(list, __FILE__, __LINE__);
    EXPECT_EQ(nullptr, list);
}

TEST_F(TableTest, ListFailuresLeaveANullList)
{
    MMDriveTypeDB table(debug);
    MMDriveType_t* list = nullptr;
    int count = 5;
    // Releasing a list that is already null is allowed and does nothing.
    MMDriveTypeDB::DeleteList(list, __FILE__, __LINE__); // null list: nothing

    // No row at all.
    EXPECT_EQ(-1, table.getList(list, count));
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(0, count);
    EXPECT_EQ(100, table.getDBError());

    // The statement fails on its first step.
    for (int id = 1; id <= 3; ++id)
        addDriveType(id, "t");
    // Here the statement fails on its first step, so no row is ever read. Count is preset to 5
    // again to show it is reset on this path too.
    zqArmFault("FROM \"MMDriveType\"", 1, 10, "disk I/O error");
    count = 5;
    EXPECT_EQ(-1, table.getList(list, count));
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(0, count);
    EXPECT_EQ(10, table.getDBError());
    EXPECT_NE(nullptr, std::strstr(table.m_errorString, "disk I/O error"));
}

TEST_F(TableTest, PackedListKeepsOnlyItsColumnsAcrossBlocks)
{
    // Long names spread the rows over several blocks; every third
    // description is NULL.
    const int kRows = 600;
    // Names of about 203 characters over 600 rows spread the packed data over several blocks. Each
    // row's first letter cycles with id % 26 and is followed by its id, so every name is distinct.
    for (int id = 1; id <= kRows; ++id)
        db->exec("INSERT INTO MMDrivePool (drivePoolId, drivePoolName, masterPoolId, clientId, description) VALUES (" +
                 std::to_string(id) + ", '" + std::string(200, 'a' + id % 26) + std::to_string(id) + "', " +
                 std::to_string(id * 2) + ", 7, " +
                 (id % 3 == 0 ? std::string("NULL") : "'note " + std::to_string(id) + "'") + ")");
    // Column names may come in any order and any case ("DRIVEPOOLNAME"). unknown() stays null when
    // all are found, and the resulting layout holds just those four.
    static const MMColumns columns(zqRowLayout(static_cast<const MMDrivePool_t*>(nullptr)),
                                   {"description", "drivePoolId", "DRIVEPOOLNAME", "masterPoolId"});
    EXPECT_EQ(nullptr, columns.unknown());
    EXPECT_EQ(4, columns.layout().count);

    MMDrivePoolDB table(debug);
    MMPackedRows<MMDrivePool_t> rows(columns);
    ASSERT_EQ(0, table.getListByHostId(7, rows));
    ASSERT_EQ(kRows, rows.size());
    MMDrivePool_t row;
    // clientId is not one of the requested columns, so get must leave -5 in place.
    row.clientId = -5;                     // not one of the columns: left as it is
    // Reading from the last row back shows that get reaches any row by index, not only in order.
    for (int i = kRows - 1; i >= 0; --i) { // any order
        const int id = i + 1;
        rows.get(i, row);
        EXPECT_EQ(id, row.drivePoolId);
        EXPECT_EQ(std::string(200, 'a' + id % 26) + std::to_string(id), row.drivePoolName);
        EXPECT_EQ(id * 2, row.masterPoolId);
        EXPECT_EQ(-5, row.clientId);
        if (id % 3 == 0)
            EXPECT_EQ(nullptr, row.description);
        else
            EXPECT_EQ("note " + std::to_string(id), std::string(row.description ? row.description : "?"));
    }

    // None is no failure.
    MMPackedRows<MMDrivePool_t> none(columns);
    // An empty result from a packed list read is success with size 0, unlike getInfo and the array
    // getList, which return -1.
    EXPECT_EQ(0, table.getListByHostId(8, none));
    EXPECT_EQ(0, none.size());
}

TEST_F(TableTest, ColumnReadsRefuseAColumnTheTableLacksAndPassDatabaseFailures)
{
    db->exec("INSERT INTO MMDrivePool (drivePoolId, drivePoolName, clientId) VALUES (1, 'p', 7)");
    static const MMColumns wrong(zqRowLayout(static_cast<const MMDrivePool_t*>(nullptr)),
                                 {"drivePoolId", "noSuchColumn"});
    // unknown() names the first column the layout lacks.
    EXPECT_STREQ("noSuchColumn", wrong.unknown());
    MMDrivePoolDB table(debug);
    MMPackedRows<MMDrivePool_t> rows(wrong);
    // A column set with an unknown name is refused with error code 103 and no rows. The database
    // fault is armed only afterwards, so this refusal is not a database error.
    EXPECT_EQ(-1, table.getList(rows));
    EXPECT_EQ(103, table.getErrorCode());
    EXPECT_EQ(0, rows.size());

    static const MMColumns columns(zqRowLayout(static_cast<const MMDrivePool_t*>(nullptr)), {"drivePoolId"});
    MMPackedRows<MMDrivePool_t> good(columns);
    // A database failure during a packed read is passed through as DB error 10 with its message,
    // and no partial rows are kept.
    zqArmFault("FROM \"MMDrivePool\"", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, table.getList(good));
    EXPECT_EQ(10, table.getDBError());
    EXPECT_NE(nullptr, std::strstr(table.m_errorString, "disk I/O error"));
    EXPECT_EQ(0, good.size());
}

TEST_F(TableTest, StatementOnTheCallersTransaction)
{
    MMConfigsDB table(debug);
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        // The insert runs on the transaction: fields are set through getDataPtr and then written
        // with rowInsert.
        MMConfigs insert(&tran);
        std::strcpy(insert.getDataPtr()->name, "MMS2_CONFIG_IN_TRAN");
        insert.getDataPtr()->value = 17;
        ASSERT_EQ(0, insert.rowInsert());

        MMConfigs_t row;
        // Passing &tran makes the read part of the same transaction, so it sees the row that has
        // not been committed yet.
        ASSERT_EQ(0, table.getValue("MMS2_CONFIG_IN_TRAN", row, &tran));
        EXPECT_EQ(17, row.value);
        ASSERT_EQ(0, tran.rollbackTran());
    }
    MMConfigs_t row;
    // After the rollback, a read outside any transaction no longer finds the row.
    EXPECT_EQ(-1, table.getValue("MMS2_CONFIG_IN_TRAN", row));
    EXPECT_EQ(100, table.getDBError());
}

TEST_F(TableTest, StatementThatCannotJoinTheTransactionFails)
{
    addConfig("joined", 1);
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // The fault pattern targets the statement's joining of the transaction, so the read fails with
    // ZQDB_ERR_NOT_JOINED rather than a SQLite code.
    zqArmFault("addObject MMConfigs", 1, 1, "cannot join");
    MMConfigsDB table(debug);
    MMConfigs_t row;
    EXPECT_EQ(-1, table.getValue("joined", row, &tran));
    EXPECT_EQ(ZQDB_ERR_NOT_JOINED, table.getDBError());
    tran.rollbackTran();
}

TEST_F(TableTest, ConfigRowsByName)
{
    addConfig("MMS2_CONFIG_STRING_ADMIN_THREAD_WAKE_PERIOD_SEC", 90);
    addConfig("it''s quoted", 3); // SQL literal of: it's quoted
    MMConfigsDB table(debug);

    MMConfigs_t row;
    ASSERT_EQ(0, table.getAdminThreadWakePeriodSec(row));
    EXPECT_STREQ("MMS2_CONFIG_STRING_ADMIN_THREAD_WAKE_PERIOD_SEC", row.name);
    EXPECT_EQ(90, row.value);
    EXPECT_EQ(1, row.bExposeInGUI);
    EXPECT_EQ(2, row.nType);
    EXPECT_EQ(-5, row.nMin);
    EXPECT_EQ(500, row.nMax);
    EXPECT_EQ(7, row.nConfigSubSystemId);
    EXPECT_STREQ("fallback", row.fallBackValueName);

    // The name is bound as a value, quote and all.
    MMConfigs_t quoted;
    // The quote reaches the database as part of a bound value, so the stored name "it's quoted"
    // matches.
    ASSERT_EQ(0, table.getValue("it's quoted", quoted));
    EXPECT_EQ(3, quoted.value);
    MMConfigs_t none;
    // An injection-style name is only a literal that no row has, so the read is a plain miss.
    EXPECT_EQ(-1, table.getValue("x' OR '1'='1", none));
    EXPECT_EQ(100, table.getDBError());
}

TEST_F(TableTest, ConfigParamValueKeepsTheDefaultWhenTheReadFails)
{
    addConfig("MMS2_CONFIG_PRESENT", 42);
    MMConfigsDB table(debug);

    int value = 7;
    // On success the looked-up value 42 replaces the caller's 7.
    EXPECT_EQ(0, table.getConfigParamValue("MMS2_CONFIG_PRESENT", value));
    EXPECT_EQ(42, value);

    struct Case {
        const char* what;
        const char* name;
        const char* faultPattern;
        int expectedDBError;
        int expectedCode;
    } cases[] = {
        {"missing row", "MMS2_CONFIG_MISSING", nullptr, 100, MM_TABLE_ERR_DB},
        {"database failure", "MMS2_CONFIG_PRESENT", "FROM \"MMConfigs\"", 5, MM_TABLE_ERR_DB},
        {"null name", nullptr, nullptr, 0, MM_TABLE_ERR_ARGUMENT},
        {"empty name", "", nullptr, 0, MM_TABLE_ERR_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case arms its own fault and clears it at the end, so no fault carries over into the
        // next case.
        if (c.faultPattern)
            zqArmFault(c.faultPattern, 1, 5, "database is locked");
        // A fresh table per case keeps one case's error code and DB error from showing up in the
        // next.
        MMConfigsDB t(debug);
        int v = 60;
        // Every failure, whether a miss, a database error or a bad name, leaves the caller's
        // default of 60 in v. A null or empty name is refused as an argument error with DB error
        // 0.
        EXPECT_EQ(-1, t.getConfigParamValue(c.name, v));
        EXPECT_EQ(60, v);
        EXPECT_EQ(c.expectedDBError, t.getDBError());
        EXPECT_EQ(c.expectedCode, t.getErrorCode());
        zqDbClearFaults();
    }
}

TEST_F(TableTest, MediaTypeByIdAndByNameAndRecordingFormat)
{
    db->exec("INSERT INTO MMMediaType (MediaTypeId, MediaTypeName, MediaTypeValue) VALUES (10001, 'Disk', 4)");
    db->exec("INSERT INTO MMRecordingFormats (RecordingFormatId, RecordingFormatName, RecordingFormatValue) "
             "VALUES (12, 'Format 12', 99)");
    MMMediaTypeDB media(debug);
    MMMediaType_t byId;
    ASSERT_EQ(0, media.getInfo(10001, byId));
    EXPECT_STREQ("Disk", byId.MediaTypeName);
    EXPECT_EQ(4, byId.MediaTypeValue);
    MMMediaType_t byName;
    ASSERT_EQ(0, media.getInfo("Disk", byName));
    EXPECT_EQ(10001, byName.MediaTypeId);
    MMMediaType_t anyCase;
    // Names are matched without regard to case, so "DISK" finds the "Disk" row.
    ASSERT_EQ(0, media.getInfo("DISK", anyCase));
    EXPECT_EQ(10001, anyCase.MediaTypeId);
    EXPECT_EQ(-1, media.getInfo("Disk2", byName));
    EXPECT_EQ(100, media.getDBError());
    // The cast picks the by-name overload. A null name is refused as an argument error rather than
    // sent to the database.
    EXPECT_EQ(-1, media.getInfo(static_cast<const char*>(nullptr), byName));
    EXPECT_EQ(MM_TABLE_ERR_ARGUMENT, media.getErrorCode());

    MMRecordingFormatsDB formats(debug);
    MMRecordingFormats_t format;
    ASSERT_EQ(0, formats.getInfo(12, format));
    EXPECT_STREQ("Format 12", format.RecordingFormatName);
    EXPECT_EQ(99, format.RecordingFormatValue);
}

} // namespace
