/// \file
/// Snaps (table SMSnap, history SMSnapDeleted).
#pragma once

#include "Db/Platform/SMMountSnap.h"
#include "Db/Platform/SMSnap.h"
#include "Db/Platform/SMSnapDeleted.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the snaps (SMSnap, with its history SMSnapDeleted) and the
/// mount snaps (SMMountSnap). Results as SMTableBase says: 0, or -1 with the
/// error kept here (getDBError() 100 for no row).
class SMSnapDB : public SMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit SMSnapDB(MMDebug& debug) : SMTableBase(debug) { }

    /// The snap with this id (none: -1, getDBError() 100).
    int getInfo(int snapId, SMSnap_t& row, DBtran* tran = nullptr);
    /// The history row of a deleted snap with this id (none: -1,
    /// getDBError() 100).
    int getDeletedInfo(int snapId, SMSnapDeleted_t& row, DBtran* tran = nullptr);
    /// Adds the row as a new snap: CreationTime now (seconds since 1970, also
    /// written into the row), the id from the table into newId and the row.
    /// 0, or -1 on a database failure.
    int addSnap(SMSnap_t& row, int& newId, DBtran* tran = nullptr);
    /// Writes every column of the snap of the row's id, in one statement. No
    /// such snap: -1 (100).
    int updateSnap(SMSnap_t& row, DBtran* tran = nullptr);
    /// Moves the snap into the history (SMTableBase::deleteToHistory); no such
    /// snap is no failure.
    int deleteSnap(int snapId, DBtran* tran = nullptr);

    /// The mount snap (table SMMountSnap) with this id (none: -1,
    /// getDBError() 100).
    int getMountSnapInfo(int mountSnapId, SMMountSnap_t& row, DBtran* tran = nullptr);
    /// Adds the row as a new mount snap (the id from the table into newId and
    /// the row, the row's times as given). 0, or -1 on a database failure.
    int addMountSnap(SMMountSnap_t& row, int& newId, DBtran* tran = nullptr);
    /// Writes every column of the mount snap of the row's id, as given. No
    /// such mount snap: -1 (100).
    int updateMountSnap(SMMountSnap_t& row, DBtran* tran = nullptr);
};

ZQMMDB_API_END
