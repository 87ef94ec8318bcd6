// The bodies of the snapshot prune procedures: which volume-snapshot maps are
// due for deletion, grouped for the budgeted request scheduler
// (zq_SMFetchPruneReq, zq_SMGetArrayControllersList, zq_SMFetchPruneReqDetails)
// and listed whole (zq_SMProcessSnapPrune).
//
// A map is due for deletion when its volume is aged: the volume's PruneFlags
// are 3 to 6 (a volume the ageing of its archive files reached). A request
// for newly aged snaps only takes volumes whose deletion was not tried yet
// (RetryCount 0). A snapshot is deleted from its array by one media agent:
// the controller client of its array when the array (its control host) has
// controllers with a client, else the source client of the volume.
//
// A deletion group is one snapshot engine, one control host and one media
// agent (0 in the groups of arrays with controllers: the scheduler picks one
// of their clients). Its snapshots are counted, and cut into requests, in
// ascending order of snapshot id. The rows of one deletion set carry one key,
// "<control host>-<engine>-<media agent>", and come out ordered by it: first
// the maps (with their own metadata id and whether every map of the snapshot
// belongs to an aged volume, so that the snapshot itself goes), then the
// volumes' metadata (reference type 1) and the snapshots' metadata (reference
// type 2), each once.
//
// The requests are read as documents (no DTD, whole numbers only); one that
// is not gives one row with error 103 and the reason. Every value is bound.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

constexpr long long kRefused = 103;
constexpr long long kDefaultSnapsPerRequest = 100;

// One aged map with what groups it.
struct AgedMap {
    long long mapId, volumeId, snapId, metaDataId, sourceClientId, engineId, controlHostId;
    long long controllerClient; // the array's first controller client, 0 when it has none
    long long snapAged;         // every map of the snap belongs to an aged volume
};

// The aged maps, optionally of some control hosts only (an in-list text).
int readAgedMaps(BackendConn& conn, bool newlyAged, const std::string& controlHosts, std::vector<AgedMap>& maps,
                 std::string& error)
{
    std::string sql =
        "SELECT m.SMVolSnapMapId, m.SMVolumeId, m.SMSnapId, m.MetaDataId, v.SourceClientId, s.SnapShotEngineId, "
        "s.ControlHostId, "
        "IFNULL((SELECT ac.ClientId FROM SMArrayController ac WHERE ac.ControlHostId = s.ControlHostId "
        "AND ac.ClientId > 0 ORDER BY ac.ArrayControllerId LIMIT 1), 0), "
        "NOT EXISTS (SELECT 1 FROM SMVolSnapMap o JOIN SMVolume ov ON ov.SMVolumeId = o.SMVolumeId "
        "WHERE o.SMSnapId = m.SMSnapId AND ov.PruneFlags NOT BETWEEN 3 AND 6) "
        "FROM SMVolume v JOIN SMVolSnapMap m ON m.SMVolumeId = v.SMVolumeId JOIN SMSnap s ON s.SMSnapId = m.SMSnapId "
        "WHERE v.PruneFlags BETWEEN 3 AND 6 AND (?1 = 0 OR v.RetryCount = 0)";
    std::vector<Param> params {Param::integer(newlyAged ? 1 : 0)};
    if (!controlHosts.empty()) {
        sql += " AND s.ControlHostId IN (SELECT value FROM zq_inlist(?2))";
        params.push_back(Param::text(controlHosts));
    }
    sql += " ORDER BY m.SMSnapId, m.SMVolSnapMapId";
    return forEachRoutineRow(conn, sql, params, error, [&](const std::vector<long long>& r) {
        maps.push_back(AgedMap {r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]});
    });
}

// The media agent of a map's group: 0 for an array with controllers.
long long groupAgent(const AgedMap& map) { return map.controllerClient > 0 ? 0 : map.sourceClientId; }

std::string deletionKey(long long controlHostId, long long engineId, long long agent)
{
    return std::to_string(controlHostId) + "-" + std::to_string(engineId) + "-" + std::to_string(agent);
}

// One row of the two lists of maps (zq_SMFetchPruneReqDetails and
// zq_SMProcessSnapPrune share their columns).
struct PruneRow {
    long long mapId, volumeId, snapId, metaDataId, snapLinked, agent;
    std::string key;
};

TableRow pruneRow(const PruneRow& r, long long errorCode = 0, const std::string& errorText = std::string())
{
    return TableRow {Param::integer(r.mapId),      Param::integer(r.volumeId),   Param::integer(r.snapId),
                     Param::integer(r.metaDataId), Param::integer(r.snapLinked), Param::integer(r.agent),
                     Param::text(r.key),           Param::integer(errorCode),    Param::text(errorText)};
}

TableRow refusedPruneRow(const std::string& reason)
{
    return pruneRow(PruneRow {0, 0, 0, 0, 0, 0, ""}, kRefused, reason);
}

// Orders the map rows by key (stable: in each key the order given) and adds,
// after the maps of each key, the metadata of their volumes and snaps that
// no earlier key brought.
int finishPruneRows(BackendConn& conn, std::vector<PruneRow>& mapRows, std::vector<TableRow>& rows, std::string& error)
{
    std::stable_sort(mapRows.begin(), mapRows.end(),
                     [](const PruneRow& a, const PruneRow& b) { return a.key < b.key; });
    std::vector<long long> volumes, snaps;
    for (const PruneRow& r : mapRows) {
        volumes.push_back(r.volumeId);
        snaps.push_back(r.snapId);
    }
    // Metadata of each volume and snap: (reference type, reference id) -> ids.
    std::map<std::pair<long long, long long>, std::vector<long long>> metaData;
    if (!mapRows.empty()) {
        const int rc = forEachRoutineRow(
            conn,
            "SELECT RefType, RefId, MetaDataId FROM SMMetaData WHERE RefType = 1 AND RefId IN (SELECT value FROM "
            "zq_inlist(?1)) UNION ALL SELECT RefType, RefId, MetaDataId FROM SMMetaData WHERE RefType = 2 AND RefId "
            "IN (SELECT value FROM zq_inlist(?2)) ORDER BY 3",
            {Param::text(routineInList(volumes)), Param::text(routineInList(snaps))}, error,
            [&](const std::vector<long long>& r) {
                metaData[{r[0], r[1]}].push_back(r[2]);
            });
        if (rc != 0)
            return rc;
    }
    std::set<long long> volumesDone, snapsDone;
    for (std::size_t first = 0; first < mapRows.size();) {
        std::size_t end = first;
        while (end < mapRows.size() && mapRows[end].key == mapRows[first].key)
            rows.push_back(pruneRow(mapRows[end++]));
        for (int refType = 1; refType <= 2; ++refType) {
            for (std::size_t i = first; i < end; ++i) {
                const PruneRow& r = mapRows[i];
                const long long refId = refType == 1 ? r.volumeId : r.snapId;
                if (!(refType == 1 ? volumesDone : snapsDone).insert(refId).second)
                    continue;
                const auto found = metaData.find({refType, refId});
                if (found == metaData.end())
                    continue;
                for (long long id : found->second)
                    rows.push_back(pruneRow(
                        PruneRow {0, refType == 1 ? refId : 0, refType == 2 ? refId : 0, id, 0, r.agent, r.key}));
            }
        }
        first = end;
    }
    return 0;
}

// ---------------------------------------------------------------- requests

// The child elements of a request's root; false with the reason for one
// that onElement refuses (it gives the reason).
template <class OnElement>
bool readElements(const std::string& xml, const char* rootName, std::string& reason, OnElement onElement)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!loadRoutineRequest(xml, rootName, doc, root, reason))
        return false;
    for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element)
            continue;
        if (!onElement(element, reason))
            return false;
    }
    return true;
}

bool wholeNumberOf(const pugi::xml_node& element, long long& value, std::string& reason)
{
    if (routineWholeNumber(element.child_value(), value))
        return true;
    reason = std::string("<") + element.name() + "> holds no whole number";
    return false;
}

bool unknownElement(const pugi::xml_node& element, std::string& reason)
{
    reason = std::string("the request names an unknown element <") + element.name() + ">";
    return false;
}

std::string argText(const std::vector<Param>& args, std::size_t i)
{
    return i < args.size() && args[i].kind == Param::Text ? args[i].s : std::string();
}

// ---------------------------------------------------------------- zq_SMFetchPruneReq

TableRow groupRow(long long engine, long long controlHost, long long agent, long long snaps, long long errorCode,
                  const std::string& errorText)
{
    return TableRow {Param::integer(engine), Param::integer(controlHost), Param::integer(agent),
                     Param::integer(snaps),  Param::integer(errorCode),   Param::text(errorText)};
}

int fetchPruneReq(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    long long newlyAged = 0;
    std::string reason;
    if (!readElements(argText(args, 0), "MM_SMFetchPruneReq", reason,
                      [&](const pugi::xml_node& element, std::string& why) {
                          if (std::string(element.name()) == "callForNewlyAgedSnaps")
                              return wholeNumberOf(element, newlyAged, why);
                          return unknownElement(element, why);
                      })) {
        rows.push_back(groupRow(0, 0, 0, 0, kRefused, reason));
        return 0;
    }
    std::vector<AgedMap> maps;
    const int rc = readAgedMaps(conn, newlyAged != 0, std::string(), maps, error);
    if (rc != 0)
        return rc;
    std::map<std::tuple<long long, long long, long long>, std::set<long long>> groups;
    for (const AgedMap& m : maps)
        groups[std::make_tuple(m.engineId, m.controlHostId, groupAgent(m))].insert(m.snapId);
    for (const auto& group : groups)
        rows.push_back(groupRow(std::get<0>(group.first), std::get<1>(group.first), std::get<2>(group.first),
                                static_cast<long long>(group.second.size()), 0, std::string()));
    return 0;
}

const TableFunctionRegistrar
    kFetchPruneReq({"zq_SMFetchPruneReq",
                    {"o_SnapShotEngineId", "o_CtrlHostId", "o_MAForDel", "o_NumOfSnaps", "o_MMErrorCode", "o_ErrorMsg"},
                    {"request"},
                    &fetchPruneReq});

// ---------------------------------------------------------------- zq_SMGetArrayControllersList

int arrayControllersList(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                         std::string& error)
{
    std::vector<long long> hosts;
    std::string reason;
    if (!readElements(argText(args, 0), "MM_SMGetArrayControllersList", reason,
                      [&](const pugi::xml_node& element, std::string& why) {
                          if (std::string(element.name()) != "controlHostId")
                              return unknownElement(element, why);
                          long long id = 0;
                          if (!wholeNumberOf(element, id, why))
                              return false;
                          hosts.push_back(id);
                          return true;
                      })) {
        TableRow row(7, Param::integer(0));
        row.push_back(Param::integer(kRefused));
        row.push_back(Param::text(reason));
        rows.push_back(row);
        return 0;
    }
    if (hosts.empty())
        return 0;
    return forEachRoutineRow(conn,
                             "SELECT ArrayControllerId, ControlHostId, ClientId, AssocId, AssocType, Options, Flag "
                             "FROM SMArrayController WHERE ControlHostId IN (SELECT value FROM zq_inlist(?1)) "
                             "ORDER BY ControlHostId, ArrayControllerId",
                             {Param::text(routineInList(hosts))}, error, [&](const std::vector<long long>& r) {
                                 TableRow row;
                                 for (long long value : r)
                                     row.push_back(Param::integer(value));
                                 row.push_back(Param::integer(0));
                                 row.push_back(Param::text(std::string()));
                                 rows.push_back(row);
                             });
}

const TableFunctionRegistrar kArrayControllersList({"zq_SMGetArrayControllersList",
                                                    {"o_ArrayControllerId", "o_ControlHostId", "o_ClientId",
                                                     "o_AssocId", "o_AssocType", "o_Options", "o_Flag", "o_ErrorCode",
                                                     "o_ErrorMsg"},
                                                    {"request", "option"},
                                                    &arrayControllersList});

// ---------------------------------------------------------------- zq_SMFetchPruneReqDetails

struct DeleteRequest {
    long long engine = 0, controlHost = 0, agent = 0, controller = 0;
};

bool readDeleteRequest(const pugi::xml_node& element, DeleteRequest& request, std::string& reason)
{
    const struct {
        const char* name;
        long long* value;
    } attributes[] = {{"Eng", &request.engine},
                      {"Ctrl", &request.controlHost},
                      {"MAId", &request.agent},
                      {"IsAC", &request.controller}};
    for (const auto& a : attributes) {
        if (!routineWholeNumber(element.attribute(a.name).value(), *a.value)) {
            reason = std::string("<req> holds no whole number in ") + a.name;
            return false;
        }
    }
    return true;
}

int snapsPerRequest(BackendConn& conn, std::string& error, long long& value)
{
    std::vector<Param> row;
    const int rc = runRoutineStatement(
        conn, "SELECT value FROM MMConfigs WHERE name = 'MMS2_CONFIG_NUM_OF_SNAPS_PER_DEL_REQ'", {}, error, &row);
    value = !row.empty() && row[0].kind == Param::Int && row[0].i >= 1 ? row[0].i : kDefaultSnapsPerRequest;
    return rc;
}

int fetchPruneReqDetails(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                         std::string& error)
{
    long long newlyAged = 0;
    std::vector<DeleteRequest> requests;
    std::string reason;
    if (!readElements(argText(args, 0), "MM_SMFetchPruneReqDetails", reason,
                      [&](const pugi::xml_node& element, std::string& why) {
                          const std::string name = element.name();
                          if (name == "callForNewlyAgedSnaps")
                              return wholeNumberOf(element, newlyAged, why);
                          if (name != "req")
                              return unknownElement(element, why);
                          requests.emplace_back();
                          return readDeleteRequest(element, requests.back(), why);
                      })) {
        rows.push_back(refusedPruneRow(reason));
        return 0;
    }
    if (requests.empty())
        return 0;
    long long perRequest = kDefaultSnapsPerRequest;
    int rc = snapsPerRequest(conn, error, perRequest);
    if (rc != 0)
        return rc;
    std::vector<long long> hosts;
    for (const DeleteRequest& r : requests)
        hosts.push_back(r.controlHost);
    std::vector<AgedMap> maps;
    rc = readAgedMaps(conn, newlyAged != 0, routineInList(hosts), maps, error);
    if (rc != 0)
        return rc;

    // A group: engine, control host, controller flag and (without a
    // controller) the media agent; its aged maps by snap, in snap order.
    using Group = std::tuple<long long, long long, long long, long long>;
    std::map<Group, std::map<long long, std::vector<const AgedMap*>>> groups;
    for (const AgedMap& m : maps) {
        const long long agent = groupAgent(m);
        groups[Group(m.engineId, m.controlHostId, agent == 0 ? 1 : 0, agent)][m.snapId].push_back(&m);
    }
    // The nth request of a group takes the nth run of its snaps.
    std::map<Group, long long> handedOut;
    std::vector<PruneRow> mapRows;
    for (const DeleteRequest& r : requests) {
        const Group group(r.engine, r.controlHost, r.controller != 0 ? 1 : 0, r.controller != 0 ? 0 : r.agent);
        const long long nth = handedOut[group]++;
        const auto found = groups.find(group);
        if (found == groups.end())
            continue;
        long long index = 0;
        for (const auto& snap : found->second) {
            if (index++ / perRequest != nth)
                continue;
            for (const AgedMap* m : snap.second)
                mapRows.push_back(PruneRow {m->mapId, m->volumeId, m->snapId, m->metaDataId, m->snapAged, r.agent,
                                            deletionKey(r.controlHost, r.engine, r.agent)});
        }
    }
    return finishPruneRows(conn, mapRows, rows, error);
}

const std::vector<std::string> kPruneColumns = {"o_SMVolSnapMapId", "o_SMVolumeId",   "o_SMSnapId",
                                                "o_SMMetaDataId",   "o_IsSnapLinked", "o_MAForDeletion",
                                                "o_KeyForDel",      "o_MMErrorCode",  "o_ErrorMsg"};

const TableFunctionRegistrar
    kFetchPruneReqDetails({"zq_SMFetchPruneReqDetails", kPruneColumns, {"request"}, &fetchPruneReqDetails});

// ---------------------------------------------------------------- zq_SMProcessSnapPrune

int processSnapPrune(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    long long newlyAged = 0;
    std::string reason;
    if (!readElements(argText(args, 0), "MM_SMProcessSnapPrune", reason,
                      [&](const pugi::xml_node& element, std::string& why) {
                          const std::string name = element.name();
                          long long ignored = 0;
                          if (name == "callForNewlyAgedSnaps")
                              return wholeNumberOf(element, newlyAged, why);
                          if (name == "useTransaction")
                              return wholeNumberOf(element, ignored, why);
                          return unknownElement(element, why);
                      })) {
        rows.push_back(refusedPruneRow(reason));
        return 0;
    }
    std::vector<AgedMap> maps;
    const int rc = readAgedMaps(conn, newlyAged != 0, std::string(), maps, error);
    if (rc != 0)
        return rc;
    std::vector<PruneRow> mapRows;
    mapRows.reserve(maps.size());
    for (const AgedMap& m : maps) {
        const long long agent = m.controllerClient > 0 ? m.controllerClient : m.sourceClientId;
        mapRows.push_back(PruneRow {m.mapId, m.volumeId, m.snapId, m.metaDataId, m.snapAged, agent,
                                    deletionKey(m.controlHostId, m.engineId, agent)});
    }
    return finishPruneRows(conn, mapRows, rows, error);
}

const TableFunctionRegistrar
    kProcessSnapPrune({"zq_SMProcessSnapPrune", kPruneColumns, {"request", "mode", "reserved"}, &processSnapPrune});

} // namespace
} // namespace zqdb
