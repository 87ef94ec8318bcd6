/// \file
/// Conditions of barcode patterns (table MMBarCodePatternConditions).
#pragma once

#include "Db/Platform/MMBarCodePatternConditions.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the conditions of barcode patterns
/// (MMBarCodePatternConditions). Results as MMTableBase says: 0, or -1 with the
/// error kept here.
class MMBarCodePatternConditionsDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMBarCodePatternConditionsDB(MMDebug& debug) : MMTableBase(debug) { }

    /// Adds the condition (its id, ConditionId, given by the table, put into
    /// the row). 0, or -1 on a database failure.
    int addBarCodePatternConditions(MMBarCodePatternConditions_t& condition, DBtran* tran = nullptr);
    /// Removes every condition of pattern patternId (none is no failure).
    int deleteByPatternId(int patternId, DBtran* tran = nullptr);
};

ZQMMDB_API_END
