// zq_SMUpdateArrayClientId(request, mode), the body of procedure
// MM_SMUpdateArrayClientId: sets the client id of storage arrays.
//
// The request is the document the snapshot facade builds:
//   <MM_SMUpdateArrayClientId><Array ArrayNum="12" ClientId="34" /></MM_SMUpdateArrayClientId>
// ArrayNum is the array's control host id. The numbers are read here and
// bound, never spliced into SQL. Every array named must exist before any is
// changed. The mode selects nothing.
//
// One row: o_ErrorCode 0 and an empty o_ErrorStr when done; 103 and the
// reason for a request that is not such a document; 60254 when an array
// does not exist (nothing changed). A failing statement fails the call.
#include <string>
#include <utility>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

constexpr long long kRefused = 103;
constexpr long long kNoArray = 60254;

bool readRequest(const std::string& xml, std::vector<std::pair<long long, long long>>& arrays, std::string& reason)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!loadRoutineRequest(xml, "MM_SMUpdateArrayClientId", doc, root, reason))
        return false;
    for (pugi::xml_node item = root.first_child(); item; item = item.next_sibling()) {
        if (item.type() != pugi::node_element)
            continue;
        long long array = 0, client = 0;
        if (std::string(item.name()) != "Array" || !routineWholeNumber(item.attribute("ArrayNum").value(), array) ||
            !routineWholeNumber(item.attribute("ClientId").value(), client)) {
            reason = "an entry of the request is not an Array with a whole ArrayNum and ClientId";
            return false;
        }
        arrays.emplace_back(array, client);
    }
    if (arrays.empty()) {
        reason = "the request names no array";
        return false;
    }
    return true;
}

int updateArrayClientId(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                        std::string& error)
{
    const std::string xml = args[0].kind == Param::Text ? args[0].s : std::string();
    std::vector<std::pair<long long, long long>> arrays;
    std::string reason;
    if (!readRequest(xml, arrays, reason)) {
        rows.push_back(TableRow {Param::integer(kRefused), Param::text(reason)});
        return 0;
    }
    for (const auto& array : arrays) {
        std::vector<Param> found;
        const int rc = runRoutineStatement(conn, "SELECT 1 FROM SMControlHost WHERE ControlHostId = ?1",
                                           {Param::integer(array.first)}, error, &found);
        if (rc != 0)
            return rc;
        if (found.empty()) {
            rows.push_back(TableRow {Param::integer(kNoArray),
                                     Param::text("There is no array with number " + std::to_string(array.first))});
            return 0;
        }
    }
    for (const auto& array : arrays) {
        const int rc = runRoutineStatement(conn, "UPDATE SMControlHost SET ClientId = ?2 WHERE ControlHostId = ?1",
                                           {Param::integer(array.first), Param::integer(array.second)}, error);
        if (rc != 0)
            return rc;
    }
    rows.push_back(TableRow {Param::integer(0), Param::text(std::string())});
    return 0;
}

const TableFunctionRegistrar kUpdateArrayClientId({"zq_SMUpdateArrayClientId",
                                                   {"o_ErrorCode", "o_ErrorStr"},
                                                   {"request", "mode"},
                                                   &updateArrayClientId,
                                                   RoutineAccess::Writes});

} // namespace
} // namespace zqdb
