/*
 * Reads and changes the data paths of storage policy copies. Single-row reads filter on copy,
 * pool, media agent or spare group and order by dataPathId, so readOne yields the lowest match;
 * list reads pass their filter result to readListOrNone. Flag changes use bit operations that keep
 * the other bits of dataPathFlag. doCopyFailover picks a new active path, moves the active bit
 * with two updates committed as one unit, and only then fills the caller's row. The column setters
 * share setColumn, which is keyed on dataPathId.
 */
#include "tables/media/MMDataPathDB.h"

#include "tables/MMKeyedInsert.h"

namespace {

// The layout is chosen by the pointer's type only and is used where no row buffer is bound.
const ZqRowLayout& dataPathLayout() { return zqRowLayout(static_cast<const MMDataPath_t*>(nullptr)); }

} // namespace

// ---------------------------------------------------------------- one data path

int MMDataPathDB::getInfo(int copyId, int drivePoolId, int hostClientId, int spareGroupId, MMDataPath_t& row,
                          DBtran* tran)
{
    static const char kOp[] = "MMDataPathDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // Ordering makes readOne return the lowest dataPathId when several paths share these four
    // keys.
    st.setOrderBy("dataPathId");
    int rc = st.setWhere("copyId = %d AND drivePoolId = %d AND hostClientId = %d AND spareGroupId = %d", copyId,
                         drivePoolId, hostClientId, spareGroupId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMDataPathDB::getInfoByDataPathId(int dataPathId, MMDataPath_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDataPathDB::getInfoByDataPathId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("dataPathId = %d", dataPathId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMDataPathDB::getInfoForLibraryBySpareGroupAndCopy(int copyId, int spareGroupId, MMDataPath_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDataPathDB::getInfoForLibraryBySpareGroupAndCopy";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("dataPathId");
    // There is no drive pool or media agent filter, so any path of the copy in that spare group
    // matches and the lowest id wins.
    int rc = st.setWhere("copyId = %d AND spareGroupId = %d", copyId, spareGroupId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMDataPathDB::getActiveCandidate(int copyId, MMDataPath_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDataPathDB::getActiveCandidate";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("dataPathId");
    // This is a bit test on the active flag. For example, dataPathFlag 6 (active and enabled)
    // matches and 5 does not.
    int rc = st.setWhere("copyId = %d AND (dataPathFlag & %d) <> 0", copyId, MM_DP_FLAG_ACTIVE);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMDataPathDB::getDefaultCandidate(int copyId, MMDataPath_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDataPathDB::getDefaultCandidate";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // The preferred bit (1, MM_DP_FLAG_PREFERRED) sorts first, then the id. For example, path 3
    // flagged 4 and path 8 flagged 5 give path 8.
    st.setOrderBy("(dataPathFlag & 1) DESC, dataPathId");
    int rc = st.setWhere("copyId = %d", copyId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMDataPathDB::getDataPathId(int copyId, int drivePoolId, int hostClientId, DBtran* tran)
{
    static const char kOp[] = "MMDataPathDB::getDataPathId";
    MMDataPath_t row;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("dataPathId");
    int rc = st.setWhere("copyId = %d AND drivePoolId = %d AND hostClientId = %d", copyId, drivePoolId, hostClientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // readOne has already set the error. -1 is the failure signal here because success returns the
    // id itself.
    if (readOne(st, kOp) != 0)
        return -1;
    return row.dataPathId;
}

// ---------------------------------------------------------------- changes

int MMDataPathDB::addCF(MMDataPath_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDataPathDB::addCF";
    // dataPathId is named as the key the table assigns; the new id comes back in row.dataPathId.
    MMKeyedInsert st(zqRowLayout(&row), &row, "dataPathId", tran);
    const int rc = st.rowInsert(true);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}

int MMDataPathDB::removeCF(int copyId, int drivePoolId, int hostClientId, int spareGroupId, DBtran* tran)
{
    static const char kOp[] = "MMDataPathDB::removeCF";
    MMRowStatement st(dataPathLayout(), nullptr, tran);
    int rc = st.setWhere("copyId = %d AND drivePoolId = %d AND hostClientId = %d AND spareGroupId = %d", copyId,
                         drivePoolId, hostClientId, spareGroupId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // rowDelete returns 0 when nothing matches, and removes every row when several share the four
    // keys.
    rc = st.rowDelete();
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}

int MMDataPathDB::deleteByCopyId(int copyId, DBtran* tran)
{
    static const char kOp[] = "MMDataPathDB::deleteByCopyId";
    MMRowStatement st(dataPathLayout(), nullptr, tran);
    int rc = st.setWhere("copyId = %d", copyId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    rc = st.rowDelete();
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}

int MMDataPathDB::updateCF(const MMDataPath_t& row, int dataPathFlag, DBtran* tran)
{
    static const char kOp[] = "MMDataPathDB::updateCF";
    MMRowStatement st(dataPathLayout(), nullptr, tran);
    // A positive id takes precedence over the four keys. For example, dataPathId 12 updates only
    // path 12 whatever row.copyId holds, while 0 falls back to copy, pool, agent and spare group.
    int rc = row.dataPathId > 0
        ? st.setWhere("dataPathId = %d", row.dataPathId)
        : st.setWhere("copyId = %d AND drivePoolId = %d AND hostClientId = %d AND spareGroupId = %d", row.copyId,
                      row.drivePoolId, row.hostClientId, row.spareGroupId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // changedOrNoRow turns an update that touched nothing into database error 100.
    return changedOrNoRow(st, st.rowUpdate("dataPathFlag = %d", dataPathFlag), kOp);
}

int MMDataPathDB::updateCFSpareGroupId(int copyId, int oldSpareGroupId, int newSpareGroupId, DBtran* tran)
{
    static const char kOp[] = "MMDataPathDB::updateCFSpareGroupId";
    MMRowStatement st(dataPathLayout(), nullptr, tran);
    int rc = st.setWhere("copyId = %d AND spareGroupId = %d", copyId, oldSpareGroupId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // This is a plain rowUpdate rather than changedOrNoRow, so a copy with no paths in the old
    // spare group returns 0.
    rc = st.rowUpdate("spareGroupId = %d", newSpareGroupId);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}

int MMDataPathDB::updateCFSpareGroupIdByDPId(int dataPathId, int spareGroupId, DBtran* tran)
{
    return setColumn(dataPathId, "spareGroupId", spareGroupId, tran, "MMDataPathDB::updateCFSpareGroupIdByDPId");
}

int MMDataPathDB::doCopyFailover(int copyId, int failedDrivePoolId, MMDataPath_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDataPathDB::doCopyFailover";
    // A unit of its own: inside the caller's transaction (tran, or one open
    // on the thread) a savepoint, whose failure undoes this failover only and
    // leaves the caller's transaction alive; else a transaction of its own.
    // A failure below rolls it back as own goes.
    DBtran own(false);
    // The unit must start before any statement, so every read and update below runs on own rather
    // than on tran.
    if (const int rc = own.startUnit(tran); rc != 0)
        return unitFailed(own, rc, kOp);
    DBtran* unit = &own;

    MMDataPath_t chosen;
    {
        MMRowStatement st(zqRowLayout(&chosen), &chosen, unit);
        st.setOrderBy("(dataPathFlag & 1) DESC, dataPathId");
        // A candidate must be enabled, not already active, and off the failed pool unless
        // failedDrivePoolId is 0 or less. With no candidate, readOne's error 100 and -1 come back
        // before any update.
        int rc = st.setWhere("copyId = %d AND (dataPathFlag & %d) <> 0 AND (dataPathFlag & %d) = 0 "
                             "AND (%d <= 0 OR drivePoolId <> %d)",
                             copyId, MM_DP_FLAG_ENABLED, MM_DP_FLAG_ACTIVE, failedDrivePoolId, failedDrivePoolId);
        if (rc != 0)
            return whereFailed(st, rc, kOp);
        if (readOne(st, kOp) != 0)
            return -1;
    }
    {
        MMRowStatement st(dataPathLayout(), nullptr, unit);
        // The active bit is cleared on every other path of the copy first, keeping their other
        // bits; for example, flag 6 becomes 4. A copy whose only path is the chosen one updates
        // nothing and goes on.
        int rc = st.setWhere("copyId = %d AND dataPathId <> %d", copyId, chosen.dataPathId);
        if (rc == 0)
            rc = st.rowUpdate("dataPathFlag = dataPathFlag & ~%d", MM_DP_FLAG_ACTIVE);
        if (rc != 0)
            return dbFailed(st, rc, kOp);
        // The same statement is re-filtered to the chosen path and sets its active bit. Once both
        // updates succeed, the chosen path is the copy's only active one.
        rc = st.setWhere("dataPathId = %d", chosen.dataPathId);
        if (rc == 0)
            rc = st.rowUpdate("dataPathFlag = dataPathFlag | %d", MM_DP_FLAG_ACTIVE);
        if (rc != 0)
            return dbFailed(st, rc, kOp);
    }
    // row is written only after the commit succeeds, so a failed unit leaves the caller's row as
    // it was.
    if (const int rc = own.commitTran(); rc != 0)
        return unitFailed(own, rc, kOp);
    // chosen was read before the updates, so its flag gets the active bit here to match the stored
    // row; for example, 5 becomes 7.
    chosen.dataPathFlag |= MM_DP_FLAG_ACTIVE;
    mmMoveRowFields(dataPathLayout(), &row, &chosen);
    return 0;
}

int MMDataPathDB::setColumn(int dataPathId, const char* column, int value, DBtran* tran, const char* operation)
{
    // Each setter makes one keyed update of a single int column and passes its own public name as
    // the operation for the error text.
    return setColumnByKey(dataPathLayout(), "dataPathId", dataPathId, column, value, operation, tran);
}

int MMDataPathDB::setHardwareCompression(int dataPathId, bool on, DBtran* tran)
{
    return setColumn(dataPathId, "hwCompression", on ? 1 : 0, tran, "MMDataPathDB::setHardwareCompression");
}

int MMDataPathDB::setFlushBlockSizeKB(int dataPathId, int blockSizeKB, DBtran* tran)
{
    return setColumn(dataPathId, "blockSizeKB", blockSizeKB, tran, "MMDataPathDB::setFlushBlockSizeKB");
}

int MMDataPathDB::setChunkSizeMB(int dataPathId, int chunkSizeMB, DBtran* tran)
{
    return setColumn(dataPathId, "chunkSizeMB", chunkSizeMB, tran, "MMDataPathDB::setChunkSizeMB");
}

int MMDataPathDB::setUseHardwareEncryption(int dataPathId, int value, DBtran* tran)
{
    return setColumn(dataPathId, "hwEncryption", value, tran, "MMDataPathDB::setUseHardwareEncryption");
}

// ---------------------------------------------------------------- lists

int MMDataPathDB::getCopyFailoverListCount(int copyId, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDataPathDB::getCopyFailoverListCount";
    MMRowStatement st(dataPathLayout(), nullptr, tran);
    int rc = st.setWhere("copyId = %d", copyId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // This counts every path of the copy whatever its flags, enabled or not.
    return countRows(st, count, kOp);
}

int MMDataPathDB::getListByCopy(int copyId, MMDataPath_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDataPathDB::getListByCopy";
    MMRowStatement st(dataPathLayout(), nullptr, tran);
    st.setOrderBy("dataPathId");
    const int rc = st.setWhere("copyId = %d", copyId);
    // The setWhere result is passed to readListOrNone, which handles a failed filter itself.
    return readListOrNone(st, rc, list, count, kOp);
}

int MMDataPathDB::getListByHostClientId(int hostClientId, MMDataPath_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDataPathDB::getListByHostClientId";
    MMRowStatement st(dataPathLayout(), nullptr, tran);
    st.setOrderBy("dataPathId");
    const int rc = st.setWhere("hostClientId = %d", hostClientId);
    return readListOrNone(st, rc, list, count, kOp);
}

int MMDataPathDB::getListOfEnabledByCopy(int copyId, MMDataPath_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDataPathDB::getListOfEnabledByCopy";
    MMRowStatement st(dataPathLayout(), nullptr, tran);
    st.setOrderBy("dataPathId");
    // Enabled is tested by bit, so paths flagged 4, 5 or 6 all match.
    const int rc = st.setWhere("copyId = %d AND (dataPathFlag & %d) <> 0", copyId, MM_DP_FLAG_ENABLED);
    return readListOrNone(st, rc, list, count, kOp);
}

int MMDataPathDB::getListOfEnabledByCopyAndClient(int copyId, int hostClientId, MMDataPath_t*& list, int& count,
                                                  DBtran* tran)
{
    static const char kOp[] = "MMDataPathDB::getListOfEnabledByCopyAndClient";
    MMRowStatement st(dataPathLayout(), nullptr, tran);
    st.setOrderBy("dataPathId");
    const int rc = st.setWhere("copyId = %d AND hostClientId = %d AND (dataPathFlag & %d) <> 0", copyId, hostClientId,
                               MM_DP_FLAG_ENABLED);
    return readListOrNone(st, rc, list, count, kOp);
}
