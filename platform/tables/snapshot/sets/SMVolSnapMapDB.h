// Volume-snap maps (table SMVolSnapMap, history SMVolSnapMapDeleted).
#pragma once

#include "Db/Platform/SMMountMap.h"
#include "Db/Platform/SMVolSnapMap.h"
#include "Db/Platform/SMVolSnapMapDeleted.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class SMVolSnapMapDB : public SMTableBase {
public:
    explicit SMVolSnapMapDB(MMDebug& debug) : SMTableBase(debug) { }

    int getInfo(int mapId, SMVolSnapMap_t& row, DBtran* tran = nullptr);
    int getDeletedInfo(int mapId, SMVolSnapMapDeleted_t& row, DBtran* tran = nullptr);
    // Adds the row as a new map; the id from the table.
    int addVolSnapMap(SMVolSnapMap_t& row, int& newId, DBtran* tran = nullptr);
    // Writes every column of the map of the row's id. No such map: -1 (100).
    int updateVolSnapMap(SMVolSnapMap_t& row, DBtran* tran = nullptr);
    // Moves the map into the history; no such map is no failure.
    int deleteBySMVolSnapMapId(int mapId, DBtran* tran = nullptr);

    // Mount maps (table SMMountMap): the one of a mount volume and mount
    // snap (the lowest id when several; none: -1 with 100); adding one.
    int getMountInfoByMountVolumeSnapId(int mountVolumeId, int mountSnapId, SMMountMap_t& row, DBtran* tran = nullptr);
    int addMountMap(SMMountMap_t& row, int& newId, DBtran* tran = nullptr);
};

ZQMMDB_API_END
