/*
 * Manages the MMCopyManagerCtrl rows, each tying a media agent client to a copy manager. It lists
 * them, adds one with a table-generated copyMgrCtrlId, and deletes a host's rows for one copy
 * manager.
 */
#include "tables/drives/MMCopyManagerCtrlDB.h"
#include "tables/MMKeyedInsert.h"

int MMCopyManagerCtrlDB::getList(MMCopyManagerCtrl_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMCopyManagerCtrlDB::getList";
    MMRowStatement st(zqRowLayout(static_cast<const MMCopyManagerCtrl_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("copyMgrCtrlId");
    return readList(st, list, count, kOp);
}

// Copy manager controls of one media agent host.

int MMCopyManagerCtrlDB::addCopyManagerCtrl(MMCopyManagerCtrl_t& row, int& newId, DBtran* tran)
{
    static const char kOp[] = "MMCopyManagerCtrlDB::addCopyManagerCtrl";
    // The keyed insert names copyMgrCtrlId as the generated column and puts the new id into row;
    // newId is copied from there only after success.
    MMKeyedInsert st(zqRowLayout(&row), &row, "copyMgrCtrlId", tran);
    const int rc = st.rowInsert(true);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    newId = row.copyMgrCtrlId;
    return 0;
}

int MMCopyManagerCtrlDB::removeLanManagerCtrlForHost(int clientId, DBtran* tran)
{
    static const char kOp[] = "MMCopyManagerCtrlDB::removeLanManagerCtrlForHost";
    MMRowStatement st(zqRowLayout(static_cast<const MMCopyManagerCtrl_t*>(nullptr)), nullptr, tran);
    // The same delete as removeCopyMgrCtrlForHost, with copyManagerId fixed to
    // kLanManagerCopyMgrId: clientId 12 removes the rows with clientId 12 and copyManagerId 1.
    int rc = st.setWhere("clientId = %d AND copyManagerId = %d", clientId, kLanManagerCopyMgrId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    rc = st.rowDelete();
    // The no-row code from rowDelete is passed on as 0, so a host without such a row is no
    // failure; any other nonzero code is -1.
    if (rc != 0 && rc != MM_DB_NO_ROW)
        return dbFailed(st, rc, kOp);
    return 0;
}

int MMCopyManagerCtrlDB::removeCopyMgrCtrlForHost(int clientId, int copyManagerId, DBtran* tran)
{
    static const char kOp[] = "MMCopyManagerCtrlDB::removeCopyMgrCtrlForHost";
    MMRowStatement st(zqRowLayout(static_cast<const MMCopyManagerCtrl_t*>(nullptr)), nullptr, tran);
    int rc = st.setWhere("clientId = %d AND copyManagerId = %d", clientId, copyManagerId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    rc = st.rowDelete();
    if (rc != 0 && rc != MM_DB_NO_ROW)
        return dbFailed(st, rc, kOp);
    return 0;
}
