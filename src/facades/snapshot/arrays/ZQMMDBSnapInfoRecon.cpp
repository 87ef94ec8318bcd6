// Snapshot facade: reconciliation of an array's snaps. The next batch of
// snaps gathered into one set per grouping key (MM_SMSnapReconGetSnaps), and
// the reconciliation statistics of a set (MM_SMUpdateReconStatus). The last
// snap processed moves past a batch only when all of it was handed out.
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMSnapReconGetSnaps.h"
#include "Db/Proc/MM_SMUpdateReconStatus.h"
#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "tables/snapshot/sets/SMControlHostDB.h"
#include "tables/snapshot/sets/SMMetaDataDB.h"
#include "tables/snapshot/sets/SMSnapDB.h"
#include "tables/snapshot/sets/SMSnapShotEngineDB.h"

#include <map>
#include <string>
#include <vector>

namespace {

// Trace tags: the traces of getSnapsForRecon carry kReconTag, and those of updateReconStats carry
// kStatsTag.
const char kReconTag[] = "ZQMMDBSnapInfo::getSnapsForRecon";
const char kStatsTag[] = "ZQMMDBSnapInfo::updateReconStats";
// This is passed as opType to updateReconStats when the first batch of a run is read, with -1 as
// the invalid snap count.
constexpr int kClearEarlierJobs = 1;

// One snap of a batch, as the procedure names it.
struct SnapReconInfo {
    // The snap id of a row, read from SMSnapDB below.
    int snapId;
    // The metadata id of the same row, read from SMMetaDataDB; each snap brings its own.
    int metaDataId;
};

} // namespace

// Builds the request of MM_SMSnapReconGetSnaps for one control host and always returns 0. For
// example, job 12, host 3, batch 50 and last snap 0 give AdminJobId 12, BatchCount 50,
// LastSnapProcessed 0 and a ControlHostList holding only Id 3.
int ZQMMDBSnapInfo::buildXMLStrForReconGetSnaps(int adminJobId, int controlHostId, int batchCount,
                                                int lastSnapProcessed, std::string& xml)
{
    xml = "<MM_SMSnapReconGetSnaps><AdminJobId>" + std::to_string(adminJobId) + "</AdminJobId><BatchCount>" +
        std::to_string(batchCount) + "</BatchCount><LastSnapProcessed>" + std::to_string(lastSnapProcessed) +
        "</LastSnapProcessed><ControlHostList><ControlHost Id=\"" + std::to_string(controlHostId) +
        "\"/></ControlHostList></MM_SMSnapReconGetSnaps>";
    return 0;
}

int ZQMMDBSnapInfo::getSnapsForRecon(int adminJobId, int controlHostId, int batchCount, int& lastSnapProcessed,
                                     std::vector<SMVolSnapInfo>& requests, std::string& errorText)
{
    // The caller's last snap processed moves only when every snap of the
    // batch is in a request: a failure leaves it where it was, so no snap is
    // passed over without having been handed out.
    const int firstSnap = lastSnapProcessed;
    // Follows the snap id of the latest row read, and is copied to lastSnapProcessed only after
    // every group has become a request. With no rows it keeps the caller's value.
    int batchLast = lastSnapProcessed;
    resetError();
    // Cleared first, so a call that fails before any group is built hands back no requests; groups
    // finished before a later failure stay in the vector.
    requests.clear();
    std::string xml;
    buildXMLStrForReconGetSnaps(adminJobId, controlHostId, batchCount, lastSnapProcessed, xml);
    m_pDebug->DebugMM(3, 0, kReconTag, adminJobId, -1, "Input XML to stored procedure MM_SMSnapReconGetSnaps[%s].",
                      xml.c_str());

    // The snaps of each grouping key in row order, and the media agent of
    // the key's first row.
    std::map<std::string, std::vector<SnapReconInfo>> groups;
    // emplace keeps the media agent of the first row of a key; later rows of that key with another
    // agent do not change it.
    std::map<std::string, int> mediaAgents;
    {
        // The statement runs without a caller transaction, in its own scope, so it is destroyed
        // before the table lookups start.
        MM_SMSnapReconGetSnaps st(nullptr);
        st.setValues(xml.c_str(), 0, "");
        int rc = 0;
        // Rows are read until getNextRow answers non-zero; a row with an error code stops the
        // whole call before any table lookup.
        while ((rc = getNextRow(&st, nullptr)) == 0) {
            const MM_SMSnapReconGetSnaps_t& row = *st.getDataPtr();
            if (row.o_ErrorCode != 0) {
                zqsnap::leaveRefusal(*this, row.o_ErrorCode, row.o_ErrorStr);
                errorText = m_errorString;
                m_pDebug->DebugMM(-1, 0, kReconTag, adminJobId, -1,
                                  "Failed to get snaps for reconciliation from stored procedure "
                                  "MM_SMSnapReconGetSnaps with error [%d :%s]. Error[%d: %s]",
                                  row.o_ErrorCode, row.o_ErrorStr, 0, st.getErrorStr(0));
                return m_errorCode;
            }
            // Rows of different keys may be interleaved, and each row lands in the list of its key
            // in read order. Example: rows (B,5), (A,6), (B,7) give A:[6] and B:[5,7].
            groups[row.o_GroupingKey].push_back(SnapReconInfo {row.o_SMSnapId, row.o_MetaDataId});
            mediaAgents.emplace(row.o_GroupingKey, row.o_MediaAgentId);
            // This follows the last row read, not the highest id: with the rows above it ends at
            // 7.
            batchLast = row.o_SMSnapId;
        }
        // Any code other than 100 ends the read as a failure; 100 is the normal end of the loop.
        if (rc != 100) {
            const std::string reason = st.getErrorStr(rc);
            setErrorCode(rc);
            setErrorString(reason.c_str());
            m_pDebug->DebugMM(-1, 0, kReconTag, adminJobId, -1,
                              "Failed to get snaps for reconciliation from stored procedure MM_SMSnapReconGetSnaps. "
                              "Error[%d]: %s",
                              rc, reason.c_str());
            return m_errorCode;
        }
    }

    // The table readers are built once and reused for every snap of every group.
    SMSnapDB snapTable(*m_pDebug);
    SMMetaDataDB metaDataTable(*m_pDebug);
    SMControlHostDB hostTable(*m_pDebug);
    SMSnapShotEngineDB engineTable(*m_pDebug);
    // std::map walks its keys in sorted order, so requests come out sorted by grouping key, not by
    // arrival: in the example, the request of A comes before that of B.
    for (const auto& group : groups) {
        SMVolSnapInfo request;
        bool first = true;
        for (const SnapReconInfo& info : group.second) {
            SMSnap_t snapRow;
            if (snapTable.getInfo(info.snapId, snapRow) != 0) {
                zqPassError(*this, snapTable);
                m_pDebug->DebugMM(-1, 0, kReconTag, adminJobId, -1, "Failed to get Snap[%d] with error[%d:%s]",
                                  info.snapId, m_errorCode, m_errorString);
                return m_errorCode;
            }
            SMSnapInfo snap;
            copyDBToXDRInfo(snap, snapRow);
            // Snaps and metadata are added in pairs, so the nth snap of a request matches its nth
            // metadata.
            request.addSnap(snap, false);
            SMMetaData_t metaDataRow;
            if (metaDataTable.getInfo(info.metaDataId, metaDataRow) != 0) {
                zqPassError(*this, metaDataTable);
                m_pDebug->DebugMM(-1, 0, kReconTag, adminJobId, -1,
                                  "Failed to get Snap MetaData[%d] for SMSnapId[%d] with error[%d:%s]", info.metaDataId,
                                  info.snapId, m_errorCode, m_errorString);
                return m_errorCode;
            }
            SMMetaDataInfo metaData;
            copyDBToXDRInfo(metaData, metaDataRow);
            request.addMetaData(metaData, false);
            // Only the first snap of a group adds a control host and an engine record, so each
            // request holds at most one of each.
            if (!first)
                continue;
            first = false;
            SMControlHost_t hostRow;
            // A failed lookup returns at once with the error of the table passed to the facade;
            // requests already pushed stay in the vector.
            if (hostTable.getInfo(snap.getControlHostId(), hostRow) != 0) {
                zqPassError(*this, hostTable);
                m_pDebug->DebugMM(-1, 0, kReconTag, adminJobId, -1, "Failed to get ControlHost[%d] with error[%d:%s]",
                                  snap.getControlHostId(), m_errorCode, m_errorString);
                return m_errorCode;
            }
            SMControlHostInfo host;
            copyDBToXDRInfo(host, hostRow);
            request.addControlHost(host);
            SMSnapShotEngine_t engineRow;
            if (engineTable.getInfo(snap.getSnapShotEngineId(), engineRow) != 0) {
                zqPassError(*this, engineTable);
                m_pDebug->DebugMM(-1, 0, kReconTag, adminJobId, -1,
                                  "Failed to get SnapShotEngine[%d] with error[%d:%s]", snap.getSnapShotEngineId(),
                                  m_errorCode, m_errorString);
                return m_errorCode;
            }
            SMSnapShotEngineInfo engine;
            copyDBToXDRInfo(engine, engineRow);
            request.addSnapShotEngine(engine);
        }
        // Always present, since the key was emplaced by the same row that created the group.
        request.setSourceClientId(mediaAgents[group.first]);
        // Every request carries the admin job id, which updateReconStats later sends as
        // ReconJobId.
        request.setJobId(adminJobId);
        requests.push_back(request);
    }
    m_pDebug->DebugMM(3, 0, kReconTag, adminJobId, -1, "Number of requests populated[%d]",
                      static_cast<int>(requests.size()));
    // Reached only when every group became a request; with an empty batch, batchLast still equals
    // the input, so the caller's value does not change.
    lastSnapProcessed = batchLast;

    // A starting snap of zero marks the first batch of a run; only then are the stats of earlier
    // jobs cleared, using the control host and engine of the first request.
    if (firstSnap == 0 && !requests.empty()) {
        // The array id is used for tracing only, and is empty when the first request has no
        // control host record.
        const std::string arrayId = requests.front().controlHosts().empty()
            ? std::string()
            : requests.front().controlHosts().front().getSMArrayId();
        if (updateReconStats(requests.front(), -1, kClearEarlierJobs))
            m_pDebug->DebugMM(3, 0, kReconTag, adminJobId, -1,
                              "Successfully deleted previous job entries in SMReconStats for array[%s].",
                              arrayId.c_str());
        else {
            // Only traced: the batch was read, and the call answers 0 from
            // the clean state it started with.
            m_pDebug->DebugMM(1, 0, kReconTag, adminJobId, -1,
                              "Failed to delete previous job entries in SMReconStats for array[%s]. Error[%d]: %s ",
                              arrayId.c_str(), m_errorCode, m_errorString);
            resetError();
        }
    }
    // Returns 0 on the success path, because resetError ran at the start and a failed stats clear
    // is reset above.
    return m_errorCode;
}

// Builds the request of MM_SMUpdateReconStatus and always returns 0. Example: a set with snaps 5
// and 7, no engine or host id of its own, and records for engine 3 and host 9 sends FirstSMSnapId
// 5, LastSMSnapId 7, SnapShotEngineId 3 and ControlHostId 9.
int ZQMMDBSnapInfo::buildXMLStrForUpdateReconStatus(SMVolSnapInfo& set, std::string& xml, int invalidSnaps, int opType)
{
    // A set without snaps names no first and last snap (0). The array and
    // engine are the set's, else those of its first control host and engine
    // records (a set of the batch read carries them only as records).
    const int firstSnap = set.snaps().empty() ? 0 : set.snaps().front().getSMSnapId();
    // The ids come from the ends of the list, so they are first and last in list order; for a set
    // built by getSnapsForRecon that is row order.
    const int lastSnap = set.snaps().empty() ? 0 : set.snaps().back().getSMSnapId();
    int engineId = set.getSnapShotEngineId();
    if (engineId == 0 && !set.snapEngines().empty())
        engineId = set.snapEngines().front().getSnapShotEngineId();
    int controlHostId = set.getControlHostId();
    if (controlHostId == 0 && !set.controlHosts().empty())
        controlHostId = set.controlHosts().front().getControlHostId();
    // TotalSnaps comes from numOfSnap, while OpType and InvalidSnaps pass through unchanged;
    // ReconJobId and ReconHostId are the job id and source client id of the set.
    xml = "<MM_SMUpdateReconStatus><OpType>" + std::to_string(opType) + "</OpType><SnapShotEngineId>" +
        std::to_string(engineId) + "</SnapShotEngineId><ControlHostId>" + std::to_string(controlHostId) +
        "</ControlHostId><ReconJobId>" + std::to_string(set.getJobId()) + "</ReconJobId><ReconHostId>" +
        std::to_string(set.getSourceClientId()) + "</ReconHostId><FirstSMSnapId>" + std::to_string(firstSnap) +
        "</FirstSMSnapId><LastSMSnapId>" + std::to_string(lastSnap) + "</LastSMSnapId><TotalSnaps>" +
        std::to_string(set.numOfSnap()) + "</TotalSnaps><InvalidSnaps>" + std::to_string(invalidSnaps) +
        "</InvalidSnaps></MM_SMUpdateReconStatus>";
    return 0;
}

// Sends the stats of one set and returns true only when the read succeeds and the procedure
// answers error code 0. On false the facade holds the code and text; nothing is reset on success,
// so an earlier error stays.
bool ZQMMDBSnapInfo::updateReconStats(SMVolSnapInfo& set, int invalidSnaps, int opType)
{
    MM_SMUpdateReconStatus st(nullptr);
    std::string xml;
    buildXMLStrForUpdateReconStatus(set, xml, invalidSnaps, opType);
    m_pDebug->DebugMM(3, 0, kStatsTag, set.getJobId(), -1, "Input XML to stored procedure MM_SMUpdateReconStatus[%s].",
                      xml.c_str());
    st.setValues(xml.c_str());
    // Any non-zero answer, MM_DB_NO_ROW or another, fails the call before the row is read.
    const int rc = getOneRow(&st);
    if (rc != 0) {
        m_pDebug->DebugMM(-1, 0, kStatsTag, set.getJobId(), -1,
                          "Failed to update SMReconStats. Error[%d]: %s, input xml [%s]", rc, st.getErrorStr(rc),
                          xml.c_str());
        // No answer 262, a failed read 259, each with the database's text.
        zqSetCode(*this, rc == MM_DB_NO_ROW ? MM_ERR_NO_ROW : MM_ERR_DATABASE, true, st.getErrorStr(rc));
        return false;
    }
    const MM_SMUpdateReconStatus_t& row = *st.getDataPtr();
    if (row.o_ErrorCode != 0) {
        m_pDebug->DebugMM(-1, 0, kStatsTag, set.getJobId(), -1,
                          "Failed to update SMReconStats. ErrorCode [%d] %s. Error[%d]: %s, input xml [%s]",
                          row.o_ErrorCode, row.o_ErrorStr, 0, st.getErrorStr(0), xml.c_str());
        // The procedure's code, its text and the procedure's reason.
        zqSetCode(*this, row.o_ErrorCode, false, row.o_ErrorStr);
        return false;
    }
    m_pDebug->DebugMM(3, 0, kStatsTag, set.getJobId(), -1,
                      "Updated SMReconStats for input MM_SMUpdateReconStatus xml[%s].", xml.c_str());
    return true;
}
