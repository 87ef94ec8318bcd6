// Conditions of barcode patterns (table MMBarCodePatternConditions).
#pragma once

#include "Db/Platform/MMBarCodePatternConditions.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class MMBarCodePatternConditionsDB : public MMTableBase {
public:
    explicit MMBarCodePatternConditionsDB(MMDebug& debug) : MMTableBase(debug) { }

    // Adds the condition (its id given by the table, put into the row).
    int addBarCodePatternConditions(MMBarCodePatternConditions_t& condition, DBtran* tran = nullptr);
    // Removes every condition of pattern patternId (none is no failure).
    int deleteByPatternId(int patternId, DBtran* tran = nullptr);
};

ZQMMDB_API_END
