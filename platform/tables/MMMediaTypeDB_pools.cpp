// Media types of a drive pool.
#include "tables/MMMediaTypeDB.h"

int MMMediaTypeDB::getMedTypesForDrvPool(int drivePoolId, MMMediaType_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMMediaTypeDB::getMedTypesForDrvPool";
    // Cleared first, so every failing path leaves a null list and a count of 0.
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const MMMediaType_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("MediaTypeId");
    int rc = st.setWhere("MediaTypeId IN (SELECT t.MediaTypeId FROM MMDriveTypeToMediaType t "
                         "JOIN MMMasterPool m ON m.DriveTypeId = t.DriveTypeId "
                         "JOIN MMDrivePool p ON p.masterPoolId = m.MasterPoolId WHERE p.drivePoolId = %d)",
                         drivePoolId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // On error 100 (no type for the pool), resetError clears the kept error and the call returns 0
    // with the cleared outputs; other errors return -1.
    if (readList(st, list, count, kOp) == 0)
        return 0;
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    resetError();
    return 0;
}
