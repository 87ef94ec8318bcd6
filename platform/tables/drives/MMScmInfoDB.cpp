/*
 * Looks up and removes SCM records. Every lookup filters on some of the key columns and orders by
 * all of them through kOrder, so readOne gets the first match in key order. A null text key is
 * refused before any filter is built. Removal goes by client id alone.
 */
#include "tables/drives/MMScmInfoDB.h"

// Keys of the table: scmValue1 client id, scmText1 key text, scmText2 unique
// id, scmValue2 kind of unique id, scmValue3 and scmValue4 lookup numbers.
// Where several records match, the first in the order of the keys is read.

namespace {

// Lists every key column in turn, so the first row read is fixed even when the filter leaves
// several rows.
const char kOrder[] = "scmValue1, scmText1, scmText2, scmValue2, scmValue3, scmValue4";

} // namespace

int MMScmInfoDB::getInfo(int clientId, const char* scmKey, MMScmInfo_t& row, DBtran* tran)
{
    static const char kOp[] = "MMScmInfoDB::getInfo(client, key)";
    if (scmKey == nullptr)
        return badArgument(kOp, "no key given");
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy(kOrder);
    // Client and key text only; when several records share them, kOrder picks the one with the
    // lowest unique id text and numbers.
    int rc = st.setWhere("scmValue1 = %d AND scmText1 = '%s'", clientId, scmKey);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMScmInfoDB::getInfo(const char* uniqueId, MMUniqueIdType idType, int lookupValue1, int lookupValue2, int clientId,
                         MMScmInfo_t& row, DBtran* tran)
{
    static const char kOp[] = "MMScmInfoDB::getInfo(unique id, client)";
    if (uniqueId == nullptr)
        return badArgument(kOp, "no unique id given");
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy(kOrder);
    // The enum is cast so that the %d format receives a plain int.
    int rc = st.setWhere("scmText2 = '%s' AND scmValue2 = %d AND scmValue3 = %d AND scmValue4 = %d AND scmValue1 = %d",
                         uniqueId, static_cast<int>(idType), lookupValue1, lookupValue2, clientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMScmInfoDB::getInfo(const char* uniqueId, MMUniqueIdType idType, int lookupValue1, MMScmInfo_t& row, DBtran* tran)
{
    static const char kOp[] = "MMScmInfoDB::getInfo(unique id)";
    if (uniqueId == nullptr)
        return badArgument(kOp, "no unique id given");
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy(kOrder);
    // Without the client and the second lookup number, records of several clients can match;
    // kOrder then reads the one with the lowest client id first.
    int rc = st.setWhere("scmText2 = '%s' AND scmValue2 = %d AND scmValue3 = %d", uniqueId, static_cast<int>(idType),
                         lookupValue1);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMScmInfoDB::deleteScmInfo(int clientId, DBtran* tran)
{
    static const char kOp[] = "MMScmInfoDB::deleteScmInfo";
    MMRowStatement st(zqRowLayout(static_cast<const MMScmInfo_t*>(nullptr)), nullptr, tran);
    // Every record of the client matches, whatever its other keys, so all of them are removed in
    // one delete.
    int rc = st.setWhere("scmValue1 = %d", clientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    rc = st.rowDelete();
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}
