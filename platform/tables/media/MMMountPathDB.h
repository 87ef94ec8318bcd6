/// \file
/// Mount paths (table MMMountPath): folders of disk and cloud libraries that
/// hold volumes, and paths on storage devices. Operations are added as the
/// facades need them.
///
/// Ids of another deployment domain: a mount path id given in deployment
/// domain 2 (the local one) is the local id itself; in any other domain it is
/// the id that the row keeps in OrigCCMountPathId, with that domain in
/// origCCkelVaneID.
#pragma once

#include "Db/Tbl/MMMountPath.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the mount paths (MMMountPath). Results as MMTableBase says:
/// 0, or -1 with the error kept here (getDBError() 100 for no row).
class MMMountPathDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMMountPathDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The mount path with this id (none: -1, getDBError() 100).
    int getInfo(int mountPathId, MMMountPath_t& row, DBtran* tran = nullptr);
    /// The same read of the columns a mount path element takes (see
    /// getEachForLibrary); the row's other fields keep what they hold.
    int getElementColumns(int mountPathId, MMMountPath_t& row, DBtran* tran = nullptr);
    /// The mount path that holds a volume: the one on the volume's media side
    /// (the lowest mount path id when several are; none: -1, getDBError()
    /// 100).
    int getInfoByVolId(int volumeId, MMMountPath_t& row, DBtran* tran = nullptr);
    /// The mount path known as mountPathId in deployment domain kelVaneId (see
    /// the file's description); its MountPathId is the local id (the lowest of
    /// several; none: -1, getDBError() 100).
    int getInfoByOrigMPIdAndCCId(int mountPathId, int kelVaneId, MMMountPath_t& row, DBtran* tran = nullptr);
    /// The mount paths of one library, by id. A library without mount paths
    /// is no failure: 0 with a null list and a count of 0.
    int getListForLibrary(int libraryId, MMMountPath_t*& list, int& count, DBtran* tran = nullptr);
    /// The same read of the columns a mount path element takes (MountPathId,
    /// MountPathName, MediaSideId, UserName, UserPassword, IsEnabled,
    /// NumberOfWriters, MaxConcurrentWriters, IsOffline, OfflineReason,
    /// MountPathTypeId, MagneticSpaceRsrvInMB, MaxDataToWriteMB, Attribute;
    /// the other fields stay as they were), the rows read
    /// one after another into one row and each handed to each(row) in turn (no
    /// row array is made; each may throw std::bad_alloc: 105). None is no
    /// failure; a failure is reported as getListForLibrary reports it.
    int getEachForLibrary(int libraryId, const std::function<void(const MMMountPath_t&)>& each, DBtran* tran = nullptr);

    // ---- mount path of a side ----

    /// The mount path on media side mediaSideId (the lowest mount path id when
    /// several are; none: -1, getDBError() 100).
    int getInfoBySideId(int mediaSideId, MMMountPath_t& row, DBtran* tran = nullptr);
    /// The mount paths on the media sides mediaSideIds, in one statement, by
    /// mount path id (so indexed by side, a side's lowest wins). 0 (none: rows
    /// stays empty); -1 on a database failure.
    int getListBySideIds(const std::vector<long long>& mediaSideIds, MMRowMap<MMMountPath_t>& rows,
                         DBtran* tran = nullptr);
};

ZQMMDB_API_END
