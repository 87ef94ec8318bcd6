/// \file
/// Readiness-check records: check actions, results per client and subclient,
/// and checks between pairs of clients. Each operation is one call of the
/// readiness table (or one per list element) on the caller's transaction (may
/// be null). Only a table result of -1 is a failure: -1 with the table's code
/// and text in the facade; any other table result (0, or 100 for a missing
/// row) is returned as 0. Nothing is logged.
#pragma once

#include "core/ZQMMDBbase.h"

#include <cstdint>
#include <list>

#include "Db/Platform/CCRClientToClient.h"
#include "Db/Platform/CCRKelVaneReadiness.h"
#include "Db/Platform/CCRToSubClient.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class DBtran; // db/DBtable.h

/// Check actions of the readiness check: one row per check started.
class CCRDBCCRKelVaneReadiness : public ZQMMDBbase {
public:
    CCRDBCCRKelVaneReadiness();
    ~CCRDBCCRKelVaneReadiness() override;

    /// A check of this action started now (end time 0); its id to ccrId.
    int addCCRAction(std::int32_t& ccrId, DBtran* tran, std::int32_t action);
    /// Sets the action of check ccrId to value.
    int updateCCRAction(std::int32_t ccrId, std::int32_t value, DBtran* tran);
    /// Sets the check's end time to now.
    int updateCCRActionEndTIme(std::int32_t ccrId, DBtran* tran);
    /// Removes check ccrId.
    int removeCCRAction(std::int32_t ccrId, DBtran* tran);
    /// The row of check ccrId into row.
    int getInfo(std::int32_t ccrId, CCRKelVaneReadiness_t& row, DBtran* tran);
};

/// Results of a check per client and subclient.
class CCRDBToSubClient : public ZQMMDBbase {
public:
    CCRDBToSubClient();
    ~CCRDBToSubClient() override;

    /// A row of check ccrId for clientId, appId, subClientId (creator value 0);
    /// unused is not used.
    int createCCRToSubClient(std::int32_t ccrId, std::int32_t unused, std::int32_t clientId, std::int32_t appId,
                             std::int32_t subClientId, DBtran* tran);
    /// Every row in order; the first failure ends the loop (rows created
    /// before it stay, within the caller's transaction if any).
    int createCCRToSubClient(std::list<CCRToSubClient_t> rows, DBtran* tran);
    /// Records the result flag (and the time now) of check ccrId for the subclient of clientId.
    int updateCCRToSubClient(std::int32_t ccrId, std::int32_t clientId, std::int32_t subClientId, bool flag,
                             DBtran* tran);
    /// The same, for the subclient of clientId and application appId.
    int updateCCRToSubClient(std::int32_t ccrId, std::int32_t clientId, std::int32_t appId, std::int32_t subClientId,
                             bool flag, DBtran* tran);
    /// Removes every result row of check ccrId.
    int removeCCRToSubClient(std::int32_t ccrId, DBtran* tran);
    /// Removes the result rows of check ccrId for client clientId.
    int removeCCRToSubClientByClient(std::int32_t ccrId, std::int32_t clientId, DBtran* tran);
    /// Removes the result rows of check ccrId for subclient subClientId.
    int removeCCRToSubClientBySC(std::int32_t ccrId, std::int32_t subClientId, DBtran* tran);
    /// count is the table's starting count; the count it reports stays here.
    /// The list (release with CCRToSubClientDB::DeleteList) is null when none.
    int getList(std::int32_t ccrId, CCRToSubClient_t*& list, std::int32_t count, DBtran* tran);
    /// The result rows of check ccrId for client clientId, as the list of all rows above.
    int getList(std::int32_t ccrId, std::int32_t clientId, CCRToSubClient_t*& list, std::int32_t count, DBtran* tran);
    /// The result rows of check ccrId for one subclient of client clientId, as above.
    int getList(std::int32_t ccrId, std::int32_t clientId, std::int32_t subClientId, CCRToSubClient_t*& list,
                std::int32_t count, DBtran* tran);
    /// The result row of check ccrId for one subclient of client clientId.
    int getInfo(std::int32_t ccrId, std::int32_t clientId, std::int32_t subClientId, CCRToSubClient_t& row,
                DBtran* tran);
};

/// Checks between pairs of clients.
class CCRDBClientToClient : public ZQMMDBbase {
public:
    CCRDBClientToClient();
    ~CCRDBClientToClient() override;

    /// A pair created now with the two values; flag, error code and texts empty.
    int createClientToClient(std::int32_t fromClientId, std::int32_t toClientId, std::int32_t value1,
                             std::int32_t value2, DBtran* tran);
    /// Both ids 0: nothing is removed, 0.
    int removeClientToClient(std::int32_t fromClientId, std::int32_t toClientId, DBtran* tran);
    /// count as for CCRDBToSubClient::getList; release with
    /// CCRClientToClientDB::DeleteList.
    int getListByFromClient(std::int32_t fromClientId, CCRClientToClient_t*& list, std::int32_t count, DBtran* tran);
    /// The pairs checked towards client toClientId, as getListByFromClient.
    int getListByToClient(std::int32_t toClientId, CCRClientToClient_t*& list, std::int32_t count, DBtran* tran);
    /// The row of the pair fromClientId, toClientId.
    int getInfo(std::int32_t fromClientId, std::int32_t toClientId, CCRClientToClient_t& row, DBtran* tran);
    /// Records a check of the pair: both texts (null: empty; cut to their columns), flag,
    /// error code, check value and the time now.
    int updateClientToClientFlag(std::int32_t fromClientId, const char* fromClientText, std::int32_t toClientId,
                                 const char* toClientText, std::int32_t flag, std::int32_t errorCode,
                                 std::int32_t checkValue, DBtran* tran);
};

ZQMMDB_API_END
