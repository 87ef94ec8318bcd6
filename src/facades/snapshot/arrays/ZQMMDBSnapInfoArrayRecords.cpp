// Snapshot facade: storage arrays as the records of the array management
// interface (ISArrayInfo): conversions to and from control host rows, the
// lookups by every criterion (the control host table and MM_SMGetArrayInfo,
// with the alias search behind a search by host names), the array's
// configuration values and access nodes, and the arrays of a vendor.
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMGetArrayInfo.h"
#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/arrays/ZQMMDBSnapInfoArrayLookup.h"
#include "facades/snapshot/arrays/ZQMMDBSnapInfoArrayXml.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "services/ZQClient.h"
#include "sys/ZqString.h"
#include "tables/snapshot/sets/SMControlHostDB.h"

#include <string>
#include <vector>

namespace {

// The tags name where each log line comes from; kArrayInfoTag is shared by getArrayInfo,
// getArrayInfoInt, the alias search and arrayLookupFailed, so one tag covers a whole lookup.
const char kArrayInfoTag[] = "ZQMMDBSnapInfo::getArrayInfo";
const char kArrayListTag[] = "ZQMMDBSnapInfo::getArrayList";
const char kBuildTag[] = "ZQMMDBSnapInfo::buildGetArrayInfoXMLString";
const char kFlagTag[] = "ZQMMDBSI_FlagDebug";
// getArrayInfoInt and the alias search return kNoArray for every failure except a missing row,
// which gives kArrayNotFound; arrayLookupFailed maps the status 83008 to itself and every other
// status to 60254.
constexpr int kNoArray = 60254;
constexpr int kArrayNotFound = 83008;
// readArrayConfigs gives this code for array number 0; readConfigs passes it on as a failure
// rather than folding it into 0.
constexpr int kNoArrayForConfigs = 60295;
// Returned, with its catalogue text, when flags set none of the bits getArrayInfo tests.
constexpr int kInvalidFlag = 103;

// Lookup bits, in the order getArrayInfo tests them.
constexpr unsigned long kByHostNames = 8;
// Bits are tested in pairs, and within a pair the first named wins, so getArrayInfoInt always gets
// a single bit: flags 0x201 sends only kById, and flags 0x209 never reaches this pair because
// kByHostNames comes first.
constexpr unsigned long kById = 1;
constexpr unsigned long kByArrayId = 0x200;
constexpr unsigned long kByClient = 0x800;
constexpr unsigned long kByClientName = 0x1000;
constexpr unsigned long kByArrayIdDirect = 0x8000;
constexpr unsigned long kByIdDirect = 0x4000;
constexpr unsigned long kPhysical = 0x10000;
constexpr unsigned long kByAddrType = 0x20000;
// kConfigs alone skips every lookup and reads only the configuration of the array the record
// already names; after any lookup the configuration is read anyway.
constexpr unsigned long kConfigs = 0x2000;

// Building a std::string from a null pointer is undefined, so a null column becomes an empty
// string instead.
std::string fieldText(const char* field) { return field != nullptr ? std::string(field) : std::string(); }

} // namespace

// Converts a control host row into a record field by field, with text columns passed through
// fieldText and signed columns cast to unsigned setters. The host flags of both sides are logged
// at level 8 so a change made by the widening shows up. Callers reset the record before calling
// this.
void ZQMMDBSnapInfo::copyDBToXDRInfo(ISArrayInfo& record, const SMControlHost_t& row)
{
    record.setArrayNum(row.ControlHostId);
    record.setEngineId(static_cast<std::uint32_t>(row.SnapShotEngineId));
    record.setVendorName(fieldText(row.SnapVendorName));
    record.setArrayId(fieldText(row.SMArrayId));
    record.setHostIP(fieldText(row.SMHostIP));
    record.setHostName(fieldText(row.SMHostName));
    record.setHostPortNumber(static_cast<std::uint32_t>(row.SMHostPortNumber));
    record.setUserName(fieldText(row.SMHostUserName));
    record.setPassword(row.SMHostPassword);
    record.setHostFlags(static_cast<std::int64_t>(row.SMHostFlags));
    record.setHostStatus(static_cast<std::uint32_t>(row.SMHostStatus));
    record.setDescription(fieldText(row.SMHostDescription));
    record.setEngineName(fieldText(row.SnapShotEngineName));
    record.setDeviceGroupName(fieldText(row.DeviceGroupName));
    record.setHostOption(static_cast<std::uint32_t>(row.SMHostOption));
    record.setSourceId(static_cast<std::uint32_t>(row.SourceId));
    record.setReserveField1(row.ReserveField1);
    record.setReserveField2(row.ReserveField2);
    record.setReserveFieldStr(fieldText(row.ReserveFieldStr));
    record.setClientId(static_cast<std::uint32_t>(row.ClientId));
    record.setSoftState(static_cast<std::uint32_t>(row.SoftState));
    record.setIsEnabled(static_cast<std::uint32_t>(row.IsEnabled));
    record.setIsActive(static_cast<std::uint32_t>(row.IsActive));
    record.setBrokenCode(static_cast<std::uint32_t>(row.BrokenCode));
    record.setReasonCode(static_cast<std::uint32_t>(row.ReasonCode));
    record.setFlags(static_cast<std::uint64_t>(row.Flags));
    record.setReserveField3(row.ReserveField3);
    record.setReserveField4(row.ReserveField4);
    record.setGroupingId(row.GroupingId);
    record.setUniqueIdentifier(fieldText(row.UniqueIdentifier));
    m_pDebug->DebugMM(8, 0, kFlagTag, -1, -1,
                      "Converted from db : SMControlHost_t {SMHostFlags[%lld]} > ISArrayInfo {HostFlags[%lld]}",
                      static_cast<long long>(row.SMHostFlags), static_cast<long long>(record.getHostFlags()));
}

// Converts the other way. Host flags keep only their low 32 bits: a record value of 0x100000005 is
// stored as 5. The log line prints both values, so such a cut shows up.
void ZQMMDBSnapInfo::copyXDRInfoToDB(SMControlHost_t& row, const ISArrayInfo& record)
{
    row.ControlHostId = record.getArrayNum();
    row.SnapShotEngineId = static_cast<int>(record.getEngineId());
    zqstrcpy(row.SnapVendorName, record.getVendorName().c_str());
    zqstrcpy(row.SMArrayId, record.getArrayId().c_str());
    zqstrcpy(row.SMHostIP, record.getHostIP().c_str());
    zqstrcpy(row.SMHostName, record.getHostName().c_str());
    row.SMHostPortNumber = static_cast<int>(record.getHostPortNumber());
    zqstrcpy(row.SMHostUserName, record.getUserName().c_str());
    zqstrcpy(row.SMHostPassword, record.getPassword());
    row.SMHostFlags = static_cast<int>(static_cast<std::uint32_t>(record.getHostFlags() & 0xFFFFFFFFLL));
    row.SMHostStatus = static_cast<int>(record.getHostStatus());
    zqstrcpy(row.SMHostDescription, record.getDescription().c_str());
    zqstrcpy(row.SnapShotEngineName, record.getEngineName().c_str());
    zqstrcpy(row.DeviceGroupName, record.getDeviceGroupName().c_str());
    row.SMHostOption = static_cast<int>(record.getHostOption());
    row.SourceId = static_cast<int>(record.getSourceId());
    row.ReserveField1 = record.getReserveField1();
    row.ReserveField2 = record.getReserveField2();
    zqstrcpy(row.ReserveFieldStr, record.getReserveFieldStr().c_str());
    row.ClientId = static_cast<int>(record.getClientId());
    row.SoftState = static_cast<int>(record.getSoftState());
    row.IsEnabled = static_cast<int>(record.getIsEnabled());
    row.IsActive = static_cast<int>(record.getIsActive());
    row.BrokenCode = static_cast<int>(record.getBrokenCode());
    row.ReasonCode = static_cast<int>(record.getReasonCode());
    row.Flags = static_cast<long long>(record.getFlags());
    row.ReserveField3 = record.getReserveField3();
    row.ReserveField4 = record.getReserveField4();
    row.GroupingId = record.getGroupingId();
    zqstrcpy(row.UniqueIdentifier, record.getUniqueIdentifier().c_str());
    m_pDebug->DebugMM(8, 0, kFlagTag, -1, -1,
                      "Converted to db : ISArrayInfo {HostFlags[%lld]} > SMControlHost_t {SMHostFlags[%lld]}",
                      static_cast<long long>(record.getHostFlags()), static_cast<long long>(row.SMHostFlags));
}

// Builds the request document for MM_SMGetArrayInfo. Flags and ReqClntId are always written, and
// each criterion bit adds its own element. kPhysical and kByAddrType both send CtrlHostId, and
// BaseArrayName goes in whenever the record carries one, whatever the flags. For example, flags 1
// with array number 7 and no base name gives
// <Flags>1</Flags><CtrlHostId>7</CtrlHostId><ReqClntId>…</ReqClntId>.
void ZQMMDBSnapInfo::buildGetArrayInfoXMLString(const ISArrayInfo& record, unsigned long flags, unsigned long clientId,
                                                std::string& xml)
{
    std::string text;
    text.reserve(256);
    text = "<MM_SMGetArrayInfo>";
    zqSnapAppendf(text, kZqSnapElementCut, "<Flags>%zu</Flags>", static_cast<std::size_t>(flags));
    if (flags & kById)
        zqSnapAppendf(text, kZqSnapElementCut, "<CtrlHostId>%d</CtrlHostId>", record.getArrayNum());
    if (flags & kByArrayId)
        zqSnapXmlText(text, "ArrayName", record.getArrayId());
    if (flags & kByClient)
        zqSnapAppendf(text, kZqSnapElementCut, "<ClientId>%u</ClientId>", record.getClientId());
    if (flags & kByClientName)
        zqSnapXmlText(text, "ClientName", record.getPseudoClientName());
    if (flags & kPhysical)
        zqSnapAppendf(text, kZqSnapElementCut, "<CtrlHostId>%d</CtrlHostId>", record.getArrayNum());
    if (flags & kByAddrType) {
        zqSnapAppendf(text, kZqSnapElementCut, "<CtrlHostId>%d</CtrlHostId>", record.getArrayNum());
        zqSnapAppendf(text, kZqSnapElementCut, "<AddrType>%d</AddrType>", record.getAddressType());
    }
    if (!record.getBaseArrayName().empty())
        zqSnapXmlText(text, "BaseArrayName", record.getBaseArrayName());
    // ReqClntId is 0 when getArrayInfo found no requesting client name.
    zqSnapAppendf(text, kZqSnapElementCut, "<ReqClntId>%lu</ReqClntId>", clientId);
    text += "</MM_SMGetArrayInfo>";
    // xml is assigned only once the document is complete, so it never holds a partial document.
    xml = text;
    m_pDebug->DebugMM(3, 0, kBuildTag, record.getJobId(), -1, "GetArrayInfoXml: %s", xml.c_str());
}

namespace {

// A failed lookup of getArrayInfoInt: message appended, the record's status,
// code and text set, the error line written; its result.
int arrayLookupFailed(ZQMMDBSnapInfo& facade, ISArrayInfo& record, std::uint32_t status, int code,
                      const std::string& message, const std::string& xml)
{
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    // message is the whole text of the failure (it quotes the cause itself):
    // it replaces what the step that failed left.
    if (!zqHoldsOpenFailure(facade))
        facade.setError(facade.m_errorCode, message.c_str());
    // The record gets the status (83008 or 60254) and the underlying code: 100, the database's
    // code, the procedure's error code or the table's code.
    record.setStatusAndErrorDetails(status, code, facade.m_errorString);
    debug.Error(kArrayInfoTag, "%s xml-[%s]", facade.m_errorString, xml.c_str());
    return status == kArrayNotFound ? kArrayNotFound : kNoArray;
}

// The configuration text of the array in record, a step of getArrayInfo:
// 0, also when the array has none or the answer refused it (nothing written
// to the facade); else the lookup's failure: 60295 for array number 0 (no
// array: its configuration is never a success), or the facade's code of a
// read that failed.
int readConfigs(ZQMMDBSnapInfo& facade, ISArrayInfo& record, unsigned long flags, DBtran* tran, unsigned long requester)
{
    // leaveRefusal is false, so a refused read leaves the facade alone. Result mapping: 1
    // (refused) becomes 0, 60295 is kept, and -1 gives the facade's code.
    const int rc = zqsnap::readArrayConfigs(facade, record, flags, tran, requester, false);
    if (rc < 0)
        return facade.m_errorCode;
    return rc == kNoArrayForConfigs ? rc : 0;
}

} // namespace

int ZQMMDBSnapInfo::getArrayInfoInt(ISArrayInfo& record, unsigned long flag, DBtran* tran, unsigned long clientId)
{
    // One call to the procedure, of which only the first row is used: it yields the control host
    // id. The full row then comes from the control host table on the same transaction.
    std::string xml;
    buildGetArrayInfoXMLString(record, flag, clientId, xml);
    MM_SMGetArrayInfo st(tran);
    st.setValues(xml.c_str(), 0, "");
    int counter = 0;
    const int rc = getNextRow(&st, &counter);
    std::string details;
    // details describes the request's criteria; every failure message quotes it.
    record.getInputDetails(flag, details);
    // The database-error flag tells a failed read from an array that is not
    // there or was refused (the alias search goes on only past those).
    if (rc == 100) {
        // A missing row is not a database error. m_bDBError false is what lets getArrayInfo treat
        // a failed alias search as "no array" rather than as a read failure.
        setErrorCode(100);
        m_bDBError = false;
        return arrayLookupFailed(
            *this, record, kArrayNotFound, 100,
            "Array not found in Array Management for fetch criteria [" + details + "] and DB return code- [100].", xml);
    }
    if (rc != 0) {
        setErrorCode(rc);
        m_bDBError = true;
        // The text comes from the procedure's own error table for rc, before arrayLookupFailed
        // builds the message around it.
        setErrorString(st.getErrorStr(rc));
        return arrayLookupFailed(*this, record, kNoArray, rc,
                                 "Failed to get array details for fetch criteria [" + details +
                                     "] with database error - [" + std::to_string(rc) + " : " + m_errorString + "].",
                                 xml);
    }
    const MM_SMGetArrayInfo_t& answer = *st.getDataPtr();
    // An error code of 1 or more in the answer is a refusal: the facade's code becomes 60254 and
    // the record's code becomes the procedure's.
    if (answer.o_ErrorCode >= 1) {
        setErrorCode(kNoArray);
        m_bDBError = false;
        return arrayLookupFailed(*this, record, kNoArray, answer.o_ErrorCode,
                                 "Failed to get array details for fetch criteria [" + details +
                                     "] with database error - [" + std::to_string(answer.o_ErrorCode) + " : " +
                                     fieldText(answer.o_ErrorStr) + "].",
                                 xml);
    }
    SMControlHostDB table(*m_pDebug);
    SMControlHost_t row;
    if (table.getInfo(answer.o_ControlHostId, row, tran) != 0) {
        zqPassError(*this, table);
        // A missing table row (MM_DB_NO_ROW) counts as not found; any other table failure counts
        // as a database error.
        m_bDBError = table.getDBError() != MM_DB_NO_ROW;
        const int code = m_errorCode;
        return arrayLookupFailed(
            *this, record, kNoArray, code,
            "Failed to get array details for array num [" + std::to_string(answer.o_ControlHostId) +
                "] from Array Management for fetch criteria [" + details + "] with database error - DB[" +
                std::to_string(table.getDBError()) + "]  [" + std::to_string(code) + " : " + m_errorString + "].",
            xml);
    }
    // Reset runs before the copy, so whatever it clears cannot wipe the row's values.
    record.reset(0);
    copyDBToXDRInfo(record, row);
    // Aliases come only from the procedure's answer; the table row has no such column.
    record.setArrayAliasesStr(fieldText(answer.o_ArrayAlias));
    // For this one vendor, with either of these host flag bits set, the host IP is replaced by the
    // answer's array name, but only when that name is non-empty.
    if (record.getVendorName() == "NetApp" && (record.getHostFlags() & (0x8 | 0x20)) != 0 &&
        answer.o_ArrayName[0] != '\0')
        record.setHostIP(answer.o_ArrayName);
    return 0;
}

int ZQMMDBSnapInfo::getArrayInfoByArrayAliases(const std::vector<std::string>& names, ISArrayInfo& record,
                                               unsigned long clientId)
{
    // The facade's code is the search's result: the call starts from a clean
    // error state.
    resetError();
    return zqsnap::searchArrayAliases(*this, names, record, clientId);
}

// With names {"a","b"}, the record's array id becomes "a|b" and one kByArrayId lookup runs without
// a transaction. The array id set here stays in the record even when the lookup fails.
int zqsnap::searchArrayAliases(ZQMMDBSnapInfo& facade, const std::vector<std::string>& names, ISArrayInfo& record,
                               unsigned long clientId)
{
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    std::string joined;
    mergeWithDelim(names, "|", joined);
    debug.DebugMM(3, 0, kArrayInfoTag, -1, -1, "Doing exhaustive search using alias list-[%zu:%s]", names.size(),
                  joined.c_str());
    record.setArrayId(joined);
    int rc = facade.getArrayInfoInt(record, kByArrayId, nullptr, clientId);
    // A lookup can succeed and still give array number 0 or less; that case is reported as 60254
    // with its catalogue text.
    if (rc == 0 && record.getArrayNum() < 1) {
        // A row without an array number is no array found.
        facade.setErrCodeAndErrStringForCode(kNoArray);
        rc = kNoArray;
    }
    if (rc != 0) {
        // The facade's code becomes the lookup's result, so a missing row leaves 83008 there, not
        // the 100 that getArrayInfoInt set.
        facade.setErrorCode(rc);
        debug.Error(kArrayInfoTag, "Failed to get ArrayInfo using alias list-[%zu:%s] with error[%d]", names.size(),
                    joined.c_str(), rc);
        return rc;
    }
    // The log names the array by its array id, or by its host name when the id is empty.
    const std::string& name = record.getArrayId().empty() ? record.getHostName() : record.getArrayId();
    debug.DebugMM(3, 0, kArrayInfoTag, -1, -1, "Found array info [%d:%s] with alias list [%s]", record.getArrayNum(),
                  name.c_str(), record.getReserveFieldStr().c_str());
    return 0;
}

// Resolves the requesting client, runs the first lookup the flags select, and then completes the
// record. Completion means the configuration text, older vendor names and the unique identifier,
// which is cleared unless multi-site is on. Every failure returns at once, with the facade's code
// or the lookup's.
int ZQMMDBSnapInfo::getArrayInfo(ISArrayInfo& record, unsigned long flags, DBtran* tran)
{
    SMControlHostDB table(*m_pDebug);
    // The app and copy ids are saved before the lookup, because the lookups reset and refill the
    // record. They are put back only when positive.
    const int appId = record.getAppId();
    const int copyId = record.getCopyId();
    unsigned long requester = 0;
    // requestingClientId gives -1 with code 259 in the facade; an empty client name leaves
    // requester at 0 and succeeds.
    if (zqsnap::requestingClientId(*this, record.getMAHostName(), tran, requester) != 0) {
        m_pDebug->Error(kArrayInfoTag, "Failed to get the client id of [%s] due to error[%d:%s]",
                        record.getMAHostName().c_str(), m_errorCode, m_errorString);
        return m_errorCode;
    }
    if (!record.getMAHostName().empty())
        m_pDebug->DebugMM(3, 0, kArrayInfoTag, -1, -1, " Client name [%s] id [%lu]", record.getMAHostName().c_str(),
                          requester);

    if (flags & kByHostNames) {
        std::vector<std::string> names;
        // "h1|h2" tries h1 and then h2. The first row with a control host id above 0 wins. Rows
        // with id 0 or less, and names with no row (100), are skipped; any other read error stops
        // the lookup.
        splitByDelim(record.getHostName(), "|", names);
        for (const std::string& name : names) {
            SMControlHost_t row;
            if (table.getInfoByHostName(name.c_str(), row, tran) == 0) {
                if (row.ControlHostId > 0) {
                    record.reset(0);
                    copyDBToXDRInfo(record, row);
                    break;
                }
                continue;
            }
            if (table.getDBError() == 100) {
                m_pDebug->DebugMM(3, 0, kArrayInfoTag, -1, -1, "No array info found for array alias name [%s]",
                                  name.c_str());
                continue;
            }
            // A name that could not be read is no name that is missing.
            zqPassError(*this, table);
            m_pDebug->Error(kArrayInfoTag,
                            "Failed to get array details for array alias name [%s] due to DB error [%d:%s]",
                            name.c_str(), m_errorCode, m_errorString);
            return m_errorCode;
        }
        // No name matched, so the same names go to the alias search. The host names are copied
        // first because a successful search refills the record from a row.
        if (record.getArrayNum() < 1) {
            const std::string hostNames = record.getHostName();
            // The search as a step of this lookup: a success leaves the
            // facade's error state as it was.
            const int searched = zqsnap::searchArrayAliases(*this, names, record, requester);
            // m_bDBError was left by the search's getArrayInfoInt and is true only when a read
            // failed, so a failed read keeps its own code.
            if (searched != 0 && m_bDBError)
                return m_errorCode; // the search could not be read: its failure, never "no array"
            if (searched != 0) {
                // Any other failed search, including 83008, is reported as 60254.
                setErrorCode(kNoArray);
                m_pDebug->Error(kArrayInfoTag, "Failed to do exhaustive search for array host name [%s]",
                                hostNames.c_str());
                return kNoArray;
            }
        }
    } else if (flags & (kById | kByArrayId)) {
        const int rc = getArrayInfoInt(record, (flags & kById) ? kById : kByArrayId, tran, requester);
        if (rc != 0) {
            m_pDebug->Error(kArrayInfoTag, "%s", record.getErrorString().c_str());
            return rc;
        }
        // Access nodes are read only for vendors that checkNeedToFetchArrayAccessNodes picks. A
        // refusal by the procedure (listed non-zero) is only logged; a failed read returns the
        // facade's code. The nodes text is kept in ReserveFieldStr.
        if (checkNeedToFetchArrayAccessNodes(record.getVendorName())) {
            std::string nodes;
            std::string errorText;
            int listed = 0;
            const int read = zqsnap::readAccessNodes(*this, record.getArrayNum(), nodes, errorText, listed);
            if (listed != 0)
                m_pDebug->Error(kArrayInfoTag,
                                "Failed to get array access nodes for array num [%d] ID [%s]. Err[%d], "
                                "ErrMsg[%s]",
                                record.getArrayNum(), record.getArrayId().c_str(), listed, errorText.c_str());
            if (read != 0)
                return m_errorCode;
            record.setReserveFieldStr(nodes);
        }
    } else if (flags & (kByClient | kByClientName)) {
        const int rc = getArrayInfoInt(record, (flags & kByClient) ? kByClient : kByClientName, tran, requester);
        if (rc != 0) {
            m_pDebug->Error(kArrayInfoTag, "%s", record.getErrorString().c_str());
            return rc;
        }
    } else if (flags & (kByArrayIdDirect | kByIdDirect)) {
        SMControlHost_t row;
        const bool byArrayId = (flags & kByArrayIdDirect) != 0;
        // Direct lookups read the control host table without the procedure. The array id lookup
        // takes its key from the record's host name field; the other takes the array number.
        const int rc = byArrayId ? table.getInfoByArrayId(record.getHostName().c_str(), row, tran)
                                 : table.getInfo(record.getArrayNum(), row, tran);
        if (rc != 0) {
            zqPassError(*this, table);
            if (byArrayId)
                m_pDebug->Error(kArrayInfoTag, "Failed to get array info for array host name [%s] due to error [%d:%s]",
                                record.getHostName().c_str(), m_errorCode, m_errorString);
            else
                m_pDebug->Error(kArrayInfoTag, "Failed to get array info for array num [%d] due to error[%d:%s]",
                                record.getArrayNum(), m_errorCode, m_errorString);
            return m_errorCode;
        }
        record.reset(0);
        copyDBToXDRInfo(record, row);
        // Direct lookups hand back the row's client id in the engine id field, replacing the
        // engine id that the copy set.
        record.setEngineId(static_cast<std::uint32_t>(row.ClientId));
    } else if (flags & (kPhysical | kByAddrType)) {
        const int rc = getArrayInfoInt(record, (flags & kPhysical) ? kPhysical : kByAddrType, tran, requester);
        if (rc != 0) {
            m_pDebug->Error(kArrayInfoTag, "%s", record.getErrorString().c_str());
            return rc;
        }
    } else if (flags & kConfigs) {
        if (const int rc = readConfigs(*this, record, flags, tran, requester); rc != 0)
            return rc;
    } else {
        // Reached when no tested bit is set, for example flags 0 or 2.
        setErrorCode(kInvalidFlag);
        std::string text;
        SMVolSnapInfo::getErrStringForErrCode(kInvalidFlag, text);
        setErrorString(text);
        m_pDebug->Error(kArrayInfoTag, "Failed to get array details due to invalid flag [%zu]",
                        static_cast<std::size_t>(flags));
        return kInvalidFlag;
    }

    if (!(flags & kConfigs)) {
        if (appId > 0)
            record.setAppId(appId);
        if (copyId > 0)
            record.setCopyId(copyId);
        // The configuration text completes the record.
        if (const int rc = readConfigs(*this, record, flags, tran, requester); rc != 0)
            return rc;
    }
    // Newer vendor names are handed to callers as the older ones.
    record.setVendorName(zqOlderVendorName(record.getVendorName()));
    bool multiSite = false;
    // The multi-site setting is read after the record is complete; if that read fails, the call
    // returns the facade's code even though the record is already filled.
    if (zqsnap::readMultiSite(*this, multiSite) != 0)
        return m_errorCode;
    if (!multiSite)
        record.setUniqueIdentifier(std::string());
    return 0;
}

// Reads every control host of a vendor without a transaction. The list is cleared only after a
// successful read, so on failure the caller's list is unchanged. Each row is converted and its
// vendor name mapped to the older one.
int ZQMMDBSnapInfo::getArrayList(std::vector<ISArrayInfo>& list, const std::string& vendorName)
{
    SMControlHostDB table(*m_pDebug);
    MMTableList<SMControlHost_t> rows;
    if (table.getListBySnapEngineVendorName(vendorName.c_str(), rows.list, rows.count, nullptr) != 0) {
        zqPassError(*this, table);
        m_pDebug->Error(kArrayListTag, "Failed to get list of array list for vendor [%s] due to error [%d]: %s",
                        vendorName.c_str(), m_errorCode, m_errorString);
        return m_errorCode;
    }
    list.clear();
    list.reserve(static_cast<std::size_t>(rows.count));
    for (int i = 0; i < rows.count; ++i) {
        list.emplace_back();
        copyDBToXDRInfo(list.back(), rows.list[i]);
        list.back().setVendorName(zqOlderVendorName(list.back().getVendorName()));
    }
    return 0;
}
