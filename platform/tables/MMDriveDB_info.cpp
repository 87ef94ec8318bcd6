// Drive information, drive lists and the drive setters.
#include "tables/MMDriveDB.h"

#include <cstring>

// Reads drive DriveId into the caller's row, with every column taken from the row's layout.
int MMDriveDB::getInfo(int driveId, MMDrive_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDriveDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("DriveId = %d", driveId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// A drive is listed when any MMDriveController row names it, so a drive with several controllers
// still appears once. No such drive is success with a null list.
int MMDriveDB::getListOnAllDriveAgents(MMDrive_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDriveDB::getListOnAllDriveAgents";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("DriveId");
    int rc = st.setWhere("DriveId IN (SELECT DriveId FROM MMDriveController)");
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readList(st, list, count, kOp) == 0)
        return 0;
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    resetError();
    return 0;
}

// Same as the list above, narrowed to controllers whose HostId is clientId.
int MMDriveDB::getListOnDriveAgent(int clientId, MMDrive_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDriveDB::getListOnDriveAgent";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("DriveId");
    int rc = st.setWhere("DriveId IN (SELECT DriveId FROM MMDriveController WHERE HostId = %d)", clientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readList(st, list, count, kOp) == 0)
        return 0;
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    resetError();
    return 0;
}

namespace {

// 0 when drive driveId exists (exists set), else the database code.
int countDrive(MMRowStatement& st, int driveId, bool& exists)
{
    // The where clause stays on the caller's statement, so the later rowUpdate touches exactly the
    // drive that was counted.
    int rc = st.setWhere("DriveId = %d", driveId);
    if (rc != 0)
        return rc;
    int error = 0;
    const int rows = st.getRowsInTable(error, true);
    // A negative count is a failure. Without a code from getRowsInTable it becomes -1, which the
    // setters still pass to dbFailed.
    if (rows < 0)
        return error != 0 ? error : -1;
    exists = rows > 0;
    return 0;
}

} // namespace

// Each setter counts the drive first and only then updates it, both on one statement.
int MMDriveDB::setAliasName(int driveId, const char* aliasName, DBtran* tran)
{
    static const char kOp[] = "MMDriveDB::setAliasName";
    if (aliasName == nullptr)
        return badArgument(kOp, "no alias name");
    // sizeof includes the terminating byte, so a text exactly as long as the field is refused; it
    // would not fit with its terminator.
    if (std::strlen(aliasName) >= sizeof(MMDrive_t::AliasName))
        return badArgument(kOp, "alias name longer than 4096 bytes");
    MMRowStatement st(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)), nullptr, tran);
    bool exists = false;
    int rc = countDrive(st, driveId, exists);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    // noRow reports the missing drive before any update is tried.
    if (!exists)
        return noRow(kOp);
    // The N prefix makes the literal a national (Unicode) text in SQL.
    rc = st.rowUpdate("AliasName = N'%s'", aliasName);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}

int MMDriveDB::setDescription(int driveId, const char* description, DBtran* tran)
{
    static const char kOp[] = "MMDriveDB::setDescription";
    if (description == nullptr)
        return badArgument(kOp, "no description");
    MMRowStatement st(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)), nullptr, tran);
    bool exists = false;
    int rc = countDrive(st, driveId, exists);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    if (!exists)
        return noRow(kOp);
    rc = st.rowUpdate("Descript = N'%s'", description);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}

int MMDriveDB::setDriveAttribute(int driveId, int attributes, DBtran* tran)
{
    static const char kOp[] = "MMDriveDB::setDriveAttribute";
    MMRowStatement st(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)), nullptr, tran);
    bool exists = false;
    int rc = countDrive(st, driveId, exists);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    if (!exists)
        return noRow(kOp);
    // attributes is written as given, with no range check.
    rc = st.rowUpdate("Attributes = %d", attributes);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}
