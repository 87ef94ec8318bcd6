/*
 * Runs the MMSlot queries of MMSlotDB. Each method builds one MMRowStatement over the slot layout,
 * sets a filter on library, medium or spare group, and hands it to an MMTableBase helper that
 * counts, reads one row, reads a list or updates. A filter that cannot be set is reported through
 * whereFailed before anything runs.
 */
#include "tables/libraries/MMSlotDB.h"

// ---- slot counts of a library (library description) ----

namespace {

// The MMSlot layout is picked by the pointer's type alone; statements built with it bind no row
// buffer.
const ZqRowLayout& slotLayout() { return zqRowLayout(static_cast<const MMSlot_t*>(nullptr)); }

} // namespace

int MMSlotDB::getTotalSlots(int libraryId, int& count, DBtran* tran)
{
    static const char kOp[] = "MMSlotDB::getTotalSlots";
    MMRowStatement st(slotLayout(), nullptr, tran);
    int rc = st.setWhere("LibraryId = %d", libraryId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return countRows(st, count, kOp);
}

int MMSlotDB::getOccupiedSlots(int libraryId, int& count, DBtran* tran)
{
    static const char kOp[] = "MMSlotDB::getOccupiedSlots";
    MMRowStatement st(slotLayout(), nullptr, tran);
    // An empty slot holds MediaId 0, so only slots above 0 count.
    int rc = st.setWhere("LibraryId = %d AND MediaId > 0", libraryId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return countRows(st, count, kOp);
}

int MMSlotDB::doesLibraryHaveIEPorts(int libraryId, DBtran* tran, int& count)
{
    static const char kOp[] = "MMSlotDB::doesLibraryHaveIEPorts";
    MMRowStatement st(slotLayout(), nullptr, tran);
    // A slot counts as a port by its SlotNumber3 type. A library without ports gives a count of 0,
    // while the return code only says whether the query ran.
    int rc = st.setWhere("LibraryId = %d AND SlotNumber3 = %d", libraryId, MM_SLOT_TYPE_IE_PORT);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return countRows(st, count, kOp);
}

int MMSlotDB::getTalvexMedia(int libraryId, int& count, DBtran* tran)
{
    static const char kOp[] = "MMSlotDB::getTalvexMedia";
    MMRowStatement st(slotLayout(), nullptr, tran);
    // The subquery keeps slots whose medium has at least one MMVolume row. For example, slots
    // holding media 4, 7 and 0, with volumes only for medium 7, count 1.
    int rc = st.setWhere("LibraryId = %d AND MediaId > 0 AND MediaId IN (SELECT MediaId FROM MMVolume)", libraryId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return countRows(st, count, kOp);
}

// ---- cartridge access ports ----

int MMSlotDB::setCAPForAction(int libraryId, const char* capName, int action, DBtran* tran)
{
    static const char kOp[] = "MMSlotDB::setCAPForAction";
    if (capName == nullptr)
        return badArgument(kOp, "no CAP name given");
    MMRowStatement st(slotLayout(), nullptr, tran);
    // The port is found by its BarCode among the library's IE-port slots. changedOrNoRow below
    // turns an update that touched no row into database error 100.
    int rc = st.setWhere("LibraryId = %d AND SlotNumber3 = %d AND BarCode = N'%s'", libraryId, MM_SLOT_TYPE_IE_PORT,
                         capName);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return changedOrNoRow(st, st.rowUpdate("CAPAction = %d", action), kOp);
}

// Slots of media.

int MMSlotDB::getSlotForMedia(int mediaId, MMSlot_t& row, DBtran* tran)
{
    static const char kOp[] = "MMSlotDB::getSlotForMedia";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("SlotId");
    // The second test makes a mediaId of 0 or less match nothing, so an empty slot's 0 is never
    // found as a medium.
    int rc = st.setWhere("MediaId = %d AND MediaId > 0", mediaId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMSlotDB::getListForMediaInSpareGrp(int spareGroupId, MMSlot_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(zqRowLayout(static_cast<const MMSlot_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("MediaId, SlotId");
    const int rc = st.setWhere(
        "MediaId IN (SELECT m.MediaId FROM MMMedia m WHERE m.SpareGroupId = %d AND m.MediaId > 0)", spareGroupId);
    return readListOrNone(st, rc, list, count, "MMSlotDB::getListForMediaInSpareGrp");
}

int MMSlotDB::getListForMediaInLibrary(int libraryId, MMSlot_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(zqRowLayout(static_cast<const MMSlot_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("MediaId, SlotId");
    const int rc =
        st.setWhere("MediaId IN (SELECT m.MediaId FROM MMMedia m WHERE m.LibraryId = %d AND m.MediaId > 0)", libraryId);
    return readListOrNone(st, rc, list, count, "MMSlotDB::getListForMediaInLibrary");
}

int MMSlotDB::getNewMediaList(int libraryId, MMSlot_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(zqRowLayout(static_cast<const MMSlot_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("SlotId");
    // The quoted outer table name ties the correlated subquery to the current slot row. A slot
    // counts as new when no volume names its medium.
    const int rc = st.setWhere("LibraryId = %d AND MediaId > 0 AND NOT EXISTS (SELECT 1 FROM MMVolume v WHERE "
                               "v.MediaId = \"MMSlot\".MediaId)",
                               libraryId);
    return readListOrNone(st, rc, list, count, "MMSlotDB::getNewMediaList");
}

int MMSlotDB::getListByMediaIds(const std::vector<long long>& mediaIds, const MMColumns& columns,
                                const std::function<void(const MMSlot_t&)>& each, DBtran* tran)
{
    return readEachByKeys<MMSlot_t>(columns, "MediaId", mediaIds, each, "MMSlotDB::getListByMediaIds", tran, "SlotId");
}
