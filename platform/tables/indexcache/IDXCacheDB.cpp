/*
 * Implements the IdxCache table class on the MMTableBase helpers. Each method names the IdxCache
 * row layout and the idxCacheId key, then hands the work to a shared insert, read, list, delete,
 * column-set or keyed-update helper, passing its own operation name for error reports. Single
 * columns go through setColumnByKey, and paired columns go through updateKeyedRow with a rowUpdate
 * callback. The two methods that hand a figure back (disk usage and last update time) write first,
 * then read the row again with getInfo in the same transaction, so the caller gets the stored
 * value.
 */
#include "tables/indexcache/IDXCacheDB.h"

#include "sys/ZqString.h"

#include <ctime>

namespace {

// The layout is fetched through a typed null pointer, so the row type alone selects it and no row
// object is built.
const ZqRowLayout& cacheLayout() { return zqRowLayout(static_cast<const IdxCache_t*>(nullptr)); }

// The current time in seconds, as the 32-bit times of the index tables.
int nowSeconds() { return static_cast<int>(std::time(nullptr)); }

} // namespace

int IDXCacheDB::addIDXCache(IdxCache_t& row, int& idxCacheId, DBtran* tran)
{
    // The id is copied out only after a successful insert; a failed insert leaves idxCacheId as it
    // was.
    if (insertKeyedRow(cacheLayout(), &row, "idxCacheId", "IDXCacheDB::addIDXCache", tran) != 0)
        return -1;
    idxCacheId = row.idxCacheId;
    return 0;
}

int IDXCacheDB::getInfo(int idxCacheId, IdxCache_t& row, DBtran* tran)
{
    return readKeyedRow(cacheLayout(), &row, "idxCacheId", idxCacheId, "IDXCacheDB::getInfo", tran);
}

int IDXCacheDB::getListOfIndexCacheForPool(int idxPoolId, IdxCache_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(cacheLayout(), nullptr, tran);
    st.setOrderBy("idxCacheId");
    // The setWhere result is not checked here; it is handed to readListOrNone together with the
    // statement.
    const int rc = st.setWhere("idxPoolId = %d", idxPoolId);
    return readListOrNone(st, rc, list, count, "IDXCacheDB::getListOfIndexCacheForPool");
}

int IDXCacheDB::getListByIds(const std::vector<long long>& ids, const MMColumns& columns,
                             const std::function<void(const IdxCache_t&)>& each, DBtran* tran)
{
    // The column set is passed through, so only the columns named in columns are read; the pool
    // version takes no column set.
    return readEachByKeys<IdxCache_t>(columns, "idxCacheId", ids, each, "IDXCacheDB::getListByIds", tran);
}

int IDXCacheDB::removeIDXCache(int idxCacheId, DBtran* tran)
{
    return deleteKeyedRow(cacheLayout(), "idxCacheId", idxCacheId, "IDXCacheDB::removeIDXCache", tran);
}

int IDXCacheDB::setCacheName(int idxCacheId, const char* cacheName, DBtran* tran)
{
    static const char kOp[] = "IDXCacheDB::setCacheName";
    if (cacheName == nullptr)
        return badArgument(kOp, "no cache name given");
    // The scratch row gives zqstrcpy a target of the column's own width, so a longer name is cut
    // before it is written.
    IdxCache_t cut; // the width of the column
    zqstrcpy(cut.cacheName, cacheName);
    return setColumnByKey(cacheLayout(), "idxCacheId", idxCacheId, "cacheName", cut.cacheName, kOp, tran);
}

int IDXCacheDB::setEnableDisable(int idxCacheId, int enabled, DBtran* tran)
{
    return setColumnByKey(cacheLayout(), "idxCacheId", idxCacheId, "enabled", enabled, "IDXCacheDB::setEnableDisable",
                          tran);
}

int IDXCacheDB::setSoftState(int idxCacheId, char softState, int offlineReason, DBtran* tran)
{
    return updateKeyedRow(
        cacheLayout(), "idxCacheId", idxCacheId, "IDXCacheDB::setSoftState", tran, [&](MMRowStatement& st) {
            // softState is widened to int for the %d format, and both columns change in one
            // statement, so the state and its reason are written together.
            return st.rowUpdate("softState = %d, offlineReason = %d", static_cast<int>(softState), offlineReason);
        });
}

int IDXCacheDB::setFillUpOrder(int idxCacheId, int fillUpOrder, DBtran* tran)
{
    return setColumnByKey(cacheLayout(), "idxCacheId", idxCacheId, "fillUpOrder", fillUpOrder,
                          "IDXCacheDB::setFillUpOrder", tran);
}

int IDXCacheDB::setAgeingDiskSpacePercentage(int idxCacheId, int percentage, DBtran* tran)
{
    return setColumnByKey(cacheLayout(), "idxCacheId", idxCacheId, "ageingDiskSpacePercentage", percentage,
                          "IDXCacheDB::setAgeingDiskSpacePercentage", tran);
}

int IDXCacheDB::updateDiskSpeed(int idxCacheId, int readSpeed, int writeSpeed, DBtran* tran)
{
    return updateKeyedRow(cacheLayout(), "idxCacheId", idxCacheId, "IDXCacheDB::updateDiskSpeed", tran,
                          [&](MMRowStatement& st) {
                              return st.rowUpdate("diskReadSpeed = %d, diskWriteSpeed = %d", readSpeed, writeSpeed);
                          });
}

int IDXCacheDB::updateIndexTotalCapacity(int idxCacheId, int totalCapacity, DBtran* tran)
{
    return setColumnByKey(cacheLayout(), "idxCacheId", idxCacheId, "totalCapacity", totalCapacity,
                          "IDXCacheDB::updateIndexTotalCapacity", tran);
}

int IDXCacheDB::setFreeDiskSpaceMB(int idxCacheId, int freeDiskSpaceMB, DBtran* tran)
{
    return setColumnByKey(cacheLayout(), "idxCacheId", idxCacheId, "freeDiskSpaceMB", freeDiskSpaceMB,
                          "IDXCacheDB::setFreeDiskSpaceMB", tran);
}

int IDXCacheDB::setIndexCacheDiskUsageMB(int idxCacheId, int diskUsageMB, int& otherDataMB, DBtran* tran)
{
    static const char kOp[] = "IDXCacheDB::setIndexCacheDiskUsageMB";
    // A failed write returns -1 before the read, and otherDataMB is left unchanged.
    if (setColumnByKey(cacheLayout(), "idxCacheId", idxCacheId, "diskUsageMB", diskUsageMB, kOp, tran) != 0)
        return -1;
    IdxCache_t row;
    // The read runs in the same transaction as the write, so otherDataMB comes from the row that
    // was just updated.
    if (getInfo(idxCacheId, row, tran) != 0)
        return -1;
    otherDataMB = row.otherDataMB;
    return 0;
}

int IDXCacheDB::updateLastUpdateTime(int idxCacheId, int idxAccessPathId, int& timestamp, DBtran* tran)
{
    static const char kOp[] = "IDXCacheDB::updateLastUpdateTime";
    (void)idxAccessPathId;
    const int rc = updateKeyedRow(cacheLayout(), "idxCacheId", idxCacheId, kOp, tran, [&](MMRowStatement& st) {
        // The database computes the new time. For example, stored 1000 and now 900 gives MAX(900,
        // 1001) = 1001. A NULL stored time gives MAX(now, 1) = now. A stored 2147483647 is first
        // capped to 2147483646, so adding 1 stays within int range.
        return st.rowUpdate("lastUpdateTime = MAX(%d, MIN(IFNULL(lastUpdateTime, 0), 2147483646) + 1)", nowSeconds());
    });
    // A failed update returns its own code and skips the read, leaving timestamp unchanged.
    if (rc != 0)
        return rc;
    IdxCache_t row;
    // The value is read back because it was chosen in SQL, not here.
    if (getInfo(idxCacheId, row, tran) != 0)
        return -1;
    timestamp = row.lastUpdateTime;
    return 0;
}

int IDXCacheDB::setLastUpdateTime(int idxCacheId, int idxAccessPathId, int timestamp, DBtran* tran)
{
    (void)idxAccessPathId;
    return setColumnByKey(cacheLayout(), "idxCacheId", idxCacheId, "lastUpdateTime", timestamp,
                          "IDXCacheDB::setLastUpdateTime", tran);
}
