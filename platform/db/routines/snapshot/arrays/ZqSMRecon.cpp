// zq_SMSnapReconGetSnaps(request, mode, param3) and
// zq_SMUpdateReconStatus(request), the bodies of procedures
// MM_SMSnapReconGetSnaps and MM_SMUpdateReconStatus: the batches of snaps of
// an array that a reconciliation job works through, and its statistics.
//
// The requests are the documents the snapshot facade builds, read here as
// data, their numbers bound:
//   <MM_SMSnapReconGetSnaps><AdminJobId>..</AdminJobId><BatchCount>..
//   </BatchCount><LastSnapProcessed>..</LastSnapProcessed><ControlHostList>
//   <ControlHost Id=".."/>...</ControlHostList></MM_SMSnapReconGetSnaps>
// gives up to BatchCount snaps of the listed arrays above LastSnapProcessed
// that carry snap metadata, ascending by id: the snap, its lowest snap
// metadata id, the source client of its first mapped volume (the media
// agent, 0 without one) and the grouping key "<media agent>-<engine id>";
//   <MM_SMUpdateReconStatus><OpType>..</OpType><SnapShotEngineId>..
//   ...<InvalidSnaps>..</InvalidSnaps></MM_SMUpdateReconStatus>
// with OpType 1 removes the statistics of the array's earlier jobs, with any
// other adds a row for the batch. A request that is not such a document,
// lacks one of its numbers (an empty request too: nothing is written) or
// asks for no snap gives one row with code 103 and the reason.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

constexpr long long kRefused = 103;
constexpr long long kClearEarlierJobs = 1;

// The whole numbers of the root's child elements by name; the control hosts
// of a ControlHostList into hosts (when given).
bool readNumbers(const std::string& xml, const char* rootName, const std::vector<std::string>& names,
                 std::map<std::string, long long>& numbers, std::vector<long long>* hosts, std::string& reason)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!loadRoutineRequest(xml, rootName, doc, root, reason))
        return false;
    for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element)
            continue;
        const std::string name = element.name();
        if (hosts != nullptr && name == "ControlHostList") {
            for (pugi::xml_node host = element.first_child(); host; host = host.next_sibling()) {
                long long id = 0;
                if (host.type() != pugi::node_element)
                    continue;
                if (std::string(host.name()) != "ControlHost" ||
                    !routineWholeNumber(host.attribute("Id").value(), id)) {
                    reason = "an entry of the control host list is not a ControlHost with a whole Id";
                    return false;
                }
                hosts->push_back(id);
            }
            continue;
        }
        long long value = 0;
        bool known = false;
        for (const std::string& expected : names)
            known = known || expected == name;
        if (!known || numbers.count(name) != 0 || !routineWholeNumber(element.child_value(), value)) {
            reason = "<" + name + "> is not a whole number of the request given once";
            return false;
        }
        numbers[name] = value;
    }
    // Every number is needed: a missing one is never taken as 0.
    for (const std::string& expected : names) {
        if (numbers.count(expected) == 0) {
            reason = "the request has no <" + expected + ">";
            return false;
        }
    }
    return true;
}

int reconGetSnaps(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    const std::string xml = args[0].kind == Param::Text ? args[0].s : std::string();
    std::map<std::string, long long> numbers;
    std::vector<long long> hosts;
    std::string reason;
    if (readNumbers(xml, "MM_SMSnapReconGetSnaps", {"AdminJobId", "BatchCount", "LastSnapProcessed"}, numbers, &hosts,
                    reason) &&
        (numbers["BatchCount"] < 1 || hosts.empty()))
        reason = "the request asks for no snap (a batch count below 1 or no control host)";
    if (!reason.empty()) {
        rows.push_back(TableRow {Param::integer(0), Param::integer(0), Param::integer(0), Param::text(std::string()),
                                 Param::integer(kRefused), Param::text(reason)});
        return 0;
    }
    return forEachRoutineStatementRow(
        conn,
        "SELECT SMSnapId, MetaDataId, MediaAgentId, MediaAgentId || '-' || SnapShotEngineId FROM ("
        "SELECT s.SMSnapId, s.SnapShotEngineId, "
        "(SELECT MIN(d.MetaDataId) FROM SMMetaData d WHERE d.RefId = s.SMSnapId AND d.RefType = 2) AS MetaDataId, "
        "COALESCE((SELECT v.SourceClientId FROM SMVolSnapMap m JOIN SMVolume v ON v.SMVolumeId = m.SMVolumeId "
        "WHERE m.SMSnapId = s.SMSnapId ORDER BY m.SMVolSnapMapId LIMIT 1), 0) AS MediaAgentId "
        "FROM SMSnap s WHERE s.ControlHostId IN (SELECT value FROM zq_inlist(?1)) AND s.SMSnapId > ?2) "
        "WHERE MetaDataId IS NOT NULL ORDER BY SMSnapId LIMIT ?3",
        {Param::text(routineInList(hosts)), Param::integer(numbers["LastSnapProcessed"]),
         Param::integer(numbers["BatchCount"])},
        error, [&rows](const BackendStmt& st) {
            std::vector<Param> row;
            routineRowParams(st, row);
            row.push_back(Param::integer(0));
            row.push_back(Param::text(std::string()));
            rows.push_back(std::move(row));
        });
}

int updateReconStatus(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                      std::string& error)
{
    const std::string xml = args[0].kind == Param::Text ? args[0].s : std::string();
    std::map<std::string, long long> n;
    std::string reason;
    if (!readNumbers(xml, "MM_SMUpdateReconStatus",
                     {"OpType", "SnapShotEngineId", "ControlHostId", "ReconJobId", "ReconHostId", "FirstSMSnapId",
                      "LastSMSnapId", "TotalSnaps", "InvalidSnaps"},
                     n, nullptr, reason)) {
        rows.push_back(TableRow {Param::integer(kRefused), Param::text(reason)});
        return 0;
    }
    // Every number lands in a 32-bit column: a wider one is refused, never
    // narrowed.
    for (const auto& number : n) {
        if (number.second < INT32_MIN || number.second > INT32_MAX) {
            rows.push_back(TableRow {Param::integer(kRefused),
                                     Param::text("<" + number.first + "> " + std::to_string(number.second) +
                                                 " is out of range of its 32-bit column")});
            return 0;
        }
    }
    const int rc = n["OpType"] == kClearEarlierJobs
        ? runRoutineStatement(conn, "DELETE FROM SMReconStats WHERE ControlHostId = ?1 AND ReconJobId <> ?2",
                              {Param::integer(n["ControlHostId"]), Param::integer(n["ReconJobId"])}, error)
        : runRoutineStatement(
              conn,
              "INSERT INTO SMReconStats (ControlHostId, SnapShotEngineId, ReconJobId, ReconHostId, FirstSMSnapId, "
              "LastSMSnapId, TotalSnaps, InvalidSnaps, OpType, UpdateTime) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
              "CAST(strftime('%s', 'now') AS INTEGER))",
              {Param::integer(n["ControlHostId"]), Param::integer(n["SnapShotEngineId"]),
               Param::integer(n["ReconJobId"]), Param::integer(n["ReconHostId"]), Param::integer(n["FirstSMSnapId"]),
               Param::integer(n["LastSMSnapId"]), Param::integer(n["TotalSnaps"]), Param::integer(n["InvalidSnaps"]),
               Param::integer(n["OpType"])},
              error);
    if (rc != 0)
        return rc;
    rows.push_back(TableRow {Param::integer(0), Param::text(std::string())});
    return 0;
}

const TableFunctionRegistrar
    kReconGetSnaps({"zq_SMSnapReconGetSnaps",
                    {"o_SMSnapId", "o_MetaDataId", "o_MediaAgentId", "o_GroupingKey", "o_ErrorCode", "o_ErrorStr"},
                    {"request", "mode", "param3"},
                    &reconGetSnaps});
const TableFunctionRegistrar kUpdateReconStatus(
    {"zq_SMUpdateReconStatus", {"o_ErrorCode", "o_ErrorStr"}, {"request"}, &updateReconStatus, RoutineAccess::Writes});

} // namespace
} // namespace zqdb
