// Snapshot facade: configuration values of storage arrays (tables SMConfigs
// and SMMasterConfigs) and the configuration text of an array
// (MM_SMGetVolSnaps with criteria flags 16384).
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Tbl/SMConfigs.h"
#include "Db/Tbl/SMMasterConfigs.h"
#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/arrays/ZQMMDBSnapInfoArrayLookup.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoXml.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

const char kUpdateTag[] = "ZQMMDBSnapInfo::updateTransientMetaDataToDB";
const char kConfigsTag[] = "ZQMMDBSnapInfo::getArrayConfigs";
constexpr int kNoArrayForConfigs = 60295;
constexpr const char kTerminator[] = "|::|";
constexpr std::size_t kTerminatorLength = sizeof kTerminator - 1;

// The decimal prefix of text (blanks skipped, an optional sign, digits up
// to the first other character); 0 without digits, the nearest bound when
// it does not fit.
long long decimalPrefix(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

int decimalPrefix32(const std::string& text)
{
    const long long value = decimalPrefix(text);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Position after a bar that was found (npos when it was not: the next field
// then starts at the record's first character).
std::size_t after(std::size_t bar) { return bar == std::string::npos ? 0 : bar + 1; }

// The characters from start up to bar (to the end when bar was not found).
std::string field(const std::string& record, std::size_t start, std::size_t bar)
{
    if (start > record.size())
        return std::string();
    return bar == std::string::npos || bar < start ? record.substr(start) : record.substr(start, bar - start);
}

bool isAllowedMasterConfig(int id) { return id == 210 || id == 231 || id == 254; }

} // namespace

void ZQMMDBSnapInfo::populateArrayConfigValuesMap(const std::string& text,
                                                  std::map<std::string, MMSMISArrayConfig>& values)
{
    values.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(kTerminator, start);
        if (end == std::string::npos)
            return;
        const std::string record = text.substr(start, end - start);
        const std::size_t bar1 = record.find('|');
        const std::size_t bar2 = record.find('|', after(bar1));
        const std::size_t bar3 = record.find('|', after(bar2));
        const std::string key = field(record, 0, bar1);
        const int valueType = decimalPrefix32(field(record, after(bar1), bar2));
        std::string value = field(record, after(bar2), bar3);
        const int level = decimalPrefix32(field(record, after(bar3), std::string::npos));
        values[key] = MMSMISArrayConfig(valueType, std::move(value), level);
        start = end + kTerminatorLength;
    }
}

int ZQMMDBSnapInfo::updateTransientMetaDataToDB(SMMetaDataInfo& record, DBtran* tran)
{
    SMConfigs configs(tran);
    SMMasterConfigs masters(tran);
    const int arrayId = record.getRefId();
    std::map<std::string, MMSMISArrayConfig> values;
    populateArrayConfigValuesMap(record.getMetaData(), values);

    for (const auto& entry : values) {
        const std::string& key = entry.first;
        const MMSMISArrayConfig& config = entry.second;
        masters.setWhere("KeyName = '%s'", key.c_str());
        // Only a read or update that fails writes the facade's error: a call
        // that succeeds leaves it as it was.
        int rc = getOneRow(&masters);
        if (rc != 0) {
            setErrorCode(rc);
            char text[MMS2_ERROR_TEXT_SIZE] = {};
            std::snprintf(text, sizeof text, "Failed to get SMMasterConfigs info for Key [%s] with DBErr[%d:%s]",
                          key.c_str(), rc, masters.getErrorStr(rc));
            setErrorString(text);
            m_pDebug->DebugMM(-1, 0, kUpdateTag, kConsoleJobId, -1, "%s", text);
            return rc;
        }
        const SMMasterConfigs_t& master = *masters.getDataPtr();
        if (!isAllowedMasterConfig(master.Id)) {
            m_pDebug->DebugMM(1, 0, kUpdateTag, kConsoleJobId, -1, "config update is not allowed for [%s]",
                              master.Name);
            continue;
        }
        if (master.Flags != 4 || (config.m_level != 3 && config.m_level != 10)) {
            m_pDebug->DebugMM(1, 0, kUpdateTag, kConsoleJobId, -1,
                              "Skipping Config update for [%s]. Only Array level config updates are allowed",
                              master.Name);
            continue;
        }
        if (config.m_valueType == 10 || config.m_valueType == 11) {
            m_pDebug->DebugMM(1, 0, kUpdateTag, kConsoleJobId, -1,
                              "Skipping Config update for [%s]. List and Combo configs cannot be updated at the moment",
                              master.Name);
            continue;
        }
        configs.setWhere("MasterConfigId = %d AND ArrayId = %d AND AssocType = %d", master.Id, arrayId, 3);
        if (config.m_valueType >= 1 && config.m_valueType <= 3)
            rc = configs.rowUpdate("ValueInt = %d", decimalPrefix32(config.m_value));
        else if (config.m_valueType >= 4 && config.m_valueType <= 7)
            rc = configs.rowUpdate("ValueLL = %lld", decimalPrefix(config.m_value));
        else if (config.m_valueType == 8 || config.m_valueType == 9)
            rc = configs.rowUpdate("ValueStr = N'%s'", config.m_value.c_str());
        if (rc != 0) {
            // No configuration row is read here: the line names the master
            // configuration whose row failed.
            setErrorCode(rc);
            char text[MMS2_ERROR_TEXT_SIZE] = {};
            std::snprintf(text, sizeof text, "Failed to update SMConfigs info for SMConfigId [%d] with DBErr[%d:%s]",
                          master.Id, m_errorCode, configs.getErrorStr(m_errorCode));
            setErrorString(text);
            m_pDebug->DebugMM(-1, 0, kUpdateTag, kConsoleJobId, -1, "%s", text);
            return m_errorCode;
        }
    }
    return 0;
}

int ZQMMDBSnapInfo::getArrayConfigs(ISArrayInfo& record, unsigned long flags, DBtran* tran, unsigned long maHostId)
{
    // A read that failed, or an answer that reports an error in place of
    // the text, leaves its failure in the facade only: the operation answers
    // 0 for every array it was given.
    const int rc = zqsnap::readArrayConfigs(*this, record, flags, tran, maHostId, true);
    return rc == kNoArrayForConfigs ? rc : 0;
}

namespace zqsnap {

int readArrayConfigs(ZQMMDBSnapInfo& facade, ISArrayInfo& record, unsigned long /*flags*/, DBtran* tran,
                     unsigned long maHostId, bool leaveRefusal)
{
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    if (record.getArrayNum() == 0) {
        facade.setErrorCode(kNoArrayForConfigs);
        facade.setErrorString("Invalid array num passed [0]");
        debug.Error(kConfigsTag, "Invalid array num passed [0]");
        return kNoArrayForConfigs;
    }
    const unsigned long hostId =
        maHostId != 0 ? maHostId : static_cast<unsigned long>(static_cast<long>(record.getMAHostId()));
    const int arrayNum = record.getArrayNum();
    const int appId = record.getAppId();
    const int copyId = record.getCopyId();

    std::string xml = "<MM_SMGetVolSnaps>";
    zqSnapAppendf(xml, kZqSnapElementCut, "<CriteriaFlags>%ld</CriteriaFlags>", 16384L);
    int valid = 0x800;
    zqSnapAppendf(xml, kZqSnapElementCut, "<ControlHostId>%d</ControlHostId>", arrayNum);
    if (appId != 0) {
        zqSnapAppendf(xml, kZqSnapElementCut, "<RecoveryPointId>%d</RecoveryPointId>", appId);
        valid |= 0x40;
    }
    if (copyId != 0) {
        zqSnapAppendf(xml, kZqSnapElementCut, "<CopyParam>%d</CopyParam>", copyId);
        valid |= 0x8;
    }
    if (hostId != 0)
        zqSnapAppendf(xml, kZqSnapElementCut, "<ReqClntId>%lu</ReqClntId>", hostId);
    zqSnapAppendf(xml, kZqSnapElementCut, "<ValidFlags>%d</ValidFlags>", valid | 0x20);
    xml += "</MM_SMGetVolSnaps>";
    debug.DebugMM(3, 0, kConfigsTag, -1, -1, "inXmlStr:[%s]", xml.c_str());

    std::string configs;
    int code = 0;
    std::string text;
    const int rc = readArrayConfigsText(facade, xml, tran, configs, code, text);
    if (rc == 0) {
        if (!configs.empty())
            record.setArrayConfigsStr(configs);
        debug.DebugMM(3, 0, kConfigsTag, -1, -1, "Array configs: [%s]", record.getArrayConfigsStr().c_str());
    } else if (rc == MM_DB_NO_ROW) {
        debug.DebugMM(3, 0, kConfigsTag, -1, -1,
                      "No array configs found for array num [%d] copy [%d] app [%d] MA host [%lu]", arrayNum, copyId,
                      appId, hostId);
    } else {
        // A failed read (its failure in the facade), or an answer that
        // reports an error in place of the configuration text: the record
        // keeps its text.
        char buffer[1024];
        std::snprintf(buffer, sizeof buffer,
                      "Failed to get array configs for array num [%d] copy [%d] app [%d] MA host [%lu]. Err [%d:%s] "
                      "for XmlStr - ",
                      arrayNum, copyId, appId, hostId, code, text.c_str());
        debug.DebugMM(1, 0, kConfigsTag, -1, -1, "%s%s", buffer, xml.c_str());
        // An error row: its code and its text (the code's own text when it
        // gives none), where the operation reports it.
        if (rc == 1 && leaveRefusal)
            zqsnap::leaveRefusal(facade, code, text.c_str());
    }
    if (rc < 0)
        return -1;
    return rc == 1 ? 1 : 0;
}

} // namespace zqsnap
