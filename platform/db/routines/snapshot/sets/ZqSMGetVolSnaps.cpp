// zq_SMGetVolSnaps(request, mode, reserved), the body of procedure
// MM_SMGetVolSnaps: the volume-snap maps and the
// metadata that make up the volume-snapshot set a request describes.
//
// The request is the XML document the snapshot facade builds
// (<MM_SMGetVolSnaps>...</MM_SMGetVolSnaps>); it is read here and its
// numbers are bound, never spliced into SQL. The criteria it names all
// apply together:
//   VolumeList/SMVolume@SMVolumeId, MountVolumeList/SMMountVolume@SMVolumeId,
//   VolumeId                      the volume's id
//   ArchFileList/ArchFileCopy     the volume's archive file, domain and copy
//   SnapJobId, ArchFileId, KelVaneId, CopyParam, RecoveryPointId,
//   SourceClientId, MountHostId   the volume's job, archive file, domain,
//                                 copy, recovery point, client, mount host
//   SnapId, ControlHostId, SnapEngineId   the snap's id, array and engine
// ValidFlags, CopyParamType, BackupSetId and DbOptEnabled select nothing
// here, nor does the mode. A request that names
// no criterion describes no set and gives no row.
//
// Rows: one per map of the set (map id, volume, snap, the map's metadata,
// validity mark 1), ascending by map id; then one per further metadata item
// of the set's volumes (reference type 1), snaps (2) and, with SnapJobId,
// of the job itself (0), with map id 0, ascending by id. For a clone or
// mount environment (CriteriaFlags with 0x20000, 0x800, 0x10000000 or
// 0x40000000) one row per mount map instead: map id, mount volume, mount
// snap, no metadata, ascending by mount map id; MountJobId and the mount
// volume ids of MountVolumeList then select too. A request that is
// not such a document gives one row with error code 103 and the reason.
//
// CriteriaFlags 16384 asks for the configuration text of the array
// ControlHostId instead: one row whose o_ErrorStr holds a record
// "KeyName|Type|Value|Level|::|" per configuration of the array, ascending
// by key name, the value of the most particular association the request
// names (the client of ReqClntId or ConfigsFromClientId, then the
// application of RecoveryPointId, then the copy of CopyParam, then the array
// itself), the level being that association's type; no row when the array
// has no configuration value.
//
// zq_SMGetVolSnapsSMT is the body of MM_SMGetVolSnapsSMT, the listing of the
// snapshot management tool: the same, for the same document under the root
// <MM_SMGetVolSnapsSMT>.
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
constexpr long long kLive = 1;

struct ArchFileCopy {
    long long archFileId, kelVaneId, copyId;
};

struct Criteria {
    std::vector<long long> volumeIds; // from the lists and VolumeId
    bool volumeList = false;
    std::vector<ArchFileCopy> archFiles;
    bool archFileList = false;
    // Column of the volume or snap, and the value it must hold.
    std::vector<std::pair<const char*, long long>> equal;
    // The mount side: CriteriaFlags naming a clone or mount environment,
    // the mount job and the mount volumes of MountVolumeList.
    long long criteriaFlags = 0;
    bool mountJob = false;
    long long mountJobId = 0;
    std::vector<long long> mountVolumeIds;
    // The client whose configuration values an array configuration request
    // asks for (0: none).
    long long configClientId = 0;
};

// Criteria flags of a request for an array's configuration text.
constexpr long long kArrayConfigs = 16384;

// Action flags of a clone or mount environment: the rows are its mount maps.
constexpr long long kMountSide = 0x20000 | 0x800 | 0x10000000 | 0x40000000;

// The request's criteria; false with the reason when it is not the
// listing's document.
bool readRequest(const std::string& xml, const char* rootName, Criteria& criteria, std::string& reason)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!loadRoutineRequest(xml, rootName, doc, root, reason))
        return false;
    static const std::pair<const char*, const char*> kEqual[] = {
        {"SnapJobId", "v.JobId"},
        {"ArchFileId", "v.ArchFileId"},
        {"KelVaneId", "v.KelVaneId"},
        {"CopyParam", "v.CopyId"},
        {"RecoveryPointId", "v.RecoveryPointId"},
        {"SourceClientId", "v.SourceClientId"},
        {"MountHostId", "v.MountHostId"},
        {"SnapId", "m.SMSnapId"},
        {"ControlHostId", "s.ControlHostId"},
        {"SnapEngineId", "s.SnapShotEngineId"},
    };
    static const char* const kIgnored[] = {"ValidFlags",  "CriteriaFlags", "CopyParamType",
                                           "BackupSetId", "MountJobId",    "DbOptEnabled"};
    for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element)
            continue;
        const std::string name = element.name();
        long long value = 0;
        if (name == "VolumeList" || name == "MountVolumeList") {
            criteria.volumeList = true;
            for (pugi::xml_node item = element.first_child(); item; item = item.next_sibling()) {
                if (!routineWholeNumber(item.attribute("SMVolumeId").value(), value)) {
                    reason = "a volume of " + name + " has no whole SMVolumeId";
                    return false;
                }
                criteria.volumeIds.push_back(value);
                long long mountVolumeId = 0;
                if (name == "MountVolumeList" && item.attribute("SMMountVolumeId") &&
                    routineWholeNumber(item.attribute("SMMountVolumeId").value(), mountVolumeId) && mountVolumeId > 0)
                    criteria.mountVolumeIds.push_back(mountVolumeId);
            }
            continue;
        }
        if (name == "ArchFileList") {
            criteria.archFileList = true;
            for (pugi::xml_node item = element.first_child(); item; item = item.next_sibling()) {
                ArchFileCopy copy {};
                if (!routineWholeNumber(item.attribute("ArchFileId").value(), copy.archFileId) ||
                    !routineWholeNumber(item.attribute("KelVaneId").value(), copy.kelVaneId) ||
                    !routineWholeNumber(item.attribute("CopyId").value(), copy.copyId)) {
                    reason = "an archive file of ArchFileList lacks a whole ArchFileId, KelVaneId or CopyId";
                    return false;
                }
                criteria.archFiles.push_back(copy);
            }
            continue;
        }
        // The client ids travel unsigned (kept as their bits); every other
        // number is signed. Beyond 64 bits either is refused.
        const bool unsignedId = name == "ReqClntId" || name == "ConfigsFromClientId";
        if (!(unsignedId ? routineUnsignedBits(element.child_value(), value) ||
                      routineWholeNumber(element.child_value(), value)
                         : routineWholeNumber(element.child_value(), value))) {
            reason = "<" + name + "> holds no whole number";
            return false;
        }
        if (name == "CriteriaFlags")
            criteria.criteriaFlags = value;
        if (name == "MountJobId") {
            criteria.mountJob = true;
            criteria.mountJobId = value;
        }
        if (name == "ReqClntId" || name == "ConfigsFromClientId") {
            criteria.configClientId = value;
            continue;
        }
        if (name == "VolumeId") {
            criteria.volumeList = true;
            criteria.volumeIds.push_back(value);
            continue;
        }
        bool known = false;
        for (const auto& equal : kEqual) {
            if (name == equal.first) {
                criteria.equal.emplace_back(equal.second, value);
                known = true;
            }
        }
        for (const char* ignored : kIgnored)
            known = known || name == ignored;
        if (!known) {
            reason = "the request names an unknown criterion <" + name + ">";
            return false;
        }
    }
    return true;
}

TableRow listingRow(long long mapId, long long volumeId, long long snapId, long long metaDataId, long long mark,
                    long long errorCode, const std::string* errorText)
{
    return TableRow {Param::integer(mapId),
                     Param::integer(volumeId),
                     Param::integer(snapId),
                     Param::integer(metaDataId),
                     Param::integer(mark),
                     Param::integer(errorCode),
                     errorText != nullptr ? Param::text(*errorText) : Param::null(),
                     Param::integer(0),
                     Param::integer(0)};
}

// The number a criterion of the request holds (0 when it names none).
long long criterion(const Criteria& criteria, const char* column)
{
    for (const auto& equal : criteria.equal)
        if (std::string(equal.first) == column)
            return equal.second;
    return 0;
}

// Value of a configuration row as its master configuration's type keeps it.
std::string configValue(const BackendStmt& st, long long type)
{
    if (type >= 1 && type <= 3)
        return std::to_string(static_cast<int>(st.columnInt64(3)));
    if (type >= 4 && type <= 7)
        return std::to_string(st.columnInt64(4));
    std::size_t length = 0;
    const char* text = st.columnText(5, &length);
    return text != nullptr ? std::string(text, length) : std::string();
}

// The configuration text of an array (kArrayConfigs).
int arrayConfigs(BackendConn& conn, const Criteria& criteria, std::vector<TableRow>& rows, std::string& error)
{
    auto named = [](long long id) { return id > 0 ? id : -1; };
    std::string text, lastKey;
    bool any = false;
    const int rc = forEachRoutineStatementRow(
        conn,
        "SELECT m.KeyName, m.Type, c.AssocType, c.ValueInt, c.ValueLL, c.ValueStr FROM SMConfigs c "
        "JOIN SMMasterConfigs m ON m.Id = c.MasterConfigId WHERE c.ArrayId = ?1 AND (c.AssocType = 3 "
        "OR (c.AssocType = 4 AND c.AssocId = ?2) OR (c.AssocType = 5 AND c.AssocId = ?3) "
        "OR (c.AssocType = 6 AND c.AssocId = ?4)) "
        "ORDER BY m.KeyName COLLATE BINARY, CASE c.AssocType WHEN 6 THEN 0 WHEN 5 THEN 1 WHEN 4 THEN 2 ELSE 3 END, "
        "c.ConfigId",
        {Param::integer(criterion(criteria, "s.ControlHostId")), Param::integer(named(criterion(criteria, "v.CopyId"))),
         Param::integer(named(criterion(criteria, "v.RecoveryPointId"))),
         Param::integer(named(criteria.configClientId))},
        error, [&](const BackendStmt& st) {
            std::size_t length = 0;
            const char* keyText = st.columnText(0, &length);
            const std::string key = keyText != nullptr ? std::string(keyText, length) : std::string();
            if (any && key == lastKey)
                return; // a less particular value of the same configuration
            any = true;
            lastKey = key;
            const long long type = st.columnInt64(1);
            text += key + "|" + std::to_string(type) + "|" + configValue(st, type) + "|" +
                std::to_string(st.columnInt64(2)) + "|::|";
        });
    if (rc == 0 && any)
        rows.push_back(listingRow(0, 0, 0, 0, 0, 0, &text));
    return rc;
}

int listSet(const char* rootName, BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
            std::string& error)
{
    const std::string xml = args[0].kind == Param::Text ? args[0].s : std::string();
    Criteria criteria;
    std::string reason;
    if (!readRequest(xml, rootName, criteria, reason)) {
        rows.push_back(listingRow(0, 0, 0, 0, 0, kRefused, &reason));
        return 0;
    }
    if (criteria.criteriaFlags == kArrayConfigs)
        return arrayConfigs(conn, criteria, rows, error);
    const bool mountSide = (criteria.criteriaFlags & kMountSide) != 0;
    if (!criteria.volumeList && !criteria.archFileList && criteria.equal.empty() && !(mountSide && criteria.mountJob))
        return 0;

    // The mount side gives (map, mount volume, mount snap) per mount map.
    std::string sql = mountSide
        ? "SELECT m.SMVolSnapMapId, mm.SMMountVolumeId, mm.SMMountSnapId, 0, v.ArchFileId, v.KelVaneId, v.CopyId "
          "FROM SMMountMap mm JOIN SMVolSnapMap m ON m.SMVolSnapMapId = mm.SMVolSnapMapId "
          "JOIN SMVolume v ON v.SMVolumeId = m.SMVolumeId JOIN SMSnap s ON s.SMSnapId = m.SMSnapId WHERE 1 = 1"
        : "SELECT m.SMVolSnapMapId, m.SMVolumeId, m.SMSnapId, m.MetaDataId, v.ArchFileId, v.KelVaneId, "
          "v.CopyId FROM SMVolSnapMap m JOIN SMVolume v ON v.SMVolumeId = m.SMVolumeId "
          "JOIN SMSnap s ON s.SMSnapId = m.SMSnapId WHERE 1 = 1";
    std::vector<Param> params;
    auto bind = [&params](Param value) {
        params.push_back(std::move(value));
        return "?" + std::to_string(params.size());
    };
    if (criteria.volumeList)
        sql += " AND m.SMVolumeId IN (SELECT value FROM zq_inlist(" +
            bind(Param::text(routineInList(criteria.volumeIds))) + "))";
    if (criteria.archFileList) {
        std::vector<long long> archFileIds;
        for (const ArchFileCopy& copy : criteria.archFiles)
            archFileIds.push_back(copy.archFileId);
        sql +=
            " AND v.ArchFileId IN (SELECT value FROM zq_inlist(" + bind(Param::text(routineInList(archFileIds))) + "))";
    }
    for (const auto& equal : criteria.equal)
        sql += std::string(" AND ") + equal.first + " = " + bind(Param::integer(equal.second));
    if (mountSide && criteria.mountJob)
        sql += " AND mm.JobId = " + bind(Param::integer(criteria.mountJobId));
    if (mountSide && !criteria.mountVolumeIds.empty())
        sql += " AND mm.SMMountVolumeId IN (SELECT value FROM zq_inlist(" +
            bind(Param::text(routineInList(criteria.mountVolumeIds))) + "))";
    sql += mountSide ? " ORDER BY mm.SMMountMapId" : " ORDER BY m.SMVolSnapMapId";

    std::set<long long> volumes, snaps, named;
    int rc = forEachRoutineRow(conn, sql, params, error, [&](const std::vector<long long>& row) {
        if (criteria.archFileList) {
            bool listed = false;
            for (const ArchFileCopy& copy : criteria.archFiles)
                listed = listed || (copy.archFileId == row[4] && copy.kelVaneId == row[5] && copy.copyId == row[6]);
            if (!listed)
                return;
        }
        rows.push_back(listingRow(row[0], row[1], row[2], row[3], kLive, 0, nullptr));
        volumes.insert(row[1]);
        snaps.insert(row[2]);
        named.insert(row[3]);
    });
    if (rc != 0 || mountSide)
        return rc;

    long long jobId = 0;
    for (const auto& equal : criteria.equal)
        if (std::string(equal.first) == "v.JobId")
            jobId = equal.second;
    if (volumes.empty() && jobId == 0)
        return 0;
    return forEachRoutineRow(conn,
                             "SELECT MetaDataId FROM SMMetaData WHERE (RefType = 1 AND RefId IN (SELECT value FROM "
                             "zq_inlist(?1))) OR (RefType = 2 AND RefId IN (SELECT value FROM zq_inlist(?2))) OR "
                             "(RefType = 0 AND RefId = ?3) ORDER BY MetaDataId",
                             {Param::text(routineInList(std::vector<long long>(volumes.begin(), volumes.end()))),
                              Param::text(routineInList(std::vector<long long>(snaps.begin(), snaps.end()))),
                              Param::integer(jobId > 0 ? jobId : -1)},
                             error, [&](const std::vector<long long>& row) {
                                 if (named.count(row[0]) == 0)
                                     rows.push_back(listingRow(0, 0, 0, row[0], kLive, 0, nullptr));
                             });
}

int getVolSnaps(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    return listSet("MM_SMGetVolSnaps", conn, args, rows, error);
}

int getVolSnapsSMT(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    return listSet("MM_SMGetVolSnapsSMT", conn, args, rows, error);
}

const std::vector<std::string> kListingColumns = {"o_SMVolSnapMapId", "o_SMVolumeId",    "o_SMSnapId",
                                                  "o_MetaDataId",     "o_IsValidAF",     "o_ErrorCode",
                                                  "o_ErrorStr",       "o_ReserveParam1", "o_ReserveParam2"};

const TableFunctionRegistrar
    kGetVolSnaps({"zq_SMGetVolSnaps", kListingColumns, {"request", "mode", "reserved"}, &getVolSnaps});
const TableFunctionRegistrar
    kGetVolSnapsSMT({"zq_SMGetVolSnapsSMT", kListingColumns, {"request", "mode", "reserved"}, &getVolSnapsSMT});

} // namespace
} // namespace zqdb
