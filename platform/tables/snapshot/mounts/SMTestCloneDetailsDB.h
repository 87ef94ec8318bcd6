/// \file
/// Test clones of mount jobs (table SMTestCloneDetails).
#pragma once

#include "Db/Platform/SMTestCloneDetails.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the test clones of mount jobs (SMTestCloneDetails). Results
/// as SMTableBase says: 0, or -1 with the error kept here (getDBError() 100 for
/// no row).
class SMTestCloneDetailsDB : public SMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit SMTestCloneDetailsDB(MMDebug& debug) : SMTableBase(debug) { }

    /// Adds the row as a new test clone; the table gives the id (into the row
    /// and newId). 0, or -1 on a database failure.
    int addTestCloneDetail(SMTestCloneDetails_t& row, int& newId, DBtran* tran = nullptr);
    /// The test clones of mount job jobId (OpJobId), ascending by id (none: success,
    /// null list and count 0).
    int getListByJobId(int jobId, SMTestCloneDetails_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
