// Statement base and transaction of the management database layer.
//
// Every generated binding derives DBtable; facades and table classes read and
// write through it. Values are always bound: printf-style conditions and
// updates are turned into '?' parameters, never printed into SQL.
//
// A procedure or cursor call is one unit. A call whose statements may write
// (a statement that writes, or one that calls a routine registered as one
// that writes) runs, from its first statement to its last row, under a
// savepoint of its own inside the caller's open transaction, or else in a
// transaction of its own begun IMMEDIATE; its rows are read to their end
// inside that unit and then handed out. A failure anywhere in it (a
// statement, a routine, a value that does not fit its field, the commit)
// rolls the unit back, so nothing of a failed call stays; a success releases
// or commits it. A call that only reads runs as it always did, its rows read
// as they come, with no unit, lock or transaction of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class FXCriticalSection;
class ZQDBRowBase;
class ZQDBDataTypeBase;
class DBtable;
class ZQSimpleDBConnObject;

// How a generated binding describes one field of its row structure to the layer.
enum class ZqFieldKind : std::uint8_t {
    Int32,     // "i"
    Int64,     // "b" and "x"
    FixedText, // "sN" / "uN": char[width], cut to width-1 bytes and terminated
    HeapText,  // "s" / "u" without a size: char* owned by the row (new[])
    DateTime,  // "t": DB_DATETIME
    Float32    // "f": float (rows of the table layer only)
};

struct ZqRowField {
    const char* column; // column name as the database knows it
    std::size_t offset; // offset of the field inside the row structure
    ZqFieldKind kind;
    int width;   // bytes of a FixedText field; 0 otherwise
    bool secret; // never logged, masked in dumps
};

// Transaction on the calling thread's connection. Starts nest per thread:
// only the outermost commit commits, a rollback at any depth rolls the whole
// unit back, which then stays dead (its statements, and every other
// statement of the thread, fail; its commits report it rolled back) until its
// outermost end.
//
// A unit of its own (startUnit) is the same when no transaction is open on
// the thread. Inside an open one (the caller's) it is a savepoint: its commit
// releases its work into the caller's transaction, its rollback (or a
// rollback at any depth inside it) undoes its work only and leaves the
// caller's work and transaction alive. It is refused on a transaction that
// is dead already.
//     DBtran own(false);
//     if (own.startUnit(caller) != 0) ...   // the caller's may be null
//     table.write(..., &own);
//     failed ? own.rollbackTran() : own.commitTran();
class DBtran {
public:
    explicit DBtran(bool startNow = false);
    ~DBtran();
    DBtran(const DBtran&) = delete;
    DBtran& operator=(const DBtran&) = delete;

    int startTran(); // 0 = started
    // Starts a unit of its own (above); within: the caller's transaction,
    // which must then belong to this thread and be alive (null: whatever
    // the thread has open). 0 = started.
    int startUnit(DBtran* within = nullptr);
    // commitTran and rollbackTran end one start. A unit of its own rolled
    // back returns ZQDB_ERR_TRAN_ABORTED when the transaction it was begun
    // in is dead too (its caller's work is gone as well), else 0.
    int commitTran(bool keepOpen = false);
    int rollbackTran();
    bool isStarted() const;
    // Isolation the transaction is to run at, set before it starts (4: read
    // uncommitted). Readers here never wait on writers and see only committed
    // rows of other connections, whatever is asked; the value is kept for
    // getIsolationType.
    void setIsolationType(int type);
    int getIsolationType() const;
    void addObject(DBtable* statement); // joins a statement; may throw

    // Last failure of this transaction.
    int getLastErrorCode() const;
    const char* getErrorStr(int code) const;

private:
    friend class DBtable;
    struct Impl;
    Impl* m_impl;
};

class DBtable {
public:
    DBtable(const char* objectName, int flags, DBtran* tran);
    virtual ~DBtable();
    DBtable(const DBtable&) = delete;
    DBtable& operator=(const DBtable&) = delete;

    static bool b_newDBBase;                    // typed inputs (true, the default) or printed values clause
    static FXCriticalSection DBCriticalSection; // statement registration lock

    // Per binding, generated: bind the row fields / release that binding.
    virtual void dataBindClearFirstTime();
    virtual void dataBindClear();

    void setOrderBy(const char* columns);
    void setExtIndicatorArray(std::int64_t* indicators);
    void setIsolationType(int type);

    int setWhere(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    int rowUpdate(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    int rowInsert(bool returnKey = true);
    // Inserts the row, every column as it holds it, in place of a row that
    // holds one of its unique keys already (INSERT OR REPLACE): one statement.
    int rowReplace();
    int rowDelete();
    // Rows changed by the last successful rowUpdate or rowDelete of this
    // statement (0 after a failed one).
    long long getRowsChanged() const;
    // Count of the rows that match the condition (all rows with useWhere
    // false); negative on a database error (error receives its code).
    int getRowsInTable(int& error, bool useWhere = true);
    int getRowsInTable(bool useWhere = true);
    int closeCursor();

    int valuesClauseCheck(int estimatedLength);
    int querySizeCheck(int length, bool flag);
    int CallDBsprintfWrapper(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    void ClearBoundInputs();                 // deletes the inputs it owns
    void BindInput(ZQDBDataTypeBase* value); // takes ownership

    // Text of a code this statement returned: the database's diagnostic of
    // its last failure (never the statement text or a bound value), else the
    // generic text of the code.
    const char* getErrorStr(int code) const;
    int getLastErrorCode() const;
    const char* getObjectName() const;
    ZQSimpleDBConnObject* getConnObject() const;
    // The text last printed by CallDBsprintfWrapper (every quote of a printed
    // text doubled); it is never run: its arguments are bound instead.
    const char* getPrintedText() const;

protected:
    // Called by generated dataBindClearFirstTime: the row structure's layout.
    void bindRowFields(const ZqRowField* fields, int count, void* row);
    // The insert of a table whose key (keyColumn, holding key) the database
    // does not generate, for its generated rowInsert: asked for the new id
    // (returnKey) while key is 0, refused with ZQDB_ERR_BAD_ARGUMENT and a
    // text naming the table and the column, nothing written, never a row of
    // id 0; otherwise rowInsert(returnKey), the row stored with its own key.
    int rowInsertGivenKey(bool returnKey, const char* keyColumn, long long key);
    // Cursors: the SQLite query that runs here in place of the T-SQL batch;
    // the batch's %d/%s placeholders become its ?1..?N in order.
    void setCursorQuery(const char* sqliteQuery);

    // Fixed fields written by the generated constructors.
    const char* m_description = nullptr;
    int m_headerType = 0; // 1 table, 2 procedure, 3 cursor
    const char* m_columnList = nullptr;
    const char* m_keyColumn = nullptr; // generated key column of a table
    void* m_keyRow = nullptr;          // row that receives the generated key
    void* m_keyRow2 = nullptr;
    char m_stamp[21] = {};
    ZQDBRowBase* m_rowSchema = nullptr; // owned by the statement class
    bool m_inputsBound = false;

private:
    int insertRow(bool returnKey, bool replace);
    friend int getOneRow(DBtable*, bool, int, int);
    friend int getNextRow(DBtable*, int*, int, int);
    friend class DBtran;
    struct Impl;
    Impl* m_impl;
};

// 0 a row is in the row structure, 100 no (more) data, other: database error.
int getOneRow(DBtable* statement, bool flag = false, int timeout = -1, int reserved = 0);
int getNextRow(DBtable* statement, int* counter, int timeout = -1, int reserved = 0);

void log_error(const char* file, int line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// 64-bit values stored as two 32-bit halves: high is the upper half, low the
// lower one (each a signed 32-bit number widened to long).
void dLongToLongDB(long long value, long& high, long& low);
void longToDlongDB(long long& value, long high, long low);

// Per-statement connection data of the new database base.
class ZQSimpleDBConnObject {
public:
    void setExtIndicatorArray(std::int64_t* indicators) { m_indicators = indicators; }
    std::int64_t* getExtIndicatorArray() const { return m_indicators; }

private:
    std::int64_t* m_indicators = nullptr;
};

ZQMMDB_API_END
