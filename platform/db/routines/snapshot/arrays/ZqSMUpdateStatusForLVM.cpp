// zq_SMUpdateStatusForLVM(request), the body of procedure
// MM_SMUpdateStatusForLVM: which volumes of an LVM snapshot set are marked.
//
// The request is the document the snapshot facade builds,
//   <MM_SMUpdateStatusForLVM><Volume Id="7" Status="0" />...
//   <Snap Id="3" Status="21" />...</MM_SMUpdateStatusForLVM>
// read here as data, its numbers bound. Rows, ascending by volume id: each
// listed volume that exists, with status 98 when at least one snap is mapped
// to it and every snap mapped to it has status 20 or 21 (the status the
// request gives the snap, else its stored one), else with the status the
// request gives the volume. A request that is not such a document gives one
// row with code 103 and the reason. Nothing is written.
#include <map>
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

constexpr long long kRefused = 103;
constexpr long long kMarked = 98;

bool readRequest(const std::string& xml, std::map<long long, long long>& volumes, std::map<long long, long long>& snaps,
                 std::string& reason)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!loadRoutineRequest(xml, "MM_SMUpdateStatusForLVM", doc, root, reason))
        return false;
    for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element)
            continue;
        const std::string name = element.name();
        long long id = 0, status = 0;
        if ((name != "Volume" && name != "Snap") || !routineWholeNumber(element.attribute("Id").value(), id) ||
            !routineWholeNumber(element.attribute("Status").value(), status)) {
            reason = "<" + name + "> is not a Volume or Snap with a whole Id and Status";
            return false;
        }
        (name == "Volume" ? volumes : snaps)[id] = status;
    }
    return true;
}

int updateStatusForLVM(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                       std::string& error)
{
    const std::string xml = args[0].kind == Param::Text ? args[0].s : std::string();
    std::map<long long, long long> volumes, snaps;
    std::string reason;
    if (!readRequest(xml, volumes, snaps, reason)) {
        rows.push_back(TableRow {Param::integer(0), Param::integer(0), Param::integer(kRefused), Param::text(reason)});
        return 0;
    }
    if (volumes.empty())
        return 0;
    std::vector<long long> ids;
    for (const auto& volume : volumes)
        ids.push_back(volume.first);
    const std::string list = routineInList(ids);
    // Per volume: whether it has a snap, and whether one is not 20 or 21.
    std::map<long long, std::pair<bool, bool>> mapped;
    int rc = forEachRoutineRow(conn,
                               "SELECT m.SMVolumeId, m.SMSnapId, COALESCE(s.SnapStatus, 0) FROM SMVolSnapMap m "
                               "LEFT JOIN SMSnap s ON s.SMSnapId = m.SMSnapId "
                               "WHERE m.SMVolumeId IN (SELECT value FROM zq_inlist(?1))",
                               {Param::text(list)}, error, [&](const std::vector<long long>& row) {
                                   const auto given = snaps.find(row[1]);
                                   const long long status = given != snaps.end() ? given->second : row[2];
                                   auto& state = mapped[row[0]];
                                   state.first = true;
                                   if (status != 20 && status != 21)
                                       state.second = true;
                               });
    if (rc != 0)
        return rc;
    return forEachRoutineRow(
        conn,
        "SELECT SMVolumeId FROM SMVolume WHERE SMVolumeId IN (SELECT value FROM zq_inlist(?1)) "
        "ORDER BY SMVolumeId",
        {Param::text(list)}, error, [&](const std::vector<long long>& row) {
            const auto state = mapped.find(row[0]);
            const bool marked = state != mapped.end() && state->second.first && !state->second.second;
            rows.push_back(TableRow {Param::integer(row[0]), Param::integer(marked ? kMarked : volumes[row[0]]),
                                     Param::integer(0), Param::text(std::string())});
        });
}

const TableFunctionRegistrar kUpdateStatusForLVM({"zq_SMUpdateStatusForLVM",
                                                  {"o_SMVolumeId", "o_Status", "o_MMErrorCode", "o_ErrorMsg"},
                                                  {"request"},
                                                  &updateStatusForLVM});

} // namespace
} // namespace zqdb
