/// \file
/// Recording formats of drives and volumes (table MMRecordingFormats).
#pragma once

#include "Db/Platform/MMRecordingFormats.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the recording formats (MMRecordingFormats): one format by
/// id, the formats of a drive type or drive pool. Results as MMTableBase
/// says: 0, or -1 with the error kept here (getDBError() 100 for no row).
class MMRecordingFormatsDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMRecordingFormatsDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The recording format with this id (none: -1, getDBError() 100).
    int getInfo(int recordingFormatId, MMRecordingFormats_t& row, DBtran* tran = nullptr);

    // ---- formats of a drive type ----

    /// The recording formats that drives of type driveTypeId can write
    /// (MMDriveTypeToRecFormat), by format id. A type without formats is no
    /// failure: 0 with a null list and a count of 0.
    int getRecFmtsForDrvType(int driveTypeId, MMRecordingFormats_t*& list, int& count, DBtran* tran = nullptr);

    // ---- formats of a drive pool ----

    /// The recording formats of the drive type of drive pool drivePoolId's
    /// master pool, by format id. None is no failure: 0 with a null list and
    /// a count of 0.
    int getRecFmtsForDrvPool(int drivePoolId, MMRecordingFormats_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
