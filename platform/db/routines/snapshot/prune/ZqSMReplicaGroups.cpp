// Routines of array replication's replica groups:
//
// zq_SMReserveReplicaGroups(request)
//   <MM_SMReserveReplicaGroups><CopyId/><AppId/>
//   <ReplicaGroup><ReplicaGroupId/><SrcEntityId/><TgtEntityId/><GroupId/>
//   <GroupName/><GroupType/><Flags/></ReplicaGroup>...
//   <ReplicaEntity><ReplicaEntityId/><ArrayNum/><EntityType/><EntityId/>
//   <EntityName/><Flags/></ReplicaEntity>...</MM_SMReserveReplicaGroups>
//   The ids in the request are provisional. Each entity is found again by
//   array, type and identifier (name and flags updated) or added; each
//   group by its source and target entity and identifier (name, type and
//   flags updated) or added, and reserved for the copy and application
//   (SMReplicaGroupMap). Rows: one per entity (0, 0, provisional id, id,
//   0, ""), then one per group (provisional id, id, 0, 0, 0, "").
//   A group with an empty identifier, or whose source or target is not an
//   entity of the request, gets a row of its own (provisional id, 0, 0, 0,
//   103, reason) and is not written. The request as a whole is refused
//   (one row 0, 0, 0, 0, 103, reason; nothing written) when it is not its
//   document, a number is no whole number within its column (flags: 64
//   bits unsigned), the copy or an entity's array does not exist, an
//   entity has an empty identifier, or two groups or two entities share a
//   provisional id or one is below 1.
// zq_SMSnapToReplGroupAssoc(request)
//   <MM_SMSnapToReplGroupAssoc><CopyId/><AppId/>
//   <Assoc replicaGroupId="n" snapId="n" />...</MM_SMSnapToReplGroupAssoc>
//   Each snap associated with its group for the copy and application (an
//   association already there takes them). One row: 0 and ""; 103 and the
//   reason for a request that is not its document or names a snap or group
//   that does not exist, before anything is written.
//
// Requests are read as documents (no DTD) and every value is bound. A
// failing statement fails the call.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>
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

bool whole32(const char* text, long long& value)
{
    return routineWholeNumber(text, value) && value >= INT32_MIN && value <= INT32_MAX;
}

// A whole unsigned 64-bit number, kept as its bit pattern.
bool unsigned64(const char* text, long long& value)
{
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0')
        return false;
    value = static_cast<long long>(v);
    return true;
}

// ---------------------------------------------------------------- reservation

struct EntityRequest {
    long long inpId = 0, arrayNum = 0, entityType = 0, flags = 0, dbId = 0;
    std::string entityId, entityName;
};

struct GroupRequest {
    long long inpId = 0, src = 0, tgt = 0, groupType = 0, flags = 0;
    std::string groupId, groupName;
    std::string refusal; // not empty: the group is refused for this reason
};

struct Reservation {
    long long copyId = 0, appId = 0;
    std::vector<GroupRequest> groups;
    std::vector<EntityRequest> entities;
};

bool readGroup(pugi::xml_node node, GroupRequest& g)
{
    g.groupId = node.child_value("GroupId");
    g.groupName = node.child_value("GroupName");
    return whole32(node.child_value("ReplicaGroupId"), g.inpId) && whole32(node.child_value("SrcEntityId"), g.src) &&
        whole32(node.child_value("TgtEntityId"), g.tgt) && whole32(node.child_value("GroupType"), g.groupType) &&
        unsigned64(node.child_value("Flags"), g.flags);
}

bool readEntity(pugi::xml_node node, EntityRequest& e)
{
    e.entityId = node.child_value("EntityId");
    e.entityName = node.child_value("EntityName");
    return whole32(node.child_value("ReplicaEntityId"), e.inpId) && whole32(node.child_value("ArrayNum"), e.arrayNum) &&
        whole32(node.child_value("EntityType"), e.entityType) && unsigned64(node.child_value("Flags"), e.flags) &&
        !e.entityId.empty();
}

// The request's groups and entities; false with the reason.
bool readReservation(const std::string& xml, Reservation& res, std::string& reason)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!loadRoutineRequest(xml, "MM_SMReserveReplicaGroups", doc, root, reason))
        return false;
    if (!whole32(root.child_value("CopyId"), res.copyId) || !whole32(root.child_value("AppId"), res.appId)) {
        reason = "the request has no whole 32-bit CopyId and AppId";
        return false;
    }
    std::set<long long> groupIds, entityIds;
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        const std::string name = node.type() == pugi::node_element ? node.name() : "";
        if (name.empty() || name == "CopyId" || name == "AppId")
            continue;
        bool valid = false;
        if (name == "ReplicaGroup") {
            GroupRequest g;
            valid = readGroup(node, g) && g.inpId >= 1 && groupIds.insert(g.inpId).second;
            res.groups.push_back(g);
        } else if (name == "ReplicaEntity") {
            EntityRequest e;
            valid = readEntity(node, e) && e.inpId >= 1 && entityIds.insert(e.inpId).second;
            res.entities.push_back(e);
        }
        if (!valid) {
            reason = "element <" + name +
                "> of the request is no replica group or entity with whole numbers, an "
                "identifier and a provisional id of its own above 0";
            return false;
        }
    }
    return true;
}

// The whole-request checks against the database and the refusals of single
// groups: 0, -1 with the reason, or the database code.
int checkReservation(BackendConn& conn, Reservation& res, std::string& reason, std::string& error)
{
    int rc = routineAllExist(conn, "SELECT 1 FROM archGroupCopy WHERE id = ?1", "storage policy copy", {res.copyId},
                             reason, error);
    std::vector<long long> arrays;
    std::set<long long> entityIds;
    for (const EntityRequest& e : res.entities) {
        arrays.push_back(e.arrayNum);
        entityIds.insert(e.inpId);
    }
    if (rc == 0)
        rc = routineAllExist(conn, "SELECT 1 FROM SMControlHost WHERE ControlHostId = ?1", "array", arrays, reason,
                             error);
    if (rc != 0)
        return rc;
    for (GroupRequest& g : res.groups) {
        if (g.groupId.empty())
            g.refusal = "the replica group has no GroupId";
        else if (entityIds.count(g.src) == 0 || entityIds.count(g.tgt) == 0)
            g.refusal = "the source or target entity of the replica group is not an entity of the request";
    }
    return 0;
}

int writeEntity(BackendConn& conn, EntityRequest& e, std::string& error)
{
    const std::vector<Param> values {Param::integer(e.arrayNum), Param::integer(e.entityType), Param::text(e.entityId),
                                     Param::text(e.entityName),  Param::integer(e.flags),      Param::null()};
    std::vector<Param> found;
    int rc = runRoutineStatement(conn,
                                 "SELECT MIN(ReplicaEntityId) FROM SMReplicaEntities"
                                 " WHERE ArrayNum = ?1 AND EntityType = ?2 AND EntityId = ?3",
                                 values, error, &found);
    if (rc == 0 && !found.empty() && found[0].kind != Param::Null) {
        e.dbId = found[0].i;
        std::vector<Param> update = values;
        update[5] = Param::integer(e.dbId);
        return runRoutineStatement(
            conn, "UPDATE SMReplicaEntities SET EntityName = ?4, Flags = ?5 WHERE ReplicaEntityId = ?6", update, error);
    }
    if (rc == 0)
        rc = runRoutineStatement(conn,
                                 "INSERT INTO SMReplicaEntities (ArrayNum, EntityType, EntityId, EntityName, Flags)"
                                 " VALUES (?1, ?2, ?3, ?4, ?5) RETURNING ReplicaEntityId",
                                 values, error, &found);
    if (rc == 0)
        e.dbId = found.empty() ? 0 : found[0].i;
    return rc;
}

int writeGroup(BackendConn& conn, const Reservation& res, const GroupRequest& g, long long src, long long tgt,
               long long& dbId, std::string& error)
{
    const std::vector<Param> values {
        Param::integer(src),         Param::integer(tgt),     Param::text(g.groupId), Param::text(g.groupName),
        Param::integer(g.groupType), Param::integer(g.flags), Param::null()};
    std::vector<Param> found;
    int rc = runRoutineStatement(conn,
                                 "SELECT MIN(ReplicaGroupId) FROM SMReplicaGroup"
                                 " WHERE SrcEntityId = ?1 AND TgtEntityId = ?2 AND GroupId = ?3",
                                 values, error, &found);
    if (rc == 0 && !found.empty() && found[0].kind != Param::Null) {
        dbId = found[0].i;
        std::vector<Param> update = values;
        update[6] = Param::integer(dbId);
        rc = runRoutineStatement(
            conn, "UPDATE SMReplicaGroup SET GroupName = ?4, GroupType = ?5, Flags = ?6 WHERE ReplicaGroupId = ?7",
            update, error);
    } else if (rc == 0) {
        rc = runRoutineStatement(conn,
                                 "INSERT INTO SMReplicaGroup (SrcEntityId, TgtEntityId, GroupId, GroupName, GroupType,"
                                 " Flags) VALUES (?1, ?2, ?3, ?4, ?5, ?6) RETURNING ReplicaGroupId",
                                 values, error, &found);
        dbId = found.empty() ? 0 : found[0].i;
    }
    if (rc == 0)
        rc = runRoutineStatement(conn,
                                 "INSERT OR IGNORE INTO SMReplicaGroupMap (ReplicaGroupId, CopyId, AppId)"
                                 " VALUES (?1, ?2, ?3)",
                                 {Param::integer(dbId), Param::integer(res.copyId), Param::integer(res.appId)}, error);
    return rc;
}

void reservationRow(std::vector<TableRow>& rows, long long inpGroup, long long dbGroup, long long inpEntity,
                    long long dbEntity, long long code, const std::string& text)
{
    rows.push_back(TableRow {Param::integer(inpGroup), Param::integer(dbGroup), Param::integer(inpEntity),
                             Param::integer(dbEntity), Param::integer(code), Param::text(text)});
}

int reserveReplicaGroups(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                         std::string& error)
{
    Reservation res;
    std::string reason;
    int rc = readReservation(requestText(args), res, reason) ? checkReservation(conn, res, reason, error) : -1;
    if (rc < 0) {
        reservationRow(rows, 0, 0, 0, 0, kRefused, reason);
        return 0;
    }
    for (std::size_t i = 0; rc == 0 && i < res.entities.size(); ++i) {
        rc = writeEntity(conn, res.entities[i], error);
        reservationRow(rows, 0, 0, res.entities[i].inpId, res.entities[i].dbId, 0, std::string());
    }
    for (std::size_t i = 0; rc == 0 && i < res.groups.size(); ++i) {
        const GroupRequest& g = res.groups[i];
        if (!g.refusal.empty()) {
            reservationRow(rows, g.inpId, 0, 0, 0, kRefused, g.refusal);
            continue;
        }
        long long src = 0, tgt = 0, dbId = 0;
        for (const EntityRequest& e : res.entities) {
            src = e.inpId == g.src ? e.dbId : src;
            tgt = e.inpId == g.tgt ? e.dbId : tgt;
        }
        rc = writeGroup(conn, res, g, src, tgt, dbId, error);
        reservationRow(rows, g.inpId, dbId, 0, 0, 0, std::string());
    }
    return rc;
}

// ---------------------------------------------------------------- association

void answer(std::vector<TableRow>& rows, long long code, const std::string& text)
{
    rows.push_back(TableRow {Param::integer(code), Param::text(text)});
}

int snapToReplGroupAssoc(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                         std::string& error)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    std::string reason;
    long long copyId = 0, appId = 0;
    std::vector<long long> snaps, groups;
    bool valid = loadRoutineRequest(requestText(args), "MM_SMSnapToReplGroupAssoc", doc, root, reason);
    if (valid && (!whole32(root.child_value("CopyId"), copyId) || !whole32(root.child_value("AppId"), appId))) {
        reason = "the request has no whole 32-bit CopyId and AppId";
        valid = false;
    }
    for (pugi::xml_node node = root.child("Assoc"); valid && node; node = node.next_sibling("Assoc")) {
        long long snap = 0, group = 0;
        valid =
            whole32(node.attribute("snapId").value(), snap) && whole32(node.attribute("replicaGroupId").value(), group);
        if (!valid)
            reason = "an Assoc of the request has no whole 32-bit snapId and replicaGroupId";
        snaps.push_back(snap);
        groups.push_back(group);
    }
    int rc =
        valid ? routineAllExist(conn, "SELECT 1 FROM SMSnap WHERE SMSnapId = ?1", "snap", snaps, reason, error) : -1;
    if (rc == 0)
        rc = routineAllExist(conn, "SELECT 1 FROM SMReplicaGroup WHERE ReplicaGroupId = ?1", "replica group", groups,
                             reason, error);
    if (rc < 0) {
        answer(rows, kRefused, reason);
        return 0;
    }
    for (std::size_t i = 0; rc == 0 && i < snaps.size(); ++i)
        rc = runRoutineStatement(
            conn,
            "INSERT OR REPLACE INTO SMSnapToReplicaGroupMap (SMSnapId, AppId, CopyId,"
            " ReplicaGroupId) VALUES (?1, ?2, ?3, ?4)",
            {Param::integer(snaps[i]), Param::integer(appId), Param::integer(copyId), Param::integer(groups[i])},
            error);
    if (rc != 0)
        return rc;
    answer(rows, 0, std::string());
    return 0;
}

const TableFunctionRegistrar kReserveReplicaGroups({"zq_SMReserveReplicaGroups",
                                                    {"o_inpReplicaGroupId", "o_dbReplicaGroupId", "o_inpEntityId",
                                                     "o_dbEntityId", "o_MMErrorCode", "o_ErrorMsg"},
                                                    {"request"},
                                                    &reserveReplicaGroups,
                                                    RoutineAccess::Writes});
const TableFunctionRegistrar kSnapToReplGroupAssoc({"zq_SMSnapToReplGroupAssoc",
                                                    {"o_MMErrorCode", "o_ErrorMsg"},
                                                    {"request"},
                                                    &snapToReplGroupAssoc,
                                                    RoutineAccess::Writes});

} // namespace
} // namespace zqdb
