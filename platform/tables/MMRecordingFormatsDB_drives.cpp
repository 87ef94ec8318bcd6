// Recording formats of a drive type.
#include "tables/MMRecordingFormatsDB.h"

int MMRecordingFormatsDB::getRecFmtsForDrvType(int driveTypeId, MMRecordingFormats_t*& list, int& count,
                                              DBtran* tran)
{
    static const char kOp[] = "MMRecordingFormatsDB::getRecFmtsForDrvType";
    // Clearing the outputs first means a setWhere failure returns with a null list and a count of
    // 0.
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const MMRecordingFormats_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("RecordingFormatId");
    int rc = st.setWhere("RecordingFormatId IN "
                         "(SELECT RecordingFormatId FROM MMDriveTypeToRecFormat WHERE DriveTypeId = %d)",
                         driveTypeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readList(st, list, count, kOp) == 0)
        return 0;
    // Only the no-row outcome becomes success; any other read failure keeps its error and returns
    // -1.
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    // The no-row error left by the read is cleared so that it does not stay behind a 0 result.
    resetError();
    return 0;
}
