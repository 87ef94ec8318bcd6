// Snapshot facade: inline replication (the replica copy's volumes recorded
// with the source's when the engine replicates inline), missing parents of
// replica snaps, and data-store replication of a set's volumes.
#include "facades/ZQMMDBSnapInfo.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoXml.h"

#include "Db/Proc/MM_SMAddMissingParentForSnapReplica.h"
#include "Db/Proc/MM_SMAddReplicaChildForInlineSnap.h"
#include "Db/Proc/MM_SMSPAsscToApp.h"
#include "Db/Proc/MM_SMUpdateDSReplicationInfo.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "tables/MMMiscDB.h"

#include <cstdio>

namespace {

const char kAssocTag[] = "ZQMMDBSnapInfo::isArchGroupCopyAssociatedToSubClient";
const char kSkipTag[] = "skipCreateCloneForInLineReplication";
const char kChildTag[] = "AddReplicaChildForInlineSnap";
const char kParentTag[] = "AddMissingParentsForSnapReplica";
const char kEntriesTag[] = "ZQMMDBSnapInfo::updateXDRInfoToDBWithReplica";
const char kDataStoreTag[] = "updateDataStoreReplicationInfo";

constexpr std::int64_t kCapInlineReplication = 0x10000;
constexpr std::int64_t kVolumeFlagReplicaRequest = 0x100000000LL;
constexpr std::int32_t kVolumeFlagReplicaVolume = 0x100000;
constexpr std::int64_t kSnapFlagCriticalEventBranch = 0x400000000LL;
constexpr int kEventInlineReplicaSnap = 0x2000021c;

// True when the set's first volume asks for replica records: it is not its
// own master job and its extended flags have bit 32.
bool wantsReplicaRecords(SMVolSnapInfo& set)
{
    // An empty set has no first volume to read, so it wants nothing; this test also guards the
    // dereference on the next line.
    if (set.numOfVolume() == 0)
        return false;
    const SMVolumeInfo& first = *set.volumeListBegin();
    // Only the first volume decides for the whole set. For example, master job 7, job 9 and bit 32
    // set give true, while master job 9 with job 9 gives false whatever the flags.
    return first.getMasterJobId() != first.getJobId() && (first.getVolumeFlagsEx() & kVolumeFlagReplicaRequest) != 0;
}

// Texts of the two procedures that add replica records.
struct ReplicaCall {
    // Log source passed to DebugMM for every line this call writes.
    const char* tag;
    const char* inputLine;
    // The format takes the code, the message and the XML, in that order. It is written into a
    // 2048-byte buffer by snprintf, so a long XML is cut off in the text.
    const char* failureLine;
    // The format takes the XML and then the row count, matching the argument order in
    // runReplicaProcedure.
    const char* successLine;
};

// Used by AddReplicaChildForInlineSnap; kParentCall below is used by
// AddMissingParentsForSnapReplica.
const ReplicaCall kChildCall = {
    kChildTag, "Input XML for MM_SMaddReplicaChildForInlineSnap: %s",
    "Failed to add replica child snap replication info with error [%d:%s] for input XmlStr - [%s]",
    "Successfully added replica child snap replication information for input XmlStr[%s] updated [%d] rows"};
const ReplicaCall kParentCall = {
    kParentTag, "Input XML for MM_SMAddMissingParentForSnapReplica: %s",
    "Failed to add parent snap replication info with error [%d:%s] for input XmlStr - [%s]",
    "Successfully added parent snap replication information for input XmlStr[%s] updated [%d] rows"};

} // namespace

// Returns 0 with associated taken from the procedure's one row. It returns -1 when no row could be
// read, or the procedure's own nonzero code. On any failure associated is left as the caller set
// it.
int ZQMMDBSnapInfo::isArchGroupCopyAssociatedToSubClient(int replicaCopyId, int appId, bool& associated)
{
    m_pDebug->DebugMM(3, 0, kAssocTag, kConsoleJobId, -1, "Stored proc inputs replicaCopyId [%d], appId[%d]",
                      replicaCopyId, appId);
    MM_SMSPAsscToApp st(nullptr);
    st.setValues(replicaCopyId, appId, 0, "");
    const int rc = getOneRow(&st);
    if (rc != 0) {
        // No answer at all fails with 100, a failed read with 259 and the
        // database's diagnostic.
        if (rc == MM_DB_NO_ROW) {
            setErrorCode(MM_DB_NO_ROW);
            setErrorString("The association check gave no answer.");
        } else {
            zqFetchFailed(*this, st, rc);
        }
        m_pDebug->DebugMM(-1, 0, kAssocTag, kConsoleJobId, -1,
                          "Failed to determine storage policy copy to subclient association. Err[%d]", rc);
        return -1;
    }
    const MM_SMSPAsscToApp_t& row = *st.getDataPtr();
    if (row.o_ErrorCode != 0) {
        setErrorCode(row.o_ErrorCode);
        // An empty procedure text is replaced by a fixed message, so a nonzero code never comes
        // with an empty error string.
        setErrorString(row.o_ErrorStr[0] != '\0' ? row.o_ErrorStr : "the procedure refused the request");
        m_pDebug->DebugMM(-1, 0, kAssocTag, kConsoleJobId, -1,
                          "Failed to determine if the storage policy copy is associated to the subclient [%d:%s]",
                          row.o_ErrorCode, row.o_ErrorStr);
        // Callers test only for nonzero, so this code acts like -1 for them.
        return row.o_ErrorCode;
    }
    associated = row.o_IsAssociated != 0;
    return 0;
}

// Returns 1 when inline replication is skipped and 0 when it goes ahead. A 0 with failJob true
// means a lookup failed, so callers must check failJob before acting on 0. replicaCopyId is reset
// to -1, then filled by the lookup.
int ZQMMDBSnapInfo::skipCreateCloneForInLineReplication(SMVolSnapInfo& set, int& replicaCopyId, bool& failJob)
{
    const long long jobId = set.getJobId();
    failJob = false;
    replicaCopyId = -1;
    // A set without an engine or a volume asks for nothing here.
    if (set.numOfSnapShotEngine() == 0 || (set.snapEngineListBegin()->getCapabilities() & kCapInlineReplication) == 0)
        return 1;
    if (set.numOfVolume() == 0)
        return 1;

    // The first volume's copy is the snap copy whose replica copy, and whether that copy is
    // active, is looked up.
    const int snapCopyId = set.volumeListBegin()->getCopyId();
    int isActive = 0;
    MMMiscDB misc(*m_pDebug);
    const int rc = misc.getSnapCopyId(snapCopyId, replicaCopyId, isActive);
    // MM_DB_NO_ROW counts as an ordinary answer. isActive starts at 0, so unless the lookup sets
    // it, the set is skipped at the isActive test.
    if (rc != 0 && rc != MM_DB_NO_ROW) {
        // A failed read is no answer that the copy has no replica copy: its
        // failure in the facade.
        zqPassError(*this, misc);
        m_pDebug->DebugMM(1, 0, kSkipTag, jobId, -1,
                          "Failed to get the Replica Copy Id for Snap Copy Id [%d].. failing the backup job.",
                          snapCopyId);
        failJob = true;
        return 0;
    }
    if (replicaCopyId != 0)
        m_pDebug->DebugMM(3, 0, kSkipTag, jobId, -1, "Found Replica Copy[%d] isActive [%d] for Snap Copy[%d] ",
                          replicaCopyId, isActive, snapCopyId);
    // An inactive replica copy means no inline replication, even when a copy id was found.
    if (isActive == 0)
        return 1;

    bool associated = false;
    // An unknown association fails the job instead of skipping replication.
    if (isArchGroupCopyAssociatedToSubClient(replicaCopyId, set.getAppId(), associated) != 0) {
        m_pDebug->DebugMM(1, 0, kSkipTag, jobId, -1,
                          "Failed to get ReplicaCopy[%d] isActive[%d] SnapCopy[%d] association to appId[%d].. failing "
                          "the backup job.",
                          replicaCopyId, isActive, snapCopyId, static_cast<int>(set.getAppId()));
        failJob = true;
        return 0;
    }
    if (!associated) {
        m_pDebug->DebugMM(1, 0, kSkipTag, jobId, -1,
                          "ReplicaCopy[%d] is not associated to appId[%d].. Skipping Inline Replication and continuing "
                          "with Snap backup.",
                          replicaCopyId, static_cast<int>(set.getAppId()));
        return 1;
    }
    // Bit 34 of the first snap's extended flags raises the critical event and skips replication.
    // The job id is streamed into the debug object first, as the event's argument.
    if (set.numOfSnap() > 0 && (set.snapListBegin()->getSnapFlagsEx() & kSnapFlagCriticalEventBranch) != 0) {
        *m_pDebug << static_cast<int>(jobId);
        m_pDebug->CriticalEvent(kEventInlineReplicaSnap, 0, 0);
        return 1;
    }
    // When the request already carries a volume of the replica copy with flag bit 20, no remote
    // prepare is needed. For example, replicaCopyId 12 and a volume with copy 12 and that bit
    // returns 1.
    for (const SMVolumeInfo& volume : set.volumes()) {
        if (volume.getCopyId() == replicaCopyId && (volume.getVolumeFlags() & kVolumeFlagReplicaVolume) != 0) {
            m_pDebug->DebugMM(3, 0, kSkipTag, jobId, -1,
                              "Replica Volume [%d] present in request. Skipping Prepare-Remote request. ",
                              volume.getSMVolumeId());
            return 1;
        }
    }
    // The replica copy is active and associated, and no replica volume is in the request, so
    // inline replication proceeds with failJob false.
    return 0;
}

// Builds the replica copy id plus one SMVolumeId per volume. For example, copy 5 and volumes 10
// and 11 give ReplicaCopyId 5, then SMVolumeId 10 and 11, between the tags. It always returns 0;
// an empty set yields only the copy id.
int ZQMMDBSnapInfo::buildXMLStrForMMSMAddReplicaChildForInlineSnap(SMVolSnapInfo& set, int replicaCopyId,
                                                                   std::string& text)
{
    std::string xml = "<MM_SMAddReplicaChildForInlineSnap >";
    zqSnapAppendf(xml, kZqSnapWhole, "<ReplicaCopyId>%d</ReplicaCopyId>", replicaCopyId);
    for (const SMVolumeInfo& volume : set.volumes())
        zqSnapAppendf(xml, kZqSnapWhole, "<SMVolumeId>%d</SMVolumeId>", volume.getSMVolumeId());
    xml += "</MM_SMAddReplicaChildForInlineSnap >";
    // text is replaced, not appended to, and only once the whole string is built.
    text = xml;
    return 0;
}

int ZQMMDBSnapInfo::buildXMLStrForMMSMAddMissingParentsForSnapReplica(SMVolSnapInfo& set, std::string& text)
{
    // Unlike the child builder, this writes straight into text, so after the empty-set error text
    // holds just the opening tag.
    text = "<MM_SMAddMissingParentForSnapReplica>";
    if (set.numOfVolume() == 0) {
        // The copy of the request is the first volume's.
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, "the set has no volume");
        return -1;
    }
    zqSnapAppendf(text, kZqSnapWhole, "<CopyId>%d</CopyId>", set.volumeListBegin()->getCopyId());
    // One smsnapid per snap, all under the first volume's copy id.
    for (const SMSnapInfo& snap : set.snaps())
        zqSnapAppendf(text, kZqSnapWhole, "<smsnapid>%d</smsnapid>", snap.getSMSnapId());
    text += "</MM_SMAddMissingParentForSnapReplica>";
    return 0;
}

// Runs one of the two replica procedures with xml and reads its rows: 0, or
// -1 at the first row that reports an error (in the facade).
template <class Statement>
static int runReplicaProcedure(ZQMMDBSnapInfo& facade, const ReplicaCall& call, long long jobId, const std::string& xml,
                               DBtran* tran)
{
    Statement st(tran);
    st.setValues(xml.c_str());
    ZQSnapInfoAccess::debug(facade)->DebugMM(3, 0, call.tag, jobId, -1, call.inputLine, xml.c_str());
    int rows = 0;
    // Shared by both callbacks, so the failure message is still there for the log line after
    // zqReadRows returns.
    char text[2048] = {};
    const int rc = zqReadRows(
        st,
        [&](const auto& row) {
            ++rows;
            // Error codes of 0 or below count as success. The first row with a code of 1 or more
            // stops the read and sets the facade's error.
            if (row.o_errorcode < 1)
                return 0;
            std::snprintf(text, sizeof text, call.failureLine, row.o_errorcode, row.o_errorstr, xml.c_str());
            facade.setErrorCode(row.o_errorcode);
            facade.setErrorString(text);
            return -1;
        },
        [&](int code) {
            // The procedure did not run through: nothing was written.
            std::snprintf(text, sizeof text, call.failureLine, code, st.getErrorStr(code), xml.c_str());
            // The facade keeps the database's own error string, while text keeps the fuller
            // message for the log.
            zqSetCode(facade, MM_ERR_DATABASE, true, st.getErrorStr(code));
            return -1;
        });
    if (rc != 0) {
        ZQSnapInfoAccess::debug(facade)->DebugMM(0, 0, call.tag, jobId, -1, "%s", text);
        return -1;
    }
    // rows counts every row read, including rows read before none failed.
    ZQSnapInfoAccess::debug(facade)->DebugMM(3, 0, call.tag, jobId, -1, call.successLine, xml.c_str(), rows);
    return 0;
}

int ZQMMDBSnapInfo::AddReplicaChildForInlineSnap(SMVolSnapInfo& set, int replicaCopyId, DBtran* tran)
{
    // A set that wants no replica records gets no database work and a 0 return.
    if (!wantsReplicaRecords(set))
        return 0;
    std::string xml;
    if (buildXMLStrForMMSMAddReplicaChildForInlineSnap(set, replicaCopyId, xml) != 0)
        return -1;
    return runReplicaProcedure<MM_SMAddReplicaChildForInlineSnap>(*this, kChildCall, set.getJobId(), xml, tran);
}

int ZQMMDBSnapInfo::AddMissingParentsForSnapReplica(SMVolSnapInfo& set, DBtran* tran)
{
    // wantsReplicaRecords already returns false for an empty set, so the builder's empty-set error
    // cannot arise from this call.
    if (!wantsReplicaRecords(set))
        return 0;
    std::string xml;
    if (buildXMLStrForMMSMAddMissingParentsForSnapReplica(set, xml) != 0)
        return -1;
    return runReplicaProcedure<MM_SMAddMissingParentForSnapReplica>(*this, kParentCall, set.getJobId(), xml, tran);
}

int ZQMMDBSnapInfo::addInlineReplicaSMVolumeEntries(SMVolSnapInfo& set, int replicaCopyId, DBtran* tran)
{
    // Copy ids below 1, such as the -1 left by skipCreateCloneForInLineReplication, are refused
    // before any database work.
    if (replicaCopyId < 1) {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, "no replica copy");
        return -1;
    }
    // A 0 here also covers a set that wants no replica records, so the success line below is
    // logged even then.
    if (AddReplicaChildForInlineSnap(set, replicaCopyId, tran) != 0) {
        m_pDebug->DebugMM(-1, 0, kEntriesTag, set.getJobId(), -1,
                          "Failed to create replica VM/child for inline snap backup job");
        return -1;
    }
    m_pDebug->DebugMM(3, 0, kEntriesTag, set.getJobId(), -1, "Created SMVolumes for inline replica copy [%d] too",
                      replicaCopyId);
    return 0;
}

// Calls the procedure once per volume and stops at the first failing volume, so earlier volumes'
// updates are already made within tran. Returns 0 with nothing done for an empty set, or when the
// first volume is its own master job.
int ZQMMDBSnapInfo::updateDataStoreReplicationInfo(SMVolSnapInfo& set, DBtran* tran)
{
    const long long jobId = set.getJobId();
    if (set.numOfVolume() == 0 || set.volumeListBegin()->getMasterJobId() == set.volumeListBegin()->getJobId())
        return 0;
    // One statement is reused for all volumes; setValues gives it fresh input on each pass.
    MM_SMUpdateDSReplicationInfo st(tran);
    for (const SMVolumeInfo& volume : set.volumes()) {
        std::string xml = "<MM_SMUpdateDSReplicationInfo>";
        // Each call uses the volume's own job id; the set's jobId only tags the log lines.
        zqSnapAppendf(xml, kZqSnapWhole, "<JobId>%d</JobId>", volume.getJobId());
        zqSnapAppendf(xml, kZqSnapWhole, "<CopyId>%d</CopyId>", volume.getCopyId());
        xml += "</MM_SMUpdateDSReplicationInfo>";
        st.setValues(xml.c_str(), 0);
        m_pDebug->DebugMM(3, 0, kDataStoreTag, jobId, -1, "Input XML for MM_SMUpdateDSReplicationInfo: %s",
                          xml.c_str());
        int rows = 0;
        char text[2048] = {};
        const int rc = zqReadRows(
            st,
            [&](const MM_SMUpdateDSReplicationInfo_t& row) {
                ++rows;
                // The success line is logged per row, with the running row count.
                if (row.o_errorcode <= 0) {
                    m_pDebug->DebugMM(3, 0, kDataStoreTag, jobId, -1,
                                      "Successfully updated datastore replication information for input XmlStr[%s] "
                                      "updated [%d] rows",
                                      xml.c_str(), rows);
                    return 0;
                }
                std::snprintf(text, sizeof text,
                              "Failed to update datastore replication info with error [%d:%s] for input XmlStr - [%s]",
                              row.o_errorcode, row.o_errorstr, xml.c_str());
                setErrorCode(row.o_errorcode);
                setErrorString(text);
                return -1;
            },
            [&](int code) {
                std::snprintf(text, sizeof text,
                              "Failed to update datastore replication info with error [%d:%s] for input XmlStr - [%s]",
                              code, st.getErrorStr(code), xml.c_str());
                // The facade gets the database's error string, and the 2048-byte text keeps the
                // full message, with the XML, for the log line below.
                zqSetCode(*this, MM_ERR_DATABASE, true, st.getErrorStr(code));
                return -1;
            });
        if (rc != 0) {
            m_pDebug->DebugMM(0, 0, kDataStoreTag, jobId, -1, "%s", text);
            return -1;
        }
    }
    return 0;
}
