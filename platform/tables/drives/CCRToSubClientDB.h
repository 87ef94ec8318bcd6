/// \file
/// Readiness check results per client and subclient (table CCRToSubClient).
/// Keys: ccrId, clientId, appId, subClientId. No row found: 100 (see
/// CCRReadinessTable.h); lists then come back null with a count of 0.
#pragma once

#include "Db/Platform/CCRToSubClient.h"
#include "tables/drives/CCRReadinessTable.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the readiness results of subclients in a check
/// (CCRToSubClient, keyed by ccrId, clientId, appId, subClientId). Results as
/// CCRReadinessTable says: 0; 100 when no row is found or changed; -1 on a
/// database failure.
class CCRToSubClientDB : public CCRReadinessTable {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit CCRToSubClientDB(MMDebug& debug) : CCRReadinessTable(debug) { }

    /// Writes the row (the result fields as they are in it).
    int createCCRToSubClient(const CCRToSubClient_t& row, DBtran* tran = nullptr);
    /// Sets the result flag (1 or 0) and its time (resultTime, seconds since
    /// 1970) of subclient subClientId of client clientId in check ccrId, all
    /// applications. No such row: 100.
    int setCCRResultFlag(int ccrId, int clientId, int subClientId, bool flag, DBtran* tran = nullptr);
    /// The same for one application appId.
    int setCCRResultFlag(int ccrId, int clientId, int appId, int subClientId, bool flag, DBtran* tran = nullptr);
    /// Removes the rows of check ccrId (none is no failure: 0).
    int deleteCCRToSubClientByCCRId(int ccrId, DBtran* tran = nullptr);
    /// Removes the rows of client clientId in check ccrId (none is no
    /// failure: 0).
    int deleteCCRToSubClientByClient(int ccrId, int clientId, DBtran* tran = nullptr);
    /// Removes the rows of subclient subClientId in check ccrId (none is no
    /// failure: 0).
    int deleteCCRToSubClientBySCId(int ccrId, int subClientId, DBtran* tran = nullptr);
    ///@{
    /// The rows of check ccrId [, client clientId [, subclient subClientId]],
    /// in key order (ccrId, clientId, appId, subClientId). None: 100, list
    /// null, count 0.
    int getList(int ccrId, CCRToSubClient_t*& list, int& count, DBtran* tran = nullptr);
    int getList(int ccrId, int clientId, CCRToSubClient_t*& list, int& count, DBtran* tran = nullptr);
    int getList(int ccrId, int clientId, int subClientId, CCRToSubClient_t*& list, int& count, DBtran* tran = nullptr);
    ///@}
    /// The first row (lowest application) of subclient subClientId of client
    /// clientId in check ccrId (none: 100).
    int getInfo(int ccrId, int clientId, int subClientId, CCRToSubClient_t& row, DBtran* tran = nullptr);
};

ZQMMDB_API_END
