/// @file
/// Task readers of a job: the options of its task, and the application type
/// of a restore job. They read what the job's task stored in the database
/// (tables EvTaskOption and EvRstTaskInfo).
#pragma once

#include "db/DBtable.h"

#include <list>
#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// The options of a job's task.
class EvTask {
public:
    /// jobId: the job; taskId, tran and readOnly are kept for the services'
    /// signature (reads run on the caller's thread without a transaction
    /// unless getOptionString is given one).
    EvTask(long long jobId, int taskId, DBtran* tran, bool readOnly);

    /// The text of task option optionId into value (its first text when it
    /// has several; empty when the task does not set it). 0 when read;
    /// otherwise the database code, value untouched.
    int getOptionString(int optionId, std::string& value, DBtran* tran);
    /// Every text of task option optionId, appended to values in their order
    /// (none when the task does not set it). 0 when read; otherwise the
    /// database code, values untouched.
    int getOptionString(int optionId, std::list<std::string>& values, DBtran* tran);
    /// The database's diagnostic of the last getOptionString that failed
    /// (empty after one that read).
    const char* getLastErrorText() const { return m_lastError.c_str(); }

private:
    long long m_jobId;
    std::string m_lastError;
};

/// The task reader of an administration job.
class EvAdmTask : public EvTask {
public:
    /// As EvTask (read-only).
    EvAdmTask(long long jobId, int taskId, DBtran* tran) : EvTask(jobId, taskId, tran, true) { }
};

/// What a restore job restores.
class EvRstTask {
public:
    /// jobId: the restore job; taskId, tran and readOnly are kept for the
    /// services' signature.
    EvRstTask(long long jobId, int taskId, DBtran* tran, bool readOnly);

    /// The application type of what the restore job restores. 0 when read;
    /// otherwise the database code (100: the job has no restore task), the
    /// value untouched.
    int getAppTypeId(long long& appTypeId, DBtran* tran);

private:
    long long m_jobId;
};

ZQMMDB_API_END
