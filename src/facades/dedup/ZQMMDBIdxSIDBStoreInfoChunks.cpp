// Where the data of a deduplication store lies: chunk validation in batches
// of 100 ids, the volumes of a store grouped by mount path, and the archive
// files of a copy with the store, mount path, volume and chunk that hold
// them.
#include "facades/indexcache/ZQMMDBIdxSIDBStoreInfoCommon.h"

#include "Db/Proc/ArchGetAFAndChunkList.h"
#include "Db/Proc/MMGetVolumesForStore.h"
#include "Db/Proc/MMValidateChunksForStore.h"
#include "facades/ZqFacadeSupport.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <new>
#include <vector>

namespace {

// Answers three store questions from database procedures and hands each answer to the caller as
// new arrays that the matching free method releases. The first is which chunk ids are valid,
// checked in batches of 100 ids per procedure call. The second is which volumes a store has,
// grouped by mount path. The third is which archive files of a copy lie on which store, mount
// path, volume and chunk. Each get method replaces an array an earlier call left in the response,
// so a response can be reused without freeing it between calls.
constexpr int kChunksPerBatch = 100;

// This is given to zqReleasePair to free the volume array of each entry in a mount path list.
void releaseMountPathVolumes(MMMountPathVolList& entry) { zqReleaseArray(entry.volumes, entry.numVolumes); }

} // namespace

// Returns one result per row the procedure gives back, in batch order. resp.numChunks is the
// number of rows returned, which need not match req.numChunks. A failed batch returns its error
// before resp is touched, so results from earlier batches are dropped.
int ZQMMDBIdxSIDBStoreInfo::getChunkStatus(MMValidateChunkListReq& req, MMValidateChunkListResp& resp)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::getChunkStatus";
    if (req.numChunks > 0 && req.chunks == nullptr) {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false);
        m_debug.Error(kTag, ":%s:%d: Failed to validate [%d] chunks of DDB[%d]: no chunk list given.", ZQ_FILE,
                      __LINE__, req.numChunks, req.storeId);
        return -1;
    }
    MMValidateChunksForStore st(nullptr);
    m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, req.jobId, -1, "Validate [%d]Chunks DDB[%d] request.", req.numChunks,
                    req.storeId);
    std::vector<MMChunkInfo> results;
    results.reserve(req.numChunks > 0 ? static_cast<std::size_t>(req.numChunks) : 0u);
    // Each batch goes to the database as its list of ids ("11 ,12 ,13"), a
    // bound text that the procedure takes apart as numbers. An id is written
    // as the 64-bit value the chunk column holds, so ids with the top bit set
    // come back as they went.
    std::string ids;
    // Example: 250 chunks run as batches [0,100), [100,200) and [200,250), and the last batch has
    // 50 ids.
    for (int start = 0; start < req.numChunks; start += kChunksPerBatch) {
        const int end = std::min(req.numChunks, start + kChunksPerBatch);
        ids.clear();
        for (int i = start; i < end; ++i) {
            char id[32];
            // The first id of a batch has no separator, so the text never starts with a comma.
            std::snprintf(id, sizeof id, i == start ? "%lld" : " ,%lld", static_cast<long long>(req.chunks[i].chunkId));
            ids += id;
        }
        // The same statement object is reused for each batch with new values.
        st.setValues(req.storeId, 0, ids.c_str());
        int rows = 0;
        int rc = 0;
        while ((rc = getNextRow(&st, &rows, -1, 0)) == 0) {
            const MMValidateChunksForStore_t& row = *st.getDataPtr();
            MMChunkInfo entry;
            entry.chunkId = static_cast<std::uint64_t>(row.o_chunkId);
            entry.isValid = row.o_isValid;
            entry.archFileId = row.o_archFileId;
            entry.copyId = row.o_copyId;
            entry.flags = static_cast<std::uint32_t>(row.o_flags);
            results.push_back(entry);
            m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, req.jobId, -1, "ChunkId[%llu] isValid[%d]",
                            static_cast<unsigned long long>(entry.chunkId), entry.isValid);
        }
        if (rc != MM_DB_NO_ROW) {
            m_debug.Error(kTag, "Error [%d, %s] occurred while executing getChunkStatus for chunks[%s]", rc,
                          st.getErrorStr(rc), ids.c_str());
            return zqFetchFailed(*this, st, rc, MM_ERR_DATABASE, false);
        }
    }
    // With 0 chunks no batch runs, and resp gets an empty array with a count of 0.
    MMChunkInfo* chunks = new (std::nothrow) MMChunkInfo[results.size()];
    if (chunks == nullptr)
        return zqNoMemory(*this, m_debug);
    std::copy(results.begin(), results.end(), chunks);
    delete[] resp.chunks; // an array of an earlier call that was not released
    resp.chunks = chunks;
    resp.numChunks = static_cast<std::uint32_t>(results.size());
    return 0;
}

void ZQMMDBIdxSIDBStoreInfo::freeGetChunkStatusResponse(MMValidateChunkListResp& resp)
{
    zqReleaseArray(resp.chunks, resp.numChunks);
    freeResponseStatus(resp.hdr);
}

// With volListFlag 0, the first row is answered in resp.volumeId and resp.mountPathId, and only
// later rows go into the mount path lists; with any other flag every row does. Example with flag 1
// and rows (mount path 5, volume 1), (3, 2), (5, 7): the list is mount path 3 with [2], then 5
// with [1, 7], since the map orders mount paths by id.
int ZQMMDBIdxSIDBStoreInfo::getVolListForStore(MMGetStoreVolsReq& req, MMGetStoreVolsResp& resp)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::getVolListForStore";
    MMGetVolumesForStore st(nullptr);
    st.setValues(req.storeId, req.volListFlag, static_cast<long long>(req.jobId), 0);
    // Volumes by mount path, each list in arrival order.
    std::map<int, std::vector<int>> volumes;
    bool anyRow = false;
    const int rc = zqReadRows(
        st,
        [&](const MMGetVolumesForStore_t& row) {
            if (req.volListFlag == 0 && !anyRow) {
                resp.volumeId = row.o_VolumeId;
                resp.mountPathId = row.o_MountPathId;
            } else {
                volumes[row.o_MountPathId].push_back(row.o_VolumeId);
            }
            anyRow = true;
        },
        [&](int code) {
            m_debug.Error(kTag, "Error [%d, %s] occurred while executing MMGetVolumesForStore", code,
                          st.getErrorStr(code));
            return zqFetchFailed(*this, st, code, MM_ERR_DATABASE, false);
        });
    if (rc != 0)
        return rc;
    m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, req.jobId, -1, "Num MPs[%d] DDB[%d] jobId[%lld] request.",
                    static_cast<int>(volumes.size()), req.storeId, static_cast<long long>(req.jobId));
    MMMountPathVolList* list = new (std::nothrow) MMMountPathVolList[volumes.size()];
    if (list == nullptr)
        return zqNoMemory(*this, m_debug);
    // Counts the entries whose volume arrays exist, so a failed allocation releases only those.
    std::uint32_t filled = 0;
    for (const auto& mountPath : volumes) {
        MMMountPathVolList& entry = list[filled];
        entry.mountPathId = mountPath.first;
        const std::vector<int>& ids = mountPath.second;
        m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, req.jobId, -1, "Num Vols[%d] on MP[%d] DDB[%d] request.",
                        static_cast<int>(ids.size()), mountPath.first, req.storeId);
        entry.volumes = new (std::nothrow) MMVolumeInfo[ids.size()];
        if (entry.volumes == nullptr) {
            zqReleasePair(filled, list, releaseMountPathVolumes);
            return zqNoMemory(*this, m_debug);
        }
        entry.numVolumes = static_cast<std::int32_t>(ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i)
            entry.volumes[i].volumeId = ids[i];
        ++filled;
    }
    // A list of an earlier call that was not released goes now.
    zqReleasePair(resp.numMountPaths, resp.mountPathVolList, releaseMountPathVolumes);
    resp.mountPathVolList = list;
    resp.numMountPaths = filled;
    return 0;
}

void ZQMMDBIdxSIDBStoreInfo::freeGetVolListForStoreResponse(MMGetStoreVolsResp& resp)
{
    zqReleasePair(resp.numMountPaths, resp.mountPathVolList, releaseMountPathVolumes);
    freeResponseStatus(resp.hdr);
}

// The response is released and zeroed first, so every failure, and a copy with no rows, returns
// with avcInfoList null and numAVCInfo 0.
int ZQMMDBIdxSIDBStoreInfo::getAVCListForSICopy(const MMGetAVCInfoListReq& req, MMGetAVCInfoListResp& resp)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::getAVCListForSICopy";
    freeGetAVCListForSICopyResponse(resp); // what an earlier answer holds, before the response is zeroed
    resp = MMGetAVCInfoListResp();
    // A negative copy id is refused before the procedure runs; 0 is passed through.
    if (req.copyId < 0) {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false);
        m_debug.Error(kTag, ":%s:%d: Failed to get AVC List For SI Copy for CopyId [%d], due to invalid arguments.",
                      ZQ_FILE, __LINE__, req.copyId);
        return -1;
    }
    ArchGetAFAndChunkList st(nullptr);
    st.setValues(req.copyId);
    std::vector<MMAVCInfo> rows;
    const int rc = zqReadRows(
        st,
        [&](const ArchGetAFAndChunkList_t& row) {
            MMAVCInfo entry;
            entry.SIDBStoreId = row.o_SIDBStoreId;
            entry.mountPathId = row.o_mountPathId;
            entry.archFileId = row.o_archFileId;
            entry.volumeId = row.o_VolumeId;
            entry.archChunkId = row.o_archChunkId;
            entry.lastAccessTime = row.o_LastAccessTime;
            rows.push_back(entry);
        },
        [&](int code) { return zqFetchFailed(*this, st, code, MM_ERR_DATABASE, false); });
    if (rc != 0)
        return rc;
    if (rows.empty())
        return 0;
    MMAVCInfo* list = new (std::nothrow) MMAVCInfo[rows.size()];
    if (list == nullptr)
        return zqNoMemory(*this, m_debug); // the count stays 0: no array to read
    std::copy(rows.begin(), rows.end(), list);
    resp.avcInfoList = list;
    resp.numAVCInfo = static_cast<std::int32_t>(rows.size());
    return 0;
}

// Releases the list with its count and then the status header. getAVCListForSICopy also calls it
// on the response it is about to fill.
void ZQMMDBIdxSIDBStoreInfo::freeGetAVCListForSICopyResponse(MMGetAVCInfoListResp& resp)
{
    zqReleaseArray(resp.avcInfoList, resp.numAVCInfo);
    freeResponseStatus(resp.hdr);
}
