/*
 * Keeps the one registry of table functions, checks each function before adding it, finds
 * functions by name with case ignored, and scans SQL text for calls of functions that write. The
 * registry is a deque, and push_back on a deque leaves existing elements in place, so pointers
 * from findTableFunction and those handed to SQLite at registration stay valid.
 * callsWritingRoutine builds its list of writer names on its first call and never rebuilds it, so
 * it should run only after every registration is done.
 */
#include "db/ZqTableFunction.h"

#include <strings.h>

#include <cctype>

namespace zqdb {
namespace {

// A function-local static is built on first use, so registrars in other files that run during
// static initialisation still find a constructed deque.
std::deque<TableFunction>& registry()
{
    static std::deque<TableFunction> all;
    return all;
}

} // namespace

bool registerTableFunction(TableFunction function)
{
    // The name check uses findTableFunction, so it ignores case: "Foo" is refused once "foo"
    // exists.
    if (function.name.empty() || function.columns.empty() || !function.body || findTableFunction(function.name) ||
        function.arguments.size() > kMaxTableFunctionArguments)
        return false;
    // Columns and arguments share one name space.
    std::vector<std::string> names(function.columns);
    names.insert(names.end(), function.arguments.begin(), function.arguments.end());
    // Pairwise comparison with case ignored, because the declared table gives columns and hidden
    // arguments one set of names: columns {"id"} with arguments {"ID"} is refused.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty())
            return false;
        for (std::size_t j = i + 1; j < names.size(); ++j)
            if (strcasecmp(names[i].c_str(), names[j].c_str()) == 0)
                return false;
    }
    registry().push_back(std::move(function));
    return true;
}

const std::deque<TableFunction>& tableFunctions() { return registry(); }

const TableFunction* findTableFunction(const std::string& name)
{
    for (const TableFunction& f : registry())
        if (strcasecmp(f.name.c_str(), name.c_str()) == 0)
            return &f;
    return nullptr;
}

bool callsWritingRoutine(const std::string& sql)
{
    // The names of the writing functions, lower case (the registry is
    // complete once the library has loaded).
    static const std::vector<std::string> writers = [] {
        std::vector<std::string> names;
        for (const TableFunction& f : registry())
            if (f.access == RoutineAccess::Writes) {
                std::string low;
                for (char c : f.name)
                    low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                names.push_back(low);
            }
        return names;
    }();
    // With no writer registered, every text gives false without a scan.
    if (writers.empty())
        return false;
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    auto isWriter = [&](std::size_t start, std::size_t length) {
        for (const std::string& name : writers)
            if (name.size() == length && strncasecmp(name.c_str(), sql.c_str() + start, length) == 0)
                return true;
        return false;
    };
    const std::size_t n = sql.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = sql[i];
        std::size_t start = i;
        std::size_t length = 0;
        // After the inner loop i sits on the closing quote, or at n when the literal is never
        // closed, and ++i steps past it. A doubled quote ('') simply closes one literal and opens
        // the next.
        if (c == '\'') { // a literal: never a call
            for (++i; i < n && sql[i] != '\''; ++i) { }
            ++i;
            continue;
        }
        // The quoted text is compared as a name, so "Mark_Done"( counts as a call.
        if (c == '"' || c == '`' || c == '[') { // a quoted name
            const char close = c == '[' ? ']' : c;
            start = ++i;
            while (i < n && sql[i] != close)
                ++i;
            length = i - start;
            ++i;
        } else if (word(c)) {
            while (i < n && word(sql[i]))
                ++i;
            length = i - start;
        } else {
            ++i;
            continue;
        }
        // Whitespace may sit between the name and "(": with writer "mark_done", `FROM mark_done
        // (1)` gives true, while `'mark_done('` gives false.
        std::size_t after = i;
        while (after < n && std::isspace(static_cast<unsigned char>(sql[after])))
            ++after;
        if (after < n && sql[after] == '(' && isWriter(start, length))
            return true;
    }
    return false;
}

} // namespace zqdb
