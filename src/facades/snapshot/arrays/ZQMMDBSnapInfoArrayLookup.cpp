// Snapshot facade: looking storage arrays (control hosts) up
// (MM_SMGetArrayInfo, the control host table, the alias search), their
// configuration text (MM_SMGetVolSnaps) and the arrays of a vendor.
#include "facades/snapshot/arrays/ZQMMDBSnapInfoArrayLookup.h"

#include "Db/Proc/MM_SMGetArrayInfo.h"
#include "Db/Proc/MM_SMGetVolSnaps.h"
#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/arrays/ZQMMDBSnapInfoArrayXml.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "services/ZQClient.h"
#include "tables/snapshot/sets/SMControlHostDB.h"

#include <cstdio>

namespace {

const char kHostInfoTag[] = "ZQMMDBSnapInfo::getControlHostInfo";
const char kArrayInfoTag[] = "ZQMMDBSnapInfo::getArrayInfo";
const char kBuildTag[] = "ZQMMDBSnapInfo::buildGetArrayInfoXMLString";
const char kHostListTag[] = "ZQMMDBSnapInfo::getControlHostList";
constexpr int kNoArray = 60254;
constexpr int kNoArrayForConfigs = 60295;
constexpr int kInvalidFlag = 103;

// Lookup bits, in the order getControlHostInfo tests them.
constexpr int kByConfigs = 0x2000;
constexpr int kByHostNames = 8;
constexpr int kById = 1;
constexpr int kByArrayId = 0x200;
constexpr int kByClient = 0x800;
constexpr int kByClientName = 0x1000;
constexpr int kByArrayIdDirect = 0x8000;
constexpr int kByIdDirect = 0x4000;
constexpr int kPhysical = 0x10000;
constexpr int kByAddrType = 0x20000;

// The older vendor name callers know, when the database has a newer one.
void mapVendorName(SMControlHostInfo& record)
{
    // The record's vendor name is replaced in place with whatever zqOlderVendorName returns for
    // it, so every record that leaves a successful lookup or list carries that name.
    record.setSnapVendorName(zqOlderVendorName(record.getSnapVendorName()));
}

} // namespace

// True only on an exact, case-sensitive match with one of the nine names below; any other text,
// including an empty name, gives false and skips the access node read.
bool checkNeedToFetchArrayAccessNodes(const std::string& vendorName)
{
    // Static, so the name table is built once and shared by every call.
    static const char* const kVendors[] = {
        "Hitachi Vantara",    "Dell EMC XtremIO",        "Dell EMC VMAX / Symmetrix",
        "HPE 3PAR StoreServ", "Dell EMC VNX / CLARiiON", "Dell EMC Storage Center (DSM)",
        "Dell EMC Unity",     "Pure Storage FlashArray", "INFINIDAT"};
    for (const char* vendor : kVendors)
        if (vendorName == vendor)
            return true;
    return false;
}

// Only the first bit found, in the order 1, 0x200, 0x800, 0x1000, 0x10000, 0x20000, adds a key
// element. For example, flag 0x201 sends only CtrlHostId. Bits 0x2000, 8, 0x8000 and 0x4000 add
// none. The request is built in a local string and copied to xml at the end, and the method always
// returns 0.
int ZQMMDBSnapInfo::buildGetArrayInfoXMLString(SMControlHostInfo& record, int flag, int clientId, std::string& xml)
{
    std::string text = "<MM_SMGetArrayInfo>";
    zqSnapAppendf(text, kZqSnapElementCut, "<Flags>%d</Flags>", flag);
    if (flag & kById) {
        zqSnapAppendf(text, kZqSnapElementCut, "<CtrlHostId>%d</CtrlHostId>", record.getControlHostId());
    } else if (flag & kByArrayId) {
        zqSnapXmlText(text, "ArrayName", record.getSMArrayId());
    } else if (flag & kByClient) {
        zqSnapAppendf(text, kZqSnapElementCut, "<ClientId>%d</ClientId>", record.getControlHostId());
    } else if (flag & kByClientName) {
        zqSnapXmlText(text, "ClientName", record.getSMHostName());
    } else if (flag & kPhysical) {
        zqSnapAppendf(text, kZqSnapElementCut, "<CtrlHostId>%d</CtrlHostId>", record.getControlHostId());
    } else if (flag & kByAddrType) {
        zqSnapAppendf(text, kZqSnapElementCut, "<CtrlHostId>%d</CtrlHostId>", record.getControlHostId());
        zqSnapAppendf(text, kZqSnapElementCut, "<AddrType>%d</AddrType>", record.getReserveField1());
    }
    // Sent for any flag whenever the reserve field text is non-empty. A record already filled by
    // getArrayInfo carries the array's alias there, so reusing it sends that alias as
    // BaseArrayName.
    if (!record.getReserveFieldStr().empty())
        zqSnapXmlText(text, "BaseArrayName", record.getReserveFieldStr());
    // Always sent, so a lookup without a requesting client sends ReqClntId 0.
    zqSnapAppendf(text, kZqSnapElementCut, "<ReqClntId>%d</ReqClntId>", clientId);
    text += "</MM_SMGetArrayInfo>";
    xml = text;
    m_pDebug->DebugMM(3, 0, kBuildTag, kConsoleJobId, -1, "GetArrayInfoXml: %s", xml.c_str());
    return 0;
}

int ZQMMDBSnapInfo::getArrayInfo(SMControlHostInfo& record, int flag, unsigned long clientId, DBtran* tran)
{
    // The client goes to a 32-bit id of the request: a wider one is refused.
    if (zqRefuseWideId(*this, clientId, "client id")) {
        m_pDebug->Error(kArrayInfoTag, "Failed to get array info: %s", m_errorString);
        return m_errorCode;
    }
    std::string xml;
    buildGetArrayInfoXMLString(record, flag, static_cast<int>(clientId), xml);
    m_pDebug->DebugMM(3, 0, kArrayInfoTag, kConsoleJobId, -1, "GetArrayInfoXml: %s", xml.c_str());
    // Only the first answer row is read. That row carries either a positive error code or the
    // matched control host id, alias and array name.
    MM_SMGetArrayInfo st(tran);
    st.setValues(xml.c_str(), 0, "");
    int counter = 0;
    const int fetched = getNextRow(&st, &counter);
    // A fetch failure other than "no row" leaves the fetch error in the facade and ends the call
    // with that code.
    if (fetched != 0 && fetched != MM_DB_NO_ROW) {
        zqFetchFailed(*this, st, fetched);
        m_pDebug->Error(kArrayInfoTag,
                        "Failed to get array info for SMArrayId[%s] due to error[%d:%s] for xml request[%s]",
                        record.getSMArrayId().c_str(), fetched, m_errorString, xml.c_str());
        return m_errorCode;
    }
    if (fetched == 0) {
        const MM_SMGetArrayInfo_t& answer = *st.getDataPtr();
        // A positive code in the answer is a refusal. It goes into the facade through leaveRefusal
        // and is returned as the answer's own code, which need not equal m_errorCode.
        if (answer.o_ErrorCode > 0) {
            zqsnap::leaveRefusal(*this, answer.o_ErrorCode, answer.o_ErrorStr);
            m_pDebug->Error(kArrayInfoTag,
                            "Failed to get array info for SMArrayId[%s] due to error[%d:%s] for xml request[%s]",
                            record.getSMArrayId().c_str(), answer.o_ErrorCode, answer.o_ErrorStr, xml.c_str());
            return answer.o_ErrorCode;
        }
        SMControlHostDB table(*m_pDebug);
        SMControlHost_t row;
        // The procedure gives only the id, so the full record comes from the control host table in
        // the same transaction. A failed read there returns the table's error.
        if (table.getInfo(answer.o_ControlHostId, row, tran) != 0) {
            zqPassError(*this, table);
            m_pDebug->Error(kArrayInfoTag,
                            "Failed to get array info for ControlHostId[%d] due to error[%d:%s] for xml request[%s]",
                            answer.o_ControlHostId, m_errorCode, m_errorString, xml.c_str());
            return m_errorCode;
        }
        // From here on, the record holds the stored row, with the procedure's alias as its reserve
        // field text. The lookup inputs the caller placed in it are overwritten.
        record.reset();
        copyDBToXDRInfo(record, row);
        record.setReserveFieldStr(answer.o_ArrayAlias);
        // For this one vendor name, when host flag bit 0x8 or 0x20 is set and the procedure gave a
        // non-empty array name, the host IP field takes that name instead of the stored value.
        if (record.getSnapVendorName() == "NetApp" && (record.getSMHostFlags() & (0x8 | 0x20)) != 0 &&
            answer.o_ArrayName[0] != '\0')
            record.setSMHostIP(answer.o_ArrayName);
    }
    // No row is no array, whatever id the record was given (for a lookup by
    // client, the control host id field holds the client's id).
    if (fetched == MM_DB_NO_ROW || record.getControlHostId() < 1) {
        // This sets kNoArray together with its standard text. It is also reached after a row was
        // read when that row's control host id is below 1.
        setErrCodeAndErrStringForCode(kNoArray);
        m_pDebug->DebugMM(3, 0, kArrayInfoTag, -1, -1, "No Array info found for xml request[%s]", xml.c_str());
        return kNoArray;
    }
    return 0;
}

// Both the search's failure code and its text come from getArrayInfo, because resetError clears
// any earlier state first.
int ZQMMDBSnapInfo::getArrayInfoByArrayAliases(const std::vector<std::string>& names, SMControlHostInfo& record,
                                               unsigned long clientId)
{
    // The facade's code is the search's result: the call starts from a clean
    // error state.
    resetError();
    return zqsnap::searchArrayAliases(*this, names, record, clientId);
}

// The names are joined with '|'; for example {"a","b"} becomes "a|b". That text is sent as one
// array id with bit 0x200. The record's array id is overwritten before the lookup, even when the
// lookup then fails.
int zqsnap::searchArrayAliases(ZQMMDBSnapInfo& facade, const std::vector<std::string>& names, SMControlHostInfo& record,
                               unsigned long clientId)
{
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    std::string joined;
    mergeWithDelim(names, "|", joined);
    debug.DebugMM(3, 0, kHostInfoTag, -1, -1, "Doing exhaustive search using alias list-[%d:%s]",
                  static_cast<int>(names.size()), joined.c_str());
    record.setSMArrayId(joined);
    // No transaction is passed, so the search runs outside any transaction the caller holds.
    const int rc = facade.getArrayInfo(record, kByArrayId, clientId, nullptr);
    if (rc != 0) {
        // The code is set again from rc, which for a refusal is the procedure's own code. The
        // error text is left as getArrayInfo wrote it.
        facade.setErrorCode(rc);
        debug.Error(kHostInfoTag, "Failed to get ArrayInfo using alias list-[%zu:%s] with error[%d]", names.size(),
                    joined.c_str(), rc);
        return rc;
    }
    const std::string& name = record.getSMArrayId().empty() ? record.getSMHostName() : record.getSMArrayId();
    debug.DebugMM(3, 0, kHostInfoTag, -1, -1, "Found Array info[%d:%s] with aliasList[%s]", record.getControlHostId(),
                  name.c_str(), record.getReserveFieldStr().c_str());
    return 0;
}

// The output list is cleared only after a successful read, so on failure it keeps its earlier
// contents. The row array is freed on both paths.
int ZQMMDBSnapInfo::getControlHostList(std::vector<SMControlHostInfo>& list, const std::string& vendorName)
{
    SMControlHostDB table(*m_pDebug);
    SMControlHost_t* rows = nullptr;
    int count = 0;
    if (table.getListBySnapEngineVendorName(vendorName.c_str(), rows, count, nullptr) != 0) {
        zqPassError(*this, table);
        SMControlHostDB::DeleteList(rows, __FILE__, __LINE__);
        m_pDebug->Error(kHostListTag,
                        "Failed to get list of control host list for snapEngineVendorName[%s] due to error[%d]: %s",
                        vendorName.c_str(), m_errorCode, m_errorString);
        return m_errorCode;
    }
    list.clear();
    // count comes from the table read; reserving space here avoids regrowing the vector while
    // copying.
    list.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        SMControlHostInfo record;
        copyDBToXDRInfo(record, rows[i]);
        mapVendorName(record);
        list.push_back(record);
    }
    SMControlHostDB::DeleteList(rows, __FILE__, __LINE__);
    return 0;
}

namespace zqsnap {

// Holds references only: the facade must outlive the lookup object. Its debug object is taken from
// the facade once, here.
ControlHostLookup::ControlHostLookup(ZQMMDBSnapInfo& facade)
    : m_facade(facade), m_debug(*ZQSnapInfoAccess::debug(facade))
{ }

// 0x800, 0x1000, 0x10000 or 0x20000 through the procedure, with the lookup's
// own error line.
int ControlHostLookup::lookUpThroughProcedure(SMControlHostInfo& record, int lookup, unsigned long clientId,
                                              DBtran* tran)
{
    // Every failure is already recorded in the facade by getArrayInfo. The switch only chooses the
    // log line, and its default case serves 0x20000.
    const int rc = m_facade.getArrayInfo(record, lookup, clientId, tran);
    if (rc == 0)
        return 0;
    switch (lookup) {
    case kByClient:
        m_debug.Error(kHostInfoTag, "Failed to get array info for ClientId[%d]. Err[%d]", record.getControlHostId(),
                      rc);
        break;
    case kByClientName:
        m_debug.Error(kHostInfoTag, "Failed to get array info for Client name[%s]. Err[%d]",
                      record.getSMHostName().c_str(), rc);
        break;
    case kPhysical:
        m_debug.Error(kHostInfoTag, "Failed to get physical array info for ControlHost[%d]. Err[%d]",
                      record.getControlHostId(), rc);
        break;
    default:
        m_debug.Error(kHostInfoTag, "Failed to get array info for ControlHost[%d] by Addr Type. Err[%d]",
                      record.getControlHostId(), rc);
    }
    return rc;
}

// The requesting client is resolved from its name first. Then exactly one lookup runs, chosen by
// the first bit group matched in the order 0x2000, 8, 1 or 0x200, 0x800 or 0x1000, 0x8000 or
// 0x4000, 0x10000 or 0x20000. For example, 0x2001 takes the configuration path with a lookup by id
// first. Within a group, 1, 0x800, 0x8000 and 0x10000 win over their partners. The vendor name is
// mapped only on success.
int ControlHostLookup::run(SMControlHostInfo& record, int flag, DBtran* tran, const std::string& clientName)
{
    unsigned long requester = 0;
    // Only a database failure while resolving the name stops here. An unknown client name gives
    // requester 0 and the lookup goes on.
    if (requestingClientId(m_facade, clientName, tran, requester) != 0) {
        m_debug.Error(kHostInfoTag, "Failed to get the client id of [%s] due to error[%d:%s]", clientName.c_str(),
                      m_facade.m_errorCode, m_facade.m_errorString);
        return m_facade.m_errorCode;
    }
    if (!clientName.empty())
        m_debug.DebugMM(3, 0, kHostInfoTag, -1, -1, " Client Id[%lu] name[%s]", requester, clientName.c_str());
    int rc = 0;
    if (flag & kByConfigs)
        rc = lookUpArrayConfigs(record, flag, requester, tran);
    else if (flag & kByHostNames)
        rc = lookUpByHostNames(record, requester, tran);
    else if (flag & (kById | kByArrayId))
        rc = lookUpWithAccessNodes(record, (flag & kById) ? kById : kByArrayId, requester, tran);
    else if (flag & (kByClient | kByClientName))
        rc = lookUpThroughProcedure(record, (flag & kByClient) ? kByClient : kByClientName, requester, tran);
    else if (flag & (kByArrayIdDirect | kByIdDirect))
        rc = lookUpInControlHostTable(record, (flag & kByArrayIdDirect) != 0, tran);
    else if (flag & (kPhysical | kByAddrType))
        rc = lookUpThroughProcedure(record, (flag & kPhysical) ? kPhysical : kByAddrType, requester, tran);
    else
        rc = refuseControlHostFlag(flag);
    if (rc != 0)
        return rc;
    mapVendorName(record);
    return 0;
}

// An empty name and a name the client table does not know both give id 0 and success. Any other
// failure sets MM_ERR_DATABASE with the client's error text and returns -1.
int requestingClientId(ZQMMDBSnapInfo& facade, const std::string& name, DBtran* tran, unsigned long& clientId)
{
    clientId = 0;
    if (name.empty())
        return 0;
    unsigned long long id = 0;
    ZQClient client(name.c_str(), false, 0);
    const int rc = client.getClientId(id, tran);
    if (rc != 0 && rc != ZQ_CLIENT_ERR_NOT_FOUND) {
        zqSetCode(facade, MM_ERR_DATABASE, true, client.getLastErrorText());
        return -1;
    }
    clientId = static_cast<unsigned long>(id);
    return 0;
}

// listed receives the controller list's own result, and errorText its message. The function
// returns -1 only when that list failed on the database. Otherwise text is built from the
// controllers read, which may be none.
int readAccessNodes(ZQMMDBSnapInfo& facade, int arrayNum, std::string& text, std::string& errorText, int& listed)
{
    // The controller list starts from a clean error state and leaves a
    // refusal in it; for the lookup that goes on, the facade's error state
    // stays as it was: only a read that failed on the database is kept.
    std::vector<SMArrayControllerInfo> controllers;
    bool databaseFailed = false;
    listed = zqKeepingHolder(
        facade, [&] { return facade.getArrayControllerList(arrayNum, controllers, errorText, 0, 0, 0, 0); },
        [&](int result) {
            databaseFailed = result != 0 && facade.m_bDBError;
            return databaseFailed;
        });
    if (databaseFailed)
        return -1;
    text = zqAccessNodeText(controllers);
    return 0;
}

// Four results. MM_DB_NO_ROW means no answer row. -1 means the fetch failed: the failure is in the
// facade and code/text hold the fetch error. 1 means the answer reported a positive error code,
// which goes to code/text while the facade is left untouched. 0 means success, with the
// configuration text taken from the answer's error text column.
int readArrayConfigsText(ZQMMDBSnapInfo& facade, const std::string& xml, DBtran* tran, std::string& configs, int& code,
                         std::string& text)
{
    MM_SMGetVolSnaps st(tran);
    st.setValues(xml.c_str(), 0, "");
    int counter = 0;
    const int rc = getNextRow(&st, &counter);
    if (rc == MM_DB_NO_ROW)
        return MM_DB_NO_ROW;
    if (rc != 0) {
        zqFetchFailed(facade, st, rc);
        code = rc;
        text = st.getErrorStr(rc);
        return -1;
    }
    const MM_SMGetVolSnaps_t& row = *st.getDataPtr();
    if (row.o_ErrorCode > 0) {
        code = row.o_ErrorCode;
        text = row.o_ErrorStr;
        return 1;
    }
    configs = row.o_ErrorStr;
    return 0;
}

// 0x2000: the array (looked up first with bit 1), then its configuration text.
int ControlHostLookup::lookUpArrayConfigs(SMControlHostInfo& record, int flag, unsigned long requester, DBtran* tran)
{
    // These are read before any lookup, because a lookup by id refills the record from the table.
    // Reserve field 1 is the copy id, reserve field 2 the recovery point id, and the mount host id
    // is the client to take configurations from.
    const int copyId = record.getReserveField1();
    const int secondId = record.getReserveField2();
    const int mountHostId = record.getMountHostId();
    if (flag & kById) {
        const int rc = m_facade.getArrayInfo(record, kById, requester, tran);
        if (rc != 0) {
            m_debug.Error(kHostInfoTag, "Failed to get array info for ControlHostId[%d]. Err[%d]",
                          record.getControlHostId(), rc);
            return rc;
        }
    }
    std::string xml = "<MM_SMGetVolSnaps>";
    zqSnapAppendf(xml, kZqSnapElementCut, "<CriteriaFlags>%d</CriteriaFlags>", 16384);
    // Checked after the optional lookup by id. Without bit 1, the caller must supply a non-zero
    // control host id.
    if (record.getControlHostId() == 0) {
        m_facade.setErrorCode(kNoArrayForConfigs);
        m_facade.setErrorString("Invalid Array ID passed [0]");
        m_debug.Error(kHostInfoTag, "Invalid Array ID passed [0]");
        return kNoArrayForConfigs;
    }
    // ValidFlags always has 0x800 and 0x20. It gains 0x40 with a recovery point and 0x8 with a
    // copy. For example, copy 5 without a recovery point sends 0x828, which is 2088.
    int valid = 0x800;
    zqSnapAppendf(xml, kZqSnapElementCut, "<ControlHostId>%d</ControlHostId>", record.getControlHostId());
    if (secondId != 0) {
        zqSnapAppendf(xml, kZqSnapElementCut, "<RecoveryPointId>%d</RecoveryPointId>", secondId);
        valid |= 0x40;
    }
    if (copyId != 0) {
        zqSnapAppendf(xml, kZqSnapElementCut, "<CopyParam>%d</CopyParam>", copyId);
        valid |= 0x8;
    }
    // Only a positive mount host id is sent, as ConfigsFromClientId; the requesting client id is
    // not sent on this path.
    if (mountHostId > 0)
        zqSnapAppendf(xml, kZqSnapElementCut, "<ConfigsFromClientId>%d</ConfigsFromClientId>", mountHostId);
    zqSnapAppendf(xml, kZqSnapElementCut, "<ValidFlags>%d</ValidFlags>", valid | 0x20);
    xml += "</MM_SMGetVolSnaps>";
    m_debug.DebugMM(3, 0, kHostInfoTag, -1, -1, "inXmlStr:[%s]", xml.c_str());
    std::string configs;
    int code = 0;
    std::string text;
    const int rc = readArrayConfigsText(m_facade, xml, tran, configs, code, text);
    if (rc == 0) {
        // An empty answer leaves the reserve field text as it was. After a lookup by id, that text
        // is the array's alias.
        if (!configs.empty())
            record.setReserveFieldStr(configs);
        m_debug.DebugMM(3, 0, kHostInfoTag, -1, -1, "Array configs: %s", record.getReserveFieldStr().c_str());
    } else if (rc == MM_DB_NO_ROW) {
        m_debug.DebugMM(3, 0, kHostInfoTag, -1, -1, "No Array Configs found for Array[%d] Copy[%d] App[%d]",
                        record.getControlHostId(), copyId, secondId);
    } else {
        // A failed read fails the lookup; an answer that reports an error
        // instead of the configuration text leaves the text as it was.
        char line[1024] = {};
        std::snprintf(line, sizeof line,
                      "Failed to get Array Configs for Array[%d] Copy[%d] App[%d]. Err[%d:%s] for XmlStr - ",
                      record.getControlHostId(), copyId, secondId, code, text.c_str());
        m_debug.DebugMM(1, 0, kHostInfoTag, -1, -1, "%s%s", line, xml.c_str());
        // Only a failed fetch fails the lookup. A reported error (result 1) is logged and the
        // lookup still answers 0.
        if (rc < 0)
            return m_facade.m_errorCode;
    }
    return 0;
}

// 8: the first of the host names the table knows, else the alias search
// with all of them.
int ControlHostLookup::lookUpByHostNames(SMControlHostInfo& record, unsigned long requester, DBtran* tran)
{
    // The host name field holds names separated by '|'. For "h1|h2", if h1 is unknown (database
    // code 100) and h2 has a row with a positive id, the record is filled from h2's row. A row
    // whose id is 0 or below is passed over.
    SMControlHostDB table(m_debug);
    std::vector<std::string> names;
    splitByDelim(record.getSMHostName(), "|", names);
    for (const std::string& name : names) {
        SMControlHost_t row;
        if (table.getInfoByHostName(name.c_str(), row, tran) == 0) {
            if (row.ControlHostId > 0) {
                record.reset();
                m_facade.copyDBToXDRInfo(record, row);
                break;
            }
            continue;
        }
        if (table.getDBError() == 100) {
            m_debug.DebugMM(3, 0, kHostInfoTag, -1, -1, "No Array info found for SMHostName[%s]", name.c_str());
            continue;
        }
        // A name that could not be read is no name that is missing: the
        // lookup fails with the table's failure.
        zqPassError(m_facade, table);
        m_debug.Error(kHostInfoTag, "Failed to get array info for SMHostName[%s] due to error[%d:%s]", name.c_str(),
                      m_facade.m_errorCode, m_facade.m_errorString);
        return m_facade.m_errorCode;
    }
    // A positive control host id ends the lookup here, whether it was copied from a row or was
    // already in the record.
    if (record.getControlHostId() > 0)
        return 0;
    // The search as a step of this lookup: a success leaves the facade's
    // error state as it was.
    const int searched = searchArrayAliases(m_facade, names, record, requester);
    if (searched == MM_ERR_DATABASE)
        return searched; // the search could not be read: its failure, never "no array"
    // Any other search failure becomes kNoArray in the facade's code. The text is left as the
    // search wrote it.
    if (searched != 0) {
        m_facade.setErrorCode(kNoArray);
        m_debug.Error(kHostInfoTag, "Failed to do exhaustive search for SMHostName[%s]",
                      record.getSMHostName().c_str());
        return kNoArray;
    }
    return 0;
}

// 1 or 0x200 through the procedure, with the client ids of the access nodes
// as reserve field text for the vendors that have them.
int ControlHostLookup::lookUpWithAccessNodes(SMControlHostInfo& record, int lookup, unsigned long requester,
                                             DBtran* tran)
{
    // The request goes out with the requesting client id resolved in run, not with the client
    // field of the record.
    const int rc = m_facade.getArrayInfo(record, lookup, requester, tran);
    if (rc != 0) {
        if (lookup == kById)
            m_debug.Error(kHostInfoTag, "Failed to get array info for ControlHostId[%d]. Err[%d]",
                          record.getControlHostId(), rc);
        else
            m_debug.Error(kHostInfoTag, "Failed to get array info for ArrayId[%s]. Err[%d]",
                          record.getSMArrayId().c_str(), rc);
        return rc;
    }
    // For the listed vendors, the alias that getArrayInfo stored as reserve field text is replaced
    // by the access node text.
    if (checkNeedToFetchArrayAccessNodes(record.getSnapVendorName())) {
        std::string nodes;
        std::string errorText;
        int listed = 0;
        const int read = readAccessNodes(m_facade, record.getControlHostId(), nodes, errorText, listed);
        // A non-zero list result is only logged. The lookup fails only when readAccessNodes
        // reports a database failure.
        if (listed != 0)
            m_debug.Error(kHostInfoTag,
                          "Failed to get array controller info for ControlHost[%d] by Addr Type. Err[%d], "
                          "ErrMsg[%s]",
                          record.getControlHostId(), listed, errorText.c_str());
        if (read != 0)
            return m_facade.m_errorCode;
        record.setReserveFieldStr(nodes);
    }
    return 0;
}

// 0x8000 (array id) or 0x4000 (control host id) straight from the table;
// the engine id then holds the array's client.
int ControlHostLookup::lookUpInControlHostTable(SMControlHostInfo& record, bool byArrayId, DBtran* tran)
{
    // A lookup by array id reads the key from the record's host name field, not from its array id
    // field.
    SMControlHostDB table(m_debug);
    SMControlHost_t row;
    const int rc = byArrayId ? table.getInfoByArrayId(record.getSMHostName().c_str(), row, tran)
                             : table.getInfo(record.getControlHostId(), row, tran);
    if (rc != 0) {
        zqPassError(m_facade, table);
        if (byArrayId)
            m_debug.Error(kHostInfoTag, "Failed to get array info for ClientName[%s] due to error[%d:%s]",
                          record.getSMHostName().c_str(), m_facade.m_errorCode, m_facade.m_errorString);
        else
            m_debug.Error(kHostInfoTag, "Failed to get array info for ControlHostId[%d] due to error[%d:%s]",
                          record.getControlHostId(), m_facade.m_errorCode, m_facade.m_errorString);
        return m_facade.m_errorCode;
    }
    record.reset();
    m_facade.copyDBToXDRInfo(record, row);
    record.setSnapShotEngineId(row.ClientId);
    return 0;
}

// A flag word without a known bit: 103 with its text.
int ControlHostLookup::refuseControlHostFlag(int flag)
{
    // The code is set first and the text is then filled from the text SMVolSnapInfo gives for that
    // code.
    m_facade.setErrorCode(kInvalidFlag);
    std::string text;
    SMVolSnapInfo::getErrStringForErrCode(kInvalidFlag, text);
    m_facade.setErrorString(text);
    m_debug.Error(kHostInfoTag, "Failed to get control host info due to invalid flag[%d]", flag);
    return kInvalidFlag;
}

} // namespace zqsnap

// A new lookup object serves each call, so no state is carried from one call to the next apart
// from the facade's error state.
int ZQMMDBSnapInfo::getControlHostInfo(SMControlHostInfo& record, int flag, DBtran* tran, const std::string& clientName)
{
    return zqsnap::ControlHostLookup(*this).run(record, flag, tran, clientName);
}
