/*
 * Keeps the CCRKelVaneReadiness rows, one per check ccrId. Creation lets the table generate ccrId,
 * and every other method addresses one check through a condition on that id. A missing check gives
 * 100 on update and on read, and a database failure gives -1.
 */
#include "tables/drives/CCRKelVaneReadinessDB.h"

#include "tables/MMKeyedInsert.h"

#include <ctime>

namespace {

const ZqRowLayout& readinessLayout() { return zqRowLayout(static_cast<const CCRKelVaneReadiness_t*>(nullptr)); }

} // namespace

int CCRKelVaneReadinessDB::createCCRAction(CCRKelVaneReadiness_t& row, DBtran* tran)
{
    static const char kOp[] = "CCRKelVaneReadinessDB::createCCRAction";
    // The keyed insert names ccrId as the generated column; after success, row.ccrId holds the new
    // check's id.
    MMKeyedInsert st(zqRowLayout(&row), &row, "ccrId", tran);
    const int rc = st.rowInsert(true);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}

int CCRKelVaneReadinessDB::updateCCRAction(int ccrId, int value, DBtran* tran)
{
    static const char kOp[] = "CCRKelVaneReadinessDB::updateCCRAction";
    // Layout only, with no row buffer, since an update or delete needs just the condition.
    MMRowStatement st(readinessLayout(), nullptr, tran);
    const int rc = st.setWhere("ccrId = %d", ccrId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return updateRows(st, kOp, "action = %d", value);
}

int CCRKelVaneReadinessDB::setCurrentTimeAsEndTime(int ccrId, DBtran* tran)
{
    static const char kOp[] = "CCRKelVaneReadinessDB::setCurrentTimeAsEndTime";
    MMRowStatement st(readinessLayout(), nullptr, tran);
    const int rc = st.setWhere("ccrId = %d", ccrId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // The end time is now as std::time gives it, in whole seconds; an unknown ccrId changes
    // nothing and returns 100.
    return updateRows(st, kOp, "endTime = %lld", static_cast<long long>(std::time(nullptr)));
}

int CCRKelVaneReadinessDB::deleteCCR(int ccrId, DBtran* tran)
{
    static const char kOp[] = "CCRKelVaneReadinessDB::deleteCCR";
    MMRowStatement st(readinessLayout(), nullptr, tran);
    const int rc = st.setWhere("ccrId = %d", ccrId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return deleteRows(st, kOp);
}

int CCRKelVaneReadinessDB::getInfo(int ccrId, CCRKelVaneReadiness_t& row, DBtran* tran)
{
    static const char kOp[] = "CCRKelVaneReadinessDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    const int rc = st.setWhere("ccrId = %d", ccrId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return noRowAs100(readOne(st, kOp));
}
