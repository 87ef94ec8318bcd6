// zq_SMExtendSnapMountRsrv(request, reserved), the body of procedure
// MM_SMExtendSnapMountRsrv: the reservations of mounted volumes of one mount
// job are extended.
//
// The request is the document the snapshot facade builds:
// <ISVolMountRsrvList MountJobId=".." ExpiryIntervalTime="..">
// <VolToExtend SMVolumeId=".." MountVolumeId=".."/>...</ISVolMountRsrvList>;
// it is read here and its numbers are bound. Every named mount volume must be
// one the job made of the named volume, and the interval (minutes) may not be
// negative; then the reservation time of each that has one (above 0) moves
// that many minutes later, in one statement. One row: code 0, or 103 and the
// reason, nothing changed.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

constexpr long long kRefused = 103;

bool number(const pugi::xml_node& element, const char* name, long long& value, std::string& reason)
{
    if (!routineWholeNumber(element.attribute(name).value(), value) || value < -2147483648LL || value > 2147483647LL) {
        reason = std::string("<") + element.name() + "> has no whole number " + name;
        return false;
    }
    return true;
}

struct Request {
    long long jobId = 0;
    long long minutes = 0;
    nlohmann::json pairs = nlohmann::json::array(); // [volume, mount volume]
    std::vector<long long> mountVolumeIds;
};

bool readRequest(const std::string& xml, Request& request, std::string& reason)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!loadRoutineRequest(xml, "ISVolMountRsrvList", doc, root, reason) ||
        !routineWholeNumber(root.attribute("MountJobId").value(), request.jobId) ||
        !number(root, "ExpiryIntervalTime", request.minutes, reason)) {
        if (reason.empty())
            reason = "<ISVolMountRsrvList> has no whole number MountJobId";
        return false;
    }
    if (request.minutes < 0) {
        reason = "the expiry interval " + std::to_string(request.minutes) + " is negative";
        return false;
    }
    for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element)
            continue;
        long long volumeId = 0;
        long long mountVolumeId = 0;
        if (std::string(element.name()) != "VolToExtend") {
            reason = std::string("<") + element.name() + "> is not a <VolToExtend>";
            return false;
        }
        if (!number(element, "SMVolumeId", volumeId, reason) ||
            !number(element, "MountVolumeId", mountVolumeId, reason))
            return false;
        request.pairs.push_back({volumeId, mountVolumeId});
        request.mountVolumeIds.push_back(mountVolumeId);
    }
    return true;
}

TableRow statusRow(long long code, const std::string& text)
{
    return TableRow {Param::integer(code), Param::text(text)};
}

int extendMountReservations(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                            std::string& error)
{
    Request request;
    std::string reason;
    const std::string xml = !args.empty() && args[0].kind == Param::Text ? args[0].s : std::string();
    if (!readRequest(xml, request, reason)) {
        rows.push_back(statusRow(kRefused, reason));
        return 0;
    }
    if (request.mountVolumeIds.empty()) {
        rows.push_back(statusRow(0, std::string()));
        return 0;
    }
    std::vector<Param> missing;
    int rc = runRoutineStatement(conn,
                                 "SELECT json_extract(value, '$[1]') FROM json_each(?1) WHERE NOT EXISTS (SELECT 1 "
                                 "FROM SMMountVolume mv WHERE mv.SMMountVolumeId = json_extract(value, '$[1]') AND "
                                 "mv.SMVolumeId = json_extract(value, '$[0]') AND mv.JobId = ?2) LIMIT 1",
                                 {Param::text(request.pairs.dump()), Param::integer(request.jobId)}, error, &missing);
    if (rc != 0)
        return rc;
    if (!missing.empty()) {
        rows.push_back(statusRow(kRefused,
                                 "mount volume " + std::to_string(missing[0].i) +
                                     " is not a mount of the named volume by job " + std::to_string(request.jobId)));
        return 0;
    }
    rc = runRoutineStatement(
        conn,
        "UPDATE SMMountVolume SET TestEnvReservationTime = TestEnvReservationTime + ?2 * 60 "
        "WHERE SMMountVolumeId IN (SELECT value FROM zq_inlist(?1)) AND TestEnvReservationTime > 0",
        {Param::text(routineInList(request.mountVolumeIds)), Param::integer(request.minutes)}, error);
    if (rc != 0)
        return rc;
    rows.push_back(statusRow(0, std::string()));
    return 0;
}

const TableFunctionRegistrar kExtendMountReservations({"zq_SMExtendSnapMountRsrv",
                                                       {"o_ErrorCode", "o_ErrorStr"},
                                                       {"request", "reserved"},
                                                       &extendMountReservations,
                                                       RoutineAccess::Writes});

} // namespace
} // namespace zqdb
