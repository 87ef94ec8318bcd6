// Snapshot facade: space of a job's host volumes
// (MM_SMGetHostVolumeSizeDetails).
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMGetHostVolumeSizeDetails.h"
#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"

#include <cstdio>

namespace {

const char kSizeTag[] = "ZQMMDBSnapInfo::getHostVolumeSizeDetails";

} // namespace

int ZQMMDBSnapInfo::getHostVolumeSizeDetails(long long jobId, int, unsigned long long& totalSpace,
                                             unsigned long long& usedSpace, std::string& errorText, DBtran* tran)
{
    MM_SMGetHostVolumeSizeDetails st(tran);
    usedSpace = 0;
    totalSpace = 0;
    // The call's outcome alone is in the error state: it starts clean, so
    // a success leaves no earlier failure's code, text or flag beside its 0.
    resetError();
    m_pDebug->DebugMM(3, 0, kSizeTag, jobId, -1, "Fetching host volume size details for JobId[%lld]", jobId);
    // The procedure takes the job id in 32 bits: a wider one is refused.
    if (zqRefuseWideId(*this, jobId, "job id")) {
        errorText = m_errorString;
        m_pDebug->DebugMM(1, 0, kSizeTag, jobId, -1, "%s", m_errorString);
        return m_errorCode;
    }
    st.setValues(static_cast<int>(jobId), 0, 0, "");
    const int rc = getOneRow(&st, false, -1, 0);
    setErrorCode(rc);
    // A failure leaves its code with a text saying what failed.
    char text[MMS2_ERROR_TEXT_SIZE] = {};
    if (rc != 0) {
        std::snprintf(text, sizeof text, "Failed to get host volume size details with error[%d:%s]", rc,
                      st.getErrorStr(rc));
        setErrorString(text);
        m_pDebug->DebugMM(1, 0, kSizeTag, jobId, -1, "%s", text);
        return m_errorCode;
    }
    const MM_SMGetHostVolumeSizeDetails_t& row = *st.getDataPtr();
    setErrorCode(row.o_errCode);
    if (row.o_errCode < 1) {
        totalSpace = static_cast<unsigned long long>(row.o_totalSpace);
        usedSpace = static_cast<unsigned long long>(row.o_usedSpace);
    } else {
        errorText = row.o_errMsg;
        std::snprintf(text, sizeof text, "Failed to get host volume size details with error[%d:%s]", row.o_errCode,
                      errorText.c_str());
        setErrorString(text);
        m_pDebug->DebugMM(1, 0, kSizeTag, jobId, -1, "%s", text);
    }
    return m_errorCode;
}
