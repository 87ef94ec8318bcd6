// Snapshot facade: job-level bookkeeping of snapshot jobs: the media agent
// that holds a job's index (MM_SMSetSMSnapIndexMA) and clients of a job in
// the job miscellany table.
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMSetSMSnapIndexMA.h"
#include "Db/Tbl/JMMisc.h"
#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoXml.h"
#include "msg/SnapIndexMAMsgs.h"
#include "services/ZQClient.h"

#include <string>

namespace {

const char kIndexMATag[] = "ZQMMDBSnapInfo::updateSnapIndexMA";
const char kJMMiscTag[] = "ZQMMDBSnapInfo::addClientToJMMiscTable";
constexpr int kIndexMAFailed = 60348;
constexpr int kNoLockObject = 124;
constexpr int kJobClientItem = 32;

// The pairs of xml sent to MM_SMSetSMSnapIndexMA on tran and its answer
// judged: 0; 1 with 60348 in the facade.
int setIndexMAPairs(ZQMMDBSnapInfo& facade, const std::string& xml, DBtran* tran)
{
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    MM_SMSetSMSnapIndexMA st(tran);
    st.setValues(xml.c_str());
    int counter = 0;
    const int rc = getNextRow(&st, &counter);
    const MM_SMSetSMSnapIndexMA_t& row = *st.getDataPtr();
    if (rc == 0 && row.errorCode <= 0) {
        debug.DebugMM(3, 0, kIndexMATag, -1, -1,
                      row.output == 1 ? "JobId[%d] KelVaneId[%d] SnapIndexMA[%d] flags[%d] pair already exist."
                                      : "JobId[%d] KelVaneId[%d] SnapIndexMA[%d] flags[%d] pair added successfully.",
                      row.jobId, row.kelVaneId, row.snapIndexMAClientId, row.flags);
        return 0;
    }
    // The cause follows the text: the procedure's reason, no answer, or the
    // database's diagnostic.
    std::string cause;
    if (rc == 0) {
        debug.DebugMM(1, 0, kIndexMATag, -1, -1, "Error in updating Snap Index MA ErrorCode[%d]  ErrorMsg[%s] ",
                      row.errorCode, row.errorMsg);
        cause = "the procedure refused the request with error [" + std::to_string(row.errorCode) + "] " + row.errorMsg;
    } else if (rc == 100) {
        debug.DebugMM(1, 0, kIndexMATag, -1, -1,
                      "No Data return from Stroed Procedure setSMSnapIndexMA .Failed to update Snap Index MA "
                      "details for XmlStr - %s, retCode[%d]",
                      xml.c_str(), rc);
        cause = "the procedure gave no answer";
    } else {
        debug.DebugMM(1, 0, kIndexMATag, -1, -1, "Failed to update Snap Index MA details for XmlStr - %s, retCode[%d]",
                      xml.c_str(), rc);
        cause = st.getErrorStr(rc);
    }
    facade.setErrorCode(kIndexMAFailed);
    facade.setErrorString("Error in updating Snap Index MA: ");
    facade.setErrorString(cause.c_str());
    return 1;
}

} // namespace

int ZQMMDBSnapInfo::updateSnapIndexMA(MM_SMSetSnapIndexMAReq& request)
{
    std::string xml = "<MM_SMSetSMSnapIndexMAReq>";
    for (int i = 0; i < request.pairCount && request.pairs != nullptr; ++i) {
        const MM_SMSnapIndexMAPair& pair = request.pairs[i];
        unsigned long long clientId = pair.snapIndexMAClientId;
        if (clientId == 0) {
            const char* hostName = pair.hostName != nullptr ? pair.hostName : "";
            ZQClient client(hostName, false, 0);
            if (client.getClientId(clientId, nullptr) != 0) {
                m_pDebug->DebugMM(1, 0, kIndexMATag, -1, -1, "Unable to get ClientId for Host Name [%s].", hostName);
                setErrorCode(kIndexMAFailed);
                setErrorString("Error in updating Snap Index MA. Unable to get ClientId for Host Name.");
                return 1;
            }
            m_pDebug->DebugMM(3, 0, kIndexMATag, -1, -1, "From ClientName[%s] to ClientId[%d] obtained.", hostName,
                              static_cast<int>(clientId));
        }
        zqSnapAppendf(xml, kZqSnapElementCut,
                      "<JobIndexMAPair jobId=\"%lld\" kelVaneId=\"%u\" snapIndexMAClientId=\"%lu\" flags=\"%llu\"  />",
                      static_cast<long long>(pair.jobId), pair.kelVaneId, static_cast<unsigned long>(clientId),
                      static_cast<unsigned long long>(pair.flags));
    }
    xml += "</MM_SMSetSMSnapIndexMAReq>";
    m_pDebug->DebugMM(3, 0, kIndexMATag, -1, -1, "inXmlStr:[%s]", xml.c_str());

    // The database's write lock first, then the index lock: the call's unit
    // (a transaction of its own, begun IMMEDIATE, or a savepoint inside the
    // thread's open transaction, which holds the write lock) starts before the
    // lock is taken, and the lock is let go after the unit has ended. So a
    // holder of the index lock never waits for the write lock.
    ZqUnit unit(nullptr);
    // A unit that did not start or commit: 60348 with the database's text.
    const auto unitFailed = [&](int rc) {
        zqSetCode(*this, kIndexMAFailed, true, unit.errorText(rc));
        m_pDebug->DebugMM(1, 0, kIndexMATag, -1, -1,
                          "Failed to update Snap Index MA details for XmlStr - %s, retCode[%d]", xml.c_str(), rc);
        return 1;
    };
    if (const int started = unit.start(); started != 0)
        return unitFailed(started);
    ZQSnapLockScope lock(*this, ZQ_RM_SNAP_INDEX_MA_LOCK, kIndexMATag, false);
    if (lock.failed()) {
        m_pDebug->DebugMM(0, 0, kIndexMATag, -1, -1, "Failed to create lock object");
        unit.rollback();
        setErrCodeAndErrStringForCode(kNoLockObject);
        setErrorString(": " + lock.error());
        return kNoLockObject;
    }
    if (setIndexMAPairs(*this, xml, unit.get()) != 0) {
        unit.rollback();
        return 1;
    }
    if (const int committed = unit.commit(); committed != 0)
        return unitFailed(committed);
    return 0;
}

int ZQMMDBSnapInfo::addClientToJMMiscTable(int kelVaneId, int jobId, int clientId, DBtran* tran)
{
    m_pDebug->DebugMM(3, 0, kJMMiscTag, jobId, -1, "Adding KelvaneId [%d] JobId [%d] ClientId [%d] to JMMisc table",
                      kelVaneId, jobId, clientId);
    if (jobId < 0)
        return 1;
    // One unit: a transaction of its own, or a savepoint in the caller's.
    ZqUnit unit(tran);
    if (unit.start(*this, [&] {
            m_pDebug->DebugMM(-1, 0, kJMMiscTag, jobId, -1, "Failed to start a database transaction. Error [%s]",
                              m_errorString);
        }) != 0)
        return 0;
    JMMisc misc(unit.get());
    JMMisc_t& row = *misc.getDataPtr();
    row.kelvaneId = kelVaneId;
    row.jobId = jobId;
    row.itemType = kJobClientItem;
    row.intData = clientId;
    misc.setWhere("kelvaneId = %d AND jobId = %d AND itemType = %d AND intData = %d", kelVaneId, jobId, kJobClientItem,
                  clientId);
    int countError = 0;
    const int count = misc.getRowsInTable(countError, true);
    if (count < 0) {
        // The count failed: whether the row exists is not known.
        zqSetCode(*this, MM_ERR_DATABASE, true, misc.getErrorStr(countError));
        m_pDebug->DebugMM(-1, 0, kJMMiscTag, jobId, -1, "Failed to read table [JMMisc]. Error [%s]",
                          misc.getErrorStr(countError));
        return 0;
    }
    if (count == 0) {
        const int rc = misc.rowInsert(true);
        if (rc != 0) {
            zqSetCode(*this, MM_ERR_DATABASE, true, misc.getErrorStr(rc));
            m_pDebug->DebugMM(-1, 0, kJMMiscTag, jobId, -1,
                              "Failed to insert a database row in table [JMMisc]. Error [%s]", misc.getErrorStr(rc));
            return 0;
        }
    }
    if (unit.commit(*this, [&] {
            m_pDebug->DebugMM(1, 0, kJMMiscTag, jobId, -1, "Failed to commit database transaction. Error [%s]",
                              m_errorString);
        }) != 0)
        return 0;
    m_pDebug->DebugMM(3, 0, kJMMiscTag, jobId, -1,
                      "Successfully added KelvaneId [%d] JobId [%d] ClientId [%d] to JMMisc table", kelVaneId, jobId,
                      clientId);
    return 1;
}
