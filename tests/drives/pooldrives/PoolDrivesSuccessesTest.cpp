// The drive lists around a drive pool that succeed leave the error holder
// whole: the drives of a pool (a drive type that is not there goes on without
// a failure), the drives of its media agent and the drive pools of a master
// pool, with entries and without, on a new facade (clean after) and on one
// holding an earlier failure (kept as it was).
#include "support/RecordingSink.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBDrivePool.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PoolDrivesSuccessesTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        db->insertRow("MMLibrary", {{"LibraryId", 100}, {"LibraryName", "lib100"}, {"ExternalGUID", "{guid-100}"}});
        db->insertRow("MMMasterPool", {{"MasterPoolId", 10}, {"MasterPoolName", "mp10"}, {"LibraryId", 100}});
        db->insertRow("MMDriveType", {{"DriveTypeId", 5}, {"DriveTypeName", "t5"}, {"capabilityNumber", 2}});
        addDrive(1, 5);
        addDrive(2, 99); // a drive type that is not there
        addController(31, 1, 1);
        addController(32, 2, 1);
        addController(33, 2, 3); // pool 3: only the drive of the missing type
        for (const int pool : {1, 2, 3})
            db->insertRow(
                "MMDrivePool",
                {{"drivePoolId", pool}, {"drivePoolName", "dp" + n(pool)}, {"masterPoolId", 10}, {"clientId", 7}});
        db->insertRow("MMDrivePool",
                      {{"drivePoolId", 4}, {"drivePoolName", "dp4"}, {"masterPoolId", 11}, {"clientId", 9}});
    }

    void addDrive(int id, int typeId)
    {
        db->insertRow("MMDrive",
                      {{"DriveId", id},
                       {"DriveName", "drive" + n(id)},
                       {"DriveEnabled", 1},
                       {"DriveTypeId", typeId},
                       {"MasterPoolId", 10}});
    }
    void addController(int id, int driveId, int drivePoolId)
    {
        db->insertRow("MMDriveController",
                      {{"DriveControllerId", id},
                       {"DriveControllerName", "dc" + n(id)},
                       {"HostId", 7},
                       {"DriveId", driveId},
                       {"DrivePoolId", drivePoolId}});
    }

    RecordingLogSink log;
    RecordingEventSink events;
};

TEST_F(PoolDrivesSuccessesTest, DriveListsOfAPoolKeepTheHolder)
{
    using F = ZQMMDBDrivePool;
    auto fromPool = [](int poolId, int drives) {
        return [=](F& f) {
            MMGetDriveListFromPoolReq req;
            req.drivePoolId = poolId;
            MMGetDriveListFromPoolResp resp;
            const int rc = f.getDriveListFromPool(req, resp);
            EXPECT_EQ(drives, resp.numDrives);
            f.freeGetDriveListFromPoolResp(resp);
            return rc;
        };
    };
    auto underHost = [](int poolId, int drives) {
        return [=](F& f) {
            MMGetDriveListUnderHostReq req;
            req.drivePoolId = poolId;
            MMGetDriveListUnderHostResp resp;
            const int rc = f.getDriveListUnderHost(req, resp);
            EXPECT_EQ(drives, resp.numDrives);
            f.freeGetDriveListUnderHostResp(resp);
            return rc;
        };
    };
    auto ofMaster = [](int masterPoolId, int pools) {
        return [=](F& f) {
            MMGetHostToDrivePoolListReq req;
            req.masterPoolId = masterPoolId;
            MMGetHostToDrivePoolListResp resp;
            const int rc = f.getHostToDrivePoolListForMasterDrivePool(req, resp);
            EXPECT_EQ(pools, resp.numDrivePools);
            f.freeGetHostToDrivePoolListResp(resp);
            return rc;
        };
    };
    zqExpectWholeAfterSuccesses<F>(
        {
            {"getDriveListFromPool, a drive type not there among them", fromPool(1, 2), 0},
            {"getDriveListFromPool, only a drive type not there", fromPool(3, 1), 0},
            {"getDriveListFromPool of a pool without controllers", fromPool(4, 0), 0},
            {"getDriveListUnderHost", underHost(1, 2), 0},
            {"getDriveListUnderHost of a media agent without drives", underHost(4, 0), 0},
            {"getHostToDrivePoolListForMasterDrivePool", ofMaster(10, 3), 0},
            {"getHostToDrivePoolListForMasterDrivePool without pools", ofMaster(12, 0), 0},
        },
        db.get());
}

} // namespace
