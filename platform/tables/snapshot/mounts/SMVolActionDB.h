/// \file
/// Volume actions: the pending action of a job on a snapshot volume (table
/// SMVolAction).
#pragma once

#include "Db/Platform/SMVolAction.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the actions of jobs on snapshot volumes (SMVolAction).
/// Results as SMTableBase says: 0, or -1 with the error kept here (getDBError()
/// 100 for no row).
class SMVolActionDB : public SMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit SMVolActionDB(MMDebug& debug) : SMTableBase(debug) { }

    /// The actions of job jobId on volume volumeId, ascending by id; none is
    /// success with a null list and 0.
    int getListByVolJob(int volumeId, int jobId, SMVolAction_t*& list, int& count, DBtran* tran = nullptr);
    /// Adds the row as a new action; the table gives the id (into the row and
    /// newId). 0, or -1 on a database failure.
    int addVolAction(SMVolAction_t& row, int& newId, DBtran* tran = nullptr);
    /// Sets the status (ActionStatus) of the actions of job jobId on volume
    /// volumeId, in one statement: 0; -1 with database error 100 when there
    /// is none.
    int updateActionStatus(int jobId, int volumeId, int status, DBtran* tran = nullptr);
    /// Deletes the actions of job jobId on volume volumeId; none is no
    /// failure.
    int deleteVolAction(int jobId, int volumeId, DBtran* tran = nullptr);
};

ZQMMDB_API_END
