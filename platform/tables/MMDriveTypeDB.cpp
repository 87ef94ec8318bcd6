#include "tables/MMDriveTypeDB.h"

#include <cstddef>

namespace {

// The database layer fills no floating-point field, so the row is read
// without its one reserved float column (which stays 0.0).
const ZqRowLayout& driveTypeLayout()
{
    static const ZqRowField fields[] = {
        {"DriveTypeId", offsetof(MMDriveType_t, DriveTypeId), ZqFieldKind::Int32, 0, false},
        {"DriveTypeName", offsetof(MMDriveType_t, DriveTypeName), ZqFieldKind::FixedText,
         static_cast<int>(sizeof(MMDriveType_t::DriveTypeName)), false},
        {"DriveCategory", offsetof(MMDriveType_t, DriveCategory), ZqFieldKind::Int32, 0, false},
        {"Reserved1", offsetof(MMDriveType_t, Reserved1), ZqFieldKind::Int32, 0, false},
        {"MaxSoftErrsSinceClean", offsetof(MMDriveType_t, MaxSoftErrsSinceClean), ZqFieldKind::Int32, 0, false},
        {"MaxSoftErrsLifeTime", offsetof(MMDriveType_t, MaxSoftErrsLifeTime), ZqFieldKind::Int32, 0, false},
        {"MaxHardErrsSinceClean", offsetof(MMDriveType_t, MaxHardErrsSinceClean), ZqFieldKind::Int32, 0, false},
        {"MaxHardErrsLifeTime", offsetof(MMDriveType_t, MaxHardErrsLifeTime), ZqFieldKind::Int32, 0, false},
        {"MaxMinutesUsedSinceClean", offsetof(MMDriveType_t, MaxMinutesUsedSinceClean), ZqFieldKind::Int32, 0,
         false},
        {"MaxMinutesUsedLifeTime", offsetof(MMDriveType_t, MaxMinutesUsedLifeTime), ZqFieldKind::Int32, 0, false},
        {"capabilityNumber", offsetof(MMDriveType_t, capabilityNumber), ZqFieldKind::Int32, 0, false},
        {"Reserved2", offsetof(MMDriveType_t, Reserved2), ZqFieldKind::Int32, 0, false},
        {"Reserved3", offsetof(MMDriveType_t, Reserved3), ZqFieldKind::Int32, 0, false},
        {"Reserved4", offsetof(MMDriveType_t, Reserved4), ZqFieldKind::Int32, 0, false},
    };
    static const ZqRowLayout layout = {
        "MMDriveType",
        "DriveTypeId, DriveTypeName, DriveCategory, Reserved1, MaxSoftErrsSinceClean, MaxSoftErrsLifeTime, "
        "MaxHardErrsSinceClean, MaxHardErrsLifeTime, MaxMinutesUsedSinceClean, MaxMinutesUsedLifeTime, "
        "capabilityNumber, Reserved2, Reserved3, Reserved4",
        fields, static_cast<int>(sizeof fields / sizeof fields[0])};
    return layout;
}

} // namespace

int MMDriveTypeDB::getInfo(int driveTypeId, MMDriveType_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDriveTypeDB::getInfo";
    MMRowStatement st(driveTypeLayout(), &row, tran);
    int rc = st.setWhere("DriveTypeId = %d", driveTypeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMDriveTypeDB::getList(MMDriveType_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDriveTypeDB::getList";
    MMRowStatement st(driveTypeLayout(), nullptr, tran);
    st.setOrderBy("DriveTypeId");
    return readList(st, list, count, kOp);
}
