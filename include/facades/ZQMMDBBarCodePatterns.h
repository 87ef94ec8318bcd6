/// \file
/// Barcode pattern facade: barcode patterns and their conditions, and the
/// patterns linked to a spare media group.
#pragma once

#include "Db/Platform/MMBarCodePatternConditions.h"
#include "Db/Platform/MMBarCodePatterns.h"
#include "core/ZQMMDBbase.h"

#include <list>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class DBtran; // db/DBtable.h

/// Barcode pattern facade.
class ZQMMDBBarCodePatterns : public ZQMMDBbase {
public:
    ZQMMDBBarCodePatterns();
    ~ZQMMDBBarCodePatterns() override;

    // Each returns 0 on success and -1 on failure with the table's code and
    // text in this object. Every write runs on the caller's transaction
    // (null: none), which is neither started nor ended here.

    ///@{
    /// Adds the pattern (its new id to patternId), changes the pattern with
    /// the pattern's id, or removes one.
    int addPattern(MMBarCodePatterns_t pattern, int& patternId, DBtran* tran);
    int changePattern(MMBarCodePatterns_t pattern, DBtran* tran);
    int removePattern(int patternId, DBtran* tran);
    ///@}
    ///@{
    /// Adds a condition to a pattern, or removes all of a pattern's.
    int addPatternCondition(MMBarCodePatternConditions_t condition, DBtran* tran);
    int removeAllPatternConditions(int patternId, DBtran* tran);
    ///@}
    /// The spare group is linked to exactly these patterns from now on (none
    /// for an empty list). A failure leaves the links made so far, and the
    /// old ones removed, in the caller's transaction: the caller rolls it
    /// back to keep the old links. Without a transaction (tran null) the
    /// removal and the new links are one unit of its own (290 when it does
    /// not start, 254 when it does not commit): a failure keeps the old links.
    int reassociatePatterns(std::list<int>& patternIds, int spareGroupId, DBtran* tran);
};

ZQMMDB_API_END
