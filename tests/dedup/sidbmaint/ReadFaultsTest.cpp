// The deduplication maintenance reads under a failing statement and a failing
// allocation: the properties of a backup stream (and their copy and archive
// file reads), the snapshot time and log sequence, the chunk, volume and
// archive file lists, the silo reads and the bad chunk and recopy lists each
// fail with a code and a text (a busy database told by the flag and
// getDBError()), never answer 0 after a fault, hand out no count above the
// entries there and leak nothing. A response used again after a failure that
// left a header error text loses nothing to the leak checker.
#include "indexcache/sidbstore/SidbFixture.h"

#include "support/ZqReadSweep.h"

#include <list>
#include <string>

namespace {

// Each test hands fill() and a read to zqSweepRead. Every read builds its own
// ZQMMDBIdxSIDBStoreInfo and response, checks only what must hold in any outcome or the values of
// a success, passes rc and the object to ZqReadSeen::take, and frees the response last.
class MaintReadFaultsTest : public SidbTest {
protected:
    // Store 5 of copy 50 with a partition; job 700 of subclient 30 with
    // archive files in the store (one of the job's own), a usable mount path
    // of the copy, a silo volume, chunks, bad chunks, files to recopy and a
    // log sequence item of the job.
    void fill()
    {
        basics();
        // Store 5 is the store that every request below names.
        storeWithPartitions(5, 1);
        db->exec("INSERT INTO JMJobInfo (jobId, kelVaneId, opType) VALUES (700, 2, 4)");
        db->exec("INSERT INTO APP_Application (id, clientId, dataArchGrpID, subclientName) VALUES (30, 10, 1, 'sc')");
        // Only file 82 is of job 700. The listing by application expects 81 and 83, the two that
        // are not.
        for (int id : {81, 82, 83}) {
            db->exec("INSERT INTO archFile (id, appId, jobId, kelVaneId) VALUES (" + n(id) + ", 30, " +
                     n(id == 82 ? 700 : 699) + ", 2)");
            db->exec("INSERT INTO archFileCopyDedup (archFileId, copyId, SIDBStoreId) VALUES (" + n(id) + ", 50, 5)");
        }
        // The pool, drive pool and data path tie copy 50 to host 10 and library 50, whose mount
        // path 3 is enabled and online.
        db->exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (50, 50)");
        db->exec("INSERT INTO MMDrivePool (drivePoolId, masterPoolId) VALUES (50, 50)");
        db->exec("INSERT INTO MMDataPath (copyId, drivePoolId, hostClientId) VALUES (50, 50, 10)");
        db->exec("INSERT INTO MMMountPath (MountPathId, LibraryId, IsEnabled, IsOffline, OrigCCMountPathId) VALUES "
                 "(3, 50, 1, 0, 0)");
        // Silo volume 100 sits on mount path 3 of store 5; it is the volume that getSiloVolInfo
        // asks for.
        db->exec("INSERT INTO MMSiloVolume (VolumeId, KelVaneId, MountPathId, SIDBStoreId, CopyId, SiloStatus, "
                 "MigrateStartTime, MigrateEndTime) VALUES (100, 2, 3, 5, 50, 1, 1700000000, 1700003600)");
        // Chunks 21 and 22 lie on volumes 8 and 9 (id minus 13), both on mount path 3 of store 5.
        for (int id : {21, 22})
            db->exec("INSERT INTO archChunk (id, archFileId, copyId, SIDBStoreId, volumeId, mountPathId, flags, "
                     "lastAccessTime) VALUES (" +
                     n(id) + ", 81, 50, 5, " + n(id - 13) + ", 3, 0, 0)");
        // Two bad chunks and two files to recopy for store 5 and copy 50 give the counts of 2 that
        // the bad chunk and recopy reads expect.
        db->exec("INSERT INTO MMBadChunk (SIDBStoreId, chunkId, chunkCCId, mountPathId, volumeId, reportTime, flags, "
                 "archFileId, copyId) VALUES (5, 30, 2, 3, 9, 100, 1, 81, 50), (5, 10, 2, 3, 8, 200, 2, 81, 50)");
        db->exec("INSERT INTO archFileToRecopy (archFileId, copyId, jobId, appId, kelVaneId, markTime, recopyState) "
                 "VALUES (81, 50, 700, 30, 2, 100, 6), (83, 50, 700, 30, 2, 200, 6)");
        // The job's log sequence item 'seq-9' is what getDDBSnapLogSeq returns for job 700 on
        // success.
        db->exec("INSERT INTO JMMisc (jobId, kelvaneId, itemType, attribute, intData, data) VALUES "
                 "(700, 2, 73, 0, 0, 'seq-9')");
    }
    // The stream is named by copy 50, application 30, job 700 and store 5, and is built afresh for
    // each call.
    static MMIdxSIDBPropertiesReq streamRequest()
    {
        MMIdxSIDBPropertiesReq req;
        req.copyId = 50;
        req.appId = 30;
        req.jobId = 700;
        req.SIDBStoreId = 5;
        return req;
    }
    void sweep(const char* name, const std::function<ZqReadSeen()>& read)
    {
        // SCOPED_TRACE tags every failed expectation inside the sweep with the read's name.
        SCOPED_TRACE(name);
        zqSweepRead(
            db, [&] { fill(); }, read);
    }
};

TEST_F(MaintReadFaultsTest, PropertiesOfABackupStream)
{
    sweep("getDedupInfo", [] {
        ZqReadSeen seen;
        ZQMMDBIdxSIDBStoreInfo f;
        MMIdxSIDBPropertiesResp resp;
        const int rc = f.getDedupInfo(streamRequest(), resp);
        // Checked whatever rc is: a nonzero count never comes without its array.
        EXPECT_TRUE(resp.numAFileIds == 0 || resp.aFileIds != nullptr);
        if (rc == 0) {
            EXPECT_EQ(5, resp.storeInfo.SIDBStoreId);
            EXPECT_STREQ("ma10.example", resp.storeInfo.hostInfo.hostName);
            EXPECT_EQ(2, resp.numAFileIds);
            EXPECT_EQ(1u, resp.mountPathFlags);
        }
        // take records the outcome before the response is freed, and the free runs on success and
        // failure alike.
        seen.take(rc, f);
        f.freeGetDedupInfoResponse(resp);
        return seen;
    });
    sweep("getCopyProperties", [] {
        ZqReadSeen seen;
        ZQMMDBIdxSIDBStoreInfo f;
        ArchGroupCopy_t copy;
        const int rc = f.getCopyProperties(streamRequest(), copy);
        if (rc == 0) {
            EXPECT_EQ(50, copy.id);
        }
        seen.take(rc, f);
        return seen;
    });
    sweep("listAFileidByAppId", [] {
        ZqReadSeen seen;
        ZQMMDBIdxSIDBStoreInfo f;
        std::list<std::int32_t> ids;
        // flags starts at -1, so on success the check of 1 shows the read wrote it.
        int flags = -1;
        const int rc = f.listAFileidByAppId(streamRequest(), ids, flags);
        if (rc == 0) {
            EXPECT_EQ((std::list<std::int32_t> {81, 83}), ids);
            EXPECT_EQ(1, flags);
        }
        seen.take(rc, f);
        return seen;
    });
    sweep("isObjectLevelDedupConfiguredForHost", [] {
        ZqReadSeen seen;
        ZQMMDBIdxSIDBStoreInfo f;
        // configured starts true, so only a written false passes on success.
        bool configured = true;
        const int rc = f.isObjectLevelDedupConfiguredForHost(10, configured, nullptr);
        if (rc == 0) {
            EXPECT_FALSE(configured);
        }
        seen.take(rc, f);
        return seen;
    });
}

TEST_F(MaintReadFaultsTest, SnapshotTimeAndLogSequence)
{
    sweep("getSIDBLastSnapTime", [] {
        ZqReadSeen seen;
        ZQMMDBIdxSIDBStoreInfo f;
        MMGetSIDBLastSnapTimeReq req;
        req.SIDBStoreId = 5;
        MMGetSIDBLastSnapTimeResp resp;
        const int rc = f.getSIDBLastSnapTime(req, resp);
        // After a failure snapTime is 0, not a partial value; a success reads 1660000000 from the
        // fixture's store.
        EXPECT_EQ(rc == 0 ? 1660000000 : 0, resp.snapTime);
        seen.take(rc, f);
        f.freeGetSIDBLastSnapTimeResponse(resp);
        return seen;
    });
    sweep("getDDBSnapLogSeq", [] {
        ZqReadSeen seen;
        ZQMMDBIdxSIDBStoreInfo f;
        // A failure leaves the caller's string as it was, so "before" must survive.
        std::string logSeq = "before";
        const int rc = f.getDDBSnapLogSeq(700, 2, logSeq, nullptr);
        EXPECT_EQ(rc == 0 ? "seq-9" : "before", logSeq);
        seen.take(rc, f);
        return seen;
    });
}

TEST_F(MaintReadFaultsTest, ChunkVolumeAndArchiveFileLists)
{
    sweep("getChunkStatus", [] {
        ZqReadSeen seen;
        ZQMMDBIdxSIDBStoreInfo f;
        // The vector owns the array the request points at. Chunk 99 has no row yet is still
        // answered, so three entries come back.
        std::vector<MMChunkInfo> chunks(3);
        chunks[0].chunkId = 21;
        chunks[1].chunkId = 22;
        chunks[2].chunkId = 99;
        MMValidateChunkListReq req;
        req.storeId = 5;
        req.numChunks = 3;
        req.chunks = chunks.data();
        MMValidateChunkListResp resp;
        const int rc = f.getChunkStatus(req, resp);
        EXPECT_TRUE(resp.numChunks == 0 || resp.chunks != nullptr);
        if (rc == 0) {
            EXPECT_EQ(3u, resp.numChunks); // 99 as not valid
        }
        seen.take(rc, f);
        f.freeGetChunkStatusResponse(resp);
        return seen;
    });
    sweep("getVolListForStore", [] {
        ZqReadSeen seen;
        ZQMMDBIdxSIDBStoreInfo f;
        MMGetStoreVolsReq req;
        req.storeId = 5;
        req.volListFlag = 1;
        MMGetStoreVolsResp resp;
        const int rc = f.getVolListForStore(req, resp);
        EXPECT_TRUE(resp.numMountPaths == 0 || resp.mountPathVolList != nullptr);
        if (rc == 0) {
            // One mount path carrying the two volumes.
            EXPECT_EQ(1u, resp.numMountPaths);
            EXPECT_EQ(2, resp.mountPathVolList[0].numVolumes);
        }
        seen.take(rc, f);
        f.freeGetVolListForStoreResponse(resp);
        return seen;
    });
    sweep("getAVCListForSICopy", [] {
        ZqReadSeen seen;
        ZQMMDBIdxSIDBStoreInfo f;
        MMGetAVCInfoListReq req;
        req.copyId = 50;
        MMGetAVCInfoListResp resp;
        const int rc = f.getAVCListForSICopy(req, resp);
        EXPECT_TRUE(resp.numAVCInfo == 0 || resp.avcInfoList != nullptr);
        // A failure leaves the count at 0 rather than a partial list.
        EXPECT_EQ(rc == 0 ? 2 : 0, resp.numAVCInfo);
        seen.take(rc, f);
        f.freeGetAVCListForSICopyResponse(resp);
        return seen;
    });
}

TEST_F(MaintReadFaultsTest, SiloBadChunkAndRecopyReads)
{
    sweep("getSiloVolInfo", [] {
        ZqReadSeen seen;
        ZQMMDBIdxSIDBStoreInfo f;
        MMGetSiloVolInfoResp resp;
        const int rc = f.getSiloVolInfo(resp, 100, 2, 3);
        EXPECT_EQ(rc == 0 ? 100 : 0, resp.volumeId);
        seen.take(rc, f);
        f.freeGetSiloVolInfoResponse(resp);
        return seen;
    });
    sweep("mangleSiloSourcePathIfMigrated", [] {
        ZqReadSeen seen;
        ZQMMDBIdxSIDBStoreInfo f;
        std::string path = "/vol/SILO_5/MPATHID_3/V_100";
        const int rc = f.mangleSiloSourcePathIfMigrated(path);
        // The path is expected unchanged whether the read succeeds or fails.
        EXPECT_EQ("/vol/SILO_5/MPATHID_3/V_100", path);
        seen.take(rc, f);
        return seen;
    });
    sweep("getMigratedSiloVolumes", [] {
        ZqReadSeen seen;
        ZQMMDBIdxSIDBStoreInfo f;
        MMGetMigratedSiloVolumesResp resp;
        const int rc = f.getMigratedSiloVolumes(resp, 3);
        // Only the pairing of count and array is checked here, with no expected count.
        EXPECT_TRUE(resp.numEntries == 0 || resp.entries != nullptr);
        seen.take(rc, f);
        f.freeMigratedSiloVolumesResponse(resp);
        return seen;
    });
    sweep("getBadChunkInfoListForStore", [] {
        ZqReadSeen seen;
        ZQMMDBIdxSIDBStoreInfo f;
        MMGetBadChunkInfoV2Req req;
        req.SIDBStoreId = 5;
        MMGetBadChunkInfoResp resp;
        const int rc = f.getBadChunkInfoListForStore(req, resp);
        EXPECT_TRUE(resp.numEntries == 0 || resp.entries != nullptr);
        EXPECT_EQ(rc == 0 ? 2 : 0, resp.numEntries);
        seen.take(rc, f);
        f.freeGetBadChunkInfoList(resp);
        return seen;
    });
    sweep("getAFsToRecopyForCopy", [] {
        ZqReadSeen seen;
        ZQMMDBIdxSIDBStoreInfo f;
        MMGetArchFilesToRecopyReq req;
        req.copyId = 50;
        MMGetArchFilesToRecopyResp resp;
        const int rc = f.getAFsToRecopyForCopy(req, resp);
        EXPECT_TRUE(resp.numEntries == 0 || resp.entries != nullptr);
        if (rc == 0) {
            EXPECT_EQ(2, resp.numEntries);
            EXPECT_EQ(1u, resp.mountPathFlags);
        }
        seen.take(rc, f);
        f.freeGetAFsToRecopyList(resp);
        return seen;
    });
}

// Each response is given a tracked error text first; the read must release it and leave the header
// null.
TEST_F(MaintReadFaultsTest, AResponseUsedAgainKeepsNoEarlierErrorText)
{
    // Each of these reads zeroes its response first: the header's error text
    // that an earlier answer left (and the silo record's GUID, the chunk
    // list) is released before, so the leak checker finds nothing.
    fill();
    MMSetSIDBLastSnapTimeReq setReq;
    setReq.SIDBStoreId = 5;
    setReq.snapTime = 1670000000;
    MMSetSIDBLastSnapTimeResp setResp;
    // zqOwnedTextForTest hands out text that the leak checker tracks, as an earlier failure would
    // leave it.
    setResp.hdr.errorString = zqOwnedTextForTest("earlier failure");
    ASSERT_EQ(0, facade.setSIDBLastSnapTime(setReq, setResp)) << facade.m_errorString;
    EXPECT_EQ(nullptr, setResp.hdr.errorString);

    MMGetSIDBLastSnapTimeReq getReq;
    getReq.SIDBStoreId = 5;
    MMGetSIDBLastSnapTimeResp getResp;
    getResp.hdr.errorString = zqOwnedTextForTest("earlier failure");
    ASSERT_EQ(0, facade.getSIDBLastSnapTime(getReq, getResp)) << facade.m_errorString;
    // The time set just before comes back.
    EXPECT_EQ(1670000000, getResp.snapTime);
    EXPECT_EQ(nullptr, getResp.hdr.errorString);
    getResp.hdr.errorString = zqOwnedTextForTest("earlier failure");
    // Store 99 has no row, so the call fails, yet the earlier header text is released and none is
    // set in its place.
    getReq.SIDBStoreId = 99; // no such store: fails after the reset
    EXPECT_EQ(-1, facade.getSIDBLastSnapTime(getReq, getResp));
    EXPECT_EQ(nullptr, getResp.hdr.errorString);

    MMGetAVCInfoListReq avcReq;
    avcReq.copyId = 50;
    MMGetAVCInfoListResp avcResp;
    ASSERT_EQ(0, facade.getAVCListForSICopy(avcReq, avcResp));
    avcResp.hdr.errorString = zqOwnedTextForTest("earlier failure");
    // The second call on the same response releases the first list too, so the count is 2, not 4.
    ASSERT_EQ(0, facade.getAVCListForSICopy(avcReq, avcResp)); // the earlier list goes too
    EXPECT_EQ(2, avcResp.numAVCInfo);
    EXPECT_EQ(nullptr, avcResp.hdr.errorString);
    facade.freeGetAVCListForSICopyResponse(avcResp);

    MMGetSiloVolInfoResp siloResp;
    ASSERT_EQ(0, facade.getSiloVolInfo(siloResp, 100, 2, 3)) << facade.m_errorString;
    siloResp.hdr.errorString = zqOwnedTextForTest("earlier failure");
    // The earlier GUID is released and a new one is set, so ccGUID is not null.
    ASSERT_EQ(0, facade.getSiloVolInfo(siloResp, 100, 2, 3)); // the earlier GUID goes too
    EXPECT_EQ(nullptr, siloResp.hdr.errorString);
    EXPECT_NE(nullptr, siloResp.ccGUID);
    facade.freeGetSiloVolInfoResponse(siloResp);

    MMRecallSiloVolResp recallResp;
    recallResp.hdr.errorString = zqOwnedTextForTest("earlier failure");
    // Volume 0 is refused with -1 and code 103, and the old header text is still released.
    EXPECT_EQ(-1, facade.getSiloVolRecallInfo(recallResp, 0, 2, 3, "/vol/SILO_5/MPATHID_3/V_100", nullptr));
    EXPECT_EQ(nullptr, recallResp.hdr.errorString);
    EXPECT_EQ(103, facade.m_errorCode);
}

} // namespace
