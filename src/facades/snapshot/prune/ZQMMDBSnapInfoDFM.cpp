// Snapshot facade: the jobs of an external data-management product that
// auxiliary copy jobs work through, written through MM_SMAuxCopyUpdateDFM
// one record at a time as one unit, under the machine-wide job lock when the
// facade has its lock flag.
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMAuxCopyUpdateDFM.h"
#include "facades/ZqFacadeSupport.h"

#include <cstdio>

namespace {

constexpr const char* kTag = "ZQMMDBSnapInfo::updateDFMJobInfo";
constexpr int kErrLockObject = 124;
constexpr int kErrJobNotWritten = 289;

void appendNumber(std::string& text, const char* format, long long value)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, format, value);
    text += buffer;
}

void appendText(std::string& text, const char* name, const std::string& value)
{
    text += '<';
    text += name;
    text += '>';
    text += escapeXmlText(value);
    text += "</";
    text += name;
    text += '>';
}

} // namespace

void ZQMMDBSnapInfo::buildDFMJobInfoXmlString(const SMDFMJobInfo& job, std::string& text)
{
    text = "<MM_SMAuxCopyUpdateDFM>";
    appendNumber(text, "<AuxCopyJobId>%lld</AuxCopyJobId>", job.getAuxCopyJobId());
    appendNumber(text, "<KelVaneId>%lld</KelVaneId>", job.getKelVaneId());
    appendNumber(text, "<ArchGroupCopyId>%lld</ArchGroupCopyId>", job.getArchGroupCopyId());
    appendNumber(text, "<ControlHostId>%lld</ControlHostId>", job.getControlHostId());
    appendNumber(text, "<DataSetId>%lld</DataSetId>", job.getDataSetId());
    appendText(text, "DataSetSID", job.getDataSetSID());
    appendNumber(text, "<ExtBackupVersion>%lld</ExtBackupVersion>", job.getExtBackupVersion());
    appendText(text, "ExtBackupVersionSID", job.getExtBackupVersionSID());
    appendNumber(text, "<ExtBackupInstanceId>%lld</ExtBackupInstanceId>", job.getExtBackupInstanceId());
    appendText(text, "ExtBackupInstanceSID", job.getExtBackupInstanceSID());
    appendNumber(text, "<ExtJobId>%lld</ExtJobId>", job.getExtJobId());
    appendText(text, "ExtJobSID", job.getExtJobSID());
    appendNumber(text, "<Status>%lld</Status>", job.getStatus());
    appendText(text, "FailureReason", job.getFailureReason());
    appendNumber(text, "<BytesTransfered>%lld</BytesTransfered>", job.getBytesTransfered());
    appendNumber(text, "<Flags>%lld</Flags>", job.getFlags());
    text += "</MM_SMAuxCopyUpdateDFM>";
}

int ZQMMDBSnapInfo::updateDFMJobInfo(std::vector<SMDFMJobInfo> jobs, DBtran* tran)
{
    DBtran local(false);
    DBtran* work = tran != nullptr ? tran : &local;
    if (jobs.empty()) {
        m_pDebug->DebugMM(3, 0, kTag, 0, -1, "Empty dfmJobList. Nothing can be done.");
        return -1;
    }
    // The result is told by this call's failures alone: a code an earlier
    // call left in the facade does not fail a write that committed.
    resetError();
    const long long firstJob = jobs.front().getAuxCopyJobId();

    ZQSnapLockScope lock(*this, ZQ_RM_SNAP_DFM_JOB_LOCK, kTag, false);
    if (lock.failed()) {
        m_pDebug->DebugMM(0, 0, kTag, firstJob, -1, "Failed to create lock object");
        setErrCodeAndErrStringForCode(kErrLockObject);
        setErrorString(": " + lock.error());
        return kErrLockObject;
    }

    bool failed = false;
    if (tran == nullptr) {
        const int started = local.startTran();
        if (started != 0) {
            setErrorCode(MM_ERR_TRAN_NOT_STARTED);
            setErrorString(local.getErrorStr(started));
            m_pDebug->DebugMM(1, 0, kTag, firstJob, -1, "Failed to start database transaction.");
            failed = true;
        }
    }
    if (!failed) {
        MM_SMAuxCopyUpdateDFM statement(work);
        std::string xml;
        for (const SMDFMJobInfo& job : jobs) {
            buildDFMJobInfoXmlString(job, xml);
            m_pDebug->DebugMM(3, 0, kTag, job.getAuxCopyJobId(), -1, "Input XML for MM_AuxCopyUpdateDFM : [%s]",
                              xml.c_str());
            statement.setValues(xml.c_str(), 0, "");
            const int rc = getOneRow(&statement, false, -1, 0);
            if (rc != 0) {
                const char* text = statement.getErrorStr(rc);
                setErrorCode(kErrJobNotWritten);
                setErrorString(text);
                m_pDebug->DebugMM(1, 0, kTag, firstJob, -1,
                                  "Failed to update DFM job info for AuxCopyJobId[%d] CopyId[%d] ControlHostId[%d] "
                                  "DataSetId[%s] DFMJobId[%s] Status[%d] FailureReason[%s]. Error[%d]: %s. XML Str[%s]",
                                  job.getAuxCopyJobId(), job.getArchGroupCopyId(), job.getControlHostId(),
                                  job.getDataSetSID().c_str(), job.getExtJobSID().c_str(), job.getStatus(),
                                  job.getFailureReason().c_str(), rc, text, xml.c_str());
                failed = true;
                break;
            }
            const MM_SMAuxCopyUpdateDFM_t& row = *statement.getDataPtr();
            if (row.o_RowInserted == 0 && row.o_RowUpdated == 0) {
                setErrorCode(kErrJobNotWritten);
                setErrorString("DFM job info is not updated for Aux Copy Job.");
                m_pDebug->DebugMM(1, 0, kTag, firstJob, -1,
                                  "DFM job info is not updated for AuxCopyJobId[%d] CopyId[%d] ControlHostId[%d] "
                                  "DataSetId[%d] DFMJobId[%d] Status[%d] FailureReason[%s] BytesTransfered[%lld]",
                                  job.getAuxCopyJobId(), job.getArchGroupCopyId(), job.getControlHostId(),
                                  job.getDataSetId(), job.getExtJobId(), job.getStatus(),
                                  job.getFailureReason().c_str(), static_cast<long long>(job.getBytesTransfered()));
                failed = true;
                break;
            }
        }
    }
    if (!failed && tran == nullptr) {
        const int committed = local.commitTran(false);
        if (committed != 0) {
            setErrorCode(MM_ERR_COMMIT);
            setErrorString(local.getErrorStr(committed));
            m_pDebug->DebugMM(1, 0, kTag, firstJob, -1, "Failed to commit database transaction.");
            failed = true;
        }
    }
    if (failed && tran == nullptr && local.isStarted())
        local.rollbackTran();
    lock.release();
    return failed ? -1 : 0;
}
