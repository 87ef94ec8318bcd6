// Routines of the embedded database written in C++.
//
// A table function is called from SQL like a table with arguments
// (`SELECT value FROM zq_inlist(?1)`): it gets its arguments and the
// connection the calling statement runs on, and hands back rows. The backend
// registers every function of the registry with each connection it opens.
// A procedure whose description says `native = "<name>"` runs the function
// <name> with the procedure's inputs as arguments; its result columns are the
// function's columns of the same names.
//
// A function is added in one place, the source file that defines it:
//
//     const zqdb::TableFunctionRegistrar kMyRoutine({"MyRoutine", {"o_id", "o_name"}, {"clientId"}, &myRoutine});
//
// with myRoutine(conn, args, rows, error) filling rows. A function that
// writes says so (`zqdb::RoutineAccess::Writes` after the body): a call of a
// procedure or cursor whose statements name it then runs as one unit (see
// DBtable.h), and a function registered as one that reads is refused any
// statement that writes. Registration happens while the library loads; the
// registry is read-only afterwards. Internal to platform/db.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "db/ZqDbBackend.h"
#include "db/ZqDbConnection.h"

namespace zqdb {

// One result row: one value per column, in column order.
using TableRow = std::vector<Param>;

// Fills rows from the arguments (one per declared argument; an argument the
// caller left out is NULL). 0, or an error code with its text; the error
// fails the calling statement with the text.
using TableFunctionBody = std::function<int(BackendConn& conn, const std::vector<Param>& args,
                                            std::vector<TableRow>& rows, std::string& error)>;

constexpr std::size_t kMaxTableFunctionArguments = 30;

// Whether a function only reads the database or also writes to it.
enum class RoutineAccess { Reads, Writes };

struct TableFunction {
    std::string name;                   // SQL name
    std::vector<std::string> columns;   // result columns
    std::vector<std::string> arguments; // argument names, in call order
    TableFunctionBody body;
    RoutineAccess access = RoutineAccess::Reads;
};

// Adds a function for every connection opened afterwards; true when added
// (false: the name is taken, a column or argument name is empty or repeated,
// no column or body is given, or more than kMaxTableFunctionArguments).
bool registerTableFunction(TableFunction function);
// Every registered function, in registration order (elements never move).
const std::deque<TableFunction>& tableFunctions();
// The function of a name (ignoring case), or null.
const TableFunction* findTableFunction(const std::string& name);

// Whether sql calls a function registered as one that writes: its name
// (case ignored) as a word followed by "(" outside quotes.
bool callsWritingRoutine(const std::string& sql);

// Registers a function as a static object of the file that defines it.
struct TableFunctionRegistrar {
    explicit TableFunctionRegistrar(TableFunction function) : added(registerTableFunction(std::move(function))) { }
    bool added;
};

} // namespace zqdb
