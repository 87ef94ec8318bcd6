// Every read of the drive pool facade (ZQMMDBDrivePool: one pool, its
// description, names and counts, the pool lists and the drives of a pool)
// with each of its statements and non-throwing allocations failing in turn,
// over a small world that reaches each read: a failure is never answered
// with 0 and leaves a code and a text, a count never announces entries that
// are not there, an entry is never short of a text; the fat list reused after
// a failure does not leak its header's error text.
#include "drives/drivepool/PoolWorld.h"

#include "support/ZqReadSweep.h"
#include "support/ZqTestDb.h"

#include "Db/Platform/MMDrivePool.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBDrivePool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Fixture whose world is filled by fill() rather than SetUp, so zqSweepRead receives it as its
// setup step; the last test calls fill() directly without a sweep.
class PoolReadFaultsTest : public ZqDbTest {
protected:
    // Media agent 20 with tape pool 71 and NDMP pool 72 (NDMP host 3 of
    // filer client 40) in master pool 10 of library 1 (drive type 4, two
    // drives, one recording format, one media type), a controller of each
    // drive in pool 71, a disk mount path of the library, and pool 71 used by
    // a storage policy copy.
    void fill()
    {
        // The ids built here are the ones the reads below ask for: pools 71 and 72, media agent
        // 20, master pool 10 and library 1.
        pools::PoolWorld world(*db);
        world.addMediaAgent(20, "ma1");
        world.addClient(40, "filer1", "filer1.example");
        world.addNdmpHost(3, 40, "ndmpuser", "stored-form-secret");
        world.addMasterPool(10, "mp10", 1, 2, 4);
        world.addDrivePool(71, "pool71", 10, 1, 2, 20);
        // Pool 72 takes an extra last argument equal to the NDMP host id 3 added above, and
        // expectWholeFatList checks its proxy client texts.
        world.addDrivePool(72, "pool72", 10, 3, -1, 20, 3);
        // Two drives, so getDriveListFromPool and getDriveListUnderHost expect numDrives == 2
        // whenever they return 0.
        world.addDrive(101, 10, 1, 0, 0);
        world.addDrive(102, 10, 1, 0, 1);
        world.addRecordingFormat(30, "FMT30", 4);
        world.addMediaType(8, "MT8", 80, 4);
        world.addMountPath(5, 1, 3);
        // The library row carries id 1, which the fat list and getDrivePoolListForER ask for.
        db->exec("INSERT INTO MMLibrary (LibraryId, LibraryName) VALUES (1, 'lib1')");
        db->exec("INSERT INTO MMDriveType (DriveTypeId, DriveTypeName) VALUES (4, 'LTO4')");
        // Both controllers tie drives 101 and 102 to pool 71 under host 20, the pool the drive
        // list reads use.
        db->exec("INSERT INTO MMDriveController (DriveControllerId, HostId, DriveId, DrivePoolId, IsActive) VALUES "
                 "(1, 20, 101, 71, 1), (2, 20, 102, 71, 1)");
        db->exec("INSERT INTO archGroup (id, name) VALUES (60, 'policy')");
        db->exec("INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (61, 60, 'primary')");
        // This data path puts copy 61 of policy 60 on pool 71, which is why
        // getStoragePolicyCopyPair(71) expects exactly one pair on success.
        db->exec("INSERT INTO MMDataPath (copyId, drivePoolId, hostClientId, dataPathFlag) VALUES (61, 71, 20, 4)");
    }

    // Sweeps read over this world.
    void sweep(const std::function<int(ZQMMDBDrivePool&)>& read)
    {
        // zqSweepRead is given the database, the world setup and a run that returns what it saw.
        zqSweepRead(
            db, [&] { fill(); },
            [&] {
                ZqReadSeen seen;
                // The facade is built inside the run, so each call of the run starts with a new
                // error holder instead of one an earlier call left.
                ZQMMDBDrivePool facade;
                const int rc = read(facade);
                // The return code goes to ZqReadSeen together with the facade, and that object is
                // the run's result.
                seen.take(rc, facade);
                return seen;
            });
    }
};

TEST_F(PoolReadFaultsTest, OnePoolFailsOnEveryFault)
{
    sweep([](ZQMMDBDrivePool& f) {
        MMDrivePool_t row;
        return f.getInfo(71, row, nullptr);
    });
    // Both pools are read: 71, the tape pool with drives, and 72, the NDMP pool.
    for (const int poolId : {71, 72}) {
        SCOPED_TRACE(poolId);
        sweep([poolId](ZQMMDBDrivePool& f) {
            MMGetDrivePoolInfoReq req;
            req.drivePoolId = poolId;
            MMGetDrivePoolInfoResp resp;
            const int rc = f.getDrivePoolInfo(req, resp);
            // Each count is checked against its array whether the call failed or not: a non-zero
            // count with a null array would announce entries that are not there.
            EXPECT_FALSE(resp.numDrives > 0 && resp.drives == nullptr);
            EXPECT_FALSE(resp.numFreeDrives > 0 && resp.freeDrives == nullptr);
            EXPECT_FALSE(resp.numRecordingFormats > 0 && resp.recordingFormats == nullptr);
            EXPECT_FALSE(resp.numMediaTypes > 0 && resp.mediaTypes == nullptr);
            // On success the one recording format and one media type that fill() added must both
            // be reported.
            if (rc == 0) {
                EXPECT_EQ(1, resp.numRecordingFormats);
                EXPECT_EQ(1, resp.numMediaTypes);
            }
            // The response is freed on failure too, so whatever the call allocated before failing
            // is released.
            f.freeGetDrivePoolInfoResp(resp);
            return rc;
        });
    }
    // The three name reads are chained: each runs only if the one before returned 0, so a single
    // sweep covers all their statements and the first failure's code is the one returned.
    sweep([](ZQMMDBDrivePool& f) {
        MMGetDrivePoolHostReq req;
        req.drivePoolId = 71;
        MMGetDrivePoolHostResp resp;
        int rc = f.getHostName(req, resp);
        f.freeGetDrivePoolHostResp(resp);
        if (rc == 0) {
            MMGetMAClientNameByDrivePoolReq nameReq;
            nameReq.drivePoolId = 71;
            MMGetMAClientNameByDrivePoolResp nameResp;
            rc = f.getMAClientName(nameReq, nameResp);
            f.freeGetMAClientNameByDrivePoolResp(nameResp);
        }
        if (rc == 0) {
            // The buffer starts zeroed and its full size is passed, so the call knows how much it
            // may write.
            char host[MM_MA_HOST_NAME_SIZE] = {};
            rc = f.getMANameForDrivePool(71, host, sizeof host);
            EXPECT_TRUE(rc != 0 || std::strcmp(host, "ma1.example") == 0);
        }
        return rc;
    });
    sweep([](ZQMMDBDrivePool& f) {
        MMGetNumDrivesReq req;
        req.drivePoolId = 71;
        MMGetNumDrivesResp resp;
        int rc = f.getNumDrives(req, resp);
        f.freeGetNumDrivesResp(resp);
        if (rc == 0) {
            MMGetNumBadDrivesReq badReq;
            badReq.drivePoolId = 71;
            MMGetNumBadDrivesResp badResp;
            rc = f.getNumBadDrives(badReq, badResp);
            f.freeGetNumBadDrivesResp(badResp);
        }
        if (rc == 0) {
            MMGetDrivePoolTypeReq typeReq;
            // The type read asks for pool 72, unlike the other reads here, which ask for pool 71.
            typeReq.drivePoolId = 72;
            MMGetDrivePoolTypeResp typeResp;
            rc = f.getDrivePoolType(typeReq, typeResp);
            f.freeGetDrivePoolTypeResp(typeResp);
        }
        return rc;
    });
}

// Counts never above the entries, no entry short of a text its clean run has.
template <class Resp> void expectWholeFatList(int rc, const Resp& resp)
{
    // A list the count says is there must exist, even after a failure.
    EXPECT_FALSE(resp.numDrivePools > 0 && resp.drivePoolList == nullptr);
    // Entries are only checked when the call succeeded and returned a list.
    if (rc != 0 || resp.drivePoolList == nullptr)
        return;
    // The count is cast because the configuration listing's count is unsigned, as its comparison
    // with 2u shows.
    for (int i = 0; i < static_cast<int>(resp.numDrivePools); ++i) {
        const auto& e = resp.drivePoolList[i];
        EXPECT_NE(nullptr, e.drivePoolName) << i;
        // Only pool 72 is tied to an NDMP host, so only its entry must carry the proxy host, login
        // and password texts.
        if (e.drivePoolId == 72) {
            EXPECT_NE(nullptr, e.proxyClientHost);
            EXPECT_NE(nullptr, e.proxyClientLogin);
            EXPECT_NE(nullptr, e.proxyClientPassword);
        }
    }
}

TEST_F(PoolReadFaultsTest, PoolListsFailOnEveryFault)
{
    sweep([](ZQMMDBDrivePool& f) {
        MMGetInfoForLDConfig70Resp listing;
        // The listing takes its media agents as a parenthesised, quoted in-list, here naming ma1
        // only.
        const int rc = f.getDrivePoolFatList70("('ma1')", listing);
        expectWholeFatList(rc, listing);
        EXPECT_TRUE(rc != 0 || listing.numDrivePools == 2u);
        // The listing's response is freed through a ZQMMDBConfig facade, not the drive pool one.
        ZQMMDBConfig().freeInfoForLDConfig(listing);
        return rc;
    });
    // Both an empty client name and ma1 must give the same two pools of library 1 on success.
    for (const char* client : {"", "ma1"}) {
        SCOPED_TRACE(client);
        sweep([client](ZQMMDBDrivePool& f) {
            MMGetDrivePoolList3Req req;
            req.libraryId = 1;
            std::strcpy(req.clientName, client);
            MMGetDrivePoolList3Resp resp;
            const int rc = f.getDrivePoolFatList(req, resp);
            expectWholeFatList(rc, resp);
            EXPECT_TRUE(rc != 0 || resp.numDrivePools == 2);
            f.freeGetDrivePoolList3Resp(resp);
            return rc;
        });
    }
    // The three name and id list reads are chained in one sweep; each runs only after the one
    // before returned 0.
    sweep([](ZQMMDBDrivePool& f) {
        MMGetDrivePoolList2Req req;
        std::strcpy(req.clientName, "ma1");
        MMGetDrivePoolList2Resp resp;
        int rc = f.getDrivePoolList(req, resp);
        EXPECT_FALSE(resp.numDrivePools > 0 && resp.drivePoolList == nullptr);
        f.freeGetDrivePoolList2Resp(resp);
        MMDrivePoolInfo* list = nullptr;
        // list and count are reused by both later calls.
        int count = 0;
        if (rc == 0) {
            rc = f.getDrivePoolList(20, 0, list, count);
            EXPECT_FALSE(count > 0 && list == nullptr);
            f.deleteDrivePoolListForER(list);
        }
        if (rc == 0) {
            rc = f.getDrivePoolListForER(1, list, count);
            EXPECT_FALSE(count > 0 && list == nullptr);
            f.deleteDrivePoolListForER(list);
        }
        return rc;
    });
    sweep([](ZQMMDBDrivePool& f) {
        MMStoragePolicyPair* pairs = nullptr;
        int count = 0;
        const int rc = f.getStoragePolicyCopyPair(71, pairs, count);
        EXPECT_FALSE(count > 0 && pairs == nullptr);
        EXPECT_TRUE(rc != 0 || count == 1);
        f.deletePair(pairs, count);
        return rc;
    });
}

TEST_F(PoolReadFaultsTest, DrivesOfAPoolFailOnEveryFault)
{
    sweep([](ZQMMDBDrivePool& f) {
        MMGetDriveListFromPoolReq req;
        req.drivePoolId = 71;
        MMGetDriveListFromPoolResp resp;
        const int rc = f.getDriveListFromPool(req, resp);
        EXPECT_FALSE(resp.numDrives > 0 && resp.driveList == nullptr);
        EXPECT_TRUE(rc != 0 || resp.numDrives == 2);
        f.freeGetDriveListFromPoolResp(resp);
        return rc;
    });
    sweep([](ZQMMDBDrivePool& f) {
        MMGetDriveListUnderHostReq req;
        req.drivePoolId = 71;
        MMGetDriveListUnderHostResp resp;
        const int rc = f.getDriveListUnderHost(req, resp);
        EXPECT_FALSE(resp.numDrives > 0 && resp.driveList == nullptr);
        EXPECT_TRUE(rc != 0 || resp.numDrives == 2);
        f.freeGetDriveListUnderHostResp(resp);
        return rc;
    });
    sweep([](ZQMMDBDrivePool& f) {
        MMGetHostToDrivePoolListReq req;
        req.masterPoolId = 10;
        MMGetHostToDrivePoolListResp resp;
        // Master pool 10 holds both pools 71 and 72, hence two entries on success.
        const int rc = f.getHostToDrivePoolListForMasterDrivePool(req, resp);
        EXPECT_FALSE(resp.numDrivePools > 0 && resp.hostToDrivePoolList == nullptr);
        EXPECT_TRUE(rc != 0 || resp.numDrivePools == 2);
        f.freeGetHostToDrivePoolListResp(resp);
        return rc;
    });
}

// The fat list clears its response: the header's error text an earlier call
// left is freed first, whether the list is read or fails.
TEST_F(PoolReadFaultsTest, AReusedFatListDoesNotLeakItsHeaderText)
{
    // One world, filled once, serves both passes below.
    fill();
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the list fails" : "the list is read");
        // Faults are cleared first so the reading pass is not hit by an earlier armed fault.
        zqDbClearFaults();
        if (fails)
            zqArmFault("FROM \"MMDrivePool\"", 1, 10, "disk I/O error");
        ZQMMDBDrivePool facade;
        MMGetDrivePoolList3Req req;
        MMGetDrivePoolList3Resp resp;
        // Thirty-four bytes hold the 33-character text and its terminator, allocated with new[] as
        // a text an earlier call would leave.
        resp.respHdr.errorString = new char[34];
        std::strcpy(resp.respHdr.errorString, "an earlier failure left this text");
        // The request is left as constructed; the expected code is 0 when the list is read and -1
        // when it fails.
        EXPECT_EQ(fails ? -1 : 0, facade.getDrivePoolFatList(req, resp));
        // In both passes the old text must be gone from the header afterwards.
        EXPECT_EQ(nullptr, resp.respHdr.errorString);
        facade.freeGetDrivePoolList3Resp(resp);
#if defined(__SANITIZE_ADDRESS__)
        // Under AddressSanitizer a non-zero result means the old header text leaked.
        EXPECT_EQ(0, __lsan_do_recoverable_leak_check());
#endif
    }
}

} // namespace
