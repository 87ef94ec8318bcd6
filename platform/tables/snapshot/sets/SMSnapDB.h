// Snaps (table SMSnap, history SMSnapDeleted).
#pragma once

#include "Db/Platform/SMMountSnap.h"
#include "Db/Platform/SMSnap.h"
#include "Db/Platform/SMSnapDeleted.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class SMSnapDB : public SMTableBase {
public:
    explicit SMSnapDB(MMDebug& debug) : SMTableBase(debug) { }

    int getInfo(int snapId, SMSnap_t& row, DBtran* tran = nullptr);
    int getDeletedInfo(int snapId, SMSnapDeleted_t& row, DBtran* tran = nullptr);
    // Adds the row as a new snap: CreationTime now, the id from the table.
    int addSnap(SMSnap_t& row, int& newId, DBtran* tran = nullptr);
    // Writes every column of the snap of the row's id. No such snap: -1 (100).
    int updateSnap(SMSnap_t& row, DBtran* tran = nullptr);
    // Moves the snap into the history; no such snap is no failure.
    int deleteSnap(int snapId, DBtran* tran = nullptr);

    // Mount snaps (table SMMountSnap): the one with this id; adding one (the
    // id from the table, the row's times as given).
    int getMountSnapInfo(int mountSnapId, SMMountSnap_t& row, DBtran* tran = nullptr);
    int addMountSnap(SMMountSnap_t& row, int& newId, DBtran* tran = nullptr);
    // Writes every column of the mount snap of the row's id, as given. No
    // such mount snap: -1 (100).
    int updateMountSnap(SMMountSnap_t& row, DBtran* tran = nullptr);
};

ZQMMDB_API_END
