/*
 * Reads recording formats from their table: one format by id into the caller's row, or the list of
 * formats for a drive type or a drive pool. Each read goes through an MMRowStatement whose WHERE
 * is built here. The list reads bind no row and limit the formats with a subquery on
 * MMDriveTypeToRecFormat. For a pool, that subquery is joined through the pool's master pool to
 * its drive type. readListOrNone then turns the statement's outcome into the list and count.
 */
#include "tables/MMRecordingFormatsDB.h"

int MMRecordingFormatsDB::getInfo(int recordingFormatId, MMRecordingFormats_t& row, DBtran* tran)
{
    static const char kOp[] = "MMRecordingFormatsDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // A missing id is reported by readOne through noRow, as -1 with the no-row code.
    int rc = st.setWhere("RecordingFormatId = %d", recordingFormatId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// Recording formats of a drive type.

int MMRecordingFormatsDB::getRecFmtsForDrvType(int driveTypeId, MMRecordingFormats_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMRecordingFormatsDB::getRecFmtsForDrvType";
    // No caller row is bound, since a list has no single row to fetch into.
    MMRowStatement st(zqRowLayout(static_cast<const MMRecordingFormats_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("RecordingFormatId");
    const int rc = st.setWhere("RecordingFormatId IN "
                               "(SELECT RecordingFormatId FROM MMDriveTypeToRecFormat WHERE DriveTypeId = %d)",
                               driveTypeId);
    // The setWhere result is not checked here; it is handed to readListOrNone along with the
    // statement.
    return readListOrNone(st, rc, list, count, kOp);
}

// Recording formats of a drive pool.

int MMRecordingFormatsDB::getRecFmtsForDrvPool(int drivePoolId, MMRecordingFormats_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMRecordingFormatsDB::getRecFmtsForDrvPool";
    MMRowStatement st(zqRowLayout(static_cast<const MMRecordingFormats_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("RecordingFormatId");
    // The chain runs from drive pool to master pool, from master pool to drive type, and from
    // drive type to its formats, so a pool gets the formats of its master pool's drive type.
    const int rc = st.setWhere("RecordingFormatId IN (SELECT f.RecordingFormatId FROM MMDriveTypeToRecFormat f "
                               "JOIN MMMasterPool m ON m.DriveTypeId = f.DriveTypeId "
                               "JOIN MMDrivePool p ON p.masterPoolId = m.MasterPoolId WHERE p.drivePoolId = %d)",
                               drivePoolId);
    return readListOrNone(st, rc, list, count, kOp);
}
