/*
 * Adds barcode pattern conditions with MMTableBase's keyed insert, and removes all conditions of a
 * pattern with one delete filtered on PatternId.
 */
#include "tables/media/MMBarCodePatternConditionsDB.h"

int MMBarCodePatternConditionsDB::addBarCodePatternConditions(MMBarCodePatternConditions_t& condition, DBtran* tran)
{
    return insertKeyedRow(zqRowLayout(&condition), &condition, "ConditionId",
                          "MMBarCodePatternConditionsDB::addBarCodePatternConditions", tran);
}

int MMBarCodePatternConditionsDB::deleteByPatternId(int patternId, DBtran* tran)
{
    static const char kOp[] = "MMBarCodePatternConditionsDB::deleteByPatternId";
    MMRowStatement st(zqRowLayout(static_cast<const MMBarCodePatternConditions_t*>(nullptr)), nullptr, tran);
    int rc = st.setWhere("PatternId = %d", patternId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // A delete that matches no condition still returns 0, so a pattern without conditions is no
    // failure.
    rc = st.rowDelete();
    return rc == 0 ? 0 : dbFailed(st, rc, kOp);
}
