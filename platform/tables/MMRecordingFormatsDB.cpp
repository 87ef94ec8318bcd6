#include "tables/MMRecordingFormatsDB.h"

int MMRecordingFormatsDB::getInfo(int recordingFormatId, MMRecordingFormats_t& row, DBtran* tran)
{
    static const char kOp[] = "MMRecordingFormatsDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("RecordingFormatId = %d", recordingFormatId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
