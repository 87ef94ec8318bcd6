/*
 * Adds and lists the test-clone rows of mount jobs through SMTableBase helpers over the
 * SMTestCloneDetails_t layout. An add copies the table's new Id into newId only on success, and
 * the list matches the job against OpJobId, ordered by Id.
 */
#include "tables/snapshot/mounts/SMTestCloneDetailsDB.h"

namespace {

const ZqRowLayout& testCloneLayout() { return zqRowLayout(static_cast<const SMTestCloneDetails_t*>(nullptr)); }

} // namespace

int SMTestCloneDetailsDB::addTestCloneDetail(SMTestCloneDetails_t& row, int& newId, DBtran* tran)
{
    const int rc = insertKeyedRow(testCloneLayout(), &row, "Id", "SMTestCloneDetailsDB::addTestCloneDetail", tran);
    if (rc == 0)
        newId = row.Id;
    return rc;
}

int SMTestCloneDetailsDB::getListByJobId(int jobId, SMTestCloneDetails_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "SMTestCloneDetailsDB::getListByJobId";
    MMRowStatement st(testCloneLayout(), nullptr, tran);
    st.setOrderBy("Id");
    const int rc = st.setWhere("OpJobId = %d", jobId);
    return readListOrNone(st, rc, list, count, kOp);
}
