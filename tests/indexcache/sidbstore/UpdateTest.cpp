// Store and sub-store updates: the fields a valid-flag word selects (and
// their mirror in the only partition of a store), corruption with its event
// and seal (never a store left corrupted by a seal that failed), maintenance
// on a last access time mismatch, the sub-store status rule, memory-database
// flag, volume GUID and usage figures in one transaction of their own, and
// the seal criterion of a list of sub-stores.
#include "SidbFixture.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "support/ZqStaleFailure.h"

namespace {

// Fixture with only the shared basics; each test builds its own stores and partitions, so their
// ids and values are local to the test.
class UpdateTest : public SidbTest {
protected:
    void SetUp() override
    {
        SidbTest::SetUp();
        basics();
    }

    // Builds a store update for domain 2 with the given valid flags and copy. Every other field
    // keeps the request type's default.
    MMUpdateSIDBStoreInfoReq storeReq(int storeId, int flags, int copyId)
    {
        MMUpdateSIDBStoreInfoReq req;
        req.storeInfo.SIDBStoreId = storeId;
        req.storeInfo.kelVaneId = 2;
        req.storeInfo.copyId = copyId;
        req.validFlags = flags;
        return req;
    }
    // Runs the store update and discards the response; only the facade's return code and its error
    // fields are of interest.
    int updateStore(const MMUpdateSIDBStoreInfoReq& req)
    {
        MMUpdateSIDBStoreInfoResp resp;
        return facade.updateSIDBStore(req, resp);
    }
    MMUpdateSIDBSubStoreInfoReq subReq(int storeId, int subId, int flags)
    {
        MMUpdateSIDBSubStoreInfoReq req;
        req.subStoreInfo.SIDBStoreId = storeId;
        req.subStoreInfo.subStoreId = subId;
        req.subStoreInfo.kelVaneId = 2;
        req.validFlags = flags;
        return req;
    }
    int updateSub(const MMUpdateSIDBSubStoreInfoReq& req)
    {
        MMUpdateSIDBSubStoreInfoResp resp;
        return facade.updateSIDBSubStore(req, resp);
    }
    // Reads one column of one store row. The column name is pasted into the SQL, so callers pass
    // fixed column names only.
    long long storeCol(int storeId, const std::string& column)
    {
        return value("SELECT " + column + " FROM IdxSIDBStore WHERE SIDBStoreId = " + n(storeId));
    }
    long long subCol(int subId, const std::string& column)
    {
        return value("SELECT " + column + " FROM IdxSIDBSubStore WHERE SubStoreId = " + n(subId));
    }
};

// ---------------------------------------------------------------- store update

TEST_F(UpdateTest, StoreFieldsAreWrittenByTheirBitsAndMirroredIntoTheOnlyPartition)
{
    // Store 5 has a single partition, 501; store 6 has two, 601 and 602. The comparison shows what
    // is mirrored into the partition and when.
    storeWithPartitions(5, 1); // one partition: 501
    storeWithPartitions(6, 2); // two partitions: 601, 602
    for (int storeId : {5, 6}) {
        SCOPED_TRACE(storeId);
        MMUpdateSIDBStoreInfoReq req =
            storeReq(storeId, 0x1 | 0x20 | 0x40 | 0x80 | 0x400 | 0x800 | 0x1000 | 0x4000, storeId * 10);
        // The name is written to SIDBStoreAliasName; the store's own name stays storeN.
        std::strcpy(req.storeInfo.SIDBStoreName, "alias");
        req.storeInfo.hostClientId = 10;
        req.storeInfo.firstBackupTime = 1700000000;
        req.storeInfo.minObjSizeKB = 128;
        req.storeInfo.flags = 0x2000;
        // 5 shifted left by 40 exceeds 32 bits, so the check shows the size is stored as a 64-bit
        // value.
        req.storeInfo.totalDataSizeBytes = 5LL << 40;
        req.storeInfo.instancedDataSizeBytes = 3LL << 40;
        req.storeInfo.lastAccessTime = 1710000000;
        req.storeInfo.signatureType = 9; // no bit: not written
        ASSERT_EQ(0, updateStore(req)) << facade.m_errorString;
        EXPECT_EQ("alias", text("SELECT SIDBStoreAliasName FROM IdxSIDBStore WHERE SIDBStoreId = " + n(storeId)));
        EXPECT_EQ("store" + n(storeId),
                  text("SELECT SIDBStoreName FROM IdxSIDBStore WHERE SIDBStoreId = " + n(storeId)));
        EXPECT_EQ(1700000000, storeCol(storeId, "FirstBackupTime"));
        EXPECT_EQ(128, storeCol(storeId, "MinObjSizeKB"));
        EXPECT_EQ(5LL << 40, storeCol(storeId, "TotalDataSizeBytes"));
        EXPECT_EQ(1, storeCol(storeId, "SignatureType"));
        const int sub = storeId * 100 + 1;
        const bool single = storeId == 5;
        // Only with a single partition (store 5) do first backup time, flags, instanced size and
        // last access time reach the partition. Partition 601 keeps its built values: -1, 0, 40
        // and 1650000001.
        EXPECT_EQ(single ? 1700000000 : -1, subCol(sub, "FirstBackupTime"));
        EXPECT_EQ(single ? 0x2000 : 0, subCol(sub, "Flags"));
        EXPECT_EQ(single ? 3LL << 40 : 40, subCol(sub, "InstancedDataSizeBytes"));
        EXPECT_EQ(single ? 1710000000 : 1650000001, subCol(sub, "LastAccessTime"));
        EXPECT_EQ(7, subCol(sub, "ZeroRefBatch")); // nothing else of the request
    }
    EXPECT_TRUE(
        log.contains("UPDATING SUBSTORE[501] INFO FOR STORE[5] KELVANEID[2] BELONGING TO SINGLE PARTITION DDB"));
    // The change of minimum object size is logged with its old value of 64 and its new value of
    // 128.
    EXPECT_TRUE(log.contains("MINOBJSIZEKB OF STORE [5, store5] BEING UPDATED FROM [64] TO [128]"));
}

// Version 3 goes to both the store and its partition, and the partition's flags gain 0x800000. The
// logged valid flags read 0x10000 | 0x400, which is 66560, so the update adds the flags bit
// itself.
TEST_F(UpdateTest, VersionAboveTwoMarksThePartitionsFlags)
{
    storeWithPartitions(5, 1);
    MMUpdateSIDBStoreInfoReq req = storeReq(5, 0x10000, 50);
    req.storeInfo.SIDBVersion = 3;
    ASSERT_EQ(0, updateStore(req));
    EXPECT_EQ(3, storeCol(5, "Version"));
    EXPECT_EQ(3, subCol(501, "Version"));
    EXPECT_EQ(0x800000, subCol(501, "Flags"));
    EXPECT_TRUE(log.contains("VALIDFLAGS[" + n(0x10000 | 0x400) + "]"));
}

// No flags, store 0 or domain 0 gives 103. An unknown store or a copy that is not the store's
// gives 259. A failed start gives 290, a failed store or partition write gives 259, and a failed
// commit gives 254. In every case the request's 42 reaches neither the store nor partition 501.
TEST_F(UpdateTest, RefusedRequestsAndFailedReadsWriteNothing)
{
    storeWithPartitions(5, 1);
    struct Case {
        const char* name;
        int storeId, kelVaneId, flags, copyId;
        const char* fault;
        int code;
    } cases[] = {
        {"no flags", 5, 2, 0, 50, nullptr, 103},
        {"no store", 0, 2, 0x40, 50, nullptr, 103},
        {"no domain", 5, 0, 0x40, 50, nullptr, 103},
        {"unknown store", 9, 2, 0x40, 50, nullptr, 259},
        {"no copy", 5, 2, 0x40, 99, nullptr, 259},
        {"start fails", 5, 2, 0x40, 50, "BEGIN IMMEDIATE", 290},
        {"store write fails", 5, 2, 0x40, 50, "UPDATE \"IdxSIDBStore\"", 259},
        {"partition write fails", 5, 2, 0x40, 50, "UPDATE \"IdxSIDBSubStore\"", 259},
        {"commit fails", 5, 2, 0x40, 50, "COMMIT", 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault)
            zqArmFault(c.fault, 1, 10, "disk I/O error");
        MMUpdateSIDBStoreInfoReq req = storeReq(c.storeId, c.flags, c.copyId);
        req.storeInfo.kelVaneId = c.kelVaneId;
        req.storeInfo.firstBackupTime = 42;
        EXPECT_EQ(-1, updateStore(req));
        EXPECT_EQ(c.code, facade.m_errorCode);
        EXPECT_NE('\0', facade.m_errorString[0]);
        EXPECT_EQ(1600000000, storeCol(5, "FirstBackupTime"));
        EXPECT_EQ(-1, subCol(501, "FirstBackupTime"));
        // Clears whatever fault the case armed before the next case runs.
        zqDbClearFaults();
    }
}

// A newly corrupted store raises 0x20000169. It is sealed, which adds 0x20000172, except at
// version 2 with the rebuild flag 0x2000000. Version 1 is sealed even with that flag. A store
// already corrupted raises nothing and is not sealed again.
TEST_F(UpdateTest, ANewlyCorruptedStoreIsSealedUnlessItsCopyRebuildsIt)
{
    struct Case {
        const char* name;
        int version, dedupeFlags, oldStatus;
        bool event, sealed;
        const char* line;
    } cases[] = {
        {"version 1, rebuild flag", 1, 0x2000000, 0, true, true, "MARKING STORE [%d, store%d] CORRUPTED"},
        {"version 2", 2, 0, 0, true, true, "MARKING STORE [%d, store%d] CORRUPTED"},
        {"version 2, rebuild flag", 2, 0x2000000, 0, true, false,
         "STORE [%d, store%d], Version [2] MARKED CORRUPTED - Not sealing or reconstructing store"},
        {"already corrupted", 1, 0, 1, false, false, "STORE [%d, store%d] ALREADY MARKED CORRUPTED"},
    };
    int storeId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeId += 10; // room for the stores that seals start
        // Each store gets two partitions with the case's version and dedupe flags, and copy
        // storeId*10, which the seal is checked against.
        storeWithPartitions(storeId, 2, c.version, c.dedupeFlags);
        db->exec("UPDATE IdxSIDBStore SET Status = " + n(c.oldStatus) + " WHERE SIDBStoreId = " + n(storeId));
        events.clear();
        MMUpdateSIDBStoreInfoReq req = storeReq(storeId, 0x2000, storeId * 10);
        req.storeInfo.status = 1;
        ASSERT_EQ(0, updateStore(req)) << facade.m_errorString;
        EXPECT_EQ(1, storeCol(storeId, "Status"));
        std::vector<int> expected;
        if (c.event)
            expected.push_back(0x20000169);
        if (c.sealed)
            expected.push_back(0x20000172);
        EXPECT_EQ(expected, eventIds());
        // A sealed store has a SealedTime above 0, and its copy no longer points at it, because
        // the seal moves the copy to another store.
        EXPECT_EQ(c.sealed, storeCol(storeId, "SealedTime") > 0);
        EXPECT_EQ(c.sealed, value("SELECT SIDBStoreId FROM archGroupCopy WHERE id = " + n(storeId * 10)) != storeId);
        char line[256];
        // Each expected log line names the store id twice, once as a number and once inside its
        // name.
        std::snprintf(line, sizeof line, c.line, storeId, storeId);
        EXPECT_TRUE(log.contains(line)) << line;
    }
}

// When the seal's procedure fails, the update answers -1 with 289. The store and partition
// statuses stay 0 and no event is raised, so the next report still counts as a new corruption.
TEST_F(UpdateTest, AStoreIsNeverLeftCorruptedByASealThatFailed)
{
    storeWithPartitions(5, 1);
    MMUpdateSIDBStoreInfoReq req = storeReq(5, 0x2000, 50);
    req.storeInfo.status = 1;
    zqArmFault("EXEC archCopyStartNewSIDBStore", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, updateStore(req));
    EXPECT_EQ(289, facade.m_errorCode);
    EXPECT_EQ(0, storeCol(5, "Status"));
    EXPECT_EQ(0, subCol(501, "Status"));
    EXPECT_TRUE(events.events().empty());
    EXPECT_TRUE(log.contains("Unable to Seal current corrupted store [5, store5] for copy [50], due to DB error"));

    // The next report finds the store not yet corrupted: event and seal.
    ASSERT_EQ(0, updateStore(req)) << facade.m_errorString;
    EXPECT_EQ(1, storeCol(5, "Status"));
    EXPECT_GT(storeCol(5, "SealedTime"), 0);
    EXPECT_EQ((std::vector<int> {0x20000169, 0x20000172}), eventIds());
}

// Copy 50 no longer points at store 5. The seal answers -2, which is logged, yet the update
// answers 0, the status stays 1, and only the corruption event is raised.
TEST_F(UpdateTest, AnUnsealedAnswerKeepsTheStatus)
{
    storeWithPartitions(5, 1);
    db->exec("UPDATE archGroupCopy SET SIDBStoreId = 0 WHERE id = 50"); // the copy writes elsewhere now
    MMUpdateSIDBStoreInfoReq req = storeReq(5, 0x2000, 50);
    req.storeInfo.status = 1;
    ASSERT_EQ(0, updateStore(req));
    EXPECT_EQ(1, storeCol(5, "Status"));
    EXPECT_EQ((std::vector<int> {0x20000169}), eventIds());
    EXPECT_TRUE(log.contains("UNABLE TO SEAL STORE [5, store5] FOR COPY [50] DUE TO ERRCODE [-2]."));
}

// Flags with bit 27 (0x8000000), written through bit 0x400, put the store into maintenance with
// status 0x1000000 and reason 7. One Major event 0x3e0009de is raised with two arguments: 1, and a
// non-empty text.
TEST_F(UpdateTest, LastAccessTimeMismatchMovesTheStoreIntoMaintenance)
{
    storeWithPartitions(5, 2);
    MMUpdateSIDBStoreInfoReq req = storeReq(5, 0x400, 50);
    req.storeInfo.flags = 0x8000000;
    ASSERT_EQ(0, updateStore(req));
    EXPECT_EQ(0x1000000, value("SELECT MaintenanceStatus FROM IdxSIDBMaintenance WHERE SIDBStoreId = 5"));
    EXPECT_EQ(7, value("SELECT MaintenanceReason FROM IdxSIDBMaintenance WHERE SIDBStoreId = 5"));
    const std::vector<RecordedEvent> raised = events.events();
    ASSERT_EQ(1u, raised.size());
    EXPECT_EQ(0x3e0009de, raised[0].eventId);
    EXPECT_EQ(EvSeverity::Major, raised[0].severity);
    ASSERT_EQ(2u, raised[0].args.size());
    EXPECT_EQ(1u, raised[0].args[0].u64);
    EXPECT_FALSE(raised[0].args[1].text.empty());
    EXPECT_TRUE(log.contains("Store will be automatically resynced."));

    // Already in maintenance: nothing more. Bit 27 only in the row: no step.
    events.clear();
    ASSERT_EQ(0, updateStore(req));
    EXPECT_TRUE(log.contains("Store [5]:[store5] is already in maintenance."));
    req.validFlags = 0x40;
    // The maintenance row is removed so that any step taken would add one back.
    db->exec("DELETE FROM IdxSIDBMaintenance");
    ASSERT_EQ(0, updateStore(req));
    EXPECT_TRUE(events.events().empty());
    EXPECT_EQ(0, value("SELECT COUNT(*) FROM IdxSIDBMaintenance"));

    // A maintenance read that fails is logged; the update stands.
    req.validFlags = 0x400;
    // A failed maintenance read is only logged; the update still answers 0.
    zqArmFault("FROM \"IdxSIDBMaintenance\"", 1, 10, "disk I/O error");
    EXPECT_EQ(0, updateStore(req));
    EXPECT_TRUE(log.contains("Cannot move store [5] to maintenance."));
}

// ---------------------------------------------------------------- sub-store update

TEST_F(UpdateTest, SubStoreFieldsAreWrittenByTheirBits)
{
    // Cache 2 and path 2 exist on host 10 so that partition 501 can be moved onto them.
    storeWithPartitions(5, 2);
    cache(2);
    path(2, 2, 10);
    MMUpdateSIDBSubStoreInfoReq req =
        subReq(5, 501, 0x8 | 0x10 | 0x20 | 0x40 | 0x800 | 0x1000 | 0x4000 | 0x8000 | 0x100000 | 0x4000000);
    MMIdxSIDBSubStoreInfo& r = req.subStoreInfo;
    r.idxCacheId = 2;
    r.idxAccessPathId = 2;
    r.hostClientId = 10;
    r.firstBackupTime = 1700000000;
    r.totalDataSizeBytes = 1LL << 41;
    r.instancedDataSizeBytes = 1LL << 40;
    r.lastAccessTime = 1710000000;
    r.groupNumber = 9;
    r.lastSnapTime = 1720000000;
    r.pageSize = 8192;
    r.version = 7; // no bit
    ASSERT_EQ(0, updateSub(req)) << facade.m_errorString;
    EXPECT_EQ(2, subCol(501, "IdxCacheId"));
    EXPECT_EQ(2, subCol(501, "IdxAccessPathId"));
    EXPECT_EQ(1700000000, subCol(501, "FirstBackupTime"));
    EXPECT_EQ(1LL << 41, subCol(501, "TotalDataSizeBytes"));
    EXPECT_EQ(9, subCol(501, "GroupNumber"));
    EXPECT_EQ(1720000000, subCol(501, "LastSnapTime"));
    EXPECT_EQ(8192, subCol(501, "PageSize"));
    EXPECT_EQ(2, subCol(501, "Version"));
    // Partition 502 keeps cache 1.
    EXPECT_EQ(1, subCol(502, "IdxCacheId")); // the other partition untouched

    // Version above 2 sets the partition's flag bit, and the flags are
    // written without their own bit.
    req = subReq(5, 502, 0x10000);
    req.subStoreInfo.version = 3;
    ASSERT_EQ(0, updateSub(req));
    // Version 3 on 502 adds 0x800000 to its flags, even though the request's flags bit is not set.
    EXPECT_EQ(0x800000, subCol(502, "Flags"));
}

// Partition 501's current snapshot is job 30, and its backup history holds jobs 20, 30 and 10. The
// partition reports itself corrupted (status 2) at reconstruction level 1.
TEST_F(UpdateTest, CorruptionDuringAReconstructionPromotesOrClearsTheSnapshot)
{
    storeWithPartitions(5, 1);
    db->exec("UPDATE IdxSIDBSubStore SET SnapJobId = 30, CSGUID = 'guid-30', SIDBSnapPath = '/snap/30', "
             "LastSnapTime = 300 WHERE SubStoreId = 501");
    db->exec("INSERT INTO IdxSIDBSubStoreBackupInfo (SIDBStoreId, SubStoreId, KelVaneId, SIDBSnapPath, SnapTime, "
             "SnapJobId, CSGUID) VALUES (5, 501, 2, '/snap/20', 200, 20, 'guid-20'), "
             "(5, 501, 2, '/snap/30', 300, 30, 'guid-30'), (5, 501, 2, '/snap/10', 100, 10, 'guid-10')");
    struct Case {
        const char* name;
        int retain; // 0: no setting
        int job, snapTime;
        // With no retention setting, or 1 kept, the snapshot is cleared to job 0, time 0 and an
        // empty path. With 2 kept, it falls back to job 20 with time 200 and guid-20: the most
        // recent backup before 30, not job 10.
        const char* path;
    } cases[] = {
        {"no setting", 0, 0, 0, ""},
        {"one kept", 1, 0, 0, ""},
        {"two kept", 2, 20, 200, "/snap/20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears all settings so each case sees only its own retention value.
        db->exec("DELETE FROM MMConfigs");
        if (c.retain)
            config("MMCONFIG_RETAIN_NO_OF_DDB_BACKUPS", c.retain);
        // Resets 501 to status 0 and snapshot job 30 so each case starts from the same state.
        db->exec("UPDATE IdxSIDBSubStore SET Status = 0, SnapJobId = 30, CSGUID = 'guid-30', "
                 "SIDBSnapPath = '/snap/30', LastSnapTime = 300 WHERE SubStoreId = 501");
        MMUpdateSIDBSubStoreInfoReq req = subReq(5, 501, 0x2000);
        req.subStoreInfo.status = 2;
        req.subStoreInfo.reconLevel = 1;
        req.subStoreInfo.memDBTimeStamp = 55;
        req.subStoreInfo.lastSnapTime = 999; // not selected: the rule decides
        ASSERT_EQ(0, updateSub(req)) << facade.m_errorString;
        // The reported status 2 is stored as 1, and a corruption time above 0 is recorded along
        // with it.
        EXPECT_EQ(1, subCol(501, "Status"));
        EXPECT_EQ(1, subCol(501, "ReconstructionLevel"));
        EXPECT_EQ(55, subCol(501, "MemDBTimeStamp"));
        EXPECT_GT(subCol(501, "CorruptionTime"), 0);
        EXPECT_EQ(c.job, subCol(501, "SnapJobId"));
        EXPECT_EQ(c.snapTime, subCol(501, "LastSnapTime"));
        EXPECT_EQ(c.path, text("SELECT SIDBSnapPath FROM IdxSIDBSubStore WHERE SubStoreId = 501"));
        EXPECT_EQ(c.job ? "guid-20" : "", text("SELECT CSGUID FROM IdxSIDBSubStore WHERE SubStoreId = 501"));
    }
}

// The retention setting and the previous backup decide what a corruption
// during a reconstruction keeps of the snapshot: one that cannot be read
// fails the update with the table's code and text, nothing written, rather
// than clear the record of the backup that is kept.
TEST_F(UpdateTest, CorruptionDuringAReconstructionFailsOnAReadThatFails)
{
    storeWithPartitions(5, 1);
    config("MMCONFIG_RETAIN_NO_OF_DDB_BACKUPS", 2);
    db->exec("UPDATE IdxSIDBSubStore SET SnapJobId = 30, CSGUID = 'guid-30', SIDBSnapPath = '/snap/30', "
             "LastSnapTime = 300 WHERE SubStoreId = 501");
    db->exec("INSERT INTO IdxSIDBSubStoreBackupInfo (SIDBStoreId, SubStoreId, KelVaneId, SIDBSnapPath, SnapTime, "
             "SnapJobId, CSGUID) VALUES (5, 501, 2, '/snap/20', 200, 20, 'guid-20'), "
             "(5, 501, 2, '/snap/30', 300, 30, 'guid-30')");
    // Arms the fault on one of the two reads the snapshot rule needs, then reports 501 as
    // corrupted. Each such read answers -1 with 259 and the database's text.
    const auto corrupted = [this](const char* fault) {
        return [this, fault](ZQMMDBIdxSIDBStoreInfo& f) {
            zqArmFault(fault, 1, 10, "disk I/O error");
            MMUpdateSIDBSubStoreInfoReq req = subReq(5, 501, 0x2000);
            req.subStoreInfo.status = 2;
            MMUpdateSIDBSubStoreInfoResp resp;
            return f.updateSIDBSubStore(req, resp);
        };
    };
    zqExpectOwnFailures<ZQMMDBIdxSIDBStoreInfo>(
        {
            {"the retention setting", corrupted("FROM \"MMConfigs\""), -1, 259, "disk I/O error"},
            {"the previous backup", corrupted("FROM \"IdxSIDBSubStoreBackupInfo\""), -1, 259, "disk I/O error"},
        },
        db.get());
}

// Flags 0x2000 written to partition 501 through bit 0x400 are copied into the store's flags, and
// the change is logged as going from UnSet to Set.
TEST_F(UpdateTest, MemoryDatabaseFlagIsMirroredIntoTheStoreInTheSameTransaction)
{
    storeWithPartitions(5, 2);
    MMUpdateSIDBSubStoreInfoReq req = subReq(5, 501, 0x400);
    req.subStoreInfo.flags = 0x2000;
    ASSERT_EQ(0, updateSub(req));
    EXPECT_EQ(0x2000, storeCol(5, "flags"));
    EXPECT_TRUE(log.contains("MemDB FLAG FOR STORE[5] SUBSTORE[501] CHANGED FROM [UnSet] to [Set]."));

    // The store cannot be read: the partition's write goes back too.
    req.subStoreInfo.flags = 0;
    // The store read fails while the flag is being cleared. The answer is -1 with 259, and both
    // rows keep 0x2000, so the partition's write was rolled back.
    zqArmFault("FROM \"IdxSIDBStore\"", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, updateSub(req));
    EXPECT_EQ(259, facade.m_errorCode);
    EXPECT_EQ(0x2000, subCol(501, "Flags"));
    EXPECT_EQ(0x2000, storeCol(5, "flags"));
}

// Bit 0x200000 writes the volume GUID. With no usage bit, no history row is written. 0x10 | 0x1
// stores the 64-bit count of 7 and primary entries of 1234. 0x10 alone stores the 32-bit count of
// 5 and primary entries of 0.
TEST_F(UpdateTest, UsageFiguresAndVolumeGuid)
{
    storeWithPartitions(5, 1);
    struct Case {
        const char* name;
        int usageFlags;
        long long rows64;
        int rows32;
        long long stored; // -1: no row written
    } cases[] = {
        {"no usage bit", 0, 7, 5, -1},
        {"64-bit count", 0x10 | 0x1, 7, 5, 7},
        {"32-bit count", 0x10, 0, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->exec("DELETE FROM IdxSIDBUsageHistory");
        MMUpdateSIDBSubStoreInfoReq req = subReq(5, 501, 0x200000);
        std::strcpy(req.subStoreInfo.volumeGUID, "vol-guid");
        req.subStoreInfo.usageInfo.usageValidFlags = c.usageFlags;
        req.subStoreInfo.usageInfo.numRowsToPrune = c.rows64;
        req.subStoreInfo.usageInfo.numRowsToPrune32 = c.rows32;
        req.subStoreInfo.usageInfo.primaryEntries = 1234;
        ASSERT_EQ(0, updateSub(req)) << facade.m_errorString;
        if (c.stored < 0) {
            EXPECT_EQ(0, value("SELECT COUNT(*) FROM IdxSIDBUsageHistory"));
        } else {
            EXPECT_EQ(c.stored, value("SELECT ZeroRefCount FROM IdxSIDBUsageHistory WHERE SubStoreId = 501"));
            EXPECT_EQ((c.usageFlags & 1) ? 1234 : 0,
                      value("SELECT PrimaryEntries FROM IdxSIDBUsageHistory WHERE SubStoreId = 501"));
        }
        // The GUID lands on access path 1, and the write leaves that path's password as it was.
        EXPECT_EQ("vol-guid", text("SELECT volumeGUID FROM IdxAccessPath WHERE idxAccessPathId = 1"));
        EXPECT_EQ("s3cret", text("SELECT password FROM IdxAccessPath WHERE idxAccessPathId = 1"));
    }
}

// The usage write fails: the answer is -1 with 259, and last access time goes back to 1650000001.
// The GUID "vol-1" stays, because it is written outside the transaction.
TEST_F(UpdateTest, VolumeGuidStandsApartFromTheTransaction)
{
    storeWithPartitions(5, 1);
    // The usage write fails: the partition's fields go back, the GUID stays.
    MMUpdateSIDBSubStoreInfoReq req = subReq(5, 501, 0x200000 | 0x4000);
    std::strcpy(req.subStoreInfo.volumeGUID, "vol-1");
    req.subStoreInfo.lastAccessTime = 1;
    req.subStoreInfo.usageInfo.usageValidFlags = 0x1;
    zqArmFault("IdxSIDBUsageHistory", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, updateSub(req));
    EXPECT_EQ(259, facade.m_errorCode);
    EXPECT_EQ(1650000001, subCol(501, "LastAccessTime"));
    EXPECT_EQ("vol-1", text("SELECT volumeGUID FROM IdxAccessPath WHERE idxAccessPathId = 1"));
    zqDbClearFaults();

    // An access path that cannot be read: the rest commits, 0, its error kept.
    db->exec("UPDATE IdxSIDBSubStore SET IdxAccessPathId = 9 WHERE SubStoreId = 501");
    EXPECT_EQ(0, updateSub(req));
    EXPECT_EQ(1, subCol(501, "LastAccessTime"));
    EXPECT_EQ(259, facade.m_errorCode);
    EXPECT_TRUE(log.contains("Failed to get info for accessPathId[9]"));
}

// No flags or sub-store 0 gives 103, unknown 599 gives 259, a failed start gives 290, a failed
// write gives 259 and a failed commit gives 254. The requested last access time of 1 never reaches
// partition 501.
TEST_F(UpdateTest, SubStoreUpdateFailuresLeaveNothingWritten)
{
    storeWithPartitions(5, 1);
    struct Case {
        const char* name;
        int storeId, subId, flags;
        const char* fault;
        int code;
    } cases[] = {
        {"no flags", 5, 501, 0, nullptr, 103},
        {"no sub-store id", 5, 0, 0x4000, nullptr, 103},
        {"unknown sub-store", 5, 599, 0x4000, nullptr, 259},
        {"start fails", 5, 501, 0x4000, "BEGIN IMMEDIATE", 290},
        {"write fails", 5, 501, 0x4000, "UPDATE \"IdxSIDBSubStore\"", 259},
        {"commit fails", 5, 501, 0x4000, "COMMIT", 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault)
            zqArmFault(c.fault, 1, 10, "disk I/O error");
        MMUpdateSIDBSubStoreInfoReq req = subReq(c.storeId, c.subId, c.flags);
        req.subStoreInfo.lastAccessTime = 1;
        EXPECT_EQ(-1, updateSub(req));
        EXPECT_EQ(c.code, facade.m_errorCode);
        EXPECT_EQ(1650000001, subCol(501, "LastAccessTime"));
        zqDbClearFaults();
    }
}

// ---------------------------------------------------------------- sub-store list update

TEST_F(UpdateTest, ListUpdateRaisesEventsAndMarksStoresAboveTheirLimit)
{
    // The share of a store is weighed once, right after its first corrupted
    // entry is written; a copy that rebuilds its stores weighs nothing and
    // hands back the partitions of reconstruction level 1.
    struct Case {
        const char* name;
        int alreadyCorrupted, limit, dedupeFlags;
        bool marked;
        int event, advice;
    } cases[] = {
        {"at the limit", 0, 25, 0, false, 0x2000019a, 0},
        {"above the limit", 1, 25, 0, true, 0x20000169, 0x20000184},
        {"rebuilding copy", 1, 25, 0x2000000, false, 0x20000169, 0x20000182},
    };
    // Each case gets a new store, from 11 upward, with four partitions. A seal task with limit 25
    // is set up for each.
    int storeId = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++storeId;
        // One corrupted partition of four is a share of 25, equal to the limit, so the store is
        // not marked. Two of four, which is 50, is above the limit.
        sealTask(storeId, c.limit);
        storeWithPartitions(storeId, 4, 2, c.dedupeFlags, storeId);
        if (c.alreadyCorrupted)
            db->exec("UPDATE IdxSIDBSubStore SET Status = 1 WHERE SubStoreId = " + n(storeId * 100 + 4));
        MMIdxSIDBSubStoreInfo entries[2];
        std::int32_t flags[2] = {0x2000, 0}; // the second is skipped with a line
        entries[0].SIDBStoreId = storeId;
        entries[0].subStoreId = storeId * 100 + 1;
        entries[0].kelVaneId = 2;
        entries[0].hostClientId = 10;
        entries[0].status = 1;
        entries[0].reconLevel = 1;
        MMUpdateSIDBSubStoreListReq req;
        req.subStoreList = entries;
        req.validFlagsList = flags;
        req.numSubStores = 2;
        MMUpdateSIDBSubStoreListResp resp;
        // The list starts with -7, which shows the call appends to it rather than replacing it.
        std::list<std::int32_t> reconstruct {-7};
        events.clear();
        ASSERT_EQ(0, facade.updateSIDBSubStoreList(req, resp, reconstruct)) << facade.m_errorString;
        EXPECT_EQ(1, subCol(storeId * 100 + 1, "Status"));
        EXPECT_EQ(c.marked ? 1 : 0, storeCol(storeId, "Status"));
        EXPECT_EQ(c.marked,
                  log.contains("SIDB Store [" + n(storeId) + "] for copy[" + n(storeId * 10) +
                               "] meets the sealing criteria."));
        std::list<std::int32_t> expected {-7};
        // Only the rebuilding copy hands back partition storeId*100+1, whose reconstruction level
        // is 1.
        if (c.dedupeFlags != 0)
            expected.push_back(storeId * 100 + 1);
        EXPECT_EQ(expected, reconstruct);
        const std::vector<RecordedEvent> raised = events.events();
        ASSERT_EQ(1u, raised.size());
        EXPECT_EQ(c.event, raised[0].eventId);
        // An event that carries advice has four arguments, with the advice at index 3; otherwise
        // it has three.
        ASSERT_EQ(c.advice != 0 ? 4u : 3u, raised[0].args.size());
        if (c.advice != 0) {
            EXPECT_EQ(c.advice, raised[0].args[3].i32);
        }
        EXPECT_TRUE(log.contains("Nothing to update -- validFlags [0]"));
    }
}

// A list request that announces entries it does not carry is refused, never
// read through a null pointer.
TEST_F(UpdateTest, ListUpdateRefusesAnnouncedEntriesItDoesNotCarry)
{
    storeWithPartitions(5, 1);
    const auto update = [](bool list, bool flags) {
        return [list, flags](ZQMMDBIdxSIDBStoreInfo& f) {
            // A report for store 5 with the single entry 501, from which the test removes the list
            // or the flags.
            SubStoreReport report(5, {501}, 1);
            MMUpdateSIDBSubStoreListReq req = report.request();
            if (!list)
                req.subStoreList = nullptr;
            if (!flags)
                req.validFlagsList = nullptr;
            MMUpdateSIDBSubStoreListResp resp;
            std::list<std::int32_t> reconstruct;
            return f.updateSIDBSubStoreList(req, resp, reconstruct);
        };
    };
    zqExpectOwnFailures<ZQMMDBIdxSIDBStoreInfo>(
        {
            {"no list", update(false, true), -1, 103, "the request announces 1 sub-stores and carries no list"},
            {"no flags", update(true, false), -1, 103, "carries no valid flags"},
        },
        db.get());
}

TEST_F(UpdateTest, ListUpdateStopsAtTheFirstFailure)
{
    // Three partitions for store 5 and a seal task with limit 0. The list names 501, 599 and 503.
    storeWithPartitions(5, 3, 2, 0, 5);
    sealTask(5, 0);
    SubStoreReport report(5, {501, 599, 503}, 1); // the second does not exist
    MMUpdateSIDBSubStoreListReq req = report.request();
    MMUpdateSIDBSubStoreListResp resp;
    std::list<std::int32_t> reconstruct;
    // 501 is written, 599 fails, and 503 is never reached. Even with a limit of 0, the store is
    // left unmarked.
    EXPECT_EQ(-1, facade.updateSIDBSubStoreList(req, resp, reconstruct));
    EXPECT_EQ(1, subCol(501, "Status"));
    EXPECT_EQ(0, subCol(503, "Status"));
    EXPECT_EQ(0, storeCol(5, "Status")); // no store marked

    // A seal task that does not exist ends the list too.
    db->exec("UPDATE archGroupCopy SET sealStoreTaskId = 77 WHERE id = 50");
    // 502 replaces the missing sub-store, so only the lookup of seal task 77 can end the list.
    report.entries[1].subStoreId = 502;
    EXPECT_EQ(-1, facade.updateSIDBSubStoreList(req, resp, reconstruct));
    EXPECT_TRUE(log.contains("Failed to look up taskInfo for copyId[50] sealStoreTaskId[77]"));
}

TEST_F(UpdateTest, ListUpdateFailsWhenTheEventsReadEndedTheCallersTransaction)
{
    // The event's client read is passed over when it fails; one that ends the
    // caller's transaction (as the engine does on an I/O error) took the
    // entry written inside it along, so the list fails and the caller's
    // commit says so. The same list without the fault answers 0.
    storeWithPartitions(5, 3, 2, 0, 5);
    // A seal task with limit 90, so a single corrupted partition of three does not reach the
    // marking path.
    sealTask(5, 90);
    for (const bool fault : {false, true}) {
        SCOPED_TRACE(fault ? "the client read ends the transaction" : "no fault");
        db->exec("UPDATE IdxSIDBSubStore SET Status = 0 WHERE SIDBStoreId = 5");
        SubStoreReport report(5, {501}, 1);
        MMUpdateSIDBSubStoreListReq req = report.request();
        MMUpdateSIDBSubStoreListResp resp;
        std::list<std::int32_t> reconstruct;
        // The caller opens its own transaction, so the list's writes happen inside it and stand or
        // fall with its commit.
        DBtran caller(false);
        ASSERT_EQ(0, caller.startTran());
        if (fault)
            zqDbFailStatementEndingTransaction("APP_Client", 1, 10 /* I/O error */, "disk gone (injected)");
        const int rc = facade.updateSIDBSubStoreList(req, resp, reconstruct);
        // Whether the fault fired is read before the faults are cleared, which shows the fault
        // case really reached the client read.
        const bool fired = zqDbFaultFired();
        zqDbClearFaults();
        if (!fault) {
            EXPECT_EQ(0, rc) << facade.m_errorString;
            EXPECT_EQ(0, caller.commitTran());
            EXPECT_EQ(1, subCol(501, "Status"));
            continue;
        }
        EXPECT_TRUE(fired) << "the case reaches its fault";
        EXPECT_EQ(-1, rc);
        EXPECT_EQ(259, facade.getErrorCode());
        EXPECT_TRUE(facade.m_bDBError);
        EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("rolled back")) << facade.m_errorString;
        // The caller's commit reports that its transaction was rolled back, and partition 501's
        // status is back to 0.
        EXPECT_EQ(ZQDB_ERR_COMMIT_ROLLED_BACK, caller.commitTran());
        EXPECT_EQ(0, subCol(501, "Status")) << "nothing of the list was kept";
    }
}

} // namespace
