// zq_SMUpdateMountStatusTime(request), the body of procedure
// MM_SMUpdateMountStatusTime: the mount status time of every volume the
// request lists becomes now.
//
// The request is the document the snapshot facade builds,
// <MM_SMUpdateSMVolumeTable><Id>n</Id>...</MM_SMUpdateSMVolumeTable>; it is
// read here and its numbers are bound. Rows: one per listed volume that
// exists (its id and retry count, code 0), ascending by id; a request that is
// not such a document gives one row with code 103 and the reason and changes
// nothing.
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

constexpr long long kRefused = 103;

bool readRequest(const std::string& xml, std::vector<long long>& ids, std::string& reason)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!loadRoutineRequest(xml, "MM_SMUpdateSMVolumeTable", doc, root, reason))
        return false;
    for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element)
            continue;
        long long id = 0;
        if (std::string(element.name()) != "Id" || !routineWholeNumber(element.child_value(), id)) {
            reason = std::string("<") + element.name() + "> is not a volume id";
            return false;
        }
        ids.push_back(id);
    }
    return true;
}

int updateMountStatusTime(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                          std::string& error)
{
    const std::string xml = args[0].kind == Param::Text ? args[0].s : std::string();
    std::vector<long long> ids;
    std::string reason;
    if (!readRequest(xml, ids, reason)) {
        rows.push_back(TableRow {Param::integer(0), Param::integer(0), Param::integer(kRefused), Param::text(reason)});
        return 0;
    }
    if (ids.empty())
        return 0;
    const std::string list = routineInList(ids);
    int rc = runRoutineStatement(conn,
                                 "UPDATE SMVolume SET MountStatusUpdateTime = CAST(strftime('%s', 'now') AS INTEGER) "
                                 "WHERE SMVolumeId IN (SELECT value FROM zq_inlist(?1))",
                                 {Param::text(list)}, error);
    if (rc != 0)
        return rc;
    return forEachRoutineRow(conn,
                             "SELECT SMVolumeId, RetryCount FROM SMVolume WHERE SMVolumeId IN (SELECT value FROM "
                             "zq_inlist(?1)) ORDER BY SMVolumeId",
                             {Param::text(list)}, error, [&rows](const std::vector<long long>& row) {
                                 rows.push_back(TableRow {Param::integer(row[0]), Param::integer(row[1]),
                                                          Param::integer(0), Param::text(std::string())});
                             });
}

const TableFunctionRegistrar kUpdateMountStatusTime({"zq_SMUpdateMountStatusTime",
                                                     {"o_SMVolumeId", "o_RetryCount", "o_ErrorCode", "o_ErrorStr"},
                                                     {"request"},
                                                     &updateMountStatusTime,
                                                     RoutineAccess::Writes});

} // namespace
} // namespace zqdb
