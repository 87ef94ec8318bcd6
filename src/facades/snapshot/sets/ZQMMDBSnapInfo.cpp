// Snapshot facade: construction, error state, status and error of a set,
// settings switches.
#include "facades/ZQMMDBSnapInfo.h"

#include "core/ZqErrorRule.h"
#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "services/ZQPI_Platform.h"
#include "sys/ZQPlatformInfo.h"
#include "sys/ZqSettings.h"

#include <cstdint>
#include <cstring>
#include <string>

// The key is the full vendor name in its newer form; a name that is not listed has no older form
// here.
const std::unordered_map<std::string, std::string> ZQMMDBSnapInfo::m_umapNewVendorToOldVendor = {
    {"Dell EMC VNX / Celerra", "EMC VNX / Celerra"},
    {"Dell EMC Unity", "EMC Unity"},
};

namespace {

// A number of section "MediaManager" of the running instance; 0 when the
// setting is missing or not a number.
long long readSetting(const char* name)
{
    ZQPlatformInfo info(ZQPI_Focus::getFocus().c_str());
    long long value = 0;
    if (!info.getNumber(zq::settings::kMediaManager, name, value))
        value = 0;
    return value;
}

} // namespace

ZQMMDBSnapInfo::ZQMMDBSnapInfo(bool lockFlag) : ZQMMDBSnapInfo(nullptr, lockFlag) { }

// Both lock settings are read before m_pDebug is set. Afterwards m_pDebug is never null: it points
// to the caller's object or to the facade's own m_debug.
ZQMMDBSnapInfo::ZQMMDBSnapInfo(MMDebug* debug, bool lockFlag)
    : ZQMMDBbase(), m_snapOpTypeStr(), m_snapLockRequestTime(0), m_snapLockStatResetInterval(0),
      m_snapLockWarningTime(0), m_bSnapLock(lockFlag), m_pDebug(nullptr), m_debug()
{
    m_snapLockStatResetInterval = getSnapLockStatResetInterval();
    m_snapLockWarningTime = getSnapLockWarningTime();
    m_pDebug = debug != nullptr ? debug : &m_debug;
}

ZQMMDBSnapInfo::~ZQMMDBSnapInfo() = default;

void ZQMMDBSnapInfo::setErrorCode(int code)
{
    m_errorCode = code;
    // Clearing the flag makes the next setErrorString begin the text of this new code rather than
    // continue the previous one.
    m_failureTextBegun = false;
    zqMarkCodeCause(*this); // busy, or a database not opened: the text follows
}

void ZQMMDBSnapInfo::setErrorString(const char* text) { zqFailureText(*this, m_failureTextBegun, text); }

void ZQMMDBSnapInfo::setErrCodeAndErrStringForCode(int code)
{
    setErrorCode(code);
    char text[MMS2_ERROR_TEXT_SIZE] = {};
    // Passing size - 1 keeps the zeroed last byte as the terminator, however long the standard
    // text is.
    MMS2BaseError::getErrorStringForCode(code, text, MMS2_ERROR_TEXT_SIZE - 1, 0);
    setErrorString(text);
}

void ZQMMDBSnapInfo::setStatusAndError(SMVolSnapInfo* set, int code)
{
    if (set == nullptr)
        return;
    // The status is set only once, and only from a positive code.
    if (set->getStatus() == 0 && code > 0)
        set->setStatus(code);
    // Codes are reconciled as follows: when both are 0, both take the code; otherwise the side
    // that has one gives it to the side that lacks one. When both already hold codes, both keep
    // them. For example, 0/0 with 60269 makes both 60269.
    if (m_errorCode == 0 && set->getErrorCode() == 0) {
        setErrorCode(code);
        set->setErrorCode(code);
    }
    if (m_errorCode > 0 && set->getErrorCode() == 0)
        set->setErrorCode(m_errorCode);
    if (m_errorCode == 0 && set->getErrorCode() > 0)
        setErrorCode(set->getErrorCode());
    if (m_errorString[0] == '\0') {
        std::string text;
        SMVolSnapInfo::getErrStringForErrCode(m_errorCode, text);
        setErrorString(text);
    }
    // The set takes the facade's text only when their codes agree; otherwise it takes the standard
    // text for its own code.
    if (set->getErrorString().empty()) {
        if (m_errorCode == set->getErrorCode()) {
            set->setErrorString(m_errorString);
        } else {
            std::string text;
            SMVolSnapInfo::getErrStringForErrCode(set->getErrorCode(), text);
            set->setErrorString(text);
        }
    }
}

void ZQMMDBSnapInfo::setStatusAndErrorForValidation(SMVolSnapInfo* set, int code)
{
    setStatusAndError(set, code);
    if (set == nullptr)
        return;
    // Every volume takes the set's code and status and loses its own.
    for (auto it = set->volumeListBegin(); it != set->volumeListEnd(); ++it) {
        it->setErrorCode(set->getErrorCode());
        it->setStatus(set->getStatus());
    }
}

int zqsnap::oneRowFailed(ZQMMDBSnapInfo& facade, DBtable& st, int rc, const char* procedure)
{
    // An empty answer and a database error give different texts, under the same code,
    // MM_ERR_DATABASE.
    const std::string detail = rc == MM_DB_NO_ROW ? std::string(procedure) + " gave no answer row"
                                                  : std::string(procedure) + " failed: " + st.getErrorStr(rc);
    zqSetCode(facade, MM_ERR_DATABASE, true, detail.c_str());
    return -1;
}

void zqsnap::leaveRefusal(ZQMMDBSnapInfo& facade, int code, const char* reason)
{
    // The procedure's own reason wins over the standard text for the code.
    if (reason != nullptr && reason[0] != '\0') {
        facade.setErrorCode(code);
        facade.setErrorString(reason);
    } else {
        facade.setErrCodeAndErrStringForCode(code);
    }
}

int zqsnap::procedureRefused(ZQMMDBSnapInfo& facade, const char* procedure, int code, const char* message)
{
    facade.setErrorCode(code);
    if (message != nullptr && message[0] != '\0')
        facade.setErrorString(message);
    else
        facade.setErrorString(std::string(procedure) + " refused the request with code " + std::to_string(code));
    // The code is returned so a caller can pass it straight on.
    return code;
}

void zqsnap::setFailed(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, int status, const std::string& detail)
{
    // The set's own code and text win over the status; the detail is appended after ": ". For
    // example, a set with no error, status 60269 and detail "x" gives 60269 with its standard text
    // and ": x".
    const bool setsOwn = set.getErrorCode() > 0;
    const int code = setsOwn ? set.getErrorCode() : status;
    std::string text;
    if (setsOwn && !set.getErrorString().empty())
        text = set.getErrorString();
    else
        SMVolSnapInfo::getErrStringForErrCode(code, text);
    if (!detail.empty())
        text += ": " + detail;
    facade.setErrorCode(code);
    facade.setErrorString(text);
    facade.setStatusAndError(&set, status);
}

int zqsnap::replicatesByArray(ZQMMDBSnapInfo& facade, int id, int kind, bool& byArray, std::string& text, DBtran* tran,
                              bool keepFailure)
{
    constexpr int kReplicationProtocolArray = 1;
    bool enabled = false;
    int protocolType = 0;
    // The second callable gets the query's result; it holds a failure only when keepFailure is
    // set.
    const int rc = zqKeepingHolder(
        facade, [&] { return facade.isReplicationEnabled(id, kind, enabled, protocolType, text, tran); },
        [&](int result) { return result != 0 && keepFailure; });
    // byArray is true only when the query succeeded, replication is enabled and the protocol type
    // is 1; on failure it is false.
    byArray = rc == 0 && enabled && protocolType == kReplicationProtocolArray;
    return rc;
}

bool ZQMMDBSnapInfo::isDBOptimizationEnabled(MMSMRegKeyOpt option)
{
    const char* name = nullptr;
    switch (option) {
    case MMSM_REGKEY_DB_OPTIMIZATION: name = zq::settings::key::nSnapDbOptimizationEnabled; break;
    case MMSM_REGKEY_GET_TRANS: name = zq::settings::key::nSnapGetTransEnabled; break;
    case MMSM_REGKEY_GET_READ_UNCOMMITTED: name = zq::settings::key::nSnapGetReadUncommitted; break;
    case MMSM_REGKEY_DISABLE_NEW_PRUNING: name = zq::settings::key::nSnapDisableNewSnapPruning; break;
    }
    // An option that is not listed, or a setting that is missing or 0, gives false.
    return name != nullptr && readSetting(name) != 0;
}

std::uint64_t ZQMMDBSnapInfo::getSnapLockStatResetInterval()
{
    constexpr std::uint64_t kDefault = 900000000ULL; // 15 minutes
    constexpr std::uint64_t kPerMinute = 60000000ULL;
    const long long minutes = readSetting(zq::settings::key::nSnapLockStatResetIntervalInMinute);
    if (minutes == 0)
        return kDefault;
    // A negative interval, or one too long for the microsecond count, is no
    // interval (taken as it stands it would wrap round, and the statistics
    // would start anew at some arbitrary point or never): the default.
    if (minutes < 0 || static_cast<std::uint64_t>(minutes) > UINT64_MAX / kPerMinute) {
        MMDebug& log = m_pDebug != nullptr ? *m_pDebug : m_debug; // m_pDebug not yet set in the constructor
        log.DebugMM(1, 0, "ZQMMDBSnapInfo::getSnapLockStatResetInterval", kConsoleJobId, -1,
                    "Setting %s [%lld] is not a usable number of minutes; the lock statistics start anew every "
                    "15 minutes",
                    zq::settings::key::nSnapLockStatResetIntervalInMinute, minutes);
        return kDefault;
    }
    // For example, 30 minutes gives 30 × 60,000,000 = 1,800,000,000 microseconds.
    return static_cast<std::uint64_t>(minutes) * kPerMinute;
}

std::int64_t ZQMMDBSnapInfo::getSnapLockWarningTime()
{
    const long long seconds = readSetting(zq::settings::key::nSnapLockWarningTimeInSecond);
    // A missing or 0 setting gives 120 seconds. A negative setting is returned unchanged.
    return seconds == 0 ? 120 : static_cast<std::int64_t>(seconds);
}

int ZQMMDBSnapInfo::buildInputXmlString(SMVolSnapInfo&, MMSMVSXmlType type, std::string&)
{
    const int kind = static_cast<int>(type);
    // Only the kind is checked here; the set and the string are not touched. For example, kind 7
    // sets MM_ERR_BAD_ARGUMENT with the text "the request kind [7] is not one of 0 to 6" and
    // returns -1.
    if (kind >= 0 && kind <= 6)
        return 0;
    const std::string detail = "the request kind [" + std::to_string(kind) + "] is not one of 0 to 6";
    zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, detail.c_str());
    m_pDebug->Error("ZQMMDBSnapInfo::buildInputXmlString", "Invalid Xml Type [%d] received", kind);
    return -1;
}
