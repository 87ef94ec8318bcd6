// The drive pool lists that succeed leave the error holder whole: the fat
// list and the id and name lists over each kind of selection (an empty one
// included), the procedure list of a library, the storage policy copies of a
// pool and the configuration listing's pair, with rows and without, on a new
// facade (clean after) and on one holding an earlier failure (kept as it
// was).
#include "drives/drivepool/PoolWorld.h"
#include "support/RecordingSink.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBDrivePool.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PoolListsSuccessesTest : public ZqDbTest {
protected:
    // Media agents ma20 and ma21; filer client 30 behind NDMP host 5; master
    // pool 1 in library 3, master pool 2 in library 4; drive pools 71 (ma20,
    // mp1), 72 (NDMP, ma20, mp1), 73 (ma21, mp2); copy 11 of policy 1 writes
    // through pool 71.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        pools::PoolWorld world(*db);
        world.addMediaAgent(20, "ma20");
        world.addMediaAgent(21, "ma21");
        world.addClient(30, "filer", "filer.example");
        world.addNdmpHost(5, 30, "root", "stored-pw");
        world.addMasterPool(1, "mp1", 3, 4, 0);
        world.addMasterPool(2, "mp2", 4, 2, 0);
        world.addDrivePool(71, "pool71", 1, 1, -1, 20);
        world.addDrivePool(72, "nas72", 1, 3, -1, 20, 5);
        world.addDrivePool(73, "pool73", 2, 1, -1, 21);
        db->insertRow("archGroup", {{"id", 1}, {"name", "sp one"}});
        db->insertRow("archGroupCopy", {{"id", 11}, {"archGroupId", 1}, {"name", "primary"}});
        db->insertRow("MMDataPath", {{"copyId", 11}, {"drivePoolId", 71}, {"hostClientId", 20}});
    }

    RecordingLogSink log;
    RecordingEventSink events;
};

TEST_F(PoolListsSuccessesTest, PoolListsKeepTheHolder)
{
    using F = ZQMMDBDrivePool;
    auto fat = [](int libraryId, const char* clientName, int pools) {
        return [=](F& f) {
            MMGetDrivePoolList3Req req;
            req.libraryId = libraryId;
            zqstrcpy(req.clientName, clientName);
            MMGetDrivePoolList3Resp resp;
            const int rc = f.getDrivePoolFatList(req, resp);
            EXPECT_EQ(pools, resp.numDrivePools);
            f.freeGetDrivePoolList3Resp(resp);
            return rc;
        };
    };
    auto names = [](int libraryId, const char* clientName, int pools) {
        return [=](F& f) {
            MMGetDrivePoolList2Req req;
            req.libraryId = libraryId;
            zqstrcpy(req.clientName, clientName);
            MMGetDrivePoolList2Resp resp;
            const int rc = f.getDrivePoolList(req, resp);
            EXPECT_EQ(pools, resp.numDrivePools);
            f.freeGetDrivePoolList2Resp(resp);
            return rc;
        };
    };
    auto byIds = [](int clientId, int libraryId, int pools) {
        return [=](F& f) {
            MMDrivePoolInfo* list = nullptr;
            int count = -1;
            const int rc = f.getDrivePoolList(clientId, libraryId, list, count);
            EXPECT_EQ(pools, count);
            f.deleteDrivePoolListForER(list);
            return rc;
        };
    };
    auto ofLibrary = [](int libraryId, int pools) {
        return [=](F& f) {
            MMDrivePoolInfo* list = nullptr;
            int count = -1;
            const int rc = f.getDrivePoolListForER(libraryId, list, count);
            EXPECT_EQ(pools, count);
            f.deleteDrivePoolListForER(list);
            return rc;
        };
    };
    auto copies = [](int poolId, int pairs) {
        return [=](F& f) {
            MMStoragePolicyPair* list = nullptr;
            int count = -1;
            const int rc = f.getStoragePolicyCopyPair(poolId, list, count);
            EXPECT_EQ(pairs, count);
            f.deletePair(list, count);
            return rc;
        };
    };
    auto listing = [](const char* inList, unsigned pools) {
        return [=](F& f) {
            MMGetInfoForLDConfig70Resp resp;
            const int rc = f.getDrivePoolFatList70(inList, resp);
            EXPECT_EQ(pools, resp.numDrivePools);
            ZQMMDBConfig().freeInfoForLDConfig(resp);
            return rc;
        };
    };
    zqExpectWholeAfterSuccesses<F>(
        {
            {"getDrivePoolFatList of a library and a media agent", fat(3, "ma20", 2), 0},
            {"getDrivePoolFatList of a media agent", fat(0, "ma21", 1), 0},
            {"getDrivePoolFatList of everything", fat(0, "", 3), 0},
            {"getDrivePoolFatList of a library without pools", fat(9, "", 0), 0},
            {"getDrivePoolList of a library", names(4, "", 1), 0},
            {"getDrivePoolList of a media agent", names(0, "ma20", 2), 0},
            {"getDrivePoolList by media agent and library ids", byIds(20, 3, 2), 0},
            {"getDrivePoolList by library id", byIds(0, 4, 1), 0},
            {"getDrivePoolList without pools", byIds(0, 0, 0), 0},
            {"getDrivePoolListForER", ofLibrary(3, 2), 0},
            {"getDrivePoolListForER of a library without pools", ofLibrary(9, 0), 0},
            {"getStoragePolicyCopyPair", copies(71, 1), 0},
            {"getStoragePolicyCopyPair of a pool no copy uses", copies(73, 0), 0},
            {"getStoragePolicyCopyPair of pool 0", copies(0, 0), 0},
            {"getDrivePoolFatList70", listing("('ma20')", 2), 0},
            {"getDrivePoolFatList70 without rows", listing("('nobody')", 0), 0},
        },
        db.get());
}

} // namespace
