// Snapshot facade: whether a job still runs, whether the site is
// multi-tenant, and the client access control that a snapshot service
// updates for a job.
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/App_UpdateClientAccessControl.h"
#include "Db/Tbl/JMJobInfo.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "tables/MMConfigsDB.h"
#include "tables/MMMiscDB.h"

#include <cstdint>
#include <cstdio>

namespace {

const char kSource[] = "ZQMMDBSnapInfoAccessControl.cpp";
const char kAccessTag[] = "UpdateClientAccessControl";
const char kMultiSiteTag[] = "ZQMMDBSnapInfo::IsMultiSiteEnabled";

constexpr int kJobRunning = 1;
constexpr int kJobWaiting = 3;

// Whether job jobId (this deployment) runs or waits, into running: 0, also
// for no job row (false); -1 when the id is wider than the job table's 32
// bits (103) or the read failed (259), the failure in the facade.
int readJobRunning(ZQMMDBSnapInfo& facade, long long jobId, bool& running)
{
    running = false;
    // The job table's id is a 32-bit number: a wider one names no job of it.
    if (zqRefuseWideId(facade, jobId, "job id"))
        return -1;
    JMJobInfo job(nullptr);
    int rc = job.setWhere("jobId = %lld AND kelVaneId = %d", static_cast<long long>(jobId), MM_LOCAL_KELVANE_ID);
    if (rc == 0)
        rc = getOneRow(&job);
    if (rc == MM_DB_NO_ROW)
        return 0;
    if (rc != 0)
        return zqFetchFailed(facade, job, rc);
    const int state = job.getDataPtr()->state;
    running = state == kJobRunning || state == kJobWaiting;
    return 0;
}

} // namespace

bool ZQMMDBSnapInfo::isJobRunning(long long jobId)
{
    bool running = false;
    readJobRunning(*this, jobId, running);
    return running;
}

bool ZQMMDBSnapInfo::IsMultiSiteEnabled()
{
    bool enabled = false;
    zqsnap::readMultiSite(*this, enabled);
    return enabled;
}

int zqsnap::readMultiSite(ZQMMDBSnapInfo& facade, bool& enabled)
{
    enabled = false;
    MMDebug debug;
    MMConfigsDB configs(debug);
    int value = 0;
    if (configs.getConfigParamValue("MMS2_CONFIG_SNAP_MULTI_TENANT_SITE", value) != 0) {
        if (configs.getDBError() == MM_DB_NO_ROW)
            return 0;
        // A setting that could not be read is no setting that is missing.
        zqPassError(facade, configs);
        ZQSnapInfoAccess::debug(facade)->Error(kMultiSiteTag,
                                               "Failed to read the multi-site setting due to error[%d:%s]",
                                               facade.m_errorCode, facade.m_errorString);
        return -1;
    }
    enabled = value == 1;
    if (enabled)
        debug.DebugMM(5, 0, kMultiSiteTag, ZQMMDBbase::kConsoleJobId, -1, "MultiSite enabled [%s]", "true");
    return 0;
}

bool ZQMMDBSnapInfo::UpdateClientAccessControl(unsigned long long privilegedClientId, unsigned long long accessClientId,
                                               long long runningJobId, bool checkJob, DBtran* tran)
{
    if (zqRefuseWideId(*this, privilegedClientId, "privileged client id") ||
        zqRefuseWideId(*this, accessClientId, "access client id") ||
        (checkJob && zqRefuseWideId(*this, runningJobId, "running job id"))) {
        m_pDebug->Error(kAccessTag, ":%s:%d: %s", kSource, __LINE__, m_errorString);
        return false;
    }
    App_UpdateClientAccessControl st(tran);
    bool running = false;
    if (checkJob && readJobRunning(*this, runningJobId, running) != 0) {
        m_pDebug->Error(kAccessTag, ":%s:%d: The state of running job id [%lld] could not be read: %s", kSource,
                        __LINE__, runningJobId, m_errorString);
        return false;
    }
    if (checkJob && !running) {
        // A job that does not run or wait (or no such job) cannot be given
        // for the access control: 103 with a text naming it.
        char detail[128] = {};
        std::snprintf(detail, sizeof detail, "running job id [%lld] is not a job that runs or waits", runningJobId);
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, detail);
        m_pDebug->Error(kAccessTag,
                        ":%s:%d: Running job id [%lld] passed in the metadata is not in running/waiting state", kSource,
                        __LINE__, runningJobId);
        return false;
    }
    st.setValues(static_cast<int>(privilegedClientId), static_cast<int>(accessClientId));
    const int rc = getOneRow(&st, false, -1, 0);
    if (rc == 0 || rc == 100)
        return true;
    zqFetchFailed(*this, st, rc);
    m_pDebug->Error(kAccessTag,
                    ":%s:%d: Error while running the App_UpdateClientAccessControl procedure ,  priveleged client id "
                    "[%llu], access client id [%llu] . DB Err [%s]",
                    kSource, __LINE__, privilegedClientId, accessClientId, st.getErrorStr(rc));
    return false;
}
