/*
 * Adds and removes rows that pair spare groups with barcode patterns, each in one statement. The
 * single-pair delete reports a missing pair as a failure, while the per-group delete accepts
 * finding none.
 */
#include "tables/media/MMSpareGroupToPatternsDB.h"

namespace {

const ZqRowLayout& linkLayout() { return zqRowLayout(static_cast<const MMSpareGroupToPatterns_t*>(nullptr)); }

} // namespace

int MMSpareGroupToPatternsDB::addSpareGroupToPatterns(int spareGroupId, int patternId, DBtran* tran)
{
    static const char kOp[] = "MMSpareGroupToPatternsDB::addSpareGroupToPatterns";
    MMSpareGroupToPatterns_t row;
    row.SpareGroupId = spareGroupId;
    row.PatternId = patternId;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // The row carries only the two columns of the pair, with no generated key to read back.
    const int rc = st.rowInsert(false);
    return rc == 0 ? 0 : dbFailed(st, rc, kOp);
}

int MMSpareGroupToPatternsDB::deleteSpareGroupToPattern(int spareGroupId, int patternId, DBtran* tran)
{
    static const char kOp[] = "MMSpareGroupToPatternsDB::deleteSpareGroupToPattern";
    MMRowStatement st(linkLayout(), nullptr, tran);
    int rc = st.setWhere("SpareGroupId = %d AND PatternId = %d", spareGroupId, patternId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // changedOrNoRow makes a pair that is not there a failure. The delete below uses a plain rc
    // check, so a group with no links still succeeds.
    return changedOrNoRow(st, st.rowDelete(), kOp);
}

int MMSpareGroupToPatternsDB::deleteBySpareGroupId(int spareGroupId, DBtran* tran)
{
    static const char kOp[] = "MMSpareGroupToPatternsDB::deleteBySpareGroupId";
    MMRowStatement st(linkLayout(), nullptr, tran);
    int rc = st.setWhere("SpareGroupId = %d", spareGroupId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    rc = st.rowDelete();
    return rc == 0 ? 0 : dbFailed(st, rc, kOp);
}
