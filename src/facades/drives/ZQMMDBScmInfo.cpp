/*
 * Looks up one SCM information row and copies it into the response, and deletes a client's SCM
 * rows. When the request has no client id, getScmInfo first turns the client name into an id and
 * writes it back into the request. It then picks one of three table lookups depending on which
 * keys are present. All its reads use a null transaction inside one ZqReadScope.
 */
#include "facades/ZQMMDBScmInfo.h"

#include "db/DBtable.h"
#include "db/ZqReadScope.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/MMMiscDB.h"

int ZQMMDBScmInfo::getScmInfo(MMGetScmInfoReq& req, MMGetScmInfoResp& resp)
{
    static const char kTag[] = "ZQMMDBScmInfo::getScmInfo";
    // The reads share one read transaction (none of their own inside a
    // transaction open on the thread): they only read, so they take no write
    // lock, and a record not found ends nothing of a caller's transaction.
    ZqReadScope reads(nullptr);

    // The request's texts may come unterminated: read them through bounded
    // copies.
    char clientName[sizeof req.clientName];
    zqstrncpy(clientName, req.clientName, sizeof req.clientName, sizeof clientName);
    char scmKey[sizeof req.scmKey];
    zqstrncpy(scmKey, req.scmKey, sizeof req.scmKey, sizeof scmKey);
    char uniqueId[sizeof req.uniqueId];
    zqstrncpy(uniqueId, req.uniqueId, sizeof req.uniqueId, sizeof uniqueId);

    // A name is resolved only when there is no positive id. A name that getClientInfo finds with
    // id 1 or more wins; otherwise getInfoByClientName is tried. A name that neither lookup finds
    // leaves clientId 0.
    if (req.clientId < 1 && clientName[0] != '\0') {
        // A name no client has goes on as client 0 (the lookup by unique
        // id); a read that failed ends the call.
        int clientId = 0;
        MMMiscDB misc(m_debug);
        APP_Client_t client;
        const int byNameRc = misc.getClientInfo(clientName, client, nullptr, true);
        if (byNameRc == 0 && client.id >= 1) {
            clientId = client.id;
        } else if (byNameRc != 0 && misc.getDBError() != MM_DB_NO_ROW) {
            return zqTableFailed(*this, m_debug, misc, kTag,
                                 ":%s:%d: Failed to find client %s due to error %d, string: %s", ZQ_FILE, __LINE__,
                                 clientName);
        } else {
            APP_Client_t byHost;
            if (misc.getInfoByClientName(clientName, byHost, nullptr) == 0)
                clientId = byHost.id;
            else if (misc.getDBError() != MM_DB_NO_ROW)
                return zqTableFailed(*this, m_debug, misc, kTag,
                                     ":%s:%d: Failed to find client %s due to error %d, string: %s", ZQ_FILE, __LINE__,
                                     clientName);
        }
        // This changes the request itself, so afterwards the caller sees the resolved id, or 0.
        req.clientId = clientId;
    }

    MMScmInfoDB scm(m_debug);
    MMScmInfo_t row;
    int rc;
    // A positive id with an SCM key reads by id and key. A positive id without a key reads by
    // unique id, type, both lookup values and the id. With no id, the read uses unique id, type
    // and lookupValue1 only.
    if (req.clientId >= 1 && scmKey[0] != '\0')
        rc = scm.getInfo(req.clientId, scmKey, row, nullptr);
    else if (req.clientId >= 1)
        rc = scm.getInfo(uniqueId, req.uniqueIdType, req.lookupValue1, req.lookupValue2, req.clientId, row, nullptr);
    else
        rc = scm.getInfo(uniqueId, req.uniqueIdType, req.lookupValue1, row, nullptr);
    // Any failure, including a missing row, returns -1 and leaves resp unfilled.
    if (rc != 0) {
        zqTableFailed(*this, m_debug, scm, kTag, ":%s:%d: Failed to get SCM INFOdue to error %d, string: %s", ZQ_FILE,
                      __LINE__);
        return -1;
    }
    copyScmInfo(resp.scmInfo, row);
    return 0;
}

void ZQMMDBScmInfo::copyScmInfo(MMScmInfoMsg& msg, MMScmInfo_t& row)
{
    msg.scmValue1 = row.scmValue1;
    msg.scmValue2 = row.scmValue2;
    zqstrcpy(msg.scmText1, row.scmText1);
    zqstrcpy(msg.scmText2, row.scmText2);
    msg.scmValue3 = row.scmValue3;
    msg.scmValue4 = row.scmValue4;
    zqstrcpy(msg.scmText3, row.scmText3);
    msg.scmValue5 = row.scmValue5;
    msg.scmValue6 = row.scmValue6;
    msg.scmValue7 = row.scmValue7;
    msg.scmValue8 = row.scmValue8;
    msg.scmValue9 = row.scmValue9;
    msg.scmValue10 = row.scmValue10;
}

void ZQMMDBScmInfo::freeGetScmInfoResp(MMGetScmInfoResp& resp) { freeResponseStatus(resp.respHdr); }

int ZQMMDBScmInfo::deleteScmInfo(int clientId, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBScmInfo::deleteScmInfo(const MM_int clientId)";
    MMScmInfoDB scm(m_debug);
    // Runs in the caller's transaction as given, and returns -1 with the table's error when the
    // delete fails.
    if (scm.deleteScmInfo(clientId, tran) != 0)
        return zqTableFailed(*this, m_debug, scm, kTag, ":%s:%d: Failed to deletedue to error %d, string: %s", ZQ_FILE,
                             __LINE__);

    return 0;
}
