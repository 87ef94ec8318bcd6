// Statement base of the management database layer.
//
// A statement builds its SQL from the binding's header type, column list,
// object name, condition and order; every value is bound. Rows are copied
// into the binding's row structure through its row-field table.
#include "db/DBtable.h"

#include "sys/ZqString.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "db/ZQDBDataType.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbFormat.h"
#include "db/ZqDbInternal.h"
#include "log/ZqLog.h"
#include "sys/FXLocks.h"

using zqdb::Param;

// Turns a bound row structure and a formatted condition into parameterised SQL, runs it on the
// transaction's connection or the thread's own, and copies result rows field by field into the
// structure. A read goes from getNextRow or getOneRow to Impl::openResult, which opens a table
// SELECT, a stored procedure body or a cursor query, then to Impl::fetch and fillRow. rowUpdate,
// insertRow and rowDelete each run one statement through runOnce. A call that may write runs
// between beginCall and endCall and keeps its rows in memory as values, which HeldRow replays so
// fillRow reads them like live rows. closeResult returns the pooled statement and drops held rows,
// and every failure is recorded through Impl::fail. b_newDBBase decides whether each statement
// gets its own connection object.
bool DBtable::b_newDBBase = true;
FXCriticalSection DBtable::DBCriticalSection;

namespace {

// Looks up a stored routine's body by exact name; openProcedure binds ?1 to the object name.
const char kBodyQuery[] = "SELECT body FROM zq_routine WHERE name = ?1";

// Wraps the range [b, e) in double quotes and doubles any quote inside it, so my"col becomes
// "my""col" and cannot end the identifier early.
std::string quoteIdent(const char* b, const char* e)
{
    std::string out = "\"";
    for (const char* p = b; p < e; ++p) {
        if (*p == '"')
            out += '"';
        out += *p;
    }
    out += '"';
    return out;
}

std::string quoteIdent(const std::string& name) { return quoteIdent(name.data(), name.data() + name.size()); }

// "a, b, c" -> "\"a\", \"b\", \"c\"" (names already quoted stay as they are).
std::string quoteColumnList(const char* list)
{
    // A null or empty list selects every column.
    if (list == nullptr || *list == '\0')
        return "*";
    std::string out;
    const char* p = list;
    while (true) {
        // Each comma-separated piece is trimmed of spaces, tabs and line breaks before it is
        // quoted, so " id , name" gives the two quoted names id and name.
        const char* comma = std::strchr(p, ',');
        const char* end = comma ? comma : p + std::strlen(p);
        const char* b = p;
        const char* e = end;
        while (b < e && (*b == ' ' || *b == '\t' || *b == '\n' || *b == '\r'))
            ++b;
        while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\n' || e[-1] == '\r'))
            --e;
        // Empty pieces, as in "a,,b", are skipped rather than producing an empty identifier.
        if (b < e) {
            if (!out.empty())
                out += ", ";
            // A piece that already starts with a quote or a bracket is copied as written, so it is
            // not quoted a second time.
            if (*b == '"' || *b == '[')
                out.append(b, e);
            else
                out += quoteIdent(b, e);
        }
        if (!comma)
            break;
        p = comma + 1;
    }
    // If every piece was blank, * keeps the SELECT valid.
    return out.empty() ? std::string("*") : out;
}

// "SELECT <quoted columns> FROM <quoted table>" of a table statement, made
// once per thread for each column list and table (statements are built for
// every read; their column lists are the generated, unchanging ones). An
// entry is used only when its texts are still the ones asked for.
const std::string& selectPrefixFor(const char* columns, const std::string& table)
{
    struct Entry {
        std::string columns;
        std::string table;
        std::string prefix;
    };
    constexpr std::size_t kMaxEntries = 2048;
    // The cache is keyed by the list's address, not its text, so a lookup costs no string hashing.
    thread_local std::unordered_map<const char*, Entry> cache;
    const char* key = columns ? columns : "";
    auto it = cache.find(key);
    if (it != cache.end() && it->second.table == table && it->second.columns == key)
        return it->second.prefix;
    // Past 2048 lists the whole cache is emptied rather than evicting one entry, and references
    // returned earlier stop being valid, so a caller must use the prefix before its next call
    // here.
    if (cache.size() >= kMaxEntries)
        cache.clear();
    // operator[] either reuses the stale entry for this address or creates a new one, and all
    // three texts are rewritten in both cases.
    Entry& entry = cache[key];
    entry.columns = key;
    entry.table = table;
    entry.prefix = "SELECT " + quoteColumnList(columns) + " FROM " + quoteIdent(table);
    return entry.prefix;
}

// Writes YYYY-MM-DD HH:MM:SS.mmm and keeps milliseconds of the nanosecond fraction, so a fraction
// of 123456789 prints .123. A size of 0 writes nothing.
void formatDateTime(const DB_DATETIME& d, char* out, std::size_t size)
{
    if (size == 0)
        return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02u:%02u:%02u.%03u", static_cast<int>(d.year),
                  static_cast<unsigned>(d.month), static_cast<unsigned>(d.day), static_cast<unsigned>(d.hour),
                  static_cast<unsigned>(d.minute), static_cast<unsigned>(d.second),
                  static_cast<unsigned>(d.fraction / 1000000u));
    std::size_t n = strnlen(buf, sizeof buf);
    // Truncation keeps the leading characters, so a short buffer still receives the date part, and
    // the result is always terminated.
    if (n >= size)
        n = size - 1;
    std::memcpy(out, buf, n);
    out[n] = '\0';
}

// Fills d from one column: a number is read as epoch seconds, anything other than NULL is parsed
// as date text. Every early return leaves d as clear() made it, without formatting its text.
void fillDateTime(DB_DATETIME& d, const zqdb::BackendStmt& stmt, int column)
{
    d.clear();
    switch (stmt.columnType(column)) {
    case zqdb::ColumnType::Null: return;
    case zqdb::ColumnType::Integer:
    case zqdb::ColumnType::Float: {
        // Seconds since the epoch, UTC.
        std::time_t secs = static_cast<std::time_t>(stmt.columnInt64(column));
        struct tm parts;
        if (gmtime_r(&secs, &parts) == nullptr)
            return;
        d.year = static_cast<std::int16_t>(parts.tm_year + 1900);
        d.month = static_cast<std::uint16_t>(parts.tm_mon + 1);
        d.day = static_cast<std::uint16_t>(parts.tm_mday);
        d.hour = static_cast<std::uint16_t>(parts.tm_hour);
        d.minute = static_cast<std::uint16_t>(parts.tm_min);
        d.second = static_cast<std::uint16_t>(parts.tm_sec);
        break;
    }
    default: {
        // "YYYY-MM-DD[ HH:MM[:SS[.fffffffff]]]", 'T' also between date and time.
        std::size_t len = 0;
        const char* p = stmt.columnText(column, &len);
        if (p == nullptr)
            return;
        const char* end = p + len;
        // Reads up to maxDigits decimal digits into out and advances p; it returns false when no
        // digit was there, so a missing field stops the parse.
        auto number = [&](int maxDigits, int& out) {
            int digits = 0;
            out = 0;
            while (p < end && digits < maxDigits && *p >= '0' && *p <= '9') {
                out = out * 10 + (*p++ - '0');
                ++digits;
            }
            return digits > 0;
        };
        // Consumes c only if it is the next character.
        auto expect = [&](char c) {
            if (p < end && *p == c) {
                ++p;
                return true;
            }
            return false;
        };
        int y = 0, mo = 0, da = 0, h = 0, mi = 0, se = 0;
        // The date part is required; a single-digit month or day is accepted because number stops
        // at the next '-'.
        if (!number(4, y) || !expect('-') || !number(2, mo) || !expect('-') || !number(2, da))
            return;
        // The time is optional and may be partial: hours and minutes alone are kept, seconds are
        // kept without a fraction, and the fraction is read only after a dot.
        if (expect(' ') || expect('T')) {
            if (number(2, h) && expect(':') && number(2, mi)) {
                if (expect(':') && number(2, se) && expect('.')) {
                    unsigned nanos = 0;
                    int digits = 0;
                    // Digits past the ninth are consumed but ignored, and fewer than nine are
                    // scaled up, so .5 becomes 500000000 nanoseconds.
                    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
                        if (digits < 9) {
                            nanos = nanos * 10 + static_cast<unsigned>(*p - '0');
                            ++digits;
                        }
                    }
                    while (digits++ < 9)
                        nanos *= 10;
                    d.fraction = nanos;
                }
            }
        }
        // Fields that were not read stay 0.
        d.year = static_cast<std::int16_t>(y);
        d.month = static_cast<std::uint16_t>(mo);
        d.day = static_cast<std::uint16_t>(da);
        d.hour = static_cast<std::uint16_t>(h);
        d.minute = static_cast<std::uint16_t>(mi);
        d.second = static_cast<std::uint16_t>(se);
        break;
    }
    }
    formatDateTime(d, d.text, sizeof d.text);
}

// The whole number in column i when it lies in [lo, hi]: NULL is 0; an
// integer, a float without a fraction or a text that is a whole number give
// their value. Anything else does not fit an integer field.
bool integerIn(const zqdb::BackendStmt& stmt, int i, long long lo, long long hi, long long& out)
{
    out = 0;
    switch (stmt.columnType(i)) {
    case zqdb::ColumnType::Null: return true;
    case zqdb::ColumnType::Integer: out = stmt.columnInt64(i); return out >= lo && out <= hi;
    case zqdb::ColumnType::Float: {
        const double d = stmt.columnDouble(i);
        // 2^63 is the first double past the 64-bit range.
        if (!(d >= static_cast<double>(lo) && d < 9223372036854775808.0) || d != std::floor(d))
            return false;
        out = static_cast<long long>(d);
        // Only the upper bound remains to check: 3e9 is whole but above the 32-bit hi.
        return out <= hi;
    }
    case zqdb::ColumnType::Text: {
        std::size_t n = 0;
        const char* t = stmt.columnText(i, &n);
        // Texts longer than 24 bytes are rejected outright, even when leading zeros would make
        // them a valid number.
        if (t == nullptr || n == 0 || n > 24)
            return false;
        const std::string text(t, n);
        // An optional sign is skipped; a lone sign, or any other character such as a space or a
        // decimal point, rejects the text.
        std::size_t digits = (text[0] == '-' || text[0] == '+') ? 1 : 0;
        if (digits == text.size() || text.find_first_not_of("0123456789", digits) != std::string::npos)
            return false;
        // errno is cleared so that an ERANGE seen afterwards comes from this strtoll call.
        errno = 0;
        out = std::strtoll(text.c_str(), nullptr, 10);
        return errno != ERANGE && out >= lo && out <= hi;
    }
    default: return false;
    }
}

// What an integer field was offered that it cannot hold (numbers are shown,
// texts never: a text in the wrong column may be anything).
std::string doesNotFit(const zqdb::BackendStmt& stmt, int i, const ZqRowField& f, const char* width)
{
    std::string what;
    switch (stmt.columnType(i)) {
    case zqdb::ColumnType::Integer: what = "the number " + std::to_string(stmt.columnInt64(i)); break;
    case zqdb::ColumnType::Float: {
        char buf[64];
        // %.17g gives enough digits to tell apart doubles that print alike at lower precision.
        std::snprintf(buf, sizeof buf, "the number %.17g", stmt.columnDouble(i));
        what = buf;
        break;
    }
    case zqdb::ColumnType::Text: what = "a text that is not a whole number in range"; break;
    default: what = "a value that is not a number"; break;
    }
    return std::string("column ") + (f.column ? f.column : "?") + " holds " + what + ", which does not fit its " +
        width + " field";
}

// The value of a row field, for an insert.
Param fieldValue(const ZqRowField& f, const void* row)
{
    // Fields are read with memcpy from the row's byte offset, so the structure's layout need not
    // align the field for its type.
    const char* p = static_cast<const char*>(row) + f.offset;
    switch (f.kind) {
    case ZqFieldKind::Int32: {
        std::int32_t v;
        std::memcpy(&v, p, sizeof v);
        return Param::integer(v);
    }
    case ZqFieldKind::Int64: {
        std::int64_t v;
        std::memcpy(&v, p, sizeof v);
        return Param::integer(v);
    }
    case ZqFieldKind::FixedText: {
        // A fixed text ends at its first NUL or at its width, whichever comes first, so a buffer
        // filled without a terminator is still read within its width.
        if (f.width <= 0)
            return Param::text(std::string());
        return Param::text(std::string(p, strnlen(p, static_cast<std::size_t>(f.width))));
    }
    case ZqFieldKind::HeapText: {
        // The field holds a char pointer, and a null pointer inserts SQL NULL.
        const char* text;
        std::memcpy(&text, p, sizeof text);
        return text ? Param::text(text) : Param::null();
    }
    case ZqFieldKind::Float32: {
        float v;
        std::memcpy(&v, p, sizeof v);
        return Param::real(v);
    }
    case ZqFieldKind::DateTime: {
        const DB_DATETIME* d = reinterpret_cast<const DB_DATETIME*>(p);
        // A date/time whose every part is zero is stored as NULL rather than as a text of zeros.
        if (d->year == 0 && d->month == 0 && d->day == 0 && d->hour == 0 && d->minute == 0 && d->second == 0 &&
            d->fraction == 0)
            return Param::null();
        char buf[48];
        formatDateTime(*d, buf, sizeof buf);
        return Param::text(buf);
    }
    }
    return Param::null();
}

// Converts a bound input to a parameter: a null or absent input binds NULL, ints and strings bind
// natively, and any other type, or one whose dynamic type does not match its tag, binds its
// toString(0) text.
Param typedValue(const ZQDBDataTypeBase* v)
{
    if (v == nullptr || v->isNull())
        return Param::null();
    switch (v->getDataType()) {
    case ZQDB_TYPE_INT:
        if (auto* i = dynamic_cast<const ZQDBInt*>(v))
            return Param::integer(i->getValue());
        break;
    case ZQDB_TYPE_INT64:
        if (auto* i = dynamic_cast<const ZQDBInt64*>(v))
            return Param::integer(i->getValue());
        break;
    case ZQDB_TYPE_STRING:
        if (auto* s = dynamic_cast<const ZQDB_string*>(v))
            return Param::text(s->getValue());
        break;
    case ZQDB_TYPE_DATETIME: return Param::text(v->toString(0));
    default: break;
    }
    return Param::text(v->toString(0));
}

// One row of a held result (a call that may write reads its rows to their
// end inside its unit): the values as the engine gave them, read back through
// the statement interface the row fill reads.
class HeldRow final : public zqdb::BackendStmt {
public:
    // Only a reference to the row is kept, so the held vector must stay unchanged while this
    // object is read, as in fetch where it lives for one fillRow call.
    explicit HeldRow(const std::vector<Param>& row) : m_row(row) { }

    const std::string& sql() const override
    {
        static const std::string none;
        return none;
    }
    int paramCount() const override { return 0; }
    int bindNull(int) override { return ZQDB_ERR_NO_STATEMENT; }
    int bindInt64(int, long long) override { return ZQDB_ERR_NO_STATEMENT; }
    int bindDouble(int, double) override { return ZQDB_ERR_NO_STATEMENT; }
    int bindText(int, const char*, std::size_t) override { return ZQDB_ERR_NO_STATEMENT; }
    int step() override { return ZQDB_ERR_NO_STATEMENT; }
    void reset() override { }
    bool readOnly() const override { return true; }

    int columnCount() const override { return static_cast<int>(m_row.size()); }
    // Names are not kept, so checkColumns has to run on the live statement before its rows are
    // held.
    std::string columnName(int) const override { return std::string(); }
    zqdb::ColumnType columnType(int column) const override
    {
        switch (value(column).kind) {
        case Param::Int: return zqdb::ColumnType::Integer;
        case Param::Double: return zqdb::ColumnType::Float;
        case Param::Text: return zqdb::ColumnType::Text;
        default: return zqdb::ColumnType::Null;
        }
    }
    long long columnInt64(int column) const override
    {
        const Param& v = value(column);
        switch (v.kind) {
        case Param::Int: return v.i;
        case Param::Double: return static_cast<long long>(v.d);
        // Text is converted with strtoll, so "12abc" reads as 12 and text with no leading number
        // as 0.
        case Param::Text: return std::strtoll(v.s.c_str(), nullptr, 10);
        default: return 0;
        }
    }
    double columnDouble(int column) const override
    {
        const Param& v = value(column);
        switch (v.kind) {
        case Param::Int: return static_cast<double>(v.i);
        case Param::Double: return v.d;
        case Param::Text: return std::strtod(v.s.c_str(), nullptr);
        default: return 0.0;
        }
    }
    // Texts as the engine gave them (a number's text was kept with it).
    const char* columnText(int column, std::size_t* length) const override
    {
        const Param& v = value(column);
        // NULL has no text; a number returns the text rowValues captured with it, not a
        // reformatted one.
        if (v.kind == Param::Null) {
            if (length)
                *length = 0;
            return nullptr;
        }
        if (length)
            *length = v.s.size();
        return v.s.c_str();
    }

private:
    const Param& value(int column) const
    {
        static const Param none;
        // A column outside the row reads as the default-constructed Param.
        return column >= 0 && static_cast<std::size_t>(column) < m_row.size() ? m_row[static_cast<std::size_t>(column)]
                                                                              : none;
    }

    const std::vector<Param>& m_row;
};

// The current row of a statement as values (each number with its text, as
// the engine gives it).
void rowValues(const zqdb::BackendStmt& stmt, std::vector<Param>& row)
{
    const int n = stmt.columnCount();
    row.clear();
    row.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::size_t length = 0;
        const zqdb::ColumnType type = stmt.columnType(i);
        if (type == zqdb::ColumnType::Null) {
            row.push_back(Param::null());
            continue;
        }
        // Any type other than Null, Integer or Float is stored as Text.
        Param p;
        if (type == zqdb::ColumnType::Integer) {
            p = Param::integer(stmt.columnInt64(i));
        } else if (type == zqdb::ColumnType::Float) {
            p = Param::real(stmt.columnDouble(i));
        } else {
            p.kind = Param::Text;
        }
        // Numbers keep the engine's text as well, so HeldRow::columnText gives what the live
        // statement would have given.
        const char* text = stmt.columnText(i, &length);
        if (text)
            p.s.assign(text, length);
        row.push_back(std::move(p));
    }
}

} // namespace

// ---------------------------------------------------------------- Impl

int DBtable::Impl::checkRunnable(std::shared_ptr<zqdb::Connection>& out)
{
    zqdb::clearBusyFailure(); // a statement of the caller starts
    // A statement whose join to its transaction is still pending cannot run at all.
    if (join == Join::Pending)
        return fail(ZQDB_ERR_NOT_JOINED, "the statement could not join its transaction");
    // Inside a started transaction the statement must use the transaction's connection from its
    // owning thread; otherwise the thread's own connection is used, and a failure to get it passes
    // on its code and text.
    if (tran && tran->m_impl->starts > 0) {
        DBtran::Impl& t = *tran->m_impl;
        if (t.owner != std::this_thread::get_id())
            return fail(ZQDB_ERR_WRONG_THREAD, "the transaction belongs to another thread");
        out = t.conn;
    } else {
        int code = 0;
        std::string text;
        out = zqdb::threadConnection(code, text);
        if (!out)
            return fail(code, text);
    }
    // A dead unit holds every statement of the thread, joined to it or not:
    // none may run on its own and commit what the unit's caller will be told
    // was rolled back.
    if (out->unitDead() || (tran && tran->m_impl->starts > 0 && out->unit(tran->m_impl->unitId) == nullptr))
        return fail(ZQDB_ERR_TRAN_ABORTED, "the transaction was rolled back");
    return 0;
}

// The quoted form is made on first use and kept, so a later change to objectName is not seen here.
const std::string& DBtable::Impl::tableName()
{
    if (quotedTable.empty())
        quotedTable = quoteIdent(objectName);
    return quotedTable;
}

std::string DBtable::Impl::whereAndOrder(bool withOrder) const
{
    std::string out;
    appendWhereAndOrder(out, withOrder);
    return out;
}

// withOrder is false for UPDATE, DELETE and COUNT, which take only the condition. where is already
// SQL with placeholders, and its values are in whereParams.
void DBtable::Impl::appendWhereAndOrder(std::string& out, bool withOrder) const
{
    if (!where.empty()) {
        out += " WHERE ";
        out += where;
    }
    if (withOrder && !orderBy.empty()) {
        out += " ORDER BY ";
        out += orderBy;
    }
}

// Bound inputs come first: when any are bound, or m_inputsBound is set with none, they are
// converted in order. Otherwise the values captured by CallDBsprintfWrapper are used, and with
// neither there are no parameters.
void DBtable::Impl::inputParams(std::vector<Param>& out) const
{
    out.clear();
    if (!inputs.empty() || self->m_inputsBound) {
        out.reserve(inputs.size());
        for (const ZQDBDataTypeBase* v : inputs)
            out.push_back(typedValue(v));
    } else if (capturedSet) {
        out = captured;
    }
}

// open is set to null even when there is no connection, so the entry is not released a second
// time.
void DBtable::Impl::releaseOpen()
{
    if (open && conn)
        conn->release(open);
    open = nullptr;
}

// Resets every kind of result (live statement, empty body, held rows) and drops the connection
// reference, so getNextRow opens a fresh result on its next call.
void DBtable::Impl::closeResult()
{
    releaseOpen();
    openEmpty = false;
    holding = false;
    dropHeld();
    conn.reset();
}

void DBtable::Impl::dropHeld()
{
    // A secret column's texts (a password, a provisioning message with its
    // logins) are wiped before their memory goes.
    const int secretsIn = fields != nullptr ? fieldCount : 0;
    // Only columns with a binding field can be secret; result columns past fieldCount are cleared
    // without wiping.
    for (std::vector<Param>& values : held)
        for (std::size_t i = 0; i < values.size() && i < static_cast<std::size_t>(secretsIn); ++i)
            if (fields[i].secret && !values[i].s.empty())
                zqWipe(&values[i].s[0], values[i].s.size());
    held.clear();
    // heldNext is reset with the rows, so fetch never indexes past an empty list.
    heldNext = 0;
}

namespace {

// A statement that writes ends the read transaction of a read scope first, so
// that it commits as it would outside the scope.
void beforeRunning(zqdb::Connection& c, const zqdb::StmtEntry& entry)
{
    if (c.readOpen && c.depth == 0 && !entry.stmt->readOnly())
        c.endReadTransaction();
}

} // namespace

// Prepares sql, or takes it from the connection's statement pool, and binds it without stepping,
// leaving it as the open result. A fault from faultFor is checked first, and on any failure the
// entry goes back to the pool with conn and open unchanged.
int DBtable::Impl::openSql(const std::shared_ptr<zqdb::Connection>& c, const std::string& sql,
                           const std::vector<Param>& params)
{
    int code = 0;
    std::string text;
    if (zqdb::faultFor(sql, code, text))
        return fail(code, text);
    zqdb::StmtEntry* entry = c->acquire(sql, code, text);
    if (!entry)
        return fail(code, text);
    beforeRunning(*c, *entry);
    code = zqdb::bindParams(*entry->stmt, params);
    if (code != 0) {
        text = c->backend->errorText();
        c->release(entry);
        return fail(code, text);
    }
    conn = c;
    open = entry;
    return 0;
}

// Runs sql to its end and discards its rows. When keyField is given, the first column of each row
// is written into that field of m_keyRow, which is how an insert's RETURNING key arrives. The
// entry is released on every path.
int DBtable::Impl::runOnce(const std::shared_ptr<zqdb::Connection>& c, const std::string& sql,
                           const std::vector<Param>& params, int keyField)
{
    int code = 0;
    std::string text;
    if (zqdb::faultFor(sql, code, text))
        return fail(code, text);
    zqdb::StmtEntry* entry = c->acquire(sql, code, text);
    if (!entry)
        return fail(code, text);
    beforeRunning(*c, *entry);
    code = zqdb::bindParams(*entry->stmt, params);
    // A bind failure skips stepping, and a step result other than row or done ends the loop with
    // that code.
    while (code == 0) {
        int rc = entry->stmt->step();
        if (rc == zqdb::kStepDone)
            break;
        if (rc == zqdb::kStepRow) {
            if (keyField >= 0 && self->m_keyRow && entry->stmt->columnCount() > 0) {
                const ZqRowField& f = fields[keyField];
                char* dst = static_cast<char*>(self->m_keyRow) + f.offset;
                long long key = entry->stmt->columnInt64(0);
                if (f.kind == ZqFieldKind::Int32) {
                    // A returned key that does not fit a 32-bit field fails with a range message
                    // instead of being truncated.
                    if (key < INT32_MIN || key > INT32_MAX) {
                        code = ZQDB_ERR_OUT_OF_RANGE;
                        text = doesNotFit(*entry->stmt, 0, f, "32-bit");
                        break;
                    }
                    std::int32_t v = static_cast<std::int32_t>(key);
                    std::memcpy(dst, &v, sizeof v);
                } else if (f.kind == ZqFieldKind::Int64) {
                    std::int64_t v = key;
                    std::memcpy(dst, &v, sizeof v);
                }
            }
            continue;
        }
        code = rc;
    }
    // A range message already set is kept; otherwise the engine's text is used.
    if (code != 0 && text.empty())
        text = c->backend->errorText();
    c->release(entry);
    if (code != 0)
        return fail(code, text);
    return 0;
}

// Runs a stored routine: its body is read from zq_routine, split into statements (cached per
// connection by body text) and classified once as reading or writing. A reading body runs its
// leading statements now and leaves the last one open for fetch; a writing body goes through
// runWritingCall; an empty body gives a result with no rows.
int DBtable::Impl::openProcedure(const std::shared_ptr<zqdb::Connection>& c)
{
    int code = 0;
    std::string text;
    // The EXEC text is built only when faults are armed.
    if (zqdb::faultsArmed() && zqdb::faultFor("EXEC " + objectName, code, text))
        return fail(code, text);

    // The routine body stored under exactly this name.
    const std::string noSuch = "no such procedure: " + objectName;
    zqdb::StmtEntry* lookup = c->acquire(kBodyQuery, code, text);
    // A failed prepare of the lookup is reported as no such procedure, not with the prepare error.
    if (!lookup)
        return fail(ZQDB_ERR_NO_PROCEDURE, noSuch);
    std::string body;
    code = lookup->stmt->bindText(1, objectName.data(), objectName.size());
    int rc = code == 0 ? lookup->stmt->step() : code;
    if (rc == zqdb::kStepRow) {
        std::size_t len = 0;
        const char* t = lookup->stmt->columnText(0, &len);
        if (t)
            body.assign(t, len);
        // Only the first matching row is used.
        c->release(lookup);
    } else if (rc == zqdb::kStepDone) {
        c->release(lookup);
        return fail(ZQDB_ERR_NO_PROCEDURE, noSuch);
    } else {
        text = c->backend->errorText();
        c->release(lookup);
        return fail(rc, text);
    }

    auto it = c->splitCache.find(body);
    if (it == c->splitCache.end()) {
        zqdb::BodyPlan plan;
        code = c->backend->split(body, plan.parts);
        if (code != 0)
            return fail(code, c->backend->errorText());
        // Past 256 bodies the split cache is emptied as a whole.
        if (c->splitCache.size() > 256)
            c->splitCache.clear();
        it = c->splitCache.emplace(body, std::move(plan)).first;
    }
    zqdb::BodyPlan& plan = it->second;
    // A negative writes marks a plan that is not yet classified; planWrites leaves -1 after a
    // failed prepare, so the next call tries again.
    if (plan.writes < 0) {
        code = planWrites(c, plan);
        if (code != 0)
            return code;
    }
    const std::vector<std::string>& parts = plan.parts;

    std::vector<Param> params;
    inputParams(params);
    if (zqdb::callTraceOn())
        zqdb::noteCall(objectName, params);
    if (parts.empty()) {
        conn = c;
        openEmpty = true;
        return 0;
    }
    if (plan.writes != 0)
        return runWritingCall(c, parts, params);
    // A body that only reads: every statement but the last runs to its end;
    // the rows of the last are the procedure's result, read as they come.
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
        code = runOnce(c, parts[k], params, -1);
        if (code != 0)
            return code;
    }
    return openSql(c, parts.back(), params);
}

int DBtable::Impl::planWrites(const std::shared_ptr<zqdb::Connection>& c, zqdb::BodyPlan& plan)
{
    // In order, up to the first statement that may write: a later one may use
    // what that one makes (a table), and cannot be prepared before it ran.
    plan.writes = 0;
    for (const std::string& part : plan.parts) {
        int code = 0;
        std::string text;
        zqdb::StmtEntry* entry = c->acquire(part, code, text, false);
        if (entry == nullptr) {
            plan.writes = -1;
            return fail(code, text);
        }
        const bool writes = entry->mayWrite();
        c->release(entry);
        if (writes) {
            plan.writes = 1;
            break;
        }
    }
    return 0;
}

// Runs the whole body between beginCall and endCall and reads every row into held before endCall,
// so the call commits or rolls back as a unit before the caller fetches anything. own tells
// endCall whether this call started the unit. Success leaves holding set; a failure clears every
// result.
int DBtable::Impl::runWritingCall(const std::shared_ptr<zqdb::Connection>& c, const std::vector<std::string>& parts,
                                  const std::vector<Param>& params)
{
    std::string text;
    bool own = false;
    int code = c->beginCall(objectName, own, text);
    if (code != 0)
        return fail(code, text);
    for (std::size_t k = 0; code == 0 && k + 1 < parts.size(); ++k)
        code = runOnce(c, parts[k], params, -1);
    if (code == 0)
        code = openSql(c, parts.back(), params);
    // A result that does not fit its binding fails the call (and so leaves
    // nothing of it).
    if (code == 0)
        code = checkColumns(*open->stmt);
    if (code == 0)
        code = holdRows();
    else
        releaseOpen();
    // endCall runs on failure too, with false, so a unit begun here is always ended; its own
    // failure counts only when everything before it succeeded.
    const int ended = c->endCall(objectName, own, code == 0, text);
    if (code == 0 && ended != 0)
        code = fail(ended, text);
    if (code != 0) {
        closeResult();
        return code;
    }
    // holdRows has already released the statement; conn stays set until closeResult.
    conn = c;
    holding = true;
    heldNext = 0;
    return 0;
}

// Steps the open statement to its end and checks each row against the integer fields before
// copying its values, so a bad row fails the call inside its unit. The statement is released on
// every path, and rows copied before a failure stay in held until closeResult.
int DBtable::Impl::holdRows()
{
    zqdb::BackendStmt& stmt = *open->stmt;
    dropHeld();
    int code = 0;
    while (true) {
        const int rc = stmt.step();
        if (rc == zqdb::kStepDone)
            break;
        if (rc != zqdb::kStepRow) {
            code = fail(rc, conn->backend->errorText());
            break;
        }
        code = checkRowFits(stmt);
        if (code != 0)
            break;
        held.emplace_back();
        rowValues(stmt, held.back());
    }
    releaseOpen();
    return code;
}

// Checks only integer fields, with the same rules fillRow applies later, so a held row cannot fail
// on range while it is fetched.
int DBtable::Impl::checkRowFits(const zqdb::BackendStmt& stmt)
{
    if (fields == nullptr || row == nullptr)
        return 0;
    const int n = std::min(fieldCount, stmt.columnCount());
    for (int i = 0; i < n; ++i) {
        const ZqRowField& f = fields[i];
        long long value = 0;
        if (f.kind == ZqFieldKind::Int32 && !integerIn(stmt, i, INT32_MIN, INT32_MAX, value))
            return fail(ZQDB_ERR_OUT_OF_RANGE, doesNotFit(stmt, i, f, "32-bit"));
        if (f.kind == ZqFieldKind::Int64 && !integerIn(stmt, i, INT64_MIN, INT64_MAX, value))
            return fail(ZQDB_ERR_OUT_OF_RANGE, doesNotFit(stmt, i, f, "64-bit"));
    }
    return 0;
}

// Opens the result for the next fetch: header type 2 runs the named procedure, type 3 the cursor
// query (as a writing call when mayWrite says so), and any other type a SELECT on objectName with
// the stored condition and order. Errors recorded earlier by CallDBsprintfWrapper or setWhere are
// reported here, before anything runs.
int DBtable::Impl::openResult()
{
    closeResult();
    zqdb::WaitLabel label(objectName);
    std::shared_ptr<zqdb::Connection> c;
    int code = checkRunnable(c);
    if (code != 0)
        return code;
    const int type = self->m_headerType;
    if (type == 2 || type == 3) {
        if (capturedError != 0)
            return fail(capturedError, capturedErrorText);
        if (type == 2) {
            code = openProcedure(c);
        } else if (cursorQuery.empty()) {
            return fail(ZQDB_ERR_NO_STATEMENT, "the cursor has no query");
        } else {
            std::vector<Param> params;
            inputParams(params);
            std::string text;
            zqdb::StmtEntry* entry = c->acquire(cursorQuery, code, text, false);
            if (entry == nullptr)
                return fail(code, text);
            const bool writes = entry->mayWrite();
            c->release(entry);
            code = writes ? runWritingCall(c, {cursorQuery}, params) : openSql(c, cursorQuery, params);
        }
        // The result is matched to the binding once, before its first row,
        // so a body that gives other columns fails even when it has no rows.
        if (code == 0 && open != nullptr)
            code = checkColumns(*open->stmt);
        if (code != 0)
            closeResult();
        return code;
    }
    if (whereError != 0)
        return fail(whereError, whereErrorText);
    // The prefix reference is used at once, before another call could clear the cache.
    const std::string& prefix = selectPrefixFor(self->m_columnList, objectName);
    std::string sql;
    // The extra 20 bytes cover the WHERE and ORDER BY keywords.
    sql.reserve(prefix.size() + where.size() + orderBy.size() + 20);
    sql += prefix;
    appendWhereAndOrder(sql, true);
    return openSql(c, sql, whereParams);
}

// Copies the current row into the bound structure, column i into field i by position; columns past
// fieldCount and fields past the column count are left alone. An integer that does not fit stops
// the copy at that field, with earlier fields already written.
int DBtable::Impl::fillRow(const zqdb::BackendStmt& stmt)
{
    if (fields == nullptr || row == nullptr)
        return 0;
    const int n = std::min(fieldCount, stmt.columnCount());
    for (int i = 0; i < n; ++i) {
        const ZqRowField& f = fields[i];
        char* dst = static_cast<char*>(row) + f.offset;
        switch (f.kind) {
        case ZqFieldKind::Int32: { // NULL reads as 0
            long long value = 0;
            if (!integerIn(stmt, i, INT32_MIN, INT32_MAX, value))
                return fail(ZQDB_ERR_OUT_OF_RANGE, doesNotFit(stmt, i, f, "32-bit"));
            const std::int32_t v = static_cast<std::int32_t>(value);
            std::memcpy(dst, &v, sizeof v);
            break;
        }
        case ZqFieldKind::Int64: {
            long long value = 0;
            if (!integerIn(stmt, i, INT64_MIN, INT64_MAX, value))
                return fail(ZQDB_ERR_OUT_OF_RANGE, doesNotFit(stmt, i, f, "64-bit"));
            const std::int64_t v = value;
            std::memcpy(dst, &v, sizeof v);
            break;
        }
        case ZqFieldKind::FixedText: { // NULL reads as the empty text
            if (f.width <= 0)
                break;
            std::size_t len = 0;
            const char* text = stmt.columnText(i, &len);
            std::size_t cut = 0;
            if (text) {
                // At most width-1 bytes are copied, leaving room for the terminator, so with width
                // 4 the text "abcdef" stores at most "abc".
                cut = zqUtf8Cut(text, len, static_cast<std::size_t>(f.width) - 1);
                std::memcpy(dst, text, cut);
            }
            dst[cut] = '\0';
            break;
        }
        case ZqFieldKind::HeapText: { // NULL reads as a null pointer
            // The field owns a new[] buffer: the old one is freed (wiped first when secret) and
            // the field set to null before the new allocation, so a throwing new leaves no freed
            // pointer behind.
            char* old = nullptr;
            std::memcpy(&old, dst, sizeof old);
            if (f.secret)
                zqWipeAndDelete(old); // the previous row's secret leaves nothing behind
            else
                delete[] old;
            char* fresh = nullptr;
            std::memcpy(dst, &fresh, sizeof fresh);
            std::size_t len = 0;
            const char* text = stmt.columnText(i, &len);
            if (text) {
                fresh = new char[len + 1];
                std::memcpy(fresh, text, len);
                fresh[len] = '\0';
                std::memcpy(dst, &fresh, sizeof fresh);
            }
            break;
        }
        case ZqFieldKind::DateTime: fillDateTime(*reinterpret_cast<DB_DATETIME*>(dst), stmt, i); break;
        case ZqFieldKind::Float32: { // NULL reads as 0.0
            float v = static_cast<float>(stmt.columnDouble(i));
            std::memcpy(dst, &v, sizeof v);
            break;
        }
        }
    }
    return 0;
}

// Compares result columns with the binding by position and case-insensitive name, then by count,
// and fails on the first difference. A binding of (id, name) against a result of (id) fails with
// "the result has 1 columns, its binding 2; column name is missing".
int DBtable::Impl::checkColumns(const zqdb::BackendStmt& stmt)
{
    const int have = stmt.columnCount();
    const int want = fields != nullptr ? fieldCount : 0;
    const char* what = self->m_headerType == 2 ? "procedure " : "cursor ";
    const int common = std::min(have, want);
    for (int i = 0; i < common; ++i) {
        const std::string name = stmt.columnName(i);
        const char* expected = fields[i].column ? fields[i].column : "";
        if (strcasecmp(name.c_str(), expected) != 0)
            return fail(ZQDB_ERR_COLUMN_MISMATCH,
                        what + objectName + ": result column " + std::to_string(i + 1) + " is " + name +
                            " where its binding has " + expected);
    }
    if (have == want)
        return 0;
    std::string text = what + objectName + ": the result has " + std::to_string(have) + " columns, its binding " +
        std::to_string(want) + "; ";
    if (have < want)
        text += std::string("column ") + (fields[have].column ? fields[have].column : "") + " is missing";
    else
        text += "column " + stmt.columnName(want) + " is not in the binding";
    return fail(ZQDB_ERR_COLUMN_MISMATCH, text);
}

// Reads the next row from the open result: an empty body ends at once, held rows are replayed in
// order, and a live statement is stepped. 100 means no more rows; it and every error close the
// result, so the next getNextRow opens a new one. counter grows only for a delivered row.
int DBtable::Impl::fetch(int* counter)
{
    if (openEmpty) {
        closeResult();
        return 100;
    }
    if (holding) {
        if (heldNext >= held.size()) {
            closeResult();
            return 100;
        }
        const int code = fillRow(HeldRow(held[heldNext++]));
        if (code != 0) {
            closeResult();
            return code;
        }
        if (counter)
            ++*counter;
        return 0;
    }
    if (open == nullptr)
        return 100;
    zqdb::WaitLabel label(objectName);
    const int rc = open->stmt->step();
    if (rc == zqdb::kStepRow) {
        const int code = fillRow(*open->stmt);
        if (code != 0) {
            closeResult();
            return code;
        }
        if (counter)
            ++*counter;
        return 0;
    }
    if (rc == zqdb::kStepDone) {
        closeResult();
        return 100;
    }
    std::string text = conn->backend->errorText();
    closeResult();
    return fail(rc, text);
}

// ---------------------------------------------------------------- DBtable

DBtable::DBtable(const char* objectName, int /*flags*/, DBtran* tran) : m_impl(new Impl)
{
    // self lets Impl reach the binding's members such as m_headerType, m_keyRow and m_inputsBound.
    m_impl->self = this;
    m_impl->objectName = objectName ? objectName : "";
    m_impl->tran = tran;
    // If joining the transaction or creating the connection object throws, the statement is
    // removed from the transaction's members and Impl is freed, so the transaction keeps no
    // pointer to a half-built statement.
    try {
        if (tran)
            tran->m_impl->members.push_back(this);
        if (b_newDBBase)
            m_impl->connObject = new ZQSimpleDBConnObject;
    } catch (...) {
        if (tran) {
            auto& members = tran->m_impl->members;
            members.erase(std::remove(members.begin(), members.end(), this), members.end());
        }
        delete m_impl;
        throw;
    }
}

DBtable::~DBtable()
{
    // The result is closed first so that the pooled statement goes back to its connection before
    // the inputs, the connection object and the transaction membership go.
    m_impl->closeResult();
    ClearBoundInputs();
    delete m_impl->connObject;
    if (m_impl->tran) {
        auto& members = m_impl->tran->m_impl->members;
        members.erase(std::remove(members.begin(), members.end(), this), members.end());
    }
    delete m_impl;
}

void DBtable::dataBindClearFirstTime() { }

// Forgets the row binding without freeing heap text fields, and the cached insert texts stay as
// they were.
void DBtable::dataBindClear()
{
    m_impl->fields = nullptr;
    m_impl->fieldCount = 0;
    m_impl->row = nullptr;
}

// A null field table or row, or a count below 1, leaves zero fields bound. The INSERT and REPLACE
// texts are cleared because they were built from the previous field list.
void DBtable::bindRowFields(const ZqRowField* fields, int count, void* row)
{
    m_impl->fields = fields;
    m_impl->fieldCount = fields && row && count > 0 ? count : 0;
    m_impl->row = row;
    m_impl->insertSql.clear();
    m_impl->insertReturningSql.clear();
    m_impl->replaceSql.clear();
}

void DBtable::setCursorQuery(const char* sqliteQuery) { m_impl->cursorQuery = sqliteQuery ? sqliteQuery : ""; }

void DBtable::setOrderBy(const char* columns) { m_impl->orderBy = columns ? columns : ""; }

void DBtable::setExtIndicatorArray(std::int64_t* indicators)
{
    // Passed on only when the statement has a connection object, that is when b_newDBBase was set
    // at construction.
    if (m_impl->connObject)
        m_impl->connObject->setExtIndicatorArray(indicators);
}

void DBtable::setIsolationType(int /*type*/)
{
    // Reads never wait on writers here (WAL); there is nothing to set.
}

// Formats the condition into SQL and parameters after closing any open result. A format error
// clears the condition and is remembered, so reads, updates, deletes and counts with useWhere fail
// with it until a later setWhere succeeds.
int DBtable::setWhere(const char* fmt, ...)
{
    Impl& s = *m_impl;
    s.closeResult();
    std::string sql;
    std::vector<Param> params;
    std::string error;
    va_list ap;
    va_start(ap, fmt);
    int code = zqdb::formatToSql(fmt, ap, sql, params, error);
    va_end(ap);
    if (code != 0) {
        s.where.clear();
        s.whereParams.clear();
        s.whereError = code;
        s.whereErrorText = error;
        return s.fail(code, error);
    }
    s.where = std::move(sql);
    s.whereParams = std::move(params);
    s.whereError = 0;
    s.whereErrorText.clear();
    return 0;
}

// fmt gives the SET list. Its parameters come first and the condition's follow, matching
// placeholder order in UPDATE SET WHERE, and ORDER BY is left out. A blank SET list is refused,
// and changedRows takes the engine's change count only on success.
int DBtable::rowUpdate(const char* fmt, ...)
{
    Impl& s = *m_impl;
    std::string setSql;
    std::vector<Param> params;
    std::string error;
    va_list ap;
    va_start(ap, fmt);
    int code = zqdb::formatToSql(fmt, ap, setSql, params, error);
    va_end(ap);
    if (code != 0)
        return s.fail(code, error);
    if (setSql.find_first_not_of(" \t\r\n") == std::string::npos)
        return s.fail(ZQDB_ERR_BAD_FORMAT, "nothing to update");
    if (s.whereError != 0)
        return s.fail(s.whereError, s.whereErrorText);
    std::shared_ptr<zqdb::Connection> c;
    zqdb::WaitLabel label(s.objectName);
    code = s.checkRunnable(c);
    if (code != 0)
        return code;
    params.insert(params.end(), s.whereParams.begin(), s.whereParams.end());
    s.changedRows = 0;
    code = s.runOnce(c, "UPDATE " + s.tableName() + " SET " + setSql + s.whereAndOrder(false), params, -1);
    if (code == 0)
        s.changedRows = c->backend->changes();
    return code;
}

int DBtable::rowInsert(bool returnKey) { return insertRow(returnKey, false); }

int DBtable::rowReplace() { return insertRow(false, true); }

// Inserts the bound row using each field that names a column. A plain insert leaves out the
// m_keyColumn field, and with returnKey and an integer key field it adds RETURNING so runOnce
// writes the new key into m_keyRow. Each of the three SQL forms is built once per binding and
// kept.
int DBtable::insertRow(bool returnKey, bool replace)
{
    Impl& s = *m_impl;
    std::shared_ptr<zqdb::Connection> c;
    zqdb::WaitLabel label(s.objectName);
    int code = s.checkRunnable(c);
    if (code != 0)
        return code;
    if (s.fields == nullptr || s.fieldCount == 0)
        return s.fail(ZQDB_ERR_NO_STATEMENT, "the statement has no row binding");
    int keyField = -1;
    if (!replace && m_keyColumn && *m_keyColumn) {
        // If several fields match the key column case-insensitively, the last of them is used.
        for (int i = 0; i < s.fieldCount; ++i)
            if (s.fields[i].column && strcasecmp(s.fields[i].column, m_keyColumn) == 0)
                keyField = i;
    }
    const bool returning = returnKey && keyField >= 0 && m_keyRow != nullptr &&
        (s.fields[keyField].kind == ZqFieldKind::Int32 || s.fields[keyField].kind == ZqFieldKind::Int64);
    std::string& sql = replace ? s.replaceSql : returning ? s.insertReturningSql : s.insertSql;
    if (sql.empty()) {
        std::string cols, marks;
        for (int i = 0; i < s.fieldCount; ++i) {
            if (i == keyField || s.fields[i].column == nullptr)
                continue;
            if (!cols.empty()) {
                cols += ", ";
                marks += ", ";
            }
            cols += quoteIdent(s.fields[i].column);
            marks += '?';
        }
        sql = (replace ? "INSERT OR REPLACE INTO " : "INSERT INTO ") + s.tableName();
        // When no column is left, as with a binding that holds only the key, DEFAULT VALUES is
        // inserted.
        sql += cols.empty() ? std::string(" DEFAULT VALUES") : " (" + cols + ") VALUES (" + marks + ")";
        if (returning)
            sql += " RETURNING " + quoteIdent(s.fields[keyField].column);
    }
    std::vector<Param> params;
    params.reserve(static_cast<std::size_t>(s.fieldCount));
    std::vector<std::size_t> secrets; // params that copy a secret column
    for (int i = 0; i < s.fieldCount; ++i) {
        if (i == keyField || s.fields[i].column == nullptr)
            continue;
        if (s.fields[i].secret)
            secrets.push_back(params.size());
        params.push_back(fieldValue(s.fields[i], s.row));
    }
    code = s.runOnce(c, sql, params, returning ? keyField : -1);
    // Secret texts in the parameter copies are wiped after the statement has run, whatever its
    // result.
    for (std::size_t k : secrets)
        if (!params[k].s.empty())
            zqWipe(&params[k].s[0], params[k].s.size());
    return code;
}

int DBtable::rowDelete()
{
    Impl& s = *m_impl;
    if (s.whereError != 0)
        return s.fail(s.whereError, s.whereErrorText);
    std::shared_ptr<zqdb::Connection> c;
    zqdb::WaitLabel label(s.objectName);
    int code = s.checkRunnable(c);
    if (code != 0)
        return code;
    s.changedRows = 0;
    // With no condition set there is no WHERE clause, so every row of the table is deleted.
    code = s.runOnce(c, "DELETE FROM " + s.tableName() + s.whereAndOrder(false), s.whereParams, -1);
    if (code == 0)
        s.changedRows = c->backend->changes();
    return code;
}

long long DBtable::getRowsChanged() const { return m_impl->changedRows; }

// Counts rows, with the stored condition when useWhere is set. Any failure returns -1 with error
// set, and a count above INT_MAX is returned as INT_MAX. The count runs on its own pooled
// statement and leaves any open result untouched.
int DBtable::getRowsInTable(int& error, bool useWhere)
{
    Impl& s = *m_impl;
    error = 0;
    if (useWhere && s.whereError != 0) {
        error = s.fail(s.whereError, s.whereErrorText);
        return -1;
    }
    std::shared_ptr<zqdb::Connection> c;
    zqdb::WaitLabel label(s.objectName);
    int code = s.checkRunnable(c);
    if (code != 0) {
        error = code;
        return -1;
    }
    std::string sql = "SELECT COUNT(*) FROM " + s.tableName();
    static const std::vector<Param> none;
    if (useWhere)
        sql += s.whereAndOrder(false);
    std::string text;
    if (zqdb::faultFor(sql, code, text)) {
        error = s.fail(code, text);
        return -1;
    }
    zqdb::StmtEntry* entry = c->acquire(sql, code, text);
    if (!entry) {
        error = s.fail(code, text);
        return -1;
    }
    code = zqdb::bindParams(*entry->stmt, useWhere ? s.whereParams : none);
    long long count = -1;
    if (code == 0) {
        int rc = entry->stmt->step();
        if (rc == zqdb::kStepRow)
            count = entry->stmt->columnInt64(0);
        else if (rc == zqdb::kStepDone)
            count = 0;
        else
            code = rc;
    }
    if (code != 0 && text.empty())
        text = c->backend->errorText();
    c->release(entry);
    if (code != 0) {
        error = s.fail(code, text);
        return -1;
    }
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

int DBtable::getRowsInTable(bool useWhere)
{
    int error = 0;
    return getRowsInTable(error, useWhere);
}

int DBtable::closeCursor()
{
    m_impl->closeResult();
    return 0;
}

int DBtable::valuesClauseCheck(int estimatedLength)
{
    if (estimatedLength < 0)
        return m_impl->fail(ZQDB_ERR_BAD_ARGUMENT, "negative length");
    // Only reserves space in the printed buffer, at most 1 << 20 bytes; a negative estimate fails.
    m_impl->printed.reserve(static_cast<std::size_t>(std::min(estimatedLength, 1 << 20)));
    return 0;
}

int DBtable::querySizeCheck(int length, bool /*flag*/)
{
    if (length < 0)
        return m_impl->fail(ZQDB_ERR_BAD_ARGUMENT, "negative length");
    // Same reservation as valuesClauseCheck; the flag is not used.
    m_impl->printed.reserve(static_cast<std::size_t>(std::min(length, 1 << 20)));
    return 0;
}

// Captures the call's values and printed text for a procedure or cursor run. The outcome is
// recorded even on failure, so the next openResult reports the same error; the captured values
// apply only while no inputs are bound.
int DBtable::CallDBsprintfWrapper(const char* fmt, ...)
{
    Impl& s = *m_impl;
    s.closeResult();
    std::string error;
    va_list ap;
    va_start(ap, fmt);
    int code = zqdb::captureFormat(fmt, ap, s.captured, s.printed, error);
    va_end(ap);
    s.capturedSet = true;
    s.capturedError = code;
    s.capturedErrorText = error;
    if (code != 0)
        return s.fail(code, error);
    return 0;
}

void DBtable::ClearBoundInputs()
{
    // Deletes every bound input, since the statement owns each from BindInput on.
    for (ZQDBDataTypeBase* v : m_impl->inputs)
        delete v;
    m_impl->inputs.clear();
}

// Takes ownership of value: a null value is ignored, and if the push throws the value is deleted
// before the rethrow.
void DBtable::BindInput(ZQDBDataTypeBase* value)
{
    if (value == nullptr)
        return;
    try {
        m_impl->inputs.push_back(value);
    } catch (...) {
        delete value;
        throw;
    }
}

const char* DBtable::getErrorStr(int code) const
{
    // The detailed text is returned only for the code of the last failure; any other code gets the
    // generic text. The pointer stays valid until lastText changes.
    if (code != 0 && code == m_impl->lastCode && !m_impl->lastText.empty())
        return m_impl->lastText.c_str();
    return zqdb::genericCodeText(code);
}

int DBtable::getLastErrorCode() const { return m_impl->lastCode; }

const char* DBtable::getObjectName() const { return m_impl->objectName.c_str(); }

ZQSimpleDBConnObject* DBtable::getConnObject() const { return m_impl->connObject; }

const char* DBtable::getPrintedText() const { return m_impl->printed.c_str(); }

// ---------------------------------------------------------------- row fetches

int getOneRow(DBtable* statement, bool /*flag*/, int /*timeout*/, int /*reserved*/)
{
    if (statement == nullptr)
        return ZQDB_ERR_NO_STATEMENT;
    DBtable::Impl& s = *statement->m_impl;
    // Always starts a new result, reads at most one row and closes it, so a later getNextRow
    // begins from the first row.
    int code = s.openResult();
    if (code != 0)
        return code;
    code = s.fetch(nullptr);
    s.closeResult();
    return code;
}

int getNextRow(DBtable* statement, int* counter, int /*timeout*/, int /*reserved*/)
{
    if (statement == nullptr)
        return ZQDB_ERR_NO_STATEMENT;
    DBtable::Impl& s = *statement->m_impl;
    // A result is opened only when none is active, so repeated calls go on through the same result
    // until fetch returns 100 or fails and closes it.
    if (s.open == nullptr && !s.openEmpty && !s.holding) {
        int code = s.openResult();
        if (code != 0)
            return code;
    }
    return s.fetch(counter);
}

// ---------------------------------------------------------------- free functions

void log_error(const char* file, int line, const char* fmt, ...)
{
    char text[2048];
    text[0] = '\0';
    if (fmt) {
        va_list ap;
        va_start(ap, fmt);
        // vsnprintf and snprintf truncate rather than overflow, cutting the message to 2047
        // characters and the file:line entry to 2399.
        std::vsnprintf(text, sizeof text, fmt, ap);
        va_end(ap);
    }
    char entry[2400];
    std::snprintf(entry, sizeof entry, "%s:%d: %s", file ? file : "?", line, text);
    zq_log_write(ZQ_LOG_ERROR, "DB", 0, entry);
}

void dLongToLongDB(long long value, long& high, long& low)
{
    // Splits the 64-bit pattern into two signed 32-bit halves: -1 gives high -1 and low -1, and
    // 0x100000002 gives high 1 and low 2.
    const unsigned long long u = static_cast<unsigned long long>(value);
    high = static_cast<std::int32_t>(static_cast<std::uint32_t>(u >> 32));
    low = static_cast<std::int32_t>(static_cast<std::uint32_t>(u & 0xffffffffULL));
}

void longToDlongDB(long long& value, long high, long low)
{
    // Inverse of dLongToLongDB: only the low 32 bits of each long are used, so high 1 and low 2
    // give 0x100000002.
    const unsigned long long u =
        (static_cast<unsigned long long>(static_cast<std::uint32_t>(high)) << 32) | static_cast<std::uint32_t>(low);
    value = static_cast<long long>(u);
}
