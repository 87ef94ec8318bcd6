/// \file
/// Drives (table MMDrive). Operations are added as the facades need them.
#pragma once

#include "Db/Tbl/MMDrive.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the drives (MMDrive): one drive, drive lists and counts by
/// library, pool, media agent or medium, and the drive setters. Results as
/// MMTableBase says: 0, or -1 with the error kept here (getDBError() 100 for no
/// row).
class MMDriveDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMDriveDB(MMDebug& debug) : MMTableBase(debug) { }

    // ---- library description ----

    /// Drives of library libraryId (through their master pool) that hold a
    /// medium (DriveOccupied not 0), into count: 0, or -1 on a database
    /// failure (count then unchanged).
    int getOccupiedDrives(int libraryId, int& count, DBtran* tran = nullptr);

    // ---- drive information and drive lists ----

    /// The drive with this id (none: -1, getDBError() 100).
    int getInfo(int driveId, MMDrive_t& row, DBtran* tran = nullptr);
    /// The drives of library libraryId (those of its master pools), by drive
    /// id. None is no failure: 0 with a null list and a count of 0.
    int getList(int libraryId, MMDrive_t*& list, int& count, DBtran* tran = nullptr);
    /// Drives that some media agent reaches (those with a drive controller),
    /// by drive id. No such drive is no failure: 0 with a null list and a
    /// count of 0.
    int getListOnAllDriveAgents(MMDrive_t*& list, int& count, DBtran* tran = nullptr);
    /// The same, only the columns of rows kept, packed (none: rows stays
    /// empty). Columns not of MMDrive: -1, code 103.
    int getListOnAllDriveAgents(MMPackedRows<MMDrive_t>& rows, DBtran* tran = nullptr);
    /// Drives that media agent clientId reaches (through a drive controller of
    /// that host, HostId), by drive id; none: 0 with a null list and a count of
    /// 0.
    int getListOnDriveAgent(int clientId, MMDrive_t*& list, int& count, DBtran* tran = nullptr);
    /// Writes the drive's alias name (AliasName, at most 4096 bytes). A
    /// null text or a longer alias is refused (-1, code 103); a drive that
    /// does not exist is a failure with database error 100.
    int setAliasName(int driveId, const char* aliasName, DBtran* tran = nullptr);
    /// Writes the drive's description (Descript, any length). A null text is
    /// refused (-1, code 103); a drive that does not exist is a failure with
    /// database error 100.
    int setDescription(int driveId, const char* description, DBtran* tran = nullptr);
    /// Writes the drive's Attributes bit field (no such drive: -1,
    /// getDBError() 100).
    int setDriveAttribute(int driveId, int attributes, DBtran* tran = nullptr);

    // ---- drives of a drive pool ----

    /// Good drives of drive pool drivePoolId: the drives of its master pool
    /// that are enabled and not broken, into count: 0, or -1 on a database
    /// failure (count then unchanged).
    int getGoodDrives(int drivePoolId, int& count, DBtran* tran = nullptr);
    /// The drives of master pool masterPoolId, by drive id. None is no
    /// failure: 0 with a null list and a count of 0.
    int getListInMasterPool(int masterPoolId, MMDrive_t*& list, int& count, DBtran* tran = nullptr);

    // ---- good drives of a master pool ----

    /// Good drives of master pool masterPoolId: enabled and not broken, into
    /// count: 0, or -1 on a database failure (count then unchanged).
    int getGoodDrvsInMasterPool(int masterPoolId, int& count, DBtran* tran = nullptr);

    // ---- drives of media ----

    /// The drive that holds medium mediaId (the lowest drive id when the
    /// medium is named by several; a mediaId of 0 or less: none). None: -1,
    /// getDBError() 100.
    int getInfoByMid(int mediaId, MMDrive_t& row, DBtran* tran = nullptr);
    /// The drives that hold media of spare media group spareGroupId, by
    /// medium and drive id. None is no failure: 0 with a null list and a
    /// count of 0.
    int getListForMediaInSpareGrp(int spareGroupId, MMDrive_t*& list, int& count, DBtran* tran = nullptr);
    /// The drives that hold media of library libraryId (MMMedia.LibraryId), by
    /// medium and drive id. None is no failure: 0 with a null list and a count
    /// of 0.
    int getListForMediaInLibrary(int libraryId, MMDrive_t*& list, int& count, DBtran* tran = nullptr);

    /// The drives of the media mediaIds, in one statement, by drive id (a
    /// medium's lowest first), only the columns of columns, each handed to
    /// each in turn. 0 (none is no failure); -1 on a database failure or
    /// (code 103) for columns not of MMDrive.
    int getListByMediaIds(const std::vector<long long>& mediaIds, const MMColumns& columns,
                          const std::function<void(const MMDrive_t&)>& each, DBtran* tran = nullptr);
};

ZQMMDB_API_END
