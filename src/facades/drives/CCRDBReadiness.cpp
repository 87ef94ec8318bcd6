/*
 * Wraps three tables behind facades: readiness check actions, per-subclient results of a check,
 * and checks between two clients. Every method builds a fresh table object with the facade's
 * m_debug and makes one table call inside the caller's transaction. The call's result goes through
 * tableResult, so the caller sees only 0 or -1, and a failure leaves the table's error in the
 * facade. No state is kept between calls except that error.
 */
#include "facades/CCRDBReadiness.h"
#include "facades/ZqFacadeSupport.h"

#include "tables/drives/CCRClientToClientDB.h"
#include "tables/drives/CCRKelVaneReadinessDB.h"
#include "tables/drives/CCRToSubClientDB.h"

#include <ctime>

namespace {

// Only -1 is a failure of the table call; it leaves the table's code and
// text in the facade.
int tableResult(ZQMMDBbase& facade, const MMS2BaseError& table, int rc)
{
    // Any result other than -1 counts as success and is dropped. A row count of 5 and a code of -2
    // both become 0.
    if (rc != -1)
        return 0;
    zqPassError(facade, table);
    return -1;
}

} // namespace

// ---------------------------------------------------------------- check actions

CCRDBCCRKelVaneReadiness::CCRDBCCRKelVaneReadiness() = default;

CCRDBCCRKelVaneReadiness::~CCRDBCCRKelVaneReadiness() = default;

int CCRDBCCRKelVaneReadiness::addCCRAction(std::int32_t& ccrId, DBtran* tran, std::int32_t action)
{
    // The table is local, so nothing from an earlier call carries over to this one.
    CCRKelVaneReadinessDB table(m_debug);
    CCRKelVaneReadiness_t row;
    // The id starts at 0 and is read back after the create call. Whatever the table leaves in
    // row.ccrId is what the caller gets.
    row.ccrId = 0;
    row.action = action;
    // startTime is the current time in whole seconds from std::time. endTime starts at 0.
    row.startTime = static_cast<long long>(std::time(nullptr));
    row.endTime = 0;
    const int rc = table.createCCRAction(row, tran);
    // The id is copied back even when rc is -1. After a failed create, the caller still gets
    // row.ccrId, which is 0 unless the table call set it.
    ccrId = row.ccrId;
    return tableResult(*this, table, rc);
}

int CCRDBCCRKelVaneReadiness::updateCCRAction(std::int32_t ccrId, std::int32_t value, DBtran* tran)
{
    CCRKelVaneReadinessDB table(m_debug);
    return tableResult(*this, table, table.updateCCRAction(ccrId, value, tran));
}

int CCRDBCCRKelVaneReadiness::updateCCRActionEndTIme(std::int32_t ccrId, DBtran* tran)
{
    CCRKelVaneReadinessDB table(m_debug);
    // Unlike addCCRAction, no time is taken here. Only the id goes to the table call.
    return tableResult(*this, table, table.setCurrentTimeAsEndTime(ccrId, tran));
}

int CCRDBCCRKelVaneReadiness::removeCCRAction(std::int32_t ccrId, DBtran* tran)
{
    CCRKelVaneReadinessDB table(m_debug);
    return tableResult(*this, table, table.deleteCCR(ccrId, tran));
}

int CCRDBCCRKelVaneReadiness::getInfo(std::int32_t ccrId, CCRKelVaneReadiness_t& row, DBtran* tran)
{
    CCRKelVaneReadinessDB table(m_debug);
    return tableResult(*this, table, table.getInfo(ccrId, row, tran));
}

// ---------------------------------------------------------------- results per subclient

CCRDBToSubClient::CCRDBToSubClient() = default;

CCRDBToSubClient::~CCRDBToSubClient() = default;

// The second argument is ignored. A row made here always starts with ccrValue 0.
int CCRDBToSubClient::createCCRToSubClient(std::int32_t ccrId, std::int32_t unused, std::int32_t clientId,
                                           std::int32_t appId, std::int32_t subClientId, DBtran* tran)
{
    (void)unused;
    CCRToSubClientDB table(m_debug);
    CCRToSubClient_t row;
    row.ccrId = ccrId;
    row.clientId = clientId;
    row.appId = appId;
    row.subClientId = subClientId;
    row.ccrValue = 0;
    return tableResult(*this, table, table.createCCRToSubClient(row, tran));
}

// The list is taken by value, so the caller's list is copied for the loop. An empty list makes no
// table call and returns 0.
int CCRDBToSubClient::createCCRToSubClient(std::list<CCRToSubClient_t> rows, DBtran* tran)
{
    CCRToSubClientDB table(m_debug);
    for (const CCRToSubClient_t& row : rows) {
        // The loop stops at the first failed row. Rows created before it are not removed here.
        if (tableResult(*this, table, table.createCCRToSubClient(row, tran)) != 0)
            return -1;
    }
    return 0;
}

// This overload matches rows without an appId; the next one adds appId to the match.
int CCRDBToSubClient::updateCCRToSubClient(std::int32_t ccrId, std::int32_t clientId, std::int32_t subClientId,
                                           bool flag, DBtran* tran)
{
    CCRToSubClientDB table(m_debug);
    return tableResult(*this, table, table.setCCRResultFlag(ccrId, clientId, subClientId, flag, tran));
}

int CCRDBToSubClient::updateCCRToSubClient(std::int32_t ccrId, std::int32_t clientId, std::int32_t appId,
                                           std::int32_t subClientId, bool flag, DBtran* tran)
{
    CCRToSubClientDB table(m_debug);
    return tableResult(*this, table, table.setCCRResultFlag(ccrId, clientId, appId, subClientId, flag, tran));
}

int CCRDBToSubClient::removeCCRToSubClient(std::int32_t ccrId, DBtran* tran)
{
    CCRToSubClientDB table(m_debug);
    return tableResult(*this, table, table.deleteCCRToSubClientByCCRId(ccrId, tran));
}

int CCRDBToSubClient::removeCCRToSubClientByClient(std::int32_t ccrId, std::int32_t clientId, DBtran* tran)
{
    CCRToSubClientDB table(m_debug);
    return tableResult(*this, table, table.deleteCCRToSubClientByClient(ccrId, clientId, tran));
}

int CCRDBToSubClient::removeCCRToSubClientBySC(std::int32_t ccrId, std::int32_t subClientId, DBtran* tran)
{
    CCRToSubClientDB table(m_debug);
    return tableResult(*this, table, table.deleteCCRToSubClientBySCId(ccrId, subClientId, tran));
}

int CCRDBToSubClient::getList(std::int32_t ccrId, CCRToSubClient_t*& list, std::int32_t count, DBtran* tran)
{
    CCRToSubClientDB table(m_debug);
    // The count is copied into a local int for the table call. If the table changes it, the change
    // is lost; the caller gets only the list pointer.
    int tableCount = count;
    return tableResult(*this, table, table.getList(ccrId, list, tableCount, tran));
}

int CCRDBToSubClient::getList(std::int32_t ccrId, std::int32_t clientId, CCRToSubClient_t*& list, std::int32_t count,
                              DBtran* tran)
{
    CCRToSubClientDB table(m_debug);
    // Same local copy of the count as in the single-key getList.
    int tableCount = count;
    return tableResult(*this, table, table.getList(ccrId, clientId, list, tableCount, tran));
}

int CCRDBToSubClient::getList(std::int32_t ccrId, std::int32_t clientId, std::int32_t subClientId,
                              CCRToSubClient_t*& list, std::int32_t count, DBtran* tran)
{
    CCRToSubClientDB table(m_debug);
    // Same local copy of the count as in the single-key getList.
    int tableCount = count;
    return tableResult(*this, table, table.getList(ccrId, clientId, subClientId, list, tableCount, tran));
}

int CCRDBToSubClient::getInfo(std::int32_t ccrId, std::int32_t clientId, std::int32_t subClientId,
                              CCRToSubClient_t& row, DBtran* tran)
{
    CCRToSubClientDB table(m_debug);
    return tableResult(*this, table, table.getInfo(ccrId, clientId, subClientId, row, tran));
}

// ---------------------------------------------------------------- checks between clients

CCRDBClientToClient::CCRDBClientToClient() = default;

CCRDBClientToClient::~CCRDBClientToClient() = default;

int CCRDBClientToClient::createClientToClient(std::int32_t fromClientId, std::int32_t toClientId, std::int32_t value1,
                                              std::int32_t value2, DBtran* tran)
{
    CCRClientToClientDB table(m_debug);
    CCRClientToClient_t row;
    row.fromClientId = fromClientId;
    row.toClientId = toClientId;
    row.flag = 0;
    row.errorCode = 0;
    // createTime is the current time in seconds. flag and errorCode start at 0 until
    // updateClientToClientFlag passes new values.
    row.createTime = static_cast<long long>(std::time(nullptr));
    row.value1 = value1;
    row.value2 = value2;
    return tableResult(*this, table, table.createClientToClient(row, tran));
}

int CCRDBClientToClient::removeClientToClient(std::int32_t fromClientId, std::int32_t toClientId, DBtran* tran)
{
    // Only the pair (0, 0) skips the table and reports success. A pair with one id 0, such as (0,
    // 7), still goes to deleteClientToClient.
    if (fromClientId == 0 && toClientId == 0)
        return 0;
    CCRClientToClientDB table(m_debug);
    return tableResult(*this, table, table.deleteClientToClient(fromClientId, toClientId, tran));
}

int CCRDBClientToClient::getListByFromClient(std::int32_t fromClientId, CCRClientToClient_t*& list, std::int32_t count,
                                             DBtran* tran)
{
    CCRClientToClientDB table(m_debug);
    int tableCount = count;
    // As in the subclient lists, a count the table changes is not returned.
    return tableResult(*this, table, table.getListByFromClientId(fromClientId, list, tableCount, tran));
}

int CCRDBClientToClient::getListByToClient(std::int32_t toClientId, CCRClientToClient_t*& list, std::int32_t count,
                                           DBtran* tran)
{
    CCRClientToClientDB table(m_debug);
    int tableCount = count;
    return tableResult(*this, table, table.getListByToClientId(toClientId, list, tableCount, tran));
}

int CCRDBClientToClient::getInfo(std::int32_t fromClientId, std::int32_t toClientId, CCRClientToClient_t& row,
                                 DBtran* tran)
{
    CCRClientToClientDB table(m_debug);
    return tableResult(*this, table, table.getInfo(fromClientId, toClientId, row, tran));
}

// Both texts and all numbers are handed to the table call as given.
int CCRDBClientToClient::updateClientToClientFlag(std::int32_t fromClientId, const char* fromClientText,
                                                  std::int32_t toClientId, const char* toClientText, std::int32_t flag,
                                                  std::int32_t errorCode, std::int32_t checkValue, DBtran* tran)
{
    CCRClientToClientDB table(m_debug);
    return tableResult(*this, table,
                       table.setflagAndErrorCode(fromClientId, fromClientText, toClientId, toClientText, flag,
                                                 errorCode, checkValue, tran));
}
