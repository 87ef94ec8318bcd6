/*
 * Reads libraries by id, by name, or through a table that refers to them (a library controller, a
 * mount path or a medium), each through a subquery on LibraryId. Single reads go through readOne,
 * which fails on no row. The library-agent list instead turns no row into success.
 */
#include "tables/MMLibraryDB.h"
#include "Db/Platform/MMLibraryController.h"

int MMLibraryDB::getInfo(int libraryId, MMLibrary_t& row, DBtran* tran)
{
    static const char kOp[] = "MMLibraryDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("LibraryId = %d", libraryId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// Lists the libraries that have at least one controller run by clientId, ordered by LibraryId; IN
// keeps each library once even when that client runs several of its controllers.
int MMLibraryDB::getListOnLibAgent(int clientId, MMLibrary_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMLibraryDB::getListOnLibAgent";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<MMLibrary_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("LibraryId");
    int rc = st.setWhere("LibraryId IN (SELECT LibraryId FROM MMLibraryController WHERE ClientId = %d)", clientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readList(st, list, count, kOp) == 0)
        return 0;
    // No row becomes 0 with a null list and a count of 0, while any other read error returns -1
    // with the error kept.
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    resetError();
    return 0;
}

// ---- library of a library controller ----

int MMLibraryDB::getInfoByLibCtrlId(int libraryControllerId, MMLibrary_t& row, DBtran* tran)
{
    static const char kOp[] = "MMLibraryDB::getInfoByLibCtrlId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("LibraryId IN (SELECT LibraryId FROM MMLibraryController WHERE LibraryControllerId = %d)",
                         libraryControllerId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// ---- library description ----

int MMLibraryDB::getInfo(const char* libraryName, MMLibrary_t& row, DBtran* tran)
{
    // The suffix "(name)" lets log entries tell this overload apart from getInfo by id.
    static const char kOp[] = "MMLibraryDB::getInfo(name)";
    if (libraryName == nullptr)
        return badArgument(kOp, "no library name given");
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // Ordered by id so that, when names repeat, the lowest LibraryId is the first row read.
    st.setOrderBy("LibraryId");
    int rc = st.setWhere("LibraryName = '%s'", libraryName);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// Library of a mount path.

int MMLibraryDB::getInfoByMountPathId(int mountPathId, MMLibrary_t& row, DBtran* tran)
{
    static const char kOp[] = "MMLibraryDB::getInfoByMountPathId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // The mount path's LibraryId selects the library, and an unknown mount path id matches
    // nothing.
    int rc = st.setWhere("LibraryId IN (SELECT LibraryId FROM MMMountPath WHERE MountPathId = %d)", mountPathId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// Libraries of media.

int MMLibraryDB::getInfoByMediaId(int mediaId, MMLibrary_t& row, DBtran* tran)
{
    static const char kOp[] = "MMLibraryDB::getInfoByMediaId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // This is a scalar subquery compared with "=": a medium that does not exist, or has a null
    // LibraryId, matches no library, so readOne fails with no row.
    int rc = st.setWhere("LibraryId = (SELECT m.LibraryId FROM MMMedia m WHERE m.MediaId = %d)", mediaId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
