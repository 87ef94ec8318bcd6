// zq_archPruneSnapArchiveFiles(request) and zq_archDeleteSnapArchiveFiles(request),
// the bodies of procedures archPruneSnapArchiveFiles (ageing snapshot
// volumes) and archDeleteSnapArchiveFiles (deleting them from the database).
//
// The request is the document the snapshot facade builds, its root the
// procedure's name: <archPruneSnapArchiveFiles><SMVolumeId>7</SMVolumeId>...
// It is read here and its ids are bound. Each listed volume in turn:
//   - no such volume: a row with 60210 (nothing to do; not a failure);
//   - a volume still mounted (a mount volume of it whose mount status is
//     above 0 and not 79, unmounted): a row with 60269 (ageing) or 60271
//     (deleting), and the volume is left as it is;
//   - ageing: prune flags above 0 give a row with 60263 (already aged);
//     otherwise the prune flags become 1 (aged, for the pruning that
//     deletes it);
//   - deleting: the volume goes with its maps and metadata, and so does
//     every snap of those maps that no map names any more, with its
//     metadata, each into its history.
// Rows (retVal 0, SMVolumeId, MMErrCode, retStr) only for the volumes not
// handled. A request that is not such a document: one row with volume 0,
// 103 and the reason, nothing changed.
#include <set>
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineHistory.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

constexpr long long kRefused = 103;
constexpr long long kNoSuchVolume = 60210;
constexpr long long kAlreadyAged = 60263;
constexpr long long kAgeingFailed = 60269;
constexpr long long kDeletingFailed = 60271;

bool readVolumeIds(const std::string& xml, const char* root, std::vector<long long>& ids, std::string& reason)
{
    pugi::xml_document doc;
    pugi::xml_node element;
    if (!loadRoutineRequest(xml, root, doc, element, reason))
        return false;
    for (pugi::xml_node item = element.first_child(); item; item = item.next_sibling()) {
        if (item.type() != pugi::node_element)
            continue;
        long long id = 0;
        if (std::string(item.name()) != "SMVolumeId" || !routineWholeNumber(item.child_value(), id)) {
            reason =
                std::string("an entry of the request is not an SMVolumeId with a whole number: <") + item.name() + ">";
            return false;
        }
        ids.push_back(id);
    }
    return true;
}

TableRow answer(long long volumeId, long long code, const std::string& text)
{
    return TableRow {Param::integer(0), Param::integer(volumeId), Param::integer(code), Param::text(text)};
}

// Prune flags of the volume (in state) and whether it is still mounted: 0,
// or the database code. exists is false when there is no such volume.
int volumeState(BackendConn& conn, long long volumeId, bool& exists, long long& pruneFlags, bool& mounted,
                std::string& error)
{
    std::vector<Param> row;
    const int rc = runRoutineStatement(
        conn,
        "SELECT v.PruneFlags, EXISTS (SELECT 1 FROM SMMountVolume mv WHERE mv.SMVolumeId = v.SMVolumeId "
        "AND mv.MountStatus > 0 AND mv.MountStatus <> 79) FROM SMVolume v WHERE v.SMVolumeId = ?1",
        {Param::integer(volumeId)}, error, &row);
    exists = rc == 0 && !row.empty();
    pruneFlags = exists ? row[0].i : 0;
    mounted = exists && row[1].i != 0;
    return rc;
}

int snapArchiveFiles(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error,
                     bool ageing)
{
    const std::string xml = args[0].kind == Param::Text ? args[0].s : std::string();
    std::vector<long long> ids;
    std::string reason;
    if (!readVolumeIds(xml, ageing ? "archPruneSnapArchiveFiles" : "archDeleteSnapArchiveFiles", ids, reason)) {
        rows.push_back(answer(0, kRefused, reason));
        return 0;
    }
    std::set<long long> snaps;
    for (long long id : ids) {
        bool exists = false, mounted = false;
        long long pruneFlags = 0;
        int rc = volumeState(conn, id, exists, pruneFlags, mounted, error);
        if (rc != 0)
            return rc;
        if (!exists) {
            rows.push_back(answer(id, kNoSuchVolume, "The volume does not exist."));
        } else if (mounted) {
            rows.push_back(answer(id, ageing ? kAgeingFailed : kDeletingFailed,
                                  ageing ? "The volume is still mounted and cannot be aged."
                                         : "The volume is still mounted and cannot be deleted."));
        } else if (ageing && pruneFlags > 0) {
            rows.push_back(answer(id, kAlreadyAged, "The volume is already aged."));
        } else if (ageing) {
            rc = runRoutineStatement(conn, "UPDATE SMVolume SET PruneFlags = 1 WHERE SMVolumeId = ?1",
                                     {Param::integer(id)}, error);
        } else {
            rc = removeVolumeToHistory(conn, id, snaps, error);
        }
        if (rc != 0)
            return rc;
    }
    for (long long snap : snaps) {
        const int rc = removeUnmappedSnap(conn, snap, error);
        if (rc != 0)
            return rc;
    }
    return 0;
}

int pruneSnapArchiveFiles(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                          std::string& error)
{
    return snapArchiveFiles(conn, args, rows, error, true);
}

int deleteSnapArchiveFiles(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                           std::string& error)
{
    return snapArchiveFiles(conn, args, rows, error, false);
}

const TableFunctionRegistrar kPrune({"zq_archPruneSnapArchiveFiles",
                                     {"retVal", "SMVolumeId", "MMErrCode", "retStr"},
                                     {"request"},
                                     &pruneSnapArchiveFiles,
                                     RoutineAccess::Writes});
const TableFunctionRegistrar kDelete({"zq_archDeleteSnapArchiveFiles",
                                      {"retVal", "SMVolumeId", "MMErrCode", "retStr"},
                                      {"request"},
                                      &deleteSnapArchiveFiles,
                                      RoutineAccess::Writes});

} // namespace
} // namespace zqdb
