/*
 * Reads mount path rows by id, volume, media side, library or the id used in another deployment
 * domain. Single reads order by MountPathId before readOne, so a match with several rows yields
 * the lowest id. getEachForLibrary and getElementColumns share one fixed column set,
 * elementColumns. getEachForLibrary streams the rows through one buffer and builds no array.
 * getListBySideIds reads the rows of many sides in one statement.
 */
#include "tables/media/MMMountPathDB.h"

#include "tables/MMMiscDB.h"

int MMMountPathDB::getInfo(int mountPathId, MMMountPath_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMountPathDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("MountPathId = %d", mountPathId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMMountPathDB::getInfoByVolId(int volumeId, MMMountPath_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMountPathDB::getInfoByVolId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // With several mount paths on the volume's side, the order makes readOne take the lowest id.
    st.setOrderBy("MountPathId");
    int rc = st.setWhere("MediaSideId IN (SELECT MediaSideId FROM MMVolume WHERE VolumeId = %d)", volumeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMMountPathDB::getInfoByOrigMPIdAndCCId(int mountPathId, int kelVaneId, MMMountPath_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMountPathDB::getInfoByOrigMPIdAndCCId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("MountPathId");
    // For the local domain, the given id is the local MountPathId. For any other domain, the match
    // is on the original id and domain: kelVaneId 5 and mountPathId 12 find the row with
    // OrigCCMountPathId 12 and origCCkelVaneID 5.
    int rc = kelVaneId == MM_LOCAL_KELVANE_ID
        ? st.setWhere("MountPathId = %d", mountPathId)
        : st.setWhere("OrigCCMountPathId = %d AND origCCkelVaneID = %d", mountPathId, kelVaneId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMMountPathDB::getListForLibrary(int libraryId, MMMountPath_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMMountPathDB::getListForLibrary";
    MMRowStatement st(zqRowLayout(static_cast<MMMountPath_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("MountPathId");
    const int rc = st.setWhere("LibraryId = %d", libraryId);
    return readListOrNone(st, rc, list, count, kOp);
}

namespace {

// The columns of a mount path that its list and record elements take.
const MMColumns& elementColumns()
{
    // The column set is built once, on the first use. Both element reads use it, so they always
    // select the same columns.
    static const MMColumns columns(zqRowLayout(static_cast<const MMMountPath_t*>(nullptr)),
                                   {"MountPathId", "MountPathName", "MediaSideId", "UserName", "UserPassword",
                                    "IsEnabled", "NumberOfWriters", "MaxConcurrentWriters", "IsOffline",
                                    "OfflineReason", "MountPathTypeId", "MagneticSpaceRsrvInMB", "MaxDataToWriteMB",
                                    "Attribute"});
    return columns;
}

} // namespace

int MMMountPathDB::getEachForLibrary(int libraryId, const std::function<void(const MMMountPath_t&)>& each, DBtran* tran)
{
    // The operation name of getListForLibrary is used, so failures are reported as that read
    // reports them.
    static const char kOp[] = "MMMountPathDB::getListForLibrary"; // the same read
    const ZqRowLayout& layout = elementColumns().layout();
    static const std::string query =
        std::string("SELECT ") + layout.columnList + " FROM \"MMMountPath\" WHERE LibraryId = ?1 ORDER BY MountPathId";
    // The column set is checked against MMMountPath_t before each query; if the check fails, the
    // call returns -1 without reading.
    if (checkColumns<MMMountPath_t>(elementColumns(), kOp) != 0)
        return -1;
    // Every row is read into this one object, and each gets the same object refilled; a caller
    // that keeps rows must copy them.
    MMMountPath_t row;
    MMQueryStatement st(layout.table, query, layout.fields, layout.count, &row, tran);
    // The library id is bound as ?1 of the fixed query.
    st.bindInt(libraryId);
    return readEach(st, row, each, kOp);
}

int MMMountPathDB::getElementColumns(int mountPathId, MMMountPath_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMountPathDB::getInfo"; // the same read
    static const std::string query =
        std::string("SELECT ") + elementColumns().layout().columnList + " FROM \"MMMountPath\" WHERE MountPathId = ?1";
    return readColumnsByKey(elementColumns(), query, mountPathId, row, kOp, tran);
}

// Mount path of a media side.

int MMMountPathDB::getInfoBySideId(int mediaSideId, MMMountPath_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMountPathDB::getInfoBySideId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // The order makes readOne take the lowest MountPathId on the side.
    st.setOrderBy("MountPathId");
    int rc = st.setWhere("MediaSideId = %d", mediaSideId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMMountPathDB::getListBySideIds(const std::vector<long long>& mediaSideIds, MMRowMap<MMMountPath_t>& rows,
                                    DBtran* tran)
{
    // Rows are keyed by MediaSideId and read in MountPathId order, which decides which row a side
    // with several mount paths keeps.
    return readRowsByKeys("MediaSideId", mediaSideIds, rows, "MMMountPathDB::getListBySideIds", tran, "MountPathId");
}
