/*
 * Reads and changes media agent host rows, one per client id, and assembles the media agent
 * information row. Most methods build one MMRowStatement and pass it to an MMTableBase helper;
 * installMediaAgent and getMediaAgentInfo chain several statements, each in its own block so one
 * ends before the next is built. installMediaAgent resolves the client by name, checks that no
 * host row exists for its id, then inserts one. getMediaAgentInfo reads client, host and index
 * access path in turn and writes the caller's row only after every read and the description copy
 * succeeded.
 */
#include "tables/drives/MMHostDB.h"
#include "Db/Platform/IdxAccessPath.h"
#include "Db/Tbl/APP_Client.h"
#include "sys/ZqString.h"
#include <new>

int MMHostDB::getInfo(int clientId, MMHost_t& row, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::getInfo";
    // Bound to the caller's row, which readOne fills.
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("ClientId = %d", clientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// ---- host by client name ----

int MMHostDB::getInfoByClientName(const char* clientName, MMHost_t& row, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::getInfoByClientName";
    if (clientName == nullptr)
        return badArgument(kOp, "no client name");
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // The name selects ids through APP_Client; if several clients share the name, each of their
    // ids passes the filter.
    int rc = st.setWhere("ClientId IN (SELECT id FROM APP_Client WHERE name = '%s')", clientName);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// Media agent install, uninstall and enabled state.

namespace {

// Counts the host rows of clientId on a statement the caller keeps using; returns a setWhere code,
// the count's error, or -1.
int countHosts(MMRowStatement& st, int clientId, int& rows)
{
    int rc = st.setWhere("ClientId = %d", clientId);
    if (rc != 0)
        return rc;
    int error = 0;
    // A negative count is a failure; error is returned when set, else -1, so a failed count never
    // returns 0.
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
        // The client statement ends with this block; client itself stays for the host steps below.
        MMRowStatement st(zqRowLayout(&client), &client, tran);
        int rc = st.setWhere("name = '%s'", clientName);
        if (rc != 0)
            return whereFailed(st, rc, kOp);
        // Ordered by id, so with repeated names the lowest id comes first.
        st.setOrderBy("id");
        // A missing client fails here with readOne's error.
        if (readOne(st, kOp) != 0)
            return -1;
    }
    MMHost_t host;
    MMRowStatement st(zqRowLayout(&host), &host, tran);
    int rows = 0;
    // Checks for an existing host row before inserting, so a client that already has one is
    // refused instead of getting a second.
    int rc = countHosts(st, client.id, rows);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    if (rows > 0)
        return badArgument(kOp, "the client is a media agent already");
    // Only the key, enabled flag and soft state are set here; the other columns keep what MMHost_t
    // starts with.
    host.ClientId = client.id;
    host.MmHostEnabled = 1;
    host.MmHostSoftState = 1;
    // st is bound to host, so the insert writes the row filled above.
    rc = st.rowInsert(false);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}

int MMHostDB::uninstallAgent(int clientId, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::uninstallAgent";
    // Deletes by ClientId; a missing host is reported by deleteKeyedRow.
    return deleteKeyedRow(zqRowLayout(static_cast<const MMHost_t*>(nullptr)), "ClientId", clientId, kOp, tran);
}

int MMHostDB::setEnabled(int clientId, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::setEnabled";
    // Writes 1 to MmHostEnabled, the value isHostOnline requires.
    return setColumnByKey(zqRowLayout(static_cast<const MMHost_t*>(nullptr)), "ClientId", clientId, "MmHostEnabled", 1,
                          kOp, tran);
}

int MMHostDB::setDisabled(int clientId, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::setDisabled";
    return setColumnByKey(zqRowLayout(static_cast<const MMHost_t*>(nullptr)), "ClientId", clientId, "MmHostEnabled", 0,
                          kOp, tran);
}

// ---- media agent list ----

int MMHostDB::getList(MMHost_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::getList";
    MMRowStatement st(zqRowLayout(static_cast<const MMHost_t*>(nullptr)), nullptr, tran);
    // Ordered by ClientId, the host key.
    st.setOrderBy("ClientId");
    return readListOrNone(st, 0, list, count, kOp);
}

// ---- media agent queries and attributes ----

int MMHostDB::getInfoByClientId(int clientId, MMHost_t& row, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::getInfoByClientId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // Same query as getInfo.
    int rc = st.setWhere("ClientId = %d", clientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMHostDB::getMediaAgentInfo(const char* clientName, int clientId, MMGetMediaAgentInfo_t& row, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::getMediaAgentInfo";
    if (clientName == nullptr)
        return badArgument(kOp, "no client name");

    // The client record first: by name, or by the host's client id.
    APP_Client_t client;
    {
        MMRowStatement st(zqRowLayout(&client), &client, tran);
        // A non-empty name is limited to clients that have a host row; an empty name looks up
        // clientId directly, and a client without a host then fails at the host read below.
        int rc = clientName[0] != '\0' ? st.setWhere("name = '%s' AND id IN (SELECT ClientId FROM MMHost)", clientName)
                                       : st.setWhere("id = %d", clientId);
        if (rc != 0)
            return whereFailed(st, rc, kOp);
        // With the name filter several clients may match; ordering by id makes the lowest one the
        // one read.
        st.setOrderBy("id");
        if (readOne(st, kOp) != 0)
            return -1;
    }
    MMHost_t host;
    {
        MMRowStatement st(zqRowLayout(&host), &host, tran);
        // Keyed by the client found above, not by the clientId argument, which goes unused when a
        // name was given.
        int rc = st.setWhere("ClientId = %d", client.id);
        if (rc != 0)
            return whereFailed(st, rc, kOp);
        if (readOne(st, kOp) != 0)
            return -1;
    }
    int paths = 0;
    IdxAccessPath_t path;
    {
        MMRowStatement st(zqRowLayout(&path), &path, tran);
        // Counted first: numAccessPaths reports the total, and the single-row read below runs only
        // when there is at least one path.
        int rc = st.setWhere("hostClientId = %d", host.ClientId);
        if (rc != 0)
            return whereFailed(st, rc, kOp);
        if (countRows(st, paths, kOp) != 0)
            return -1;
    }
    if (paths > 0) {
        // A fresh statement for the single-row read; the counting one ended with its block.
        MMRowStatement st(zqRowLayout(&path), &path, tran);
        int rc = st.setWhere("hostClientId = %d", host.ClientId);
        if (rc != 0)
            return whereFailed(st, rc, kOp);
        // Lowest priority first, then lowest id; e.g. paths (priority 2, id 5), (1, 9), (1, 3)
        // yield id 3.
        st.setOrderBy("priority, idxAccessPathId");
        if (readOne(st, kOp) != 0)
            return -1;
    }

    // The copy is made before row is touched, so an allocation failure leaves the caller's row as
    // it was.
    char* description = nullptr;
    // A null Descript leaves description null, so row.description becomes null below.
    if (host.Descript != nullptr) {
        const std::size_t len = std::strlen(host.Descript);
        // nothrow new returns null instead of throwing; that is turned into outOfMemory's error.
        description = new (std::nothrow) char[len + 1];
        if (description == nullptr)
            return outOfMemory(kOp);
        // len + 1 bytes include the terminator.
        std::memcpy(description, host.Descript, len + 1);
    }
    row.hostClientId = host.ClientId;
    row.infoWord1 = host.MmHostType;
    row.infoWord2 = host.MmHostSoftState;
    row.infoWord3 = host.MmHostEnabled;
    row.patchLevel = host.PatchLevel;
    row.otherClientId = client.id;
    row.selectorWord = client.releaseId;
    row.infoWord4 = host.Attribute;
    row.numAccessPaths = paths;
    row.maxReservations = host.MaxReservations;
    if (paths > 0) {
        // Texts are copied with zqstrcpy into the row's fixed arrays.
        zqstrcpy(row.idxCachePath, path.accessPath);
        zqstrcpy(row.idxUserName, path.userName);
        zqstrcpy(row.idxPassword, path.password);
        row.accessPathNumber = path.idxAccessPathId;
    } else {
        // With no path the texts are cleared and the number zeroed, so nothing from an earlier use
        // of row remains.
        row.idxCachePath[0] = '\0';
        row.idxUserName[0] = '\0';
        row.idxPassword[0] = '\0';
        row.accessPathNumber = 0;
    }
    // The row owns description: the old buffer is freed before the new one, or null, takes its
    // place.
    delete[] row.description;
    row.description = description;
    return 0;
}

int MMHostDB::setMediaAgentAttribute(int clientId, int attribute, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::setMediaAgentAttribute";
    return setColumnByKey(zqRowLayout(static_cast<const MMHost_t*>(nullptr)), "ClientId", clientId, "Attribute",
                          attribute, kOp, tran);
}

// Media agent host of a drive pool.

int MMHostDB::getInfoByDrvPoolId(int drivePoolId, MMHost_t& row, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::getInfoByDrvPoolId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // The subquery yields the pool's clientId; a pool id with no row yields an empty set, and
    // readOne then finds no host.
    int rc = st.setWhere("ClientId IN (SELECT clientId FROM MMDrivePool WHERE drivePoolId = %d)", drivePoolId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// Per-host settings of a media agent: reservations, online state, description.

int MMHostDB::setMaxReservations(int hostClientId, int maxReservations, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::setMaxReservations";
    // The same update as setMaxReservationsByClientId: both key on ClientId.
    return setColumnByKey(zqRowLayout(static_cast<const MMHost_t*>(nullptr)), "ClientId", hostClientId,
                          "MaxReservations", maxReservations, kOp, tran);
}

int MMHostDB::setMaxReservationsByClientId(int clientId, int maxReservations, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::setMaxReservationsByClientId";
    return setColumnByKey(zqRowLayout(static_cast<const MMHost_t*>(nullptr)), "ClientId", clientId, "MaxReservations",
                          maxReservations, kOp, tran);
}

int MMHostDB::isHostOnline(int clientId, bool& online, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::isHostOnline";
    MMHost_t host;
    MMRowStatement st(zqRowLayout(&host), &host, tran);
    int rc = st.setWhere("ClientId = %d", clientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readOne(st, kOp) != 0)
        return -1;
    // Both values must be exactly 1, unlike the drive pool check, which accepts any nonzero
    // enabled value.
    online = host.MmHostSoftState == 1 && host.MmHostEnabled == 1;
    return 0;
}

int MMHostDB::setDescription(int clientId, const char* description, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::setDescription";
    // Only null is refused; there is no length check here.
    if (description == nullptr)
        return badArgument(kOp, "no description");
    return setColumnByKey(zqRowLayout(static_cast<const MMHost_t*>(nullptr)), "ClientId", clientId, "Descript",
                          description, kOp, tran);
}
