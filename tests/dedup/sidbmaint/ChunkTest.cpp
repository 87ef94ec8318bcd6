// Where a store's data lies: chunk validation in batches of 100 ids (bound
// as a list of numbers, never SQL), the store's volumes grouped by mount
// path, the archive files and chunks of a copy.
#include "indexcache/sidbstore/SidbFixture.h"

#include "support/ZqProcRows.h"

#include "Db/Proc/MMValidateChunksForStore.h"

#include <sstream>

namespace {

// Tests a facade's chunk and volume queries against a test database. Helpers write archChunk rows
// directly and build request arrays. Each test then calls the facade, checks the allocated
// response and passes it to the matching free function, which resets the pointer and the count. A
// procedure spy records each MMValidateChunksForStore call as a pipe-joined string, which is how
// the tests see batch boundaries. Faults armed on named statements drive the failure paths, where
// the facade returns -1 and sets its error members.
class ChunkTest : public SidbTest {
protected:
    // Writes the row straight into archChunk, bypassing the facade, so each test sets the store,
    // volume and mount path of every chunk; flags and lastAccess default to 0.
    void chunk(long long id, int archFileId, int copyId, int storeId, int volumeId, int mountPathId, int flags = 0,
               int lastAccess = 0)
    {
        db->exec("INSERT INTO archChunk (id, archFileId, copyId, SIDBStoreId, volumeId, mountPathId, flags, "
                 "lastAccessTime) VALUES (" +
                 n(id) + ", " + n(archFileId) + ", " + n(copyId) + ", " + n(storeId) + ", " + n(volumeId) + ", " +
                 n(mountPathId) + ", " + n(flags) + ", " + n(lastAccess) + ")");
    }
    // Returns count entries with consecutive ids from first, so ids(3, 11) gives 11, 12 and 13;
    // the other fields stay as MMChunkInfo's constructor leaves them.
    static std::vector<MMChunkInfo> ids(int count, unsigned long long first = 1)
    {
        std::vector<MMChunkInfo> list(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            list[i].chunkId = first + static_cast<unsigned long long>(i);
        return list;
    }
    // The request points into the caller's vector without copying it, so chunks must not be
    // resized until getChunkStatus returns.
    int validate(std::vector<MMChunkInfo>& chunks, MMValidateChunkListResp& resp, int storeId = 5)
    {
        MMValidateChunkListReq req;
        req.storeId = storeId;
        req.jobId = 0x100000000LL;
        req.numChunks = static_cast<int>(chunks.size());
        // An empty vector sends nullptr with numChunks 0, which the 0-id case checks.
        req.chunks = chunks.empty() ? nullptr : chunks.data();
        return facade.getChunkStatus(req, resp);
    }
};

TEST_F(ChunkTest, ChunksAreValidatedInBatchesOfAHundredIds)
{
    struct Case {
        int chunks;
        std::vector<int> batches;
    } cases[] = {{0, {}}, {100, {100}}, {101, {100, 1}}, {250, {100, 100, 50}}};
    zqSpyOnProcedure(*db, "MMValidateChunksForStore", 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunks);
        // Cleared per case, or calls from earlier cases would be counted as batches of this one.
        zqClearProcCalls(*db);
        std::vector<MMChunkInfo> chunks = ids(c.chunks);
        MMValidateChunkListResp resp;
        ASSERT_EQ(0, validate(chunks, resp)) << facade.m_errorString;
        const std::vector<std::string> calls = zqProcCalls(*db);
        ASSERT_EQ(c.batches.size(), calls.size());
        int first = 1;
        for (std::size_t b = 0; b < calls.size(); ++b) {
            std::string list;
            // Rebuilds the id list expected for batch b with " ," between ids; for 250 ids, batch
            // two runs "101 ,102 … ,200".
            for (int id = first; id < first + c.batches[b]; ++id)
                list += (id == first ? "" : " ,") + n(id);
            EXPECT_EQ("MMValidateChunksForStore|5|0|" + list, calls[b]);
            first += c.batches[b];
        }
        // The response holds one entry per requested id across all batches, in request order.
        EXPECT_EQ(static_cast<std::uint32_t>(c.chunks), resp.numChunks);
        ASSERT_NE(nullptr, resp.chunks); // also an array without entries
        for (int i = 0; i < c.chunks; ++i)
            EXPECT_EQ(static_cast<std::uint64_t>(i + 1), resp.chunks[i].chunkId);
        // Freeing resets both members, so a later free or reuse sees an empty response.
        facade.freeGetChunkStatusResponse(resp);
        EXPECT_EQ(nullptr, resp.chunks);
        EXPECT_EQ(0u, resp.numChunks);
    }
}

TEST_F(ChunkTest, EachResultCarriesTheChunksValidityFileCopyAndFlags)
{
    chunk(11, 71, 50, 5, 9, 3, 0x4);
    chunk(13, 72, 51, 5, 9, 3, 0x8);
    chunk(12, 73, 50, 6, 9, 3); // another store's chunk
    std::vector<MMChunkInfo> chunks = ids(3, 11);
    chunks.push_back(MMChunkInfo());
    chunks.back().chunkId = 0xffffffffffffff00ULL; // top bit set: goes and comes back as it is
    // Written through a signed cast, so the column holds a negative number, yet the response must
    // report the unsigned id unchanged.
    chunk(static_cast<long long>(0xffffffffffffff00ULL), 74, 50, 5, 9, 3, 0x1);
    MMValidateChunkListResp resp;
    ASSERT_EQ(0, validate(chunks, resp)) << facade.m_errorString;
    // Chunk 12 belongs to store 6 but still gets an entry: want[1] has it invalid, with zero file,
    // copy and flags.
    ASSERT_EQ(4u, resp.numChunks); // one entry per result row
    struct Want {
        std::uint64_t id;
        int valid, archFile, copy;
        std::uint32_t flags;
    } want[] = {{11, 1, 71, 50, 4}, {12, 0, 0, 0, 0}, {13, 1, 72, 51, 8}, {0xffffffffffffff00ULL, 1, 74, 50, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(want[i].id, resp.chunks[i].chunkId);
        EXPECT_EQ(want[i].valid, resp.chunks[i].isValid);
        EXPECT_EQ(want[i].archFile, resp.chunks[i].archFileId);
        EXPECT_EQ(want[i].copy, resp.chunks[i].copyId);
        EXPECT_EQ(want[i].flags, resp.chunks[i].flags);
        // Reserved words of every entry must be zero.
        for (std::uint64_t r : resp.chunks[i].reserved)
            EXPECT_EQ(0u, r);
    }
    EXPECT_TRUE(log.contains("ChunkId[11] isValid[1]"));
    facade.freeGetChunkStatusResponse(resp);
}

TEST_F(ChunkTest, TheIdListIsNumbersOnly)
{
    // No database handle is given; SQL text is passed where the id list belongs, and getNextRow
    // must fail with a "malformed in-list" error, neither 0 nor 100, instead of running it.
    MMValidateChunksForStore st(nullptr);
    st.setValues(5, 0, "SELECT 11, 0, 0, 0, 0 UNION ALL SELECT 12, 0, 0, 0, 0");
    const int rc = getNextRow(&st, nullptr, -1, 0);
    EXPECT_NE(0, rc);
    EXPECT_NE(100, rc);
    EXPECT_NE(std::string::npos, std::string(st.getErrorStr(rc)).find("malformed in-list")) << st.getErrorStr(rc);
}

TEST_F(ChunkTest, AFailedBatchLeavesTheResponseUntouched)
{
    // 250 ids make three batches, and the expected log names ids 101 to 200, so the second batch
    // is the one that fails.
    std::vector<MMChunkInfo> chunks = ids(250);
    MMValidateChunkListResp resp;
    // A one-element stack array marks the response as already set; after the failure, pointer and
    // count must be exactly as they were.
    MMChunkInfo kept[1];
    resp.chunks = kept;
    resp.numChunks = 1;
    zqArmFault("EXEC MMValidateChunksForStore", 2, 10, "disk I/O error");
    EXPECT_EQ(-1, validate(chunks, resp));
    // A failed batch reports 259 with m_bDBError left false.
    EXPECT_EQ(259, facade.m_errorCode);
    EXPECT_FALSE(facade.m_bDBError);
    EXPECT_EQ(kept, resp.chunks);
    EXPECT_EQ(1u, resp.numChunks);
    // The line names the ids of the failing batch only.
    std::string second;
    for (int id = 101; id <= 200; ++id)
        second += (id == 101 ? "" : " ,") + n(id);
    EXPECT_TRUE(log.contains("occurred while executing getChunkStatus for chunks[" + second + "]"));
    // The first batch's ids must not appear, so only the failing batch is logged.
    EXPECT_FALSE(log.contains("chunks[1 ,"));
    // Reset so the response no longer points at the stack array.
    resp.chunks = nullptr;
}

TEST_F(ChunkTest, VolumesOfAStoreByMountPath)
{
    // Volumes 7 (mount path 3), 8 (2) and 9 (3) of store 5; volume 6 of store 6.
    chunk(1, 71, 50, 5, 7, 3);
    chunk(2, 71, 50, 5, 8, 2);
    // Chunks 3 and 4 share volume 9, which must still be listed once.
    chunk(3, 72, 50, 5, 9, 3);
    chunk(4, 72, 50, 5, 9, 3);
    chunk(5, 73, 50, 6, 6, 2);
    // single and singleMountPath are the volume reported outside the lists when the flag is 0; -1
    // means the member stays as preset.
    struct Case {
        const char* name;
        int storeId, flag;
        int single, singleMountPath;
        std::vector<std::pair<int, std::vector<int>>> lists;
    } cases[] = {
        {"list", 5, 1, -1, -1, {{2, {8}}, {3, {7, 9}}}},
        {"first volume apart", 5, 0, 7, 3, {{2, {8}}, {3, {9}}}},
        {"one volume apart", 6, 0, 6, 2, {}},
        {"no volume", 7, 1, -1, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MMGetStoreVolsReq req;
        req.storeId = c.storeId;
        req.volListFlag = c.flag;
        req.jobId = 42;
        MMGetStoreVolsResp resp;
        // Preset to -1 so the cases can tell untouched members from written ones.
        resp.volumeId = -1;
        resp.mountPathId = -1;
        ASSERT_EQ(0, facade.getVolListForStore(req, resp)) << facade.m_errorString;
        EXPECT_EQ(c.single, resp.volumeId);
        EXPECT_EQ(c.singleMountPath, resp.mountPathId);
        ASSERT_EQ(c.lists.size(), resp.numMountPaths);
        // Even with no mount paths, the array pointer is non-null.
        ASSERT_NE(nullptr, resp.mountPathVolList);
        for (std::size_t m = 0; m < c.lists.size(); ++m) {
            const MMMountPathVolList& e = resp.mountPathVolList[m];
            EXPECT_EQ(c.lists[m].first, e.mountPathId);
            EXPECT_EQ(0, e.reserved1); // no byte of an entry is left as the allocator had it
            ASSERT_EQ(static_cast<int>(c.lists[m].second.size()), e.numVolumes);
            for (std::size_t v = 0; v < c.lists[m].second.size(); ++v) {
                EXPECT_EQ(c.lists[m].second[v], e.volumes[v].volumeId);
                EXPECT_EQ(nullptr, e.volumes[v].volumeName);
            }
        }
        facade.freeGetVolListForStoreResponse(resp);
        EXPECT_EQ(nullptr, resp.mountPathVolList);
        EXPECT_EQ(0u, resp.numMountPaths);
        // A second free of an already cleared response must do no harm.
        facade.freeGetVolListForStoreResponse(resp);
    }
    // With flag 1, store 5 logs two mount paths and two volumes on mount path 3.
    EXPECT_TRUE(log.contains("Num MPs[2] DDB[5] jobId[42] request."));
    EXPECT_TRUE(log.contains("Num Vols[2] on MP[3] DDB[5] request."));

    MMGetStoreVolsReq req;
    req.storeId = 5;
    MMGetStoreVolsResp resp;
    zqArmFault("EXEC MMGetVolumesForStore", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, facade.getVolListForStore(req, resp));
    EXPECT_EQ(259, facade.m_errorCode);
    // On a failed procedure, no list is handed back.
    EXPECT_EQ(nullptr, resp.mountPathVolList);
    EXPECT_TRUE(log.contains("Error [10, "));
}

TEST_F(ChunkTest, ArchiveFilesAndChunksOfACopy)
{
    // Inserted out of order; copy 50's expected order puts file 71's chunks (21, then 0x100000000)
    // before file 72's chunk 22, and chunk 23 of copy 51 is left out.
    chunk(22, 72, 50, 5, 9, 3, 0, 1700000002);
    chunk(21, 71, 50, 5, 8, 2, 0, 1700000001);
    chunk(0x100000000LL, 71, 50, 5, 8, 2, 0, 1700000003);
    chunk(23, 73, 51, 5, 9, 3);
    MMGetAVCInfoListReq req;
    req.copyId = 50;
    MMGetAVCInfoListResp resp;
    // Preset to 7 to show that the call zeroes the whole response before filling it.
    resp.hdr.word1 = 7;
    ASSERT_EQ(0, facade.getAVCListForSICopy(req, resp)) << facade.m_errorString;
    EXPECT_EQ(0, resp.hdr.word1); // zeroed whole
    ASSERT_EQ(3, resp.numAVCInfo);
    const MMAVCInfo& a = resp.avcInfoList[0];
    EXPECT_EQ(5, a.SIDBStoreId);
    EXPECT_EQ(2, a.mountPathId);
    EXPECT_EQ(71, a.archFileId);
    EXPECT_EQ(8, a.volumeId);
    EXPECT_EQ(21, a.archChunkId);
    EXPECT_EQ(1700000001, a.lastAccessTime);
    EXPECT_EQ(0x100000000LL, resp.avcInfoList[1].archChunkId);
    EXPECT_EQ(72, resp.avcInfoList[2].archFileId);
    facade.freeGetAVCListForSICopyResponse(resp);
    EXPECT_EQ(nullptr, resp.avcInfoList);
    EXPECT_EQ(0, resp.numAVCInfo);

    req.copyId = 0; // accepted, nothing there
    ASSERT_EQ(0, facade.getAVCListForSICopy(req, resp));
    EXPECT_EQ(0, resp.numAVCInfo);
    EXPECT_EQ(nullptr, resp.avcInfoList);

    // Reset so the 103 checked below can only come from this call.
    facade.m_errorCode = 0;
    req.copyId = -1;
    // Preset to 3 to show that a refused copy id still resets the count.
    resp.numAVCInfo = 3;
    EXPECT_EQ(-1, facade.getAVCListForSICopy(req, resp));
    EXPECT_EQ(0, resp.numAVCInfo);
    EXPECT_EQ(103, facade.m_errorCode); // a refusal says what it refused
    EXPECT_NE('\0', facade.m_errorString[0]);
    EXPECT_FALSE(facade.m_bDBError);
    EXPECT_TRUE(log.contains("Failed to get AVC List For SI Copy for CopyId [-1], due to invalid arguments."));

    req.copyId = 50;
    // A failed query returns -1, with an empty list and 259.
    zqArmFault("EXEC archGetAFAndChunkList", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, facade.getAVCListForSICopy(req, resp));
    EXPECT_EQ(259, facade.m_errorCode);
    EXPECT_EQ(0, resp.numAVCInfo);
    EXPECT_EQ(nullptr, resp.avcInfoList);
}

} // namespace
