// Snapshot facade: statistics of snapshot operations per media agent
// (MM_SMUpdateMAStats) and the progress of volumes (MM_SMUpdateVolumeProgress).
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMUpdateMAStats.h"
#include "Db/Proc/MM_SMUpdateVolumeProgress.h"
#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqSettings.h"

#include <cstdio>

namespace {

const char kMAStatsTag[] = "ZQMMDBSnapInfo::updateMAStats";
const char kProgressTag[] = "updateVolumeProgress";

} // namespace

// Builds the request of MM_SMUpdateMAStats with OpType, HostId and ActionFlags in that order, and
// always returns 0. Each element goes through a 128-byte buffer that snprintf truncates instead of
// overrunning.
int ZQMMDBSnapInfo::buildXMLStrForUpdateMAStats(const int& hostId, const int& opType, const long& actionFlags,
                                                std::string& xml)
{
    char element[128] = {};
    xml = "<MM_SMUpdateMAStats>";
    std::snprintf(element, sizeof element, "<OpType>%d</OpType>", opType);
    xml += element;
    std::snprintf(element, sizeof element, "<HostId>%d</HostId>", hostId);
    xml += element;
    std::snprintf(element, sizeof element, "<ActionFlags>% ld</ActionFlags>", actionFlags);
    xml += element;
    xml += "</MM_SMUpdateMAStats>";
    return 0;
}

// Sends the stats of one set for hostId: returns -1 when the read fails, the procedure's code when
// it refuses, and 0 on success. The error of the facade is set only on failure and is not reset
// first.
int ZQMMDBSnapInfo::updateMAStats(const int& hostId, SMVolSnapInfo& set, DBtran* tran)
{
    // opType and flags come from the set; only hostId comes from the caller.
    const long actionFlags = static_cast<long>(set.getSnapActionFlagsEx());
    const int opType = set.getSnapOpType();
    std::string xml;
    buildXMLStrForUpdateMAStats(hostId, opType, actionFlags, xml);
    MM_SMUpdateMAStats st(tran);
    m_pDebug->DebugMM(3, 0, kMAStatsTag, kConsoleJobId, -1, "XmlStr: %s", xml.c_str());
    st.setValues(xml.c_str(), 0, "");
    const int rc = getOneRow(&st);
    if (rc != 0) {
        m_pDebug->DebugMM(-1, 0, kMAStatsTag, kConsoleJobId, -1, "Failed to update MediaAgent stats with error [%d]",
                          rc);
        // A 100 from getOneRow is recorded as MM_ERR_NO_ROW and any other code as MM_ERR_DATABASE,
        // each with the error text of the statement.
        zqSetCode(*this, rc == 100 ? MM_ERR_NO_ROW : MM_ERR_DATABASE, true, st.getErrorStr(rc));
        return -1;
    }
    const MM_SMUpdateMAStats_t& row = *st.getDataPtr();
    if (row.o_ErrorCode != 0) {
        m_pDebug->DebugMM(-1, 0, kMAStatsTag, kConsoleJobId, -1, "Failed to update MediaAgent stats with error [%d:%s]",
                          row.o_ErrorCode, row.o_ErrorStr);
        zqSetCode(*this, row.o_ErrorCode, false, row.o_ErrorStr);
        return row.o_ErrorCode;
    }
    return 0;
}

// Builds the progress request and always returns 0. Null entries are skipped, and an empty list
// still gives the bare root element. Example: ReqId 4 with the volume pair (10, 20) gives one
// ISSnapOpStat element holding a Volume element with SMVolumeId 10 and MountVolumeId 20.
int ZQMMDBSnapInfo::buildXMLStrForUpdateVolumeProgress(const std::vector<std::shared_ptr<ISSnapOpStat>>& stats,
                                                       std::string& xml)
{
    xml = "<MM_SMUpdateVolumeProgress>";
    char element[256] = {};
    for (const std::shared_ptr<ISSnapOpStat>& stat : stats) {
        if (!stat)
            continue;
        std::snprintf(element, sizeof element,
                      "<ISSnapOpStat ReqId=\"%d\" WorkerProcessId=\"%llu\" WorkerThreadId=\"%llu\" >", stat->getReqId(),
                      static_cast<unsigned long long>(stat->getWorkerProcessId()),
                      static_cast<unsigned long long>(stat->getWorkerThreadId()));
        xml += element;
        // Each pair of the volume list gives SMVolumeId from first and MountVolumeId from second.
        for (const auto& volume : stat->getVolumeList()) {
            std::snprintf(element, sizeof element, "<Volume SMVolumeId=\"%d\" MountVolumeId=\"%d\"  />", volume.first,
                          volume.second);
            xml += element;
        }
        xml += "</ISSnapOpStat>";
    }
    xml += "</MM_SMUpdateVolumeProgress>";
    return 0;
}

// Sends the progress of all stats in one call on the caller's transaction, with results as in
// updateMAStats: -1 on a failed read, the procedure's code on a refusal, and 0 on success.
int ZQMMDBSnapInfo::updateVolumeProgress(const std::vector<std::shared_ptr<ISSnapOpStat>>& stats, int, DBtran* tran)
{
    MM_SMUpdateVolumeProgress st(tran);
    // Each stat is dumped only when the SnapDebug level is above 0, and null entries are skipped
    // as in the XML.
    if (m_pDebug->getAppDebugLevel(zq::settings::key::SnapDebug) > 0) {
        for (const std::shared_ptr<ISSnapOpStat>& stat : stats)
            if (stat)
                m_pDebug->DebugMM(1, 0, kProgressTag, kConsoleJobId, -1, "ISSnapOpStat : [%s]", stat->dump().c_str());
    }
    std::string xml;
    buildXMLStrForUpdateVolumeProgress(stats, xml);
    m_pDebug->DebugMM(3, 0, kProgressTag, kConsoleJobId, -1, "XmlStr: [%s]", xml.c_str());
    st.setValues(xml.c_str(), 0);
    const int rc = getOneRow(&st);
    if (rc != 0) {
        m_pDebug->DebugMM(-1, 0, kProgressTag, kConsoleJobId, -1,
                          "Failed to update volume progress to db with error [%d]", rc);
        zqSetCode(*this, rc == 100 ? MM_ERR_NO_ROW : MM_ERR_DATABASE, true, st.getErrorStr(rc));
        return -1;
    }
    const MM_SMUpdateVolumeProgress_t& row = *st.getDataPtr();
    if (row.o_ErrorCode != 0) {
        m_pDebug->DebugMM(-1, 0, kProgressTag, kConsoleJobId, -1,
                          "Failed to update volume progress to db with error [%d:%s]", row.o_ErrorCode, row.o_ErrorStr);
        zqSetCode(*this, row.o_ErrorCode, false, row.o_ErrorStr);
        return row.o_ErrorCode;
    }
    return 0;
}
