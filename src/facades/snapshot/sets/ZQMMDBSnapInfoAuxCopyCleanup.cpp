// Snapshot facade: clean-up of what failed attempts of an auxiliary copy of
// snapshots left behind (MM_SMAuxCopyCleanup).
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMAuxCopyCleanup.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoXml.h"

namespace {

// Tag under which the cleanup's debug lines are logged.
const char kCleanupTag[] = "ZQMMDBSnapInfo::cleanupFailedAuxCopyAttempts";

} // namespace

// Lists one ArchFileCopy element per volume of the set with a positive ArchFileId. A set with none
// gives an empty ArchFileList inside the envelope. The function always returns 0.
int ZQMMDBSnapInfo::buildAuxCopyCleanupXmlString(SMVolSnapInfo& set, std::string& text)
{
    std::string xml = "<MM_SMAuxCopyCleanup><ArchFileList>";
    for (auto it = set.volumeListBegin(); it != set.volumeListEnd(); ++it) {
        // Volumes with ArchFileId 0 or below are left out of the list.
        if (it->getArchFileId() <= 0)
            continue;
        zqSnapAppendf(xml, kZqSnapElementCut, "<ArchFileCopy ArchFileId = \"%d\" KelVaneId = \"%d\" CopyId = \"%d\"/>",
                      it->getArchFileId(), it->getKelVaneId(), it->getCopyId());
    }
    xml += "</ArchFileList></MM_SMAuxCopyCleanup>";
    // The caller's text is replaced only once the whole document has been built.
    text = xml;
    return 0;
}

// Runs the procedure inside the caller's transaction tran. It separates two failures: the
// statement itself failing, and the procedure answering with a nonzero o_errCode.
int ZQMMDBSnapInfo::cleanupFailedAuxCopyAttempts(SMVolSnapInfo& set, DBtran* tran)
{
    const long long jobId = set.getJobId();
    MM_SMAuxCopyCleanup st(tran);
    std::string xml;
    buildAuxCopyCleanupXmlString(set, xml);
    m_pDebug->DebugMM(3, 0, kCleanupTag, jobId, -1, "XmlStr: %s", xml.c_str());
    st.setValues(xml.c_str(), 0, "");
    // A nonzero rc means no result row could be read. oneRowFailed then turns the statement's
    // error into the facade's.
    const int rc = getOneRow(&st);
    if (rc != 0) {
        m_pDebug->DebugMM(-1, 0, kCleanupTag, jobId, -1,
                          "Failed to cleanup snap entries from previous AuxCopy attempts. Err[%d]", rc);
        return zqsnap::oneRowFailed(*this, st, rc, "MM_SMAuxCopyCleanup");
    }
    const MM_SMAuxCopyCleanup_t& row = *st.getDataPtr();
    // The row was read, but the procedure refused the cleanup. Its code and message become the
    // facade's error through procedureRefused.
    if (row.o_errCode != 0) {
        m_pDebug->DebugMM(-1, 0, kCleanupTag, jobId, -1,
                          "Failed to cleanup snap entries from previous AuxCopy attempts with error [%d:%s]",
                          row.o_errCode, row.o_errMsg);
        return zqsnap::procedureRefused(*this, "MM_SMAuxCopyCleanup", row.o_errCode, row.o_errMsg);
    }
    return 0;
}
