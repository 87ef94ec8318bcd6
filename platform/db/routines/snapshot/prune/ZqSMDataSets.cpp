// Routines of the datasets of an external data-management product, their
// members and the snaps that hold them:
//
// zq_SMAddDFMDataSetMembers(request, mode, reserved)
//   <MM_SMAddDFMDataSetMembers><DataSetMember><Id/><ControlHostId/><AppId/>
//   <DataSetId/><DataSetMemberId/><ExtDataSetId/><ExtDataSetMemberId/>
//   <ExtDataSetMemberName/><Flags/></DataSetMember>...</MM_SMAddDFMDataSetMembers>
//   Each member is found again by the id it gives (above 0), else by its
//   dataset and ExtDataSetMemberId, and takes the request's name, flags,
//   array and application; one not found is added. Its dataset is the one
//   DataSetId names (above 0), else the one of ExtDataSetId, added on the
//   member's array when none has it. One row per member: its Id, member id,
//   dataset id, 0 and "".
// zq_SMAddSnapDataSetMemberMap(request, mode, reserved)
//   <MM_SMAddSnapDataSetMemberMap><SnapDataSetMemberMap><SMSnapId/>
//   <DataSetMemberId/></SnapDataSetMemberMap>...</MM_SMAddSnapDataSetMemberMap>
//   Each pair recorded (once). One row: 0 and "".
// zq_dfmDeletionRequest(request)
//   The request of MM_SMDeleteDFMDataSetsAndMembers,
//   <MM_SMDeleteDFMDataSetsAndMembers><DataSet><DataSetId/></DataSet>...
//   <DataSetMember><DataSetMemberId/></DataSetMember>...</...>, as rows
//   (kind, id): kind 1 a dataset, 2 a member, in document order. Its body
//   is SQL over these rows.
// zq_SMGetAgedDataSetsAndMembersByMA(mode, reserved)
//   The aged datasets, then the aged members (of datasets not aged), by id.
//   Aged: snaps were mapped to it (a dataset: to it or to its members) and
//   none of them is in SMSnap any more. Each row names the dataset's array
//   and storage service (0 when that row is gone) and the media agent that
//   prunes: the array's first access node (a controller client above 0); a
//   row without one is left out. Both tables are walked in ranges of ids.
//
// Requests are read as documents (no DTD), numbers whole and within 32 bits,
// every value bound. The writers check the whole request first: a request
// that is not its document, or names a snap, dataset or member that does
// not exist, is answered with one row 103 and the reason, and nothing is
// written. A failing statement fails the call.
#include <climits>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

constexpr long long kRefused = 103;
constexpr int kMalformed = 1;
constexpr long long kRange = 500;

std::string requestText(const std::vector<Param>& args)
{
    return !args.empty() && args[0].kind == Param::Text ? args[0].s : std::string();
}

// The whole number of child name of node, within 32 bits.
bool child32(pugi::xml_node node, const char* name, long long& value)
{
    return routineChildNumber(node, name, value) && value >= INT32_MIN && value <= INT32_MAX;
}

long long now() { return static_cast<long long>(std::time(nullptr)); }

// ---------------------------------------------------------------- members

struct MemberRequest {
    long long seq = 0, controlHostId = 0, appId = 0, dataSetId = 0, memberId = 0, flags = 0;
    std::string extDataSetId, extMemberId, extMemberName;
};

const char* const kMemberNumbers[] = {"Id", "ControlHostId", "AppId", "DataSetId", "DataSetMemberId", "Flags"};

void memberRow(std::vector<TableRow>& rows, long long seq, long long memberId, long long dataSetId, long long code,
               const std::string& text)
{
    rows.push_back(TableRow {Param::integer(seq), Param::integer(memberId), Param::integer(dataSetId),
                             Param::integer(code), Param::text(text)});
}

// The members of the request; false with the reason (and the Id of the
// member refused, 0 for the request).
bool readMembers(const std::string& xml, std::vector<MemberRequest>& members, std::string& reason, long long& refused)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!loadRoutineRequest(xml, "MM_SMAddDFMDataSetMembers", doc, root, reason))
        return false;
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element)
            continue;
        MemberRequest m;
        long long* numbers[] = {&m.seq, &m.controlHostId, &m.appId, &m.dataSetId, &m.memberId, &m.flags};
        bool valid = std::string(node.name()) == "DataSetMember";
        for (std::size_t i = 0; valid && i < sizeof numbers / sizeof numbers[0]; ++i)
            valid = child32(node, kMemberNumbers[i], *numbers[i]);
        m.extDataSetId = node.child_value("ExtDataSetId");
        m.extMemberId = node.child_value("ExtDataSetMemberId");
        m.extMemberName = node.child_value("ExtDataSetMemberName");
        if (!valid || m.extMemberId.empty() || (m.memberId <= 0 && m.dataSetId <= 0 && m.extDataSetId.empty())) {
            refused = m.seq;
            reason = "a member of the request is not a DataSetMember with whole 32-bit numbers, an "
                     "ExtDataSetMemberId and its id, a DataSetId above 0 or an ExtDataSetId";
            return false;
        }
        members.push_back(m);
    }
    return true;
}

// Checks that every dataset and member a member names by id exists: 0, -1
// with the reason and the member refused, or the database code.
int checkMembers(BackendConn& conn, const std::vector<MemberRequest>& members, std::string& reason, long long& refused,
                 std::string& error)
{
    for (const MemberRequest& m : members) {
        int rc = 0;
        if (m.dataSetId > 0)
            rc = routineAllExist(conn, "SELECT 1 FROM SMDataSet WHERE DataSetId = ?1", "dataset", {m.dataSetId}, reason,
                                 error);
        if (rc == 0 && m.memberId > 0)
            rc = routineAllExist(conn, "SELECT 1 FROM SMDataSetMember WHERE DataSetMemberId = ?1", "dataset member",
                                 {m.memberId}, reason, error);
        if (rc != 0) {
            refused = m.seq;
            return rc;
        }
    }
    return 0;
}

// The dataset of a member that names it by the product's identifier: the
// lowest id holding it, added on the member's array when none does.
int dataSetOfExtId(BackendConn& conn, const MemberRequest& m, long long& dataSetId, std::string& error)
{
    const char kFind[] = "SELECT MIN(DataSetId) FROM SMDataSet WHERE ExtDataSetId = ?1";
    std::vector<Param> found;
    int rc = runRoutineStatement(conn, kFind, {Param::text(m.extDataSetId)}, error, &found);
    if (rc == 0 && (found.empty() || found[0].kind == Param::Null)) {
        rc = runRoutineStatement(conn,
                                 "INSERT INTO SMDataSet (ControlHostId, SMRelationId, ExtDataSetId, ExtDataSetName,"
                                 " Flags, CreationTime, ReserveFieldStr) VALUES (?1, 0, ?2, '', 0, ?3, '')",
                                 {Param::integer(m.controlHostId), Param::text(m.extDataSetId), Param::integer(now())},
                                 error);
        if (rc == 0)
            rc = runRoutineStatement(conn, kFind, {Param::text(m.extDataSetId)}, error, &found);
    }
    if (rc == 0)
        dataSetId = found.empty() ? 0 : found[0].i;
    return rc;
}

// Finds (or adds) one member and writes its values; memberId and dataSetId
// become its ids.
int writeMember(BackendConn& conn, const MemberRequest& m, long long& memberId, long long& dataSetId,
                std::string& error)
{
    int rc = 0;
    memberId = m.memberId;
    dataSetId = m.dataSetId;
    std::vector<Param> found;
    if (memberId > 0) {
        rc = runRoutineStatement(conn, "SELECT DataSetId FROM SMDataSetMember WHERE DataSetMemberId = ?1",
                                 {Param::integer(memberId)}, error, &found);
        dataSetId = found.empty() ? 0 : found[0].i;
    } else {
        if (dataSetId <= 0)
            rc = dataSetOfExtId(conn, m, dataSetId, error);
        if (rc == 0)
            rc = runRoutineStatement(conn,
                                     "SELECT MIN(DataSetMemberId) FROM SMDataSetMember"
                                     " WHERE DataSetId = ?1 AND ExtDataSetMemberId = ?2",
                                     {Param::integer(dataSetId), Param::text(m.extMemberId)}, error, &found);
        memberId = found.empty() || found[0].kind == Param::Null ? 0 : found[0].i;
    }
    const std::vector<Param> values {Param::integer(dataSetId),    Param::integer(m.controlHostId),
                                     Param::integer(m.appId),      Param::text(m.extMemberId),
                                     Param::text(m.extMemberName), Param::integer(m.flags),
                                     Param::integer(now()),        Param::integer(memberId)};
    if (rc != 0)
        return rc;
    if (memberId > 0)
        return runRoutineStatement(conn,
                                   "UPDATE SMDataSetMember SET ControlHostId = ?2, AppId = ?3,"
                                   " ExtDataSetMemberName = ?5, Flags = ?6 WHERE DataSetMemberId = ?8",
                                   values, error);
    rc = runRoutineStatement(conn,
                             "INSERT INTO SMDataSetMember (DataSetId, ControlHostId, AppId, ExtDataSetMemberId,"
                             " ExtDataSetMemberName, Flags, CreationTime) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"
                             " RETURNING DataSetMemberId",
                             values, error, &found);
    if (rc == 0)
        memberId = found.empty() ? 0 : found[0].i;
    return rc;
}

int addDataSetMembers(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                      std::string& error)
{
    std::vector<MemberRequest> members;
    std::string reason;
    long long refused = 0;
    if (!readMembers(requestText(args), members, reason, refused)) {
        memberRow(rows, refused, 0, 0, kRefused, reason);
        return 0;
    }
    const int checked = checkMembers(conn, members, reason, refused, error);
    if (checked < 0) {
        memberRow(rows, refused, 0, 0, kRefused, reason);
        return 0;
    }
    if (checked != 0)
        return checked;
    for (const MemberRequest& m : members) {
        long long memberId = 0, dataSetId = 0;
        const int rc = writeMember(conn, m, memberId, dataSetId, error);
        if (rc != 0)
            return rc;
        memberRow(rows, m.seq, memberId, dataSetId, 0, std::string());
    }
    return 0;
}

// ---------------------------------------------------------------- snap-to-member maps

void answer(std::vector<TableRow>& rows, long long code, const std::string& text)
{
    rows.push_back(TableRow {Param::integer(code), Param::text(text)});
}

int addSnapDataSetMemberMap(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                            std::string& error)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    std::string reason;
    std::vector<long long> snaps, members;
    bool valid = loadRoutineRequest(requestText(args), "MM_SMAddSnapDataSetMemberMap", doc, root, reason);
    for (pugi::xml_node node = root.first_child(); valid && node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element)
            continue;
        long long snap = 0, member = 0;
        valid = std::string(node.name()) == "SnapDataSetMemberMap" && child32(node, "SMSnapId", snap) &&
            child32(node, "DataSetMemberId", member);
        if (!valid)
            reason = "an entry of the request is not a SnapDataSetMemberMap with a whole SMSnapId and DataSetMemberId";
        snaps.push_back(snap);
        members.push_back(member);
    }
    int rc =
        valid ? routineAllExist(conn, "SELECT 1 FROM SMSnap WHERE SMSnapId = ?1", "snap", snaps, reason, error) : -1;
    if (rc == 0)
        rc = routineAllExist(conn, "SELECT 1 FROM SMDataSetMember WHERE DataSetMemberId = ?1", "dataset member",
                             members, reason, error);
    if (rc < 0) {
        answer(rows, kRefused, reason);
        return 0;
    }
    for (std::size_t i = 0; rc == 0 && i < snaps.size(); ++i)
        rc = runRoutineStatement(conn,
                                 "INSERT OR IGNORE INTO SMSnapDataSetMemberMap (SMSnapId, DataSetMemberId)"
                                 " VALUES (?1, ?2)",
                                 {Param::integer(snaps[i]), Param::integer(members[i])}, error);
    if (rc != 0)
        return rc;
    answer(rows, 0, std::string());
    return 0;
}

// ---------------------------------------------------------------- deletion request

int dfmDeletionRequest(BackendConn&, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    std::string reason;
    if (!loadRoutineRequest(requestText(args), "MM_SMDeleteDFMDataSetsAndMembers", doc, root, reason)) {
        error = "dataset deletion request refused: " + reason;
        return kMalformed;
    }
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element)
            continue;
        const std::string name = node.name();
        long long id = 0;
        const bool isDataSet = name == "DataSet" && child32(node, "DataSetId", id);
        const bool isMember = name == "DataSetMember" && child32(node, "DataSetMemberId", id);
        if (!isDataSet && !isMember) {
            error = "dataset deletion request refused: element <" + name +
                "> is not a DataSet or DataSetMember with a whole 32-bit id";
            return kMalformed;
        }
        rows.push_back(TableRow {Param::integer(isDataSet ? 1 : 2), Param::integer(id)});
    }
    return 0;
}

// ---------------------------------------------------------------- aged datasets and members

// The array, storage service and media agent of dataset d (each 0 when its
// row is gone).
#define ZQ_DATASET_PLACE                                                                              \
    "IFNULL(h.ControlHostId, 0), IFNULL((SELECT r.SMRelationId FROM SMRelation r "                    \
    "WHERE r.SMRelationId = d.SMRelationId), 0), IFNULL((SELECT a.ClientId FROM SMArrayController a " \
    "WHERE a.ControlHostId = h.ControlHostId AND a.ClientId > 0 ORDER BY a.ArrayControllerId LIMIT 1), 0)"
// A snap of these maps is alive.
#define ZQ_LIVE_SNAP "EXISTS (SELECT 1 FROM SMSnap s WHERE s.SMSnapId = "

// Ids above ?1, ascending, at most ?2: dataset, array, service, agent, flags,
// mapped, alive.
const char kDataSetRange[] =
    "SELECT d.DataSetId, " ZQ_DATASET_PLACE ", d.Flags, "
    "EXISTS (SELECT 1 FROM SMSnapToDataSetMap m WHERE m.DataSetId = d.DataSetId) OR "
    "EXISTS (SELECT 1 FROM SMDataSetMember b JOIN SMSnapDataSetMemberMap mm ON mm.DataSetMemberId = "
    "b.DataSetMemberId WHERE b.DataSetId = d.DataSetId), "
    "EXISTS (SELECT 1 FROM SMSnapToDataSetMap m WHERE m.DataSetId = d.DataSetId AND " ZQ_LIVE_SNAP "m.SMSnapId)) OR "
    "EXISTS (SELECT 1 FROM SMDataSetMember b JOIN SMSnapDataSetMemberMap mm ON mm.DataSetMemberId = "
    "b.DataSetMemberId WHERE b.DataSetId = d.DataSetId AND " ZQ_LIVE_SNAP "mm.SMSnapId)) "
    "FROM SMDataSet d LEFT JOIN SMControlHost h ON h.ControlHostId = d.ControlHostId "
    "WHERE d.DataSetId > ?1 ORDER BY d.DataSetId LIMIT ?2";
// The same for members: member, dataset, array, service, agent, flags,
// mapped, alive.
const char kMemberRange[] =
    "SELECT b.DataSetMemberId, b.DataSetId, " ZQ_DATASET_PLACE ", b.Flags, "
    "EXISTS (SELECT 1 FROM SMSnapDataSetMemberMap mm WHERE mm.DataSetMemberId = b.DataSetMemberId), "
    "EXISTS (SELECT 1 FROM SMSnapDataSetMemberMap mm WHERE mm.DataSetMemberId = b.DataSetMemberId AND " ZQ_LIVE_SNAP
    "mm.SMSnapId)) "
    "FROM SMDataSetMember b LEFT JOIN SMDataSet d ON d.DataSetId = b.DataSetId "
    "LEFT JOIN SMControlHost h ON h.ControlHostId = d.ControlHostId "
    "WHERE b.DataSetMemberId > ?1 ORDER BY b.DataSetMemberId LIMIT ?2";

#undef ZQ_DATASET_PLACE
#undef ZQ_LIVE_SNAP

void agedRow(std::vector<TableRow>& rows, long long controlHostId, long long relationId, long long dataSetId,
             long long memberId, long long opType, long long flags, long long agent)
{
    rows.push_back(TableRow {Param::integer(controlHostId), Param::integer(relationId), Param::integer(dataSetId),
                             Param::integer(memberId), Param::integer(opType), Param::integer(flags),
                             Param::integer(agent), Param::integer(0), Param::text(std::string())});
}

// Walks range in ranges of kRange ids, handing each row to each.
template <class Each> int walkRanges(BackendConn& conn, const char* range, std::string& error, Each each)
{
    long long last = 0;
    for (;;) {
        long long seen = 0;
        const int rc = forEachRoutineRow(conn, range, {Param::integer(last), Param::integer(kRange)}, error,
                                         [&](const std::vector<long long>& row) {
                                             last = row[0];
                                             ++seen;
                                             each(row);
                                         });
        if (rc != 0 || seen < kRange)
            return rc;
    }
}

int agedDataSetsAndMembers(BackendConn& conn, const std::vector<Param>&, std::vector<TableRow>& rows,
                           std::string& error)
{
    std::set<long long> agedDataSets;
    int rc = walkRanges(conn, kDataSetRange, error, [&](const std::vector<long long>& r) {
        if (r[5] != 0 && r[6] == 0) { // mapped once, alive no more
            agedDataSets.insert(r[0]);
            if (r[3] > 0)
                agedRow(rows, r[1], r[2], r[0], 0, 1, r[4], r[3]);
        }
    });
    if (rc != 0)
        return rc;
    rc = walkRanges(conn, kMemberRange, error, [&](const std::vector<long long>& r) {
        if (r[6] != 0 && r[7] == 0 && agedDataSets.count(r[1]) == 0 && r[4] > 0)
            agedRow(rows, r[2], r[3], r[1], r[0], 2, r[5], r[4]);
    });
    return rc;
}

const TableFunctionRegistrar kAddDataSetMembers({"zq_SMAddDFMDataSetMembers",
                                                 {"o_Id", "o_DataSetMemberId", "o_DataSetId", "o_errCode", "o_errMsg"},
                                                 {"request", "mode", "reserved"},
                                                 &addDataSetMembers,
                                                 RoutineAccess::Writes});
const TableFunctionRegistrar kAddSnapDataSetMemberMap({"zq_SMAddSnapDataSetMemberMap",
                                                       {"o_errCode", "o_errMsg"},
                                                       {"request", "mode", "reserved"},
                                                       &addSnapDataSetMemberMap,
                                                       RoutineAccess::Writes});
const TableFunctionRegistrar
    kDeletionRequest({"zq_dfmDeletionRequest", {"kind", "id"}, {"request"}, &dfmDeletionRequest});
const TableFunctionRegistrar kAgedDataSets({"zq_SMGetAgedDataSetsAndMembersByMA",
                                            {"o_ControlHostId", "o_SMRelationId", "o_DataSetId", "o_DataSetMemberId",
                                             "o_OpType", "o_Flags", "o_MAClientId", "o_ErrCode", "o_ErrMsg"},
                                            {"mode", "reserved"},
                                            &agedDataSetsAndMembers});

} // namespace
} // namespace zqdb
