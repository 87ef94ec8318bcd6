/*
 * Lists the media that are candidates for export through one of two reads. One is a procedure
 * filtered by library, storage policy, copy and age; the other is a cursor over a copy id list,
 * with an age condition written as SQL text. Both read their rows packed with only the columns an
 * entry takes. readCandidates then makes room in the caller's vector once and appends an
 * MMExportedMediaInfo per row, keeping the rows read before a failure. The by-library, by-policy
 * and by-copy forms call getExportMediaList with 0 for the ids they do not give.
 */
#include "facades/ZQMMDBInfoForRpt.h"

#include "Db/Cursor/MMS2getMediaListByRWTimeNAGC.h"
#include "Db/Proc/GetExportMediaList.h"
#include "facades/reports/ZQMMDBInfoForRptCommon.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

// ---- export candidates ----

namespace {

// The copies take at most 64 and 33 characters; the +1 below is the terminator.
constexpr std::size_t kExportLocationChars = 64;
constexpr std::size_t kExternalGuidChars = 33;

// The entry of a candidate row (mediaGroupId as given).
template <class Row> MMExportedMediaInfo exportedMedia(const Row& row, std::int32_t mediaGroupId)
{
    MMExportedMediaInfo media;
    // Zeroing first leaves every byte not set below at zero, including the padding and the tails
    // of texts.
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

// Keeps the low 32 bits as an int; for example, 4294967301 (2^32 + 5) gives 5.
int low32(std::uint64_t value) { return static_cast<int>(static_cast<std::uint32_t>(value)); }

// What an entry takes of a candidate row of either list.
const MMColumns& candidateColumns()
{
    // Candidate rows of the procedure, which carry r_mediaGroupId. The cursor's columns below do
    // not, and its entries get group 0.
    static const MMColumns columns(zqRowLayout(static_cast<const GetExportMediaList_t*>(nullptr)),
                                   {"r_mediaId", "r_uniqueId", "r_barCode", "r_libraryId", "r_mediaGroupId",
                                    "r_exportLocation", "r_mediaLocation", "r_externalGUID", "r_mediaFlags"});
    return columns;
}

const MMColumns& candidateByCopyColumns()
{
    static const MMColumns columns(zqRowLayout(static_cast<const MMS2getMediaListByRWTimeNAGC_t*>(nullptr)),
                                   {"r_mediaId", "r_uniqueId", "r_barCode", "r_libraryId", "r_exportLocation",
                                    "r_mediaLocation", "r_externalGUID", "r_mediaFlags"});
    return columns;
}

// The candidate rows of st, packed, then appended to media at once (entry
// mediaGroupId: groupOf(row)). The rows read before a failed read are
// appended too. 0 or the failing read's code (eachRow).
template <class Row, class Statement, class GroupOf>
int readCandidates(Statement& st, const MMColumns& columns, std::vector<MMExportedMediaInfo>& media, GroupOf groupOf)
{
    MMPackedRows<Row> rows(columns);
    // The rc of the read is kept while the rows packed before a failure are still appended.
    int rc = zqrpt::packRows(st, rows);
    try {
        // Only this reserve can throw; after it, the push_backs of the plain entries fit the room
        // made.
        zqrpt::roomFor(media, static_cast<std::size_t>(rows.size()));
        Row row;
        for (int i = 0; i < rows.size(); ++i) {
            rows.get(i, row);
            media.push_back(exportedMedia(row, groupOf(row)));
        }
    } catch (const std::bad_alloc&) {
        rc = zqrpt::kNoMemory;
    }
    return rc;
}

} // namespace

int ZQMMDBInfoForRpt::getExportMediaList(std::uint64_t libraryId, std::uint64_t storagePolicyId, std::uint64_t copyId,
                                         std::uint64_t olderThan, int lastRead, int preserveActive,
                                         std::vector<MMExportedMediaInfo>* media)
{
    static const char kTag[] = "ZQMMDBInfoForRpt::getExportMediaList";
    if (zqrpt::noList(*this, media, "media"))
        return 0;
    // The ids arrive as 64 bits but bind as int; the first one that does not fit is refused with
    // 103, and no read is made.
    if (zqrpt::refuseWideId(*this, m_debug, kTag, libraryId, "library id") ||
        zqrpt::refuseWideId(*this, m_debug, kTag, storagePolicyId, "storage policy id") ||
        zqrpt::refuseWideId(*this, m_debug, kTag, copyId, "copy id"))
        return 0;
    GetExportMediaList st(nullptr);
    // The time is bound by its low 32 bits, as the procedure takes it.
    int rc = st.setValues(static_cast<int>(libraryId), static_cast<int>(storagePolicyId), static_cast<int>(copyId),
                          low32(olderThan), lastRead, preserveActive);
    // Entries keep the media group of their own row.
    if (rc == 0)
        rc = readCandidates<GetExportMediaList_t>(st, candidateColumns(), *media,
                                                  [](const GetExportMediaList_t& row) { return row.r_mediaGroupId; });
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
    // An olderThan of 0 leaves the condition empty, so age does not filter. With lastRead set,
    // both the restore time and the backup time must be older; for example, 1000 gives " AND
    // (MV.LastRestoreTime < 1000 AND MV.LastBackupTime < 1000) ". Even with 20-digit numbers it is
    // under 100 characters, so it fits the 128-byte buffer.
    if (olderThan != 0) {
        if (lastRead != 0)
            std::snprintf(condition, sizeof condition,
                          " AND (MV.LastRestoreTime < %" PRIu64 " AND MV.LastBackupTime < %" PRIu64 ") ", olderThan,
                          olderThan);
        else
            std::snprintf(condition, sizeof condition, " AND MV.LastBackupTime < %" PRIu64 " ", olderThan);
    }
    // A null copy id list is passed as an empty text.
    const char* list = copyIdList != nullptr ? copyIdList : "";
    MMS2getMediaListByRWTimeNAGC st(nullptr);
    int rc = st.setValues(list, condition, preserveActive, lastRead);
    if (rc == 0)
        rc = readCandidates<MMS2getMediaListByRWTimeNAGC_t>(st, candidateByCopyColumns(), *media,
                                                            [](const MMS2getMediaListByRWTimeNAGC_t&) { return 0; });
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getExportMediaListByCopyList",
                                 "Error fetching media list for copy:%s, olderThan:%s, preserveActive:%d, "
                                 "lastRead:%d]. Error [%s]",
                                 list, condition, preserveActive, lastRead);
    return 1;
}
