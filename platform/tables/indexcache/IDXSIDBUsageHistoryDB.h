/// \file
/// Usage figures of the deduplication databases of sub-stores (table
/// IdxSIDBUsageHistory): the latest value of each figure per sub-store.
#pragma once

#include "Db/Platform/IdxSIDBUsageHistory.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Bits of the usage valid-flag word: which figures setIdxSIDBUsageHistoryInfo
/// writes.
enum : int {
    IDX_USAGE_PRIMARY_ENTRIES = 0x1,     ///< PrimaryEntries
    IDX_USAGE_SECONDARY_ENTRIES = 0x2,   ///< SecondaryEntries
    IDX_USAGE_AVG_QI_TIME = 0x4,         ///< AvgQITime
    IDX_USAGE_AVG_QI_SAMPLES = 0x8,      ///< AvgQITimeSampleCount
    IDX_USAGE_ZERO_REF_COUNT = 0x10,     ///< ZeroRefCount
    IDX_USAGE_DATA_SIZE_TO_PRUNE = 0x20, ///< DataSizeToPrune
    IDX_USAGE_CONNECTIONS = 0x40,        ///< NumOfConnections
    IDX_USAGE_RESERVE_FIELD1 = 0x80,     ///< ReserveField1
};

/// Table class of the usage figures of sub-stores (IdxSIDBUsageHistory).
/// Results as MMTableBase says: 0, or -1 with the error kept here.
class IDXSIDBUsageHistoryDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit IDXSIDBUsageHistoryDB(MMDebug& debug) : MMTableBase(debug) { }

    /// Writes the figures of row that usageFlags selects (IDX_USAGE_...) for
    /// the sub-store (row's store and sub-store id), with the time of the
    /// write; a sub-store without figures yet gets a row (figures not
    /// selected 0). The deployment domain (KelVaneId) is written too. An
    /// update, then an insert when it changed no row: give a transaction to
    /// make them one.
    int setIdxSIDBUsageHistoryInfo(const IdxSIDBUsageHistory_t& row, int usageFlags, DBtran* tran = nullptr);
};

ZQMMDB_API_END
