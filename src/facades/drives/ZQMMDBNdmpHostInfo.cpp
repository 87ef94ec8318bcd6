/*
 * Reads, lists, adds and deletes NDMP host records, and converts them to and from their message
 * form. Each read pairs the host row with the client record named by its NasClientId, because the
 * host name sent back is the client's net host name, not a field of the host row. Adds and deletes
 * run in a ZqUnit and commit only at the end. That unit is nested in the caller's transaction when
 * one is given. An add may first create a client record for a host name that no client has yet.
 * The two free functions release the responses built here and also clear passwords.
 */
#include "facades/ZQMMDBNdmpHostInfo.h"

#include "facades/ZqFacadeSupport.h"
#include "services/ZQClient.h"
#include "sys/ZqString.h"
#include "tables/MMMiscDB.h"
#include "tables/drives/MMDrivePoolDB.h"
#include "tables/drives/MMNDMPHostInfoDB.h"

#include <memory>
#include <new>

namespace {

// Error codes this facade sets by itself: the add uses them when the client id cannot be read or
// the client cannot be created, and the delete uses one when drive pools still use the host.
constexpr int kErrClientIdNotRead = 261;
constexpr int kErrClientNotCreated = 288;
constexpr int kErrPoolsUseHost = 469;
// Operating system type of the client record of a NAS server.
constexpr int kNasClientOsType = 58;
constexpr char kTraceCategory[] = "BASE    ";

} // namespace

// Fills a message from a host row. hostName comes from the netHostName argument and not from the
// row, so callers pass the client's net host name.
void mmNdmpRowToMessage(const MMNDMPHostInfo_t& row, const char* netHostName, MMNDMPHostInfoMsg& message)
{
    zqstrcpy(message.hostName, netHostName);
    zqstrcpy(message.userName, row.UserName);
    zqstrcpy(message.password, row.Password);
    message.hostValue1 = row.HostValue1;
    zqstrcpy(message.hostText1, row.HostText1);
    message.hostValue2 = row.HostValue2;
    message.clientId = row.NasClientId;
    message.hostValue3 = row.HostValue3;
    zqstrcpy(message.hostText2, row.HostText2);
    message.hostValue4 = row.HostValue4;
}

ZQMMDBNdmpHostInfo::ZQMMDBNdmpHostInfo() = default;
ZQMMDBNdmpHostInfo::~ZQMMDBNdmpHostInfo() = default;

// Sets an error code of the facade's own, with no table error behind it, and passes dbError to
// zqSetCode as given.
void ZQMMDBNdmpHostInfo::setOwnError(int code, bool dbError) { zqSetCode(*this, code, dbError); }

// ---------------------------------------------------------------- reads

// mode 0: by client name; 1: by client id and operating system type.
int ZQMMDBNdmpHostInfo::readHostAndClient(int mode, const char* name, int clientId, int osType, MMGetNDMPHostResp& resp,
                                          DBtran* tran)
{
    // Shared body of the two single-host reads, where tag picks the method name for the log lines.
    // In mode 0 both reads run with a null transaction, whatever tran holds, while mode 1 passes
    // tran to both.
    const char* tag =
        mode == 0 ? "ZQMMDBNdmpHostInfo::getNDMPHostInfo" : "ZQMMDBNdmpHostInfo::getNDMPHostInfoByClientIdAndOSType";
    MMNDMPHostInfoDB hosts(m_debug);
    MMNDMPHostInfo_t row;
    const int rc =
        mode == 0 ? hosts.getInfo(name, row, nullptr) : hosts.getInfoByClientIdAndOSType(clientId, osType, row, tran);
    // A missing row (MM_DB_NO_ROW) still fails with -1 and passes the table's error on, but it is
    // not logged as an error. Every other read error is logged as well.
    if (rc != 0) {
        zqPassError(*this, hosts);
        if (hosts.getDBError() != MM_DB_NO_ROW) {
            if (mode == 0)
                m_debug.Error(tag, ":%s:%d:  Failed to Get Info for NDMP Host %s, due to error %d: string : %s",
                              ZQ_FILE, __LINE__, name, m_errorCode, m_errorString);
            else
                m_debug.Error(tag,
                              ":%s:%d:  Failed to Get Info for NDMP Host by APP_Client: %d, OSType: %d, due to "
                              "error %d: string : %s",
                              ZQ_FILE, __LINE__, clientId, osType, m_errorCode, m_errorString);
        }
        return -1;
    }
    MMMiscDB misc(m_debug);
    APP_Client_t client;
    // If the host's client record cannot be read, the whole read fails and resp gets nothing of
    // the host.
    if (misc.getClientInfo(row.NasClientId, client, mode == 0 ? nullptr : tran) != 0)
        return zqTableFailed(*this, m_debug, misc, tag,
                             ":%s:%d:  Failed to Get APP_Client info for APP_Client %d, due to error %d: string : %s",
                             ZQ_FILE, __LINE__, row.NasClientId);

    mmNdmpRowToMessage(row, client.net_hostname, resp.ndmpHostInfo);
    return 0;
}

int ZQMMDBNdmpHostInfo::getNDMPHostInfo(MMGetNDMPHostReq& req, MMGetNDMPHostResp& resp)
{
    // The request's host name is copied into a buffer of the same size through a bounded copy, and
    // that copy is the lookup key.
    char name[sizeof req.hostName];
    zqstrncpy(name, req.hostName, sizeof req.hostName, sizeof name);
    return readHostAndClient(0, name, 0, 0, resp, nullptr);
}

int ZQMMDBNdmpHostInfo::getNDMPHostInfoByClientIdAndOSType(int clientId, int osType, MMGetNDMPHostResp& resp,
                                                           DBtran* tran)
{
    return readHostAndClient(1, nullptr, clientId, osType, resp, tran);
}

// Lists every NDMP host with its client's net host name, and the request is not read.
// totalNDMPHosts is set from the table count even when the read fails, while numNDMPHosts and
// ndmpHosts are set only once the array exists.
int ZQMMDBNdmpHostInfo::getNDMPHostList(MMGetNDMPListReq& req, MMGetNDMPListResp& resp)
{
    static const char kTag[] = "ZQMMDBNdmpHostInfo::getNDMPHostList";
    (void)req;
    MMNDMPHostInfoDB hosts(m_debug);
    MMTableList<MMNDMPHostInfo_t> rows;
    int total = 0;
    const int rc = hosts.getList(rows.list, total, nullptr);
    rows.count = total;
    resp.totalNDMPHosts = total;
    if (rc != 0)
        return zqTableFailed(*this, m_debug, hosts, kTag,
                             ":%s:%d:  Failed to Get NDMP Host  List, due to error %d: string : %s", ZQ_FILE, __LINE__);

    // A count of zero or below returns 0, with no array and numNDMPHosts left untouched.
    if (total <= 0)
        return 0;

    MMNDMPHostInfoMsg* entries = new (std::nothrow) MMNDMPHostInfoMsg[static_cast<std::size_t>(total)];
    if (entries == nullptr) {
        m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
        setOwnError(MM_ERR_NO_MEMORY, false);
        resp.totalNDMPHosts = 0;
        resp.numNDMPHosts = 0;
        return -1;
    }
    // The array goes into resp before the loop fills it. If a client read fails partway, the array
    // stays in resp for freeGetNDMPListResp to release.
    resp.ndmpHosts = entries;
    resp.numNDMPHosts = static_cast<std::uint32_t>(total);

    MMMiscDB misc(m_debug);
    for (int i = 0; i < total && rows.list != nullptr; ++i) {
        const MMNDMPHostInfo_t& row = rows.list[i];
        APP_Client_t client;
        if (misc.getClientInfo(row.NasClientId, client, nullptr) != 0)
            return zqTableFailed(
                *this, m_debug, misc, kTag,
                ":%s:%d:  Failed to Get APP_Client info for APP_Client %d, due to error %d: string : %s", ZQ_FILE,
                __LINE__, row.NasClientId);

        mmNdmpRowToMessage(row, client.net_hostname, entries[i]);
    }
    return 0;
}

// ---------------------------------------------------------------- add and delete

void ZQMMDBNdmpHostInfo::copyNDMPHostInfoXDRToDB(const MMNDMPHostInfoMsg& message, MMNDMPHostInfo_t& row)
{
    // Each copy is bounded by both field sizes. The message's hostName is not part of the row, and
    // addNDMPHost replaces the NasClientId set here with the id it finds or creates.
    zqstrncpy(row.UserName, message.userName, sizeof message.userName, sizeof row.UserName);
    zqstrncpy(row.Password, message.password, sizeof message.password, sizeof row.Password);
    row.HostValue1 = message.hostValue1;
    zqstrncpy(row.HostText1, message.hostText1, sizeof message.hostText1, sizeof row.HostText1);
    row.HostValue2 = message.hostValue2;
    row.HostValue3 = message.hostValue3;
    zqstrncpy(row.HostText2, message.hostText2, sizeof message.hostText2, sizeof row.HostText2);
    row.HostValue4 = message.hostValue4;
    row.NasClientId = message.clientId;
}

// Adds an NDMP host and creates a client record for its name when none exists. ndmpHostId receives
// the new host id only after the commit succeeds; on any failure it keeps its old value and the
// call returns -1.
int ZQMMDBNdmpHostInfo::addNDMPHost(MMAddNdmpHostReq& req, std::int32_t& ndmpHostId, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBNdmpHostInfo::addNDMPHost";
    const MMNDMPHostInfoMsg& message = req.ndmpHostInfo;
    char hostName[sizeof message.hostName];
    zqstrncpy(hostName, message.hostName, sizeof message.hostName, sizeof hostName);

    MMNDMPHostInfo_t row;
    copyNDMPHostInfoXDRToDB(message, row);
    // The client object is built before any lookup and freed by the unique_ptr on every return. It
    // is used only when the name has no client record.
    std::unique_ptr<ZQClient> client(new ZQClient(hostName, false, 0));

    // One unit of its own: inside the caller's transaction when one is
    // given (a failure undoes this add only, the client record with it),
    // else a transaction of its own. A failure rolls it back as it goes.
    ZqUnit unit(tran);
    if (unit.start(*this) != 0)
        return -1;

    MMMiscDB misc(m_debug);
    APP_Client_t clientRow;
    // This lookup runs with a null transaction, outside the unit. A found client gives its id,
    // MM_DB_NO_ROW leads to creating one, and any other error fails before anything is written.
    if (misc.getClientInfo(hostName, clientRow, nullptr, false) == 0) {
        row.NasClientId = clientRow.id;
    } else if (misc.getDBError() != MM_DB_NO_ROW) {
        zqTableFailed(*this, m_debug, misc, kTag,
                      ":%s:%d:  Failed to get APP_Client information for host  %s, due to error %d: string : %s",
                      ZQ_FILE, __LINE__, hostName);
        return -1;
    } else {
        m_debug.DebugMM(3, 0, kTraceCategory, -1, -1,
                        "Installing Non APP_Client NDMPHost.. will add APP_Client to the table");
        (void)client->setOSType(kNasClientOsType);
        if (client->createClient(unit.get()) != 0) {
            // The client record's own failure after the code's text (a busy
            // database marked busy).
            zqSetCode(*this, kErrClientNotCreated, false, client->getLastErrorText());
            m_debug.Error(kTag, ":%s:%d:  Failed to create APP_Client for NAS Library Host %s error[%d. %s]", ZQ_FILE,
                          __LINE__, hostName, m_errorCode, m_errorString);
            return -1;
        }
        unsigned long long newClientId = 0;
        if (client->getClientId(newClientId, unit.get()) != 0) {
            zqSetCode(*this, kErrClientIdNotRead, false, client->getLastErrorText());
            m_debug.Error(kTag, ":%s:%d:  Failed to get Clientid for NAS Library Host %s error[%d, %s]", ZQ_FILE,
                          __LINE__, hostName, m_errorCode, m_errorString);
            return -1;
        }
        // Only the low 32 bits of the new client id are kept; for example, 0x100000005 becomes 5.
        row.NasClientId = static_cast<int>(static_cast<std::uint32_t>(newClientId & 0xffffffffULL));
        m_debug.DebugMM(3, 0, kTraceCategory, -1, -1, "Added APP_Client with id = %d for host %s", row.NasClientId,
                        hostName);
    }

    MMNDMPHostInfoDB hosts(m_debug);
    int newId = 0;
    if (hosts.addNDMPHostInfo(row, newId, unit.get()) != 0) {
        zqTableFailed(*this, m_debug, hosts, kTag, ":%s:%d:  Failed to Add NDMP Host  %s, due to error %d: string : %s",
                      ZQ_FILE, __LINE__, hostName);
        return -1;
    }

    const int rc = unit.commit();
    if (rc != 0) {
        // A failed commit leaves nothing behind: no id to hand out.
        zqSetCode(*this, MM_ERR_COMMIT, true, unit.errorText(rc));
        m_debug.Error(kTag, ":%s:%d:  Failed to commit NDMP Host  %s, due to error %d: string : %s", ZQ_FILE, __LINE__,
                      hostName, rc, unit.errorText(rc));
        return -1;
    }
    ndmpHostId = newId;
    return 0;
}

// Deletes one NDMP host inside a unit and refuses while drive pools still use it. The lookup key
// depends on the request: clientName when req.clientId is below 1, clientId when req.osType is
// below 1, and both otherwise. For example, clientId 7 with osType 0 reads by client id only.
int ZQMMDBNdmpHostInfo::deleteNDMPHost(MMDeleteNdmpHostReq& req, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBNdmpHostInfo::deleteNDMPHost";
    char clientName[sizeof req.clientName];
    zqstrncpy(clientName, req.clientName, sizeof req.clientName, sizeof clientName);

    // One unit of its own, as for the add.
    ZqUnit unit(tran);
    if (unit.start(*this) != 0)
        return -1;
    DBtran* working = unit.get();

    MMNDMPHostInfoDB hosts(m_debug);
    MMNDMPHostInfo_t row;
    int result = 0;
    if (req.clientId < 1)
        result = hosts.getInfo(clientName, row, working);
    else if (req.osType < 1)
        result = hosts.getInfoByClientId(req.clientId, row, working);
    else
        result = hosts.getInfoByClientIdAndOSType(req.clientId, req.osType, row, working);

    if (result != 0) {
        // A missing host is not a failure: result becomes 0, the empty unit is still committed,
        // and the call returns 0.
        if (hosts.getErrorCode() == MM_NDMP_ERR_NO_HOST) {
            // No such host: nothing to delete, and no failure to leave.
            m_debug.DebugMM(3, 0, kTraceCategory, -1, -1, "Nothing to delete..");
            result = 0;
        } else {
            zqPassError(*this, hosts);
            m_debug.Error(kTag,
                          ":%s:%d: Failed to Get NDMP Info for ClientId [%d], ClientName [%s], osType [%d]  due to "
                          "error %d, string: %s",
                          ZQ_FILE, __LINE__, req.clientId, clientName, req.osType, m_errorCode, m_errorString);
        }
    } else {
        MMDrivePoolDB pools(m_debug);
        MMTableList<MMDrivePool_t> poolList;
        // The pool read runs with a null transaction, outside the unit, using the host id that was
        // just read.
        if (pools.getListByNDMPHostId(row.NDMPHostId, poolList.list, poolList.count, nullptr) != 0) {
            // Without the pool list it is unknown whether pools still use
            // the host: keep it.
            zqTableFailed(*this, m_debug, pools, kTag,
                          ":%s:%d:  Failed to get the drive pools of NDMP HostId [%d], due to error %d: string : %s",
                          ZQ_FILE, __LINE__, row.NDMPHostId);
            result = -1;
        } else if (poolList.count >= 1) {
            setOwnError(kErrPoolsUseHost, false);
            m_debug.Error(kTag,
                          ":%s:%d:  There are [%d] drivepools for this NDMP HostId [%d] - fail the deletion with "
                          "errorcode [%d].",
                          ZQ_FILE, __LINE__, poolList.count, row.NDMPHostId, kErrPoolsUseHost);
            result = -1;
        } else {
            result = hosts.deleteNDMPHostInfo(row.NDMPHostId, working);
            if (result != 0) {
                zqTableFailed(*this, m_debug, hosts, kTag,
                              ":%s:%d:  Failed to Delete NDMP Host [%d], Client[%d]. due to error %d: string : %s",
                              ZQ_FILE, __LINE__, row.NDMPHostId, row.NasClientId);
            }
        }
    }

    if (result != 0)
        return result; // the unit is rolled back as it goes
    const int rc = unit.commit();
    if (rc != 0) {
        zqSetCode(*this, MM_ERR_COMMIT, true, unit.errorText(rc));
        m_debug.Error(kTag, ":%s:%d:  Failed to commit the deletion of NDMP Host [%d], due to error %d: string : %s",
                      ZQ_FILE, __LINE__, row.NDMPHostId, rc, unit.errorText(rc));
        return -1;
    }
    return result;
}

// ---------------------------------------------------------------- release

void ZQMMDBNdmpHostInfo::freeGetNDMPHostResp(MMGetNDMPHostResp& resp)
{
    // After releasing the response status, clears the password in the single host message.
    freeResponseStatus(resp.respHdr);
    resp.ndmpHostInfo.wipePassword();
}

void ZQMMDBNdmpHostInfo::freeGetNDMPListResp(MMGetNDMPListResp& resp)
{
    freeResponseStatus(resp.respHdr);
    // The array is deleted only when the pointer is set and the count is nonzero; a zero count
    // leaves ndmpHosts as it is.
    if (resp.ndmpHosts != nullptr && resp.numNDMPHosts != 0) {
        delete[] resp.ndmpHosts; // each entry wipes its password
        resp.ndmpHosts = nullptr;
    }
}
