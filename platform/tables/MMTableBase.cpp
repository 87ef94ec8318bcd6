/*
 * Implements the table layer's statements, its row storage and MMTableBase's shared read, write
 * and error paths. MMRowStatement and MMQueryStatement bind a row's fields, or a join's field
 * list, to a DBtable and join the caller's transaction. MMJoinedFields and mmQualifiedColumns
 * build the fields and the select list of a join. MMColumns picks a subset of a layout's columns,
 * and MMPackedStore packs rows into byte blocks by that subset. The MMTableBase helpers each run
 * one statement and report failure as -1 through dbFailed, unitFailed, noRow, badArgument or
 * outOfMemory, which set the error text and code that callers read.
 */
#include "tables/MMTableBase.h"
#include "db/ZqFailureRule.h"
#include "tables/MMKeyedInsert.h"

#include "db/ZQDBDataType.h"
#include "db/ZqDbFailure.h"
#include "sys/FXLocks.h"
#include "sys/ZqString.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------- MMRowStatement

MMRowStatement::MMRowStatement(const ZqRowLayout& layout, void* row, DBtran* tran)
    : DBtable(layout.table, 0, tran), m_layout(layout), m_row(row)
{
    // The DBtable builds its SELECT from the table name and this column list, whereas the query
    // statement uses header type 3 with a text of its own.
    m_headerType = 1;
    m_columnList = layout.columnList;
    // The fields are bound now, so a statement built with a row can fetch without a later bindTo.
    dataBindClearFirstTime();
    if (tran != nullptr) {
        // Joining the transaction is done under DBtable's shared critical section.
        zqdbgen::ScopedLock<FXCriticalSection> registration(DBtable::DBCriticalSection);
        // An exception from addObject is caught and logged rather than leaving the constructor.
        try {
            tran->addObject(this);
        } catch (...) {
            // The statement now refuses to run (it is not part of the
            // caller's transaction); its first call reports that.
            log_error(ZQ_FILE, __LINE__, "%s: the statement could not join its transaction", layout.table);
        }
    }
}

// Unbinding means the DBtable keeps no pointer into the row once the statement is gone.
MMRowStatement::~MMRowStatement() { dataBindClear(); }

void MMRowStatement::bindTo(void* row)
{
    m_row = row;
    // The binding is made from m_row, so it must be redone for fetches to reach the new row.
    dataBindClearFirstTime();
}

void MMRowStatement::dataBindClearFirstTime()
{
    // A null row binds an empty field list, so fetches have nowhere to store values.
    if (m_row)
        bindRowFields(m_layout.fields, m_layout.count, m_row);
    else
        bindRowFields(nullptr, 0, nullptr);
}

void MMRowStatement::dataBindClear() { bindRowFields(nullptr, 0, nullptr); }

// ---------------------------------------------------------------- joined reads

void MMJoinedFields::addLayout(const ZqRowLayout& layout, std::size_t at)
{
    // Each field keeps its kind and column, but its offset moves from the part's start to the
    // whole's. For example, a part at byte 40 turns a field at offset 8 into 48.
    for (int i = 0; i < layout.count; ++i) {
        ZqRowField field = layout.fields[i];
        field.offset += at;
        m_fields.push_back(field);
    }
}

std::string mmQualifiedColumns(const ZqRowLayout& layout, const char* alias)
{
    std::string out;
    // For example, fields Id and Name with alias m give m."Id", m."Name"; an empty layout gives an
    // empty string.
    for (int i = 0; i < layout.count; ++i) {
        if (i > 0)
            out += ", ";
        out += alias;
        out += ".\"";
        out += layout.fields[i].column;
        out += '"';
    }
    return out;
}

MMQueryStatement::MMQueryStatement(const char* name, const std::string& query, const ZqRowField* fields, int count,
                                   void* row, DBtran* tran)
    : DBtable(name, 0, tran), m_fields(fields), m_count(count), m_row(row)
{
    // The DBtable runs the given query text instead of building a SELECT from columns.
    m_headerType = 3;
    setCursorQuery(query.c_str());
    dataBindClearFirstTime();
    if (tran != nullptr) {
        zqdbgen::ScopedLock<FXCriticalSection> registration(DBtable::DBCriticalSection);
        try {
            tran->addObject(this);
        } catch (...) {
            // It then refuses to run, as a table statement does.
            log_error(ZQ_FILE, __LINE__, "%s: the statement could not join its transaction", name);
        }
    }
}

MMQueryStatement::~MMQueryStatement() { dataBindClear(); }

void MMQueryStatement::bindInt(long long value)
{
    // Each call adds the next input, so the order of the bindInt and bindText calls decides which
    // ?N each value fills.
    BindInput(new ZQDBInt64(value));
    m_inputsBound = true;
}

void MMQueryStatement::bindText(const std::string& value)
{
    BindInput(new ZQDB_string(value));
    m_inputsBound = true;
}

void MMQueryStatement::dataBindClearFirstTime() { bindRowFields(m_fields, m_count, m_row); }

void MMQueryStatement::dataBindClear() { bindRowFields(nullptr, 0, nullptr); }

void mmMoveRowFields(const ZqRowLayout& layout, void* to, void* from)
{
    char* dst = static_cast<char*>(to);
    char* src = static_cast<char*>(from);
    for (int i = 0; i < layout.count; ++i) {
        const ZqRowField& f = layout.fields[i];
        std::size_t size = 0;
        // Plain fields are copied by the byte size of their kind. A fixed text copies its whole
        // declared width.
        switch (f.kind) {
        case ZqFieldKind::Int32:
        case ZqFieldKind::Float32: size = 4; break;
        case ZqFieldKind::Int64: size = 8; break;
        case ZqFieldKind::FixedText: size = f.width > 0 ? static_cast<std::size_t>(f.width) : 0; break;
        case ZqFieldKind::DateTime: size = sizeof(DB_DATETIME); break;
        // A heap text moves its pointer: the target's old text is freed, the target takes the
        // source's pointer, and the source is set to null so only one row owns the text.
        case ZqFieldKind::HeapText: {
            char* old = nullptr;
            char* text = nullptr;
            std::memcpy(&old, dst + f.offset, sizeof old);
            std::memcpy(&text, src + f.offset, sizeof text);
            if (f.secret)
                zqWipeAndDelete(old);
            else
                delete[] old;
            std::memcpy(dst + f.offset, &text, sizeof text);
            text = nullptr;
            std::memcpy(src + f.offset, &text, sizeof text);
            continue;
        }
        }
        // A size of 0, such as a fixed text without a width, copies nothing.
        if (size)
            std::memcpy(dst + f.offset, src + f.offset, size);
    }
}

// ---------------------------------------------------------------- column subsets

MMColumns::MMColumns(const ZqRowLayout& whole, std::initializer_list<const char*> columns) : m_whole(whole)
{
    // This first pass keeps only the first requested name that matches no column of whole,
    // compared without case.
    for (const char* name : columns) {
        bool found = false;
        for (int i = 0; i < whole.count && !found; ++i)
            found = whole.fields[i].column != nullptr && strcasecmp(whole.fields[i].column, name) == 0;
        if (!found && m_unknown == nullptr)
            m_unknown = name;
    }
    // This pass walks whole's fields, so the subset keeps the table's column order rather than the
    // order the names were given; a name listed twice still adds its field once.
    for (int i = 0; i < whole.count; ++i) {
        const ZqRowField& field = whole.fields[i];
        for (const char* name : columns) {
            if (field.column == nullptr || strcasecmp(field.column, name) != 0)
                continue;
            m_fields.push_back(field);
            if (!m_columnList.empty())
                m_columnList += ", ";
            m_columnList += field.column;
            break;
        }
    }
    // m_layout points into this object's m_columnList and m_fields.
    m_layout = ZqRowLayout {whole.table, m_columnList.c_str(), m_fields.data(), static_cast<int>(m_fields.size())};
}

namespace {

// Packed blocks start at 1 KB and double up to 64 KB.
constexpr std::size_t kPackFirstBlockBytes = 1024;
constexpr std::size_t kPackBlockBytes = 64 * 1024;
// This is the length mark of a null heap text, which keeps it apart from an empty text whose mark
// is 0.
constexpr std::uint32_t kNullText = 0xFFFFFFFFu;

// Gives the packed size of a non-text field. Texts give 0, since their bytes come from a mark and
// a length.
std::size_t fixedSize(const ZqRowField& f)
{
    switch (f.kind) {
    case ZqFieldKind::Int32:
    case ZqFieldKind::Float32: return 4;
    case ZqFieldKind::Int64: return 8;
    case ZqFieldKind::DateTime: return sizeof(DB_DATETIME);
    case ZqFieldKind::FixedText:
    case ZqFieldKind::HeapText: return 0;
    }
    return 0;
}

// The text of a text field of row and its length (null: a heap text that is null).
const char* fieldText(const ZqRowField& f, const char* row, std::size_t& length)
{
    const char* text = nullptr;
    if (f.kind == ZqFieldKind::FixedText) {
        text = row + f.offset;
        // A fixed text is read up to its first NUL, but at most width - 1 bytes; for example,
        // width 8 with no NUL gives length 7, so it fits back with a terminator.
        length = f.width > 0 ? strnlen(text, static_cast<std::size_t>(f.width) - 1) : 0;
        return text;
    }
    // A heap text is a char pointer stored in the row, and memcpy reads it without assuming
    // alignment.
    std::memcpy(&text, row + f.offset, sizeof text);
    length = text != nullptr ? std::strlen(text) : 0;
    return text;
}

} // namespace

void MMPackedStore::add(const void* row)
{
    const ZqRowLayout& layout = m_columns.layout();
    const char* src = static_cast<const char*>(row);
    std::size_t bytes = 0;
    // This pass sizes the packed row: each non-text field's bytes, plus a 4-byte mark and the text
    // bytes for each text. For example, an Int32 and the text "abc" take 4 + 4 + 3 = 11 bytes.
    for (int i = 0; i < layout.count; ++i) {
        const ZqRowField& f = layout.fields[i];
        std::size_t length = 0;
        bytes += fixedSize(f);
        if (f.kind == ZqFieldKind::FixedText || f.kind == ZqFieldKind::HeapText) {
            fieldText(f, src, length);
            bytes += sizeof(std::uint32_t) + length;
        }
    }
    // Growing m_starts before a block is allocated keeps the push_back below from reallocating
    // once m_used has moved.
    if (m_starts.size() == m_starts.capacity()) // the row's place before its bytes
        m_starts.reserve(std::max<std::size_t>(16, m_starts.capacity() * 2));
    // A new block is started when the row does not fit in the rest of the last one; that rest
    // stays unused.
    if (m_blocks.empty() || m_used + bytes > m_blockSizes.back()) {
        // Blocks grow from 1 KB to 64 KB, so a short list takes little.
        const std::size_t grown = m_blocks.empty() ? kPackFirstBlockBytes : m_blockSizes.back() * 2;
        // A row larger than the grown size gets a block of exactly its bytes. Otherwise the sizes
        // go 1 KB, 2 KB, 4 KB and so on up to 64 KB.
        const std::size_t size = std::max(bytes, std::min(grown, kPackBlockBytes));
        m_blocks.emplace_back(new char[size]);
        m_blockSizes.push_back(size);
        // m_used is the offset within the last block, not a total across blocks.
        m_used = 0;
    }
    char* out = m_blocks.back().get() + m_used;
    m_starts.push_back(out);
    m_used += bytes;
    for (int i = 0; i < layout.count; ++i) {
        const ZqRowField& f = layout.fields[i];
        if (f.kind != ZqFieldKind::FixedText && f.kind != ZqFieldKind::HeapText) {
            const std::size_t size = fixedSize(f);
            std::memcpy(out, src + f.offset, size);
            out += size;
            continue;
        }
        std::size_t length = 0;
        const char* text = fieldText(f, src, length);
        // The mark is the length, or kNullText for a null heap text; a fixed text is never null
        // here.
        const std::uint32_t mark = text == nullptr ? kNullText : static_cast<std::uint32_t>(length);
        std::memcpy(out, &mark, sizeof mark);
        out += sizeof mark;
        if (length > 0)
            std::memcpy(out, text, length);
        out += length;
    }
}

void MMPackedStore::get(int index, void* row) const
{
    const ZqRowLayout& layout = m_columns.layout();
    // index must be below the number of rows added.
    const char* in = m_starts[static_cast<std::size_t>(index)];
    char* dst = static_cast<char*>(row);
    for (int i = 0; i < layout.count; ++i) {
        const ZqRowField& f = layout.fields[i];
        if (f.kind != ZqFieldKind::FixedText && f.kind != ZqFieldKind::HeapText) {
            const std::size_t size = fixedSize(f);
            std::memcpy(dst + f.offset, in, size);
            in += size;
            continue;
        }
        std::uint32_t mark = 0;
        std::memcpy(&mark, in, sizeof mark);
        in += sizeof mark;
        const std::size_t length = mark == kNullText ? 0 : mark;
        // A fixed text gets its bytes and a terminator; add kept it within width - 1 bytes, so
        // both fit.
        if (f.kind == ZqFieldKind::FixedText) {
            if (f.width > 0) {
                std::memcpy(dst + f.offset, in, length);
                dst[f.offset + length] = '\0';
            }
        } else {
            char* fresh = nullptr;
            if (mark != kNullText) {
                fresh = new char[length + 1];
                std::memcpy(fresh, in, length);
                fresh[length] = '\0';
            }
            char* old = nullptr;
            std::memcpy(&old, dst + f.offset, sizeof old);
            if (f.secret)
                zqWipeAndDelete(old);
            else
                delete[] old;
            std::memcpy(dst + f.offset, &fresh, sizeof fresh);
        }
        in += length;
    }
}

void MMPackedStore::clear()
{
    const ZqRowLayout& layout = m_columns.layout();
    bool secret = false;
    // Blocks are wiped before they are released only when some column is secret.
    for (int i = 0; i < layout.count && !secret; ++i)
        secret = layout.fields[i].secret;
    for (std::size_t b = 0; secret && b < m_blocks.size(); ++b)
        zqWipe(m_blocks[b].get(), b + 1 < m_blocks.size() ? m_blockSizes[b] : m_used);
    m_blocks.clear();
    m_blockSizes.clear();
    m_starts.clear();
    m_used = 0;
}

// ---------------------------------------------------------------- MMTableBase

namespace {

// The row of two 32-bit ids read by readIdPairsByKeys' query from columns named first and second.
struct IdPair {
    std::int32_t first = 0;
    std::int32_t second = 0;
};

} // namespace

int MMTableBase::keysText(std::vector<long long>& keys, std::string& text, const char* operation)
{
    try {
        text = mmKeysInList(keys);
    } catch (const std::bad_alloc&) {
        // Only an allocation failure while building the key text becomes an error here.
        return outOfMemory(operation);
    }
    return 0;
}

int MMTableBase::readIdPairsByKeys(const char* name, const std::string& query, std::vector<long long> keys,
                                   const std::function<void(int first, int second)>& each, const char* operation,
                                   DBtran* tran)
{
    // The field list is built once from a sample IdPair; its offsets are relative, so one list
    // serves every row.
    static const MMJoinedFields pair = [] {
        MMJoinedFields f;
        const IdPair sample;
        f.addInt(sample, sample.first, "first");
        f.addInt(sample, sample.second, "second");
        return f;
    }();
    IdPair row;
    // Each result row is fetched into row and then handed to each as its two ids.
    return readQueryByKeys(
        name, query, pair, std::move(keys), row, [&](const IdPair& ids) { each(ids.first, ids.second); }, operation,
        tran);
}

int MMTableBase::readOne(DBtable& statement, const char* operation)
{
    const int rc = getOneRow(&statement);
    if (rc == 0)
        return 0;
    // getOneRow's no-row code becomes noRow's -1 with getDBError() 100, and any other code goes to
    // dbFailed.
    if (rc == MM_DB_NO_ROW)
        return noRow(operation);
    return dbFailed(statement, rc, operation);
}

int MMTableBase::whereFailed(MMRowStatement& statement, int code, const char* operation)
{
    return dbFailed(statement, code, operation);
}

int MMTableBase::dbFailed(DBtable& statement, int dbCode, const char* operation)
{
    char text[MMS2_ERROR_TEXT_SIZE];
    const char* diagnostic = statement.getErrorStr(dbCode);
    // The text holds the operation, the code, the statement's name and the driver's diagnostic,
    // and snprintf cuts it to MMS2_ERROR_TEXT_SIZE.
    std::snprintf(text, sizeof text, "%s: database error %d on %s: %s", operation ? operation : "?", dbCode,
                  statement.getObjectName(), diagnostic ? diagnostic : "");
    setError(MM_TABLE_ERR_DB, text);
    m_bDBError = true;
    // The kept code is zqdb::reportedCode of dbCode, while zqTableOpenFailure is given the raw
    // code.
    m_dbErrorCode = zqdb::reportedCode(dbCode);
    zqTableOpenFailure(*this, dbCode);
    return -1;
}

int MMTableBase::unitFailed(DBtran& unit, int code, const char* operation)
{
    // Works as dbFailed does, for a failure of the transaction itself, so the text has no
    // statement name.
    char text[MMS2_ERROR_TEXT_SIZE];
    const char* diagnostic = unit.getErrorStr(code);
    std::snprintf(text, sizeof text, "%s: database error %d: %s", operation ? operation : "?", code,
                  diagnostic ? diagnostic : "");
    setError(MM_TABLE_ERR_DB, text);
    m_bDBError = true;
    m_dbErrorCode = zqdb::reportedCode(code);
    zqTableOpenFailure(*this, code);
    return -1;
}

int MMTableBase::updateKeyedRow(const ZqRowLayout& layout, const char* keyColumn, int key, const char* operation,
                                DBtran* tran, const std::function<int(MMRowStatement&)>& update)
{
    // No row is bound, so the update callback's own SET text decides what is written.
    MMRowStatement st(layout, nullptr, tran);
    int rc = st.setWhere("%s = %d", keyColumn, key);
    if (rc != 0)
        return whereFailed(st, rc, operation);
    // The callback's result goes through changedOrNoRow, so an update that matches no row returns
    // noRow.
    return changedOrNoRow(st, update(st), operation);
}

int MMTableBase::changedOrNoRow(DBtable& statement, int rc, const char* operation)
{
    if (rc != 0)
        return dbFailed(statement, rc, operation);
    // A statement that ran but changed no row counts as missing; for example, deleting key 7 when
    // no row has it gives -1 with code 100.
    return statement.getRowsChanged() > 0 ? 0 : noRow(operation);
}

int MMTableBase::deleteKeyedRow(const ZqRowLayout& layout, const char* keyColumn, int key, const char* operation,
                                DBtran* tran)
{
    MMRowStatement st(layout, nullptr, tran);
    int rc = st.setWhere("%s = %d", keyColumn, key);
    if (rc != 0)
        return whereFailed(st, rc, operation);
    return changedOrNoRow(st, st.rowDelete(), operation);
}

int MMTableBase::deleteRows(const ZqRowLayout& layout, const char* column, int key, const char* operation, DBtran* tran)
{
    MMRowStatement st(layout, nullptr, tran);
    int rc = st.setWhere("%s = %d", column, key);
    if (rc != 0)
        return whereFailed(st, rc, operation);
    // Unlike deleteKeyedRow, removing zero rows is still a success here.
    rc = st.rowDelete();
    return rc == 0 ? 0 : dbFailed(st, rc, operation);
}

int MMTableBase::insertRow(const ZqRowLayout& layout, void* row, const char* operation, DBtran* tran)
{
    MMRowStatement st(layout, row, tran);
    const int rc = st.rowInsert(false);
    return rc == 0 ? 0 : dbFailed(st, rc, operation);
}

int MMTableBase::readKeyedRow(const ZqRowLayout& layout, void* row, const char* keyColumn, int key,
                              const char* operation, DBtran* tran)
{
    MMRowStatement st(layout, row, tran);
    const int rc = st.setWhere("%s = %d", keyColumn, key);
    if (rc != 0)
        return whereFailed(st, rc, operation);
    return readOne(st, operation);
}

int MMTableBase::insertKeyedRow(const ZqRowLayout& layout, void* row, const char* keyColumn, const char* operation,
                                DBtran* tran)
{
    MMKeyedInsert st(layout, row, keyColumn, tran);
    const int rc = st.rowInsert(true);
    return rc == 0 ? 0 : dbFailed(st, rc, operation);
}

int MMTableBase::setColumnByKey(const ZqRowLayout& layout, const char* keyColumn, int key, const char* column,
                                const char* text, const char* operation, DBtran* tran)
{
    return updateKeyedRow(layout, keyColumn, key, operation, tran,
                          [&](MMRowStatement& st) { return st.rowUpdate("%s = N'%s'", column, text); });
}

int MMTableBase::setColumnByKey(const ZqRowLayout& layout, const char* keyColumn, int key, const char* column,
                                int value, const char* operation, DBtran* tran)
{
    return updateKeyedRow(layout, keyColumn, key, operation, tran,
                          [&](MMRowStatement& st) { return st.rowUpdate("%s = %d", column, value); });
}

int MMTableBase::countRows(MMRowStatement& statement, int& count, const char* operation)
{
    int error = 0;
    // getRowsInTable reports failure with a negative count; when it gives no error code, -1 is
    // reported instead.
    const int rows = statement.getRowsInTable(error, true);
    if (rows < 0)
        return dbFailed(statement, error != 0 ? error : -1, operation);
    // count is assigned only on success.
    count = rows;
    return 0;
}

int MMTableBase::noRow(const char* operation)
{
    char text[512];
    std::snprintf(text, sizeof text, "%s: no such row", operation ? operation : "?");
    setError(MM_TABLE_ERR_DB, text);
    // The no-row case sets the code to MM_DB_NO_ROW but leaves m_bDBError as it is, unlike
    // dbFailed.
    m_dbErrorCode = MM_DB_NO_ROW;
    return -1;
}

int MMTableBase::badArgument(const char* operation, const char* what)
{
    char text[512];
    std::snprintf(text, sizeof text, "%s: %s", operation ? operation : "?", what ? what : "invalid argument");
    setError(MM_TABLE_ERR_ARGUMENT, text);
    // Argument and memory errors set m_dbErrorCode to 0, so no database code is left from an
    // earlier failure.
    m_dbErrorCode = 0;
    return -1;
}

int MMTableBase::outOfMemory(const char* operation)
{
    char text[512];
    std::snprintf(text, sizeof text, "%s: out of memory", operation ? operation : "?");
    setError(MM_TABLE_ERR_MEMORY, text);
    m_dbErrorCode = 0;
    return -1;
}
