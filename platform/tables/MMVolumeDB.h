/// \file
/// Volumes (table MMVolume). Operations are added as the facades need them.
#pragma once

#include "Db/Tbl/MMVolume.h"
#include "tables/MMCodeTypes.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Message ids of the volume status texts: MM_VOLUME_STATUS_MSG_BASE + status,
/// for the statuses of VolumeFlags from VOLUME_STATUS_ACTIVE to
/// VOLUME_STATUS_FOREIGN.
constexpr int MM_VOLUME_STATUS_MSG_BASE = 0x40000520;

/// Table class of the volumes (MMVolume): one volume by id, the volumes of a
/// medium or library, the active-file counters and the choice of a volume's
/// mount path. Results as MMTableBase says: 0, or -1 with the error kept here
/// (getDBError() 100 for no row).
class MMVolumeDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMVolumeDB(MMDebug& debug) : MMTableBase(debug) { }

    /// Message id of the status's text for a user; 0 for a value that is not
    /// a status.
    int getStatusEvEventCode(VolumeFlags status) const;

    // ---- volume records and active-file counters ----

    /// The volume with this id (no such volume: -1, getDBError() 100).
    int getInfo(int volumeId, MMVolume_t& row, DBtran* tran = nullptr);
    /// Adds numberOfFiles to the volume's NumberOfActiveFiles in one statement.
    /// A volume that does not exist is a read without a row (getDBError()
    /// 100).
    int incrementActiveFiles(int volumeId, int numberOfFiles, DBtran* tran = nullptr);
    /// Takes numberOfFiles off the volume's NumberOfActiveFiles (never below 0)
    /// in one statement. decrementValue, when 0 or more, is the data in MB
    /// that the files held, taken off LogicalBytesMB (never below 0); -1 leaves
    /// the sizes to the job that holds the volume. A volume that does not
    /// exist is a read without a row (getDBError() 100).
    int decrementActiveFiles(int volumeId, int numberOfFiles, int decrementValue, DBtran* tran = nullptr);

    // ---- volumes of a medium ----

    /// The volumes of medium mediaId, by media side and volume id (so the
    /// volumes of the medium's first side come first). A medium without
    /// volumes is no failure: 0 with a null list and a count of 0.
    int getListByMid(int mediaId, MMVolume_t*& list, int& count, DBtran* tran = nullptr);
    /// The volumes of library libraryId: those on its media and those on the
    /// sides of its mount paths, by volume id. None is no failure: 0 with a
    /// null list and a count of 0.
    int getList(int libraryId, MMVolume_t*& list, int& count, DBtran* tran = nullptr);

    // ---- deployment domain ids, current mount path ----

    /// The volume known as volumeId in deployment domain kelVaneId: in domain
    /// 2 (the local one) the volume with that id, in another domain the one
    /// whose origCCvolumeID and origCCkelVaneID are volumeId and kelVaneId (of
    /// several the lowest volume id). None: -1, getDBError() 100.
    int getInfoByOrigVolAndCCId(int volumeId, int kelVaneId, MMVolume_t& row, DBtran* tran = nullptr);
    /// Chooses the current mount path of volume volumeId (local id) anew: the
    /// enabled, online mount path of its library with the most available
    /// space on its media side; the volume stays on its current mount path
    /// (CurrMountPathId, else the one on its media side) when that one is
    /// usable and has as much space, or when there is no other. Writes the
    /// choice into CurrMountPathId. oldMountPathId gets the CurrMountPathId
    /// before the call, newMountPathId the choice, freeSpaceMB the available
    /// space of the choice's media side (sideCounter4; 0 when unknown). A
    /// volume, or a mount path it is on, without a row: -1, getDBError() 100.
    /// Reads and at most one write, each its own statement: give a
    /// transaction to make them one.
    int transformMountPathIdForAvailSpace(int volumeId, int& oldMountPathId, int& newMountPathId,
                                          long long& freeSpaceMB, DBtran* tran = nullptr);
};

ZQMMDB_API_END
