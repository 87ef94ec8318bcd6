/*
 * Adds, changes and removes barcode patterns by their PatternId key, each through one MMTableBase
 * keyed-row helper over the pattern layout.
 */
#include "tables/media/MMBarCodePatternsDB.h"

namespace {

const ZqRowLayout& patternLayout() { return zqRowLayout(static_cast<const MMBarCodePatterns_t*>(nullptr)); }

} // namespace

int MMBarCodePatternsDB::addBarCodePatterns(MMBarCodePatterns_t pattern, int& patternId, DBtran* tran)
{
    if (insertKeyedRow(zqRowLayout(&pattern), &pattern, "PatternId", "MMBarCodePatternsDB::addBarCodePatterns", tran) !=
        0)
        return -1;
    // pattern is this call's own copy, so the id the insert wrote into it is handed back through
    // patternId. On failure patternId stays as it was.
    patternId = pattern.PatternId;
    return 0;
}

int MMBarCodePatternsDB::changePattern(MMBarCodePatterns_t pattern, DBtran* tran)
{
    return updateKeyedRow(patternLayout(), "PatternId", pattern.PatternId, "MMBarCodePatternsDB::changePattern", tran,
                          [&](MMRowStatement& st) {
                              return st.rowUpdate("PatternText = N'%s', PatternValue = %d, PatternData = N'%s'",
                                                  pattern.PatternText, pattern.PatternValue, pattern.PatternData);
                          });
}

int MMBarCodePatternsDB::deleteByPatternId(int patternId, DBtran* tran)
{
    return deleteKeyedRow(patternLayout(), "PatternId", patternId, "MMBarCodePatternsDB::deleteByPatternId", tran);
}
