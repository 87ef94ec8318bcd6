// The master pool facade's calls that succeed leave the error holder whole:
// one pool, the pools of a library or of all (and of a library without
// any), the configuration listing's pools with rows and without, renaming
// and describing, on a new facade (clean after) and on one holding an
// earlier failure (kept as it was).
#include "drives/drivepool/PoolWorld.h"
#include "support/RecordingSink.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBMasterPoolInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class MasterPoolSuccessesTest : public ZqDbTest {
protected:
    // Master pools 1 (library 5, four drives, one reserved) and 2 (library
    // 6); media agent ma1 has drive pool 71 in master pool 1.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        pools::PoolWorld world(*db);
        world.addMasterPool(1, "mp1", 5, 4, 0);
        world.addMasterPool(2, "mp2", 6, 0, 0);
        for (int id = 1; id <= 4; ++id)
            world.addDrive(id, 1, 1, id == 4 ? 1 : 0, 0);
        world.reserveDrive(1, 1);
        world.addMediaAgent(11, "ma1");
        world.addDrivePool(71, "pool71", 1, 1, -1, 11);
    }

    RecordingLogSink log;
    RecordingEventSink events;
};

TEST_F(MasterPoolSuccessesTest, MasterPoolReadsListsAndWritesKeepTheHolder)
{
    using F = ZQMMDBMasterPoolInfo;
    auto list = [](int libraryId, unsigned count) {
        return [=](F& f) {
            MMGetMasterDrivePoolListReq req;
            req.libraryId = libraryId;
            MMGetMasterDrivePoolListResp resp;
            const int rc = f.getMasterPoolList(req, resp);
            EXPECT_EQ(count, resp.numMasterPools);
            f.freeGetMasterDrivePoolListResp(resp);
            return rc;
        };
    };
    auto listing = [](const char* inList, unsigned count) {
        return [=](F& f) {
            MMGetInfoForLDConfig70Resp resp;
            const int rc = f.getMasterPoolList70(inList, resp);
            EXPECT_EQ(count, resp.numMasterPools);
            ZQMMDBConfig().freeInfoForLDConfig(resp);
            return rc;
        };
    };
    zqExpectWholeAfterSuccesses<F>(
        {
            {"getMasterPoolInfo",
             [](F& f) {
                 MMGetMasterDrivePoolInfoReq req;
                 req.masterPoolId = 1;
                 MMGetMasterDrivePoolInfoResp resp;
                 const int rc = f.getMasterPoolInfo(req, resp);
                 EXPECT_EQ(1, resp.masterPoolInfo.reservedDrives);
                 EXPECT_EQ(1, resp.masterPoolInfo.badDrives);
                 f.freeGetMasterDrivePoolInfoResp(resp);
                 return rc;
             },
             0},
            {"getMasterPoolList of every library", list(-1, 2), 0},
            {"getMasterPoolList of one library", list(5, 1), 0},
            {"getMasterPoolList of a library without pools", list(42, 0), 0},
            {"getMasterPoolList70", listing("('ma1')", 1), 0},
            {"getMasterPoolList70 without rows", listing("('nobody')", 0), 0},
            {"setMasterpoolName", [](F& f) { return f.setMasterpoolName(1, "renamed", nullptr); }, 0},
            {"setDescription", [](F& f) { return f.setDescription(1, "a master pool", nullptr); }, 0},
        },
        db.get());
}

} // namespace
