#include "facades/ZQMMDBInfoForRpt.h"

#include "Db/Cursor/MMS2getMediaListByRWTimeNAGC.h"
#include "Db/Proc/GetExportMediaList.h"
#include "facades/reports/ZQMMDBInfoForRptCommon.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

// ---- export candidates ----

namespace {

constexpr std::size_t kExportLocationChars = 64;
constexpr std::size_t kExternalGuidChars = 33;

// The entry of a candidate row (mediaGroupId as given).
template <class Row> MMExportedMediaInfo exportedMedia(const Row& row, std::int32_t mediaGroupId)
{
    MMExportedMediaInfo media;
    std::memset(&media, 0, sizeof media);
    media.mediaId = row.r_mediaId;
    zqstrcpy(media.uniqueId, row.r_uniqueId);
    zqstrcpy(media.barCode, row.r_barCode);
    zqstrcpy(media.exportLocation, row.r_exportLocation, kExportLocationChars + 1);
    zqstrcpy(media.externalGUID, row.r_externalGUID, kExternalGuidChars + 1);
    media.libraryId = row.r_libraryId;
    media.mediaGroupId = mediaGroupId;
    media.mediaLocation = row.r_mediaLocation;
    media.mediaFlags = row.r_mediaFlags;
    return media;
}

int low32(std::uint64_t value) { return static_cast<int>(static_cast<std::uint32_t>(value)); }

} // namespace

int ZQMMDBInfoForRpt::getExportMediaList(std::uint64_t libraryId, std::uint64_t storagePolicyId, std::uint64_t copyId,
                                         std::uint64_t olderThan, int lastRead, int preserveActive,
                                         std::vector<MMExportedMediaInfo>* media)
{
    if (zqrpt::noList(*this, media, "media"))
        return 0;
    GetExportMediaList st(nullptr);
    st.setIsolationType(MM_ISOLATION_READ_UNCOMMITTED);
    int rc = st.setValues(low32(libraryId), low32(storagePolicyId), low32(copyId), low32(olderThan), lastRead,
                          preserveActive);
    if (rc == 0)
        rc = zqrpt::eachRow(
            st, [&](const GetExportMediaList_t& row) { media->push_back(exportedMedia(row, row.r_mediaGroupId)); });
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getExportMediaList",
                                 "Error fetching media list for [lib:%" PRIu64 ", policy:%" PRIu64 ", copy:%" PRIu64
                                 ", olderThan:%" PRIu64 ", lastRead:%d, preserveActive:%d]. Error [%s]",
                                 libraryId, storagePolicyId, copyId, olderThan, lastRead, preserveActive);
    return 1;
}

int ZQMMDBInfoForRpt::getMediaListByLibId(std::uint64_t libraryId, std::uint64_t olderThan, int lastRead,
                                          int preserveActive, std::vector<MMExportedMediaInfo>* media)
{
    return getExportMediaList(libraryId, 0, 0, olderThan, lastRead, preserveActive, media);
}

int ZQMMDBInfoForRpt::getMediaListByPolicyId(std::uint64_t libraryId, std::uint64_t storagePolicyId,
                                             std::uint64_t olderThan, int lastRead, int preserveActive,
                                             std::vector<MMExportedMediaInfo>* media)
{
    return getExportMediaList(libraryId, storagePolicyId, 0, olderThan, lastRead, preserveActive, media);
}

int ZQMMDBInfoForRpt::getMediaListByCopyId(std::uint64_t libraryId, std::uint64_t storagePolicyId, std::uint64_t copyId,
                                           std::uint64_t olderThan, int lastRead, int preserveActive,
                                           std::vector<MMExportedMediaInfo>* media)
{
    return getExportMediaList(libraryId, storagePolicyId, copyId, olderThan, lastRead, preserveActive, media);
}

int ZQMMDBInfoForRpt::getExportMediaListByCopyList(const char* copyIdList, std::uint64_t olderThan, int lastRead,
                                                   int preserveActive, std::vector<MMExportedMediaInfo>* media)
{
    if (zqrpt::noList(*this, media, "media"))
        return 0;
    // The age condition names the volumes' times, which the list keeps and
    // orders by.
    char condition[128] = "";
    if (olderThan != 0) {
        if (lastRead != 0)
            std::snprintf(condition, sizeof condition,
                          " AND (MV.LastRestoreTime < %" PRIu64 " AND MV.LastBackupTime < %" PRIu64 ") ", olderThan,
                          olderThan);
        else
            std::snprintf(condition, sizeof condition, " AND MV.LastBackupTime < %" PRIu64 " ", olderThan);
    }
    const char* list = copyIdList != nullptr ? copyIdList : "";
    MMS2getMediaListByRWTimeNAGC st(nullptr);
    st.setIsolationType(MM_ISOLATION_READ_UNCOMMITTED);
    int rc = st.setValues(list, condition, preserveActive, lastRead);
    if (rc == 0)
        rc = zqrpt::eachRow(
            st, [&](const MMS2getMediaListByRWTimeNAGC_t& row) { media->push_back(exportedMedia(row, 0)); });
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getExportMediaListByCopyList",
                                 "Error fetching media list for copy:%s, olderThan:%s, preserveActive:%d, "
                                 "lastRead:%d]. Error [%s]",
                                 list, condition, preserveActive, lastRead);
    return 1;
}
