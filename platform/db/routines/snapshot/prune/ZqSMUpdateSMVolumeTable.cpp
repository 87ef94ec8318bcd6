// zq_SMUpdateSMVolumeTable(request), the body of procedure
// MM_SMUpdateSMVolumeTable: updates the volumes of a set for an operation on
// them (a delete: flags 3, mount status 90).
//
// The request is the document the snapshot facade builds,
//   <MM_SMUpdateSMVolumeTable><Flags>3</Flags><MountStatus>90</MountStatus>
//   <Id>7</Id>...</MM_SMUpdateSMVolumeTable>
// read here as data, its numbers bound. Flags 0x1: the mount status becomes
// MountStatus and its update time now; 0x2: the retry count becomes 0. Rows:
// one per listed volume that exists (id, retry count, mount status update
// time, code 0), ascending by id; a request that is not such a document
// gives one row with code 103 and the reason and changes nothing.
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

constexpr long long kRefused = 103;
constexpr long long kSetMountStatus = 0x1;
constexpr long long kClearRetryCount = 0x2;

struct Request {
    long long flags = 0;
    long long mountStatus = 0;
    std::vector<long long> ids;
};

bool readRequest(const std::string& xml, Request& request, std::string& reason)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!loadRoutineRequest(xml, "MM_SMUpdateSMVolumeTable", doc, root, reason))
        return false;
    for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element)
            continue;
        const std::string name = element.name();
        long long value = 0;
        if (!routineWholeNumber(element.child_value(), value) ||
            (name != "Id" && name != "Flags" && name != "MountStatus")) {
            reason = "<" + name + "> is not a whole Flags, MountStatus or Id of the request";
            return false;
        }
        if (name == "Id")
            request.ids.push_back(value);
        else if (name == "Flags")
            request.flags = value;
        else
            request.mountStatus = value;
    }
    return true;
}

int updateSMVolumeTable(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                        std::string& error)
{
    const std::string xml = args[0].kind == Param::Text ? args[0].s : std::string();
    Request request;
    std::string reason;
    if (!readRequest(xml, request, reason)) {
        rows.push_back(TableRow {Param::integer(0), Param::integer(0), Param::integer(0), Param::integer(kRefused),
                                 Param::text(reason)});
        return 0;
    }
    if (request.ids.empty())
        return 0;
    const std::string list = routineInList(request.ids);
    if (request.flags & kSetMountStatus) {
        const int rc = runRoutineStatement(conn,
                                           "UPDATE SMVolume SET MountStatus = ?2, MountStatusUpdateTime = "
                                           "CAST(strftime('%s', 'now') AS INTEGER) WHERE SMVolumeId IN "
                                           "(SELECT value FROM zq_inlist(?1))",
                                           {Param::text(list), Param::integer(request.mountStatus)}, error);
        if (rc != 0)
            return rc;
    }
    if (request.flags & kClearRetryCount) {
        const int rc = runRoutineStatement(
            conn, "UPDATE SMVolume SET RetryCount = 0 WHERE SMVolumeId IN (SELECT value FROM zq_inlist(?1))",
            {Param::text(list)}, error);
        if (rc != 0)
            return rc;
    }
    return forEachRoutineRow(conn,
                             "SELECT SMVolumeId, RetryCount, MountStatusUpdateTime FROM SMVolume WHERE SMVolumeId IN "
                             "(SELECT value FROM zq_inlist(?1)) ORDER BY SMVolumeId",
                             {Param::text(list)}, error, [&rows](const std::vector<long long>& row) {
                                 rows.push_back(TableRow {Param::integer(row[0]), Param::integer(row[1]),
                                                          Param::integer(row[2]), Param::integer(0),
                                                          Param::text(std::string())});
                             });
}

const TableFunctionRegistrar
    kUpdateSMVolumeTable({"zq_SMUpdateSMVolumeTable",
                          {"o_SMVolumeId", "o_RetryCount", "o_MountStatusUpdateTime", "o_ErrorCode", "o_ErrorStr"},
                          {"request"},
                          &updateSMVolumeTable,
                          RoutineAccess::Writes});

} // namespace
} // namespace zqdb
