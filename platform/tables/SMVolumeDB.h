// Snapshot volumes (table SMVolume, history SMVolumeDeleted).
#pragma once

#include "Db/Platform/SMVolume.h"
#include "Db/Platform/SMVolumeDeleted.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class SMVolumeDB : public SMTableBase {
public:
    explicit SMVolumeDB(MMDebug& debug) : SMTableBase(debug) { }

    // The volume with this id.
    int getInfo(int volumeId, SMVolume_t& row, DBtran* tran = nullptr);
    // The deleted volume with this id, from the history.
    int getDeletedInfo(int volumeId, SMVolumeDeleted_t& row, DBtran* tran = nullptr);
    // Adds the row as a new volume: its CreationTime becomes now, the table
    // gives the id (into the row and newId).
    int addVolume(SMVolume_t& row, int& newId, DBtran* tran = nullptr);
    // Writes every column of the volume of the row's id; its
    // MountStatusUpdateTime becomes now. No such volume: -1 (100).
    int updateVolume(SMVolume_t& row, DBtran* tran = nullptr);
    // Moves the volume into the history; no such volume is no failure.
    int deleteVolume(int volumeId, DBtran* tran = nullptr);
};

ZQMMDB_API_END
