/*
 * Adds one barcode pattern condition row, keyed on ConditionId, and deletes every condition row of
 * a pattern.
 */
#include "tables/MMBarCodePatternConditionsDB.h"

#include "tables/MMKeyedInsert.h"

int MMBarCodePatternConditionsDB::addBarCodePatternConditions(MMBarCodePatternConditions_t& condition, DBtran* tran)
{
    static const char kOp[] = "MMBarCodePatternConditionsDB::addBarCodePatternConditions";
    MMKeyedInsert st(zqRowLayout(&condition), &condition, "ConditionId", tran);
    const int rc = st.rowInsert(true);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}

int MMBarCodePatternConditionsDB::deleteByPatternId(int patternId, DBtran* tran)
{
    static const char kOp[] = "MMBarCodePatternConditionsDB::deleteByPatternId";
    MMRowStatement st(zqRowLayout(static_cast<const MMBarCodePatternConditions_t*>(nullptr)), nullptr, tran);
    int rc = st.setWhere("PatternId = %d", patternId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // Unlike the deduplication deletes, a MM_DB_NO_ROW code from this delete is not excused; every
    // nonzero code goes to dbFailed.
    rc = st.rowDelete();
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}
