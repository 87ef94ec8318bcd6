/// \file
/// Volume-snap maps (table SMVolSnapMap, history SMVolSnapMapDeleted).
#pragma once

#include "Db/Platform/SMMountMap.h"
#include "Db/Platform/SMVolSnapMap.h"
#include "Db/Platform/SMVolSnapMapDeleted.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the maps of snapshot volumes to snaps (SMVolSnapMap, with its
/// history SMVolSnapMapDeleted) and the mount maps (SMMountMap). Results as
/// SMTableBase says: 0, or -1 with the error kept here (getDBError() 100 for no
/// row).
class SMVolSnapMapDB : public SMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit SMVolSnapMapDB(MMDebug& debug) : SMTableBase(debug) { }

    /// The map with this id (none: -1, getDBError() 100).
    int getInfo(int mapId, SMVolSnapMap_t& row, DBtran* tran = nullptr);
    /// The history row of a deleted map with this id (none: -1, getDBError()
    /// 100).
    int getDeletedInfo(int mapId, SMVolSnapMapDeleted_t& row, DBtran* tran = nullptr);
    /// Adds the row as a new map; the id from the table into newId and the
    /// row. 0, or -1 on a database failure.
    int addVolSnapMap(SMVolSnapMap_t& row, int& newId, DBtran* tran = nullptr);
    /// Writes every column of the map of the row's id, in one statement. No
    /// such map: -1 (100).
    int updateVolSnapMap(SMVolSnapMap_t& row, DBtran* tran = nullptr);
    /// Moves the map into the history (SMTableBase::deleteToHistory); no such
    /// map is no failure.
    int deleteBySMVolSnapMapId(int mapId, DBtran* tran = nullptr);

    /// The mount map (table SMMountMap) of a mount volume and mount snap (the
    /// lowest id when several; none: -1 with 100).
    int getMountInfoByMountVolumeSnapId(int mountVolumeId, int mountSnapId, SMMountMap_t& row, DBtran* tran = nullptr);
    /// Adds the row as a new mount map; the id from the table into newId and
    /// the row. 0, or -1 on a database failure.
    int addMountMap(SMMountMap_t& row, int& newId, DBtran* tran = nullptr);
};

ZQMMDB_API_END
