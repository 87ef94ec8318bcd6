// zq_SMGetVolumesToDelete(request, mode, reserved), the body of procedure
// MM_SMGetVolumesToDelete: the volumes one host is to delete.
//
// The request is the document the snapshot facade builds:
//   <MM_SMGetVolumesToDelete><HostId>..</HostId>
//   <UseTransaction>..</UseTransaction></MM_SMGetVolumesToDelete>
// It is read here and the host id is bound. The volumes to delete are those
// whose mount host is the host and whose prune flags are above 0 (marked by
// pruning). Rows, in this order:
//   - one per volume-snap map of those volumes (map, volume, snap and the
//     map's metadata id), ascending by volume and map; o_IsSnapLinked is 1
//     when every volume that the snap maps is deleted with it (the snap goes
//     too), else 0;
//   - one per metadata item of those volumes (volume and metadata id, snap 0);
//   - one per metadata item of their snaps (snap and metadata id, volume 0).
// A request that is not such a document, or a host id below 1: one row with
// o_MMErrorCode 103. The mode and the reserved text select nothing.
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

constexpr long long kRefused = 103;

bool readHostId(const std::string& xml, long long& hostId, std::string& reason)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!loadRoutineRequest(xml, "MM_SMGetVolumesToDelete", doc, root, reason))
        return false;
    bool found = false;
    for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element)
            continue;
        const std::string name = element.name();
        long long value = 0;
        if (name != "HostId" && name != "UseTransaction") {
            reason = "the request names an unknown element <" + name + ">";
            return false;
        }
        if (!routineWholeNumber(element.child_value(), value)) {
            reason = "<" + name + "> holds no whole number";
            return false;
        }
        if (name == "HostId") {
            hostId = value;
            found = true;
        }
    }
    if (!found || hostId < 1) {
        reason = "the request names no host id above 0";
        return false;
    }
    return true;
}

// The volumes to delete (?1 the host), their maps, then the metadata of the
// volumes and of the snaps those maps name.
const char kRows[] =
    "WITH doomed AS (SELECT SMVolumeId FROM SMVolume WHERE MountHostId = ?1 AND PruneFlags > 0), "
    "maps AS (SELECT m.SMVolSnapMapId, m.SMVolumeId, m.SMSnapId, m.MetaDataId FROM doomed d "
    "  JOIN SMVolSnapMap m ON m.SMVolumeId = d.SMVolumeId), "
    "snaps AS (SELECT DISTINCT SMSnapId FROM maps) "
    "SELECT * FROM ("
    "SELECT 0 AS part, m.SMVolumeId AS a, m.SMVolSnapMapId AS b, m.SMVolSnapMapId, m.SMVolumeId, m.SMSnapId, "
    "  m.MetaDataId, NOT EXISTS (SELECT 1 FROM SMVolSnapMap o JOIN SMVolume ov ON ov.SMVolumeId = o.SMVolumeId "
    "    WHERE o.SMSnapId = m.SMSnapId AND NOT (ov.MountHostId = ?1 AND ov.PruneFlags > 0)) AS linked "
    "FROM maps m "
    "UNION ALL "
    "SELECT 1, d.SMVolumeId, md.MetaDataId, 0, d.SMVolumeId, 0, md.MetaDataId, 0 FROM doomed d "
    "  JOIN SMMetaData md ON md.RefId = d.SMVolumeId AND md.RefType = 1 "
    "UNION ALL "
    "SELECT 2, s.SMSnapId, md.MetaDataId, 0, 0, s.SMSnapId, md.MetaDataId, 0 FROM snaps s "
    "  JOIN SMMetaData md ON md.RefId = s.SMSnapId AND md.RefType = 2"
    ") ORDER BY part, a, b";

TableRow resultRow(long long map, long long volume, long long snap, long long metaData, long long linked,
                   long long error)
{
    return TableRow {Param::integer(map),      Param::integer(volume), Param::integer(snap),
                     Param::integer(metaData), Param::integer(linked), Param::integer(error)};
}

int volumesToDelete(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    const std::string xml = args[0].kind == Param::Text ? args[0].s : std::string();
    long long hostId = 0;
    std::string reason;
    if (!readHostId(xml, hostId, reason)) {
        rows.push_back(resultRow(0, 0, 0, 0, 0, kRefused));
        return 0;
    }
    return forEachRoutineRow(conn, kRows, {Param::integer(hostId)}, error, [&rows](const std::vector<long long>& r) {
        rows.push_back(resultRow(r[3], r[4], r[5], r[6], r[7], 0));
    });
}

const TableFunctionRegistrar kVolumesToDelete({"zq_SMGetVolumesToDelete",
                                               {"o_SMVolSnapMapId", "o_SMVolumeId", "o_SMSnapId", "o_SMMetaDataId",
                                                "o_IsSnapLinked", "o_MMErrorCode"},
                                               {"request", "mode", "reserved"},
                                               &volumesToDelete});

} // namespace
} // namespace zqdb
