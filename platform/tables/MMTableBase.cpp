#include "tables/MMTableBase.h"
#include "tables/MMKeyedInsert.h"

#include "core/FXLocks.h"
#include "core/ZQDBDataType.h"
#include "sys/ZqString.h"

#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------- MMRowStatement

MMRowStatement::MMRowStatement(const ZqRowLayout& layout, void* row, DBtran* tran)
    : DBtable(layout.table, 0, tran), m_layout(layout), m_row(row)
{
    m_headerType = 1;
    m_columnList = layout.columnList;
    dataBindClearFirstTime();
    if (tran != nullptr) {
        zqdbgen::ScopedLock<FXCriticalSection> registration(DBtable::DBCriticalSection);
        try {
            tran->addObject(this);
        } catch (...) {
            // The statement now refuses to run (it is not part of the
            // caller's transaction); its first call reports that.
            log_error(ZQ_FILE, __LINE__, "%s: the statement could not join its transaction", layout.table);
        }
    }
}

MMRowStatement::~MMRowStatement() { dataBindClear(); }

void MMRowStatement::bindTo(void* row)
{
    m_row = row;
    dataBindClearFirstTime();
}

void MMRowStatement::dataBindClearFirstTime()
{
    if (m_row)
        bindRowFields(m_layout.fields, m_layout.count, m_row);
    else
        bindRowFields(nullptr, 0, nullptr);
}

void MMRowStatement::dataBindClear() { bindRowFields(nullptr, 0, nullptr); }

// ---------------------------------------------------------------- joined reads

void MMJoinedFields::addLayout(const ZqRowLayout& layout, std::size_t at)
{
    for (int i = 0; i < layout.count; ++i) {
        ZqRowField field = layout.fields[i];
        field.offset += at;
        m_fields.push_back(field);
    }
}

std::string mmQualifiedColumns(const ZqRowLayout& layout, const char* alias)
{
    std::string out;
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
    BindInput(new ZQDBInt64(value));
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
        switch (f.kind) {
        case ZqFieldKind::Int32:
        case ZqFieldKind::Float32: size = 4; break;
        case ZqFieldKind::Int64: size = 8; break;
        case ZqFieldKind::FixedText: size = f.width > 0 ? static_cast<std::size_t>(f.width) : 0; break;
        case ZqFieldKind::DateTime: size = sizeof(DB_DATETIME); break;
        case ZqFieldKind::HeapText: {
            char* old = nullptr;
            char* text = nullptr;
            std::memcpy(&old, dst + f.offset, sizeof old);
            std::memcpy(&text, src + f.offset, sizeof text);
            delete[] old;
            std::memcpy(dst + f.offset, &text, sizeof text);
            text = nullptr;
            std::memcpy(src + f.offset, &text, sizeof text);
            continue;
        }
        }
        if (size)
            std::memcpy(dst + f.offset, src + f.offset, size);
    }
}

// ---------------------------------------------------------------- MMTableBase

int MMTableBase::readOne(DBtable& statement, const char* operation)
{
    const int rc = getOneRow(&statement);
    if (rc == 0)
        return 0;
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
    std::snprintf(text, sizeof text, "%s: database error %d on %s: %s", operation ? operation : "?", dbCode,
                  statement.getObjectName(), diagnostic ? diagnostic : "");
    setError(MM_TABLE_ERR_DB, text);
    m_bDBError = true;
    m_dbErrorCode = dbCode;
    return -1;
}

int MMTableBase::updateKeyedRow(const ZqRowLayout& layout, const char* keyColumn, int key, const char* operation,
                                DBtran* tran, const std::function<int(MMRowStatement&)>& update)
{
    MMRowStatement st(layout, nullptr, tran);
    int rc = st.setWhere("%s = %d", keyColumn, key);
    if (rc != 0)
        return whereFailed(st, rc, operation);
    return changedOrNoRow(st, update(st), operation);
}

int MMTableBase::changedOrNoRow(DBtable& statement, int rc, const char* operation)
{
    if (rc != 0)
        return dbFailed(statement, rc, operation);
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
    const int rows = statement.getRowsInTable(error, true);
    if (rows < 0)
        return dbFailed(statement, error != 0 ? error : -1, operation);
    count = rows;
    return 0;
}

int MMTableBase::noRow(const char* operation)
{
    char text[512];
    std::snprintf(text, sizeof text, "%s: no such row", operation ? operation : "?");
    setError(MM_TABLE_ERR_DB, text);
    m_dbErrorCode = MM_DB_NO_ROW;
    return -1;
}

int MMTableBase::badArgument(const char* operation, const char* what)
{
    char text[512];
    std::snprintf(text, sizeof text, "%s: %s", operation ? operation : "?", what ? what : "invalid argument");
    setError(MM_TABLE_ERR_ARGUMENT, text);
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
