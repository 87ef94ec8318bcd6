/*
 * Reads and writes spare media group rows, each operation one MMRowStatement or one keyed helper
 * from MMTableBase. The five create functions differ only in the SpareGroupType they stamp before
 * the shared insert. Per-library lookups go through listOfType for lists, or firstOfType for the
 * lowest-id group of a type. Types are matched by equality, so a row counts only for the exact
 * type value it holds.
 */
#include "tables/media/MMSpareGroupDB.h"

#include <cstring>

namespace {

// Layout of MMSpareGroup_t rows, chosen from the pointer type alone.
const ZqRowLayout& spareLayout() { return zqRowLayout(static_cast<const MMSpareGroup_t*>(nullptr)); }

} // namespace

// ---- library description ----

int MMSpareGroupDB::getDefaultSpareGrp(int libraryId, MMSpareGroup_t& row, DBtran* tran)
{
    static const char kOp[] = "MMSpareGroupDB::getDefaultSpareGrp";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // Ordering by id makes the single read return the lowest-id regular group, which is what makes
    // it the default.
    st.setOrderBy("SpareGroupId");
    int rc = st.setWhere("LibraryId = %d AND SpareGroupType = %d", libraryId, MM_SPARE_GROUP_TYPE_REGULAR);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // Unlike getUnidentifiedGrp and getDeprecatedGrp, a library with no regular group is a failure
    // here, not 100 with the error cleared.
    return readOne(st, kOp);
}

// ---- spare groups ----

int MMSpareGroupDB::getInfo(int spareGroupId, MMSpareGroup_t& row, DBtran* tran)
{
    return readKeyedRow(zqRowLayout(&row), &row, "SpareGroupId", spareGroupId, "MMSpareGroupDB::getInfo", tran);
}

int MMSpareGroupDB::create(MMSpareGroup_t& row, int type, int& spareGroupId, DBtran* tran, const char* operation)
{
    // The type is stamped into the caller's row, so any SpareGroupType it held before is
    // overwritten.
    row.SpareGroupType = type;
    if (insertKeyedRow(zqRowLayout(&row), &row, "SpareGroupId", operation, tran) != 0)
        return -1;
    // insertKeyedRow leaves the new key in row.SpareGroupId. It is copied out only on success, so
    // spareGroupId is untouched on failure.
    spareGroupId = row.SpareGroupId;
    return 0;
}

int MMSpareGroupDB::createRegularSpareGrp(MMSpareGroup_t& row, int& spareGroupId, DBtran* tran)
{
    return create(row, MM_SPARE_GROUP_TYPE_REGULAR, spareGroupId, tran, "MMSpareGroupDB::createRegularSpareGrp");
}

int MMSpareGroupDB::createDeprecatedGrp(MMSpareGroup_t& row, int& spareGroupId, DBtran* tran)
{
    return create(row, MM_SPARE_GROUP_TYPE_DEPRECATED, spareGroupId, tran, "MMSpareGroupDB::createDeprecatedGrp");
}

int MMSpareGroupDB::createForeignGrp(MMSpareGroup_t& row, int& spareGroupId, DBtran* tran)
{
    return create(row, MM_SPARE_GROUP_TYPE_FOREIGN, spareGroupId, tran, "MMSpareGroupDB::createForeignGrp");
}

int MMSpareGroupDB::createCleaningGrp(MMSpareGroup_t& row, int& spareGroupId, DBtran* tran)
{
    return create(row, MM_SPARE_GROUP_TYPE_CLEANING, spareGroupId, tran, "MMSpareGroupDB::createCleaningGrp");
}

int MMSpareGroupDB::createAgedGrp(MMSpareGroup_t& row, int& spareGroupId, DBtran* tran)
{
    return create(row, MM_SPARE_GROUP_TYPE_AGED, spareGroupId, tran, "MMSpareGroupDB::createAgedGrp");
}

int MMSpareGroupDB::setHighWaterMark(int spareGroupId, int value, DBtran* tran)
{
    return setColumnByKey(spareLayout(), "SpareGroupId", spareGroupId, "HighWaterMark", value,
                          "MMSpareGroupDB::setHighWaterMark", tran);
}

int MMSpareGroupDB::setAttributes(int spareGroupId, int value, DBtran* tran)
{
    return setColumnByKey(spareLayout(), "SpareGroupId", spareGroupId, "Attributes", value,
                          "MMSpareGroupDB::setAttributes", tran);
}

int MMSpareGroupDB::setMediaType(int spareGroupId, int mediaTypeId, DBtran* tran)
{
    return setColumnByKey(spareLayout(), "SpareGroupId", spareGroupId, "MediaTypeId", mediaTypeId,
                          "MMSpareGroupDB::setMediaType", tran);
}

int MMSpareGroupDB::setSpareGroupName(int spareGroupId, const char* name, DBtran* tran)
{
    static const char kOp[] = "MMSpareGroupDB::setSpareGroupName";
    if (name == nullptr)
        return badArgument(kOp, "no name given");
    // The >= test keeps one byte for the terminator: with a column of N bytes, names of at most
    // N-1 characters pass.
    if (std::strlen(name) >= sizeof(MMSpareGroup_t::SpareGroupName))
        return badArgument(kOp, "the name is longer than a spare group name");
    return setColumnByKey(spareLayout(), "SpareGroupId", spareGroupId, "SpareGroupName", name, kOp, tran);
}

// ---- groups of a library ----

int MMSpareGroupDB::listOfType(int libraryId, int type, MMSpareGroup_t*& list, int& count, DBtran* tran,
                               const char* operation)
{
    MMRowStatement st(spareLayout(), nullptr, tran);
    st.setOrderBy("SpareGroupId");
    const int rc = st.setWhere("LibraryId = %d AND SpareGroupType = %d", libraryId, type);
    return readListOrNone(st, rc, list, count, operation);
}

int MMSpareGroupDB::firstOfType(int libraryId, int type, MMSpareGroup_t& row, DBtran* tran, const char* operation)
{
    // Reads into a local so that a no-row result leaves the caller's row as it was; the fields are
    // moved over only after a successful read.
    MMSpareGroup_t found;
    MMRowStatement st(spareLayout(), &found, tran);
    st.setOrderBy("SpareGroupId");
    const int rc = st.setWhere("LibraryId = %d AND SpareGroupType = %d", libraryId, type);
    if (rc != 0)
        return whereFailed(st, rc, operation);
    if (readOne(st, operation) != 0) {
        // Only the no-row case becomes the 100 result; any other failure keeps its error and
        // returns -1.
        if (getDBError() != MM_DB_NO_ROW)
            return -1;
        // The error is cleared so that callers see 100 as an ordinary answer, not as a kept
        // failure.
        resetError();
        return MM_DB_NO_ROW;
    }
    mmMoveRowFields(spareLayout(), &row, &found);
    return 0;
}

int MMSpareGroupDB::getRegAndDefSpareList(int libraryId, MMSpareGroup_t*& list, int& count, DBtran* tran)
{
    // This is just the regular-type list; the default group is its first entry by id.
    return listOfType(libraryId, MM_SPARE_GROUP_TYPE_REGULAR, list, count, tran,
                      "MMSpareGroupDB::getRegAndDefSpareList");
}

int MMSpareGroupDB::getCleaningGrpList(int libraryId, MMSpareGroup_t*& list, int& count, DBtran* tran)
{
    return listOfType(libraryId, MM_SPARE_GROUP_TYPE_CLEANING, list, count, tran, "MMSpareGroupDB::getCleaningGrpList");
}

int MMSpareGroupDB::getUnidentifiedGrp(int libraryId, MMSpareGroup_t& row, DBtran* tran)
{
    return firstOfType(libraryId, MM_SPARE_GROUP_TYPE_FOREIGN, row, tran, "MMSpareGroupDB::getUnidentifiedGrp");
}

int MMSpareGroupDB::getDeprecatedGrp(int libraryId, MMSpareGroup_t& row, DBtran* tran)
{
    return firstOfType(libraryId, MM_SPARE_GROUP_TYPE_DEPRECATED, row, tran, "MMSpareGroupDB::getDeprecatedGrp");
}
