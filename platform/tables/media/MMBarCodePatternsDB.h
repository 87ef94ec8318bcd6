// Barcode patterns (table MMBarCodePatterns); their conditions are the
// table class MMBarCodePatternConditionsDB's.
#pragma once

#include "Db/Platform/MMBarCodePatterns.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class MMBarCodePatternsDB : public MMTableBase {
public:
    explicit MMBarCodePatternsDB(MMDebug& debug) : MMTableBase(debug) { }

    // Adds the pattern; its new id goes to patternId.
    int addBarCodePatterns(MMBarCodePatterns_t pattern, int& patternId, DBtran* tran = nullptr);
    // Writes the pattern's fields to the pattern with its id; none there is
    // a failure with database error 100.
    int changePattern(MMBarCodePatterns_t pattern, DBtran* tran = nullptr);
    // Removes pattern patternId; none there is a failure with database error
    // 100.
    int deleteByPatternId(int patternId, DBtran* tran = nullptr);
};

ZQMMDB_API_END
