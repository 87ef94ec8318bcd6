/// \file
/// Data paths of storage policy copies (table MMDataPath): the drive pool,
/// media agent client and spare media group a copy writes through, with its
/// flags and sizes. Operations are added as the facades need them.
///
/// Flag bits (dataPathFlag): MM_DP_FLAG_PREFERRED, MM_DP_FLAG_ACTIVE,
/// MM_DP_FLAG_ENABLED; other bits belong to other users and are kept.
#pragma once

#include "Db/Platform/MMDataPath.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// @name Bits of a data path's dataPathFlag
///@{
constexpr int MM_DP_FLAG_PREFERRED = 1; ///< the copy's preferred (default) data path
constexpr int MM_DP_FLAG_ACTIVE = 2;    ///< the data path the copy uses now
constexpr int MM_DP_FLAG_ENABLED = 4;   ///< the data path may be used
///@}

/// Table class of the data paths of storage policy copies (MMDataPath). Results
/// as MMTableBase says: 0, or -1 with the error kept here (getDBError() 100 for
/// no row).
class MMDataPathDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMDataPathDB(MMDebug& debug) : MMTableBase(debug) { }

    // ---- one data path ----

    /// The data path of copy copyId on drive pool drivePoolId, media agent
    /// hostClientId and spare group spareGroupId (the lowest data path id when
    /// several are; none: -1, getDBError() 100).
    int getInfo(int copyId, int drivePoolId, int hostClientId, int spareGroupId, MMDataPath_t& row,
                DBtran* tran = nullptr);
    /// The data path with this id (none: -1, getDBError() 100).
    int getInfoByDataPathId(int dataPathId, MMDataPath_t& row, DBtran* tran = nullptr);
    /// A data path of copy copyId in spare group spareGroupId (the spare group
    /// belongs to one library): the lowest data path id (none: -1,
    /// getDBError() 100).
    int getInfoForLibraryBySpareGroupAndCopy(int copyId, int spareGroupId, MMDataPath_t& row, DBtran* tran = nullptr);
    /// The active data path of copy copyId (flag MM_DP_FLAG_ACTIVE; the lowest
    /// data path id when several carry it; none: -1, getDBError() 100).
    int getActiveCandidate(int copyId, MMDataPath_t& row, DBtran* tran = nullptr);
    /// The default data path of copy copyId: the preferred one (flag
    /// MM_DP_FLAG_PREFERRED; the lowest id of several), else the lowest data
    /// path id. A copy without data paths: -1, getDBError() 100.
    int getDefaultCandidate(int copyId, MMDataPath_t& row, DBtran* tran = nullptr);
    /// Id of the data path of copy copyId on drive pool drivePoolId and media
    /// agent hostClientId (the lowest when several): the id, or -1 with the
    /// error set when there is none (database error 100) or the read failed.
    int getDataPathId(int copyId, int drivePoolId, int hostClientId, DBtran* tran = nullptr);

    // ---- changes ----

    /// Adds a data path (every field but the id) and writes its new data path
    /// id into row.dataPathId. 0, or -1 on a database failure.
    int addCF(MMDataPath_t& row, DBtran* tran = nullptr);
    /// Removes the data path(s) of copy, drive pool, media agent and spare
    /// group; none is no failure.
    int removeCF(int copyId, int drivePoolId, int hostClientId, int spareGroupId, DBtran* tran = nullptr);
    /// Removes every data path of copy copyId; none is no failure.
    int deleteByCopyId(int copyId, DBtran* tran = nullptr);
    /// Stores dataPathFlag as the flag of the data path of row: the one with
    /// row.dataPathId when it is above 0, else the one of row's copy, drive
    /// pool, media agent and spare group. None is a failure with database
    /// error 100.
    int updateCF(const MMDataPath_t& row, int dataPathFlag, DBtran* tran = nullptr);
    /// Moves the data paths of copy copyId in spare group oldSpareGroupId to
    /// spare group newSpareGroupId; none is no failure.
    int updateCFSpareGroupId(int copyId, int oldSpareGroupId, int newSpareGroupId, DBtran* tran = nullptr);
    /// Moves data path dataPathId to spare group spareGroupId (none: -1,
    /// getDBError() 100).
    int updateCFSpareGroupIdByDPId(int dataPathId, int spareGroupId, DBtran* tran = nullptr);
    /// Makes another data path of copy copyId active: the first enabled one
    /// (preferred first, then by id) that is not active now and does not use
    /// drive pool failedDrivePoolId (0 or less: no pool is excluded). The
    /// active flag moves to it (cleared on the copy's other data paths) and
    /// row receives it. No such data path: a failure with database error 100,
    /// nothing changed. The change is a unit of its own (DBtran::startUnit:
    /// inside the caller's transaction a savepoint, whose failure undoes this
    /// change only; else a transaction of its own). A unit that does not start
    /// or commit: -1 with the database's code and text here.
    int doCopyFailover(int copyId, int failedDrivePoolId, MMDataPath_t& row, DBtran* tran = nullptr);

    /// Sets hardware compression of data path dataPathId (hwCompression 1 or
    /// 0); a data path that does not exist is a failure with database error
    /// 100, so for the settings below.
    int setHardwareCompression(int dataPathId, bool on, DBtran* tran = nullptr);
    /// Sets the data path's blockSizeKB.
    int setFlushBlockSizeKB(int dataPathId, int blockSizeKB, DBtran* tran = nullptr);
    /// Sets the data path's chunkSizeMB.
    int setChunkSizeMB(int dataPathId, int chunkSizeMB, DBtran* tran = nullptr);
    /// Sets the data path's hwEncryption to value.
    int setUseHardwareEncryption(int dataPathId, int value, DBtran* tran = nullptr);

    // ---- lists ----

    /// Number of data paths of copy copyId into count: 0, or -1 on a database
    /// failure (count then unchanged).
    int getCopyFailoverListCount(int copyId, int& count, DBtran* tran = nullptr);
    /// The data paths of copy copyId, by data path id, as a new[] array
    /// released with DeleteList. None is no failure: 0 with a null list and a
    /// count of 0.
    int getListByCopy(int copyId, MMDataPath_t*& list, int& count, DBtran* tran = nullptr);
    /// The data paths of media agent hostClientId, by data path id, as a new[]
    /// array released with DeleteList. None is no failure: 0 with a null list
    /// and a count of 0.
    int getListByHostClientId(int hostClientId, MMDataPath_t*& list, int& count, DBtran* tran = nullptr);
    /// The enabled data paths (flag MM_DP_FLAG_ENABLED) of copy copyId, by
    /// data path id. None is no failure: 0 with a null list and a count of 0.
    int getListOfEnabledByCopy(int copyId, MMDataPath_t*& list, int& count, DBtran* tran = nullptr);
    /// The enabled data paths of copy copyId on media agent hostClientId, by
    /// data path id. None is no failure: 0 with a null list and a count of 0.
    int getListOfEnabledByCopyAndClient(int copyId, int hostClientId, MMDataPath_t*& list, int& count,
                                        DBtran* tran = nullptr);

private:
    /// Sets one column of data path dataPathId.
    int setColumn(int dataPathId, const char* column, int value, DBtran* tran, const char* operation);
};

ZQMMDB_API_END
