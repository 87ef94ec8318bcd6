// Table functions on SQLite: each registered function is an eponymous virtual
// table whose hidden columns are its arguments, so SQL calls it as
// `FROM name(?1, ?2)`. A call runs the function once, when the statement
// reaches it, and serves the rows it handed back.
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "db/ZqSqliteBackend.h"
#include "db/ZqTableFunction.h"

namespace zqdb {
namespace {

// One function's table on one connection. base must stay first, because SQLite hands back a
// pointer to base and the callbacks cast it to FnTable. fn points into the registry deque; db is
// the connection given to fnConnect, which is later lent to the function's body.
struct FnTable {
    sqlite3_vtab base; // first: SQLite sees this
    const TableFunction* fn;
    sqlite3* db;
};

// State of one scan: args holds one value per declared argument, rows holds what the body
// returned, and pos is the index of the current row.
struct FnCursor {
    sqlite3_vtab_cursor base; // first
    std::vector<Param> args;
    std::vector<TableRow> rows;
    std::size_t pos = 0;
};

// Every double quote is doubled inside the surrounding quotes: a"b becomes "a""b".
std::string quoted(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

void setError(sqlite3_vtab* table, const std::string& text)
{
    // zErrMsg must come from SQLite's allocator, so the old message is released with sqlite3_free.
    // The "%s" format keeps a % in the text from being read as a directive.
    sqlite3_free(table->zErrMsg);
    table->zErrMsg = sqlite3_mprintf("%s", text.c_str());
}

// Declares the result columns first and the arguments after them as hidden columns. For columns
// {value} and arguments {list} this declares CREATE TABLE x("value", "list" HIDDEN), so argument a
// is column columns+a, the numbering that fnBestIndex and fnColumn rely on. aux is the
// TableFunction passed at registration.
int fnConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char** error)
{
    const TableFunction* fn = static_cast<const TableFunction*>(aux);
    std::string decl = "CREATE TABLE x(";
    bool first = true;
    for (const std::string& c : fn->columns) {
        decl += first ? "" : ", ";
        decl += quoted(c);
        first = false;
    }
    for (const std::string& a : fn->arguments)
        decl += ", " + quoted(a) + " HIDDEN";
    decl += ")";
    int rc = sqlite3_declare_vtab(db, decl.c_str());
    if (rc != SQLITE_OK) {
        *error = sqlite3_mprintf("table function %s: %s", fn->name.c_str(), sqlite3_errmsg(db));
        return rc;
    }
    // nothrow keeps an exception from crossing into SQLite's C code. The memset leaves zErrMsg
    // null, so the first setError frees nothing.
    FnTable* table = new (std::nothrow) FnTable;
    if (table == nullptr)
        return SQLITE_NOMEM;
    std::memset(&table->base, 0, sizeof table->base);
    table->fn = fn;
    table->db = db;
    *out = &table->base;
    return SQLITE_OK;
}

// Also serves as xDestroy. It releases any error text that is still pending.
int fnDisconnect(sqlite3_vtab* base)
{
    FnTable* table = reinterpret_cast<FnTable*>(base);
    sqlite3_free(table->base.zErrMsg);
    delete table;
    return SQLITE_OK;
}

// Arguments are equality constraints on the hidden columns; bit a of idxNum
// says argument a was given (one left out is NULL). A plan that would give
// an argument only from a later table is refused, so the planner calls the
// function with its arguments in hand.
int fnBestIndex(sqlite3_vtab* base, sqlite3_index_info* info)
{
    const TableFunction* fn = reinterpret_cast<FnTable*>(base)->fn;
    const int columns = static_cast<int>(fn->columns.size());
    const int arguments = static_cast<int>(fn->arguments.size());
    // usable records, for each argument, the index of a usable equality constraint, with -1 for
    // none. blocked marks an argument whose only constraint needs values from another table.
    std::vector<int> usable(static_cast<std::size_t>(arguments), -1);
    std::vector<bool> blocked(static_cast<std::size_t>(arguments), false);
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        const int a = c.iColumn - columns;
        if (a < 0 || a >= arguments || c.op != SQLITE_INDEX_CONSTRAINT_EQ)
            continue;
        if (c.usable)
            usable[static_cast<std::size_t>(a)] = i;
        else
            blocked[static_cast<std::size_t>(a)] = true;
    }
    int mask = 0;
    int next = 1;
    for (int a = 0; a < arguments; ++a) {
        const int i = usable[static_cast<std::size_t>(a)];
        if (i < 0) {
            if (blocked[static_cast<std::size_t>(a)])
                return SQLITE_CONSTRAINT;
            continue;
        }
        // argvIndex is assigned in argument order, so fnFilter reads argv in the same order as the
        // mask bits. Given arguments 0 and 2 of 3, mask is 5, argv[0] is argument 0 and argv[1] is
        // argument 2. omit=1 means SQLite does not check the equality again.
        info->aConstraintUsage[i].argvIndex = next++;
        info->aConstraintUsage[i].omit = 1;
        mask |= 1 << a;
    }
    info->idxNum = mask;
    info->estimatedCost = 10.0;
    info->estimatedRows = 10;
    return SQLITE_OK;
}

int fnOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    FnCursor* cursor = new (std::nothrow) FnCursor;
    if (cursor == nullptr)
        return SQLITE_NOMEM;
    std::memset(&cursor->base, 0, sizeof cursor->base);
    *out = &cursor->base;
    return SQLITE_OK;
}

int fnClose(sqlite3_vtab_cursor* base)
{
    delete reinterpret_cast<FnCursor*>(base);
    return SQLITE_OK;
}

Param valueOf(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return Param::integer(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return Param::real(sqlite3_value_double(v));
    case SQLITE_NULL: return Param::null();
    default: {
        // sqlite3_value_text is called before sqlite3_value_bytes, so the byte count is that of
        // the text form. Blobs also take this branch and arrive as text.
        const unsigned char* text = sqlite3_value_text(v);
        const int n = sqlite3_value_bytes(v);
        return Param::text(text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(n))
                                : std::string());
    }
    }
}

int fnFilter(sqlite3_vtab_cursor* base, int mask, const char*, int argc, sqlite3_value** argv)
{
    FnCursor* cursor = reinterpret_cast<FnCursor*>(base);
    FnTable* table = reinterpret_cast<FnTable*>(base->pVtab);
    const TableFunction* fn = table->fn;
    try {
        // Filter can run more than once on the same cursor, so state from an earlier call is reset
        // first.
        cursor->rows.clear();
        cursor->pos = 0;
        // Each argument starts as NULL, and only those whose bit is set in the mask are filled
        // from argv, in order.
        cursor->args.assign(fn->arguments.size(), Param::null());
        int k = 0;
        for (std::size_t a = 0; a < fn->arguments.size() && k < argc; ++a)
            if (mask & (1 << a))
                cursor->args[a] = valueOf(argv[k++]);
        // The borrowed connection lives only for this call and does not close table->db.
        std::unique_ptr<BackendConn> conn = borrowSqliteConnection(table->db, *fn);
        std::string error;
        int rc = fn->body(*conn, cursor->args, cursor->rows, error);
        if (rc != 0) {
            cursor->rows.clear();
            setError(&table->base, fn->name + ": " + (error.empty() ? std::string("failed") : error));
            // The engine's own codes pass through; the layer's become a plain error.
            return rc < 20000 && backendCodeText(rc) ? rc : SQLITE_ERROR;
        }
        return SQLITE_OK;
    } catch (const std::bad_alloc&) {
        // No exception may leave into SQLite. Clearing rows ensures a failed call serves no stale
        // rows.
        cursor->rows.clear();
        return SQLITE_NOMEM;
    } catch (const std::exception& e) {
        cursor->rows.clear();
        setError(&table->base, fn->name + ": " + e.what());
        return SQLITE_ERROR;
    }
}

int fnNext(sqlite3_vtab_cursor* base)
{
    // Only the position moves; fnEof compares it against the row count.
    ++reinterpret_cast<FnCursor*>(base)->pos;
    return SQLITE_OK;
}

int fnEof(sqlite3_vtab_cursor* base)
{
    FnCursor* cursor = reinterpret_cast<FnCursor*>(base);
    return cursor->pos >= cursor->rows.size();
}

void result(sqlite3_context* ctx, const Param& p)
{
    switch (p.kind) {
    case Param::Null: sqlite3_result_null(ctx); break;
    case Param::Int: sqlite3_result_int64(ctx, p.i); break;
    case Param::Double: sqlite3_result_double(ctx, p.d); break;
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since p belongs to the cursor's rows.
    case Param::Text: sqlite3_result_text64(ctx, p.s.data(), p.s.size(), SQLITE_TRANSIENT, SQLITE_UTF8); break;
    }
}

int fnColumn(sqlite3_vtab_cursor* base, sqlite3_context* ctx, int column)
{
    FnCursor* cursor = reinterpret_cast<FnCursor*>(base);
    const TableFunction* fn = reinterpret_cast<FnTable*>(base->pVtab)->fn;
    const std::size_t columns = fn->columns.size();
    const std::size_t c = static_cast<std::size_t>(column);
    // With 2 result columns, column 2 is the first hidden argument and returns args[0], the value
    // the call passed. A row shorter than the column list gives NULL for its missing cells.
    if (c < columns) {
        const TableRow& row = cursor->rows[cursor->pos];
        if (c < row.size())
            result(ctx, row[c]);
        else
            sqlite3_result_null(ctx);
    } else if (c - columns < cursor->args.size()) {
        result(ctx, cursor->args[c - columns]);
    } else {
        sqlite3_result_null(ctx);
    }
    return SQLITE_OK;
}

int fnRowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid)
{
    *rowid = static_cast<sqlite3_int64>(reinterpret_cast<FnCursor*>(base)->pos) + 1;
    return SQLITE_OK;
}

const sqlite3_module& fnModule()
{
    // Built once, on first use. With xCreate left null the module is eponymous only, so no CREATE
    // VIRTUAL TABLE can make one.
    static const sqlite3_module module = [] {
        sqlite3_module m;
        std::memset(&m, 0, sizeof m);
        m.iVersion = 0;
        m.xCreate = nullptr; // eponymous only: called by its name, never created
        m.xConnect = fnConnect;
        m.xBestIndex = fnBestIndex;
        m.xDisconnect = fnDisconnect;
        m.xDestroy = fnDisconnect;
        m.xOpen = fnOpen;
        m.xClose = fnClose;
        m.xFilter = fnFilter;
        m.xNext = fnNext;
        m.xEof = fnEof;
        m.xColumn = fnColumn;
        m.xRowid = fnRowid;
        return m;
    }();
    return module;
}

} // namespace

int registerSqliteTableFunctions(sqlite3* db, std::string& errorText)
{
    for (const TableFunction& fn : tableFunctions()) {
        // idxNum carries one bit per argument as an int, and a limit of 30 keeps 1 << a within
        // range.
        if (fn.arguments.size() > kMaxTableFunctionArguments) { // bits of the plan's mask
            errorText = "table function " + fn.name + " takes too many arguments";
            return SQLITE_MISUSE;
        }
        // Each function is its own module under its own name, with the function as aux. fnConnect
        // only reads through that pointer. The null destructor leaves ownership with the registry.
        // On a failure, modules already registered on db stay registered.
        int rc = sqlite3_create_module_v2(db, fn.name.c_str(), &fnModule(), const_cast<TableFunction*>(&fn), nullptr);
        if (rc != SQLITE_OK) {
            errorText = sqlite3_errmsg(db);
            return rc;
        }
    }
    return SQLITE_OK;
}

} // namespace zqdb
