/// \file
/// Snap-to-snap relations between a source and a target array (table
/// SMSnapToSnap).
#pragma once

#include "Db/Platform/SMSnapToSnap.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the relations between array snapshots of two arrays
/// (SMSnapToSnap). Results as SMTableBase says: 0, or -1 with the error kept
/// here (getDBError() 100 for no row).
class SMSnapToSnapDB : public SMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit SMSnapToSnapDB(MMDebug& debug) : SMTableBase(debug) { }

    /// Every relation, ascending by id; none is success with a null list and
    /// 0. So for the lists below.
    int getList(SMSnapToSnap_t*& list, int& count, DBtran* tran = nullptr);
    /// The relations of one copy (CopyId).
    int getListByCopyId(int copyId, SMSnapToSnap_t*& list, int& count, DBtran* tran = nullptr);
    /// The relations whose source array's control host is controlHostId
    /// (SrcCtrlHostId).
    int getListBySrcCtrlHostId(int controlHostId, SMSnapToSnap_t*& list, int& count, DBtran* tran = nullptr);
    /// The relations whose target array's control host is controlHostId
    /// (TgtCtrlHostId).
    int getListByTgtCtrlHostId(int controlHostId, SMSnapToSnap_t*& list, int& count, DBtran* tran = nullptr);

private:
    int readBy(const char* condition, int id, SMSnapToSnap_t*& list, int& count, const char* operation, DBtran* tran);
};

ZQMMDB_API_END
