#include "db/ZqTableFunction.h"

#include <strings.h>

namespace zqdb {
namespace {

std::deque<TableFunction>& registry()
{
    static std::deque<TableFunction> all;
    return all;
}

} // namespace

bool registerTableFunction(TableFunction function)
{
    if (function.name.empty() || function.columns.empty() || !function.body || findTableFunction(function.name) ||
        function.arguments.size() > kMaxTableFunctionArguments)
        return false;
    // Columns and arguments share one name space.
    std::vector<std::string> names(function.columns);
    names.insert(names.end(), function.arguments.begin(), function.arguments.end());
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

} // namespace zqdb
