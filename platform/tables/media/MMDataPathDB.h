// Data paths of storage policy copies (table MMDataPath): the drive pool,
// media agent client and spare media group a copy writes through, with its
// flags and sizes. Operations are added as the facades need them.
//
// Flag bits (dataPathFlag): MM_DP_FLAG_PREFERRED, MM_DP_FLAG_ACTIVE,
// MM_DP_FLAG_ENABLED; other bits belong to other users and are kept.
#pragma once

#include "Db/Platform/MMDataPath.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

constexpr int MM_DP_FLAG_PREFERRED = 1;
constexpr int MM_DP_FLAG_ACTIVE = 2;
constexpr int MM_DP_FLAG_ENABLED = 4;

class MMDataPathDB : public MMTableBase {
public:
    explicit MMDataPathDB(MMDebug& debug) : MMTableBase(debug) { }

    // ---- one data path ----

    // The data path of copy copyId on drive pool drivePoolId, media agent
    // hostClientId and spare group spareGroupId.
    int getInfo(int copyId, int drivePoolId, int hostClientId, int spareGroupId, MMDataPath_t& row,
                DBtran* tran = nullptr);
    // The data path with this id.
    int getInfoByDataPathId(int dataPathId, MMDataPath_t& row, DBtran* tran = nullptr);
    // A data path of copy copyId in spare group spareGroupId (the spare group
    // belongs to one library): the lowest data path id.
    int getInfoForLibraryBySpareGroupAndCopy(int copyId, int spareGroupId, MMDataPath_t& row, DBtran* tran = nullptr);
    // The active data path of copy copyId (flag MM_DP_FLAG_ACTIVE; the lowest
    // data path id when several carry it).
    int getActiveCandidate(int copyId, MMDataPath_t& row, DBtran* tran = nullptr);
    // The default data path of copy copyId: the preferred one (flag
    // MM_DP_FLAG_PREFERRED), else the lowest data path id.
    int getDefaultCandidate(int copyId, MMDataPath_t& row, DBtran* tran = nullptr);
    // Id of the data path of copy copyId on drive pool drivePoolId and media
    // agent hostClientId (the lowest when several): the id, or -1 with the
    // error set when there is none (database error 100) or the read failed.
    int getDataPathId(int copyId, int drivePoolId, int hostClientId, DBtran* tran = nullptr);

    // ---- changes ----

    // Adds a data path (every field but the id) and writes its new data path
    // id into row.dataPathId.
    int addCF(MMDataPath_t& row, DBtran* tran = nullptr);
    // Removes the data path(s) of copy, drive pool, media agent and spare
    // group; none is no failure.
    int removeCF(int copyId, int drivePoolId, int hostClientId, int spareGroupId, DBtran* tran = nullptr);
    // Removes every data path of copy copyId; none is no failure.
    int deleteByCopyId(int copyId, DBtran* tran = nullptr);
    // Stores dataPathFlag as the flag of the data path of row: the one with
    // row.dataPathId when it is above 0, else the one of row's copy, drive
    // pool, media agent and spare group. None is a failure with database
    // error 100.
    int updateCF(const MMDataPath_t& row, int dataPathFlag, DBtran* tran = nullptr);
    // Moves the data paths of copy copyId in spare group oldSpareGroupId to
    // spare group newSpareGroupId; none is no failure.
    int updateCFSpareGroupId(int copyId, int oldSpareGroupId, int newSpareGroupId, DBtran* tran = nullptr);
    // Moves data path dataPathId to spare group spareGroupId.
    int updateCFSpareGroupIdByDPId(int dataPathId, int spareGroupId, DBtran* tran = nullptr);
    // Makes another data path of copy copyId active: the first enabled one
    // (preferred first, then by id) that is not active now and does not use
    // drive pool failedDrivePoolId (0 or less: no pool is excluded). The
    // active flag moves to it (cleared on the copy's other data paths) and
    // row receives it. No such data path: a failure with database error 100,
    // nothing changed. The change is a unit of its own (DBtran::startUnit:
    // inside the caller's transaction a savepoint, whose failure undoes this
    // change only; else a transaction of its own).
    int doCopyFailover(int copyId, int failedDrivePoolId, MMDataPath_t& row, DBtran* tran = nullptr);

    // Settings of data path dataPathId; a data path that does not exist is a
    // failure with database error 100.
    int setHardwareCompression(int dataPathId, bool on, DBtran* tran = nullptr);
    int setFlushBlockSizeKB(int dataPathId, int blockSizeKB, DBtran* tran = nullptr);
    int setChunkSizeMB(int dataPathId, int chunkSizeMB, DBtran* tran = nullptr);
    int setUseHardwareEncryption(int dataPathId, int value, DBtran* tran = nullptr);

    // ---- lists ----

    // Number of data paths of copy copyId.
    int getCopyFailoverListCount(int copyId, int& count, DBtran* tran = nullptr);
    // The data paths of copy copyId / of media agent hostClientId, by data
    // path id, as new[] arrays released with DeleteList. None is no failure:
    // 0 with a null list and a count of 0.
    int getListByCopy(int copyId, MMDataPath_t*& list, int& count, DBtran* tran = nullptr);
    int getListByHostClientId(int hostClientId, MMDataPath_t*& list, int& count, DBtran* tran = nullptr);
    // The enabled data paths (flag MM_DP_FLAG_ENABLED) of copy copyId / of
    // copy copyId on media agent hostClientId, by data path id. None is no
    // failure: 0 with a null list and a count of 0.
    int getListOfEnabledByCopy(int copyId, MMDataPath_t*& list, int& count, DBtran* tran = nullptr);
    int getListOfEnabledByCopyAndClient(int copyId, int hostClientId, MMDataPath_t*& list, int& count,
                                        DBtran* tran = nullptr);

private:
    // Sets one column of data path dataPathId.
    int setColumn(int dataPathId, const char* column, int value, DBtran* tran, const char* operation);
    // Sets the error of a failed start or commit of the own transaction; -1.
    int tranFailed(DBtran& tran, int code, const char* operation);
};

ZQMMDB_API_END
