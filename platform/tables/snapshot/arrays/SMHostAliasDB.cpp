/*
 * Lists the host aliases filed under one reference id and type, ordered by AliasId, through a
 * single row statement and readListOrNone.
 */
#include "tables/snapshot/arrays/SMHostAliasDB.h"

int SMHostAliasDB::getListByRefIdRefType(int refId, int refType, SMHostAlias_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "SMHostAliasDB::getListByRefIdRefType";
    MMRowStatement st(zqRowLayout(static_cast<const SMHostAlias_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("AliasId");
    const int rc = st.setWhere("RefId = %d AND RefType = %d", refId, refType);
    return readListOrNone(st, rc, list, count, kOp);
}
