/*
 * Reads, adds and deletes media group rows and moves a copy to a new drive pool and spare group.
 * Each read builds an MMRowStatement on the MMMediaGroup layout, with an optional filter and an
 * order by MediaGroupId, and hands it to an MMTableBase helper. That helper fills the result and
 * keeps any error on this object. Every method takes an optional DBtran, so calls can share one
 * transaction. replaceDrivePoolAndScratchIdForCopy is the only method that changes two tables:
 * MMMediaGroup first, then MMDataPath.
 */
#include "tables/media/MMMediaGroupDB.h"

#include "Db/Platform/MMDataPath.h"

namespace {

// The null typed pointer only picks the layout of MMMediaGroup_t. Statements that need no row
// buffer (lists, deletes, updates) use it.
const ZqRowLayout& groupLayout() { return zqRowLayout(static_cast<const MMMediaGroup_t*>(nullptr)); }

} // namespace

int MMMediaGroupDB::getInfoByVolId(int volumeId, MMMediaGroup_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMediaGroupDB::getInfoByVolId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // The subquery maps the volume to its group. For example, volume 7 with MediaGroupId 3 reads
    // group 3. A volume whose MediaGroupId matches no group gives no row, which readOne reports.
    int rc = st.setWhere("MediaGroupId IN (SELECT MediaGroupId FROM MMVolume WHERE VolumeId = %d)", volumeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMMediaGroupDB::getInfo(int mediaGroupId, MMMediaGroup_t& row, DBtran* tran)
{
    return readKeyedRow(zqRowLayout(&row), &row, "MediaGroupId", mediaGroupId, "MMMediaGroupDB::getInfo", tran);
}

int MMMediaGroupDB::getList(MMMediaGroup_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(groupLayout(), nullptr, tran);
    st.setOrderBy("MediaGroupId");
    // An rc of 0 means no filter was set, so every group is read.
    return readListOrNone(st, 0, list, count, "MMMediaGroupDB::getList");
}

int MMMediaGroupDB::getListByDrvPoolId(int drivePoolId, MMMediaGroup_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(groupLayout(), nullptr, tran);
    st.setOrderBy("MediaGroupId");
    // The setWhere result is not checked here; it goes on to readListOrNone, which reports a
    // failed filter.
    const int rc = st.setWhere("DrivePoolId = %d", drivePoolId);
    return readListOrNone(st, rc, list, count, "MMMediaGroupDB::getListByDrvPoolId");
}

int MMMediaGroupDB::getListByLibraryId(int libraryId, MMMediaGroup_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(groupLayout(), nullptr, tran);
    st.setOrderBy("MediaGroupId");
    const int rc = st.setWhere("LibraryId = %d", libraryId);
    return readListOrNone(st, rc, list, count, "MMMediaGroupDB::getListByLibraryId");
}

int MMMediaGroupDB::createMediaGroup(MMMediaGroup_t& row, int& mediaGroupId, DBtran* tran)
{
    // insertKeyedRow writes the new id back into row.MediaGroupId. mediaGroupId is written only
    // after a successful insert.
    if (insertKeyedRow(zqRowLayout(&row), &row, "MediaGroupId", "MMMediaGroupDB::createMediaGroup", tran) != 0)
        return -1;
    mediaGroupId = row.MediaGroupId;
    return 0;
}

int MMMediaGroupDB::deleteMediaGroup(int mediaGroupId, DBtran* tran)
{
    return deleteKeyedRow(groupLayout(), "MediaGroupId", mediaGroupId, "MMMediaGroupDB::deleteMediaGroup", tran);
}

int MMMediaGroupDB::replaceDrivePoolAndScratchIdForCopy(int copyId, int oldDrivePoolId, int newDrivePoolId,
                                                        int oldSpareGroupId, int newSpareGroupId, DBtran* tran)
{
    static const char kOp[] = "MMMediaGroupDB::replaceDrivePoolAndScratchIdForCopy";
    {
        MMRowStatement st(groupLayout(), nullptr, tran);
        int rc = st.setWhere("CopyId = %d AND DrivePoolId = %d AND SpareGroupId = %d", copyId, oldDrivePoolId,
                             oldSpareGroupId);
        if (rc != 0)
            return whereFailed(st, rc, kOp);
        // An update that matches no group still succeeds here, so a copy with no media groups on
        // the old pair is no failure.
        rc = st.rowUpdate("DrivePoolId = %d, SpareGroupId = %d", newDrivePoolId, newSpareGroupId);
        if (rc != 0)
            return dbFailed(st, rc, kOp);
    }
    // The second update applies the same old-to-new pair to the copy's data paths (MMDataPath).
    MMRowStatement st(zqRowLayout(static_cast<const MMDataPath_t*>(nullptr)), nullptr, tran);
    int rc =
        st.setWhere("copyId = %d AND drivePoolId = %d AND spareGroupId = %d", copyId, oldDrivePoolId, oldSpareGroupId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    rc = st.rowUpdate("drivePoolId = %d, spareGroupId = %d", newDrivePoolId, newSpareGroupId);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}
