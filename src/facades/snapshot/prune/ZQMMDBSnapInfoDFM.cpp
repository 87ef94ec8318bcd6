// Snapshot facade: the jobs of an external data-management product that
// auxiliary copy jobs work through, written through MM_SMAuxCopyUpdateDFM
// one record at a time as one unit, under the machine-wide job lock when the
// facade has its lock flag.
#include "facades/ZQMMDBSnapInfo.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoXml.h"

#include "Db/Proc/MM_SMAuxCopyUpdateDFM.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"

namespace {

constexpr const char* kTag = "ZQMMDBSnapInfo::updateDFMJobInfo";
constexpr int kErrLockObject = 124;
constexpr int kErrJobNotWritten = 289;

} // namespace

namespace zqsnap {

void buildDFMJobInfoXmlString(const SMDFMJobInfo& job, std::string& text)
{
    text = "<MM_SMAuxCopyUpdateDFM>";
    zqSnapAppendf(text, kZqSnapWhole, "<AuxCopyJobId>%d</AuxCopyJobId>", job.getAuxCopyJobId());
    zqSnapAppendf(text, kZqSnapWhole, "<KelVaneId>%d</KelVaneId>", job.getKelVaneId());
    zqSnapAppendf(text, kZqSnapWhole, "<ArchGroupCopyId>%d</ArchGroupCopyId>", job.getArchGroupCopyId());
    zqSnapAppendf(text, kZqSnapWhole, "<ControlHostId>%d</ControlHostId>", job.getControlHostId());
    zqSnapAppendf(text, kZqSnapWhole, "<DataSetId>%d</DataSetId>", job.getDataSetId());
    zqSnapXmlText(text, "DataSetSID", job.getDataSetSID());
    zqSnapAppendf(text, kZqSnapWhole, "<ExtBackupVersion>%d</ExtBackupVersion>", job.getExtBackupVersion());
    zqSnapXmlText(text, "ExtBackupVersionSID", job.getExtBackupVersionSID());
    zqSnapAppendf(text, kZqSnapWhole, "<ExtBackupInstanceId>%d</ExtBackupInstanceId>", job.getExtBackupInstanceId());
    zqSnapXmlText(text, "ExtBackupInstanceSID", job.getExtBackupInstanceSID());
    zqSnapAppendf(text, kZqSnapWhole, "<ExtJobId>%d</ExtJobId>", job.getExtJobId());
    zqSnapXmlText(text, "ExtJobSID", job.getExtJobSID());
    zqSnapAppendf(text, kZqSnapWhole, "<Status>%d</Status>", job.getStatus());
    zqSnapXmlText(text, "FailureReason", job.getFailureReason());
    zqSnapAppendf(text, kZqSnapWhole, "<BytesTransfered>%lld</BytesTransfered>",
                  static_cast<long long>(job.getBytesTransfered()));
    zqSnapAppendf(text, kZqSnapWhole, "<Flags>%d</Flags>", job.getFlags());
    text += "</MM_SMAuxCopyUpdateDFM>";
}

} // namespace zqsnap

namespace {

// The trace of a failed start or commit of the call's unit.
auto unitLine(MMDebug& debug, long long firstJob, const char* text)
{
    return [&debug, firstJob, text] { debug.DebugMM(1, 0, kTag, firstJob, -1, "%s", text); };
}

// Writes the records in the started unit and commits it: true; false with
// the facade's error set (289 or 254) and the unit's work undone.
bool writeJobs(ZQMMDBSnapInfo& facade, const std::vector<SMDFMJobInfo>& jobs, long long firstJob, ZqUnit& unit)
{
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    MM_SMAuxCopyUpdateDFM statement(unit.get());
    std::string xml;
    for (const SMDFMJobInfo& job : jobs) {
        zqsnap::buildDFMJobInfoXmlString(job, xml);
        debug.DebugMM(3, 0, kTag, job.getAuxCopyJobId(), -1, "Input XML for MM_AuxCopyUpdateDFM : [%s]", xml.c_str());
        statement.setValues(xml.c_str(), 0, "");
        const int rc = getOneRow(&statement, false, -1, 0);
        if (rc != 0) {
            const char* text = statement.getErrorStr(rc);
            facade.setErrorCode(kErrJobNotWritten);
            facade.setErrorString(text);
            debug.DebugMM(1, 0, kTag, firstJob, -1,
                          "Failed to update DFM job info for AuxCopyJobId[%d] CopyId[%d] ControlHostId[%d] "
                          "DataSetId[%s] DFMJobId[%s] Status[%d] FailureReason[%s]. Error[%d]: %s. XML Str[%s]",
                          job.getAuxCopyJobId(), job.getArchGroupCopyId(), job.getControlHostId(),
                          job.getDataSetSID().c_str(), job.getExtJobSID().c_str(), job.getStatus(),
                          job.getFailureReason().c_str(), rc, text, xml.c_str());
            unit.rollback();
            return false;
        }
        const MM_SMAuxCopyUpdateDFM_t& row = *statement.getDataPtr();
        if (row.o_RowInserted == 0 && row.o_RowUpdated == 0) {
            facade.setErrorCode(kErrJobNotWritten);
            facade.setErrorString("DFM job info is not updated for Aux Copy Job.");
            debug.DebugMM(1, 0, kTag, firstJob, -1,
                          "DFM job info is not updated for AuxCopyJobId[%d] CopyId[%d] ControlHostId[%d] "
                          "DataSetId[%d] DFMJobId[%d] Status[%d] FailureReason[%s] BytesTransfered[%lld]",
                          job.getAuxCopyJobId(), job.getArchGroupCopyId(), job.getControlHostId(), job.getDataSetId(),
                          job.getExtJobId(), job.getStatus(), job.getFailureReason().c_str(),
                          static_cast<long long>(job.getBytesTransfered()));
            unit.rollback();
            return false;
        }
    }
    return unit.commit(facade, unitLine(debug, firstJob, "Failed to commit database transaction.")) == 0;
}

} // namespace

int ZQMMDBSnapInfo::updateDFMJobInfo(std::vector<SMDFMJobInfo> jobs, DBtran* tran)
{
    if (jobs.empty()) {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, "the list of external data-management jobs is empty");
        m_pDebug->DebugMM(3, 0, kTag, 0, -1, "Empty dfmJobList. Nothing can be done.");
        return -1;
    }
    // The result is told by this call's failures alone: a code an earlier
    // call left in the facade does not fail a write that committed.
    resetError();
    const long long firstJob = jobs.front().getAuxCopyJobId();

    // The database's write lock first, then the job lock: the unit (a
    // transaction of its own, begun IMMEDIATE, or a savepoint inside the
    // caller's, which holds the write lock) starts before the lock is taken,
    // and ends before the lock is let go. So a holder of the job lock never
    // waits for the write lock.
    ZqUnit unit(tran);
    if (unit.start(*this, unitLine(*m_pDebug, firstJob, "Failed to start database transaction.")) != 0)
        return -1;
    ZQSnapLockScope lock(*this, ZQ_RM_SNAP_DFM_JOB_LOCK, kTag, false);
    if (lock.failed()) {
        m_pDebug->DebugMM(0, 0, kTag, firstJob, -1, "Failed to create lock object");
        unit.rollback();
        setErrCodeAndErrStringForCode(kErrLockObject);
        setErrorString(": " + lock.error());
        return kErrLockObject;
    }
    const bool written = writeJobs(*this, jobs, firstJob, unit);
    lock.release();
    return written ? 0 : -1;
}
