/// \file
/// Media types (table MMMediaType).
#pragma once

#include "Db/Platform/MMMediaType.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the media types (MMMediaType): one type by id, name or
/// media side, the types of a drive pool or library. Results as MMTableBase
/// says: 0, or -1 with the error kept here (getDBError() 100 for no row).
class MMMediaTypeDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMMediaTypeDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The media type with this id (none: -1, getDBError() 100).
    int getInfo(int mediaTypeId, MMMediaType_t& row, DBtran* tran = nullptr);
    /// The same read of its MediaTypeId, DefaultMaxReaders,
    /// DefaultMaxConcurrentWriters and DefaultMaxReadersAndWriters only.
    int getDefaults(int mediaTypeId, MMMediaType_t& row, DBtran* tran = nullptr);
    /// The media types of these ids, in one read by id, each handed to
    /// each(row) in turn. None is no failure.
    int getListByIds(const std::vector<long long>& ids, const std::function<void(const MMMediaType_t&)>& each,
                     DBtran* tran = nullptr);
    /// The media type with this name (texts compare without regard to case,
    /// as the database compares them); a null name is refused (-1, code 103).
    int getInfo(const char* mediaTypeName, MMMediaType_t& row, DBtran* tran = nullptr);

    // ---- media type of a side ----

    /// The media type of the medium that side mediaSideId belongs to.
    int getInfoBySideId(int mediaSideId, MMMediaType_t& row, DBtran* tran = nullptr);

    // ---- media types of a drive pool ----

    /// The media types that the drive type of drive pool drivePoolId's master
    /// pool can use (MMDriveTypeToMediaType), by media type id. None is no
    /// failure: 0 with a null list and a count of 0.
    int getMedTypesForDrvPool(int drivePoolId, MMMediaType_t*& list, int& count, DBtran* tran = nullptr);

    // ---- media types of a library ----

    /// The media types that the drive types of library libraryId's master
    /// pools can use (MMDriveTypeToMediaType), by media type id. None is a
    /// read without a row: -1 with database error 100.
    int getMediaTypesForLib(int libraryId, MMMediaType_t*& list, int& count, DBtran* tran = nullptr);
    /// The media types of library libraryId's cleaning media (MediaFlags 7),
    /// by media type id. None is a read without a row: -1 with database
    /// error 100.
    int getCleaningTypesForLib(int libraryId, MMMediaType_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
