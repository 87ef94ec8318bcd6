// Shared machinery of the table classes (MMDriveTypeDB, MMConfigsDB, ...).
//
// A table class is one class per table of the table layer. An object is
// built on the calling facade's MMDebug, lives on the stack for one facade
// operation and is itself an MMS2BaseError: after a failed call its error
// code, text and database error number (getDBError) tell what went wrong.
//
// Rules every operation follows:
// - the optional DBtran* comes last (null: no transaction);
// - 0 on success; -1 on every failure of a database call, with the error
//   code MM_TABLE_ERR_DB, a text naming the operation and the database's
//   own diagnostic, and getDBError() giving the database code. A read that
//   finds no row is such a failure with getDBError() == 100 (a list read
//   that finds no row too: the list stays null and the count 0);
// - an argument that cannot be used (a null name) gives -1 with
//   MM_TABLE_ERR_ARGUMENT and getDBError() 0;
// - every argument is bound: conditions are printf-style texts written here,
//   whose conversions the database layer binds as parameters;
// - rows are read into the caller's row structure through the field table
//   that the generator writes for it (zqRowLayout), so no class repeats a
//   column list;
// - lists come back as a new[] array and a count through (T*& list,
//   int& count) and are released with DeleteList(list, file, line), which is
//   harmless on a null list and nulls the caller's pointer.
#pragma once

#include <functional>
#include <initializer_list>

#include "Db/DbgenSupport.h"
#include "db/DBtable.h"
#include "db/ZqReadScope.h"
#include "log/MMDebug.h"
#include "log/MMS2BaseError.h"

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

// Error codes of a failed table call (the database's own code is in
// getDBError()).
constexpr int MM_TABLE_ERR_DB = 259;       // a database call failed or found no row
constexpr int MM_TABLE_ERR_ARGUMENT = 103; // an argument that cannot be used
constexpr int MM_TABLE_ERR_MEMORY = 105;   // no memory for a list
constexpr int MM_DB_NO_ROW = 100;          // getDBError(): no (more) row

// Read statement over the SQLite table of a row structure, built from the
// row's field table: SELECT <columns> FROM <table> [WHERE ...] [ORDER BY ...].
class MMRowStatement : public DBtable {
public:
    // row: where fetched rows go (null: nowhere yet). tran: null or the
    // caller's transaction, which the statement joins.
    MMRowStatement(const ZqRowLayout& layout, void* row, DBtran* tran);
    ~MMRowStatement() override;

    // Fetches go into another row of the same structure from now on.
    void bindTo(void* row);
    const ZqRowLayout& layout() const { return m_layout; }

    void dataBindClearFirstTime() override;
    void dataBindClear() override;

private:
    const ZqRowLayout& m_layout;
    void* m_row;
};

// The fields of a structure that holds one row of each of several tables (a
// join read in one statement): each part's field table, moved by the part's
// place in the structure, one part after another, then single numbers. (Some
// columns of one row are an MMColumns, below.)
class MMJoinedFields {
public:
    // part lies inside whole; its fields follow those added before.
    template <class Whole, class Part> void add(const Whole& whole, const Part& part)
    {
        addLayout(
            zqRowLayout(&part),
            static_cast<std::size_t>(reinterpret_cast<const char*>(&part) - reinterpret_cast<const char*>(&whole)));
    }
    // A 32-bit number of whole, read from the column of that name.
    template <class Whole> void addInt(const Whole& whole, const std::int32_t& field, const char* column)
    {
        m_fields.push_back(
            {column,
             static_cast<std::size_t>(reinterpret_cast<const char*>(&field) - reinterpret_cast<const char*>(&whole)),
             ZqFieldKind::Int32, 0, false});
    }
    // A 64-bit number of whole, read from the column of that name.
    template <class Whole> void addInt64(const Whole& whole, const std::int64_t& field, const char* column)
    {
        m_fields.push_back(
            {column,
             static_cast<std::size_t>(reinterpret_cast<const char*>(&field) - reinterpret_cast<const char*>(&whole)),
             ZqFieldKind::Int64, 0, false});
    }
    const ZqRowField* fields() const { return m_fields.data(); }
    int count() const { return static_cast<int>(m_fields.size()); }

private:
    void addLayout(const ZqRowLayout& layout, std::size_t at);
    std::vector<ZqRowField> m_fields;
};

// The columns of layout as a select list of the table named alias in a join:
// alias."Column1", alias."Column2", ...
std::string mmQualifiedColumns(const ZqRowLayout& layout, const char* alias);

// Read statement of a query of the table layer's own (a join that reads
// several tables' rows at once): its result columns fill fields in order
// into row; numbers given with bindInt are its ?1..?N. name names the
// statement in error texts (its first table).
class MMQueryStatement : public DBtable {
public:
    MMQueryStatement(const char* name, const std::string& query, const ZqRowField* fields, int count, void* row,
                     DBtran* tran);
    ~MMQueryStatement() override;

    void bindInt(long long value);
    void bindText(const std::string& value);
    void dataBindClearFirstTime() override;
    void dataBindClear() override;

private:
    const ZqRowField* m_fields;
    int m_count;
    void* m_row;
};

// Moves the fields of one row into another of the same structure, field by
// field after its layout: numbers and sized texts copied, heap texts handed
// over (the source's pointer left null, the target's old text freed).
void mmMoveRowFields(const ZqRowLayout& layout, void* to, void* from);

// Rows read one after another into blocks that never move, so a long list
// is never copied as it grows. Blocks are sized by bytes rather than rows:
// the first holds up to 16 rows in at most 16 KB (one row when a row is
// wider), each next one twice the rows of the one before, up to 1 MB (and
// at least one row), so a few rows of a table whose rows are declared some
// 40 KB wide make a few rows, not a block of sixteen.
template <class Row> class MMRowBlocks {
public:
    static constexpr std::size_t kFirstBytes = 16 * 1024;
    static constexpr std::size_t kMostBytes = 1024 * 1024;
    static constexpr int kFirstRows =
        sizeof(Row) >= kFirstBytes ? 1 : static_cast<int>(std::min<std::size_t>(16, kFirstBytes / sizeof(Row)));
    static constexpr int kMostRows =
        sizeof(Row) * kFirstRows >= kMostBytes ? kFirstRows : static_cast<int>(kMostBytes / sizeof(Row));

    int size() const { return m_used; }
    // A fresh row at the end (throws std::bad_alloc); kept by commit().
    Row& next()
    {
        if (m_used == m_capacity) {
            const int rows =
                m_blocks.empty() ? kFirstRows : std::min(kMostRows, 2 * (m_capacity - m_starts.back()));
            m_blocks.emplace_back(new Row[rows]);
            m_starts.push_back(m_capacity);
            m_capacity += rows;
        }
        return m_blocks.back()[m_used - m_starts.back()];
    }
    void commit() { ++m_used; }
    // Row i (0 <= i < size()).
    const Row& at(int i) const
    {
        const std::size_t b =
            static_cast<std::size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), i) - m_starts.begin()) - 1;
        return m_blocks[b][i - m_starts[b]];
    }
    Row& at(int i) { return const_cast<Row&>(static_cast<const MMRowBlocks&>(*this).at(i)); }
    template <class Each> void each(Each each) const
    {
        for (std::size_t b = 0; b < m_blocks.size(); ++b) {
            const int end = b + 1 < m_blocks.size() ? m_starts[b + 1] : m_used;
            for (int i = m_starts[b]; i < end; ++i)
                each(m_blocks[b][i - m_starts[b]]);
        }
    }
    // The rows as one new[] array of exactly their number (the first block
    // as it is when they fit in it), the blocks emptied as their rows move.
    // Throws std::bad_alloc (the rows then stay here).
    Row* release(const ZqRowLayout& layout)
    {
        if (m_used == 0)
            return nullptr;
        if (m_blocks.size() == 1) {
            Row* rows = m_blocks.front().release();
            clear();
            return rows;
        }
        std::unique_ptr<Row[]> rows(new Row[m_used]);
        for (std::size_t b = 0; b < m_blocks.size(); ++b) {
            const int end = b + 1 < m_blocks.size() ? m_starts[b + 1] : m_used;
            for (int i = m_starts[b]; i < end; ++i)
                mmMoveRowFields(layout, &rows[i], &m_blocks[b][i - m_starts[b]]);
            m_blocks[b].reset();
        }
        clear();
        return rows.release();
    }
    void clear()
    {
        m_blocks.clear();
        m_starts.clear();
        m_used = 0;
        m_capacity = 0;
    }

private:
    std::vector<std::unique_ptr<Row[]>> m_blocks;
    std::vector<int> m_starts; // index of each block's first row
    int m_capacity = 0;
    int m_used = 0;
};

// Rows of one table read for a whole list at once and found by a key of
// theirs: a list operation looks its entries' rows up here rather than
// reading each with a statement of its own.
//     MMRowMap<MMMasterPool_t> masters;
//     if (table.getListByIds(ids, masters) == 0)
//         masters.index([](const MMMasterPool_t& r) { return r.MasterPoolId; });
//     const MMMasterPool_t* master = masters.find(pool.masterPoolId);
template <class Row> class MMRowMap {
public:
    MMRowBlocks<Row> rows;

    // Indexes the rows by key(row); of rows with one key the first wins.
    // Throws std::bad_alloc.
    template <class Key> void index(Key key)
    {
        m_index.clear();
        m_index.reserve(static_cast<std::size_t>(rows.size()));
        rows.each([&](const Row& row) { m_index.emplace(static_cast<long long>(key(row)), &row); });
    }
    // The row of key, or null.
    const Row* find(long long key) const
    {
        const auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<long long, const Row*> m_index;
};

// The hooks of a table's counted list (MMTableBase::readCounted):
// begin(count) before the first row, each(index, row) for each row.
using MMListBegin = std::function<int(int)>;
template <class Row> using MMListEach = std::function<int(int, const Row&)>;

// Some columns of a table's row structure: the layout of a read that fills
// only them (the row's other fields keep what they hold), for a list that
// takes a few columns of a wide row, or a query of a table class's own that
// reads only what its caller takes of a row (readColumnsByKey; its select
// list is layout().columnList). Names match without regard to case and keep
// the whole row's order. Made once where it is used (a static of the
// function): statements keep their text by it.
//     static const MMColumns kHosts(zqRowLayout(static_cast<const APP_Client_t*>(nullptr)), {"id", "net_hostname"});
class MMColumns {
public:
    MMColumns(const ZqRowLayout& whole, std::initializer_list<const char*> columns);
    MMColumns(const MMColumns&) = delete;
    MMColumns& operator=(const MMColumns&) = delete;

    // The columns named, in the order of the whole row's.
    const ZqRowLayout& layout() const { return m_layout; }
    // The layout of the whole row.
    const ZqRowLayout& whole() const { return m_whole; }
    // A name given that the row does not have (null: none); a read over
    // these columns then fails as a bad argument.
    const char* unknown() const { return m_unknown; }

private:
    const ZqRowLayout& m_whole;
    std::vector<ZqRowField> m_fields;
    std::string m_columnList;
    const char* m_unknown = nullptr;
    ZqRowLayout m_layout;
};

// Rows of one table kept for a list with only some columns (an MMColumns'),
// packed one after another (numbers as they are, texts at their length) in
// blocks that never move (1 KB, growing to 64 KB): a long list keeps the few bytes a row
// its entries take rather than whole rows of some KB each. Secret columns are
// wiped when the rows go.
class MMPackedStore {
public:
    explicit MMPackedStore(const MMColumns& columns) : m_columns(columns) { }
    ~MMPackedStore() { clear(); }
    MMPackedStore(const MMPackedStore&) = delete;
    MMPackedStore& operator=(const MMPackedStore&) = delete;

    const MMColumns& columns() const { return m_columns; }
    int size() const { return static_cast<int>(m_starts.size()); }
    // Packs the columns' fields of row at the end (throws std::bad_alloc).
    void add(const void* row);
    // Writes the columns' fields of stored row i (0 <= i < size()) into row;
    // its other fields are left as they are (throws std::bad_alloc for a
    // heap text).
    void get(int i, void* row) const;
    void clear();

private:
    const MMColumns& m_columns;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<std::size_t> m_blockSizes;
    std::vector<const char*> m_starts; // where each row begins
    std::size_t m_used = 0;            // bytes used of the last block
};

template <class Row> class MMPackedRows : public MMPackedStore {
public:
    explicit MMPackedRows(const MMColumns& columns) : MMPackedStore(columns) { }
    void add(const Row& row) { MMPackedStore::add(&row); }
    void get(int i, Row& row) const { MMPackedStore::get(i, &row); }
};

class MMTableBase : public MMS2BaseError {
public:
    explicit MMTableBase(MMDebug& debug) : m_debug(debug) { }
    ~MMTableBase() override = default;
    MMTableBase(const MMTableBase&) = delete;
    MMTableBase& operator=(const MMTableBase&) = delete;

    // Releases a list that a list operation handed out and nulls the
    // caller's pointer; null and a second call do nothing. file and line
    // name the caller (kept for the signature the services use).
    template <class Row> static void DeleteList(Row*& list, const char* file, int line)
    {
        (void)file;
        (void)line;
        delete[] list;
        list = nullptr;
    }

protected:
    // Reads the first row of the statement into its bound row. 0; -1 (no
    // row: database error 100).
    int readOne(DBtable& statement, const char* operation);
    // Reads the first row of a query of the table class's own whose ?1 is key
    // into the fields of columns of row (readOne; its other fields keep what
    // they hold). The query selects columns.layout().columnList, in that
    // order; error texts name the statement by its table.
    template <class Row>
    int readColumnsByKey(const MMColumns& columns, const std::string& query, long long key, Row& row,
                         const char* operation, DBtran* tran);
    // 0 when columns are all columns of Row's table; else the bad-argument
    // failure (-1).
    template <class Row> int checkColumns(const MMColumns& columns, const char* operation);

    // Reads every row of the statement into a new array. 0 with the list and
    // its count; -1 with a null list and a count of 0 (no row: database
    // error 100).
    template <class Row> int readList(MMRowStatement& statement, Row*& list, int& count, const char* operation);
    // The same for a list read where no row is no failure: 0 with a null
    // list and a count of 0 then. rc is the result of the statement's
    // setWhere (refused: that failure).
    template <class Row>
    int readListOrNone(MMRowStatement& statement, int rc, Row*& list, int& count, const char* operation);
    // Reads the rows of Row's table whose column keyColumn holds one of keys
    // into rows, in one statement however many there are (the keys are bound
    // as one in-list text that the database takes apart), ordered by orderBy
    // (null: the key column): 0 (no row matching
    // or no key given: rows stays empty), -1 on a database failure.
    template <class Row>
    int readRowsByKeys(const char* keyColumn, std::vector<long long> keys, MMRowMap<Row>& rows, const char* operation,
                       DBtran* tran, const char* orderBy = nullptr);
    // The same, each row read into one row and handed to each(row) in turn
    // (what a list keeps of each: no row array is made). each may throw
    // std::bad_alloc (105); when it returns a number, one other than 0 stops
    // the read and is returned.
    template <class Row, class Each>
    int readEachByKeys(const char* keyColumn, std::vector<long long> keys, Each each, const char* operation,
                       DBtran* tran, const char* orderBy = nullptr);
    // Reads every row of the statement into row, one after the other, after
    // counting them (both statements in one read transaction, so they agree):
    // begin(count) before the first row, then each(index, row) for each row in
    // turn (index below count; a row beyond it, which one transaction never
    // gives, is not read); what the caller keeps of a row it takes from there,
    // so no row array is made. 0 at the end of the rows (none: begin(0) only);
    // -1 on a database failure; begin or each may throw std::bad_alloc (105)
    // or stop the read with a number other than 0, which is returned. tran:
    // the statement's.
    template <class Row, class Begin, class Each>
    int readCounted(MMRowStatement& statement, Row& row, Begin begin, Each each, const char* operation, DBtran* tran);
    // The same, reading only the columns of columns (the key column need
    // not be one of them); each gets rows whose other fields are empty.
    template <class Row, class Each>
    int readEachByKeys(const MMColumns& columns, const char* keyColumn, std::vector<long long> keys, Each each,
                       const char* operation, DBtran* tran, const char* orderBy = nullptr);
    // Reads every row of the statement into rows: the statement is made over
    // rows.columns().layout() and bound to row, which each row passes
    // through. 0 (no row is no failure here: rows stays empty), -1 on a
    // database failure.
    template <class Row>
    int readPacked(MMRowStatement& statement, Row& row, MMPackedRows<Row>& rows, const char* operation);
    // The rows of Row's table that where (null: every row) sets as the
    // statement's condition, by orderBy, read into rows as readPacked does.
    //     return readPackedList(rows, "drivePoolId", kOp, tran,
    //                           [&](MMRowStatement& st) { return st.setWhere("clientId = %d", clientId); });
    template <class Row>
    int readPackedList(MMPackedRows<Row>& rows, const char* orderBy, const char* operation, DBtran* tran,
                       const std::function<int(MMRowStatement&)>& where = nullptr);
    // Reads the rows of a query of the table layer's own whose ?1 is the
    // in-list text of keys (written "... IN (SELECT value FROM
    // zq_inlist(?1))"), one after another into row through fields, each
    // handed to each(row) as readEachByKeys does: 0 (no key given: no
    // statement runs), -1 on a database failure. name names the statement in
    // error texts.
    template <class Row, class Each>
    int readQueryByKeys(const char* name, const std::string& query, const MMJoinedFields& fields,
                        std::vector<long long> keys, Row& row, Each each, const char* operation, DBtran* tran);
    // Reads the rows of a statement whose fetches go into row, handing each
    // to each(row) in turn (see readEachByKeys): 0 at the end of the rows
    // (none is no failure), -1 on a database failure.
    template <class Row, class Each> int readEach(DBtable& statement, const Row& row, Each each, const char* operation);
    // readQueryByKeys for a query whose rows are two 32-bit numbers, named
    // first and second (a key and what it names), each pair handed to
    // each(first, second).
    int readIdPairsByKeys(const char* name, const std::string& query, std::vector<long long> keys,
                          const std::function<void(int first, int second)>& each, const char* operation, DBtran* tran);
    // The in-list text of keys into text (empty when there is none): 0, or -1
    // when no memory was left.
    int keysText(std::vector<long long>& keys, std::string& text, const char* operation);
    // Reads every row of the statement into blocks: 0, -1 on a database
    // failure (no row is no failure here).
    template <class Row> int readBlocks(MMRowStatement& statement, MMRowBlocks<Row>& blocks, const char* operation);
    // Reads the row of layout's table whose key column holds key into row:
    // 0, or -1 (no row: database error 100).
    int readKeyedRow(const ZqRowLayout& layout, void* row, const char* keyColumn, int key, const char* operation,
                     DBtran* tran);
    // Inserts row as a new row of layout's table whose identity column
    // keyColumn the table fills; the row's key field then holds the new key.
    int insertKeyedRow(const ZqRowLayout& layout, void* row, const char* keyColumn, const char* operation,
                       DBtran* tran);

    // Sets one column of the row whose key column holds key (a text, bound as
    // N'...', or a number): 0 when written, -1 with no row (database error
    // 100) when no row has that key, -1 on a database failure.
    int setColumnByKey(const ZqRowLayout& layout, const char* keyColumn, int key, const char* column, const char* text,
                       const char* operation, DBtran* tran);
    int setColumnByKey(const ZqRowLayout& layout, const char* keyColumn, int key, const char* column, int value,
                       const char* operation, DBtran* tran);
    // The row of layout's table whose key column holds key, updated by update
    // (a rowUpdate on the statement, whose condition is the key): 0 when a
    // row changed, -1 with no row (database error 100) when none did, -1 on a
    // database failure. One statement; no count before it.
    int updateKeyedRow(const ZqRowLayout& layout, const char* keyColumn, int key, const char* operation, DBtran* tran,
                       const std::function<int(MMRowStatement&)>& update);
    // Deletes the row of layout's table whose key column holds key: 0 when a
    // row went, -1 with no row (database error 100) when none matched, -1 on
    // a database failure. One statement; no count before it.
    int deleteKeyedRow(const ZqRowLayout& layout, const char* keyColumn, int key, const char* operation, DBtran* tran);
    // Deletes every row of layout's table whose column holds key: 0 also
    // when none did, -1 on a database failure.
    int deleteRows(const ZqRowLayout& layout, const char* column, int key, const char* operation, DBtran* tran);
    // Inserts row, every column as it holds it (a table whose key the caller
    // gives): 0, or -1 on a database failure (a key taken included).
    int insertRow(const ZqRowLayout& layout, void* row, const char* operation, DBtran* tran);
    // The result of a rowUpdate or rowDelete that just ran on statement (rc:
    // its code): 0 when it changed a row, -1 with no row (database error 100)
    // when it changed none, -1 on a database failure.
    //     return changedOrNoRow(st, st.rowUpdate("Attribute = %d", attribute), kOp);
    int changedOrNoRow(DBtable& statement, int rc, const char* operation);
    // Counts the rows that match the statement's condition: 0 with count set,
    // or -1 with the database failure set.
    int countRows(MMRowStatement& statement, int& count, const char* operation);
    // The statement's condition was refused (code set by setWhere).
    int whereFailed(MMRowStatement& statement, int code, const char* operation);
    // Sets the error of a failed database call and returns -1.
    int dbFailed(DBtable& statement, int dbCode, const char* operation);
    // Sets the error of a read that found no row and returns -1.
    int noRow(const char* operation);
    // Sets the error of an unusable argument and returns -1.
    int badArgument(const char* operation, const char* what);
    // Sets the error of a failed allocation and returns -1.
    int outOfMemory(const char* operation);

    MMDebug& m_debug;

private:
    template <class Row, class Each>
    int readEachByKeysIn(const ZqRowLayout& layout, const char* keyColumn, std::vector<long long> keys, Each each,
                         const char* operation, DBtran* tran, const char* orderBy);
};

// Holds a list that a list operation of a table class handed out and
// releases it with DeleteList however the caller's scope ends. Rows whose
// columns hold secrets wipe them in their own destructors.
//     MMTableList<MMDrive_t> drives;
//     if (table.getList(drives.list, drives.count, tran) != 0) ...
template <class Row> struct MMTableList {
    Row* list = nullptr;
    int count = 0;

    MMTableList() = default;
    ~MMTableList() { MMTableBase::DeleteList(list, __FILE__, __LINE__); }
    MMTableList(const MMTableList&) = delete;
    MMTableList& operator=(const MMTableList&) = delete;

    Row* begin() const { return list; }
    Row* end() const { return list != nullptr ? list + count : list; }
};

template <class Row>
int MMTableBase::readListOrNone(MMRowStatement& statement, int rc, Row*& list, int& count, const char* operation)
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
int MMTableBase::readBlocks(MMRowStatement& statement, MMRowBlocks<Row>& blocks, const char* operation)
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
int MMTableBase::readCounted(MMRowStatement& statement, Row& row, Begin begin, Each each, const char* operation,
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

template <class Row> int MMTableBase::readList(MMRowStatement& statement, Row*& list, int& count, const char* operation)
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

// The in-list text "(k1,k2,...)" of keys, each once; empty when there is none.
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
int MMTableBase::readRowsByKeys(const char* keyColumn, std::vector<long long> keys, MMRowMap<Row>& rows,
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
int MMTableBase::readEachByKeys(const char* keyColumn, std::vector<long long> keys, Each each, const char* operation,
                                DBtran* tran, const char* orderBy)
{
    return readEachByKeysIn<Row>(zqRowLayout(static_cast<const Row*>(nullptr)), keyColumn, std::move(keys), each,
                                 operation, tran, orderBy);
}

template <class Row, class Each>
int MMTableBase::readEachByKeys(const MMColumns& columns, const char* keyColumn, std::vector<long long> keys, Each each,
                                const char* operation, DBtran* tran, const char* orderBy)
{
    if (checkColumns<Row>(columns, operation) != 0)
        return -1;
    return readEachByKeysIn<Row>(columns.layout(), keyColumn, std::move(keys), each, operation, tran, orderBy);
}

template <class Row> int MMTableBase::checkColumns(const MMColumns& columns, const char* operation)
{
    if (columns.unknown() != nullptr || &columns.whole() != &zqRowLayout(static_cast<const Row*>(nullptr)))
        return badArgument(operation, "a column that the table does not have");
    return 0;
}

template <class Row>
int MMTableBase::readColumnsByKey(const MMColumns& columns, const std::string& query, long long key, Row& row,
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
int MMTableBase::readPacked(MMRowStatement& statement, Row& row, MMPackedRows<Row>& rows, const char* operation)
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
int MMTableBase::readPackedList(MMPackedRows<Row>& rows, const char* orderBy, const char* operation, DBtran* tran,
                                const std::function<int(MMRowStatement&)>& where)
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
int MMTableBase::readEachByKeysIn(const ZqRowLayout& layout, const char* keyColumn, std::vector<long long> keys,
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
int MMTableBase::readEach(DBtable& statement, const Row& row, Each each, const char* operation)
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
int MMTableBase::readQueryByKeys(const char* name, const std::string& query, const MMJoinedFields& fields,
                                 std::vector<long long> keys, Row& row, Each each, const char* operation, DBtran* tran)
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
