// Bodies of the procedures through which the snapshot facade records what an
// auxiliary copy job did beside its snapshot rows:
//
// zq_SMSetArchFileReplicationStatus(request, mode, reserved)
//   <MM_SMSetArchFileReplicationStatus><JobId>n</JobId><SMSnapId>n</SMSnapId>...
//   [<SMVolumeId>n</SMVolumeId>...]</MM_SMSetArchFileReplicationStatus>
//   The archive-file copies (archive file, deployment, copy) of the job's
//   volumes that map to the listed snaps, only the listed volumes when the
//   request lists any, get replStatus 1.
// zq_SMAddSnapToDatasetMap(request, mode, reserved)
//   <MM_SMAddSnapToDatasetMap><SnapToDatasetMap><SMSnapId>n</SMSnapId>
//   <ExtDataSetId>text</ExtDataSetId></SnapToDatasetMap>...</MM_SMAddSnapToDatasetMap>
//   Each snap is mapped to the dataset of that external id; a dataset not
//   yet known is added on the snap's array.
// zq_SMAuxCopyUpdateExt(request, mode, reserved)
//   <MM_SMAuxCopyUpdateExt><AuxCopyJobId>n</AuxCopyJobId><SMSnapId>n</SMSnapId>
//   <ExtBackupVersionSID/><ExtBackupInstanceSID/><ExtJobSID/><DataSetSID/>
//   </MM_SMAuxCopyUpdateExt>
//   The snap's external identifiers, replacing earlier ones.
//
// Requests are read as documents and every value is bound. Each answers one
// row: 0 and an empty text when done; 103 and the reason for a request that
// is not its document or names a snap or volume that does not exist, before
// anything is written. A failing statement fails the call.
#include <ctime>
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

constexpr long long kRefused = 103;

std::string requestText(const std::vector<Param>& args)
{
    return !args.empty() && args[0].kind == Param::Text ? args[0].s : std::string();
}

void answer(std::vector<TableRow>& rows, long long code, const std::string& text)
{
    rows.push_back(TableRow {Param::integer(code), Param::text(text)});
}

// The answer to a request refused: 0 (the call itself succeeds).
int refuse(std::vector<TableRow>& rows, const std::string& reason)
{
    answer(rows, kRefused, reason);
    return 0;
}

const char kSnapExists[] = "SELECT 1 FROM SMSnap WHERE SMSnapId = ?1";
const char kVolumeExists[] = "SELECT 1 FROM SMVolume WHERE SMVolumeId = ?1";

// ---- archive-file replication status ----

int setArchFileReplicationStatus(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                                 std::string& error)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    std::string reason;
    long long jobId = 0;
    std::vector<long long> snaps, volumes;
    bool valid = loadRoutineRequest(requestText(args), "MM_SMSetArchFileReplicationStatus", doc, root, reason);
    if (valid && !routineChildNumber(root, "JobId", jobId)) {
        reason = "the request has no whole JobId";
        valid = false;
    }
    for (pugi::xml_node node = root.first_child(); valid && node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element)
            continue;
        const std::string name = node.name();
        long long id = 0;
        if (name == "JobId")
            continue;
        if ((name != "SMSnapId" && name != "SMVolumeId") || !routineWholeNumber(node.child_value(), id)) {
            reason = "the request holds <" + name + "> that is not a whole SMSnapId or SMVolumeId";
            valid = false;
            break;
        }
        (name == "SMSnapId" ? snaps : volumes).push_back(id);
    }
    if (!valid)
        return refuse(rows, reason);
    int rc = routineAllExist(conn, kSnapExists, "snap", snaps, reason, error);
    if (rc == 0)
        rc = routineAllExist(conn, kVolumeExists, "volume", volumes, reason, error);
    if (rc < 0)
        return refuse(rows, reason);
    if (rc != 0)
        return rc;
    // The archive-file copies of the job's volumes that map to the snaps;
    // with listed volumes, of those only.
    std::vector<std::vector<long long>> copies;
    rc = forEachRoutineRow(
        conn,
        "SELECT DISTINCT v.ArchFileId, v.KelVaneId, v.CopyId FROM SMVolSnapMap m"
        " JOIN SMVolume v ON v.SMVolumeId = m.SMVolumeId"
        " WHERE m.SMSnapId IN (SELECT value FROM zq_inlist(?1)) AND v.JobId = ?2"
        " AND v.ArchFileId > 0"
        " AND (?3 = '()' OR v.SMVolumeId IN (SELECT value FROM zq_inlist(?3)))",
        {Param::text(routineInList(snaps)), Param::integer(jobId), Param::text(routineInList(volumes))}, error,
        [&copies](const std::vector<long long>& row) { copies.push_back(row); });
    for (std::size_t i = 0; rc == 0 && i < copies.size(); ++i)
        rc = runRoutineStatement(
            conn,
            "UPDATE archFileCopy SET replStatus = 1"
            " WHERE archFileId = ?1 AND kelVaneId = ?2 AND archCopyId = ?3",
            {Param::integer(copies[i][0]), Param::integer(copies[i][1]), Param::integer(copies[i][2])}, error);
    if (rc != 0)
        return rc;
    answer(rows, 0, std::string());
    return 0;
}

// ---- snap-to-dataset map ----

struct SnapToDataSet {
    long long snapId;
    std::string extDataSetId;
};

int addSnapToDatasetMap(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                        std::string& error)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    std::string reason;
    std::vector<SnapToDataSet> entries;
    bool valid = loadRoutineRequest(requestText(args), "MM_SMAddSnapToDatasetMap", doc, root, reason);
    for (pugi::xml_node node = root.first_child(); valid && node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element)
            continue;
        SnapToDataSet entry {};
        if (std::string(node.name()) != "SnapToDatasetMap" || !routineChildNumber(node, "SMSnapId", entry.snapId) ||
            !node.child("ExtDataSetId") || *node.child_value("ExtDataSetId") == '\0') {
            reason = "an entry of the request is not a SnapToDatasetMap with a whole SMSnapId and an ExtDataSetId";
            valid = false;
            break;
        }
        entry.extDataSetId = node.child_value("ExtDataSetId");
        entries.push_back(entry);
    }
    if (!valid)
        return refuse(rows, reason);
    std::vector<long long> snaps;
    for (const SnapToDataSet& entry : entries)
        snaps.push_back(entry.snapId);
    const int checked = routineAllExist(conn, kSnapExists, "snap", snaps, reason, error);
    if (checked < 0)
        return refuse(rows, reason);
    if (checked != 0)
        return checked;
    for (const SnapToDataSet& entry : entries) {
        const Param ext = Param::text(entry.extDataSetId);
        const Param snap = Param::integer(entry.snapId);
        int rc = runRoutineStatement(
            conn,
            "INSERT INTO SMDataSet (ControlHostId, SMRelationId, ExtDataSetId, ExtDataSetName, Flags, CreationTime,"
            " ReserveFieldStr)"
            " SELECT COALESCE((SELECT ControlHostId FROM SMSnap WHERE SMSnapId = ?2), 0), 0, ?1, '', 0, ?3, ''"
            " WHERE NOT EXISTS (SELECT 1 FROM SMDataSet WHERE ExtDataSetId = ?1)",
            {ext, snap, Param::integer(static_cast<long long>(std::time(nullptr)))}, error);
        if (rc == 0)
            rc = runRoutineStatement(conn,
                                     "INSERT OR IGNORE INTO SMSnapToDataSetMap (SMSnapId, DataSetId)"
                                     " SELECT ?2, MIN(DataSetId) FROM SMDataSet WHERE ExtDataSetId = ?1",
                                     {ext, snap}, error);
        if (rc != 0)
            return rc;
    }
    answer(rows, 0, std::string());
    return 0;
}

// ---- external identifiers of a snap ----

int auxCopyUpdateExt(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    std::string reason;
    long long jobId = 0, snapId = 0;
    bool valid = loadRoutineRequest(requestText(args), "MM_SMAuxCopyUpdateExt", doc, root, reason);
    if (valid && (!routineChildNumber(root, "AuxCopyJobId", jobId) || !routineChildNumber(root, "SMSnapId", snapId))) {
        reason = "the request has no whole AuxCopyJobId and SMSnapId";
        valid = false;
    }
    if (!valid)
        return refuse(rows, reason);
    const int checked = routineAllExist(conn, kSnapExists, "snap", {snapId}, reason, error);
    if (checked < 0)
        return refuse(rows, reason);
    if (checked != 0)
        return checked;
    const int rc = runRoutineStatement(
        conn,
        "INSERT OR REPLACE INTO SMSnapExtJob (SMSnapId, AuxCopyJobId, ExtBackupVersionSID, ExtBackupInstanceSID,"
        " ExtJobSID, DataSetSID, UpdateTime) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        {Param::integer(snapId), Param::integer(jobId), Param::text(root.child_value("ExtBackupVersionSID")),
         Param::text(root.child_value("ExtBackupInstanceSID")), Param::text(root.child_value("ExtJobSID")),
         Param::text(root.child_value("DataSetSID")), Param::integer(static_cast<long long>(std::time(nullptr)))},
        error);
    if (rc != 0)
        return rc;
    answer(rows, 0, std::string());
    return 0;
}

const TableFunctionRegistrar kSetArchFileReplicationStatus({"zq_SMSetArchFileReplicationStatus",
                                                            {"o_errCode", "o_errMsg"},
                                                            {"request", "mode", "reserved"},
                                                            &setArchFileReplicationStatus,
                                                            RoutineAccess::Writes});
const TableFunctionRegistrar kAddSnapToDatasetMap({"zq_SMAddSnapToDatasetMap",
                                                   {"o_errCode", "o_errMsg"},
                                                   {"request", "mode", "reserved"},
                                                   &addSnapToDatasetMap,
                                                   RoutineAccess::Writes});
const TableFunctionRegistrar kAuxCopyUpdateExt({"zq_SMAuxCopyUpdateExt",
                                                {"o_retCode", "o_retString"},
                                                {"request", "mode", "reserved"},
                                                &auxCopyUpdateExt,
                                                RoutineAccess::Writes});

} // namespace
} // namespace zqdb
