// Volume records and the active-file counters of a volume.
#include "tables/MMVolumeDB.h"

namespace {

// 0 when the volume exists; else the table's error (no row: 100).
int requireVolume(MMRowStatement& st, int volumeId, int& count)
{
    // The filter stays on st, so the update the caller runs next on the same statement touches the
    // volume just counted.
    int rc = st.setWhere("VolumeId = %d", volumeId);
    if (rc != 0)
        return rc;
    int error = 0;
    // A negative count marks a failed count whose code comes back in error; a count of 0 is no
    // failure here, and the caller tells it apart by count.
    count = st.getRowsInTable(error, true);
    return count < 0 ? error : 0;
}

} // namespace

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
    int count = 0;
    int rc = requireVolume(st, volumeId, count);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    // Counting first lets a missing volume end as no row (getDBError() 100) rather than as an
    // update that changes nothing.
    if (count == 0)
        return noRow(kOp);
    // The sum is computed by the database inside the update, not read into this process and
    // written back.
    rc = st.rowUpdate("NumberOfActiveFiles = NumberOfActiveFiles + %d", numberOfFiles);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}

int MMVolumeDB::decrementActiveFiles(int volumeId, int numberOfFiles, int decrementValue, DBtran* tran)
{
    static const char kOp[] = "MMVolumeDB::decrementActiveFiles";
    MMRowStatement st(zqRowLayout(static_cast<MMVolume_t*>(nullptr)), nullptr, tran);
    int count = 0;
    int rc = requireVolume(st, volumeId, count);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    if (count == 0)
        return noRow(kOp);
    if (decrementValue >= 0)
        rc = st.rowUpdate("NumberOfActiveFiles = MAX(NumberOfActiveFiles - %d, 0), "
                          "LogicalBytesMB = MAX(LogicalBytesMB - %d, 0)",
                          numberOfFiles, decrementValue);
    else
        rc = st.rowUpdate("NumberOfActiveFiles = MAX(NumberOfActiveFiles - %d, 0)", numberOfFiles);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}
