/*
 * Reads, counts and updates drive rows. The counts (occupied drives of a library, good drives of a
 * drive pool or of a master pool) run countRows over a filtered statement. The lists filter
 * through subqueries on MMMasterPool, MMDrivePool, MMDriveController or MMMedia, and go through
 * readListOrNone, readPackedList or readEachByKeys. Single lookups use readOne. The setters check
 * their text argument, then write one column keyed by DriveId through setColumnByKey. Each call
 * builds its own statement and shares nothing but the error kept in MMTableBase.
 */
#include "tables/drives/MMDriveDB.h"
#include <cstring>

// ---- library description ----

int MMDriveDB::getOccupiedDrives(int libraryId, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDriveDB::getOccupiedDrives";
    MMRowStatement st(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)), nullptr, tran);
    // A library owns drives only through its master pools, so the subquery turns libraryId into
    // master pool ids. Any nonzero DriveOccupied counts as occupied.
    int rc = st.setWhere("DriveOccupied <> 0 AND MasterPoolId IN "
                         "(SELECT MasterPoolId FROM MMMasterPool WHERE LibraryId = %d)",
                         libraryId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return countRows(st, count, kOp);
}

// Drive information, drive lists and the drive setters.

int MMDriveDB::getInfo(int driveId, MMDrive_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDriveDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("DriveId = %d", driveId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMDriveDB::getListOnAllDriveAgents(MMDrive_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDriveDB::getListOnAllDriveAgents";
    MMRowStatement st(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("DriveId");
    // A drive is listed when any controller row names it. Because IN only tests membership, a
    // drive with several controllers still appears once.
    const int rc = st.setWhere("DriveId IN (SELECT DriveId FROM MMDriveController)");
    return readListOrNone(st, rc, list, count, kOp);
}

int MMDriveDB::getListOnAllDriveAgents(MMPackedRows<MMDrive_t>& rows, DBtran* tran)
{
    // The lambda supplies the same filter as the array overload, and readPackedList runs it on the
    // statement it builds, ordered by DriveId.
    return readPackedList(rows, "DriveId", "MMDriveDB::getListOnAllDriveAgents", tran, [](MMRowStatement& st) {
        return st.setWhere("DriveId IN (SELECT DriveId FROM MMDriveController)");
    });
}

int MMDriveDB::getListOnDriveAgent(int clientId, MMDrive_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDriveDB::getListOnDriveAgent";
    MMRowStatement st(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("DriveId");
    // Only controllers whose HostId is clientId count, and a drive reached by several of them
    // still appears once.
    const int rc = st.setWhere("DriveId IN (SELECT DriveId FROM MMDriveController WHERE HostId = %d)", clientId);
    return readListOrNone(st, rc, list, count, kOp);
}

int MMDriveDB::setAliasName(int driveId, const char* aliasName, DBtran* tran)
{
    static const char kOp[] = "MMDriveDB::setAliasName";
    if (aliasName == nullptr)
        return badArgument(kOp, "no alias name");
    // The length must stay below the field size so that the terminating null still fits: a text
    // whose length equals sizeof(AliasName) is refused.
    if (std::strlen(aliasName) >= sizeof(MMDrive_t::AliasName))
        return badArgument(kOp, "alias name longer than 4096 bytes");
    // The checks above run first, so a refused alias never reaches the database.
    return setColumnByKey(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)), "DriveId", driveId, "AliasName",
                          aliasName, kOp, tran);
}

int MMDriveDB::setDescription(int driveId, const char* description, DBtran* tran)
{
    static const char kOp[] = "MMDriveDB::setDescription";
    // Only a null text is refused; no length check is made here.
    if (description == nullptr)
        return badArgument(kOp, "no description");
    return setColumnByKey(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)), "DriveId", driveId, "Descript",
                          description, kOp, tran);
}

int MMDriveDB::setDriveAttribute(int driveId, int attributes, DBtran* tran)
{
    // Any int is written as the bit field without checks.
    return setColumnByKey(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)), "DriveId", driveId, "Attributes",
                          attributes, "MMDriveDB::setDriveAttribute", tran);
}

// Good drives of a master pool.

int MMDriveDB::getGoodDrvsInMasterPool(int masterPoolId, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDriveDB::getGoodDrvsInMasterPool";
    MMRowStatement st(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)), nullptr, tran);
    // A drive is good when DriveEnabled is any nonzero value and DriveBroken is exactly 0.
    int rc = st.setWhere("DriveEnabled <> 0 AND DriveBroken = 0 AND MasterPoolId = %d", masterPoolId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return countRows(st, count, kOp);
}

// Drives of a drive pool and of a master pool.

int MMDriveDB::getGoodDrives(int drivePoolId, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDriveDB::getGoodDrives";
    MMRowStatement st(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)), nullptr, tran);
    // Drive rows carry only MasterPoolId, so the drive pool is turned into its master pool through
    // MMDrivePool.
    int rc = st.setWhere("DriveEnabled <> 0 AND DriveBroken = 0 AND MasterPoolId IN "
                         "(SELECT masterPoolId FROM MMDrivePool WHERE drivePoolId = %d)",
                         drivePoolId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return countRows(st, count, kOp);
}

int MMDriveDB::getListInMasterPool(int masterPoolId, MMDrive_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDriveDB::getListInMasterPool";
    MMRowStatement st(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("DriveId");
    const int rc = st.setWhere("MasterPoolId = %d", masterPoolId);
    // The setWhere result is handed on to readListOrNone rather than checked here.
    return readListOrNone(st, rc, list, count, kOp);
}

// Drives of media.

int MMDriveDB::getInfoByMid(int mediaId, MMDrive_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDriveDB::getInfoByMid";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("DriveId");
    // The test MediaId > 0 stops a mediaId of 0 or below from matching: with mediaId 0 the two
    // tests contradict, so readOne finds no row. Ordering by DriveId keeps the lowest drive when
    // several name the medium.
    int rc = st.setWhere("MediaId = %d AND MediaId > 0", mediaId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMDriveDB::getListForMediaInSpareGrp(int spareGroupId, MMDrive_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("MediaId, DriveId");
    // The subquery takes the spare group's media with MediaId above 0. Ordering by MediaId and
    // then DriveId puts the drives of each medium together.
    const int rc = st.setWhere(
        "MediaId IN (SELECT m.MediaId FROM MMMedia m WHERE m.SpareGroupId = %d AND m.MediaId > 0)", spareGroupId);
    return readListOrNone(st, rc, list, count, "MMDriveDB::getListForMediaInSpareGrp");
}

int MMDriveDB::getListForMediaInLibrary(int libraryId, MMDrive_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("MediaId, DriveId");
    // This is the same filter as the spare group list, with the media chosen by MMMedia.LibraryId
    // rather than by the drives' master pools as in getList.
    const int rc =
        st.setWhere("MediaId IN (SELECT m.MediaId FROM MMMedia m WHERE m.LibraryId = %d AND m.MediaId > 0)", libraryId);
    return readListOrNone(st, rc, list, count, "MMDriveDB::getListForMediaInLibrary");
}

int MMDriveDB::getList(int libraryId, MMDrive_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("DriveId");
    // This takes the drives of the library's master pools, whether or not they hold a medium.
    const int rc =
        st.setWhere("MasterPoolId IN (SELECT MasterPoolId FROM MMMasterPool WHERE LibraryId = %d)", libraryId);
    return readListOrNone(st, rc, list, count, "MMDriveDB::getList");
}

int MMDriveDB::getListByMediaIds(const std::vector<long long>& mediaIds, const MMColumns& columns,
                                 const std::function<void(const MMDrive_t&)>& each, DBtran* tran)
{
    // readEachByKeys reads the drives of all keyed media in one statement, fills only columns, and
    // orders by DriveId alone.
    return readEachByKeys<MMDrive_t>(columns, "MediaId", mediaIds, each, "MMDriveDB::getListByMediaIds", tran,
                                     "DriveId");
}
