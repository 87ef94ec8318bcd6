/// \file
/// Shared machinery of the table classes (MMDriveTypeDB, MMConfigsDB, ...).
///
/// A table class is one class per table of the table layer. An object is
/// built on the calling facade's MMDebug, lives on the stack for one facade
/// operation and is itself an MMS2BaseError: after a failed call its error
/// code, text and database error number (getDBError) tell what went wrong.
///
/// Rules every operation follows:
/// - the optional DBtran* comes last (null: no transaction; given: the
///   statements join it, and the operation never commits or rolls it back);
/// - 0 on success; -1 on every failure of a database call, with the error
///   code MM_TABLE_ERR_DB, a text naming the operation and the database's
///   own diagnostic, and getDBError() giving the database code. A read that
///   finds no row is such a failure with getDBError() == 100 (a list read
///   that finds no row too: the list stays null and the count 0); a call
///   that stopped on the thread's database that could not be opened holds
///   that failure instead: the open's code in both, and the text "The
///   management database could not be opened: <the open's text>";
/// - an argument that cannot be used (a null name) gives -1 with
///   MM_TABLE_ERR_ARGUMENT and getDBError() 0; no memory for a list gives
///   -1 with MM_TABLE_ERR_MEMORY and getDBError() 0;
/// - every argument is bound: conditions are printf-style texts written here,
///   whose conversions the database layer binds as parameters;
/// - rows are read into the caller's row structure through the field table
///   that the generator writes for it (zqRowLayout), so no class repeats a
///   column list;
/// - lists come back as a new[] array and a count through (T*& list,
///   int& count); the caller owns the array and releases it with
///   DeleteList(list, file, line), which is harmless on a null list and
///   nulls the caller's pointer (MMTableList does it at the end of a scope).
#pragma once

#include <functional>
#include <initializer_list>

#include "Db/DbgenSupport.h"
#include "db/DBtable.h"
#include "db/ZqReadScope.h"
#include "log/MMDebug.h"
#include "log/MMS2BaseError.h"
#include "tables/MMColumns.h"
#include "tables/MMRowBlocks.h"
#include "tables/MMStatements.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// @name Error codes of a failed table call
/// getErrorCode() after a table call returned -1; the database's own code is
/// in getDBError().
///@{
constexpr int MM_TABLE_ERR_DB = 259;       ///< a database call failed or found no row
constexpr int MM_TABLE_ERR_ARGUMENT = 103; ///< an argument that cannot be used
constexpr int MM_TABLE_ERR_MEMORY = 105;   ///< no memory for a list
constexpr int MM_DB_NO_ROW = 100;          ///< getDBError(): no (more) row
///@}

/// The first hook of a table's counted list (MMTableBase::readCounted):
/// begin(count) before the first row; a result other than 0 stops the read
/// and is returned.
using MMListBegin = std::function<int(int)>;
/// The second hook of a table's counted list: each(index, row) for each row
/// in turn; a result other than 0 stops the read and is returned.
template <class Row> using MMListEach = std::function<int(int, const Row&)>;

/// Base of every table class: the error holder (MMS2BaseError) and the
/// reads and writes the table classes share. Its protected members set the
/// error of a failed call as described for this file (code, text, database
/// code) and return -1; they take the caller's DBtran* where they build a
/// statement of their own.
class MMTableBase : public MMS2BaseError {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMTableBase(MMDebug& debug) : m_debug(debug) { }
    ~MMTableBase() override = default;
    MMTableBase(const MMTableBase&) = delete;
    MMTableBase& operator=(const MMTableBase&) = delete;

    /// Releases a list that a list operation handed out (delete[]) and nulls
    /// the caller's pointer; null and a second call do nothing. file and line
    /// name the caller (kept for the signature the services use).
    template <class Row> static void DeleteList(Row*& list, const char* file, int line)
    {
        (void)file;
        (void)line;
        delete[] list;
        list = nullptr;
    }

protected:
    /// Reads the first row of the statement into its bound row. 0; -1 (no
    /// row: database error 100; or a database failure).
    int readOne(DBtable& statement, const char* operation);
    /// Reads the first row of a query of the table class's own whose ?1 is key
    /// into the fields of columns of row (readOne; its other fields keep what
    /// they hold). The query selects columns.layout().columnList, in that
    /// order; error texts name the statement by its table. columns not of
    /// Row's table: the bad-argument failure (-1, 103).
    template <class Row>
    int readColumnsByKey(const MMColumns& columns, const std::string& query, long long key, Row& row,
                         const char* operation, DBtran* tran);
    /// 0 when columns are all columns of Row's table; else the bad-argument
    /// failure (-1, 103).
    template <class Row> int checkColumns(const MMColumns& columns, const char* operation);

    /// Reads every row of the statement into a new array. 0 with the list and
    /// its count (the caller's to release with DeleteList); -1 with a null
    /// list and a count of 0 (no row: database error 100; no memory: 105).
    template <class Row> int readList(MMRowStatement& statement, Row*& list, int& count, const char* operation);
    /// The same for a list read where no row is no failure: 0 with a null
    /// list and a count of 0 then. rc is the result of the statement's
    /// setWhere (refused: that failure).
    template <class Row>
    int readListOrNone(MMRowStatement& statement, int rc, Row*& list, int& count, const char* operation);
    /// Reads the rows of Row's table whose column keyColumn holds one of keys
    /// into rows (emptied first; not indexed: MMRowMap::index), in one
    /// statement however many there are (the keys, each once, are bound as
    /// one in-list text that the database takes apart), ordered by orderBy
    /// (null: the key column): 0 (no row matching or no key given: rows stays
    /// empty), -1 on a database failure or with no memory (105).
    template <class Row>
    int readRowsByKeys(const char* keyColumn, std::vector<long long> keys, MMRowMap<Row>& rows, const char* operation,
                       DBtran* tran, const char* orderBy = nullptr);
    /// The same, each row read into one row and handed to each(row) in turn
    /// (what a list keeps of each: no row array is made). each may throw
    /// std::bad_alloc (105); when it returns a number, one other than 0 stops
    /// the read and is returned.
    template <class Row, class Each>
    int readEachByKeys(const char* keyColumn, std::vector<long long> keys, Each each, const char* operation,
                       DBtran* tran, const char* orderBy = nullptr);
    /// Reads every row of the statement into row, one after the other, after
    /// counting them (both statements in one read transaction, so they agree):
    /// begin(count) before the first row, then each(index, row) for each row in
    /// turn (index below count; a row beyond it, which one transaction never
    /// gives, is not read); what the caller keeps of a row it takes from there,
    /// so no row array is made. 0 at the end of the rows (none: begin(0) only);
    /// -1 on a database failure; begin or each may throw std::bad_alloc (105)
    /// or stop the read with a number other than 0, which is returned. tran:
    /// the statement's.
    template <class Row, class Begin, class Each>
    int readCounted(MMRowStatement& statement, Row& row, Begin begin, Each each, const char* operation, DBtran* tran);
    /// The same as readEachByKeys, reading only the columns of columns (the
    /// key column need not be one of them); each gets rows whose other fields
    /// are empty. columns not of Row's table: the bad-argument failure (-1,
    /// 103).
    template <class Row, class Each>
    int readEachByKeys(const MMColumns& columns, const char* keyColumn, std::vector<long long> keys, Each each,
                       const char* operation, DBtran* tran, const char* orderBy = nullptr);
    /// Reads every row of the statement into rows: the statement is made over
    /// rows.columns().layout() and bound to row, which each row passes
    /// through. 0 (no row is no failure here: rows stays empty), -1 on a
    /// database failure, with no memory (105), or (103) when the statement is
    /// not over those columns.
    template <class Row>
    int readPacked(MMRowStatement& statement, Row& row, MMPackedRows<Row>& rows, const char* operation);
    /// The rows of Row's table that where (null: every row) sets as the
    /// statement's condition, by orderBy (null: no order), read into rows as
    /// readPacked does.
    /// @code
    ///     return readPackedList(rows, "drivePoolId", kOp, tran,
    ///                           [&](MMRowStatement& st) { return st.setWhere("clientId = %d", clientId); });
    /// @endcode
    template <class Row>
    int readPackedList(MMPackedRows<Row>& rows, const char* orderBy, const char* operation, DBtran* tran,
                       const std::function<int(MMRowStatement&)>& where = nullptr);
    /// Reads the rows of a query of the table layer's own whose ?1 is the
    /// in-list text of keys (written "... IN (SELECT value FROM
    /// zq_inlist(?1))"), one after another into row through fields, each
    /// handed to each(row) as readEachByKeys does: 0 (no key given: no
    /// statement runs), -1 on a database failure. name names the statement in
    /// error texts.
    template <class Row, class Each>
    int readQueryByKeys(const char* name, const std::string& query, const MMJoinedFields& fields,
                        std::vector<long long> keys, Row& row, Each each, const char* operation, DBtran* tran);
    /// Reads the rows of a statement whose fetches go into row, handing each
    /// to each(row) in turn (see readEachByKeys): 0 at the end of the rows
    /// (none is no failure), -1 on a database failure.
    template <class Row, class Each> int readEach(DBtable& statement, const Row& row, Each each, const char* operation);
    /// readQueryByKeys for a query whose rows are two 32-bit numbers, named
    /// first and second (a key and what it names), each pair handed to
    /// each(first, second).
    int readIdPairsByKeys(const char* name, const std::string& query, std::vector<long long> keys,
                          const std::function<void(int first, int second)>& each, const char* operation, DBtran* tran);
    /// The in-list text of keys into text (empty when there is none; keys is
    /// left sorted, each once, as mmKeysInList leaves it): 0, or -1 when no
    /// memory was left (105).
    int keysText(std::vector<long long>& keys, std::string& text, const char* operation);
    /// Reads every row of the statement into blocks: 0, -1 on a database
    /// failure or with no memory (105) (no row is no failure here).
    template <class Row> int readBlocks(MMRowStatement& statement, MMRowBlocks<Row>& blocks, const char* operation);
    /// Reads the row of layout's table whose key column holds key into row:
    /// 0, or -1 (no row: database error 100; or a database failure).
    int readKeyedRow(const ZqRowLayout& layout, void* row, const char* keyColumn, int key, const char* operation,
                     DBtran* tran);
    /// Inserts row as a new row of layout's table whose identity column
    /// keyColumn the table fills; the row's key field then holds the new key.
    /// 0, or -1 on a database failure.
    int insertKeyedRow(const ZqRowLayout& layout, void* row, const char* keyColumn, const char* operation,
                       DBtran* tran);

    ///@{
    /// Sets one column of the row whose key column holds key (a text, bound as
    /// N'...', or a number): 0 when written, -1 with no row (database error
    /// 100) when no row has that key, -1 on a database failure. One statement
    /// (updateKeyedRow).
    int setColumnByKey(const ZqRowLayout& layout, const char* keyColumn, int key, const char* column, const char* text,
                       const char* operation, DBtran* tran);
    int setColumnByKey(const ZqRowLayout& layout, const char* keyColumn, int key, const char* column, int value,
                       const char* operation, DBtran* tran);
    ///@}
    /// The row of layout's table whose key column holds key, updated by update
    /// (a rowUpdate on the statement, whose condition is the key): 0 when a
    /// row changed, -1 with no row (database error 100) when none did, -1 on a
    /// database failure. One statement; no count before it.
    int updateKeyedRow(const ZqRowLayout& layout, const char* keyColumn, int key, const char* operation, DBtran* tran,
                       const std::function<int(MMRowStatement&)>& update);
    /// Deletes the row of layout's table whose key column holds key: 0 when a
    /// row went, -1 with no row (database error 100) when none matched, -1 on
    /// a database failure. One statement; no count before it.
    int deleteKeyedRow(const ZqRowLayout& layout, const char* keyColumn, int key, const char* operation, DBtran* tran);
    /// Deletes every row of layout's table whose column holds key: 0 also
    /// when none did, -1 on a database failure.
    int deleteRows(const ZqRowLayout& layout, const char* column, int key, const char* operation, DBtran* tran);
    /// Inserts row, every column as it holds it (a table whose key the caller
    /// gives): 0, or -1 on a database failure (a key taken included).
    int insertRow(const ZqRowLayout& layout, void* row, const char* operation, DBtran* tran);
    /// The result of a rowUpdate or rowDelete that just ran on statement (rc:
    /// its code): 0 when it changed a row, -1 with no row (database error 100)
    /// when it changed none, -1 on a database failure.
    /// @code
    ///     return changedOrNoRow(st, st.rowUpdate("Attribute = %d", attribute), kOp);
    /// @endcode
    int changedOrNoRow(DBtable& statement, int rc, const char* operation);
    /// Counts the rows that match the statement's condition: 0 with count set,
    /// or -1 with the database failure set.
    int countRows(MMRowStatement& statement, int& count, const char* operation);
    /// The statement's condition was refused (code: what setWhere returned):
    /// sets that database failure and returns -1.
    int whereFailed(MMRowStatement& statement, int code, const char* operation);
    /// Sets the error of a failed database call and returns -1: code
    /// MM_TABLE_ERR_DB, a text of the operation, dbCode, the statement's name
    /// (its table) and the database's diagnostic ("op: database error 19 on
    /// MMDrive: ..."), the database-error flag, and getDBError() dbCode (the
    /// busy code 5 for any of the engine's busy codes).
    int dbFailed(DBtable& statement, int dbCode, const char* operation);
    /// Sets the error of a unit of the object's own (DBtran::startUnit) that
    /// did not start or commit and returns -1: code MM_TABLE_ERR_DB, the text
    /// "op: database error <code>: <the database's diagnostic>", the
    /// database-error flag, and getDBError() code (the busy code 5 for any of
    /// the engine's busy codes).
    int unitFailed(DBtran& unit, int code, const char* operation);
    /// Sets the error of a read that found no row and returns -1: code
    /// MM_TABLE_ERR_DB, the text "op: no such row" (op: operation), getDBError() 100.
    int noRow(const char* operation);
    /// Sets the error of an unusable argument and returns -1: code
    /// MM_TABLE_ERR_ARGUMENT, the text "op: what" (operation, then what), getDBError() 0.
    int badArgument(const char* operation, const char* what);
    /// Sets the error of a failed allocation and returns -1: code
    /// MM_TABLE_ERR_MEMORY, the text "op: out of memory" (op: operation),
    /// getDBError() 0.
    int outOfMemory(const char* operation);

    /// The calling facade's debug log the object was built on.
    MMDebug& m_debug;

private:
    template <class Row, class Each>
    int readEachByKeysIn(const ZqRowLayout& layout, const char* keyColumn, std::vector<long long> keys, Each each,
                         const char* operation, DBtran* tran, const char* orderBy);
};

/// Holds a list that a list operation of a table class handed out and
/// releases it with DeleteList however the caller's scope ends. Rows whose
/// columns hold secrets wipe them in their own destructors.
/// @code
///     MMTableList<MMDrive_t> drives;
///     if (table.getList(drives.list, drives.count, tran) != 0) ...
/// @endcode
template <class Row> struct MMTableList {
    Row* list = nullptr; ///< the list (null: none), owned by this holder
    int count = 0;       ///< its number of rows

    MMTableList() = default;
    /// Releases the list (DeleteList).
    ~MMTableList() { MMTableBase::DeleteList(list, __FILE__, __LINE__); }
    MMTableList(const MMTableList&) = delete;
    MMTableList& operator=(const MMTableList&) = delete;

    /// The first row, for a range-based for (null with no list).
    Row* begin() const { return list; }
    /// One past the last row (null with no list).
    Row* end() const { return list != nullptr ? list + count : list; }
};

template <class Row>
inline int MMTableBase::readListOrNone(MMRowStatement& statement, int rc, Row*& list, int& count, const char* operation)
{
    list = nullptr;
    count = 0;
    if (rc != 0)
        return whereFailed(statement, rc, operation);
    if (readList(statement, list, count, operation) == 0)
        return 0;
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    resetError();
    return 0;
}

template <class Row>
inline int MMTableBase::readBlocks(MMRowStatement& statement, MMRowBlocks<Row>& blocks, const char* operation)
{
    try {
        for (;;) {
            statement.bindTo(&blocks.next());
            const int rc = getNextRow(&statement, nullptr);
            if (rc == 0) {
                blocks.commit();
                continue;
            }
            statement.bindTo(nullptr);
            if (rc != MM_DB_NO_ROW)
                return dbFailed(statement, rc, operation);
            return 0;
        }
    } catch (const std::bad_alloc&) {
        statement.bindTo(nullptr);
        statement.closeCursor();
        return outOfMemory(operation);
    }
}

template <class Row, class Begin, class Each>
inline int MMTableBase::readCounted(MMRowStatement& statement, Row& row, Begin begin, Each each, const char* operation,
                                    DBtran* tran)
{
    ZqReadScope reads(tran);
    int count = 0;
    if (countRows(statement, count, operation) != 0)
        return -1;
    statement.bindTo(&row);
    try {
        int stop = begin(count);
        for (int index = 0; stop == 0 && index < count; ++index) {
            const int rc = getNextRow(&statement, nullptr);
            if (rc == MM_DB_NO_ROW)
                break;
            if (rc != 0) {
                statement.bindTo(nullptr);
                return dbFailed(statement, rc, operation);
            }
            stop = each(index, static_cast<const Row&>(row));
        }
        statement.bindTo(nullptr);
        statement.closeCursor();
        return stop;
    } catch (const std::bad_alloc&) {
        statement.bindTo(nullptr);
        statement.closeCursor();
        return outOfMemory(operation);
    }
}

template <class Row>
inline int MMTableBase::readList(MMRowStatement& statement, Row*& list, int& count, const char* operation)
{
    list = nullptr;
    count = 0;
    MMRowBlocks<Row> blocks;
    if (readBlocks(statement, blocks, operation) != 0)
        return -1;
    if (blocks.size() == 0)
        return noRow(operation);
    try {
        count = blocks.size();
        list = blocks.release(statement.layout());
    } catch (const std::bad_alloc&) {
        count = 0;
        return outOfMemory(operation);
    }
    return 0;
}

/// The in-list text "(k1,k2,...)" of keys, each once; empty when there is none. keys is left sorted, each once.
inline std::string mmKeysInList(std::vector<long long>& keys)
{
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::string text;
    if (keys.empty())
        return text;
    text.reserve(keys.size() * 8 + 2);
    text += '(';
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0)
            text += ',';
        text += std::to_string(keys[i]);
    }
    text += ')';
    return text;
}

template <class Row>
inline int MMTableBase::readRowsByKeys(const char* keyColumn, std::vector<long long> keys, MMRowMap<Row>& rows,
                                       const char* operation, DBtran* tran, const char* orderBy)
{
    rows.rows.clear();
    std::string text;
    if (keysText(keys, text, operation) != 0)
        return -1;
    if (text.empty())
        return 0;
    MMRowStatement st(zqRowLayout(static_cast<const Row*>(nullptr)), nullptr, tran);
    st.setOrderBy(orderBy != nullptr ? orderBy : keyColumn);
    const int rc = st.setWhere("%s IN (SELECT value FROM zq_inlist('%s'))", keyColumn, text.c_str());
    if (rc != 0)
        return whereFailed(st, rc, operation);
    return readBlocks(st, rows.rows, operation);
}

template <class Row, class Each>
inline int MMTableBase::readEachByKeys(const char* keyColumn, std::vector<long long> keys, Each each,
                                       const char* operation, DBtran* tran, const char* orderBy)
{
    return readEachByKeysIn<Row>(zqRowLayout(static_cast<const Row*>(nullptr)), keyColumn, std::move(keys), each,
                                 operation, tran, orderBy);
}

template <class Row, class Each>
inline int MMTableBase::readEachByKeys(const MMColumns& columns, const char* keyColumn, std::vector<long long> keys,
                                       Each each, const char* operation, DBtran* tran, const char* orderBy)
{
    if (checkColumns<Row>(columns, operation) != 0)
        return -1;
    return readEachByKeysIn<Row>(columns.layout(), keyColumn, std::move(keys), each, operation, tran, orderBy);
}

template <class Row> inline int MMTableBase::checkColumns(const MMColumns& columns, const char* operation)
{
    if (columns.unknown() != nullptr || &columns.whole() != &zqRowLayout(static_cast<const Row*>(nullptr)))
        return badArgument(operation, "a column that the table does not have");
    return 0;
}

template <class Row>
inline int MMTableBase::readColumnsByKey(const MMColumns& columns, const std::string& query, long long key, Row& row,
                                         const char* operation, DBtran* tran)
{
    if (checkColumns<Row>(columns, operation) != 0)
        return -1;
    const ZqRowLayout& layout = columns.layout();
    MMQueryStatement st(layout.table, query, layout.fields, layout.count, &row, tran);
    st.bindInt(key);
    return readOne(st, operation);
}

template <class Row>
inline int MMTableBase::readPacked(MMRowStatement& statement, Row& row, MMPackedRows<Row>& rows, const char* operation)
{
    const MMColumns& columns = rows.columns();
    if (checkColumns<Row>(columns, operation) != 0)
        return -1;
    if (&statement.layout() != &columns.layout())
        return badArgument(operation, "a column that the table does not have");
    statement.bindTo(&row);
    try {
        for (;;) {
            const int rc = getNextRow(&statement, nullptr);
            if (rc == MM_DB_NO_ROW)
                return 0;
            if (rc != 0)
                return dbFailed(statement, rc, operation);
            rows.add(row);
        }
    } catch (const std::bad_alloc&) {
        statement.closeCursor();
        return outOfMemory(operation);
    }
}

template <class Row>
inline int MMTableBase::readPackedList(MMPackedRows<Row>& rows, const char* orderBy, const char* operation,
                                       DBtran* tran, const std::function<int(MMRowStatement&)>& where)
{
    Row row;
    MMRowStatement st(rows.columns().layout(), &row, tran);
    st.setOrderBy(orderBy);
    if (where) {
        const int rc = where(st);
        if (rc != 0)
            return whereFailed(st, rc, operation);
    }
    return readPacked(st, row, rows, operation);
}

template <class Row, class Each>
inline int MMTableBase::readEachByKeysIn(const ZqRowLayout& layout, const char* keyColumn, std::vector<long long> keys,
                                         Each each, const char* operation, DBtran* tran, const char* orderBy)
{
    std::string text;
    if (keysText(keys, text, operation) != 0)
        return -1;
    if (text.empty())
        return 0;
    Row row;
    MMRowStatement st(layout, &row, tran);
    st.setOrderBy(orderBy != nullptr ? orderBy : keyColumn);
    const int rc = st.setWhere("%s IN (SELECT value FROM zq_inlist('%s'))", keyColumn, text.c_str());
    if (rc != 0)
        return whereFailed(st, rc, operation);
    return readEach(st, row, each, operation);
}

template <class Row, class Each>
inline int MMTableBase::readEach(DBtable& statement, const Row& row, Each each, const char* operation)
{
    try {
        for (;;) {
            const int next = getNextRow(&statement, nullptr);
            if (next == MM_DB_NO_ROW)
                return 0;
            if (next != 0)
                return dbFailed(statement, next, operation);
            if constexpr (std::is_void<decltype(each(row))>::value) {
                each(row);
            } else {
                const int stop = each(row);
                if (stop != 0) {
                    statement.closeCursor();
                    return stop;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        statement.closeCursor();
        return outOfMemory(operation);
    }
}

template <class Row, class Each>
inline int MMTableBase::readQueryByKeys(const char* name, const std::string& query, const MMJoinedFields& fields,
                                        std::vector<long long> keys, Row& row, Each each, const char* operation,
                                        DBtran* tran)
{
    std::string text;
    if (keysText(keys, text, operation) != 0)
        return -1;
    if (text.empty())
        return 0;
    MMQueryStatement st(name, query, fields.fields(), fields.count(), &row, tran);
    st.bindText(text);
    return readEach(st, static_cast<const Row&>(row), each, operation);
}

ZQMMDB_API_END
