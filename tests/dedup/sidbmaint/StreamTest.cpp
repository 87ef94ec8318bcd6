// Deduplication properties of a backup stream: its store (by stream reader
// or by copy), the subclient's archive files in it, the copy (the default
// copy for jobs of operation type 14), the client cache state, the online
// mark; the mount path flag rule; object-level deduplication of a host.
#include "indexcache/sidbstore/SidbFixture.h"

#include "support/ZqStaleFailure.h"

namespace {

// Store 5 has one partition and copy 50 writes into it, for job 700 of type 4. Subclient 30 of
// policy 1 has files 81 to 83 on copy 50 and store 5, beside 84 of subclient 31 and 85 on copy 51,
// so only 81 and 83 qualify, because 82 is job 700's own.
class StreamTest : public SidbTest {
protected:
    void SetUp() override
    {
        SidbTest::SetUp();
        basics();
        storeWithPartitions(5, 1); // copy 50 writes into store 5
        db->exec("UPDATE archGroupCopy SET dedupeFlags = 1 WHERE id = 50");
        job(700, 4);
        subclient(30, 1);
        archFile(81, 30, 699, 50, 5);
        archFile(82, 30, 700, 50, 5); // written by the stream's own job
        archFile(83, 30, 698, 50, 5);
        archFile(84, 31, 698, 50, 5); // another subclient
        archFile(85, 30, 698, 51, 5); // another copy
    }
    // Adds a job row on kelvane 2 with the given operation type.
    void job(int jobId, int opType)
    {
        db->exec("INSERT INTO JMJobInfo (jobId, kelVaneId, opType) VALUES (" + n(jobId) + ", 2, " + n(opType) + ")");
    }
    void subclient(int id, int dataPolicy)
    {
        db->exec("INSERT INTO APP_Application (id, clientId, dataArchGrpID, subclientName) VALUES (" + n(id) +
                 ", 10, " + n(dataPolicy) + ", 'sc')");
    }
    void archFile(int id, int appId, int jobId, int copyId, int storeId)
    {
        db->exec("INSERT INTO archFile (id, appId, jobId) VALUES (" + n(id) + ", " + n(appId) + ", " + n(jobId) + ")");
        db->exec("INSERT INTO archFileCopyDedup (archFileId, copyId, SIDBStoreId) VALUES (" + n(id) + ", " + n(copyId) +
                 ", " + n(storeId) + ")");
    }
    // The copy's data path to a library (ids taken from the copy's) and a
    // mount path of that library.
    void dataPath(int copyId)
    {
        // Pool ids equal the copy id, so the library id is the copy id too, and mountPath rows
        // with that LibraryId belong to this copy.
        db->exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (" + n(copyId) + ", " + n(copyId) + ")");
        db->exec("INSERT INTO MMDrivePool (drivePoolId, masterPoolId) VALUES (" + n(copyId) + ", " + n(copyId) + ")");
        db->exec("INSERT INTO MMDataPath (copyId, drivePoolId, hostClientId) VALUES (" + n(copyId) + ", " + n(copyId) +
                 ", 10)");
    }
    void mountPath(int id, int copyId, int enabled, int offline)
    {
        db->exec("INSERT INTO MMMountPath (MountPathId, LibraryId, IsEnabled, IsOffline) VALUES (" + n(id) + ", " +
                 n(copyId) + ", " + n(enabled) + ", " + n(offline) + ")");
    }
    // A request from job 700 for subclient 30 on copy 50 and store 5.
    MMIdxSIDBPropertiesReq request()
    {
        MMIdxSIDBPropertiesReq req;
        req.copyId = 50;
        req.appId = 30;
        req.jobId = 700;
        req.SIDBStoreId = 5;
        return req;
    }
};

TEST_F(StreamTest, StreamLearnsItsStoreArchiveFilesCopyAndCacheState)
{
    // Marks subclient 30's client cache as dirty; the response reports this as 1.
    db->exec(
        "INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal) VALUES (30, 'Client Cache DB Dirty', '1')");
    // 0x40000000 carries into storeInfo.dedupeFlags. Bit 29 (0x20000000) is clear, so
    // copyDedupeBit29Clear is 1.
    db->exec("UPDATE archGroupCopy SET dedupeFlags = 1 | 0x40000000, maxCacheDBSizeMB = 2048 WHERE id = 50");
    MMIdxSIDBPropertiesResp resp;
    // Preset fields that the call must leave as the caller set them.
    std::strcpy(resp.storeInfo.SIDBStoreName, "caller's");
    resp.storeInfo.numAFsForSecondaryFile = 9;
    ASSERT_EQ(0, facade.getDedupInfo(request(), resp)) << facade.m_errorString;
    EXPECT_EQ(5, resp.storeInfo.SIDBStoreId);
    EXPECT_STREQ("caller's", resp.storeInfo.SIDBStoreName); // kept
    EXPECT_EQ(9, resp.storeInfo.numAFsForSecondaryFile);    // kept
    EXPECT_EQ(0, resp.storeInfo.hostInfo.maAttribute);      // kept
    EXPECT_STREQ("ma10.example", resp.storeInfo.hostInfo.hostName);
    EXPECT_EQ(50, resp.storeInfo.copyId2);
    // Only 81 and 83: 82 is written by job 700 itself, 84 belongs to another subclient and 85 to
    // another copy.
    ASSERT_EQ(2, resp.numAFileIds);
    EXPECT_EQ(81, resp.aFileIds[0]);
    EXPECT_EQ(83, resp.aFileIds[1]);
    EXPECT_EQ(1, resp.isClientCacheDBDirty);
    EXPECT_EQ(1, resp.copyDedupeBit29Clear);
    EXPECT_EQ(2048, resp.maxCacheDBSizeMB);
    EXPECT_EQ(1u, resp.mountPathFlags); // no mount path at all
    // The only partition is usable: the online mark joins the copy's flags.
    EXPECT_EQ(1 | 0x40000000 | 0x100000, resp.storeInfo.dedupeFlags);
    // The free releases the id array, zeroes the count and clears the password; the test then
    // frees the emptied response a second time.
    facade.freeGetDedupInfoResponse(resp);
    EXPECT_EQ(nullptr, resp.aFileIds);
    EXPECT_EQ(0, resp.numAFileIds);
    EXPECT_EQ('\0', resp.storeInfo.idxAccessInfo.password[0]);
    facade.freeGetDedupInfoResponse(resp);
}

TEST_F(StreamTest, StoreOfAStreamReaderAndTheCopyFlags)
{
    storeWithPartitions(40, 1);
    // Status 1 marks store 40's partition as not online, so the answer carries no 0x100000 mark.
    db->exec("UPDATE IdxSIDBSubStore SET Status = 1 WHERE SIDBStoreId = 40"); // not online
    db->exec("INSERT INTO ArchJobStreamStatus (JobId, StreamReaderId, DestCopyId, destSIDBStoreId) VALUES "
             "(700, 3, 50, 40)");
    // 0x60000000 includes bit 29, so copyDedupeBit29Clear is 0.
    db->exec("UPDATE archGroupCopy SET dedupeFlags = 0x60000000, maxCacheDBSizeMB = 2048 WHERE id = 50");
    MMIdxSIDBPropertiesReq req = request();
    req.streamReaderId = 3;
    req.SIDBStoreId = 40; // names the archive files' store, never the stream's
    MMIdxSIDBPropertiesResp resp;
    ASSERT_EQ(0, facade.getDedupInfo(req, resp)) << facade.m_errorString;
    EXPECT_EQ(40, resp.storeInfo.SIDBStoreId);
    EXPECT_EQ(0x60000000, resp.storeInfo.dedupeFlags & ~0x100000); // the copy's flags, as read
    EXPECT_EQ(0, resp.storeInfo.dedupeFlags & 0x100000);           // a corrupted partition: no mark
    EXPECT_EQ(0, resp.copyDedupeBit29Clear);
    EXPECT_EQ(2048, resp.maxCacheDBSizeMB);
    EXPECT_EQ(0, resp.numAFileIds); // none of the subclient's files in store 40
    EXPECT_EQ(nullptr, resp.aFileIds);
    facade.freeGetDedupInfoResponse(resp);

    // No row exists for reader 4, so the call gives -1, 259 and a log line naming the job and the
    // reader.
    req.streamReaderId = 4; // no such stream
    EXPECT_EQ(-1, facade.getDedupInfo(req, resp));
    EXPECT_EQ(259, facade.m_errorCode);
    EXPECT_TRUE(log.contains("Failed to get SIDBStoreId for jobId [700] streamReaderid [4]"));
}

TEST_F(StreamTest, JobsOfOperationType14UseTheDefaultCopyOfTheirSubclient)
{
    // Policy 1's default copy becomes 60, on store 5 with flags 0x20000000.
    db->exec("UPDATE archGroup SET defaultCopy = 60 WHERE id = 1");
    copy(60, 1, "default", 5, 0x20000000);
    // Job 701 of type 14 was backed up for subclient 30, so getCopyProperties gives that
    // subclient's default copy 60 and not the request's copy 50.
    job(701, 14);
    db->exec("INSERT INTO JMBkpJobInfo (jobId, applicationId) VALUES (701, 30)");
    MMIdxSIDBPropertiesReq req = request();
    req.jobId = 701;
    ArchGroupCopy_t copy;
    ASSERT_EQ(0, facade.getCopyProperties(req, copy));
    EXPECT_EQ(60, copy.id);
    MMIdxSIDBPropertiesResp resp;
    ASSERT_EQ(0, facade.getDedupInfo(req, resp)) << facade.m_errorString;
    // 0 because copy 60's flags have bit 29 set.
    EXPECT_EQ(0, resp.copyDedupeBit29Clear);
    EXPECT_EQ(5, resp.storeInfo.SIDBStoreId); // the store still found by the request's copy
    EXPECT_EQ(3, resp.numAFileIds);           // 81, 82, 83: none of them written by job 701
    facade.freeGetDedupInfoResponse(resp);
}

TEST_F(StreamTest, RefusalsAndFailuresOfEachStep)
{
    struct Case {
        const char* name;
        int copyId, appId, jobId, storeId, oldest;
        const char* fault;
        int code; // the facade's code afterwards, never what an earlier call left
        const char* line;
    } cases[] = {
        {"no selector", 0, 0, 0, -1, 0, nullptr, 103, "due to invalid arguments."},
        {"oldest archive file alone", 0, 0, 0, 0, 5, nullptr, 103, "Failed to get SIDB Store Info  for CopyId [0]"},
        {"store id without copy", 0, 30, 700, 12, 0, nullptr, 103, "Failed to get SIDB Store Info  for CopyId [0]"},
        {"archive file read fails", 50, 30, 700, 5, 0, "EXEC archFileByAppAndSIDBStore", 259,
         "Encountered a DB error for appId [30] oldestArchFileId [0] copyId [50] SIDBStoreId [5]"},
        {"mount path read fails", 50, 30, 700, 5, 0, "EXEC MMGetListOfMountPathStatusForCopy", 259,
         "Encountered a DB error copyId [50]"},
        {"job unknown", 50, 30, 799, 5, 0, nullptr, 259, "Error for jobId [799]"},
        {"subclient unknown", 50, 39, 700, 5, 0, nullptr, 259, "Failed to get SubClient Info  for appId [39]"},
        {"online check fails", 50, 30, 700, 5, 0, "EXEC MMCheckDDBOnlineStatus", 259,
         "Failed to get SIDB status information for SIDBStoreId [5] KelVaneId [2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier code and text, so each case shows the call replaces both.
        facade.setError(42, "earlier");
        if (c.fault)
            zqArmFault(c.fault, 1, 10, "disk I/O error");
        MMIdxSIDBPropertiesReq req;
        req.copyId = c.copyId;
        req.appId = c.appId;
        req.jobId = c.jobId;
        req.SIDBStoreId = c.storeId;
        req.oldestArchFileId = c.oldest;
        MMIdxSIDBPropertiesResp resp;
        // Argument checks refuse with 103; a missing job or subclient, or a failed read, gives
        // 259.
        EXPECT_EQ(-1, facade.getDedupInfo(req, resp));
        EXPECT_EQ(c.code, facade.m_errorCode);
        EXPECT_STRNE("earlier", facade.m_errorString);
        EXPECT_TRUE(log.contains(c.line)) << c.line;
        // The response is released even after a failure.
        facade.freeGetDedupInfoResponse(resp);
    }
}

TEST_F(StreamTest, MountPathFlagFollowsTheCopysMountPaths)
{
    // 1 when the copy has no mount path or at least one is enabled and not offline; 0 when every
    // one is disabled or offline.
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> paths; // enabled, offline
        int flags;
    } cases[] = {
        {"none", {}, 1},
        {"all disabled or offline", {{0, 0}, {1, 1}}, 0},
        {"one usable among others", {{0, 0}, {1, 0}, {1, 1}}, 1},
    };
    // Each case gets a new copy id, 101 to 103, so one case's mount paths never join another's;
    // path ids keep rising so they stay unique.
    int copyId = 100;
    int pathId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++copyId;
        // The "none" case gets no data path at all.
        if (!c.paths.empty())
            dataPath(copyId);
        for (const auto& p : c.paths)
            mountPath(++pathId, copyId, p.first, p.second);
        MMIdxSIDBPropertiesReq req = request();
        req.copyId = copyId;
        // Preset id and flag, so the checks show the call empties the list (these copies have no
        // archive files) and sets the flag.
        std::list<std::int32_t> ids {1};
        int flags = -1;
        ASSERT_EQ(0, facade.listAFileidByAppId(req, ids, flags));
        EXPECT_EQ(c.flags, flags);
        EXPECT_TRUE(ids.empty());
    }
}

TEST_F(StreamTest, ObjectLevelDeduplicationOfAHost)
{
    bool configured = true;
    // At first host 10 has no object-level policy, and the preset true is replaced by false.
    ASSERT_EQ(0, facade.isObjectLevelDedupConfiguredForHost(10, configured, nullptr));
    EXPECT_FALSE(configured);
    // Policy 2 with flag 0x4000 and copy 70 on store 5 makes host 10 configured; host 11 stays
    // unconfigured.
    policy(2, "object level", 0, 0x4000);
    copy(70, 2, "copy70", 5);
    ASSERT_EQ(0, facade.isObjectLevelDedupConfiguredForHost(10, configured, nullptr));
    EXPECT_TRUE(configured);
    ASSERT_EQ(0, facade.isObjectLevelDedupConfiguredForHost(11, configured, nullptr));
    EXPECT_FALSE(configured);
    // A fault on the policy read gives -1, 259 and a log line naming host 10.
    zqArmFault("FROM \"archGroup\"", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, facade.isObjectLevelDedupConfiguredForHost(10, configured, nullptr));
    EXPECT_EQ(259, facade.m_errorCode);
    EXPECT_TRUE(log.contains("Failed to retrive Object Level Dedup Storage Policy info list for hostId[10]"));
}

// The reads of a stream's properties leave 259 with the database's
// diagnostic after it: the stream reader's row (none is "no data"), the
// online mark; the object-level deduplication question its table's code
// with the table's text.
TEST_F(StreamTest, FailuresSayWhy)
{
    db->exec("INSERT INTO ArchJobStreamStatus (JobId, StreamReaderId, DestCopyId, destSIDBStoreId) VALUES "
             "(700, 3, 50, 5)");
    // Builds a case that arms an optional fault, asks for the properties with the given stream
    // reader and frees the response; reader 3 is the row inserted above, and reader 4 has no row.
    const auto properties = [this](int streamReaderId, const char* fault) {
        return [this, streamReaderId, fault](ZQMMDBIdxSIDBStoreInfo& f) {
            if (fault != nullptr)
                zqArmFault(fault, 1, 10, "disk I/O error");
            MMIdxSIDBPropertiesReq req = request();
            req.streamReaderId = streamReaderId;
            MMIdxSIDBPropertiesResp resp;
            const int rc = f.getDedupInfo(req, resp);
            f.freeGetDedupInfoResponse(resp);
            return rc;
        };
    };
    // The first three cases fail with 259 and the database's text; the policy read leaves its
    // table's text instead.
    zqExpectOwnFailures<ZQMMDBIdxSIDBStoreInfo>(
        {
            {"no row of the stream reader", properties(4, nullptr), -1, 259,
             "A database read or write failed, or found no row.: no data"},
            {"the stream reader's row cannot be read", properties(3, "FROM \"ArchJobStreamStatus\""), -1, 259,
             "A database read or write failed, or found no row.: disk I/O error"},
            {"the online mark cannot be read", properties(0, "EXEC MMCheckDDBOnlineStatus"), -1, 259,
             "A database read or write failed, or found no row.: disk I/O error"},
            {"the object-level policies cannot be read",
             [](ZQMMDBIdxSIDBStoreInfo& f) {
                 zqArmFault("FROM \"archGroup\"", 1, 10, "disk I/O error");
                 bool configured = false;
                 return f.isObjectLevelDedupConfiguredForHost(10, configured, nullptr);
             },
             -1, 259, "A database read or write failed, or found no row.: MMMiscDB::"},
        },
        db.get());
}

} // namespace
