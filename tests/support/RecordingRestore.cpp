/*
 * Stands in for the restore interface. Each of the four calls copies its inputs into a
 * RecordedRestoreCall, appends it to a list under the mutex, and answers with the result field set
 * for that call. Construction installs the recorder as the link and keeps the one it replaced.
 * Destruction puts that one back, so recorders nested on the stack unwind in reverse order.
 */
#include "support/RecordingRestore.h"

RecordingRestore::RecordingRestore() : m_previous(zqSetRestoreLink(this)) { }

RecordingRestore::~RecordingRestore() { zqSetRestoreLink(m_previous); }

long long RecordingRestore::initialize(const ZYSDKInitRecord& init)
{
    RecordedRestoreCall c;
    c.call = "init";
    c.hubHostName = init.hubHostName;
    c.initFlag3 = init.flag3;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(c);
    return initResult;
}

long long RecordingRestore::login(const ZYSDKLoginRecord& login, ZYSDKLoginReply&)
{
    RecordedRestoreCall c;
    c.call = "login";
    c.userName = login.userName;
    c.password = login.password;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(c);
    return loginResult;
}

long long RecordingRestore::restore(const ZYSDKRestoreRecord& r, ZYSDKRestoreResult& result)
{
    RecordedRestoreCall c;
    c.call = "restore";
    c.clientId = r.clientId;
    c.mode = r.mode;
    c.sourcePaths = r.sourcePaths;
    c.options = r.options;
    c.appTypeId = r.appTypeId;
    c.appTypeName = r.appTypeName;
    c.backupSetId = r.backupSetId;
    c.backupSetName = r.backupSetName;
    c.startTime = r.times[0].time;
    c.endTime = r.times[1].time;
    c.digits = r.digits;
    c.additionalText = r.additionalText;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(c);
    // The job id is handed back only on success: with restoreResult 0 and jobId 1000, result.jobId
    // becomes 1000, while any other result leaves result untouched.
    if (restoreResult == 0)
        result.jobId = jobId;
    return restoreResult;
}

long long RecordingRestore::deInitialize()
{
    RecordedRestoreCall c;
    c.call = "deinit";
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(c);
    return deInitResult;
}

std::vector<RecordedRestoreCall> RecordingRestore::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::string RecordingRestore::sequence() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string s;
    for (const RecordedRestoreCall& c : m_calls)
        s += (s.empty() ? "" : ",") + c.call;
    return s;
}
