#include "tables/snapshot/mounts/SMTestCloneDetailsDB.h"

namespace {

const ZqRowLayout& testCloneLayout() { return zqRowLayout(static_cast<const SMTestCloneDetails_t*>(nullptr)); }

} // namespace

int SMTestCloneDetailsDB::addTestCloneDetail(SMTestCloneDetails_t& row, int& newId, DBtran* tran)
{
    return insertWithNewId(testCloneLayout(), &row, "Id", newId, "SMTestCloneDetailsDB::addTestCloneDetail", tran);
}

int SMTestCloneDetailsDB::getListByJobId(int jobId, SMTestCloneDetails_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "SMTestCloneDetailsDB::getListByJobId";
    MMRowStatement st(testCloneLayout(), nullptr, tran);
    st.setOrderBy("Id");
    const int rc = st.setWhere("OpJobId = %d", jobId);
    return readListOrNone(st, rc, list, count, kOp);
}
