// zq_archCopyStartNewSIDBStore(copyId, sealedReason, storeId): seals the
// deduplication store that a copy writes into and starts a new store in its
// place (procedure archCopyStartNewSIDBStore).
//
// The store must be the copy's current store and not sealed yet. Sealing
// stamps it with the time and the reason; the new store takes the old one's
// settings (host, index cache, access path, signature type, version, limits)
// with no data, no backup (first backup time -1) and status 0, and one new
// partition for each active partition of the old store, on the same host,
// cache and access path, under new sub-store ids. The copy then writes into
// the new store; both stores stay linked to the copy. The new store's name is
// the old one's with "_<new id>" appended (the old name cut to leave room).
//
// One row: (copy, sealed store, its name, new store, its name, 0, reason).
// Nothing is sealed, and the row says why in o_copyId, when the copy does not
// exist (-1) or the store is not its unsealed current store (-2). The caller
// runs it inside its transaction so that a failure part-way leaves nothing.
#include <ctime>
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "sys/ZqString.h"

namespace zqdb {
namespace {

constexpr long long kNoCopy = -1;
constexpr long long kNotCurrentStore = -2;
constexpr std::size_t kStoreNameMax = 1024; // the store table's name column

int run(BackendConn& conn, const char* sql, const std::vector<Param>& params, std::string& error,
        std::vector<Param>* rowOut = nullptr)
{
    return runRoutineStatement(conn, sql, params, error, rowOut);
}

TableRow answer(long long copyId, long long storeId, const std::string& storeName, long long newStoreId,
                const std::string& newStoreName, long long reason)
{
    return TableRow {Param::integer(copyId),     Param::integer(storeId),   Param::text(storeName),
                     Param::integer(newStoreId), Param::text(newStoreName), Param::integer(0),
                     Param::integer(reason)};
}

int startNewStore(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    const long long copyId = args[0].kind == Param::Int ? args[0].i : 0;
    const long long reason = args[1].kind == Param::Int ? args[1].i : 0;
    const long long storeId = args[2].kind == Param::Int ? args[2].i : 0;

    std::vector<Param> row;
    int rc = run(conn, "SELECT SIDBStoreId FROM archGroupCopy WHERE id = ?1", {Param::integer(copyId)}, error, &row);
    if (rc != 0)
        return rc;
    if (row.empty()) {
        rows.push_back(answer(kNoCopy, 0, "", 0, "", reason));
        return 0;
    }
    const long long currentStore = row[0].i;
    rc = run(conn, "SELECT SIDBStoreName FROM IdxSIDBStore WHERE SIDBStoreId = ?1 AND SealedTime = 0",
             {Param::integer(storeId)}, error, &row);
    if (rc != 0)
        return rc;
    if (row.empty() || currentStore != storeId) {
        rows.push_back(answer(kNotCurrentStore, 0, "", 0, "", reason));
        return 0;
    }
    const std::string storeName = row[0].s;
    const long long now = static_cast<long long>(std::time(nullptr));

    rc = run(conn, "UPDATE IdxSIDBStore SET SealedTime = ?2, SealedReason = ?3 WHERE SIDBStoreId = ?1",
             {Param::integer(storeId), Param::integer(now), Param::integer(reason)}, error);
    if (rc != 0)
        return rc;
    rc = run(conn,
             "INSERT INTO IdxSIDBStore (SIDBStoreName, SIDBStoreAliasName, KelVaneId, IdxCacheId, IdxAccessPathId, "
             "ClientId, FirstBackupTime, MinObjSizeKB, oldestEligibleObjArchiveTime, SignatureType, flags, "
             "TotalDataSizeBytes, InstancedDataSizeBytes, Status, LastAccessTime, CreatedTime, SealedTime, "
             "origCCSIDBStoreId, Version, SIDBSnapPath, LastSnapTime, LastRecoveryTime, SealedReason, "
             "SIDBSiloedTime, SIDBSiloStatus, SIDBSiloJobId, SubStoreCount, MaxAllowedConnections, "
             "MaxNumOfAFsInSecFile, LastDDBVerificationTime, LastDataVerificationTime, DedupFactor, AppTypeGroupId, "
             "ExtendedFlags, FullReason, FullTime, SIDBGroupId, LastQuickDDBVerificationTime) "
             "SELECT SIDBStoreName, SIDBStoreAliasName, KelVaneId, IdxCacheId, IdxAccessPathId, ClientId, -1, "
             "MinObjSizeKB, oldestEligibleObjArchiveTime, SignatureType, flags, 0, 0, 0, 0, ?2, 0, 0, Version, '', "
             "0, 0, 0, 0, 0, 0, SubStoreCount, MaxAllowedConnections, MaxNumOfAFsInSecFile, 0, 0, 0, "
             "AppTypeGroupId, 0, 0, 0, SIDBGroupId, 0 FROM IdxSIDBStore WHERE SIDBStoreId = ?1 "
             "RETURNING SIDBStoreId",
             {Param::integer(storeId), Param::integer(now)}, error, &row);
    if (rc != 0)
        return rc;
    if (row.empty()) {
        error = "archCopyStartNewSIDBStore: the new store was not written";
        return 1;
    }
    const long long newStoreId = row[0].i;
    const std::string suffix = "_" + std::to_string(newStoreId);
    const std::string newName =
        storeName.substr(0, zqUtf8Cut(storeName.data(), storeName.size(), kStoreNameMax - suffix.size())) + suffix;
    rc = run(conn, "UPDATE IdxSIDBStore SET SIDBStoreName = ?2 WHERE SIDBStoreId = ?1",
             {Param::integer(newStoreId), Param::text(newName)}, error);
    if (rc != 0)
        return rc;
    rc = run(conn,
             "INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, KelVaneId, GroupNumber, IdxCacheId, "
             "IdxAccessPathId, ClientId, FirstBackupTime, Flags, TotalDataSizeBytes, InstancedDataSizeBytes, Status, "
             "LastAccessTime, InactiveMarker, Version, SIDBSnapPath, LastSnapTime, ReconstructionLevel, SnapJobId, "
             "CSGUID, PrimaryId, MemDBTimeStamp, CorruptionTime, ZeroRefBatch, StartLogSeq, LogSeq, SnapLogSeq, "
             "MaxNumOfAFsInSecFile, ExtendedFlags, PageSize) "
             "SELECT ?2, (SELECT IFNULL(MAX(m.SubStoreId), 0) FROM IdxSIDBSubStore m) + "
             "ROW_NUMBER() OVER (ORDER BY u.SubStoreId), u.KelVaneId, u.GroupNumber, u.IdxCacheId, "
             "u.IdxAccessPathId, u.ClientId, -1, u.Flags, 0, 0, 0, 0, 0, u.Version, '', 0, 0, 0, '', 0, 0, 0, 0, "
             "'', '', '', u.MaxNumOfAFsInSecFile, 0, u.PageSize "
             "FROM IdxSIDBSubStore u WHERE u.SIDBStoreId = ?1 AND u.InactiveMarker = 0",
             {Param::integer(storeId), Param::integer(newStoreId)}, error);
    if (rc != 0)
        return rc;
    rc = run(conn, "UPDATE archGroupCopy SET SIDBStoreId = ?2 WHERE id = ?1",
             {Param::integer(copyId), Param::integer(newStoreId)}, error);
    if (rc != 0)
        return rc;
    rc = run(conn,
             "INSERT OR IGNORE INTO archCopySidbStore (CopyId, SIDBStoreId, flags) VALUES (?1, ?2, 0), (?1, ?3, 0)",
             {Param::integer(copyId), Param::integer(storeId), Param::integer(newStoreId)}, error);
    if (rc != 0)
        return rc;
    rows.push_back(answer(copyId, storeId, storeName, newStoreId, newName, reason));
    return 0;
}

const TableFunctionRegistrar kArchCopyStartNewSIDBStore({"zq_archCopyStartNewSIDBStore",
                                                         {"o_copyId", "o_SIDBStoreId", "o_SIDBStoreName",
                                                          "o_newSIDBStoreId", "o_newSIDBStoreName", "o_recopyPartialAF",
                                                          "o_sealedReason"},
                                                         {"copyId", "sealedReason", "SIDBStoreId"},
                                                         &startNewStore,
                                                         RoutineAccess::Writes});

} // namespace
} // namespace zqdb
