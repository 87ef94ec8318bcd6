/// \file
/// Readiness checks between two clients (table CCRClientToClient), one row per
/// pair (fromClientId, toClientId). No row found: 100 (see
/// CCRReadinessTable.h); lists then come back null with a count of 0.
#pragma once

#include "Db/Platform/CCRClientToClient.h"
#include "tables/drives/CCRReadinessTable.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the readiness checks between two clients
/// (CCRClientToClient, one row per pair fromClientId, toClientId). Results
/// as CCRReadinessTable says: 0; 100 when no row is found or changed; -1 on
/// a database failure.
class CCRClientToClientDB : public CCRReadinessTable {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit CCRClientToClientDB(MMDebug& debug) : CCRReadinessTable(debug) { }

    /// Writes the row as it is (a pair that has a row already: -1, the
    /// database's constraint failure).
    int createClientToClient(const CCRClientToClient_t& row, DBtran* tran = nullptr);
    /// Removes the pair (none is no failure: 0).
    int deleteClientToClient(int fromClientId, int toClientId, DBtran* tran = nullptr);
    /// The pairs from one client, by the other client (none: 100, list null,
    /// count 0).
    int getListByFromClientId(int fromClientId, CCRClientToClient_t*& list, int& count, DBtran* tran = nullptr);
    /// The pairs to one client, by the other client (none: 100, list null,
    /// count 0).
    int getListByToClientId(int toClientId, CCRClientToClient_t*& list, int& count, DBtran* tran = nullptr);
    /// The row of the pair (none: 100).
    int getInfo(int fromClientId, int toClientId, CCRClientToClient_t& row, DBtran* tran = nullptr);
    /// Stores the outcome of the pair's check: both texts (cut to their
    /// columns; null: empty), flag, errorCode and checkValue, and the time
    /// (updateTime, seconds since 1970). No row of the pair: 100.
    int setflagAndErrorCode(int fromClientId, const char* fromClientText, int toClientId, const char* toClientText,
                            int flag, int errorCode, int checkValue, DBtran* tran = nullptr);
};

ZQMMDB_API_END
