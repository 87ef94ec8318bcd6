// Bodies of the replication procedures that the snapshot facade runs after a
// set is committed:
//
// zq_SMUpdateDSReplicationInfo(request, mode)
//   <MM_SMUpdateDSReplicationInfo><JobId>n</JobId><CopyId>n</CopyId>
//   </MM_SMUpdateDSReplicationInfo>: the job's data-store replication on
//   the copy is recorded (its volume count there and the time). One row; a
//   job id below 1 is refused.
// zq_SMAddMissingParentForSnapReplica(request)
//   <MM_SMAddMissingParentForSnapReplica><CopyId>n</CopyId><smsnapid>n</smsnapid>...
//   For each snap of the replica copy without a parent there: the parent is
//   the snap that the master job of the snap's volume on the copy made of
//   the same source path on the copy the replica copy copies. One row per
//   parent added.
// zq_SMAddReplicaChildForInlineSnap(request)
//   <MM_SMAddReplicaChildForInlineSnap ><ReplicaCopyId>n</ReplicaCopyId>
//   <SMVolumeId>n</SMVolumeId>...: each volume without a replica on the copy
//   gets one: the volume's row on the replica copy, flagged 0x100000 (a
//   replica volume), mapped to the same snaps. One row per replica added.
// zq_SMFetchSVMNameUsingArrayNum(request)
//   <MM_SMFetchSVMNameUsingArrayNum><ArrayNum>n</ArrayNum>...: one row per
//   listed array that exists: its array id as name and its storage VM UUID.
//   Its rows carry no code, so a request that is not its document fails the
//   call with the reason.
//
// Requests are read as documents and every value is bound. A request that is
// not its document, or names a copy, snap or volume that does not exist, is
// answered with one row 103 and the reason before anything is written. A
// failing statement fails the call.
#include <ctime>
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

constexpr long long kRefused = 103;
constexpr int kMalformed = 1; // the engine's generic error
constexpr long long kReplicaVolumeFlag = 0x100000;

std::string requestText(const std::vector<Param>& args)
{
    return !args.empty() && args[0].kind == Param::Text ? args[0].s : std::string();
}

void answer(std::vector<TableRow>& rows, long long code, const std::string& text)
{
    rows.push_back(TableRow {Param::integer(code), Param::text(text)});
}

int refuse(std::vector<TableRow>& rows, const std::string& reason)
{
    rows.clear();
    answer(rows, kRefused, reason);
    return 0;
}

// Reads a request of one number element idName followed by any number of
// elements listName (whole numbers); false with the reason otherwise.
bool readIdList(const std::vector<Param>& args, const char* root, const char* idName, long long& id,
                const char* listName, std::vector<long long>& list, std::string& reason)
{
    pugi::xml_document doc;
    pugi::xml_node element;
    if (!loadRoutineRequest(requestText(args), root, doc, element, reason))
        return false;
    if (idName != nullptr && !routineChildNumber(element, idName, id)) {
        reason = std::string("the request has no whole ") + idName;
        return false;
    }
    for (pugi::xml_node node = element.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element || (idName != nullptr && std::string(node.name()) == idName))
            continue;
        long long value = 0;
        if (std::string(node.name()) != listName || !routineWholeNumber(node.child_value(), value)) {
            reason = std::string("the request holds <") + node.name() + "> that is not a whole " + listName;
            return false;
        }
        list.push_back(value);
    }
    return true;
}

const char kCopyExists[] = "SELECT 1 FROM archGroupCopy WHERE id = ?1";

// ---- data-store replication ----

int updateDSReplicationInfo(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                            std::string& error)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    std::string reason;
    long long jobId = 0, copyId = 0;
    if (!loadRoutineRequest(requestText(args), "MM_SMUpdateDSReplicationInfo", doc, root, reason))
        return refuse(rows, reason);
    if (!routineChildNumber(root, "JobId", jobId) || !routineChildNumber(root, "CopyId", copyId))
        return refuse(rows, "the request has no whole JobId and CopyId");
    if (jobId < 1)
        return refuse(rows, "job id " + std::to_string(jobId) + " is not a job");
    const int rc = runRoutineStatement(
        conn,
        "INSERT OR REPLACE INTO SMDataStoreReplication (JobId, CopyId, VolumeCount, UpdateTime)"
        " SELECT ?1, ?2, COUNT(*), ?3 FROM SMVolume WHERE JobId = ?1 AND CopyId = ?2",
        {Param::integer(jobId), Param::integer(copyId), Param::integer(static_cast<long long>(std::time(nullptr)))},
        error);
    if (rc != 0)
        return rc;
    answer(rows, 0, std::string());
    return 0;
}

// ---- missing parents of replica snaps ----

int addMissingParentForSnapReplica(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                                   std::string& error)
{
    std::string reason;
    long long copyId = 0;
    std::vector<long long> snaps;
    if (!readIdList(args, "MM_SMAddMissingParentForSnapReplica", "CopyId", copyId, "smsnapid", snaps, reason))
        return refuse(rows, reason);
    int rc = routineAllExist(conn, kCopyExists, "copy", {copyId}, reason, error);
    if (rc == 0)
        rc = routineAllExist(conn, "SELECT 1 FROM SMSnap WHERE SMSnapId = ?1", "snap", snaps, reason, error);
    if (rc < 0)
        return refuse(rows, reason);
    if (rc != 0)
        return rc;
    for (long long snap : snaps) {
        std::vector<Param> parent;
        rc = runRoutineStatement(
            conn,
            "SELECT ps.SMSnapId FROM SMVolSnapMap m"
            " JOIN SMVolume v ON v.SMVolumeId = m.SMVolumeId AND v.CopyId = ?2"
            " JOIN archGroupCopy c ON c.id = ?2"
            " JOIN SMVolume pv ON pv.JobId = v.MasterJobId AND pv.CopyId = c.sourceCopyId AND pv.SourcePath = "
            "v.SourcePath"
            " JOIN SMVolSnapMap pm ON pm.SMVolumeId = pv.SMVolumeId"
            " JOIN SMSnap ps ON ps.SMSnapId = pm.SMSnapId"
            " WHERE m.SMSnapId = ?1 AND c.sourceCopyId > 0 AND ps.SMSnapId <> ?1"
            " AND NOT EXISTS (SELECT 1 FROM SMSnapReplicaParent r WHERE r.SMSnapId = ?1 AND r.CopyId = ?2)"
            " ORDER BY ps.SMSnapId LIMIT 1",
            {Param::integer(snap), Param::integer(copyId)}, error, &parent);
        if (rc == 0 && !parent.empty())
            rc = runRoutineStatement(
                conn, "INSERT INTO SMSnapReplicaParent (SMSnapId, CopyId, ParentSnapId) VALUES (?1, ?2, ?3)",
                {Param::integer(snap), Param::integer(copyId), parent[0]}, error);
        if (rc != 0)
            return rc;
        if (!parent.empty())
            answer(rows, 0, std::string());
    }
    return 0;
}

// ---- replica children of an inline snap backup ----

// "a, b, c" of the columns of table (in their order) but skip, each as
// itself, or as replacements gives it.
int columnList(BackendConn& conn, const char* table, const char* skip, const char* replaced, const char* replacement,
               std::string& names, std::string& values, std::string& error)
{
    names.clear();
    values.clear();
    return forEachRoutineStatementRow(
        conn, std::string("SELECT name FROM pragma_table_info('") + table + "') ORDER BY cid", {}, error,
        [&](const BackendStmt& st) {
            std::size_t length = 0;
            const char* text = st.columnText(0, &length);
            const std::string name = text != nullptr ? std::string(text, length) : std::string();
            if (name == skip)
                return;
            if (!names.empty()) {
                names += ", ";
                values += ", ";
            }
            names += '"' + name + '"';
            values += name == replaced ? std::string(replacement) : '"' + name + '"';
        });
}

int addReplicaChildForInlineSnap(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                                 std::string& error)
{
    std::string reason;
    long long copyId = 0;
    std::vector<long long> volumes;
    if (!readIdList(args, "MM_SMAddReplicaChildForInlineSnap", "ReplicaCopyId", copyId, "SMVolumeId", volumes, reason))
        return refuse(rows, reason);
    int rc = routineAllExist(conn, kCopyExists, "copy", {copyId}, reason, error);
    if (rc == 0)
        rc = routineAllExist(conn, "SELECT 1 FROM SMVolume WHERE SMVolumeId = ?1", "volume", volumes, reason, error);
    if (rc < 0)
        return refuse(rows, reason);
    if (rc != 0)
        return rc;

    // The volume's row on the replica copy, flagged; its maps on the new
    // volume. The column names come from the schema.
    std::string volumeNames, volumeValues, mapNames, mapValues;
    rc = columnList(conn, "SMVolume", "SMVolumeId", "CopyId", "?2", volumeNames, volumeValues, error);
    if (rc == 0)
        rc = columnList(conn, "SMVolSnapMap", "SMVolSnapMapId", "SMVolumeId", "?2", mapNames, mapValues, error);
    if (rc != 0)
        return rc;
    const std::string copyVolume =
        "INSERT INTO SMVolume (" + volumeNames + ") SELECT " + volumeValues + " FROM SMVolume WHERE SMVolumeId = ?1";
    const std::string copyMaps =
        "INSERT INTO SMVolSnapMap (" + mapNames + ") SELECT " + mapValues + " FROM SMVolSnapMap WHERE SMVolumeId = ?1";

    for (long long volume : volumes) {
        std::vector<Param> present;
        rc =
            runRoutineStatement(conn, "SELECT 1 FROM SMVolumeReplicaChild WHERE SMVolumeId = ?1 AND ReplicaCopyId = ?2",
                                {Param::integer(volume), Param::integer(copyId)}, error, &present);
        if (rc != 0)
            return rc;
        if (!present.empty())
            continue;
        std::vector<Param> child;
        rc = runRoutineStatement(conn, copyVolume.c_str(), {Param::integer(volume), Param::integer(copyId)}, error);
        if (rc == 0)
            rc = runRoutineStatement(conn, "SELECT last_insert_rowid()", {}, error, &child);
        if (rc == 0)
            rc = runRoutineStatement(conn, "UPDATE SMVolume SET VolumeFlags = VolumeFlags | ?2 WHERE SMVolumeId = ?1",
                                     {child[0], Param::integer(kReplicaVolumeFlag)}, error);
        if (rc == 0)
            rc = runRoutineStatement(conn, copyMaps.c_str(), {Param::integer(volume), child[0]}, error);
        if (rc == 0)
            rc = runRoutineStatement(
                conn, "INSERT INTO SMVolumeReplicaChild (SMVolumeId, ReplicaCopyId, ChildVolumeId) VALUES (?1, ?2, ?3)",
                {Param::integer(volume), Param::integer(copyId), child[0]}, error);
        if (rc != 0)
            return rc;
        answer(rows, 0, std::string());
    }
    return 0;
}

// ---- storage VM names of arrays ----

int fetchSVMNameUsingArrayNum(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                              std::string& error)
{
    std::string reason;
    long long unused = 0;
    std::vector<long long> arrays;
    if (!readIdList(args, "MM_SMFetchSVMNameUsingArrayNum", nullptr, unused, "ArrayNum", arrays, reason)) {
        // No row to carry a code: the call fails, never an empty answer.
        error = reason;
        return kMalformed;
    }
    return forEachRoutineStatementRow(
        conn,
        "SELECT ControlHostId, SMArrayId, SVMUUID FROM SMControlHost"
        " WHERE ControlHostId IN (SELECT value FROM zq_inlist(?1)) ORDER BY ControlHostId",
        {Param::text(routineInList(arrays))}, error, [&rows](const BackendStmt& st) {
            TableRow row {Param::integer(st.columnInt64(0))};
            for (int i = 1; i <= 2; ++i) {
                std::size_t length = 0;
                const char* text = st.columnText(i, &length);
                row.push_back(Param::text(text != nullptr ? std::string(text, length) : std::string()));
            }
            rows.push_back(row);
        });
}

const TableFunctionRegistrar kUpdateDSReplicationInfo({"zq_SMUpdateDSReplicationInfo",
                                                       {"o_errorcode", "o_errorstr"},
                                                       {"request", "mode"},
                                                       &updateDSReplicationInfo,
                                                       RoutineAccess::Writes});
const TableFunctionRegistrar kAddMissingParentForSnapReplica({"zq_SMAddMissingParentForSnapReplica",
                                                              {"o_errorcode", "o_errorstr"},
                                                              {"request"},
                                                              &addMissingParentForSnapReplica,
                                                              RoutineAccess::Writes});
const TableFunctionRegistrar kAddReplicaChildForInlineSnap({"zq_SMAddReplicaChildForInlineSnap",
                                                            {"o_errorcode", "o_errorstr"},
                                                            {"request"},
                                                            &addReplicaChildForInlineSnap,
                                                            RoutineAccess::Writes});
const TableFunctionRegistrar kFetchSVMNameUsingArrayNum({"zq_SMFetchSVMNameUsingArrayNum",
                                                         {"o_ArrayNum", "o_SVMName", "o_SVMUUID"},
                                                         {"request"},
                                                         &fetchSVMNameUsingArrayNum});

} // namespace
} // namespace zqdb
