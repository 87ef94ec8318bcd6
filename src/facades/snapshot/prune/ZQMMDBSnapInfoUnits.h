// Units of work of the snapshot facade's dataset and replica group writers
// (ZQMMDBSnapInfoDataSets.cpp, ZQMMDBSnapInfoReplicaReservations.cpp): the
// start and commit of a ZqWriteTran with the facade's codes for their
// failures. On the caller's transaction both do nothing and succeed.
#pragma once

#include "facades/ZQMMDBSnapInfo.h"
#include "facades/ZqFacadeSupport.h"

namespace zqsnapunit {

// Starts an own transaction: 0; else 290 with the database's text appended
// to the facade's text and the line "Failed to start database
// transaction." (level 1), -1.
inline int start(ZQMMDBSnapInfo& facade, ZqWriteTran& unit, const char* tag, long long jobId)
{
    const int rc = unit.start();
    if (rc == 0)
        return 0;
    facade.setErrorCode(MM_ERR_TRAN_NOT_STARTED);
    facade.setErrorString(unit.get()->getErrorStr(rc));
    facade.getDebug()->DebugMM(1, 0, tag, jobId, -1, "Failed to start database transaction.");
    return -1;
}

// Commits an own transaction: 0; else (its work rolled back) 254 with the
// database's text appended and the line "Failed to commit database
// transaction." (level 1), -1.
inline int commit(ZQMMDBSnapInfo& facade, ZqWriteTran& unit, const char* tag, long long jobId)
{
    const int rc = unit.commit();
    if (rc == 0)
        return 0;
    facade.setErrorCode(MM_ERR_COMMIT);
    facade.setErrorString(unit.get()->getErrorStr(rc));
    facade.getDebug()->DebugMM(1, 0, tag, jobId, -1, "Failed to commit database transaction.");
    return -1;
}

} // namespace zqsnapunit
