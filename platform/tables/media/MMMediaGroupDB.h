/// \file
/// Media groups (table MMMediaGroup): the media a storage policy copy's data
/// path (DataPathId, CopyId) writes in one drive pool, with the spare media
/// group they come from. Operations are added as the facades need them.
#pragma once

#include "Db/Platform/MMMediaGroup.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the media groups (MMMediaGroup). Results as MMTableBase says:
/// 0, or -1 with the error kept here (getDBError() 100 for no row).
class MMMediaGroupDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMMediaGroupDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The media group of a volume (MMVolume.MediaGroupId). A volume without
    /// a media group is a read without a row (getDBError() 100).
    int getInfoByVolId(int volumeId, MMMediaGroup_t& row, DBtran* tran = nullptr);

    /// The media group with this id (none: -1, getDBError() 100).
    int getInfo(int mediaGroupId, MMMediaGroup_t& row, DBtran* tran = nullptr);
    /// Every media group, by id. None is no failure: 0 with a null list and a
    /// count of 0.
    int getList(MMMediaGroup_t*& list, int& count, DBtran* tran = nullptr);
    /// The media groups of drive pool drivePoolId, by id. None is no failure:
    /// 0 with a null list and a count of 0.
    int getListByDrvPoolId(int drivePoolId, MMMediaGroup_t*& list, int& count, DBtran* tran = nullptr);
    /// The media groups of library libraryId, by id. None is no failure: 0
    /// with a null list and a count of 0.
    int getListByLibraryId(int libraryId, MMMediaGroup_t*& list, int& count, DBtran* tran = nullptr);

    /// Adds the row as a new media group; its id (given by the table) goes to
    /// mediaGroupId and the row. 0, or -1 on a database failure.
    int createMediaGroup(MMMediaGroup_t& row, int& mediaGroupId, DBtran* tran = nullptr);
    /// Removes media group mediaGroupId; none there is a failure with
    /// database error 100.
    int deleteMediaGroup(int mediaGroupId, DBtran* tran = nullptr);
    /// Moves copy copyId from drive pool oldDrivePoolId and spare group
    /// oldSpareGroupId to newDrivePoolId and newSpareGroupId: its media groups
    /// and its data paths on the old pair, in two statements on tran (give a
    /// transaction to make them one). Nothing on the old pair is no failure.
    int replaceDrivePoolAndScratchIdForCopy(int copyId, int oldDrivePoolId, int newDrivePoolId, int oldSpareGroupId,
                                            int newSpareGroupId, DBtran* tran = nullptr);
};

ZQMMDB_API_END
