// zq_SMAuxCopyCleanup(request, mode, reserved), the body of procedure
// MM_SMAuxCopyCleanup: removes what earlier, failed attempts of an auxiliary
// copy left of the archive files it is about to write again.
//
// The request is the document the snapshot facade builds:
//   <MM_SMAuxCopyCleanup><ArchFileList>
//     <ArchFileCopy ArchFileId = "7" KelVaneId = "2" CopyId = "5"/> ...
//   </ArchFileList></MM_SMAuxCopyCleanup>
// It is read here and its numbers are bound, never spliced into SQL. For
// each archive-file copy, every snapshot volume of that archive file,
// deployment and copy goes, with its volume-snap maps and its metadata; a
// snap that no map names any more goes too, with its metadata. Each removed
// row is kept in its table's history (<table>Deleted: the time, then the row
// as it was), as a delete through the table classes keeps it. The mode and
// the reserved text select nothing.
//
// One row: o_errCode 0 and an empty o_errMsg when done (also when nothing
// was left to remove); 103 and the reason for a request that is not such a
// document (nothing removed). A failing statement fails the call.
#include <memory>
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

struct ArchFileCopy {
    long long archFileId, kelVaneId, copyId;
};

bool readRequest(const std::string& xml, std::vector<ArchFileCopy>& copies, std::string& reason)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!loadRoutineRequest(xml, "MM_SMAuxCopyCleanup", doc, root, reason))
        return false;
    for (pugi::xml_node list = root.first_child(); list; list = list.next_sibling()) {
        if (list.type() != pugi::node_element)
            continue;
        if (std::string(list.name()) != "ArchFileList") {
            reason = std::string("the request names an unknown element <") + list.name() + ">";
            return false;
        }
        for (pugi::xml_node item = list.first_child(); item; item = item.next_sibling()) {
            if (item.type() != pugi::node_element)
                continue;
            ArchFileCopy copy {};
            if (std::string(item.name()) != "ArchFileCopy" ||
                !routineWholeNumber(item.attribute("ArchFileId").value(), copy.archFileId) ||
                !routineWholeNumber(item.attribute("KelVaneId").value(), copy.kelVaneId) ||
                !routineWholeNumber(item.attribute("CopyId").value(), copy.copyId)) {
                reason = "an entry of ArchFileList is not an ArchFileCopy with a whole ArchFileId, KelVaneId and "
                         "CopyId";
                return false;
            }
            copies.push_back(copy);
        }
    }
    return true;
}

// Every integer of the first column of sql's rows, appended to out.
int ids(BackendConn& conn, const char* sql, const std::vector<Param>& params, std::vector<long long>& out,
        std::string& error)
{
    return forEachRoutineRow(conn, sql, params, error,
                             [&out](const std::vector<long long>& row) { out.push_back(row[0]); });
}

int auxCopyCleanup(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    const std::string xml = args[0].kind == Param::Text ? args[0].s : std::string();
    std::vector<ArchFileCopy> copies;
    std::string reason;
    if (!readRequest(xml, copies, reason)) {
        rows.push_back(TableRow {Param::integer(kRefused), Param::text(reason)});
        return 0;
    }
    std::vector<long long> volumes;
    for (const ArchFileCopy& copy : copies) {
        const int rc =
            ids(conn,
                "SELECT SMVolumeId FROM SMVolume WHERE ArchFileId = ?1 AND KelVaneId = ?2 AND CopyId = ?3 "
                "ORDER BY SMVolumeId",
                {Param::integer(copy.archFileId), Param::integer(copy.kelVaneId), Param::integer(copy.copyId)}, volumes,
                error);
        if (rc != 0)
            return rc;
    }
    std::set<long long> snaps;
    for (long long volume : volumes) {
        const int rc = removeVolumeToHistory(conn, volume, snaps, error);
        if (rc != 0)
            return rc;
    }
    for (long long snap : snaps) {
        const int rc = removeUnmappedSnap(conn, snap, error);
        if (rc != 0)
            return rc;
    }
    rows.push_back(TableRow {Param::integer(0), Param::text(std::string())});
    return 0;
}

const TableFunctionRegistrar kAuxCopyCleanup({"zq_SMAuxCopyCleanup",
                                              {"o_errCode", "o_errMsg"},
                                              {"request", "mode", "reserved"},
                                              &auxCopyCleanup,
                                              RoutineAccess::Writes});

} // namespace
} // namespace zqdb
