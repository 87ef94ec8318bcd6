// Usage figures of the deduplication databases of sub-stores (table
// IdxSIDBUsageHistory): the latest value of each figure per sub-store.
#pragma once

#include "Db/Platform/IdxSIDBUsageHistory.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

// Bits of the usage valid-flag word: which figures setIdxSIDBUsageHistoryInfo
// writes.
enum : int {
    IDX_USAGE_PRIMARY_ENTRIES = 0x1,
    IDX_USAGE_SECONDARY_ENTRIES = 0x2,
    IDX_USAGE_AVG_QI_TIME = 0x4,
    IDX_USAGE_AVG_QI_SAMPLES = 0x8,
    IDX_USAGE_ZERO_REF_COUNT = 0x10,
    IDX_USAGE_DATA_SIZE_TO_PRUNE = 0x20,
    IDX_USAGE_CONNECTIONS = 0x40,
    IDX_USAGE_RESERVE_FIELD1 = 0x80,
};

class IDXSIDBUsageHistoryDB : public MMTableBase {
public:
    explicit IDXSIDBUsageHistoryDB(MMDebug& debug) : MMTableBase(debug) { }

    // Writes the figures of row that usageFlags selects (IDX_USAGE_...) for
    // the sub-store (row's store and sub-store id), with the time of the
    // write; a sub-store without figures yet gets a row (figures not
    // selected 0).
    int setIdxSIDBUsageHistoryInfo(const IdxSIDBUsageHistory_t& row, int usageFlags, DBtran* tran = nullptr);
};

ZQMMDB_API_END
