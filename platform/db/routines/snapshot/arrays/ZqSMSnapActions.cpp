// zq_SMAddSnapAction(request, mode) and zq_SMDeleteSnapAction(request,
// mode), the bodies of procedures MM_SMAddSnapAction and
// MM_SMDeleteSnapAction: the snap actions of an administrative snapshot job.
//
// The request is the document the snapshot facade builds,
//   <MM_SMAddSnapAction><JobId>..</JobId><SnapOpType>..</SnapOpType>
//   <HostId>..</HostId><RequestId>..</RequestId><SnapList>
//   <SMSnap SMSnapId=".." Status=".." />...</SnapList></MM_SMAddSnapAction>
// (root MM_SMDeleteSnapAction for the delete), read here as data, its
// numbers bound. The add gives each snap the job has no action for a pending
// action (status 0); the delete removes the actions of a snap sent with
// Status 1 and marks those of a snap sent with 0 failed (2). One row: code 0,
// or 103 and the reason for a request that is not such a document (nothing
// changed). The mode selects nothing.
#include <string>
#include <utility>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

constexpr long long kRefused = 103;
constexpr long long kFailed = 2;

struct Request {
    long long jobId = 0, opType = 0, hostId = 0, requestId = 0;
    std::vector<std::pair<long long, long long>> snaps; // id, status
};

bool readRequest(const std::string& xml, const char* rootName, Request& request, std::string& reason)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!loadRoutineRequest(xml, rootName, doc, root, reason))
        return false;
    for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element)
            continue;
        const std::string name = element.name();
        if (name == "SnapList") {
            for (pugi::xml_node snap = element.first_child(); snap; snap = snap.next_sibling()) {
                if (snap.type() != pugi::node_element)
                    continue;
                long long id = 0, status = 0;
                if (std::string(snap.name()) != "SMSnap" ||
                    !routineWholeNumber(snap.attribute("SMSnapId").value(), id) ||
                    !routineWholeNumber(snap.attribute("Status").value(), status)) {
                    reason = "an entry of the snap list is not an SMSnap with a whole SMSnapId and Status";
                    return false;
                }
                request.snaps.emplace_back(id, status);
            }
            continue;
        }
        long long* field = name == "JobId" ? &request.jobId
            : name == "SnapOpType"         ? &request.opType
            : name == "HostId"             ? &request.hostId
            : name == "RequestId"          ? &request.requestId
                                           : nullptr;
        if (field == nullptr || !routineWholeNumber(element.child_value(), *field)) {
            reason = "<" + name + "> is not a whole JobId, SnapOpType, HostId or RequestId of the request";
            return false;
        }
    }
    return true;
}

int answer(std::vector<TableRow>& rows, long long code, const std::string& text)
{
    rows.push_back(TableRow {Param::integer(code), Param::text(text)});
    return 0;
}

int addSnapAction(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    Request request;
    std::string reason;
    if (!readRequest(args[0].kind == Param::Text ? args[0].s : std::string(), "MM_SMAddSnapAction", request, reason))
        return answer(rows, kRefused, reason);
    for (const auto& snap : request.snaps) {
        const int rc = runRoutineStatement(
            conn,
            "INSERT INTO SMSnapAction (JobId, RequestId, SnapOpType, HostId, SMSnapId, ActionStatus, ActionTime) "
            "SELECT ?1, ?2, ?3, ?4, ?5, 0, CAST(strftime('%s', 'now') AS INTEGER) "
            "WHERE NOT EXISTS (SELECT 1 FROM SMSnapAction WHERE JobId = ?1 AND SMSnapId = ?5)",
            {Param::integer(request.jobId), Param::integer(request.requestId), Param::integer(request.opType),
             Param::integer(request.hostId), Param::integer(snap.first)},
            error);
        if (rc != 0)
            return rc;
    }
    return answer(rows, 0, std::string());
}

int deleteSnapAction(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    Request request;
    std::string reason;
    if (!readRequest(args[0].kind == Param::Text ? args[0].s : std::string(), "MM_SMDeleteSnapAction", request, reason))
        return answer(rows, kRefused, reason);
    for (const auto& snap : request.snaps) {
        const std::vector<Param> params {Param::integer(request.jobId), Param::integer(snap.first)};
        const int rc = snap.second == 1
            ? runRoutineStatement(conn, "DELETE FROM SMSnapAction WHERE JobId = ?1 AND SMSnapId = ?2", params, error)
            : runRoutineStatement(conn, "UPDATE SMSnapAction SET ActionStatus = ?3 WHERE JobId = ?1 AND SMSnapId = ?2",
                                  {params[0], params[1], Param::integer(kFailed)}, error);
        if (rc != 0)
            return rc;
    }
    return answer(rows, 0, std::string());
}

const TableFunctionRegistrar kAddSnapAction(
    {"zq_SMAddSnapAction", {"o_ErrorCode", "o_ErrorStr"}, {"request", "mode"}, &addSnapAction, RoutineAccess::Writes});
const TableFunctionRegistrar kDeleteSnapAction({"zq_SMDeleteSnapAction",
                                                {"o_ErrorCode", "o_ErrorStr"},
                                                {"request", "mode"},
                                                &deleteSnapAction,
                                                RoutineAccess::Writes});

} // namespace
} // namespace zqdb
