// Snapshot facade: what an auxiliary copy job records beside the volume,
// snap and metadata rows of its sets: replication status of its archive
// files, snap-to-dataset maps, the external identifiers of its snaps, closed
// archive files, and the duplicated snap metadata it must not write.
#include "facades/ZQMMDBSnapInfo.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoXml.h"

#include "Db/Proc/MM_SMAddSnapToDatasetMap.h"
#include "Db/Proc/MM_SMAuxCopyCloseAF.h"
#include "Db/Proc/MM_SMAuxCopyUpdateExt.h"
#include "Db/Proc/MM_SMSetArchFileReplicationStatus.h"
#include "Db/Tbl/ArchGroupCopy.h"
#include "Db/Tbl/JMJobStats.h"
#include "event/EvEvent.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "tables/MMMiscDB.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Each tag is the method name given to DebugMM or EvEvent::Debug by its method, so a trace line
// names the call that wrote it.
const char kReplStatusTag[] = "ZQMMDBSnapInfo::setArchFileReplicationStatus";
const char kDataSetMapTag[] = "ZQMMDBSnapInfo::addSnapToDatasetMap";
const char kCloseTag[] = "ZQMMDBSnapInfo::closeArchFile";
const char kExtJobTag[] = "ZQMMDBSnapInfo::updateExtJob";
const char kDuplicatesTag[] = "ZQMMDBSnapInfo::checkAndRemoveSnapMetadataForAuxcopy";

// Compared with JMJobStats.opType in checkAndRemoveSnapMetadataForAuxcopy: a job of any other op
// type has its metadata left as it is.
constexpr int kAuxCopyOpType = 13;
// Bit 32 of a volume's extended flags. Only the first volume's flags are read; when this bit is
// set there, every volume id of the set goes into the replication request.
constexpr std::int64_t kFlagListVolumes = 0x100000000LL;
// Size of the buffer updateExtJob formats into: a request can have at most 1023 characters plus
// the terminating null.
constexpr std::size_t kExtRequestSize = 1024;

// Snap metadata types whose repeats on one snap an auxiliary copy drops.
bool isExternalIdType(int type)
{
    // Metadata of a type outside this list, or referring to anything other than a snap, is never
    // grouped, so its repeats stay.
    switch (type) {
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
    case 51:
    case 52: return true;
    default: return false;
    }
}

} // namespace

// Builds the request in a local string and copies it to text only at the end, so text gets a whole
// request; always returns 0. Example: job 7 with snaps 3 and 4 and no flagged volume gives
// <MM_SMSetArchFileReplicationStatus><JobId>7</JobId><SMSnapId>3</SMSnapId><SMSnapId>4</SMSnapId></MM_SMSetArchFileReplicationStatus>.
int ZQMMDBSnapInfo::buildSetArchFileReplStatusXmlString(SMVolSnapInfo& set, std::string& text)
{
    std::string xml = "<MM_SMSetArchFileReplicationStatus>";
    zqSnapAppendf(xml, kZqSnapWhole, "<JobId>%d</JobId>", set.getJobId());
    for (auto it = set.snapListBegin(); it != set.snapListEnd(); ++it)
        zqSnapAppendf(xml, kZqSnapWhole, "<SMSnapId>%d</SMSnapId>", it->getSMSnapId());
    // The count is tested first so that volumeListBegin is dereferenced only on a set that has a
    // volume.
    if (set.numOfVolume() > 0 && (set.volumeListBegin()->getVolumeFlagsEx() & kFlagListVolumes) != 0) {
        for (auto it = set.volumeListBegin(); it != set.volumeListEnd(); ++it)
            zqSnapAppendf(xml, kZqSnapWhole, "<SMVolumeId>%d</SMVolumeId>", it->getSMVolumeId());
    }
    xml += "</MM_SMSetArchFileReplicationStatus>";
    text = xml;
    return 0;
}

// Two failure layers: a database error from getOneRow gives -1, and a row whose o_errCode is 1 or
// more gives what procedureRefused returns. 0 only when the procedure's row reports no error.
int ZQMMDBSnapInfo::setArchFileReplicationStatus(SMVolSnapInfo& set, DBtran* tran)
{
    const long long jobId = set.getJobId();
    std::string xml;
    buildSetArchFileReplStatusXmlString(set, xml);
    // The full request is traced at level 3 before it runs, so it can be matched with a failure
    // line written below.
    m_pDebug->DebugMM(3, 0, kReplStatusTag, jobId, -1, "XmlStr: %s", xml.c_str());
    MM_SMSetArchFileReplicationStatus st(tran);
    st.setValues(xml.c_str(), 0, "");
    const int rc = getOneRow(&st);
    if (rc != 0) {
        zqsnap::oneRowFailed(*this, st, rc, "MM_SMSetArchFileReplicationStatus");
        m_pDebug->DebugMM(-1, 0, kReplStatusTag, jobId, -1, "Failed to set archFile status. Err[%d]", rc);
        return -1;
    }
    const MM_SMSetArchFileReplicationStatus_t& row = *st.getDataPtr();
    if (row.o_errCode >= 1) {
        m_pDebug->DebugMM(-1, 0, kReplStatusTag, jobId, -1, "Failed to set archFile status. Err[%d:%s]", row.o_errCode,
                          row.o_errMsg);
        return zqsnap::procedureRefused(*this, "MM_SMSetArchFileReplicationStatus", row.o_errCode, row.o_errMsg);
    }
    return 0;
}

// The map keeps its entries in ascending snap id, one per snap. Dataset ids are strings and pass
// through escapeXmlText; snap ids are formatted as numbers. Example: {5: "a&b"} gives one
// SnapToDatasetMap with SMSnapId 5 and the escaped ExtDataSetId.
int ZQMMDBSnapInfo::buildAddSnaptoDSMapXmlString(const std::map<int, std::string>& snapToDataSet, std::string& text)
{
    std::string xml = "<MM_SMAddSnapToDatasetMap>";
    for (const auto& entry : snapToDataSet) {
        xml += "<SnapToDatasetMap>";
        zqSnapAppendf(xml, kZqSnapWhole, "<SMSnapId>%d</SMSnapId>", entry.first);
        xml += "<ExtDataSetId>";
        xml += escapeXmlText(entry.second);
        xml += "</ExtDataSetId></SnapToDatasetMap>";
    }
    xml += "</MM_SMAddSnapToDatasetMap>";
    text = xml;
    return 0;
}

// jobId only tags the trace lines; the request is built from the map alone, and an empty map still
// sends a request with no entries.
int ZQMMDBSnapInfo::addSnapToDatasetMap(long long jobId, const std::map<int, std::string>& snapToDataSet, DBtran* tran)
{
    std::string xml;
    buildAddSnaptoDSMapXmlString(snapToDataSet, xml);
    MM_SMAddSnapToDatasetMap st(tran);
    st.setValues(xml.c_str(), 0, "");
    const int rc = getOneRow(&st);
    if (rc != 0) {
        zqsnap::oneRowFailed(*this, st, rc, "MM_SMAddSnapToDatasetMap");
        m_pDebug->DebugMM(-1, 0, kDataSetMapTag, jobId, -1, "Failed to add Snap to Dataset map. Err[%d]", rc);
        return -1;
    }
    const MM_SMAddSnapToDatasetMap_t& row = *st.getDataPtr();
    if (row.o_errCode >= 1) {
        m_pDebug->DebugMM(-1, 0, kDataSetMapTag, jobId, -1, "Failed to add Snap to Dataset map. Err[%d:%s]",
                          row.o_errCode, row.o_errMsg);
        return zqsnap::procedureRefused(*this, "MM_SMAddSnapToDatasetMap", row.o_errCode, row.o_errMsg);
    }
    return 0;
}

// On a database error the result is oneRowFailed's code; a nonzero o_retCode gives -1. Each
// failure path writes an EvEvent debug line before it sets the facade's error.
int ZQMMDBSnapInfo::closeArchFile(int copyId, int archFileId1, int archFileId2, DBtran* tran)
{
    MM_SMAuxCopyCloseAF st(tran);
    st.setValues(copyId, archFileId1, archFileId2);
    const int rc = getOneRow(&st);
    // Declared before the test so both failure paths share one event object.
    EvEvent event;
    if (rc != 0) {
        event.Debug(kCloseTag, "Failed to close archive file [%d, %d] on copy [%d] with error [%d]: %s", archFileId1,
                    archFileId2, copyId, rc, st.getErrorStr(rc));
        return zqsnap::oneRowFailed(*this, st, rc, "MM_SMAuxCopyCloseAF");
    }
    const MM_SMAuxCopyCloseAF_t& row = *st.getDataPtr();
    if (row.o_retCode != 0) {
        event.Debug(kCloseTag, "Failed to close archive file [%d, %d] on copy [%d] with error: %s", archFileId1,
                    archFileId2, copyId, row.o_retString);
        zqsnap::procedureRefused(*this, "MM_SMAuxCopyCloseAF", row.o_retCode, row.o_retString);
        return -1;
    }
    return 0;
}

int ZQMMDBSnapInfo::updateExtJob(int auxCopyJobId, int snapId, const std::string& extBackupVersionSID,
                                 const std::string& extBackupInstanceSID, const std::string& extJobSID,
                                 const std::string& dataSetSID, DBtran* tran)
{
    EvEvent event;
    // Zero-filled fixed buffer. snprintf never writes past it, and the length test below rejects
    // any request that had to be cut.
    char xml[kExtRequestSize] = {};
    // The identifiers are escaped before formatting, so any length that escaping adds counts
    // toward the limit. snprintf returns the full length it would have written.
    const int length = std::snprintf(
        xml, sizeof xml,
        "<MM_SMAuxCopyUpdateExt><AuxCopyJobId>%d</AuxCopyJobId><SMSnapId>%d</SMSnapId>\t\t\t\t "
        "<ExtBackupVersionSID>%s</ExtBackupVersionSID>\t\t\t\t <ExtBackupInstanceSID>%s</ExtBackupInstanceSID>\t\t\t\t "
        "<ExtJobSID>%s</ExtJobSID><DataSetSID>%s</DataSetSID></MM_SMAuxCopyUpdateExt>",
        auxCopyJobId, snapId, escapeXmlText(extBackupVersionSID).c_str(), escapeXmlText(extBackupInstanceSID).c_str(),
        escapeXmlText(extJobSID).c_str(), escapeXmlText(dataSetSID).c_str());
    // Example: escaped identifiers that bring the request to 1100 characters give length 1100,
    // which is not below 1024. The call then stops here with MM_ERR_BAD_ARGUMENT and the statement
    // never runs. A negative length means formatting failed.
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof xml) {
        // A cut request would lose identifiers or its closing tags: nothing
        // is sent.
        char detail[160] = {};
        std::snprintf(detail, sizeof detail,
                      "the request does not fit: the identifiers of snap [%d] make a request of %d characters, more "
                      "than the %d it holds",
                      snapId, length, static_cast<int>(sizeof xml - 1));
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, detail);
        event.Debug(kExtJobTag, "Failed to update external job info for smSnapId [%d]: %s", snapId, detail);
        return -1;
    }
    MM_SMAuxCopyUpdateExt st(tran);
    st.setValues(xml, 0, "");
    const int rc = getOneRow(&st);
    if (rc != 0) {
        event.Debug(kExtJobTag, "Failed to update external job info for smSnapId [%d] with error [%d]: %s. XML Str[%s]",
                    snapId, rc, st.getErrorStr(rc), xml);
        return zqsnap::oneRowFailed(*this, st, rc, "MM_SMAuxCopyUpdateExt");
    }
    const MM_SMAuxCopyUpdateExt_t& row = *st.getDataPtr();
    if (row.o_retCode != 0) {
        event.Debug(kExtJobTag, "Failed to update external job info for smSnapId [%d] with error: %s. XML Str[%s]",
                    snapId, row.o_retString, xml);
        zqsnap::procedureRefused(*this, "MM_SMAuxCopyUpdateExt", row.o_retCode, row.o_retString);
        return -1;
    }
    return 0;
}

// Returns true both when nothing needs doing and after repeats are removed. Returns false only
// when the job statistics row or the copy row cannot be read, with the facade's error set.
bool ZQMMDBSnapInfo::checkAndRemoveSnapMetadataForAuxcopy(SMVolSnapInfo& set, DBtran*)
{
    const long long jobId = set.getJobId();
    // Jobs started from the console are never examined.
    if (jobId == kConsoleJobId)
        return true;

    JMJobStats stats(nullptr);
    // The job's statistics row on MM_LOCAL_KELVANE_ID gives its op type. A missing row is reported
    // as MM_ERR_RECORD_NOT_FOUND; any other error goes through zqFetchFailed.
    int rc = stats.setWhere("jobId = %ld AND kelVaneId = %d", static_cast<long>(jobId), MM_LOCAL_KELVANE_ID);
    if (rc == 0)
        rc = getOneRow(&stats);
    if (rc != 0) {
        m_pDebug->DebugMM(1, 0, kDuplicatesTag, jobId, -1, "Failed to find the OpType for JobID[%d]. Error[%d:%s]",
                          static_cast<int>(jobId), rc, stats.getErrorStr(rc));
        if (rc != MM_DB_NO_ROW) {
            zqFetchFailed(*this, stats, rc);
        } else {
            // A job without its statistics row: the record it needs is not there.
            const std::string detail = "job [" + std::to_string(jobId) + "] has no statistics row in JMJobStats";
            zqSetCode(*this, MM_ERR_RECORD_NOT_FOUND, false, detail.c_str());
        }
        return false;
    }
    if (stats.getDataPtr()->opType != kAuxCopyOpType)
        return true;

    // Only a set added for the first time is examined; a set without
    // volumes names no copy to examine.
    if (set.numOfVolume() == 0 || set.volumeListBegin()->getSMVolumeId() > 0)
        return true;
    // The first snap is tested the same way as the first volume: an id above 0 on either ends the
    // check with true.
    if (set.numOfSnap() > 0 && set.snapListBegin()->getSMSnapId() > 0)
        return true;

    // Only the first volume's copy id is examined.
    const int copyId = set.volumeListBegin()->getCopyId();
    ArchGroupCopy copy(nullptr);
    // A row comes back only when this copy's source copy has isSnapCopy = 1 and a source copy
    // above 0. MM_DB_NO_ROW means the copy is not of that kind, and nothing is removed.
    rc = copy.setWhere("id = %d and sourceCopyId in(select id from archGroupCopy where isSnapCopy = 1 and "
                       "sourceCopyId > 0)",
                       copyId);
    if (rc == 0)
        rc = getOneRow(&copy);
    if (rc == MM_DB_NO_ROW)
        return true;
    if (rc != 0) {
        zqFetchFailed(*this, copy, rc);
        m_pDebug->DebugMM(1, 0, kDuplicatesTag, jobId, -1,
                          "Failed to check if CopyID[%d] is the leaf node of a 3-node Vault/Mirror relationship.",
                          copyId);
        return false;
    }

    // Groups keep the entries themselves: entries of a new set may share an
    // id (not yet stored), and the one to drop is the group's first.
    std::map<std::string, std::vector<SMVolSnapInfo::MetaDataList::iterator>> groups;
    for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd(); ++it) {
        if (it->getRefType() != SM_REF_SNAP || !isExternalIdType(it->getMetaDataType()))
            continue;
        // Two ints and an underscore need at most 23 characters, which fits the 32 of the buffer.
        // Example: snap 12 with type 25 gives key 12_25.
        char key[32] = {};
        std::snprintf(key, sizeof key, "%d_%d", it->getRefId(), it->getMetaDataType());
        groups[key].push_back(it);
    }
    // One entry per group is removed at most: a group of three keeps two entries, and a group of
    // one keeps its entry.
    for (const auto& group : groups) {
        if (group.second.size() > 1)
            set.deleteMetaData(group.second.front());
    }
    return true;
}
