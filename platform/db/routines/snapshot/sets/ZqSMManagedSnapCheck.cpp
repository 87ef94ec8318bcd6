// zq_SMManagedSnapCheck(request, mode, reserved), the body of procedure
// MM_SMManagedSnapCheck: how many managed snaps there are for what a
// snapshot job is about to create, and how many are allowed.
//
// The request is the document the snapshot facade builds:
//   <MM_SMManagedSnapCheck><JobId>..</JobId><KelvaneId>..</KelvaneId>
//   <AppId>..</AppId><CopyId>..</CopyId><Flags>..</Flags></MM_SMManagedSnapCheck>
// (AppId carries the set's application type.) It is read here and its
// numbers are bound. The count is the number of live snaps mapped to a live
// volume of that application type, copy and deployment; the limit is the
// value of MMConfigs "MMS2_CONFIG_MANAGED_SNAP_LIMIT". No limit set: no row
// (nothing to check). One row otherwise: count, limit, error 0. A request
// that is not such a document: one row with error 103 and the reason. The job
// id, the flags, the mode and the reserved text select nothing.
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

constexpr long long kRefused = 103;

struct Request {
    long long kelVaneId = 0, appTypeId = 0, copyId = 0;
};

bool readRequest(const std::string& xml, Request& request, std::string& reason)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!loadRoutineRequest(xml, "MM_SMManagedSnapCheck", doc, root, reason))
        return false;
    for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element)
            continue;
        const std::string name = element.name();
        long long value = 0;
        if (!routineWholeNumber(element.child_value(), value)) {
            reason = "<" + name + "> holds no whole number";
            return false;
        }
        if (name == "KelvaneId")
            request.kelVaneId = value;
        else if (name == "AppId")
            request.appTypeId = value;
        else if (name == "CopyId")
            request.copyId = value;
        else if (name != "JobId" && name != "Flags") {
            reason = "the request names an unknown element <" + name + ">";
            return false;
        }
    }
    return true;
}

TableRow checkRow(long long count, long long limit, long long errorCode, const std::string& errorText)
{
    return TableRow {Param::integer(count),  Param::integer(limit), Param::integer(errorCode),
                     Param::text(errorText), Param::integer(0),     Param::integer(0)};
}

int managedSnapCheck(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    const std::string xml = args[0].kind == Param::Text ? args[0].s : std::string();
    Request request;
    std::string reason;
    if (!readRequest(xml, request, reason)) {
        rows.push_back(checkRow(0, 0, kRefused, reason));
        return 0;
    }
    std::vector<Param> limit;
    int rc = runRoutineStatement(conn, "SELECT value FROM MMConfigs WHERE name = 'MMS2_CONFIG_MANAGED_SNAP_LIMIT'", {},
                                 error, &limit);
    if (rc != 0 || limit.empty())
        return rc;
    std::vector<Param> count;
    rc = runRoutineStatement(
        conn,
        "SELECT COUNT(DISTINCT s.SMSnapId) FROM SMVolume v "
        "JOIN SMVolSnapMap m ON m.SMVolumeId = v.SMVolumeId "
        "JOIN SMSnap s ON s.SMSnapId = m.SMSnapId "
        "WHERE v.CopyId = ?1 AND v.KelVaneId = ?2 AND v.AppTypeId = ?3",
        {Param::integer(request.copyId), Param::integer(request.kelVaneId), Param::integer(request.appTypeId)}, error,
        &count);
    if (rc != 0)
        return rc;
    rows.push_back(checkRow(count.empty() ? 0 : count[0].i, limit[0].i, 0, std::string()));
    return 0;
}

const TableFunctionRegistrar kManagedSnapCheck({"zq_SMManagedSnapCheck",
                                                {"o_SnapCount", "o_SnapLimit", "o_ErrorCode", "o_ErrorStr",
                                                 "o_ReserveParam1", "o_ReserveParam2"},
                                                {"request", "mode", "reserved"},
                                                &managedSnapCheck});

} // namespace
} // namespace zqdb
