// Test clones of mount jobs (table SMTestCloneDetails).
#pragma once

#include "Db/Platform/SMTestCloneDetails.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class SMTestCloneDetailsDB : public SMTableBase {
public:
    explicit SMTestCloneDetailsDB(MMDebug& debug) : SMTableBase(debug) { }

    // Adds the row as a new test clone; the table gives the id (into the row
    // and newId).
    int addTestCloneDetail(SMTestCloneDetails_t& row, int& newId, DBtran* tran = nullptr);
    // The test clones of mount job jobId, ascending by id (none: success,
    // null list and count 0).
    int getListByJobId(int jobId, SMTestCloneDetails_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
