// Per-host settings of a media agent: reservations, online state, description.
#include "tables/MMHostDB.h"

namespace {

// Counts the hosts of the condition already set on st: 0 with exists set,
// else the database code.
int hostExists(MMRowStatement& st, bool& exists)
{
    // A negative count means the count failed. Its error code is returned, or -1 when that code is
    // 0, so the result is never 0 on failure.
    int error = 0;
    const int rows = st.getRowsInTable(error, true);
    if (rows < 0)
        return error != 0 ? error : -1;
    // Only existence matters, so one matching row and three matching rows both give true.
    exists = rows > 0;
    return 0;
}

} // namespace

// Sets MaxReservations of the host with this client id, and fails with noRow when no such host
// exists.
int MMHostDB::setMaxReservations(int hostClientId, int maxReservations, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::setMaxReservations";
    MMRowStatement st(zqRowLayout(static_cast<const MMHost_t*>(nullptr)), nullptr, tran);
    int rc = st.setWhere("ClientId = %d", hostClientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    bool exists = false;
    rc = hostExists(st, exists);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    if (!exists)
        return noRow(kOp);
    // The update runs on the same statement, so it keeps the ClientId condition checked just
    // above.
    rc = st.rowUpdate("MaxReservations = %d", maxReservations);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}

// Takes the same steps and sets the same column as setMaxReservations, selecting the host by
// ClientId.
int MMHostDB::setMaxReservationsByClientId(int clientId, int maxReservations, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::setMaxReservationsByClientId";
    MMRowStatement st(zqRowLayout(static_cast<const MMHost_t*>(nullptr)), nullptr, tran);
    int rc = st.setWhere("ClientId = %d", clientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    bool exists = false;
    rc = hostExists(st, exists);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    if (!exists)
        return noRow(kOp);
    rc = st.rowUpdate("MaxReservations = %d", maxReservations);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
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
    // Online needs both flags to be exactly 1, so enabled 1 with soft state 0, or soft state 1
    // with enabled 2, reads as offline. A missing host returns -1 above and leaves online
    // untouched.
    online = host.MmHostSoftState == 1 && host.MmHostEnabled == 1;
    return 0;
}

int MMHostDB::setDescription(int clientId, const char* description, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::setDescription";
    // A null description is refused, while an empty one is written.
    if (description == nullptr)
        return badArgument(kOp, "no description");
    MMRowStatement st(zqRowLayout(static_cast<const MMHost_t*>(nullptr)), nullptr, tran);
    int rc = st.setWhere("ClientId = %d", clientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    bool exists = false;
    rc = hostExists(st, exists);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    if (!exists)
        return noRow(kOp);
    // The N prefix marks the text as a national (Unicode) string literal in SQL.
    rc = st.rowUpdate("Descript = N'%s'", description);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}
