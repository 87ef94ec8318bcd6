/// \file
/// Links between spare media groups and barcode patterns (table
/// MMSpareGroupToPatterns), one row per pair.
#pragma once

#include "Db/Platform/MMSpareGroupToPatterns.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the links of barcode patterns to spare media groups
/// (MMSpareGroupToPatterns). Results as MMTableBase says: 0, or -1 with the
/// error kept here.
class MMSpareGroupToPatternsDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMSpareGroupToPatternsDB(MMDebug& debug) : MMTableBase(debug) { }

    /// Links pattern patternId to spare group spareGroupId; a pair that is
    /// linked already is a database failure.
    int addSpareGroupToPatterns(int spareGroupId, int patternId, DBtran* tran = nullptr);
    /// Removes that link; none there is a failure with database error 100.
    int deleteSpareGroupToPattern(int spareGroupId, int patternId, DBtran* tran = nullptr);
    /// Removes every link of spare group spareGroupId (none is no failure).
    int deleteBySpareGroupId(int spareGroupId, DBtran* tran = nullptr);
};

ZQMMDB_API_END
