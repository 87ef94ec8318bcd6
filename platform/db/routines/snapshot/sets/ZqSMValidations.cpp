// Bodies of the procedures that validate snapshot operations on a set:
//
//   zq_SMVolSnapsToMount(request, reserved, options)    MM_SMVolSnapsToMount
//   zq_SMVolSnapsToUnmount(request, reserved, options)  MM_SMVolSnapsToUnmount
//   zq_SMVolSnapsToDelete(request, reserved, options)   MM_SMVolSnapsToDelete
//   zq_SMVolSnapsToRevert(request, reserved, options)   MM_SMVolSnapsToRevert
//   zq_SMVolSnapsToPrepare(request, reserved, options)  MM_SMVolSnapsToPrepare
//
// Each request is the document the snapshot facade builds, its root the
// procedure's name. It is read here as data (no DTD, the expected root, only
// the elements of its procedure, each a whole number: ids and counts within
// 32 bits, flags and modes within 64) and its numbers are bound; a request
// that is not such a document gives one row with 103 and the reason. The
// reserved number and the options text select nothing. None of them writes,
// and each reads the records of all the request's volumes in one statement
// per kind.
//
// What they decide (rows in the order of the request's volumes):
//   - a volume is mounted on a host through its own mount (SMVolume: that
//     mount host, mount status above 0 and not 79 (unmounted) or 99
//     (deleted)) or through a mount volume of it (SMMountVolume, the same
//     statuses); "still mounted" alone means a mount volume on any host;
//   - mount: a volume the database lacks is refused (60210), one deleted
//     (mount status 99) or aged for pruning (prune flags above 0) too
//     (60281); a volume already mounted on the request's host with a mount
//     path gives that path (its own mount first, else its newest mount
//     volume), any other an empty path: a new mount goes ahead. The mount
//     mode of the request comes back with each row;
//   - unmount: a volume the database lacks is refused (60210), a mount
//     volume that is not one of its volume's too (60285); the named mount
//     volume, else the volume on the request's host, still mounted gives
//     unmount mode 1, else 32 (nothing to unmount). Then each snap of the
//     volumes to unmount, once, with its lowest map and volume id 0: unmap
//     mode 2 (keep mapped) while a volume outside the request that shares it
//     is still mounted on the host, else 1;
//   - delete: a volume the database lacks gives no row (nothing of it to
//     delete); one still mounted is refused (60282), one a snap reservation
//     of another job holds too (60283). Delete mode 1 (logical: the volume's
//     record only, the snap stays) when a snap of it is shared with a volume
//     outside the request that is neither deleted nor aged; else 4 (physical,
//     with the external backup instance) when a snap of it has one
//     (SMSnapExtJob); else 2 (physical);
//   - revert: a volume the database lacks (60210), one deleted or aged
//     (60281), one still mounted (60282) or one without a snap (60284) is
//     refused; otherwise one row per map of it, the snap it reverts to;
//   - prepare: the volumes the job recorded in an earlier attempt that wait
//     for pruning (prune flags above 0) are pruned before the snap: one row
//     with a message each. It refuses nothing.
#include <cerrno>
#include <climits>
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
constexpr int kErrVolumeMissing = 60210;
constexpr int kErrVolumeAgedOrDeleted = 60281;
constexpr int kErrVolumeMounted = 60282;
constexpr int kErrVolumeReserved = 60283;
constexpr int kErrVolumeWithoutSnap = 60284;
constexpr int kErrNotAMountOfVolume = 60285;

constexpr long long kUnmount = 1;
constexpr long long kUnmountNothing = 32;
constexpr long long kUnmapKeep = 2;
constexpr long long kUnmap = 1;
constexpr long long kDeleteLogical = 1;
constexpr long long kDeletePhysical = 2;
constexpr long long kDeletePhysicalAndInstance = 4;

// ---------------------------------------------------------------- requests

enum class Width { Bits32, Bits64 };

struct ElementRule {
    const char* name;
    Width width;
    bool required;
};

// What one procedure's request may hold besides its volumes.
struct RequestShape {
    const char* root;
    std::vector<ElementRule> elements;
    bool volumes;      // <VolumeId> elements
    bool mountVolumes; // a <MountVolumeId> right after a <VolumeId>
};

struct VolumeEntry {
    long long volumeId = 0;
    long long mountVolumeId = 0;
};

struct Request {
    std::map<std::string, long long> values;
    std::vector<VolumeEntry> volumes;

    long long value(const char* name) const
    {
        const auto it = values.find(name);
        return it == values.end() ? 0 : it->second;
    }
};

bool number(const pugi::xml_node& element, Width width, long long& value, std::string& reason)
{
    errno = 0;
    const bool whole = routineWholeNumber(element.child_value(), value) && errno != ERANGE;
    if (whole && (width == Width::Bits64 || (value >= INT_MIN && value <= INT_MAX)))
        return true;
    reason = std::string("<") + element.name() + "> is not a whole number of " +
        (width == Width::Bits64 ? "64" : "32") + " bits";
    return false;
}

// One <VolumeId> or <MountVolumeId> into the list; previous is the element
// before it.
bool volumeElement(const RequestShape& shape, const pugi::xml_node& element, const std::string& previous,
                   Request& request, std::string& reason)
{
    long long id = 0;
    if (!number(element, Width::Bits32, id, reason))
        return false;
    if (std::string(element.name()) == "VolumeId") {
        request.volumes.push_back(VolumeEntry {id, 0});
        return true;
    }
    if (!shape.mountVolumes || previous != "VolumeId") {
        reason = "<MountVolumeId> does not follow a <VolumeId>";
        return false;
    }
    request.volumes.back().mountVolumeId = id;
    return true;
}

bool readRequest(const std::vector<Param>& args, const RequestShape& shape, Request& request, std::string& reason)
{
    const std::string xml = !args.empty() && args[0].kind == Param::Text ? args[0].s : std::string();
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!loadRoutineRequest(xml, shape.root, doc, root, reason))
        return false;
    std::string previous;
    for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element)
            continue;
        const std::string name = element.name();
        if (shape.volumes && (name == "VolumeId" || name == "MountVolumeId")) {
            if (!volumeElement(shape, element, previous, request, reason))
                return false;
        } else {
            const ElementRule* rule = nullptr;
            for (const ElementRule& r : shape.elements)
                if (name == r.name)
                    rule = &r;
            if (rule == nullptr) {
                reason = "the request names an unknown element <" + name + ">";
                return false;
            }
            long long value = 0;
            if (!number(element, rule->width, value, reason))
                return false;
            if (!request.values.emplace(name, value).second) {
                reason = "<" + name + "> is given twice";
                return false;
            }
        }
        previous = name;
    }
    for (const ElementRule& r : shape.elements) {
        if (r.required && request.values.count(r.name) == 0) {
            reason = std::string("the request has no <") + r.name + ">";
            return false;
        }
    }
    return true;
}

std::string requestVolumes(const Request& request)
{
    std::vector<long long> ids;
    for (const VolumeEntry& entry : request.volumes)
        ids.push_back(entry.volumeId);
    return routineInList(ids);
}

std::string columnString(const BackendStmt& st, int column)
{
    std::size_t length = 0;
    const char* text = st.columnText(column, &length);
    return text != nullptr ? std::string(text, length) : std::string();
}

std::string volumeText(long long volumeId, const char* what)
{
    return "Volume [" + std::to_string(volumeId) + "] " + what;
}

// Conditions of a mount that is still on: a mount volume (alias mv), and a
// volume's own mount on host ?<n> (alias v).
#define ZQ_MOUNT_ON "mv.MountStatus > 0 AND mv.MountStatus NOT IN (79, 99)"
#define ZQ_OWN_MOUNT_ON(v, host) \
    "(" v ".MountHostId = " host " AND " v ".MountStatus > 0 AND " v ".MountStatus NOT IN (79, 99))"
#define ZQ_MOUNTED_ON(v, host)                                                                         \
    "(" ZQ_OWN_MOUNT_ON(v, host) " OR EXISTS (SELECT 1 FROM SMMountVolume mv WHERE mv.SMVolumeId = " v \
                                 ".SMVolumeId AND mv.MountHostId = " host " AND " ZQ_MOUNT_ON "))"
#define ZQ_STILL_MOUNTED(v)                                                                   \
    "COALESCE((SELECT MIN(mv.SMMountVolumeId) FROM SMMountVolume mv WHERE mv.SMVolumeId = " v \
    ".SMVolumeId AND " ZQ_MOUNT_ON "), 0)"

// ---------------------------------------------------------------- mount

const RequestShape kMountShape {"MM_SMVolSnapsToMount",
                                {{"JobId", Width::Bits32, true},
                                 {"HostId", Width::Bits32, true},
                                 {"MountFlags", Width::Bits64, true},
                                 {"SnapReservationFlags", Width::Bits32, false},
                                 {"MountMode", Width::Bits64, false}},
                                true,
                                false};

TableRow mountRow(long long volumeId, const std::string& path, long long mode, long long code, const std::string& text)
{
    return TableRow {Param::integer(volumeId), Param::text(path), Param::integer(mode), Param::integer(code),
                     Param::text(text),        Param::integer(0), Param::integer(0)};
}

struct MountFacts {
    bool exists = false;
    bool agedOrDeleted = false;
    std::string path;
};

int volSnapsToMount(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    Request request;
    std::string reason;
    if (!readRequest(args, kMountShape, request, reason)) {
        rows.push_back(mountRow(0, "", 0, kRefused, reason));
        return 0;
    }
    std::map<long long, MountFacts> facts;
    const int rc = forEachRoutineStatementRow(
        conn,
        "SELECT i.value, v.SMVolumeId IS NOT NULL, COALESCE(v.MountStatus, 0) = 99 OR COALESCE(v.PruneFlags, 0) > 0, "
        "COALESCE(CASE WHEN " ZQ_OWN_MOUNT_ON(
            "v", "?2") " AND v.MountPath <> '' THEN v.MountPath END, "
                       "(SELECT mv.MountPath FROM SMMountVolume mv WHERE mv.SMVolumeId = v.SMVolumeId AND "
                       "mv.MountHostId = ?2 AND " ZQ_MOUNT_ON
                       " AND mv.MountPath <> '' ORDER BY mv.SMMountVolumeId DESC LIMIT 1), '') "
                       "FROM zq_inlist(?1) i LEFT JOIN SMVolume v ON v.SMVolumeId = i.value",
        {Param::text(requestVolumes(request)), Param::integer(request.value("HostId"))}, error,
        [&facts](const BackendStmt& st) {
            MountFacts& f = facts[st.columnInt64(0)];
            f.exists = st.columnInt64(1) != 0;
            f.agedOrDeleted = st.columnInt64(2) != 0;
            f.path = columnString(st, 3);
        });
    if (rc != 0)
        return rc;
    const long long mode = request.value("MountMode");
    for (const VolumeEntry& entry : request.volumes) {
        const MountFacts& f = facts[entry.volumeId];
        if (!f.exists)
            rows.push_back(
                mountRow(entry.volumeId, "", mode, kErrVolumeMissing, volumeText(entry.volumeId, "does not exist.")));
        else if (f.agedOrDeleted)
            rows.push_back(
                mountRow(entry.volumeId, "", mode, kErrVolumeAgedOrDeleted,
                         volumeText(entry.volumeId, "is deleted or aged for pruning and cannot be mounted.")));
        else
            rows.push_back(mountRow(entry.volumeId, f.path, mode, 0, ""));
    }
    return 0;
}

// ---------------------------------------------------------------- unmount

const RequestShape kUnmountShape {"MM_SMVolSnapsToUnmount",
                                  {{"JobId", Width::Bits32, true},
                                   {"HostId", Width::Bits32, true},
                                   {"OpSource", Width::Bits32, true},
                                   {"MountFlags", Width::Bits64, false},
                                   {"MountMode", Width::Bits64, false}},
                                  true,
                                  true};

// Map, volume, snap, metadata, unmount or delete mode, code and text.
TableRow modeRow(long long mapId, long long volumeId, long long snapId, long long metaDataId, long long mode,
                 long long code, const std::string& text)
{
    return TableRow {Param::integer(mapId),      Param::integer(volumeId), Param::integer(snapId),
                     Param::integer(metaDataId), Param::integer(mode),     Param::integer(code),
                     Param::text(text),          Param::integer(0),        Param::integer(0)};
}

struct UnmountFacts {
    bool exists = false;
    bool mountedOnHost = false;
};

struct MountVolumeFacts {
    long long volumeId = 0;
    bool mounted = false;
};

int readUnmountFacts(BackendConn& conn, const Request& request, std::map<long long, UnmountFacts>& volumes,
                     std::map<long long, MountVolumeFacts>& mounts, std::string& error)
{
    const long long host = request.value("HostId");
    int rc = forEachRoutineStatementRow(
        conn,
        "SELECT i.value, v.SMVolumeId IS NOT NULL, COALESCE(" ZQ_MOUNTED_ON(
            "v", "?2") ", 0) "
                       "FROM zq_inlist(?1) i LEFT JOIN SMVolume v ON v.SMVolumeId = i.value",
        {Param::text(requestVolumes(request)), Param::integer(host)}, error, [&volumes](const BackendStmt& st) {
            volumes[st.columnInt64(0)] = UnmountFacts {st.columnInt64(1) != 0, st.columnInt64(2) != 0};
        });
    std::vector<long long> mountIds;
    for (const VolumeEntry& entry : request.volumes)
        if (entry.mountVolumeId > 0)
            mountIds.push_back(entry.mountVolumeId);
    if (rc != 0 || mountIds.empty())
        return rc;
    return forEachRoutineStatementRow(
        conn,
        "SELECT mv.SMMountVolumeId, mv.SMVolumeId, " ZQ_MOUNT_ON " FROM SMMountVolume mv "
        "WHERE mv.SMMountVolumeId IN (SELECT value FROM zq_inlist(?1))",
        {Param::text(routineInList(mountIds))}, error, [&mounts](const BackendStmt& st) {
            mounts[st.columnInt64(0)] = MountVolumeFacts {st.columnInt64(1), st.columnInt64(2) != 0};
        });
}

// The unmap rows of the snaps of the volumes to unmount.
int unmapRows(BackendConn& conn, const Request& request, const std::set<long long>& unmounting,
              std::vector<TableRow>& rows, std::string& error)
{
    if (unmounting.empty())
        return 0;
    return forEachRoutineStatementRow(
        conn,
        "SELECT m0.SMSnapId, MIN(m0.SMVolSnapMapId), m0.MetaDataId, EXISTS (SELECT 1 FROM SMVolSnapMap m2 "
        "JOIN SMVolume v ON v.SMVolumeId = m2.SMVolumeId WHERE m2.SMSnapId = m0.SMSnapId AND m2.SMVolumeId NOT IN "
        "(SELECT value FROM zq_inlist(?2)) AND " ZQ_MOUNTED_ON(
            "v", "?3") ") "
                       "FROM SMVolSnapMap m0 WHERE m0.SMVolumeId IN (SELECT value FROM zq_inlist(?1)) "
                       "GROUP BY m0.SMSnapId ORDER BY m0.SMSnapId",
        {Param::text(routineInList(std::vector<long long>(unmounting.begin(), unmounting.end()))),
         Param::text(requestVolumes(request)), Param::integer(request.value("HostId"))},
        error, [&rows](const BackendStmt& st) {
            rows.push_back(modeRow(st.columnInt64(1), 0, st.columnInt64(0), st.columnInt64(2),
                                   st.columnInt64(3) != 0 ? kUnmapKeep : kUnmap, 0, ""));
        });
}

int volSnapsToUnmount(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                      std::string& error)
{
    Request request;
    std::string reason;
    if (!readRequest(args, kUnmountShape, request, reason)) {
        rows.push_back(modeRow(0, 0, 0, 0, 0, kRefused, reason));
        return 0;
    }
    std::map<long long, UnmountFacts> volumes;
    std::map<long long, MountVolumeFacts> mounts;
    const int rc = readUnmountFacts(conn, request, volumes, mounts, error);
    if (rc != 0)
        return rc;
    std::set<long long> unmounting;
    for (const VolumeEntry& entry : request.volumes) {
        const long long id = entry.volumeId;
        bool mounted = volumes[id].mountedOnHost;
        if (!volumes[id].exists) {
            rows.push_back(modeRow(0, id, 0, 0, 0, kErrVolumeMissing, volumeText(id, "does not exist.")));
            continue;
        }
        if (entry.mountVolumeId > 0) {
            const auto mount = mounts.find(entry.mountVolumeId);
            if (mount == mounts.end() || mount->second.volumeId != id) {
                rows.push_back(modeRow(0, id, 0, 0, 0, kErrNotAMountOfVolume,
                                       "Mount volume [" + std::to_string(entry.mountVolumeId) +
                                           "] is not a mount of volume [" + std::to_string(id) + "]."));
                continue;
            }
            mounted = mount->second.mounted;
        }
        rows.push_back(modeRow(0, id, 0, 0, mounted ? kUnmount : kUnmountNothing, 0, ""));
        if (mounted)
            unmounting.insert(id);
    }
    return unmapRows(conn, request, unmounting, rows, error);
}

// ---------------------------------------------------------------- delete

const RequestShape kDeleteShape {"MM_SMVolSnapsToDelete",
                                 {{"JobId", Width::Bits32, true},
                                  {"OpSource", Width::Bits32, true},
                                  {"Flags", Width::Bits64, true},
                                  {"HostId", Width::Bits32, true},
                                  {"ArrayCount", Width::Bits32, true},
                                  {"EngineCount", Width::Bits32, true}},
                                 true,
                                 false};

struct DeleteFacts {
    bool exists = false;
    long long mountVolumeId = 0;
    bool reserved = false;
    long long reservingJob = 0;
    bool shared = false;
    bool externalInstance = false;
};

int volSnapsToDelete(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    Request request;
    std::string reason;
    if (!readRequest(args, kDeleteShape, request, reason)) {
        rows.push_back(modeRow(0, 0, 0, 0, 0, kRefused, reason));
        return 0;
    }
    std::map<long long, DeleteFacts> facts;
    const int rc = forEachRoutineStatementRow(
        conn,
        "SELECT i.value, v.SMVolumeId IS NOT NULL, " ZQ_STILL_MOUNTED(
            "v") ", "
                 "EXISTS (SELECT 1 FROM SMSnapResource r WHERE r.SMVolumeId = v.SMVolumeId AND r.JobId <> ?2), "
                 "COALESCE((SELECT MIN(r.JobId) FROM SMSnapResource r WHERE r.SMVolumeId = v.SMVolumeId AND r.JobId <> "
                 "?2), 0), "
                 "EXISTS (SELECT 1 FROM SMVolSnapMap m1 JOIN SMVolSnapMap m2 ON m2.SMSnapId = m1.SMSnapId "
                 "JOIN SMVolume s ON s.SMVolumeId = m2.SMVolumeId WHERE m1.SMVolumeId = v.SMVolumeId AND m2.SMVolumeId "
                 "NOT IN "
                 "(SELECT value FROM zq_inlist(?1)) AND COALESCE(s.MountStatus, 0) <> 99 AND COALESCE(s.PruneFlags, 0) "
                 "= 0), "
                 "EXISTS (SELECT 1 FROM SMVolSnapMap m1 JOIN SMSnapExtJob e ON e.SMSnapId = m1.SMSnapId "
                 "WHERE m1.SMVolumeId = v.SMVolumeId AND e.ExtBackupInstanceSID <> '') "
                 "FROM zq_inlist(?1) i LEFT JOIN SMVolume v ON v.SMVolumeId = i.value",
        {Param::text(requestVolumes(request)), Param::integer(request.value("JobId"))}, error,
        [&facts](const BackendStmt& st) {
            facts[st.columnInt64(0)] =
                DeleteFacts {st.columnInt64(1) != 0, st.columnInt64(2),      st.columnInt64(3) != 0,
                             st.columnInt64(4),      st.columnInt64(5) != 0, st.columnInt64(6) != 0};
        });
    if (rc != 0)
        return rc;
    for (const VolumeEntry& entry : request.volumes) {
        const long long id = entry.volumeId;
        const DeleteFacts& f = facts[id];
        if (!f.exists)
            continue;
        if (f.mountVolumeId > 0) {
            rows.push_back(modeRow(0, id, 0, 0, 0, kErrVolumeMounted,
                                   volumeText(id, "is still mounted (mount volume [") +
                                       std::to_string(f.mountVolumeId) + "]) and cannot be deleted."));
        } else if (f.reserved) {
            rows.push_back(modeRow(0, id, 0, 0, 0, kErrVolumeReserved,
                                   volumeText(id, "is reserved by job [") + std::to_string(f.reservingJob) +
                                       "] and cannot be deleted."));
        } else {
            const long long mode = f.shared ? kDeleteLogical
                : f.externalInstance        ? kDeletePhysicalAndInstance
                                            : kDeletePhysical;
            rows.push_back(modeRow(0, id, 0, 0, mode, 0, ""));
        }
    }
    return 0;
}

// ---------------------------------------------------------------- revert

const RequestShape kRevertShape {
    "MM_SMVolSnapsToRevert",
    {{"JobId", Width::Bits32, true}, {"HostId", Width::Bits32, true}, {"ActionFlags", Width::Bits64, false}},
    true,
    false};

TableRow revertRow(long long mapId, long long volumeId, long long snapId, long long metaDataId, long long code,
                   const std::string& text)
{
    return TableRow {Param::integer(mapId),      Param::integer(volumeId), Param::integer(snapId),
                     Param::integer(metaDataId), Param::integer(code),     Param::text(text),
                     Param::integer(0),          Param::integer(0)};
}

struct RevertFacts {
    bool exists = false;
    bool agedOrDeleted = false;
    long long mountVolumeId = 0;
    std::vector<TableRow> maps;
};

int readRevertFacts(BackendConn& conn, const Request& request, std::map<long long, RevertFacts>& facts,
                    std::string& error)
{
    const std::vector<Param> params {Param::text(requestVolumes(request))};
    const int rc = forEachRoutineStatementRow(
        conn,
        "SELECT i.value, v.SMVolumeId IS NOT NULL, COALESCE(v.MountStatus, 0) = 99 OR COALESCE(v.PruneFlags, 0) > "
        "0, " ZQ_STILL_MOUNTED("v") " FROM zq_inlist(?1) i LEFT JOIN SMVolume v ON v.SMVolumeId = i.value",
        params, error, [&facts](const BackendStmt& st) {
            RevertFacts& f = facts[st.columnInt64(0)];
            f.exists = st.columnInt64(1) != 0;
            f.agedOrDeleted = st.columnInt64(2) != 0;
            f.mountVolumeId = st.columnInt64(3);
        });
    if (rc != 0)
        return rc;
    return forEachRoutineStatementRow(
        conn,
        "SELECT m.SMVolSnapMapId, m.SMVolumeId, m.SMSnapId, m.MetaDataId FROM SMVolSnapMap m "
        "WHERE m.SMVolumeId IN (SELECT value FROM zq_inlist(?1)) ORDER BY m.SMVolumeId, m.SMVolSnapMapId",
        params, error, [&facts](const BackendStmt& st) {
            facts[st.columnInt64(1)].maps.push_back(
                revertRow(st.columnInt64(0), st.columnInt64(1), st.columnInt64(2), st.columnInt64(3), 0, ""));
        });
}

int volSnapsToRevert(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    Request request;
    std::string reason;
    if (!readRequest(args, kRevertShape, request, reason)) {
        rows.push_back(revertRow(0, 0, 0, 0, kRefused, reason));
        return 0;
    }
    std::map<long long, RevertFacts> facts;
    const int rc = readRevertFacts(conn, request, facts, error);
    if (rc != 0)
        return rc;
    for (const VolumeEntry& entry : request.volumes) {
        const long long id = entry.volumeId;
        const RevertFacts& f = facts[id];
        if (!f.exists)
            rows.push_back(revertRow(0, id, 0, 0, kErrVolumeMissing, volumeText(id, "does not exist.")));
        else if (f.agedOrDeleted)
            rows.push_back(revertRow(0, id, 0, 0, kErrVolumeAgedOrDeleted,
                                     volumeText(id, "is deleted or aged for pruning and cannot be reverted.")));
        else if (f.mountVolumeId > 0)
            rows.push_back(revertRow(0, id, 0, 0, kErrVolumeMounted,
                                     volumeText(id, "is still mounted (mount volume [") +
                                         std::to_string(f.mountVolumeId) + "]) and cannot be reverted."));
        else if (f.maps.empty())
            rows.push_back(revertRow(0, id, 0, 0, kErrVolumeWithoutSnap, volumeText(id, "has no snap to revert to.")));
        else
            rows.insert(rows.end(), f.maps.begin(), f.maps.end());
    }
    return 0;
}

// ---------------------------------------------------------------- prepare

const RequestShape kPrepareShape {"MM_SMVolSnapsToPrepare", {{"JobId", Width::Bits32, true}}, false, false};

TableRow prepareRow(long long volumeId, long long code, const std::string& text, const std::string& message)
{
    return TableRow {Param::integer(volumeId), Param::integer(code), Param::text(text),
                     Param::integer(0),        Param::integer(0),    Param::text(message)};
}

int volSnapsToPrepare(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                      std::string& error)
{
    Request request;
    std::string reason;
    if (!readRequest(args, kPrepareShape, request, reason)) {
        rows.push_back(prepareRow(0, kRefused, reason, ""));
        return 0;
    }
    const long long jobId = request.value("JobId");
    return forEachRoutineRow(conn,
                             "SELECT SMVolumeId FROM SMVolume WHERE JobId = ?1 AND PruneFlags > 0 ORDER BY SMVolumeId",
                             {Param::integer(jobId)}, error, [&rows, jobId](const std::vector<long long>& row) {
                                 rows.push_back(prepareRow(row[0], 0, "",
                                                           volumeText(row[0], "of job [") + std::to_string(jobId) +
                                                               "] waits for pruning and is pruned before the snap."));
                             });
}

#undef ZQ_MOUNT_ON
#undef ZQ_OWN_MOUNT_ON
#undef ZQ_MOUNTED_ON
#undef ZQ_STILL_MOUNTED

const TableFunctionRegistrar kVolSnapsToMount({"zq_SMVolSnapsToMount",
                                               {"o_SMVolumeId", "o_MountPath", "o_MountMode", "o_ErrorCode",
                                                "o_ErrorStr", "o_ReserveParam1", "o_ReserveParam2"},
                                               {"request", "reserved", "options"},
                                               &volSnapsToMount});
const TableFunctionRegistrar kVolSnapsToUnmount({"zq_SMVolSnapsToUnmount",
                                                 {"o_SMVolSnapMapId", "o_SMVolumeId", "o_SMSnapId", "o_SMMetaDataId",
                                                  "o_UnmountMode", "o_ErrorCode", "o_ErrorStr", "o_ReserveParam1",
                                                  "o_ReserveParam2"},
                                                 {"request", "reserved", "options"},
                                                 &volSnapsToUnmount});
const TableFunctionRegistrar kVolSnapsToDelete({"zq_SMVolSnapsToDelete",
                                                {"o_SMVolSnapMapId", "o_SMVolumeId", "o_SMSnapId", "o_SMMetaDataId",
                                                 "o_DeleteMode", "o_ErrorCode", "o_ErrorStr", "o_ReserveParam1",
                                                 "o_ReserveParam2"},
                                                {"request", "reserved", "options"},
                                                &volSnapsToDelete});
const TableFunctionRegistrar kVolSnapsToRevert({"zq_SMVolSnapsToRevert",
                                                {"o_SMVolSnapMapId", "o_SMVolumeId", "o_SMSnapId", "o_SMMetaDataId",
                                                 "o_ErrorCode", "o_ErrorStr", "o_ReserveParam1", "o_ReserveParam2"},
                                                {"request", "reserved", "options"},
                                                &volSnapsToRevert});
const TableFunctionRegistrar kVolSnapsToPrepare({"zq_SMVolSnapsToPrepare",
                                                 {"o_SMVolumeId", "o_ErrorCode", "o_ErrorStr", "o_ReserveParam1",
                                                  "o_ReserveParam2", "o_LogMesg"},
                                                 {"request", "reserved", "options"},
                                                 &volSnapsToPrepare});

} // namespace
} // namespace zqdb
