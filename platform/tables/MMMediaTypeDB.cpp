/*
 * Implements the MMMediaTypeDB reads of MMMediaType. Single types are read by id, name or media
 * side through readOne. Lists of types reachable from a drive pool or a library are read through
 * readListOrNone or readList. getListByIds is a keyed batch read through readEachByKeys, and
 * getDefaults reads only the default reader and writer limits. The list reads differ on an empty
 * result: the drive-pool read returns 0, while both library reads return -1 with error 100.
 */
#include "tables/MMMediaTypeDB.h"

int MMMediaTypeDB::getInfo(int mediaTypeId, MMMediaType_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMediaTypeDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("MediaTypeId = %d", mediaTypeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMMediaTypeDB::getInfo(const char* mediaTypeName, MMMediaType_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMediaTypeDB::getInfo(name)";
    // Refused before any statement, because the name goes into the condition.
    if (mediaTypeName == nullptr)
        return badArgument(kOp, "no media type name given");
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("MediaTypeName = '%s'", mediaTypeName);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// Media types of a drive pool.

int MMMediaTypeDB::getMedTypesForDrvPool(int drivePoolId, MMMediaType_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMMediaTypeDB::getMedTypesForDrvPool";
    MMRowStatement st(zqRowLayout(static_cast<const MMMediaType_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("MediaTypeId");
    // The chain runs from the drive pool to its master pool, to that pool's drive type, to the
    // drive type's media types. IN keeps each media type once even when several mappings reach it.
    const int rc = st.setWhere("MediaTypeId IN (SELECT t.MediaTypeId FROM MMDriveTypeToMediaType t "
                               "JOIN MMMasterPool m ON m.DriveTypeId = t.DriveTypeId "
                               "JOIN MMDrivePool p ON p.masterPoolId = m.MasterPoolId WHERE p.drivePoolId = %d)",
                               drivePoolId);
    // An empty result becomes 0 through readListOrNone, unlike the library reads below.
    return readListOrNone(st, rc, list, count, kOp);
}

// Media type of a media side.

int MMMediaTypeDB::getInfoBySideId(int mediaSideId, MMMediaType_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMediaTypeDB::getInfoBySideId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // The chain runs from side to medium to the medium's type; a side whose medium row is missing
    // matches nothing, and readOne reports no row.
    int rc = st.setWhere("MediaTypeId IN (SELECT MMMedia.MediaTypeId FROM MMMedia JOIN MMMediaSide "
                         "ON MMMediaSide.MediaId = MMMedia.MediaId WHERE MMMediaSide.MediaSideId = %d)",
                         mediaSideId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// ---- media types of a library ----

int MMMediaTypeDB::getMediaTypesForLib(int libraryId, MMMediaType_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMMediaTypeDB::getMediaTypesForLib";
    // Cleared first, so a failed condition still leaves a null list and a count of 0.
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const MMMediaType_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("MediaTypeId");
    // Covers every master pool of the library, so a type usable by any of their drive types is
    // listed once.
    const int rc = st.setWhere("MediaTypeId IN (SELECT t.MediaTypeId FROM MMDriveTypeToMediaType t "
                               "JOIN MMMasterPool m ON m.DriveTypeId = t.DriveTypeId WHERE m.LibraryId = %d)",
                               libraryId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // readList is called directly, so a library with no types fails with error 100 instead of
    // returning an empty list.
    return readList(st, list, count, kOp);
}

int MMMediaTypeDB::getCleaningTypesForLib(int libraryId, MMMediaType_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMMediaTypeDB::getCleaningTypesForLib";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const MMMediaType_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("MediaTypeId");
    // The types come from the library's own media rows, not from drive-type mappings, so a type is
    // listed only while some cleaning medium of it is recorded for this library.
    const int rc = st.setWhere("MediaTypeId IN (SELECT m.MediaTypeId FROM MMMedia m WHERE m.LibraryId = %d AND "
                               "m.MediaFlags = 7)",
                               libraryId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readList(st, list, count, kOp);
}

int MMMediaTypeDB::getListByIds(const std::vector<long long>& ids,
                                const std::function<void(const MMMediaType_t&)>& each, DBtran* tran)
{
    // readEachByKeys matches MediaTypeId against each id and hands every row found to each.
    return readEachByKeys<MMMediaType_t>("MediaTypeId", ids, each, "MMMediaTypeDB::getListByIds", tran);
}

int MMMediaTypeDB::getDefaults(int mediaTypeId, MMMediaType_t& row, DBtran* tran)
{
    // Static, built on the first call and reused; the query text depends only on these fixed
    // column names, with mediaTypeId supplied as ?1.
    static const MMColumns columns(
        zqRowLayout(&row),
        {"MediaTypeId", "DefaultMaxReaders", "DefaultMaxConcurrentWriters", "DefaultMaxReadersAndWriters"});
    static const std::string query =
        std::string("SELECT ") + columns.layout().columnList + " FROM \"MMMediaType\" WHERE MediaTypeId = ?1";
    return readColumnsByKey(columns, query, mediaTypeId, row, "MMMediaTypeDB::getInfo", tran);
}
