/*
 * Implements the MMMediaDB reads and writes of the MMMedia table, plus the mapping of a media
 * status to a short name and to a message id. Most methods build an MMRowStatement on the
 * MMMedia_t layout, set an order and a WHERE condition, and pass it to the MMTableBase helpers
 * readOne, readListOrNone or rowUpdate. They return those helpers' result and leave the helpers'
 * kept error in place. Many conditions reach media through subqueries on volumes, sides, mount
 * paths or data paths. Id lists are first deduplicated through std::set and then written out by
 * idList.
 */
#include "tables/MMMediaDB.h"

#include <set>
#include <string>

namespace {

// Indexed by status; index 0 is "no status".
const char* const kStatusNames[] = {
    "None",       // MEDIA_STATUS_NONE
    "Appendable", // MEDIA_STATUS_APPENDABLE
    "Full",       // MEDIA_STATUS_FULL
    "Spare",      // MEDIA_STATUS_SPARE
    "Bad",        // MEDIA_STATUS_BAD
    "Deprecated", // MEDIA_STATUS_DEPRECATED
    "Foreign",    // MEDIA_STATUS_FOREIGN
    "Cleaning",   // MEDIA_STATUS_CLEANING
    "Retired",    // MEDIA_STATUS_RETIRED
};
// Follows the table's size: nine names give 9, so the valid indexes are 0 to 8.
constexpr int kStatusCount = static_cast<int>(sizeof kStatusNames / sizeof kStatusNames[0]);

} // namespace

const char* MMMediaDB::getStatusString(MediaFlags status) const
{
    const int s = static_cast<int>(status);
    // Checked before indexing, so a value such as -1 or 9 yields "Unknown" instead of a read
    // outside the array.
    if (s < 0 || s >= kStatusCount)
        return "Unknown";
    return kStatusNames[s];
}

int MMMediaDB::getStatusEvEventCode(MediaFlags status) const
{
    const int s = static_cast<int>(status);
    // The no-status value below MEDIA_STATUS_APPENDABLE has no message and gives 0, as does any
    // value past the name table.
    if (s < MEDIA_STATUS_APPENDABLE || s >= kStatusCount)
        return 0;
    // The id is the base plus the raw status; for the status at table index 2 ("Full") it is
    // 0x40000500 + 2 = 0x40000502.
    return MM_MEDIA_STATUS_MSG_BASE + s;
}

namespace {

// Layout of MMMedia_t rows, for the list reads and bulk updates below that pass no caller row to
// the statement.
const ZqRowLayout& mediaLayout() { return zqRowLayout(static_cast<const MMMedia_t*>(nullptr)); }

// "(id,id,...)" of the distinct ids, for a condition "MediaId IN %s" (each
// id bound by the database layer); "" when there are none.
std::string idList(const std::set<int>& ids)
{
    if (ids.empty())
        return std::string();
    // Stays "(" until the first id is added, which is what the size test below relies on.
    std::string text = "(";
    for (const int id : ids) {
        // A comma goes before every id except the first: for {3,7} the text grows "(", "(3",
        // "(3,7", then becomes "(3,7)". The set already iterates in ascending order without
        // duplicates.
        if (text.size() > 1)
            text += ',';
        text += std::to_string(id);
    }
    return text + ")";
}

} // namespace

// One medium.

int MMMediaDB::getInfo(int mediaId, MMMedia_t& row, DBtran* tran)
{
    // readKeyedRow builds the MediaId = key statement and the readOne call from MMTableBase, so
    // only the key and the row buffer are given here.
    return readKeyedRow(zqRowLayout(&row), &row, "MediaId", mediaId, "MMMediaDB::getInfo", tran);
}

int MMMediaDB::getInfo(const char* uniqueId, MMMedia_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMediaDB::getInfo(uniqueId)";
    // Checked before any statement is built, because the text goes into the condition.
    if (uniqueId == nullptr)
        return badArgument(kOp, "no unique id given");
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // With this order, the single row that readOne keeps is the first by MediaId.
    st.setOrderBy("MediaId");
    int rc = st.setWhere("UniqueId = N'%s'", uniqueId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMMediaDB::getListByBarcode(const char* barCode, MMMedia_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMMediaDB::getListByBarcode";
    // Cleared first, so a refused barcode or a failed condition still leaves a null list and a
    // count of 0.
    list = nullptr;
    count = 0;
    if (barCode == nullptr)
        return badArgument(kOp, "no barcode given");
    MMRowStatement st(mediaLayout(), nullptr, tran);
    st.setOrderBy("MediaId");
    int rc = st.setWhere("BarCode = N'%s'", barCode);
    // The setWhere result goes in too, so a failed condition and a failed read are both handled by
    // readListOrNone, as in the other list reads.
    return readListOrNone(st, rc, list, count, kOp);
}

int MMMediaDB::getListByIds(const std::list<int>& mediaIds, MMMedia_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMMediaDB::getListByIds";
    list = nullptr;
    count = 0;
    // Duplicates collapse here: {9,4,9} becomes {4,9}. An empty set returns 0 before the
    // statement, because idList would give "" and leave "MediaId IN " without a list.
    const std::set<int> distinct(mediaIds.begin(), mediaIds.end());
    if (distinct.empty())
        return 0;
    const std::string ids = idList(distinct);
    MMRowStatement st(mediaLayout(), nullptr, tran);
    st.setOrderBy("MediaId");
    const int rc = st.setWhere("MediaId IN %s", ids.c_str());
    return readListOrNone(st, rc, list, count, kOp);
}

int MMMediaDB::getUsedListInMediaGrp(int mediaGroupId, MMMedia_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(mediaLayout(), nullptr, tran);
    st.setOrderBy("MediaId");
    // The subquery only feeds an IN test, so a medium that holds several volumes of the group is
    // listed once.
    const int rc = st.setWhere("MediaId IN (SELECT v.MediaId FROM MMVolume v WHERE v.MediaGroupId = %d)", mediaGroupId);
    return readListOrNone(st, rc, list, count, "MMMediaDB::getUsedListInMediaGrp");
}

int MMMediaDB::getListInSpareGrp(int spareGroupId, MMMedia_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(mediaLayout(), nullptr, tran);
    st.setOrderBy("MediaId");
    const int rc = st.setWhere("SpareGroupId = %d", spareGroupId);
    return readListOrNone(st, rc, list, count, "MMMediaDB::getListInSpareGrp");
}

// Moving media.

int MMMediaDB::resetLibraryAndSpareGrp(int mediaId, int libraryId, int spareGroupId, DBtran* tran)
{
    // The lambda captures by reference and runs inside this call, while libraryId and spareGroupId
    // are still in scope.
    return updateKeyedRow(
        mediaLayout(), "MediaId", mediaId, "MMMediaDB::resetLibraryAndSpareGrp", tran,
        [&](MMRowStatement& st) { return st.rowUpdate("LibraryId = %d, SpareGroupId = %d", libraryId, spareGroupId); });
}

// One-call setters.

int MMMediaDB::setMedWriteLibIdByCopyId(int copyId, int libraryId, DBtran& tran)
{
    static const char kOp[] = "MMMediaDB::setMedWriteLibIdByCopyId";
    // The transaction is taken by reference, so this update always runs inside the caller's
    // transaction.
    MMRowStatement st(mediaLayout(), nullptr, &tran);
    // The subquery walks from copy to data path, to media group, to volume, to medium; a medium
    // reached through several groups is still updated once.
    int rc = st.setWhere("MediaId IN (SELECT v.MediaId FROM MMVolume v"
                         " JOIN MMMediaGroup mg ON mg.MediaGroupId = v.MediaGroupId"
                         " JOIN MMDataPath dp ON dp.dataPathId = mg.DataPathId WHERE dp.copyId = %d)",
                         copyId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // The count of changed rows is not checked here, so a copy with no media returns 0.
    rc = st.rowUpdate("LastWriteLibraryId = %d", libraryId);
    return rc == 0 ? 0 : dbFailed(st, rc, kOp);
}

int MMMediaDB::labelMediaExportable(std::list<int> mediaIds, int label, int value, DBtran& tran)
{
    static const char kOp[] = "MMMediaDB::labelMediaExportable";
    // The set gives the number of distinct media that the changed-row check below expects.
    const std::set<int> distinct(mediaIds.begin(), mediaIds.end());
    if (distinct.empty())
        return 0;
    const std::string ids = idList(distinct);
    MMRowStatement st(mediaLayout(), nullptr, &tran);
    int rc = st.setWhere("MediaId IN %s", ids.c_str());
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    rc = st.rowUpdate("ExportLabel = %d, ExportLabelValue = %d", label, value);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    // For ids {4,4,9}, two rows are expected. If only medium 4 exists, one row changes; since 1 <
    // 2, the call fails with error 100, while medium 4's label stays in the transaction.
    if (st.getRowsChanged() < static_cast<long long>(distinct.size()))
        return noRow(kOp);
    return 0;
}

int MMMediaDB::setDescription(int mediaId, const char* description, DBtran* tran)
{
    static const char kOp[] = "MMMediaDB::setDescription";
    // Refused before the write because the text is handed on to setColumnByKey.
    if (description == nullptr)
        return badArgument(kOp, "no description given");
    return setColumnByKey(mediaLayout(), "MediaId", mediaId, "Descript", description, kOp, tran);
}

int MMMediaDB::setMediaPinned(int mediaId, int value, DBtran* tran)
{
    return setColumnByKey(mediaLayout(), "MediaId", mediaId, "Pinned", value, "MMMediaDB::setMediaPinned", tran);
}

int MMMediaDB::setMediaUnPinned(int mediaId, DBtran* tran)
{
    // Same column as setMediaPinned, with the value fixed at 0.
    return setColumnByKey(mediaLayout(), "MediaId", mediaId, "Pinned", 0, "MMMediaDB::setMediaUnPinned", tran);
}

// MMMediaDB: media of mount paths.

int MMMediaDB::getInfoByMountPathId(int mountPathId, MMMedia_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMediaDB::getInfoByMountPathId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // A mount path has one side, a side one medium.
    int rc = st.setWhere("MediaId = (SELECT s.MediaId FROM MMMediaSide s JOIN MMMountPath p"
                         " ON p.MediaSideId = s.MediaSideId WHERE p.MountPathId = %d)",
                         mountPathId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

namespace {

struct MediaType {
    std::int32_t MediaId = 0;
    std::int32_t MediaTypeId = 0;
};

} // namespace

int MMMediaDB::getTypesByIds(const std::vector<long long>& mediaIds,
                             const std::function<void(int mediaId, int mediaTypeId)>& each, DBtran* tran)
{
    // Built once, on the first call; it registers the two int members that receive the two
    // selected columns, in select order.
    static const MMJoinedFields fields = [] {
        MMJoinedFields f;
        const MediaType sample;
        f.addInt(sample, sample.MediaId, "MediaId");
        f.addInt(sample, sample.MediaTypeId, "MediaTypeId");
        return f;
    }();
    static const std::string query =
        "SELECT MediaId, MediaTypeId FROM \"MMMedia\" WHERE MediaId IN (SELECT value FROM zq_inlist(?1))";
    // Filled for each result row before the lambda passes its MediaId and MediaTypeId to each; ids
    // that name no medium never reach each.
    MediaType row;
    return readQueryByKeys(
        "MMMedia", query, fields, mediaIds, row,
        [&](const MediaType& medium) { each(medium.MediaId, medium.MediaTypeId); }, "MMMediaDB::getTypesByIds", tran);
}

int MMMediaDB::getIdsWithLibraryByMountPathId(int mountPathId, MMMedia_t& media, DBtran* tran)
{
    // Static, so it is built once from the first call's layout; only these three columns are
    // selected.
    static const MMColumns columns(zqRowLayout(&media), {"MediaId", "LibraryId", "MediaTypeId"});
    // Columns are qualified with md because the join with MMLibrary makes an unqualified LibraryId
    // ambiguous. The inner join drops a medium whose library row is missing.
    static const std::string query = "SELECT " + mmQualifiedColumns(columns.layout(), "md") +
        " FROM \"MMMedia\" md JOIN MMLibrary l ON l.LibraryId = md.LibraryId"
        " WHERE md.MediaId = (SELECT s.MediaId FROM MMMediaSide s JOIN MMMountPath p"
        " ON p.MediaSideId = s.MediaSideId WHERE p.MountPathId = ?1)";
    // mountPathId is the key that readColumnsByKey supplies for ?1.
    return readColumnsByKey(columns, query, mountPathId, media, "MMMediaDB::getIdsWithLibraryByMountPathId", tran);
}

// Media of a volume.

int MMMediaDB::getListByVolId(int volumeId, MMMedia_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMMediaDB::getListByVolId";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<MMMedia_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("MediaId");
    int rc = st.setWhere("MediaId IN (SELECT MediaId FROM MMVolume WHERE VolumeId = %d)", volumeId);
    return readListOrNone(st, rc, list, count, kOp);
}

// Media of a library.

int MMMediaDB::getList(int libraryId, MMMedia_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(zqRowLayout(static_cast<const MMMedia_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("MediaId");
    // The two library lists split the media by MediaLocation; a row whose MediaLocation is NULL
    // matches neither condition under SQL comparison rules.
    const int rc = st.setWhere("LibraryId = %d AND MediaLocation <> 3", libraryId);
    return readListOrNone(st, rc, list, count, "MMMediaDB::getList");
}

int MMMediaDB::getExportedList(int libraryId, MMMedia_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(zqRowLayout(static_cast<const MMMedia_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("MediaId");
    const int rc = st.setWhere("LibraryId = %d AND MediaLocation = 3", libraryId);
    return readListOrNone(st, rc, list, count, "MMMediaDB::getExportedList");
}
