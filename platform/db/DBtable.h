/// @file
/// Statement base and transaction of the management database layer.
///
/// Every generated binding derives DBtable; facades and table classes read and
/// write through it. Values are always bound: printf-style conditions and
/// updates are turned into '?' parameters, never printed into SQL.
///
/// A procedure or cursor call is one unit. A call whose statements may write
/// (a statement that writes, or one that calls a routine registered as one
/// that writes) runs, from its first statement to its last row, under a
/// savepoint of its own inside the caller's open transaction, or else in a
/// transaction of its own begun IMMEDIATE; its rows are read to their end
/// inside that unit and then handed out. A failure anywhere in it (a
/// statement, a routine, a value that does not fit its field, the commit)
/// rolls the unit back, so nothing of a failed call stays; a success releases
/// or commits it. A call that only reads runs as it always did, its rows read
/// as they come, with no unit, lock or transaction of its own.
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

/// How a generated binding describes one field of its row structure to the layer.
enum class ZqFieldKind : std::uint8_t {
    Int32,     ///< int ("i"); NULL reads as 0.
    Int64,     ///< long long ("b" and "x"); NULL reads as 0.
    FixedText, ///< char[width] ("sN" / "uN"): read cut to width-1 bytes on a UTF-8 boundary and terminated.
    HeapText,  ///< char* ("s" / "u" without a size) owned by the row (new[]); NULL reads as a null pointer.
    DateTime,  ///< DB_DATETIME ("t"); NULL reads as a cleared time, a cleared time writes NULL.
    Float32    ///< float ("f", rows of the table layer only); NULL reads as 0.
};

/// One field of a row structure as the layer reads and writes it: one entry
/// per column of a generated field table (ZqRowLayout).
struct ZqRowField {
    const char* column; ///< Column name as the database knows it.
    std::size_t offset; ///< Offset of the field inside the row structure.
    ZqFieldKind kind;   ///< What the field is.
    int width;          ///< Bytes of a FixedText field (its N); 0 otherwise.
    bool secret;        ///< A password or key: masked in row dumps (zqDumpRow), and wiped
                        ///< before the layer frees a text of it (a row's previous heap text,
                        ///< held rows, an insert's bound copy).
};

/// Transaction on the calling thread's connection. Starts nest per thread:
/// only the outermost commit commits, a rollback at any depth rolls the whole
/// unit back, which then stays dead (its statements, and every other
/// statement of the thread, fail; its commits report it rolled back) until its
/// outermost end.
///
/// A unit of its own (startUnit) is the same when no transaction is open on
/// the thread. Inside an open one (the caller's) it is a savepoint: its commit
/// releases its work into the caller's transaction, its rollback (or a
/// rollback at any depth inside it) undoes its work only and leaves the
/// caller's work and transaction alive. It is refused on a transaction that
/// is dead already.
///
///     DBtran own(false);
///     if (own.startUnit(caller) != 0) ...   // the caller's may be null
///     table.write(..., &own);
///     failed ? own.rollbackTran() : own.commitTran();
///
/// A transaction is used on the thread that started it: commits and rollbacks
/// from another thread return ZQDB_ERR_WRONG_THREAD and do nothing.
class DBtran {
public:
    /// A transaction not yet started; startNow starts it at once (startTran,
    /// whose code is then only seen through getLastErrorCode).
    explicit DBtran(bool startNow = false);
    /// Rolls back every start it still holds and detaches its statements.
    ~DBtran();
    DBtran(const DBtran&) = delete;
    DBtran& operator=(const DBtran&) = delete;

    /// Starts the transaction: the first start on the thread begins one
    /// (BEGIN IMMEDIATE), a further one counts in the innermost open unit.
    /// 0 when started, else the code: the open's code when the thread's
    /// connection cannot be opened, ZQDB_ERR_WRONG_THREAD for a transaction
    /// started on another thread, ZQDB_ERR_TRAN_ABORTED when its unit has
    /// ended rolled back, or the engine's code.
    int startTran();
    /// Starts a unit of its own (above); within: the caller's transaction,
    /// which must then belong to this thread and be alive (null: whatever
    /// the thread has open). 0 = started.
    int startUnit(DBtran* within = nullptr);
    /// Ends one start; the end of a unit's last start commits it (a unit of
    /// its own is released into the transaction it was begun in). 0 when
    /// committed or only counted down (also when never started);
    /// ZQDB_ERR_COMMIT_ROLLED_BACK when the unit was rolled back; the
    /// engine's code when the commit failed, which rolls back. keepOpen is
    /// ignored.
    int commitTran(bool keepOpen = false);
    /// Ends one start and rolls the innermost unit back at once (it stays
    /// dead until its last start ends). 0 (also when never started); a unit
    /// of its own returns ZQDB_ERR_TRAN_ABORTED when the transaction it was
    /// begun in is dead too (its caller's work is gone as well); the engine's
    /// code when the rollback itself failed.
    int rollbackTran();
    /// Whether it holds a start not yet ended.
    bool isStarted() const;
    /// Isolation the transaction is to run at, set before it starts (4: read
    /// uncommitted). Readers here never wait on writers and see only committed
    /// rows of other connections, whatever is asked; the value is kept for
    /// getIsolationType.
    void setIsolationType(int type);
    /// The value setIsolationType kept (0 before it is called).
    int getIsolationType() const;
    /// Marks the transaction (or unit of its own) as one its owner rolls back
    /// whole on the first failure of any work in it (a whole-set delete):
    /// the table layer's writes of several statements then run on it
    /// directly, without a unit of their own inside it, since what a failure
    /// of theirs leaves is undone with the rest. Off until set.
    void setWholeOrNothing(bool on);
    /// Whether setWholeOrNothing marked it.
    bool isWholeOrNothing() const;
    /// Joins a statement to the transaction (the generated constructors
    /// call it): its operations then run inside it. Null is ignored. Throws
    /// std::runtime_error when the transaction was started on another
    /// thread; the statement then stays unjoined and every operation of it
    /// returns ZQDB_ERR_NOT_JOINED.
    void addObject(DBtable* statement);

    /// The code of the last failure of this transaction; a start that begins
    /// it sets it back to 0.
    int getLastErrorCode() const;
    /// The text of the last failure when code is its code, else the generic
    /// text of code. Valid until the next failure of this transaction or its
    /// end.
    const char* getErrorStr(int code) const;

private:
    friend class DBtable;
    struct Impl;
    Impl* m_impl;
};

/// A statement of the management database: a table (header type 1), a
/// procedure (2) or a cursor (3), run on the calling thread's connection.
/// Every generated binding derives it and binds its row structure to it; the
/// binding's statement class is what a caller makes.
///
/// Reads: getOneRow and getNextRow run the statement (a table's SELECT with
/// the condition of setWhere and the order of setOrderBy, a procedure's body
/// with its bound inputs, a cursor's query) and fill the bound row. Writes of
/// a table: rowInsert, rowReplace (the bound row), rowUpdate and rowDelete
/// (the rows setWhere selects). Every operation returns 0 or a code: the
/// engine's (extended) code or the layer's own (ZQDB_ERR_*); getErrorStr
/// gives its text.
class DBtable {
public:
    /// A statement of objectName (the table, procedure or cursor as the
    /// database knows it) on the calling thread's connection; with tran it
    /// runs inside that transaction. flags is ignored.
    DBtable(const char* objectName, int flags, DBtran* tran);
    /// Closes the open result, deletes the inputs it holds and leaves its
    /// transaction.
    virtual ~DBtable();
    DBtable(const DBtable&) = delete;
    DBtable& operator=(const DBtable&) = delete;

    /// Whether statements bind procedure inputs as typed values (true, the
    /// default) or capture the arguments of the printed values clause; also
    /// whether a new statement gets its connection data (getConnObject) and
    /// a generated one its row schema. Process-wide.
    static bool b_newDBBase;
    /// Held by the generated constructors while a statement joins its
    /// transaction. Process-wide.
    static FXCriticalSection DBCriticalSection;

    /// Binds the fields of the binding's row to the statement (generated;
    /// here it does nothing).
    virtual void dataBindClearFirstTime();
    /// Unbinds the row: reads fill nothing and inserts fail
    /// (ZQDB_ERR_NO_STATEMENT) until the row is bound again.
    virtual void dataBindClear();

    /// The ORDER BY of a table's reads: column names as SQL takes them,
    /// placed as written (null or empty: none). The generated constructor
    /// sets the description's order.
    void setOrderBy(const char* columns);
    /// Keeps indicators with the statement's connection data (getConnObject);
    /// the layer reads nothing from them. Does nothing without that data.
    void setExtIndicatorArray(std::int64_t* indicators);
    /// Does nothing: readers never wait on writers here.
    void setIsolationType(int type);

    /// The condition of the table's reads, updates, deletes and counts: a
    /// printf-style text whose conversions become bound parameters (an
    /// empty text: every row). Closes an open result. 0, or
    /// ZQDB_ERR_BAD_FORMAT / ZQDB_ERR_BAD_ARGUMENT for a conversion or
    /// argument that cannot stand in SQL; the reads, updates, deletes and
    /// counts of the statement then fail with that code rather than run
    /// unfiltered, until a setWhere succeeds.
    int setWhere(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    /// Updates the rows setWhere selects (every row without it): fmt is the
    /// SET list, printf-style, its conversions bound as in setWhere. 0 or the
    /// code (ZQDB_ERR_BAD_FORMAT for an empty list); getRowsChanged gives the
    /// rows it changed.
    int rowUpdate(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    /// Inserts the bound row: every column but a generated key, which the
    /// database numbers; with returnKey that number is written into the row's
    /// key field. 0 or the code (ZQDB_ERR_NO_STATEMENT without a bound row,
    /// ZQDB_ERR_OUT_OF_RANGE when the number does not fit the key field).
    int rowInsert(bool returnKey = true);
    /// Inserts the row, every column as it holds it, in place of a row that
    /// holds one of its unique keys already (INSERT OR REPLACE): one statement.
    int rowReplace();
    /// Deletes the rows setWhere selects; without a condition, every row of
    /// the table. 0 or the code; getRowsChanged gives the rows it deleted.
    int rowDelete();
    /// Rows changed by the last successful rowUpdate or rowDelete of this
    /// statement (0 after a failed one).
    long long getRowsChanged() const;
    /// Count of the rows that match the condition (all rows with useWhere
    /// false), at most INT_MAX; -1 on a database error (error receives its
    /// code, else 0).
    int getRowsInTable(int& error, bool useWhere = true);
    /// The same count without the code: -1 on an error.
    int getRowsInTable(bool useWhere = true);
    /// Closes the open result (the next getNextRow runs the statement anew).
    /// Returns 0.
    int closeCursor();

    /// Makes room for a printed values clause of about estimatedLength
    /// bytes. 0, or ZQDB_ERR_BAD_ARGUMENT for a negative length.
    int valuesClauseCheck(int estimatedLength);
    /// Makes room for a printed batch of about length bytes; flag is
    /// ignored. 0, or ZQDB_ERR_BAD_ARGUMENT for a negative length.
    int querySizeCheck(int length, bool flag);
    /// Prints the values clause of a procedure or the batch of a cursor
    /// (getPrintedText, every quote of a printed text doubled) and captures
    /// its arguments, one per conversion, as the inputs the call binds; the
    /// printed text never runs. Closes an open result. 0 or
    /// ZQDB_ERR_BAD_FORMAT, with which the call then fails.
    int CallDBsprintfWrapper(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    /// Deletes the typed inputs the statement holds.
    void ClearBoundInputs();
    /// Appends a typed input (the next parameter of the call); the statement
    /// takes it over and deletes it. Null is ignored.
    void BindInput(ZQDBDataTypeBase* value);

    /// Text of a code this statement returned: the database's diagnostic of
    /// its last failure (never the statement text or a bound value), else the
    /// generic text of the code. Valid until the statement's next failure or
    /// its end.
    const char* getErrorStr(int code) const;
    /// The code of the statement's last failure (0 before any).
    int getLastErrorCode() const;
    /// The table, procedure or cursor name the statement was made with.
    const char* getObjectName() const;
    /// The statement's connection data (owned by the statement), or null
    /// when it was made while b_newDBBase was false.
    ZQSimpleDBConnObject* getConnObject() const;
    /// The text last printed by CallDBsprintfWrapper (every quote of a printed
    /// text doubled); it is never run: its arguments are bound instead.
    const char* getPrintedText() const;

protected:
    /// Called by generated dataBindClearFirstTime: the row structure's layout.
    void bindRowFields(const ZqRowField* fields, int count, void* row);
    /// The insert of a table whose key (keyColumn, holding key) the database
    /// does not generate, for its generated rowInsert: asked for the new id
    /// (returnKey) while key is 0, refused with ZQDB_ERR_BAD_ARGUMENT and a
    /// text naming the table and the column, nothing written, never a row of
    /// id 0; otherwise rowInsert(returnKey), the row stored with its own key.
    int rowInsertGivenKey(bool returnKey, const char* keyColumn, long long key);
    /// Cursors: the SQLite query that runs here in place of the T-SQL batch;
    /// the batch's `%d`/`%s` placeholders become its ?1..?N in order.
    void setCursorQuery(const char* sqliteQuery);

    /// @name Fixed fields written by the generated constructors
    ///@{
    const char* m_description = nullptr; ///< "Table <name>", "Procedure <name>" or "Cursor <name>".
    int m_headerType = 0;                ///< 1 table, 2 procedure, 3 cursor.
    const char* m_columnList = nullptr;  ///< The binding's columns joined by ", ".
    const char* m_keyColumn = nullptr;   ///< Generated key column of a table (empty or null: none).
    void* m_keyRow = nullptr;            ///< Row that receives the generated key.
    void* m_keyRow2 = nullptr;           ///< Not used by the layer.
    char m_stamp[21] = {};               ///< A procedure's stamp.
    ZQDBRowBase* m_rowSchema = nullptr;  ///< The binding's row schema, owned by the statement class.
    bool m_inputsBound = false;          ///< setValues bound typed inputs: calls bind those (or none).
    ///@}

private:
    int insertRow(bool returnKey, bool replace);
    friend int getOneRow(DBtable*, bool, int, int);
    friend int getNextRow(DBtable*, int*, int, int);
    friend class DBtran;
    struct Impl;
    Impl* m_impl;
};

/// Runs the statement anew and fills its row with the first row of the
/// result; the result is closed again. 0 a row is in the row structure, 100
/// no data, other: the code of a failure. flag, timeout and reserved are
/// ignored; a null statement gives ZQDB_ERR_NO_STATEMENT.
int getOneRow(DBtable* statement, bool flag = false, int timeout = -1, int reserved = 0);
/// Fills the row with the next row of the statement's result, running the
/// statement first when no result is open (a first call, or one after 100,
/// an error or closeCursor). 0 a row (counter, when given, is counted up),
/// 100 no more rows (the result is closed), other: the code of a failure.
/// timeout and reserved are ignored.
int getNextRow(DBtable* statement, int* counter, int timeout = -1, int reserved = 0);

/// Writes "file:line: text" (text printf-style, at most 2047 bytes) as an
/// error line of the log, tag "DB".
void log_error(const char* file, int line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

///@{
/// 64-bit values stored as two 32-bit halves: high is the upper half, low the
/// lower one (each a signed 32-bit number widened to long).
void dLongToLongDB(long long value, long& high, long& low);
void longToDlongDB(long long& value, long high, long low);
///@}

/// Per-statement connection data of the new database base: indicators the
/// caller keeps with the statement (the layer reads nothing from them).
class ZQSimpleDBConnObject {
public:
    /// Keeps the pointer (not owned).
    void setExtIndicatorArray(std::int64_t* indicators) { m_indicators = indicators; }
    /// The pointer last kept, or null.
    std::int64_t* getExtIndicatorArray() const { return m_indicators; }

private:
    std::int64_t* m_indicators = nullptr;
};

ZQMMDB_API_END
