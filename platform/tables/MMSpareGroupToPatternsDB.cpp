/*
 * Adds and removes links between a spare group and a pattern in MMSpareGroupToPatterns. An insert
 * binds a link row filled here. The deletes use a statement with no row bound on the same layout,
 * limited by a WHERE on the ids.
 */
#include "tables/MMSpareGroupToPatternsDB.h"

namespace {

// This is the layout of the link table, used by the statements that bind no row.
const ZqRowLayout& linkLayout() { return zqRowLayout(static_cast<const MMSpareGroupToPatterns_t*>(nullptr)); }

} // namespace

int MMSpareGroupToPatternsDB::addSpareGroupToPatterns(int spareGroupId, int patternId, DBtran* tran)
{
    static const char kOp[] = "MMSpareGroupToPatternsDB::addSpareGroupToPatterns";
    MMSpareGroupToPatterns_t row;
    row.SpareGroupId = spareGroupId;
    row.PatternId = patternId;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // The row's fields are bound at construction, so the insert writes the two ids set above.
    const int rc = st.rowInsert(false);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}

int MMSpareGroupToPatternsDB::deleteSpareGroupToPattern(int spareGroupId, int patternId, DBtran* tran)
{
    static const char kOp[] = "MMSpareGroupToPatternsDB::deleteSpareGroupToPattern";
    MMRowStatement st(linkLayout(), nullptr, tran);
    int rc = st.setWhere("SpareGroupId = %d AND PatternId = %d", spareGroupId, patternId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    rc = st.rowDelete();
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    // Deleting a link that does not exist is a failure: when no row changes, the result is noRow's
    // -1.
    return st.getRowsChanged() > 0 ? 0 : noRow(kOp);
}

int MMSpareGroupToPatternsDB::deleteBySpareGroupId(int spareGroupId, DBtran* tran)
{
    static const char kOp[] = "MMSpareGroupToPatternsDB::deleteBySpareGroupId";
    MMRowStatement st(linkLayout(), nullptr, tran);
    int rc = st.setWhere("SpareGroupId = %d", spareGroupId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    rc = st.rowDelete();
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    // Unlike deleteSpareGroupToPattern, removing the links of a group that has none still returns
    // 0.
    return 0;
}
