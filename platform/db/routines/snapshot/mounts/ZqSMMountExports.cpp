// Bodies of the procedures that keep the SCSI export details of mount snaps
// (table SMSCSIExport) and the entity maps between mount volumes (table
// SMEntityMap):
//
//   zq_SMUpdateSCSIDetails(request, reserved)  MM_SMUpdateSCSIDetails
//   zq_SMGetSCSIDetails(request, reserved)     MM_SMGetSCSIDetails
//   zq_SMAddEntityMap(request, reserved)       MM_SMAddEntityMap
//   zq_SMGetEntityMap(request, reserved)       MM_SMGetEntityMap
//
// Each request is the document the snapshot facade builds; it is read here
// (no DTD, whole numbers) and its values are bound. A request that is not its
// document gives one row with code 103 and the reason, and the writing
// bodies then change nothing: every element is checked before anything is
// written, and the writes are one statement each.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

// Refusal code for every body in this file. It goes in the o_ErrorCode column of a write body, or
// the error-code column of a read body, with the reason beside it.
constexpr long long kRefused = 103;
// Texts of the details are held in 1025 bytes.
constexpr std::size_t kMaxText = 1024;

// An attribute that must be a whole number; false with the reason.
bool wholeAttribute(const pugi::xml_node& element, const char* name, long long& value, std::string& reason)
{
    // A missing attribute is refused here explicitly. The value must also fit the signed 32-bit
    // range, so "2147483648" is refused even though it is whole.
    const pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute || !routineWholeNumber(attribute.value(), value) || value < -2147483648LL || value > 2147483647LL) {
        reason = std::string("<") + element.name() + "> has no whole number " + name;
        return false;
    }
    return true;
}

// An optional text attribute of at most kMaxText bytes.
bool textAttribute(const pugi::xml_node& element, const char* name, std::string& value, std::string& reason)
{
    // A missing attribute is read as an empty string and accepted. The limit counts bytes, so
    // multibyte UTF-8 text reaches it with fewer characters.
    value = element.attribute(name).value();
    if (value.size() > kMaxText) {
        reason =
            std::string("<") + element.name() + "> " + name + " is longer than " + std::to_string(kMaxText) + " bytes";
        return false;
    }
    return true;
}

// Every child element of root must be named child.
bool onlyChildren(const pugi::xml_node& root, const char* child, std::string& reason)
{
    // Only element nodes are checked. The reason names the first element with a different name.
    for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
        if (element.type() == pugi::node_element && std::string(element.name()) != child) {
            reason = std::string("<") + element.name() + "> is not a <" + child + ">";
            return false;
        }
    }
    return true;
}

std::string requestText(const std::vector<Param>& args)
{
    // Empty args, or a first argument that is not text, give an empty request string.
    return !args.empty() && args[0].kind == Param::Text ? args[0].s : std::string();
}

// Two-column status row used by the writing bodies.
TableRow statusRow(long long code, const std::string& text)
{
    return TableRow {Param::integer(code), Param::text(text)};
}

std::string columnString(const BackendStmt& st, int column)
{
    // The column is read with its length, so the whole text is kept even if it holds a NUL. A null
    // pointer becomes an empty string.
    std::size_t length = 0;
    const char* text = st.columnText(column, &length);
    return text != nullptr ? std::string(text, length) : std::string();
}

// ---------------------------------------------------------------- SCSI details

struct ScsiDetail {
    long long mountSnapId = 0;
    std::string target;
    bool hasLun = false;
    // Stays 0 when the element has no LunNum, and that 0 is what the upsert stores.
    long long lunNum = 0;
    std::string serial;
    std::string initiator;
};

bool readScsiUpdate(const std::string& xml, long long& targetClient, long long& initiatorClient,
                    std::vector<ScsiDetail>& details, std::string& reason)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    // The order of checks decides the reason reported: the root first, then its two client
    // attributes (TgtClientd as spelled), then the child names.
    if (!loadRoutineRequest(xml, "MM_SMUpdateSCSIDetails", doc, root, reason) ||
        !wholeAttribute(root, "TgtClientd", targetClient, reason) ||
        !wholeAttribute(root, "InitiatorClientId", initiatorClient, reason) || !onlyChildren(root, "MountSnap", reason))
        return false;
    // onlyChildren has already refused any other element, so this loop sees every element child.
    for (pugi::xml_node element = root.child("MountSnap"); element; element = element.next_sibling("MountSnap")) {
        ScsiDetail detail;
        if (!wholeAttribute(element, "SMMountSnapId", detail.mountSnapId, reason) ||
            !textAttribute(element, "Target", detail.target, reason) ||
            !textAttribute(element, "LunSerialNum", detail.serial, reason) ||
            !textAttribute(element, "InitiatorIQN", detail.initiator, reason))
            return false;
        // LunNum may be absent, but if present it must be whole and within 32 bits.
        if (element.attribute("LunNum")) {
            if (!wholeAttribute(element, "LunNum", detail.lunNum, reason))
                return false;
            detail.hasLun = true;
        }
        details.push_back(detail);
    }
    return true;
}

int updateScsiDetails(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                      std::string& error)
{
    long long targetClient = 0;
    long long initiatorClient = 0;
    std::vector<ScsiDetail> details;
    std::string reason;
    // Every MountSnap is parsed and checked before any statement runs, so a bad element leaves the
    // table unchanged.
    if (!readScsiUpdate(requestText(args), targetClient, initiatorClient, details, reason)) {
        rows.push_back(statusRow(kRefused, reason));
        return 0;
    }
    // A request with no MountSnap succeeds without touching the database.
    if (details.empty()) {
        rows.push_back(statusRow(0, std::string()));
        return 0;
    }
    std::vector<long long> ids;
    nlohmann::json list = nlohmann::json::array();
    for (const ScsiDetail& d : details) {
        ids.push_back(d.mountSnapId);
        // Each detail becomes the array [id, target, lun, serial, initiator]. The upsert reads
        // these by position as $[0]..$[4], so the two orders must match.
        list.push_back({d.mountSnapId, d.target, d.lunNum, d.serial, d.initiator});
    }
    // Details belong to a mount snap that exists.
    std::vector<Param> missing;
    // Refuses the whole request if any id has no SMMountSnap row. Only one missing id is reported:
    // with ids 3 and 8 and only 3 stored, the reason is "mount snap 8 does not exist".
    int rc = runRoutineStatement(conn,
                                 "SELECT i.value FROM zq_inlist(?1) i WHERE NOT EXISTS (SELECT 1 FROM SMMountSnap m "
                                 "WHERE m.SMMountSnapId = i.value) LIMIT 1",
                                 {Param::text(routineInList(ids))}, error, &missing);
    if (rc != 0)
        return rc;
    if (!missing.empty()) {
        rows.push_back(statusRow(kRefused, "mount snap " + std::to_string(missing[0].i) + " does not exist"));
        return 0;
    }
    // One statement for the whole request; a later element for the same
    // mount snap replaces an earlier one.
    rc = runRoutineStatement(
        conn,
        "INSERT INTO SMSCSIExport (SMMountSnapId, TargetClientId, InitiatorClientId, TargetIQN, LunNum, "
        "LunSerialNum, InitiatorIQN, UpdateTime) "
        "SELECT json_extract(value, '$[0]'), ?2, ?3, json_extract(value, '$[1]'), json_extract(value, '$[2]'), "
        "json_extract(value, '$[3]'), json_extract(value, '$[4]'), CAST(strftime('%s', 'now') AS INTEGER) "
        "FROM json_each(?1) WHERE true ORDER BY key "
        "ON CONFLICT (SMMountSnapId) DO UPDATE SET TargetClientId = excluded.TargetClientId, "
        "InitiatorClientId = excluded.InitiatorClientId, TargetIQN = excluded.TargetIQN, LunNum = excluded.LunNum, "
        "LunSerialNum = excluded.LunSerialNum, InitiatorIQN = excluded.InitiatorIQN, UpdateTime = excluded.UpdateTime",
        {Param::text(list.dump()), Param::integer(targetClient), Param::integer(initiatorClient)}, error);
    // In the upsert above, WHERE true stops SQLite from reading ON CONFLICT as part of the
    // SELECT's join. ORDER BY key feeds the elements in document order, which gives the later-wins
    // rule. A failure returns rc with no row.
    if (rc != 0)
        return rc;
    rows.push_back(statusRow(0, std::string()));
    return 0;
}

// Shared by both reading bodies. MappingType is required and read only when mappingType is given.
// Repeated ids are kept as they come.
bool readIdList(const std::string& xml, const char* rootName, const char* child, const char* attribute,
                std::vector<long long>& ids, std::string& reason, long long* mappingType = nullptr)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!loadRoutineRequest(xml, rootName, doc, root, reason) ||
        (mappingType != nullptr && !wholeAttribute(root, "MappingType", *mappingType, reason)) ||
        !onlyChildren(root, child, reason))
        return false;
    for (pugi::xml_node element = root.child(child); element; element = element.next_sibling(child)) {
        long long id = 0;
        if (!wholeAttribute(element, attribute, id, reason))
            return false;
        ids.push_back(id);
    }
    return true;
}

int getScsiDetails(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    std::vector<long long> ids;
    std::string reason;
    // The refusal row fills all seven columns: zeros and empty texts, with the code in the sixth
    // column and the reason in the seventh.
    if (!readIdList(requestText(args), "MM_SMGetSCSIDetails", "MountSnap", "SMMountSnapId", ids, reason)) {
        rows.push_back(TableRow {Param::integer(0), Param::integer(0), Param::text(std::string()),
                                 Param::text(std::string()), Param::text(std::string()), Param::integer(kRefused),
                                 Param::text(reason)});
        return 0;
    }
    // An empty id list returns no rows at all, not even a status row.
    if (ids.empty())
        return 0;
    // Only mount snaps that have a stored export give a row, in ascending id order. Requested ids
    // without one are left out, with no error.
    return forEachRoutineStatementRow(
        conn,
        "SELECT SMMountSnapId, LunNum, LunSerialNum, TargetIQN, InitiatorIQN FROM SMSCSIExport WHERE SMMountSnapId "
        "IN (SELECT value FROM zq_inlist(?1)) ORDER BY SMMountSnapId",
        {Param::text(routineInList(ids))}, error, [&rows](const BackendStmt& st) {
            rows.push_back(TableRow {Param::integer(st.columnInt64(0)), Param::integer(st.columnInt64(1)),
                                     Param::text(columnString(st, 2)), Param::text(columnString(st, 3)),
                                     Param::text(columnString(st, 4)), Param::integer(0), Param::text(std::string())});
        });
}

// ---------------------------------------------------------------- entity maps

int addEntityMap(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    std::string reason;
    long long mappingType = 0;
    nlohmann::json list = nlohmann::json::array();
    // The read state is carried in read across the loop. Once a check fails, the loop condition
    // stops further reading and the reason from the failing check is kept.
    bool read = loadRoutineRequest(requestText(args), "MM_SMAddEntityMap", doc, root, reason) &&
        wholeAttribute(root, "MappingType", mappingType, reason) && onlyChildren(root, "Mapping", reason);
    for (pugi::xml_node element = root.child("Mapping"); read && element; element = element.next_sibling("Mapping")) {
        long long parent = 0;
        long long child = 0;
        read = wholeAttribute(element, "ParentEntityId", parent, reason) &&
            wholeAttribute(element, "ChildEntityId", child, reason);
        // A mapping whose ChildEntityId is 0 or below is still checked but not stored. For
        // example, Parent 4 with Child 0 is accepted and skipped.
        if (read && child > 0)
            list.push_back({parent, child});
    }
    if (!read) {
        rows.push_back(statusRow(kRefused, reason));
        return 0;
    }
    // If every mapping was skipped, or there were none, no statement runs and the reply is still
    // code 0.
    if (!list.empty()) {
        // The conflict key (MappingType, ChildEntityId) gives each child one parent per type. With
        // type 1, the mappings (4, 9) and then (5, 9) leave parent 5. CreationTime keeps its first
        // value, because only ParentEntityId is updated.
        const int rc = runRoutineStatement(
            conn,
            "INSERT INTO SMEntityMap (MappingType, ParentEntityId, ChildEntityId, CreationTime) "
            "SELECT ?2, json_extract(value, '$[0]'), json_extract(value, '$[1]'), "
            "CAST(strftime('%s', 'now') AS INTEGER) FROM json_each(?1) WHERE true ORDER BY key "
            "ON CONFLICT (MappingType, ChildEntityId) DO UPDATE SET ParentEntityId = excluded.ParentEntityId",
            {Param::text(list.dump()), Param::integer(mappingType)}, error);
        if (rc != 0)
            return rc;
    }
    rows.push_back(statusRow(0, std::string()));
    return 0;
}

int getEntityMap(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    std::vector<long long> ids;
    std::string reason;
    long long mappingType = 0;
    if (!readIdList(requestText(args), "MM_SMGetEntityMap", "Mapping", "ChildEntityId", ids, reason, &mappingType)) {
        // The refusal row is four columns wide: two zero ids, then the code and the reason.
        rows.push_back(TableRow {Param::integer(0), Param::integer(0), Param::integer(kRefused), Param::text(reason)});
        return 0;
    }
    if (ids.empty())
        return 0;
    // Only children that have a map of the given type give a row, in ascending child id order.
    // Others are left out silently.
    return forEachRoutineRow(conn,
                             "SELECT ChildEntityId, ParentEntityId FROM SMEntityMap WHERE MappingType = ?1 AND "
                             "ChildEntityId IN (SELECT value FROM zq_inlist(?2)) ORDER BY ChildEntityId",
                             {Param::integer(mappingType), Param::text(routineInList(ids))}, error,
                             [&rows](const std::vector<long long>& row) {
                                 rows.push_back(TableRow {Param::integer(row[0]), Param::integer(row[1]),
                                                          Param::integer(0), Param::text(std::string())});
                             });
}

const TableFunctionRegistrar kUpdateScsiDetails({"zq_SMUpdateSCSIDetails",
                                                 {"o_ErrorCode", "o_ErrorStr"},
                                                 {"request", "reserved"},
                                                 &updateScsiDetails,
                                                 RoutineAccess::Writes});
// Registered without RoutineAccess::Writes, like kGetEntityMap, because both bodies only read.
const TableFunctionRegistrar kGetScsiDetails({"zq_SMGetSCSIDetails",
                                              {"o_SMMountSnapId", "o_LunNum", "o_LunSerialNum", "o_TgtIQN",
                                               "o_InitiatorIQN", "o_ErrorCode", "o_ErrorStr"},
                                              {"request", "reserved"},
                                              &getScsiDetails});
const TableFunctionRegistrar kAddEntityMap({"zq_SMAddEntityMap",
                                            {"o_ErrorCode", "o_ErrorStr"},
                                            {"request", "reserved"},
                                            &addEntityMap,
                                            RoutineAccess::Writes});
const TableFunctionRegistrar kGetEntityMap({"zq_SMGetEntityMap",
                                            {"o_ChildEntityId", "o_ParentEntityId", "o_ErrorCode", "o_ErrorStr"},
                                            {"request", "reserved"},
                                            &getEntityMap});

} // namespace
} // namespace zqdb
