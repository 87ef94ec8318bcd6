/// \file
/// Pairings of cloud libraries with disk libraries (table MMHybridCloudMapping):
/// a cloud library is paired with at most one disk library.
#pragma once

#include "Db/Platform/MMHybridCloudMapping.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the pairings of cloud libraries with disk libraries
/// (MMHybridCloudMapping, one row per cloud library). Results as MMTableBase
/// says: 0, or -1 with the error kept here.
class MMHybridCloudMappingDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMHybridCloudMappingDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The pairing of cloud library cloudLibraryId (none: a read without a
    /// row, database error 100).
    int getInfoByCloudLibId(int cloudLibraryId, MMHybridCloudMapping_t& row, DBtran* tran = nullptr);
    /// Pairs the cloud library with the disk library; a cloud library that is
    /// already paired is refused by the table (a database failure).
    int addHybridCloudMapping(int cloudLibraryId, int diskLibraryId, DBtran* tran = nullptr);
    /// Moves the pairing of the cloud library to another disk library; a cloud
    /// library without pairing is a failure with database error 100.
    int updateHybridCloudMapping(int cloudLibraryId, int diskLibraryId, DBtran* tran = nullptr);
    /// Removes the pairing of the cloud library; one without pairing is a
    /// failure with database error 100.
    int deleteHybridCloudMappingByCloudLib(int cloudLibraryId, DBtran* tran = nullptr);
};

ZQMMDB_API_END
