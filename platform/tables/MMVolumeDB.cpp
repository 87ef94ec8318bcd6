#include "tables/MMVolumeDB.h"
#include "Db/Platform/MMMediaSide.h"
#include "Db/Tbl/MMMountPath.h"
#include "tables/MMMiscDB.h"

int MMVolumeDB::getStatusEvEventCode(VolumeFlags status) const
{
    const int s = static_cast<int>(status);
    if (s < VOLUME_STATUS_ACTIVE || s > VOLUME_STATUS_FOREIGN)
        return 0;
    return MM_VOLUME_STATUS_MSG_BASE + s;
}

// Volume records and the active-file counters of a volume.

int MMVolumeDB::getInfo(int volumeId, MMVolume_t& row, DBtran* tran)
{
    static const char kOp[] = "MMVolumeDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("VolumeId = %d", volumeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMVolumeDB::incrementActiveFiles(int volumeId, int numberOfFiles, DBtran* tran)
{
    static const char kOp[] = "MMVolumeDB::incrementActiveFiles";
    MMRowStatement st(zqRowLayout(static_cast<MMVolume_t*>(nullptr)), nullptr, tran);
    const int rc = st.setWhere("VolumeId = %d", volumeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return changedOrNoRow(st, st.rowUpdate("NumberOfActiveFiles = NumberOfActiveFiles + %d", numberOfFiles), kOp);
}

int MMVolumeDB::decrementActiveFiles(int volumeId, int numberOfFiles, int decrementValue, DBtran* tran)
{
    static const char kOp[] = "MMVolumeDB::decrementActiveFiles";
    MMRowStatement st(zqRowLayout(static_cast<MMVolume_t*>(nullptr)), nullptr, tran);
    int rc = st.setWhere("VolumeId = %d", volumeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (decrementValue >= 0)
        rc = st.rowUpdate("NumberOfActiveFiles = MAX(NumberOfActiveFiles - %d, 0), "
                          "LogicalBytesMB = MAX(LogicalBytesMB - %d, 0)",
                          numberOfFiles, decrementValue);
    else
        rc = st.rowUpdate("NumberOfActiveFiles = MAX(NumberOfActiveFiles - %d, 0)", numberOfFiles);
    return changedOrNoRow(st, rc, kOp);
}

// MMVolumeDB: volumes by the ids of another deployment domain, and the
// choice of a volume's current mount path by available space.
//
// Ids of another deployment domain: a volume id given in deployment domain 2
// (the local one) is the local id itself; in any other domain it is the id
// that the row keeps in origCCvolumeID, with that domain in origCCkelVaneID.

int MMVolumeDB::getInfoByOrigVolAndCCId(int volumeId, int kelVaneId, MMVolume_t& row, DBtran* tran)
{
    static const char kOp[] = "MMVolumeDB::getInfoByOrigVolAndCCId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("VolumeId");
    int rc = kelVaneId == MM_LOCAL_KELVANE_ID
        ? st.setWhere("VolumeId = %d", volumeId)
        : st.setWhere("origCCvolumeID = %d AND origCCkelVaneID = %d", volumeId, kelVaneId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMVolumeDB::transformMountPathIdForAvailSpace(int volumeId, int& oldMountPathId, int& newMountPathId,
                                                  long long& freeSpaceMB, DBtran* tran)
{
    static const char kOp[] = "MMVolumeDB::transformMountPathIdForAvailSpace";

    MMVolume_t volume;
    {
        MMRowStatement st(zqRowLayout(&volume), &volume, tran);
        int rc = st.setWhere("VolumeId = %d", volumeId);
        if (rc != 0)
            return whereFailed(st, rc, kOp);
        if (readOne(st, kOp) != 0)
            return -1;
    }

    // The mount path the volume is on now: its current one, else the one on
    // its media side.
    MMMountPath_t current;
    {
        MMRowStatement st(zqRowLayout(&current), &current, tran);
        st.setOrderBy("MountPathId");
        int rc = volume.CurrMountPathId > 0 ? st.setWhere("MountPathId = %d", volume.CurrMountPathId)
                                            : st.setWhere("MediaSideId = %d", volume.MediaSideId);
        if (rc != 0)
            return whereFailed(st, rc, kOp);
        if (readOne(st, kOp) != 0)
            return -1;
    }

    // Available space of a media side; -1 when the side has no row.
    auto spaceOf = [&](int mediaSideId, long long& space) -> int {
        MMMediaSide_t side;
        MMRowStatement st(zqRowLayout(&side), &side, tran);
        int rc = st.setWhere("MediaSideId = %d", mediaSideId);
        if (rc != 0)
            return whereFailed(st, rc, kOp);
        rc = getOneRow(&st);
        if (rc != 0 && rc != MM_DB_NO_ROW)
            return dbFailed(st, rc, kOp);
        space = rc == 0 ? side.sideCounter4 : -1;
        return 0;
    };

    int chosenId = current.MountPathId;
    long long chosenSpace = -1;
    if (spaceOf(current.MediaSideId, chosenSpace) != 0)
        return -1;
    const bool currentUsable = current.IsEnabled != 0 && current.IsOffline == 0;

    // The enabled, online mount path of the same library with the most
    // available space; the current one stays when it is usable and has as
    // much, and when there is no other.
    MMMountPath_t best;
    {
        MMRowStatement st(zqRowLayout(&best), &best, tran);
        st.setOrderBy("(SELECT s.sideCounter4 FROM MMMediaSide s WHERE s.MediaSideId = MMMountPath.MediaSideId) DESC,"
                      " MountPathId");
        int rc = st.setWhere("LibraryId = %d AND IsEnabled <> 0 AND IsOffline = 0", current.LibraryId);
        if (rc != 0)
            return whereFailed(st, rc, kOp);
        rc = getOneRow(&st);
        if (rc != 0 && rc != MM_DB_NO_ROW)
            return dbFailed(st, rc, kOp);
        if (rc == 0 && best.MountPathId != current.MountPathId) {
            long long bestSpace = -1;
            if (spaceOf(best.MediaSideId, bestSpace) != 0)
                return -1;
            if (!currentUsable || bestSpace > chosenSpace) {
                chosenId = best.MountPathId;
                chosenSpace = bestSpace;
            }
        }
    }

    if (chosenId != volume.CurrMountPathId) {
        MMRowStatement st(zqRowLayout(&volume), nullptr, tran);
        int rc = st.setWhere("VolumeId = %d", volume.VolumeId);
        if (rc == 0)
            rc = st.rowUpdate("CurrMountPathId = %d", chosenId);
        if (rc != 0)
            return dbFailed(st, rc, kOp);
    }

    oldMountPathId = volume.CurrMountPathId;
    newMountPathId = chosenId;
    freeSpaceMB = chosenSpace < 0 ? 0 : chosenSpace;
    return 0;
}

// Volumes of a medium.

int MMVolumeDB::getListByMid(int mediaId, MMVolume_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMVolumeDB::getListByMid";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<MMVolume_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("MediaSideId, VolumeId");
    int rc = st.setWhere("MediaId = %d", mediaId);
    return readListOrNone(st, rc, list, count, kOp);
}

int MMVolumeDB::getList(int libraryId, MMVolume_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(zqRowLayout(static_cast<const MMVolume_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("VolumeId");
    const int rc = st.setWhere("VolumeId IN (SELECT v.VolumeId FROM MMMedia m JOIN MMVolume v ON v.MediaId = m.MediaId "
                               "WHERE m.LibraryId = %d UNION SELECT v.VolumeId FROM MMMountPath p JOIN MMVolume v "
                               "ON v.MediaSideId = p.MediaSideId WHERE p.LibraryId = %d AND p.MediaSideId > 0)",
                               libraryId, libraryId);
    return readListOrNone(st, rc, list, count, "MMVolumeDB::getList");
}
