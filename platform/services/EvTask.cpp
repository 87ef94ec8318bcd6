/*
 * Reads the task options and the restore task information of one job through row statements bound
 * to a local row buffer. Each read filters by the stored job id. Database code 100 (no row)
 * becomes either an empty result or the caller's return code. The constructors keep only the job
 * id.
 */
#include "services/EvTask.h"

#include "Db/Platform/EvRstTaskInfo.h"
#include "Db/Platform/EvTaskOption.h"
#include "tables/MMTableBase.h"

EvTask::EvTask(long long jobId, int taskId, DBtran* tran, bool readOnly) : m_jobId(jobId)
{
    (void)taskId;
    (void)tran;
    (void)readOnly;
}

int EvTask::getOptionString(int optionId, std::string& value, DBtran* tran)
{
    m_lastError.clear();
    EvTaskOption_t row;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("valueIndex");
    int rc = st.setWhere("jobId = %lld AND optionId = %d", m_jobId, optionId);
    if (rc == 0)
        rc = getOneRow(&st);
    // 100 means the option has no row, so the value is emptied and the read still counts as a
    // success.
    if (rc == 100) {
        value.clear();
        return 0;
    }
    if (rc != 0) {
        m_lastError = st.getErrorStr(rc);
        return rc;
    }
    // A null column text is read as empty.
    value = row.optionValue ? row.optionValue : "";
    return 0;
}

int EvTask::getOptionString(int optionId, std::list<std::string>& values, DBtran* tran)
{
    m_lastError.clear();
    EvTaskOption_t row;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("valueIndex");
    int rc = st.setWhere("jobId = %lld AND optionId = %d", m_jobId, optionId);
    if (rc != 0) {
        m_lastError = st.getErrorStr(rc);
        return rc;
    }
    // Rows are gathered in a local list first, so values stays untouched when a later row fails.
    // splice then moves them onto the end without copying.
    std::list<std::string> read;
    while ((rc = getNextRow(&st, nullptr)) == 0)
        read.emplace_back(row.optionValue ? row.optionValue : "");
    if (rc != 100) {
        m_lastError = st.getErrorStr(rc);
        return rc;
    }
    values.splice(values.end(), read);
    return 0;
}

EvRstTask::EvRstTask(long long jobId, int taskId, DBtran* tran, bool readOnly) : m_jobId(jobId)
{
    (void)taskId;
    (void)tran;
    (void)readOnly;
}

int EvRstTask::getAppTypeId(long long& appTypeId, DBtran* tran)
{
    EvRstTaskInfo_t row;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("jobId = %lld", m_jobId);
    if (rc == 0)
        rc = getOneRow(&st);
    if (rc != 0)
        return rc;
    appTypeId = row.appTypeId;
    return 0;
}
