/*
 * Lists the media of a storage policy copy or of a job for reports, one string per medium: a disk
 * medium is shown by its mount path and any other by its barcode. Both job lookups share
 * readJobMedia. They differ only in whether media holding an index get the " (I)" mark and in the
 * wording of their failure message.
 */
#include "facades/ZQMMDBInfoForRpt.h"

#include "Db/Proc/RptGetMediaListByCopyOrJob.h"
#include "facades/reports/ZQMMDBInfoForRptCommon.h"
#include "tables/MMMiscDB.h"

// ---- media lists of copies and jobs ----

namespace {

// The text of a medium: its mount path when it is a disk medium, else its
// barcode; marked " (I)" when asked and it holds an index.
std::string mediumText(const RptGetMediaListByCopyOrJob_t& row, bool markIndex)
{
    std::string text = row.o_isMag > 0 ? row.o_mountPath : row.o_barcode;
    if (markIndex && row.o_hasIndex == 1)
        text += " (I)";
    return text;
}

} // namespace

int ZQMMDBInfoForRpt::getMediaListByAGC(int copyId, std::vector<std::string>& media)
{
    RptGetMediaListByCopyOrJob st(nullptr);
    // The copy is bound with the local kelvane and a job of 0; o_isMag below 1 picks the barcode,
    // the same choice mediumText makes.
    int rc = st.setValues(copyId, MM_LOCAL_KELVANE_ID, 0);
    if (rc == 0)
        rc = zqrpt::eachRow(st, [&](const RptGetMediaListByCopyOrJob_t& row) {
            media.push_back(row.o_isMag < 1 ? row.o_barcode : row.o_mountPath);
        });
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getMediaListByAGC",
                                 "Error fetching media list for copy [%d]. Error [%s]", copyId);
    return 1;
}

int ZQMMDBInfoForRpt::readJobMedia(std::int64_t jobId, int kelVaneId, std::vector<std::string>& media, bool markIndex,
                                   const char* tag)
{
    if (zqrpt::refuseWideId(*this, m_debug, tag, jobId, "job id"))
        return 0;
    RptGetMediaListByCopyOrJob st(nullptr);
    long high = 0;
    long low = 0;
    dLongToLongDB(jobId, high, low);
    // Copy 0 with the job's low part selects by job; only the low part is passed, after
    // refuseWideId has been consulted.
    int rc = st.setValues(0, kelVaneId, static_cast<int>(low));
    if (rc == 0)
        rc = zqrpt::eachRow(
            st, [&](const RptGetMediaListByCopyOrJob_t& row) { media.push_back(mediumText(row, markIndex)); });
    if (rc == 0)
        return 1;
    // The index-marking caller logs a message without the kelvane id.
    if (markIndex)
        return zqrpt::readFailed(*this, m_debug, st, rc, tag, "Error fetching Media List for Job [%lld]. Error [%s]",
                                 static_cast<long long>(jobId));
    return zqrpt::readFailed(*this, m_debug, st, rc, tag,
                             "Error fetching Media List for Job [%lld] APP_KelVane [%d]. Error [%s]",
                             static_cast<long long>(jobId), kelVaneId);
}

int ZQMMDBInfoForRpt::getMediaByJobId(std::int64_t jobId, int kelVaneId, std::vector<std::string>& media)
{
    return readJobMedia(jobId, kelVaneId, media, false, "ZQMMDBInfoForRpt::getMediaByJobId");
}

int ZQMMDBInfoForRpt::getPrimaryCopyMediaByJobId(std::int64_t jobId, int kelVaneId, std::vector<std::string>& media)
{
    return readJobMedia(jobId, kelVaneId, media, true, "ZQMMDBInfoForRpt::getPrimaryCopyMediaByJobId");
}
