/*
 * Reads media side rows and keeps their data metrics (uploadedDataMB, downloadedDataMB). Single
 * and list reads go through MMRowStatement and the MMTableBase helpers. getSpaceByIds and getSpace
 * read only the id, medium and sideCounter4 columns, through fixed query text. incrDataMetrics
 * changes the row in one guarded statement. When nothing changes, it reads the side back through
 * getInfo to tell a missing side from a refused overflow.
 */
#include "tables/media/MMMediaSideDB.h"

#include <cstdio>

namespace {

// The row buffer of getSpaceByIds holds only the three columns it selects. sideCounter4 is 64-bit,
// as it is handed on to each as long long.
struct SideSpace {
    std::int32_t MediaSideId = 0;
    std::int32_t MediaId = 0;
    std::int64_t sideCounter4 = 0;
};

} // namespace

int MMMediaSideDB::getSpaceByIds(const std::vector<long long>& ids,
                                 const std::function<void(int mediaSideId, int mediaId, long long space)>& each,
                                 DBtran* tran)
{
    // The field map is built once, on the first call, from the members' places in sample, and is
    // then shared by every later call.
    static const MMJoinedFields fields = [] {
        MMJoinedFields f;
        const SideSpace sample;
        f.addInt(sample, sample.MediaSideId, "MediaSideId");
        f.addInt(sample, sample.MediaId, "MediaId");
        f.addInt64(sample, sample.sideCounter4, "sideCounter4");
        return f;
    }();
    // All ids are bound as the one parameter ?1 and expanded by zq_inlist, so any number of ids
    // takes one statement.
    static const std::string query = "SELECT MediaSideId, MediaId, sideCounter4 FROM \"MMMediaSide\""
                                     " WHERE MediaSideId IN (SELECT value FROM zq_inlist(?1))";
    // One buffer is refilled for each result row; the lambda unpacks it into the three arguments
    // of each.
    SideSpace row;
    return readQueryByKeys(
        "MMMediaSide", query, fields, ids, row,
        [&](const SideSpace& side) { each(side.MediaSideId, side.MediaId, side.sideCounter4); },
        "MMMediaSideDB::getSpaceByIds", tran);
}

int MMMediaSideDB::getInfo(int mediaSideId, MMMediaSide_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMediaSideDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("MediaSideId = %d", mediaSideId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// Sides of a medium.

int MMMediaSideDB::getListByMid(int mediaId, MMMediaSide_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMMediaSideDB::getListByMid";
    // The outputs are cleared before anything can fail, so the caller never sees stale values in
    // list or count.
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<MMMediaSide_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("MediaSideId");
    int rc = st.setWhere("MediaId = %d", mediaId);
    return readListOrNone(st, rc, list, count, kOp);
}

int MMMediaSideDB::getSides(int mediaId, MMMediaSide_t*& list, int& count, DBtran* tran)
{
    return getListByMid(mediaId, list, count, tran);
}

// Data metrics.

int MMMediaSideDB::setDataMetrics(int mediaSideId, int uploadedMB, int downloadedMB, DBtran* tran)
{
    // Both metrics are overwritten with the values as given: unlike incrDataMetrics, a negative
    // value is written as it is.
    return updateKeyedRow(zqRowLayout(static_cast<MMMediaSide_t*>(nullptr)), "MediaSideId", mediaSideId,
                          "MMMediaSideDB::setDataMetrics", tran, [&](MMRowStatement& st) {
                              return st.rowUpdate("uploadedDataMB = %d, downloadedDataMB = %d", uploadedMB,
                                                  downloadedMB);
                          });
}

int MMMediaSideDB::incrDataMetrics(int mediaSideId, int uploadedMB, int downloadedMB, DBtran* tran)
{
    static const char kOp[] = "MMMediaSideDB::incrDataMetrics";
    // Amounts of 0 or less become 0, so uploadedMB -5 leaves uploadedDataMB as it is. The values
    // are widened to long long and formatted with %lld into the SQL.
    const long long up = uploadedMB > 0 ? uploadedMB : 0;
    const long long down = downloadedMB > 0 ? downloadedMB : 0;
    MMRowStatement st(zqRowLayout(static_cast<MMMediaSide_t*>(nullptr)), nullptr, tran);
    // The sums are checked in the same statement: a sum beyond a 32-bit
    // number leaves the row alone, told apart from a missing side below.
    int rc = st.setWhere("MediaSideId = %d AND uploadedDataMB + %lld <= 2147483647"
                         " AND downloadedDataMB + %lld <= 2147483647",
                         mediaSideId, up, down);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // Worked case: with uploadedDataMB at 2147483000 and up at 1000, the sum is 2147484000. That
    // is above 2147483647, so the filter matches no row and nothing is updated.
    rc = st.rowUpdate("uploadedDataMB = uploadedDataMB + %lld, downloadedDataMB = downloadedDataMB + %lld", up, down);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    if (st.getRowsChanged() > 0)
        return 0;
    // No row changed: either the side is missing or a sum was refused. If getInfo fails, its error
    // (100 for no side) stays as the result.
    MMMediaSide_t side;
    if (getInfo(mediaSideId, side, tran) != 0)
        return -1;
    char text[256];
    // snprintf cuts the message off at 255 characters.
    std::snprintf(text, sizeof text, "%s: the data metrics of side %d would exceed a 32-bit number", kOp, mediaSideId);
    setError(MM_TABLE_ERR_ARGUMENT, text);
    m_dbErrorCode = MM_DB_OUT_OF_RANGE;
    return -1;
}

// Sides of a volume.

int MMMediaSideDB::getListByVolId(int volumeId, MMMediaSide_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMMediaSideDB::getListByVolId";
    MMRowStatement st(zqRowLayout(static_cast<MMMediaSide_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("MediaSideId");
    // MediaId > 0 leaves out volumes that hold no medium id above 0.
    const int rc =
        st.setWhere("MediaId IN (SELECT MediaId FROM MMVolume WHERE VolumeId = %d AND MediaId > 0)", volumeId);
    return readListOrNone(st, rc, list, count, kOp);
}

int MMMediaSideDB::getSpace(int mediaSideId, MMMediaSide_t& row, DBtran* tran)
{
    // The column set and the query are built once, on the first call. Errors are reported under
    // the getInfo operation name.
    static const MMColumns columns(zqRowLayout(&row), {"MediaSideId", "MediaId", "sideCounter4"});
    static const std::string query =
        std::string("SELECT ") + columns.layout().columnList + " FROM \"MMMediaSide\" WHERE MediaSideId = ?1";
    return readColumnsByKey(columns, query, mediaSideId, row, "MMMediaSideDB::getInfo", tran);
}
