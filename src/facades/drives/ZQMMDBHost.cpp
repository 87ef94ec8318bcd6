/*
 * Exposes media agent host operations as a facade over the host, client, misc and index cache
 * tables. Most calls build a table object per call with the facade's debug object, forward the
 * transaction, and copy any table error into the facade through zqPassError, zqTableResult or
 * zqTableFailed, returning 0 or -1. Writing the index cache location runs a stored statement
 * inside a ZqUnit, which must be started before the write and committed after it. Reading that
 * location back picks its source by the client's release.
 */
#include "facades/ZQMMDBHost.h"

#include "Db/Platform/IdxAccessPath.h"
#include "Db/Proc/MMS2UpdateIndexCacheForInstall.h"
#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/MMHost.h"
#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"
#include "services/ClientProperties.h"
#include "services/ZQClient.h"
#include "sys/ZqString.h"
#include "tables/MMMiscDB.h"
#include "tables/drives/MMHostDB.h"
#include "tables/indexcache/IDXAccessPathDB.h"

#include <cstring>
#include <string>

namespace {

constexpr int kErrIdxCachePath = 101;   // index cache path unreadable or empty
constexpr int kErrBufferTooShort = 117; // path buffer too short
// Clients at this release or below keep their index cache location in the access path table; later
// ones keep it in the client properties.
constexpr int kLastAccessPathRelease = 15;

} // namespace

ZQMMDBHost::ZQMMDBHost() = default;
ZQMMDBHost::~ZQMMDBHost() = default;

int ZQMMDBHost::getInfoByDrivePoolId(int drivePoolId, MMHost_t& host, DBtran* tran)
{
    MMHostDB hosts(m_debug);
    // Only -1 counts as a failure here; any other return from the table is reported as success.
    if (hosts.getInfoByDrvPoolId(drivePoolId, host, tran) == -1) {
        zqPassError(*this, hosts);
        return -1;
    }
    return 0;
}

int ZQMMDBHost::getMediaAgentNameAndIdByDrivePool(int drivePoolId, char* name, int nameSize, int& id, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBHost::getMediaAgentNameAndIdByDrivePool";
    MMHost_t host;
    MMHostDB hosts(m_debug);
    if (hosts.getInfoByDrvPoolId(drivePoolId, host, tran) == -1) {
        zqPassError(*this, hosts);
        return -1;
    }
    APP_Client_t client;
    MMMiscDB misc(m_debug);
    // A host whose client row cannot be read ends the call before id or name are touched.
    if (misc.getClientInfo(host.ClientId, client, tran) != 0)
        return zqTableFailed(
            *this, m_debug, misc, kTag,
            ":%s:%d: Failed to get the client of media agent [%d] of drive pool [%d] due to error [%d, %s].", ZQ_FILE,
            __LINE__, host.ClientId, drivePoolId);

    id = client.id;
    // The id is always set on success, but the name is copied only when a buffer with room is
    // given, truncated to nameSize.
    if (name != nullptr && nameSize > 0)
        zqstrcpy(name, client.name, static_cast<std::size_t>(nameSize));
    return 0;
}

// The flag has no effect; this overload only forwards to the one without it.
int ZQMMDBHost::setMediaAgentIndexCacheLocation(int maClientId, char* path, char* userName, char* password, bool flag,
                                                DBtran* tran)
{
    (void)flag;
    return setMediaAgentIndexCacheLocation(maClientId, path, userName, password, tran);
}

int ZQMMDBHost::setMediaAgentIndexCacheLocation(int maClientId, char* path, char* userName, char* password,
                                                DBtran* tran)
{
    static const char kTag[] = "ZQMMDBHost::setMediaAgentIndexCacheLocation";
    if (path == nullptr) {
        m_debug.Debug(kTag, "No index cache path given for media agent [%d].", maClientId);
        return zqNullArgument(*this, "path");
    }

    // One unit of its own: inside the caller's transaction when one is
    // given (a failure undoes this write only), else a transaction of its own.
    ZqUnit unit(tran);
    // If the unit cannot start, nothing is written and the call fails before the statement is
    // built.
    if (unit.start(*this, [&] { m_debug.Debug(kTag, "Could not start a transaction."); }) != 0)
        return -1;

    int rc = 0;
    {
        // The values are bound; none of them (the password least) ever
        // appears in a statement text or a log line.
        MMS2UpdateIndexCacheForInstall st(unit.get());
        // Missing credentials are bound as empty strings, so the statement always gets four
        // values.
        rc = st.setValues(maClientId, path, userName != nullptr ? userName : "", password != nullptr ? password : "");
        if (rc == 0)
            rc = getOneRow(&st, false, -1, 0);
        if (rc != 0)
            zqSetCode(*this, MM_ERR_DATABASE, true, st.getErrorStr(rc));
        // The cursor is closed whether or not the statement failed, before the scope ends and
        // before any commit.
        st.closeCursor();
    }
    if (rc != 0) {
        m_debug.Debug(kTag, "MMS2UpdateIndexCacheForInstall cursor returned an error.");
        return -1; // the unit is rolled back as it goes
    }
    // Nothing was stored when the commit fails: never report it as done.
    if (unit.commit(*this, [&] {
            m_debug.Debug(kTag, "Could not commit the index cache location of media agent [%d].", maClientId);
        }) != 0)
        return -1;
    return 0;
}

int ZQMMDBHost::setMaxReservations(int id, int maxReservations, DBtran* tran)
{
    MMHostDB hosts(m_debug);
    return zqTableResult(*this, hosts, hosts.setMaxReservations(id, maxReservations, tran));
}

int ZQMMDBHost::setMaxReservationsForMAClientId(int maClientId, int maxReservations, DBtran* tran)
{
    MMHostDB hosts(m_debug);
    return zqTableResult(*this, hosts, hosts.setMaxReservationsByClientId(maClientId, maxReservations, tran));
}

int ZQMMDBHost::isHostOnline(int clientId, bool& online)
{
    // Cleared first so that a failed lookup leaves online false.
    online = false;
    MMHostDB hosts(m_debug);
    // Runs with no transaction, so the read does not join any caller's unit.
    if (hosts.isHostOnline(clientId, online, nullptr) != 0) {
        zqPassError(*this, hosts);
        return -1;
    }
    return 0;
}

int ZQMMDBHost::setDescription(int clientId, const char* description, DBtran* tran)
{
    MMHostDB hosts(m_debug);
    if (hosts.setDescription(clientId, description, tran) != 0) {
        zqPassError(*this, hosts);
        return -1;
    }
    return 0;
}

int ZQMMDBHost::getMediaAgentIdxCacheLocationUserNameAndPasswd(int maClientId, char* path, int pathSize, char* userName,
                                                               int userNameSize, char* password, int passwordSize,
                                                               DBtran* tran)
{
    static const char kTag[] = "ZQMMDBHost::getMediaAgentIdxCacheLocationUserNameAndPasswd";
    (void)tran;
    // Each given buffer is emptied first, so any failure path leaves empty strings behind rather
    // than stale data.
    if (path != nullptr && pathSize > 0)
        path[0] = '\0';
    if (userName != nullptr && userNameSize > 0)
        userName[0] = '\0';
    if (password != nullptr && passwordSize > 0)
        password[0] = '\0';
    if (path == nullptr || userName == nullptr || password == nullptr) {
        m_debug.Error(kTag, ":%s:%d: Invalid return argument specified for host [%d]..", ZQ_FILE, __LINE__, maClientId);
        // Reports the first null output in the order path, userName, password.
        return zqNullArgument(*this, path == nullptr ? "path" : userName == nullptr ? "userName" : "password");
    }

    // A client that is not there counts as release 0; one that could not be
    // read ends the call.
    int release = 0;
    {
        ZQClient client(0, maClientId);
        const int releaseRc = client.getReleaseId(release, nullptr);
        // Not-found leaves release at 0, which takes the access path branch below.
        if (releaseRc != 0 && releaseRc != ZQ_CLIENT_ERR_NOT_FOUND) {
            m_debug.Error(kTag, ":%s:%d: Unable to read the release of host [%d] with error [%d].", ZQ_FILE, __LINE__,
                          maClientId, releaseRc);
            zqSetCode(*this, MM_ERR_DATABASE, true, client.getLastErrorText());
            return -1;
        }
    }

    // For example, release 15 reads the access path row with all three fields, while release 16
    // reads only the path from client properties and leaves userName and password empty.
    if (release <= kLastAccessPathRelease) {
        // Every size must be positive here because all three fields are copied below.
        if (pathSize <= 0 || userNameSize <= 0 || passwordSize <= 0) {
            m_debug.Error(kTag, ":%s:%d: Invalid return argument specified for host [%d]..", ZQ_FILE, __LINE__,
                          maClientId);
            zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false);
            return -1;
        }
        IdxAccessPath_t row;
        IDXAccessPathDB paths(m_debug);
        if (paths.getInfoByHostForRegIdxCache(maClientId, row, nullptr) != 0)
            return zqTableFailed(*this, m_debug, paths, kTag,
                                 ":%s:%d: Failed to get Access path info for host [%d] due to error [%d, %s].", ZQ_FILE,
                                 __LINE__, maClientId);

        // Each copy is bounded by its buffer size, so long values are cut to fit.
        zqstrcpy(path, row.accessPath, static_cast<std::size_t>(pathSize));
        zqstrcpy(userName, row.userName, static_cast<std::size_t>(userNameSize));
        zqstrcpy(password, row.password, static_cast<std::size_t>(passwordSize));
        return 0;
    }

    std::string cachePath;
    ClientProperties properties(maClientId);
    const int rc = properties.getIdxCachePath(cachePath, nullptr);
    if (rc != 0) {
        m_debug.Error(kTag, ":%s:%d: Unable to read Index Cache Path for host [%d] with error [%d].", ZQ_FILE, __LINE__,
                      maClientId, rc);
        setError(kErrIdxCachePath, "Unable to read Index Cache Path. Database error.");
        // The cause is marked only for a properties read failure, not for an empty path or a short
        // buffer.
        zqMarkCodeCause(*this);
        return -1;
    }
    if (cachePath.empty()) {
        m_debug.Error(kTag, ":%s:%d: Unable to read Index Cache Path for host [%d] with error [UNKNOWN].", ZQ_FILE,
                      __LINE__, maClientId);
        setError(kErrIdxCachePath, "Unable to read Index Cache Path. Empty path returned.");
        return -1;
    }
    // The terminator needs one extra byte: a 6-character path requires 7, so a pathSize of 6
    // fails. The sum is held in long long so it cannot overflow before the comparison.
    const long long required = static_cast<long long>(cachePath.size()) + 1;
    if (pathSize < required) {
        m_debug.Error(kTag,
                      ":%s:%d: Unable to read Index Cache Path for host [%d] with error [Buffer is too short. "
                      "Required %d, supplied %d].",
                      ZQ_FILE, __LINE__, maClientId, static_cast<int>(required), pathSize);
        setError(kErrBufferTooShort, "Unable to read Index Cache Path. Buffer is too short.");
        return -1;
    }
    // Copies the terminator too; the size check above guarantees room for it.
    std::memcpy(path, cachePath.c_str(), cachePath.size() + 1);
    return 0;
}
