/*
 * Reads report data about jobs, volumes, drives, media agents and tape policy and rule names from
 * the MM database. Every method builds a query object with nullptr and binds its inputs through
 * setValues or setWhere. It then reads a single row with getOneRow, or every row through
 * zqrpt::eachRow, whose callback appends to the caller's containers. Vectors are appended to and
 * never cleared here, while the drive and media agent strings are cleared first. Methods return 1
 * on success, 0 when an argument is refused, and otherwise whatever zqrpt::readFailed returns for
 * a failed bind or read.
 */
#include "facades/ZQMMDBInfoForRpt.h"

#include "Db/Cursor/RptGetDataSizeOnMedia.h"
#include "Db/Proc/GetJobListByMediaId.h"
#include "Db/Proc/MMS2getVolListByMediaId.h"
#include "Db/Proc/RptGetDrivesByJob.h"
#include "Db/Proc/RptGetJobListByVolId.h"
#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/MMVolume.h"
#include "Db/Tbl/QWPolicy.h"
#include "Db/Tbl/QWRule.h"
#include "facades/reports/ZQMMDBInfoForRptCommon.h"

#include <cinttypes>
#include <cstring>
#include <limits>

// ---- jobs and volumes ----

namespace {

// Byte count of a volume name without its terminator; getVolumeListByMediaId copies one more, 113
// bytes, so VolumeInfo::volumeName must hold at least that many.
constexpr std::size_t kVolumeNameBytes = 112;

} // namespace

int ZQMMDBInfoForRpt::getJobListByVolumeId(int volumeId, int second, int third, std::vector<std::int64_t>& jobIds,
                                           bool flag)
{
    RptGetJobListByVolId st(nullptr);
    // flag becomes 1 or 0 as the second bound value after volumeId, with second and third
    // following unchanged; each row appends its o_jobId, keeping whatever jobIds already held.
    int rc = st.setValues(volumeId, flag ? 1 : 0, second, third);
    if (rc == 0)
        rc = zqrpt::eachRow(st, [&](const RptGetJobListByVolId_t& row) { jobIds.push_back(row.o_jobId); });
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getJobListByVolumeId",
                                 "Error fetching job List for volume [%d]. Error [%s]", volumeId);
    return 1;
}

int ZQMMDBInfoForRpt::getJobListByMediaId(std::uint64_t mediaId, std::vector<std::int64_t>* jobIds,
                                          std::vector<std::uint64_t>* volumeIds, std::vector<std::uint64_t>* copyIds)
{
    if (zqrpt::noList(*this, jobIds, "jobIds"))
        return 0;
    // The media id is narrowed to int for the procedure, so refuseWideId is consulted first and a
    // refusal returns 0 before any query runs.
    if (zqrpt::refuseWideId(*this, m_debug, "ZQMMDBInfoForRpt::getJobListByMediaId", mediaId, "media id"))
        return 0;
    GetJobListByMediaId st(nullptr);
    int rc = st.setValues(static_cast<int>(mediaId));
    if (rc == 0)
        rc = zqrpt::eachRow(st, [&](const GetJobListByMediaId_t& row) {
            // Every list that will be written gets roomForOne before any push, so the lists grow
            // together, with one entry per row in each.
            zqrpt::roomForOne(*jobIds);
            if (volumeIds != nullptr)
                zqrpt::roomForOne(*volumeIds);
            if (copyIds != nullptr)
                zqrpt::roomForOne(*copyIds);
            jobIds->push_back(row.r_jobId);
            if (volumeIds != nullptr)
                volumeIds->push_back(static_cast<std::uint64_t>(static_cast<std::int64_t>(row.r_volId)));
            if (copyIds != nullptr)
                copyIds->push_back(static_cast<std::uint64_t>(static_cast<std::int64_t>(row.r_copyId)));
        });
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getJobListByMediaId",
                                 "Error fetching job List for media [%" PRIu64 "]. Error [%s]", mediaId);
    return 1;
}

int ZQMMDBInfoForRpt::getDataSizeOnMountPath(int mediaSideId, std::int64_t& totalSize)
{
    RptGetDataSizeOnMedia st(nullptr);
    int rc = st.setValues(0, mediaSideId);
    if (rc == 0)
        rc = getOneRow(&st, false, -1, 0);
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getDataSizeOnMountPath",
                                 "Error getOneRow with mediaSideId [%d] in RptGetDataSizeOnMedia. Error[%s]",
                                 mediaSideId);
    // totalSize is written only after a successful read and keeps its old value otherwise.
    totalSize = st.getDataPtr()->totalChunkSize;
    return 1;
}

int ZQMMDBInfoForRpt::getTmPolicyName(int policyId, char* name)
{
    if (zqrpt::noList(*this, name, "name"))
        return 0;
    QWPolicy st(nullptr);
    int rc = st.setWhere("PolicyId = %d", policyId);
    if (rc == 0)
        rc = getOneRow(&st, false, -1, 0);
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getTmPolicyName",
                                 "Error getOneRow with policyId [%d] in QWPolicy. Error[%s]", policyId);
    // The copy is bounded by the PolicyName field's size, not by the caller's buffer, so name must
    // hold at least that many bytes.
    zqstrcpy(name, st.getDataPtr()->PolicyName, sizeof st.getDataPtr()->PolicyName);
    return 1;
}

int ZQMMDBInfoForRpt::getTmRuleName(int ruleId, char* name)
{
    if (zqrpt::noList(*this, name, "name"))
        return 0;
    QWRule st(nullptr);
    int rc = st.setWhere("RuleId = %d", ruleId);
    if (rc == 0)
        rc = getOneRow(&st, false, -1, 0);
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getTmRuleName",
                                 "Error getOneRow with ruleId [%d] in QWRule. Error[%s]", ruleId);
    // Same bound as the policy lookup: name must fit the whole RuleName field.
    zqstrcpy(name, st.getDataPtr()->RuleName, sizeof st.getDataPtr()->RuleName);
    return 1;
}

int ZQMMDBInfoForRpt::getDriveByJobId(std::int64_t jobId, std::string& drives, bool flag)
{
    static const char kTag[] = "ZQMMDBInfoForRpt::getDriveByJobId";
    drives.clear();
    if (zqrpt::refuseWideId(*this, m_debug, kTag, jobId, "job id"))
        return 0;
    RptGetDrivesByJob st(nullptr);
    long high = 0;
    long low = 0;
    dLongToLongDB(jobId, high, low);
    // Only the low part of the job id reaches the procedure, after refuseWideId has been
    // consulted; flag becomes 1 or 0 ahead of it.
    int rc = st.setValues(flag ? 1 : 0, static_cast<int>(low));
    if (rc == 0)
        rc = getOneRow(&st, false, -1, 0);
    // A job with no drive row is not an error: the method succeeds with drives left empty by the
    // clear above.
    if (rc == MM_DB_NO_ROW)
        return 1;
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, kTag,
                                 "Error getOneRow for job [%lld] in RptGetDrivesByJob. "
                                 "Error[%s]",
                                 static_cast<long long>(jobId));
    try {
        // Assigning the procedure's drive list can allocate; an allocation failure returns
        // zqrpt::noMemory's result instead of letting the exception escape.
        drives = st.getDataPtr()->o_driveList;
    } catch (const std::bad_alloc&) {
        return zqrpt::noMemory(*this, m_debug);
    }
    return 1;
}

int ZQMMDBInfoForRpt::getMAByJobId(std::uint32_t kelVaneId, std::int64_t jobId, std::string& names, bool)
{
    static const char kTag[] = "ZQMMDBInfoForRpt::getMAByJobId";
    names.clear();
    if (zqrpt::refuseWideId(*this, m_debug, kTag, jobId, "job id"))
        return 0;
    APP_Client st(nullptr);
    // Both ids are narrowed to int for the subquery, which selects the distinct clients recorded
    // for this kelvane and job in JMJobResourceHistory; the unnamed bool is unused.
    int rc = st.setWhere("id IN (SELECT DISTINCT ClientId FROM %s J WHERE kelvaneId = %d AND jobId = %d)",
                         "JMJobResourceHistory", static_cast<int>(kelVaneId), static_cast<int>(jobId));
    if (rc == 0)
        rc = zqrpt::eachRow(st, [&](const APP_Client_t& row) {
            // Clients with an empty name are skipped and the rest are joined with ", ": rows
            // "ma1", "" and "ma2" give "ma1, ma2".
            if (row.name[0] == '\0')
                return;
            if (!names.empty())
                names += ", ";
            names += row.name;
        });
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, kTag, "Error fetching media agents for job [%lld]. Error [%s]",
                                 static_cast<long long>(jobId));
    return 1;
}

int ZQMMDBInfoForRpt::getVolumeListByMediaId(int mediaId, std::vector<VolumeInfo>& volumes)
{
    MMS2getVolListByMediaId st(nullptr);
    int rc = st.setValues(mediaId);
    if (rc == 0)
        rc = zqrpt::eachRow(st, [&](const MMS2getVolListByMediaId_t& row) {
            VolumeInfo volume;
            // Zeroing first leaves every field not copied below, and any padding, at zero before
            // the struct is copied into the vector.
            std::memset(&volume, 0, sizeof volume);
            volume.volumeId = row.volumeId;
            zqstrcpy(volume.volumeName, row.volumeName, kVolumeNameBytes + 1);
            volume.volumeFlags = row.volumeFlags;
            volume.lastRestoreTime = row.lastRestoreTime;
            volume.lastBackupTime = row.lastBackupTime;
            volume.freeBytesMB = row.freeBytesMB;
            volumes.push_back(volume);
        });
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getVolumeListByMediaId",
                                 "Error fetching voulume IDs for media [%d]. Error [%s]", mediaId);
    return 1;
}

int ZQMMDBInfoForRpt::getVolumeListByMediaId(int mediaId, std::vector<MMVolume_t>& volumes)
{
    MMVolume st(nullptr);
    int rc = st.setWhere("MediaId = %d", mediaId);
    // Whole MMVolume rows for the medium are copied as they come, unlike the VolumeInfo overload,
    // which keeps six columns.
    if (rc == 0)
        rc = zqrpt::eachRow(st, [&](const MMVolume_t& row) { volumes.push_back(row); });
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getVolumeListByMediaId",
                                 "Error fetching voulume IDs for media [%d]. Error [%s]", mediaId);
    return 1;
}
