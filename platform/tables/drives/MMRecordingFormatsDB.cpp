/*
 * Reads recording formats: one by id, or the list of formats that a drive type or a drive pool can
 * use, found through the drive type to format mapping table. Both list readers clear their outputs
 * first. An empty result becomes success with the error reset, and any other failure returns -1.
 */
#include "tables/drives/MMRecordingFormatsDB.h"

int MMRecordingFormatsDB::getInfo(int recordingFormatId, MMRecordingFormats_t& row, DBtran* tran)
{
    static const char kOp[] = "MMRecordingFormatsDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("RecordingFormatId = %d", recordingFormatId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// Recording formats of a drive type.

int MMRecordingFormatsDB::getRecFmtsForDrvType(int driveTypeId, MMRecordingFormats_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMRecordingFormatsDB::getRecFmtsForDrvType";
    // Cleared first so that a failed filter or read leaves a null list and a count of 0 rather
    // than the caller's old values.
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
    // Only a missing row is forgiven; any other failure keeps its error and returns -1.
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    // No row is not a failure: the kept error is cleared, so the caller sees 0 with an empty list.
    resetError();
    return 0;
}

// Recording formats of a drive pool.

int MMRecordingFormatsDB::getRecFmtsForDrvPool(int drivePoolId, MMRecordingFormats_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMRecordingFormatsDB::getRecFmtsForDrvPool";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const MMRecordingFormats_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("RecordingFormatId");
    // Walks from the drive pool to its master pool, from the master pool to its drive type, and
    // from that type to its formats. For example, pool 5 with master pool 2 of drive type 7 yields
    // the formats mapped to type 7.
    int rc = st.setWhere("RecordingFormatId IN (SELECT f.RecordingFormatId FROM MMDriveTypeToRecFormat f "
                         "JOIN MMMasterPool m ON m.DriveTypeId = f.DriveTypeId "
                         "JOIN MMDrivePool p ON p.masterPoolId = m.MasterPoolId WHERE p.drivePoolId = %d)",
                         drivePoolId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readList(st, list, count, kOp) == 0)
        return 0;
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    resetError();
    return 0;
}
