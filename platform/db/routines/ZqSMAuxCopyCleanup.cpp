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

#define ZQ_NOW "strftime('%Y-%m-%d %H:%M:%S', 'now')"

// Statements that move rows into their history and remove them.
const char* const kVolumeSteps[] = {
    "INSERT OR REPLACE INTO SMVolSnapMapDeleted SELECT " ZQ_NOW ", * FROM SMVolSnapMap WHERE SMVolumeId = ?1",
    "DELETE FROM SMVolSnapMap WHERE SMVolumeId = ?1",
    "INSERT OR REPLACE INTO SMMetaDataDeleted SELECT " ZQ_NOW ", * FROM SMMetaData WHERE RefId = ?1 AND RefType = 1",
    "DELETE FROM SMMetaData WHERE RefId = ?1 AND RefType = 1",
    "INSERT OR REPLACE INTO SMVolumeDeleted SELECT " ZQ_NOW ", * FROM SMVolume WHERE SMVolumeId = ?1",
    "DELETE FROM SMVolume WHERE SMVolumeId = ?1",
};
const char* const kSnapSteps[] = {
    "INSERT OR REPLACE INTO SMSnapDeleted SELECT " ZQ_NOW
    ", * FROM SMSnap WHERE SMSnapId = ?1 AND NOT EXISTS (SELECT 1 FROM SMVolSnapMap WHERE SMSnapId = ?1)",
    "DELETE FROM SMSnap WHERE SMSnapId = ?1 AND NOT EXISTS (SELECT 1 FROM SMVolSnapMap WHERE SMSnapId = ?1)",
    "INSERT OR REPLACE INTO SMMetaDataDeleted SELECT " ZQ_NOW ", * FROM SMMetaData WHERE RefId = ?1 AND RefType = 2 "
    "AND NOT EXISTS (SELECT 1 FROM SMSnap WHERE SMSnapId = ?1)",
    "DELETE FROM SMMetaData WHERE RefId = ?1 AND RefType = 2 AND NOT EXISTS (SELECT 1 FROM SMSnap WHERE SMSnapId = ?1)",
};

#undef ZQ_NOW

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
        std::vector<long long> mapped;
        int rc = ids(conn, "SELECT SMSnapId FROM SMVolSnapMap WHERE SMVolumeId = ?1", {Param::integer(volume)}, mapped,
                     error);
        if (rc != 0)
            return rc;
        snaps.insert(mapped.begin(), mapped.end());
        for (const char* sql : kVolumeSteps) {
            rc = runRoutineStatement(conn, sql, {Param::integer(volume)}, error);
            if (rc != 0)
                return rc;
        }
    }
    for (long long snap : snaps) {
        for (const char* sql : kSnapSteps) {
            const int rc = runRoutineStatement(conn, sql, {Param::integer(snap)}, error);
            if (rc != 0)
                return rc;
        }
    }
    rows.push_back(TableRow {Param::integer(0), Param::text(std::string())});
    return 0;
}

const TableFunctionRegistrar kAuxCopyCleanup(
    {"zq_SMAuxCopyCleanup", {"o_errCode", "o_errMsg"}, {"request", "mode", "reserved"}, &auxCopyCleanup});

} // namespace
} // namespace zqdb
