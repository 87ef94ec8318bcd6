// Readiness check results per client and subclient (table CCRToSubClient).
// Keys: ccrId, clientId, appId, subClientId. No row found: 100 (see
// CCRReadinessTable.h); lists then come back null with a count of 0.
#pragma once

#include "Db/Platform/CCRToSubClient.h"
#include "tables/drives/CCRReadinessTable.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class CCRToSubClientDB : public CCRReadinessTable {
public:
    explicit CCRToSubClientDB(MMDebug& debug) : CCRReadinessTable(debug) { }

    // Writes the row (the result fields as they are in it).
    int createCCRToSubClient(const CCRToSubClient_t& row, DBtran* tran = nullptr);
    // Sets the result flag (and its time) of subclient subClientId of client
    // clientId in check ccrId, all applications.
    int setCCRResultFlag(int ccrId, int clientId, int subClientId, bool flag, DBtran* tran = nullptr);
    // The same for one application.
    int setCCRResultFlag(int ccrId, int clientId, int appId, int subClientId, bool flag, DBtran* tran = nullptr);
    int deleteCCRToSubClientByCCRId(int ccrId, DBtran* tran = nullptr);
    int deleteCCRToSubClientByClient(int ccrId, int clientId, DBtran* tran = nullptr);
    int deleteCCRToSubClientBySCId(int ccrId, int subClientId, DBtran* tran = nullptr);
    // The rows of check ccrId [, client clientId [, subclient subClientId]],
    // in key order.
    int getList(int ccrId, CCRToSubClient_t*& list, int& count, DBtran* tran = nullptr);
    int getList(int ccrId, int clientId, CCRToSubClient_t*& list, int& count, DBtran* tran = nullptr);
    int getList(int ccrId, int clientId, int subClientId, CCRToSubClient_t*& list, int& count, DBtran* tran = nullptr);
    // The first row (lowest application) of subclient subClientId of client
    // clientId in check ccrId.
    int getInfo(int ccrId, int clientId, int subClientId, CCRToSubClient_t& row, DBtran* tran = nullptr);
};

ZQMMDB_API_END
