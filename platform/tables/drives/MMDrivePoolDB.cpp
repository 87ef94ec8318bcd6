/*
 * Reads and updates rows of the drive pool table through MMRowStatement and the MMTableBase
 * helpers it inherits. Most methods build one statement on a row layout, set a filter and often an
 * order, then hand it to one helper: readOne for a single row, readListOrNone or readPackedList
 * for lists, countRows for yes-or-no questions, setColumnByKey for one-column updates. Every list
 * is ordered by drivePoolId. isFormatSupported and isDrivePoolOnline first read the pool with
 * getInfo, so they fail the same way getInfo does when the pool is missing.
 */
#include "tables/drives/MMDrivePoolDB.h"

#include "Db/Platform/MMDriveTypeToRecFormat.h"
#include "Db/Tbl/MMMountPath.h"

#include <cstring>

int MMDrivePoolDB::getInfo(int drivePoolId, MMDrivePool_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDrivePoolDB::getInfo";
    // Bound to the caller's row, so readOne fills row itself through this statement.
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("drivePoolId = %d", drivePoolId);
    // A filter that cannot be set ends the call here, before any read.
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMDrivePoolDB::getListByNDMPHostId(int ndmpHostId, MMDrivePool_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDrivePoolDB::getListByNDMPHostId";
    // No row is bound here, since the list comes back through list; the typed null only selects
    // the drive pool table's layout.
    MMRowStatement st(zqRowLayout(static_cast<const MMDrivePool_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("drivePoolId");
    const int rc = st.setWhere("ndmpHostId = %d", ndmpHostId);
    // The setWhere result is passed on rather than checked here, so readListOrNone handles both a
    // failed filter and the read.
    return readListOrNone(st, rc, list, count, kOp);
}

int MMDrivePoolDB::isDrivePoolForCloudStorage(int drivePoolId, bool& isCloud, DBtran* tran)
{
    static const char kOp[] = "MMDrivePoolDB::isDrivePoolForCloudStorage";
    // Counts mount paths rather than drive pools: the layout is the mount path table's, and the
    // filter walks from pool to master pool to library.
    MMRowStatement st(zqRowLayout(static_cast<const MMMountPath_t*>(nullptr)), nullptr, tran);
    // For a pool id that matches no pool the subquery is empty, no mount path qualifies and the
    // count is 0, so a missing pool answers false instead of failing.
    int rc = st.setWhere("MountPathTypeId = %d AND LibraryId IN (SELECT m.LibraryId FROM MMMasterPool m "
                         "JOIN MMDrivePool p ON p.masterPoolId = m.MasterPoolId WHERE p.drivePoolId = %d)",
                         MM_MOUNT_PATH_TYPE_CLOUD, drivePoolId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    int rows = 0;
    // On a count failure isCloud is left as it was.
    if (countRows(st, rows, kOp) != 0)
        return -1;
    // Any count above zero means cloud; e.g. 3 matching mount paths give true, 0 give false.
    isCloud = rows > 0;
    return 0;
}

int MMDrivePoolDB::setDrivepoolName(int drivePoolId, const char* name, DBtran* tran)
{
    static const char kOp[] = "MMDrivePoolDB::setDrivepoolName";
    // Checked before strlen, which needs a real string.
    if (name == nullptr)
        return badArgument(kOp, "no drive pool name");
    // The name must leave room for its terminator in drivePoolName: strlen has to be below the
    // field size, so a name exactly as long as the field is refused and one a byte shorter passes.
    if (std::strlen(name) >= sizeof(MMDrivePool_t::drivePoolName))
        return badArgument(kOp, "drive pool name longer than 256 bytes");
    // A pool id with no row is not checked beforehand; setColumnByKey reports it.
    return setColumnByKey(zqRowLayout(static_cast<const MMDrivePool_t*>(nullptr)), "drivePoolId", drivePoolId,
                          "drivePoolName", name, kOp, tran);
}

int MMDrivePoolDB::setDescription(int drivePoolId, const char* description, DBtran* tran)
{
    static const char kOp[] = "MMDrivePoolDB::setDescription";
    // Only null is refused; unlike setDrivepoolName there is no length check.
    if (description == nullptr)
        return badArgument(kOp, "no description");
    return setColumnByKey(zqRowLayout(static_cast<const MMDrivePool_t*>(nullptr)), "drivePoolId", drivePoolId,
                          "description", description, kOp, tran);
}

// Drive pool lists: of a library, of a media agent, of both, or all.

namespace {

// Shared filter of the library-only lists; the library-and-client variants spell out the same
// subquery with a clientId condition in front.
constexpr char kInLibrary[] = "masterPoolId IN (SELECT MasterPoolId FROM MMMasterPool WHERE LibraryId = %d)";

} // namespace

int MMDrivePoolDB::getList(int libraryId, int clientId, MMDrivePool_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDrivePoolDB::getList";
    MMRowStatement st(zqRowLayout(static_cast<const MMDrivePool_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("drivePoolId");
    // Both conditions must hold: a pool of this client whose master pool lies in another library
    // is left out.
    const int rc = st.setWhere("clientId = %d AND masterPoolId IN (SELECT MasterPoolId FROM MMMasterPool WHERE "
                               "LibraryId = %d)",
                               clientId, libraryId);
    return readListOrNone(st, rc, list, count, kOp);
}

int MMDrivePoolDB::getList(int libraryId, MMDrivePool_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDrivePoolDB::getList";
    MMRowStatement st(zqRowLayout(static_cast<const MMDrivePool_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("drivePoolId");
    const int rc = st.setWhere(kInLibrary, libraryId);
    return readListOrNone(st, rc, list, count, kOp);
}

int MMDrivePoolDB::getList(MMDrivePool_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDrivePoolDB::getList";
    MMRowStatement st(zqRowLayout(static_cast<const MMDrivePool_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("drivePoolId");
    // No filter is set, so readListOrNone gets 0 as the filter result and reads the whole table in
    // drivePoolId order.
    return readListOrNone(st, 0, list, count, kOp);
}

int MMDrivePoolDB::getListByHostId(int clientId, MMDrivePool_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDrivePoolDB::getListByHostId";
    MMRowStatement st(zqRowLayout(static_cast<const MMDrivePool_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("drivePoolId");
    const int rc = st.setWhere("clientId = %d", clientId);
    return readListOrNone(st, rc, list, count, kOp);
}

int MMDrivePoolDB::getList(int libraryId, int clientId, MMPackedRows<MMDrivePool_t>& rows, DBtran* tran)
{
    // readPackedList builds the statement and applies the order column; the lambda only adds the
    // filter and returns the setWhere result to the helper.
    return readPackedList(rows, "drivePoolId", "MMDrivePoolDB::getList", tran, [&](MMRowStatement& st) {
        return st.setWhere("clientId = %d AND masterPoolId IN (SELECT MasterPoolId FROM MMMasterPool WHERE "
                           "LibraryId = %d)",
                           clientId, libraryId);
    });
}

int MMDrivePoolDB::getList(int libraryId, MMPackedRows<MMDrivePool_t>& rows, DBtran* tran)
{
    return readPackedList(rows, "drivePoolId", "MMDrivePoolDB::getList", tran,
                          [&](MMRowStatement& st) { return st.setWhere(kInLibrary, libraryId); });
}

int MMDrivePoolDB::getList(MMPackedRows<MMDrivePool_t>& rows, DBtran* tran)
{
    // No lambda is passed, so no filter is set and every pool is read.
    return readPackedList(rows, "drivePoolId", "MMDrivePoolDB::getList", tran);
}

int MMDrivePoolDB::getListByHostId(int clientId, MMPackedRows<MMDrivePool_t>& rows, DBtran* tran)
{
    return readPackedList(rows, "drivePoolId", "MMDrivePoolDB::getListByHostId", tran,
                          [&](MMRowStatement& st) { return st.setWhere("clientId = %d", clientId); });
}

int MMDrivePoolDB::getListByMasterPoolId(int masterPoolId, MMDrivePool_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDrivePoolDB::getListByMasterPoolId";
    MMRowStatement st(zqRowLayout(static_cast<const MMDrivePool_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("drivePoolId");
    // A direct column match on the pool row, with no subquery through the master pool table.
    const int rc = st.setWhere("masterPoolId = %d", masterPoolId);
    return readListOrNone(st, rc, list, count, kOp);
}

int MMDrivePoolDB::isFormatSupported(int drivePoolId, int recordingFormatId, bool& supported, DBtran* tran)
{
    static const char kOp[] = "MMDrivePoolDB::isFormatSupported";
    MMDrivePool_t pool;
    // A missing pool fails here with getInfo's error, before the format table is read; supported
    // stays unchanged.
    if (getInfo(drivePoolId, pool, tran) != 0)
        return -1;
    MMRowStatement st(zqRowLayout(static_cast<const MMDriveTypeToRecFormat_t*>(nullptr)), nullptr, tran);
    // The drive type comes from the pool's master pool; a match needs a row pairing that drive
    // type with recordingFormatId.
    int rc = st.setWhere("RecordingFormatId = %d AND DriveTypeId IN (SELECT DriveTypeId FROM MMMasterPool "
                         "WHERE MasterPoolId = %d)",
                         recordingFormatId, pool.masterPoolId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    int rows = 0;
    if (countRows(st, rows, kOp) != 0)
        return -1;
    // Only reached after a successful count, so supported is written only on success.
    supported = rows > 0;
    return 0;
}

int MMDrivePoolDB::isDrivePoolOnline(int drivePoolId, bool& online, DBtran* tran)
{
    MMDrivePool_t pool;
    if (getInfo(drivePoolId, pool, tran) != 0)
        return -1;
    // enabled counts as any nonzero value but softState must be exactly 1; e.g. enabled 2 with
    // softState 1 is online, enabled 1 with softState 2 is not.
    online = pool.enabled != 0 && pool.softState == 1;
    return 0;
}
