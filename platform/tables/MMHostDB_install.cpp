// Media agent install, uninstall and enabled state.
#include "tables/MMHostDB.h"

#include "Db/Tbl/APP_Client.h"

namespace {

// Sets the client id as st's condition and counts the matching hosts. The condition stays on st,
// so a later rowUpdate or rowDelete on st acts on the same host. Returns 0 with rows set, the
// setWhere code, or the count's error code (-1 when that code is 0).
int countHosts(MMRowStatement& st, int clientId, int& rows)
{
    int rc = st.setWhere("ClientId = %d", clientId);
    if (rc != 0)
        return rc;
    int error = 0;
    rows = st.getRowsInTable(error, true);
    if (rows < 0)
        return error != 0 ? error : -1;
    return 0;
}

} // namespace

int MMHostDB::installMediaAgent(const char* clientName, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::installMediaAgent";
    if (clientName == nullptr)
        return badArgument(kOp, "no client name");
    APP_Client_t client;
    {
        // The client is read in its own block, so its statement is destroyed before the host
        // statement is built; ordering by id makes the lowest id the first row read when names
        // repeat.
        MMRowStatement st(zqRowLayout(&client), &client, tran);
        int rc = st.setWhere("name = '%s'", clientName);
        if (rc != 0)
            return whereFailed(st, rc, kOp);
        st.setOrderBy("id");
        // A name with no client fails here, and the error is kept by readOne.
        if (readOne(st, kOp) != 0)
            return -1;
    }
    MMHost_t host;
    MMRowStatement st(zqRowLayout(&host), &host, tran);
    int rows = 0;
    int rc = countHosts(st, client.id, rows);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    // A client has at most one host row, so an existing one refuses the install instead of adding
    // a second.
    if (rows > 0)
        return badArgument(kOp, "the client is a media agent already");
    host.ClientId = client.id;
    // A new host starts enabled and with soft state 1, which is the pair isHostOnline reads as
    // online.
    host.MmHostEnabled = 1;
    host.MmHostSoftState = 1;
    // This is a plain insert, not the keyed form of MMKeyedInsert, because ClientId is supplied
    // here rather than by the table.
    rc = st.rowInsert(false);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}

int MMHostDB::uninstallAgent(int clientId, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::uninstallAgent";
    MMRowStatement st(zqRowLayout(static_cast<const MMHost_t*>(nullptr)), nullptr, tran);
    int rows = 0;
    int rc = countHosts(st, clientId, rows);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    // An unknown client is reported as no row instead of a delete that removes nothing.
    if (rows == 0)
        return noRow(kOp);
    rc = st.rowDelete();
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}

int MMHostDB::setEnabled(int clientId, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::setEnabled";
    MMRowStatement st(zqRowLayout(static_cast<const MMHost_t*>(nullptr)), nullptr, tran);
    int rows = 0;
    int rc = countHosts(st, clientId, rows);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    if (rows == 0)
        return noRow(kOp);
    // rowUpdate runs on st, whose condition countHosts set to this ClientId.
    rc = st.rowUpdate("MmHostEnabled = %d", 1);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}

int MMHostDB::setDisabled(int clientId, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::setDisabled";
    MMRowStatement st(zqRowLayout(static_cast<const MMHost_t*>(nullptr)), nullptr, tran);
    int rows = 0;
    int rc = countHosts(st, clientId, rows);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    if (rows == 0)
        return noRow(kOp);
    rc = st.rowUpdate("MmHostEnabled = %d", 0);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}
