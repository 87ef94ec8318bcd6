// Snap-to-snap relations between a source and a target array (table
// SMSnapToSnap).
#pragma once

#include "Db/Platform/SMSnapToSnap.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class SMSnapToSnapDB : public SMTableBase {
public:
    explicit SMSnapToSnapDB(MMDebug& debug) : SMTableBase(debug) { }

    // The relations, all or those of one copy, source array or target array,
    // ascending by id; none is success with a null list and 0.
    int getList(SMSnapToSnap_t*& list, int& count, DBtran* tran = nullptr);
    int getListByCopyId(int copyId, SMSnapToSnap_t*& list, int& count, DBtran* tran = nullptr);
    int getListBySrcCtrlHostId(int controlHostId, SMSnapToSnap_t*& list, int& count, DBtran* tran = nullptr);
    int getListByTgtCtrlHostId(int controlHostId, SMSnapToSnap_t*& list, int& count, DBtran* tran = nullptr);

private:
    int readBy(const char* condition, int id, SMSnapToSnap_t*& list, int& count, const char* operation, DBtran* tran);
};

ZQMMDB_API_END
