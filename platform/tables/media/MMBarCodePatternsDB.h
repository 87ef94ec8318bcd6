/// \file
/// Barcode patterns (table MMBarCodePatterns); their conditions are the
/// table class MMBarCodePatternConditionsDB's.
#pragma once

#include "Db/Platform/MMBarCodePatterns.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the barcode patterns (MMBarCodePatterns). Results as
/// MMTableBase says: 0, or -1 with the error kept here (getDBError() 100 for no
/// row).
class MMBarCodePatternsDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMBarCodePatternsDB(MMDebug& debug) : MMTableBase(debug) { }

    /// Adds the pattern (a copy; its id left to the table); its new id goes to
    /// patternId. 0, or -1 on a database failure (patternId then unchanged).
    int addBarCodePatterns(MMBarCodePatterns_t pattern, int& patternId, DBtran* tran = nullptr);
    /// Writes the pattern's PatternText, PatternValue and PatternData to the
    /// pattern with its id (PatternId), in one statement; none there is a
    /// failure with database error 100.
    int changePattern(MMBarCodePatterns_t pattern, DBtran* tran = nullptr);
    /// Removes pattern patternId; none there is a failure with database error
    /// 100.
    int deleteByPatternId(int patternId, DBtran* tran = nullptr);
};

ZQMMDB_API_END
