// zq_configureSIDBStoreAndSubStore(request, reserved): adds a partition to a
// deduplication store (procedure MMS2ConfigureSIDBStoreAndSubStoreInfo).
//
// The request is the XML of an EVGui::ParallelDedupConfigReq: the store
// (its id), one media agent with one sub-store whose access path names the
// host and the database path. The routine reads it as a message (no DTD, no
// entity of its own, numbers only where numbers belong); nothing of it
// reaches SQL but bound values. The new partition lies on the host's access
// path of that path (a new access path on the store's index cache when the
// host has none there) under a new sub-store id, active and without backup;
// the store's partition count follows.
//
// One row: (store, sub-store, cache, access path, host, 0, '') when added;
// an error code and text in o_errorCode / o_errorStr (the other columns 0)
// when the request cannot be used or the store does not exist.
#include <ctime>
#include <list>
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "xml/DDBMessages.h"

namespace zqdb {
namespace {

constexpr long long kBadRequest = 103;

TableRow refused(long long code, const std::string& text)
{
    return TableRow {Param::integer(0), Param::integer(0),    Param::integer(0), Param::integer(0),
                     Param::integer(0), Param::integer(code), Param::text(text)};
}

struct Request {
    long long storeId = 0;
    long long hostId = 0;
    std::string path;
};

// The store, host and path of the request; false when it is not such a
// request.
bool readRequest(const std::string& text, Request& r)
{
    using namespace EVGui;
    ParallelDedupConfigReq root;
    IdxSIDBStore store;
    ParallelDedupConfig config;
    if (root.unserialize(text) != 0 ||
        root.getObjectAccessor(8, 8, ParallelDedupConfigReq::kClassNumber, ParallelDedupConfigReq::kStoreField,
                               store) != 0 ||
        root.getObjectAccessor(9, 9, ParallelDedupConfigReq::kClassNumber, ParallelDedupConfigReq::kConfigField,
                               config) != 0)
        return false;
    std::list<SIDBMAInfo> agents;
    if (config.getlistobject(2, 2, ParallelDedupConfig::kClassNumber, ParallelDedupConfig::kMediaAgentsField, agents) !=
            0 ||
        agents.size() != 1)
        return false;
    std::list<SubStoreInfo> subStores;
    if (agents.front().getlistobject(3, 6, SIDBMAInfo::kClassNumber, SIDBMAInfo::kSubStoresField, subStores) != 0 ||
        subStores.size() != 1)
        return false;
    IdxAccessPath path;
    if (subStores.front().getObjectAccessor(2, 2, SubStoreInfo::kClassNumber, SubStoreInfo::kAccessPathField, path) !=
        0)
        return false;
    r.storeId = store.getint64(1, 1, IdxSIDBStore::kClassNumber, IdxSIDBStore::kStoreField);
    r.hostId = path.getint64(3, 3, IdxAccessPath::kClassNumber, IdxAccessPath::kHostField);
    r.path = path.getstring(5, 8, IdxAccessPath::kClassNumber, IdxAccessPath::kPathField);
    return true;
}

int configure(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    Request r;
    if (args[0].kind != Param::Text || !readRequest(args[0].s, r)) {
        rows.push_back(refused(kBadRequest, "The partition request is not a deduplication configuration request."));
        return 0;
    }
    if (r.storeId < 1 || r.hostId < 1 || r.path.empty()) {
        rows.push_back(refused(kBadRequest, "The partition request names no store, host or database path."));
        return 0;
    }
    std::vector<Param> row;
    int rc = runRoutineStatement(conn,
                                 "SELECT KelVaneId, IdxCacheId, Version FROM IdxSIDBStore WHERE SIDBStoreId = ?1 AND "
                                 "SealedTime = 0",
                                 {Param::integer(r.storeId)}, error, &row);
    if (rc != 0)
        return rc;
    if (row.empty()) {
        rows.push_back(refused(kBadRequest, "The store of the partition request does not exist or is sealed."));
        return 0;
    }
    const long long kelVaneId = row[0].i;
    const long long storeCache = row[1].i;
    const long long version = row[2].i;

    // The host's access path of that database path, or a new one on the
    // store's cache.
    rc = runRoutineStatement(conn,
                             "SELECT idxAccessPathId, idxCacheId FROM IdxAccessPath WHERE hostClientId = ?1 AND "
                             "accessPath = ?2 ORDER BY idxAccessPathId LIMIT 1",
                             {Param::integer(r.hostId), Param::text(r.path)}, error, &row);
    if (rc != 0)
        return rc;
    long long pathId = 0;
    long long cacheId = storeCache;
    if (!row.empty()) {
        pathId = row[0].i;
        cacheId = row[1].i;
    } else {
        rc = runRoutineStatement(conn,
                                 "INSERT INTO IdxAccessPath (idxCacheId, hostClientId, accessPath, userName, password, "
                                 "enabled, softState, offlineReason, priority) VALUES (?1, ?2, ?3, '', '', 1, 1, 0, 1) "
                                 "RETURNING idxAccessPathId",
                                 {Param::integer(cacheId), Param::integer(r.hostId), Param::text(r.path)}, error, &row);
        if (rc != 0)
            return rc;
        pathId = row.empty() ? 0 : row[0].i;
    }

    rc = runRoutineStatement(
        conn,
        "INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, KelVaneId, GroupNumber, IdxCacheId, IdxAccessPathId, "
        "ClientId, FirstBackupTime, Flags, TotalDataSizeBytes, InstancedDataSizeBytes, Status, LastAccessTime, "
        "InactiveMarker, Version, SIDBSnapPath, LastSnapTime, ReconstructionLevel, SnapJobId, CSGUID, PrimaryId, "
        "MemDBTimeStamp, CorruptionTime, ZeroRefBatch, StartLogSeq, LogSeq, SnapLogSeq, MaxNumOfAFsInSecFile, "
        "ExtendedFlags, PageSize) "
        "SELECT ?1, (SELECT IFNULL(MAX(m.SubStoreId), 0) FROM IdxSIDBSubStore m) + 1, ?2, "
        "(SELECT COUNT(*) FROM IdxSIDBSubStore c WHERE c.SIDBStoreId = ?1), ?3, ?4, ?5, -1, 0, 0, 0, 0, ?6, 0, ?7, "
        "'', 0, 0, 0, '', 0, 0, 0, 0, '', '', '', 0, 0, 0 "
        "RETURNING SubStoreId",
        {Param::integer(r.storeId), Param::integer(kelVaneId), Param::integer(cacheId), Param::integer(pathId),
         Param::integer(r.hostId), Param::integer(static_cast<long long>(std::time(nullptr))), Param::integer(version)},
        error, &row);
    if (rc != 0)
        return rc;
    const long long subStoreId = row.empty() ? 0 : row[0].i;
    rc = runRoutineStatement(conn,
                             "UPDATE IdxSIDBStore SET SubStoreCount = (SELECT COUNT(*) FROM IdxSIDBSubStore u WHERE "
                             "u.SIDBStoreId = ?1) WHERE SIDBStoreId = ?1",
                             {Param::integer(r.storeId)}, error);
    if (rc != 0)
        return rc;
    rows.push_back(TableRow {Param::integer(r.storeId), Param::integer(subStoreId), Param::integer(cacheId),
                             Param::integer(pathId), Param::integer(r.hostId), Param::integer(0), Param::text("")});
    return 0;
}

const TableFunctionRegistrar kConfigureSIDBStoreAndSubStore(
    {"zq_configureSIDBStoreAndSubStore",
     {"o_SIDBStoreId", "o_SubStoreId", "o_cacheId", "o_accessPathId", "o_ClientId", "o_errorCode", "o_errorStr"},
     {"request", "reserved"},
     &configure,
     RoutineAccess::Writes});

} // namespace
} // namespace zqdb
