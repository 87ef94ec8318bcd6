// Readiness checks between two clients (table CCRClientToClient), one row per
// pair (fromClientId, toClientId). No row found: 100 (see
// CCRReadinessTable.h); lists then come back null with a count of 0.
#pragma once

#include "Db/Platform/CCRClientToClient.h"
#include "tables/drives/CCRReadinessTable.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class CCRClientToClientDB : public CCRReadinessTable {
public:
    explicit CCRClientToClientDB(MMDebug& debug) : CCRReadinessTable(debug) { }

    // Writes the row as it is.
    int createClientToClient(const CCRClientToClient_t& row, DBtran* tran = nullptr);
    // Removes the pair.
    int deleteClientToClient(int fromClientId, int toClientId, DBtran* tran = nullptr);
    // The pairs from one client, by the other client.
    int getListByFromClientId(int fromClientId, CCRClientToClient_t*& list, int& count, DBtran* tran = nullptr);
    // The pairs to one client, by the other client.
    int getListByToClientId(int toClientId, CCRClientToClient_t*& list, int& count, DBtran* tran = nullptr);
    int getInfo(int fromClientId, int toClientId, CCRClientToClient_t& row, DBtran* tran = nullptr);
    // Stores the outcome of the pair's check: both texts (cut to their
    // columns; null: empty), flag, errorCode and checkValue, and the time.
    int setflagAndErrorCode(int fromClientId, const char* fromClientText, int toClientId, const char* toClientText,
                            int flag, int errorCode, int checkValue, DBtran* tran = nullptr);
};

ZQMMDB_API_END
