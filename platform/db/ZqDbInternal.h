// Inner state of DBtran and DBtable, shared by their two source files.
// Internal to platform/db.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/ZqExport.h"
#include "db/DBtable.h"
#include "db/ZqDbConnection.h"

class ZQDBDataTypeBase;

struct ZQMMDB_INTERNAL DBtran::Impl {
    std::shared_ptr<zqdb::Connection> conn; // while started
    int starts = 0;                         // this object's starts not yet ended
    unsigned long long unitId = 0;          // the unit its starts count in
    std::thread::id owner;                  // thread that started it
    int lastCode = 0;
    std::string lastText;
    std::vector<DBtable*> members; // statements joined to it
    int isolation = 0;             // asked for before the start
    bool wholeOrNothing = false;   // its owner rolls it back whole on any failure

    int fail(int code, std::string text)
    {
        lastCode = code;
        lastText = std::move(text);
        return code;
    }

    // A start: a plain one (counted in the innermost open unit) or a unit
    // of its own (a savepoint inside the open transaction, within the
    // caller's when given). 0 or the code.
    int begin(bool ownUnit, DBtran* within);
    // One start ends; c receives the connection. The unit it ends a start
    // of, or null when that unit has ended already.
    zqdb::Connection::Unit* endOneStart(std::shared_ptr<zqdb::Connection>& c);
};

struct ZQMMDB_INTERNAL DBtable::Impl {
    enum class Join { None, Pending, Joined };

    std::string objectName;
    DBtran* tran = nullptr;
    Join join = Join::None; // Pending: addObject started but did not finish
    ZQSimpleDBConnObject* connObject = nullptr;

    std::string orderBy;
    std::string where;
    std::vector<zqdb::Param> whereParams;
    int whereError = 0; // a failed setWhere: reads must not run unfiltered
    std::string whereErrorText;

    std::string cursorQuery;
    std::vector<ZQDBDataTypeBase*> inputs; // owned typed inputs
    std::vector<zqdb::Param> captured;     // arguments of CallDBsprintfWrapper
    bool capturedSet = false;
    int capturedError = 0;
    std::string capturedErrorText;
    std::string printed;

    const ZqRowField* fields = nullptr;
    int fieldCount = 0;
    void* row = nullptr;

    // The open result set.
    std::shared_ptr<zqdb::Connection> conn;
    zqdb::StmtEntry* open = nullptr;
    bool openEmpty = false; // a routine without statements: no rows
    // The result of a call that may write: read to its end inside the call's
    // unit, then handed out row by row.
    bool holding = false;
    std::vector<std::vector<zqdb::Param>> held;
    std::size_t heldNext = 0;
    // Forgets the held rows, the texts of secret columns wiped first.
    void dropHeld();

    std::string insertSql;
    std::string insertReturningSql;
    std::string replaceSql;

    int lastCode = 0;
    std::string lastText;
    long long changedRows = 0; // rows changed by the last rowUpdate or rowDelete

    DBtable* self = nullptr;

    int fail(int code, std::string text)
    {
        lastCode = code;
        lastText = std::move(text);
        return code;
    }

    // The connection to run on, or a code: a failed join, a transaction of
    // another thread or a rolled-back unit stop the statement.
    int checkRunnable(std::shared_ptr<zqdb::Connection>& out);
    int openResult();
    int openSql(const std::shared_ptr<zqdb::Connection>& c, const std::string& sql,
                const std::vector<zqdb::Param>& params);
    int openProcedure(const std::shared_ptr<zqdb::Connection>& c);
    // Whether any statement of a routine body may write (plan.writes set).
    int planWrites(const std::shared_ptr<zqdb::Connection>& c, zqdb::BodyPlan& plan);
    // Runs a call that may write as one unit (the connection's call unit):
    // every statement but the last to its end, the last one's rows read and
    // held; a failure anywhere rolls the unit back. 0 with the rows held, or
    // the code with nothing of the call left in the database.
    int runWritingCall(const std::shared_ptr<zqdb::Connection>& c, const std::vector<std::string>& parts,
                       const std::vector<zqdb::Param>& params);
    // Steps the open statement to its end, holding its rows; the open
    // statement is released. 0 or the code.
    int holdRows();
    // Whether every number of the current row fits its integer field (the
    // check fillRow makes, before anything is kept). 0 or
    // ZQDB_ERR_OUT_OF_RANGE.
    int checkRowFits(const zqdb::BackendStmt& stmt);
    void releaseOpen();
    // A procedure's or cursor's result against its binding: the same number
    // of columns with the same names (case ignored) in the same order; 0 or
    // ZQDB_ERR_COLUMN_MISMATCH with a text naming the routine and the column.
    int checkColumns(const zqdb::BackendStmt& stmt);
    int fetch(int* counter);
    void closeResult();
    // Runs a statement to its end; keyField >= 0: the first column of its
    // rows is the generated key, written into that field of the key row.
    int runOnce(const std::shared_ptr<zqdb::Connection>& c, const std::string& sql,
                const std::vector<zqdb::Param>& params, int keyField);
    // Copies the current row into the row structure; 0, or
    // ZQDB_ERR_OUT_OF_RANGE when a value does not fit its field.
    int fillRow(const zqdb::BackendStmt& stmt);
    void inputParams(std::vector<zqdb::Param>& out) const;
    const std::string& tableName();
    std::string quotedTable;
    std::string whereAndOrder(bool withOrder) const;
    void appendWhereAndOrder(std::string& out, bool withOrder) const;
};
