// Bodies of the procedures of snapshot mounts to virtual machines:
//
//   zq_SMGetPRDMMountDetails(request, reserved)          MM_SMGetPRDMMountDetails
//   zq_SMVolSnapsToMountVM(request, reserved, options)   MM_SMVolSnapsToMountVM
//   zq_SMVolSnapsToUnmountVM(request, reserved, options) MM_SMVolSnapsToUnmountVM
//
// Each request is the document the snapshot facade builds; it is read here
// (no DTD, whole numbers) and its values are bound. A request that is not its
// document gives one row with code 103 and the reason. None of them writes.
//
// Volumes are siblings when they share a snap (volume-snap maps): mounting
// the snap to a machine serves all of them. A volume counts as mounted on a
// host when its mount host is that host, its mount status is not 79
// (unmounted) and it has a mount path.
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

// The function still returns 0 when it refuses a request; callers see this code only in the
// o_ErrorCode column of the single row.
constexpr long long kRefused = 103;
// The o_UnmountMode value used when no mounted sibling outside the request still shares the
// volume's or snap's snap.
constexpr long long kUnmountPhysical = 1;
// The o_UnmountMode value used when a sibling mounted on the host and not in the request still
// shares the snap.
constexpr long long kUnmountDetachOnly = 2;

// A missing first argument, or one that is not text, yields an empty request, which is then handed
// to loadRoutineRequest like any other text.
std::string requestText(const std::vector<Param>& args)
{
    return !args.empty() && args[0].kind == Param::Text ? args[0].s : std::string();
}

// Copies exactly the reported length, so the text need not end at its first NUL; a null column
// becomes an empty string.
std::string columnString(const BackendStmt& st, int column)
{
    std::size_t length = 0;
    const char* text = st.columnText(column, &length);
    return text != nullptr ? std::string(text, length) : std::string();
}

// The text of a child element; false when it is missing.
bool childText(const pugi::xml_node& root, const char* name, std::string& value, std::string& reason)
{
    const pugi::xml_node element = root.child(name);
    if (!element) {
        reason = std::string("the request has no <") + name + ">";
        return false;
    }
    value = element.child_value();
    return true;
}

// A missing element keeps the reason set by childText; a present element that is not a whole
// number gets its own reason.
bool childNumber(const pugi::xml_node& root, const char* name, long long& value, std::string& reason)
{
    std::string text;
    if (!childText(root, name, text, reason))
        return false;
    if (!routineWholeNumber(text.c_str(), value)) {
        reason = std::string("<") + name + "> is not a whole number";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- vCenter details

int getPrdmMountDetails(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                        std::string& error)
{
    // The refused row keeps the seven-column shape: five empty texts, then 103 and the reason.
    auto refuse = [&rows](const std::string& reason) {
        rows.push_back(TableRow {Param::text(""), Param::text(""), Param::text(""), Param::text(""), Param::text(""),
                                 Param::integer(kRefused), Param::text(reason)});
        return 0;
    };
    pugi::xml_document doc;
    pugi::xml_node root;
    std::string reason;
    std::string name;
    long long hostId = 0;
    // The checks short-circuit in order, so the reason returned is the first failure's: bad
    // document, then missing vCenterName, then a missing or non-whole MountHostId.
    if (!loadRoutineRequest(requestText(args), "MM_SMGetPRDMMountDetails", doc, root, reason) ||
        !childText(root, "vCenterName", name, reason) || !childNumber(root, "MountHostId", hostId, reason))
        return refuse(reason);
    bool known = false;
    // The LEFT JOIN gives one row per proxy, ordered by proxy name, or one row with an empty proxy
    // name when the vCenter has none. The VM UUID is the SMVCenterVM entry whose ClientId is the
    // request's MountHostId on that vCenter, or empty when there is none.
    const int rc = forEachRoutineStatementRow(
        conn,
        "SELECT v.HostName, v.UserName, v.Password, COALESCE((SELECT m.VMUUID FROM SMVCenterVM m WHERE m.ClientId = "
        "?2 AND m.VCenterId = v.VCenterId), ''), COALESCE(p.ProxyName, '') FROM SMVCenter v LEFT JOIN SMVCenterProxy "
        "p ON p.VCenterId = v.VCenterId WHERE v.VCenterName = ?1 ORDER BY p.ProxyName",
        {Param::text(name), Param::integer(hostId)}, error, [&](const BackendStmt& st) {
            known = true;
            rows.push_back(TableRow {Param::text(columnString(st, 0)), Param::text(columnString(st, 1)),
                                     Param::text(columnString(st, 2)), Param::text(columnString(st, 3)),
                                     Param::text(columnString(st, 4)), Param::integer(0), Param::text("")});
        });
    if (rc != 0)
        return rc;
    // No row means no SMVCenter has that name, so the answer is a refused row and not an empty
    // result.
    if (!known)
        return refuse("vCenter " + name + " is not known");
    return 0;
}

// ---------------------------------------------------------------- mount and unmount validation

struct VMRequest {
    long long hostId = 0;
    // Holds only VolumeId entries; MountVolumeId entries are checked but not kept.
    std::vector<long long> volumeIds;
};

// JobId and MountFlags must be present and whole, and MountMode and OpSource must be whole when
// present. Their values all land in the scratch number and are discarded; only HostId and the
// VolumeIds are kept.
bool readVMRequest(const std::string& xml, const char* rootName, VMRequest& request, std::string& reason)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    long long number = 0;
    if (!loadRoutineRequest(xml, rootName, doc, root, reason) || !childNumber(root, "JobId", number, reason) ||
        !childNumber(root, "HostId", request.hostId, reason) || !childNumber(root, "MountFlags", number, reason))
        return false;
    if (root.child("MountMode") && !childNumber(root, "MountMode", number, reason))
        return false;
    if (root.child("OpSource") && !childNumber(root, "OpSource", number, reason))
        return false;
    const pugi::xml_node volumes = root.child("SMVolumes");
    if (!volumes) {
        reason = "the request has no <SMVolumes>";
        return false;
    }
    // Text and comment nodes between the volume elements are skipped rather than refused.
    for (pugi::xml_node element = volumes.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element)
            continue;
        const std::string name = element.name();
        if (name != "VolumeId" && name != "MountVolumeId") {
            reason = "<" + name + "> is not a volume";
            return false;
        }
        if (!routineWholeNumber(element.child_value(), number)) {
            reason = "<" + name + "> is not a whole number";
            return false;
        }
        if (name == "VolumeId")
            request.volumeIds.push_back(number);
    }
    return true;
}

// Volumes mounted on host ?2 that share a snap with volume v (the sibling
// condition; ?1 is the in-list of the request's volumes).
const char kMountedSibling[] = "FROM SMVolSnapMap m1 JOIN SMVolSnapMap m2 ON m2.SMSnapId = m1.SMSnapId AND "
                               "m2.SMVolumeId <> m1.SMVolumeId JOIN SMVolume s ON s.SMVolumeId = m2.SMVolumeId "
                               "WHERE s.MountHostId = ?2 AND s.MountStatus <> 79 AND s.MountPath <> '' ";

// One row per requested volume, including ids with no SMVolume row. Example: if volume 5 shares a
// snap with volumes 9 and 12, both mounted on host 3, the row is 5, 1, 9, because the smallest
// sibling is chosen. With no such sibling the row is 5, 0, 0.
int volSnapsToMountVM(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                      std::string& error)
{
    VMRequest request;
    std::string reason;
    if (!readVMRequest(requestText(args), "MM_SMVolSnapsToMountVM", request, reason)) {
        rows.push_back(TableRow {Param::integer(0), Param::integer(0), Param::integer(0), Param::integer(kRefused),
                                 Param::text(reason)});
        return 0;
    }
    // An empty volume list runs no query and returns no rows, not a refusal.
    if (request.volumeIds.empty())
        return 0;
    return forEachRoutineRow(conn,
                             std::string("SELECT i.value, COALESCE((SELECT s.SMVolumeId ") + kMountedSibling +
                                 "AND m1.SMVolumeId = i.value ORDER BY s.SMVolumeId LIMIT 1), 0) FROM zq_inlist(?1) i",
                             {Param::text(routineInList(request.volumeIds)), Param::integer(request.hostId)}, error,
                             [&rows](const std::vector<long long>& row) {
                                 // o_Flag is derived from the sibling id: any sibling found (id
                                 // above 0) gives 1.
                                 rows.push_back(TableRow {Param::integer(row[0]), Param::integer(row[1] > 0 ? 1 : 0),
                                                          Param::integer(row[1]), Param::integer(0), Param::text("")});
                             });
}

// Rows come from two passes. First, one row per requested volume with snap 0. Then one row per
// distinct snap of those volumes with volume 0, ascending by snap id.
int volSnapsToUnmountVM(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                        std::string& error)
{
    VMRequest request;
    std::string reason;
    if (!readVMRequest(requestText(args), "MM_SMVolSnapsToUnmountVM", request, reason)) {
        rows.push_back(TableRow {Param::integer(0), Param::integer(0), Param::integer(0), Param::integer(kRefused),
                                 Param::text(reason)});
        return 0;
    }
    if (request.volumeIds.empty())
        return 0;
    // Both passes bind ?1 to the requested volumes' in-list and ?2 to the host.
    const std::vector<Param> params {Param::text(routineInList(request.volumeIds)), Param::integer(request.hostId)};
    auto add = [&rows](long long volumeId, long long snapId, long long stillMounted) {
        rows.push_back(TableRow {Param::integer(volumeId), Param::integer(snapId),
                                 Param::integer(stillMounted != 0 ? kUnmountDetachOnly : kUnmountPhysical),
                                 Param::integer(0), Param::text("")});
    };
    // A sibling outside the request keeps the snap mounted.
    const std::string outside = "AND s.SMVolumeId NOT IN (SELECT value FROM zq_inlist(?1)) ";
    // Example: volumes 5 and 9 share snap 7, and volume 12, also on snap 7, is mounted on the
    // host. Requesting 5 and 9 gives both mode 2. Requesting 5, 9 and 12 gives mode 1, since
    // siblings inside the request are excluded.
    int rc = forEachRoutineRow(conn,
                               std::string("SELECT i.value, EXISTS (SELECT 1 ") + kMountedSibling + outside +
                                   "AND m1.SMVolumeId = i.value) FROM zq_inlist(?1) i",
                               params, error, [&add](const std::vector<long long>& row) { add(row[0], 0, row[1]); });
    // A failing first pass stops before the snap rows; rows already added stay in place.
    if (rc != 0)
        return rc;
    // A snap is still mounted when any two different volumes on it include one mounted on the host
    // outside the request. The other volume of the pair may be one of the requested ones.
    return forEachRoutineRow(
        conn,
        std::string("SELECT DISTINCT m0.SMSnapId, EXISTS (SELECT 1 ") + kMountedSibling + outside +
            "AND m1.SMSnapId = m0.SMSnapId) FROM SMVolSnapMap m0 WHERE m0.SMVolumeId IN (SELECT value FROM "
            "zq_inlist(?1)) ORDER BY m0.SMSnapId",
        params, error, [&add](const std::vector<long long>& row) { add(0, row[0], row[1]); });
}

// This read-only routine is registered without RoutineAccess::Writes. Only its request argument is
// read; reserved is ignored.
const TableFunctionRegistrar kGetPrdmMountDetails({"zq_SMGetPRDMMountDetails",
                                                   {"o_vCenterHost", "o_vCenterUser", "o_vCenterPass", "o_vVMUUID",
                                                    "o_ProxyName", "o_ErrorCode", "o_ErrorStr"},
                                                   {"request", "reserved"},
                                                   &getPrdmMountDetails});
// The output column order matches the fields pushed by volSnapsToMountVM; reserved and options are
// not read.
const TableFunctionRegistrar
    kVolSnapsToMountVM({"zq_SMVolSnapsToMountVM",
                        {"o_MountVMVolId", "o_Flag", "o_SiblingVMVolId", "o_ErrorCode", "o_ErrorStr"},
                        {"request", "reserved", "options"},
                        &volSnapsToMountVM});
// The columns follow the add lambda: volume, snap, unmount mode, code, text.
const TableFunctionRegistrar
    kVolSnapsToUnmountVM({"zq_SMVolSnapsToUnmountVM",
                          {"o_MountVMVolId", "o_MountVMSnapId", "o_UnmountMode", "o_ErrorCode", "o_ErrorStr"},
                          {"request", "reserved", "options"},
                          &volSnapsToUnmountVM});

} // namespace
} // namespace zqdb
