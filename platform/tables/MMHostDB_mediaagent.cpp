/*
 * Builds the media agent summary of one host from the APP_Client record, the host's MMHost row and
 * the host's index access paths. Each read uses its own statement inside its own block. The
 * summary row is written only after every read and the description copy succeed, so a failure
 * leaves it unchanged. The file also reads one host by client id and sets a host's Attribute.
 */
#include "tables/MMHostDB.h"

#include "Db/Platform/IdxAccessPath.h"
#include "Db/Tbl/APP_Client.h"
#include "sys/ZqString.h"

#include <new>

// ---- media agent queries and attributes ----

int MMHostDB::getInfoByClientId(int clientId, MMHost_t& row, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::getInfoByClientId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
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
        // A non-empty name selects the client of that name that has an MMHost row, and clientId is
        // then ignored. An empty name selects by clientId alone: with an empty name and clientId
        // 7, the client with id 7 is read.
        int rc = clientName[0] != '\0' ? st.setWhere("name = '%s' AND id IN (SELECT ClientId FROM MMHost)", clientName)
                                       : st.setWhere("id = %d", clientId);
        if (rc != 0)
            return whereFailed(st, rc, kOp);
        // Ordered by id so the lowest id is the first row read when several clients match.
        st.setOrderBy("id");
        if (readOne(st, kOp) != 0)
            return -1;
    }
    MMHost_t host;
    {
        MMRowStatement st(zqRowLayout(&host), &host, tran);
        int rc = st.setWhere("ClientId = %d", client.id);
        if (rc != 0)
            return whereFailed(st, rc, kOp);
        if (readOne(st, kOp) != 0)
            return -1;
    }
    // The paths are counted first because readOne reports no row as -1; counting lets a host with
    // no access path still succeed, with empty path fields.
    int paths = 0;
    IdxAccessPath_t path;
    {
        MMRowStatement st(zqRowLayout(&path), &path, tran);
        int rc = st.setWhere("hostClientId = %d", host.ClientId);
        if (rc != 0)
            return whereFailed(st, rc, kOp);
        if (countRows(st, paths, kOp) != 0)
            return -1;
    }
    if (paths > 0) {
        MMRowStatement st(zqRowLayout(&path), &path, tran);
        int rc = st.setWhere("hostClientId = %d", host.ClientId);
        if (rc != 0)
            return whereFailed(st, rc, kOp);
        // The path with the lowest priority value wins, and ties go to the lowest id: of (priority
        // 2, id 5), (1, 9) and (1, 7), the path with id 7 is read.
        st.setOrderBy("priority, idxAccessPathId");
        if (readOne(st, kOp) != 0)
            return -1;
    }

    // The description is copied before row is touched, so running out of memory returns with row
    // unchanged; a null Descript gives a null description.
    char* description = nullptr;
    if (host.Descript != nullptr) {
        const std::size_t len = std::strlen(host.Descript);
        description = new (std::nothrow) char[len + 1];
        if (description == nullptr)
            return outOfMemory(kOp);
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
    // Without a path the string fields are emptied and accessPathNumber is set to 0, so nothing
    // from an earlier call stays in row.
    if (paths > 0) {
        zqstrcpy(row.idxCachePath, path.accessPath);
        zqstrcpy(row.idxUserName, path.userName);
        zqstrcpy(row.idxPassword, path.password);
        row.accessPathNumber = path.idxAccessPathId;
    } else {
        row.idxCachePath[0] = '\0';
        row.idxUserName[0] = '\0';
        row.idxPassword[0] = '\0';
        row.accessPathNumber = 0;
    }
    // row owns its description, and the old one is freed with delete[], so it must be null or
    // allocated with new[] when row is passed in.
    delete[] row.description;
    row.description = description;
    return 0;
}

int MMHostDB::setMediaAgentAttribute(int clientId, int attribute, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::setMediaAgentAttribute";
    MMRowStatement st(zqRowLayout(static_cast<const MMHost_t*>(nullptr)), nullptr, tran);
    int rc = st.setWhere("ClientId = %d", clientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // The host is counted before the update so that a missing host gives noRow rather than an
    // update that changes nothing.
    int rows = 0;
    if (countRows(st, rows, kOp) != 0)
        return -1;
    if (rows == 0)
        return noRow(kOp);
    rc = st.rowUpdate("Attribute = %d", attribute);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}
