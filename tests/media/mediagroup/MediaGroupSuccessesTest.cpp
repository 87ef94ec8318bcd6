// Every operation of the media group facade that succeeds leaves the error
// holder whole: clean on a new facade; on a facade that failed before, that
// failure as it was, or a clean holder for the writes of a media group,
// which clear it when they start. The writes, reads, lists, stream
// reservations and the questions over one set of rows, each run on the
// database as it was set up.
#include "media/media/MediaFixture.h"

#include "db/DBtable.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBMediaGroupInfo.h"
#include "support/ZqStaleFailure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace {

// One fixed set of rows serves every case below, and each case name states what these rows lead
// to, e.g. three groups for the whole list and two on drive pool 100.
class MediaGroupSuccessesTest : public MediaTest {
protected:
    // Libraries 1 and 2 with master pools 10 and 20; drive pool 100 (master
    // pool 10, media agent 7 "ma7.example", NDMP type 3), 200 (master pool
    // 20) and 300 (no master pool); copy 11 on data path 21 (pool 100, spare
    // group 5) refreshed by copy 12 (data path 22); media groups 31 and 32 of
    // the copies, 33 empty; tapes 5 and 6 with volumes in group 31; a
    // reservation of copy 11's stream 3 held by job 77 through consumers 40
    // and 41 in group 31.
    void SetUp() override
    {
        // The base fixture's setup runs first, and the inserts below go into the db it provides.
        MediaTest::SetUp();
        db->exec("INSERT INTO MMMasterPool (MasterPoolId, MasterPoolName, LibraryId) VALUES (10, 'mp10', 1), "
                 "(20, 'mp20', 2)");
        // Drive pool 300 names master pool 0, which has no row, so isDrivePoolInLibrary(300, 1)
        // answers false. Pool 100 belongs to library 1 through master pool 10, and not to library
        // 2.
        db->exec("INSERT INTO MMDrivePool (drivePoolId, drivePoolName, masterPoolId, clientId, drivePoolType) VALUES "
                 "(100, 'dp100', 10, 7, 3), (200, 'dp200', 20, 8, 1), (300, 'dp300', 0, 8, 1)");
        db->exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (7, 'ma7', 'ma7.example')");
        db->exec("INSERT INTO MMDataPath (dataPathId, copyId, drivePoolId, spareGroupId, dataPathFlag) VALUES "
                 "(21, 11, 100, 5, 1), (22, 12, 100, 5, 1)");
        // Groups 31 and 32 are on pool 100, and 33 is on pool 200 in library 2. This gives list
        // counts of 3 for all groups, 2 for pool 100 (also within library 1) and 1 for library 2;
        // library 7 has none.
        db->exec("INSERT INTO MMMediaGroup (MediaGroupId, MediaGroupName, DrivePoolId, LibraryId, CopyId, "
                 "SpareGroupId, DataPathId) VALUES (31, 'g31', 100, 1, 11, 5, 21), (32, 'g32', 100, 1, 12, 5, 22), "
                 "(33, 'g33', 200, 2, 0, 0, 0)");
        // Copy 12 is the media refresh target of copy 11, so moving copy 11 to pool 200 and spare
        // group 6 moves group 32 as well as group 31.
        db->exec("INSERT INTO archCopyMediaRefreshProp VALUES (11, 12, 0, 0, 0, 0)");
        addTape(5, "BC5");
        addTape(6, "BC6");
        // Volumes 500 and 600 sit on tapes 5 and 6, so group 31 lists two media; group 33 has no
        // volume and lists none.
        addVolume(500, 5, 0, 31);
        addVolume(600, 6, 0, 31);
        db->exec("INSERT INTO MMResource (ResourceId, CopyId, StreamNumber) VALUES (1, 11, 3)");
        // Both links are in use, so the in-use lookup for job 77 and copy 11 finds one reservation
        // (resource 1) through two consumers. Their tokens 0 and 8 give the token 9 lookup nothing
        // to match.
        db->exec("INSERT INTO MMResourceToJob (RCID, ResourceId, JobIdHigh, JobIdLow, InUse, MediaGroupId, "
                 "ClientToken) VALUES (40, 1, 0, 77, 1, 31, 0), (41, 1, 0, 77, 1, 31, 8)");
    }
};

using Facade = ZQMMDBmediaGroupInfo;

// A write of a media group in a transaction the facade opens and the run
// commits.
int committed(Facade& facade, const std::function<int(Facade&, DBtran&)>& write)
{
    // The transaction is built unstarted because the facade begins it itself. After a call that
    // changed nothing, isStarted stays false and there is nothing to commit.
    DBtran tran(false);
    const int rc = write(facade, tran);
    if (rc == 0 && tran.isStarted()) {
        EXPECT_EQ(0, tran.commitTran());
    }
    return rc;
}

// Checks the entry count even when the call fails, and frees the response before returning, so the
// case sees only the return code.
int groupList(Facade& facade, int libraryId, int drivePoolId, std::uint32_t count)
{
    MMGetMediaGroupListReq req;
    req.libraryId = libraryId;
    req.drivePoolId = drivePoolId;
    MMGetMediaGroupListResp resp;
    const int rc = facade.getMediaGroupList(req, resp);
    EXPECT_EQ(count, resp.numMediaGroups);
    facade.freeGetMediaGroupListResp(resp);
    return rc;
}

// numMedia counts tapes, not volumes; group 31 here has one volume on each of its two tapes.
int usedMedia(Facade& facade, int mediaGroupId, std::uint32_t count)
{
    MMGetMediaListInGroupReq req;
    req.mediaGroupId = mediaGroupId;
    MMGetMediaListInGroupResp resp;
    const int rc = facade.getMediaListInGroup(req, resp);
    EXPECT_EQ(count, resp.numMedia);
    facade.freeGetMediaListInGroupResp(resp);
    return rc;
}

TEST_F(MediaGroupSuccessesTest, SuccessesLeaveTheHolderWhole)
{
    using After = ZqAfterSuccess;
    // The isDrivePoolInLibrary entries turn its bool into 1 or 0, so the expected value is also
    // the answer being checked.
    zqExpectWholeAfterSuccesses<Facade>(
        {
            {"createMediaGroup",
             [](Facade& f) {
                 return committed(f, [](Facade& g, DBtran& tran) {
                     MMMediaGroup_t row;
                     zqstrcpy(row.MediaGroupName, "new group");
                     row.DrivePoolId = 100;
                     int id = 0;
                     // Ids 31 to 33 are taken, so a new group must receive an id above 33.
                     const int rc = g.createMediaGroup(row, id, false, &tran);
                     EXPECT_GT(id, 33);
                     return rc;
                 });
             },
             0, After::Cleared},
            {"deleteMediaGroup",
             [](Facade& f) {
                 return committed(f, [](Facade& g, DBtran& tran) { return g.deleteMediaGroup(33, &tran); });
             },
             0, After::Cleared},
            {"changeScratchPool, the copy and its refresh copy moved",
             [](Facade& f) {
                 // The arguments are copy, new spare group and new drive pool. With refresh target
                 // 12, groups 31 and 32 both move, in the transaction committed afterwards.
                 return committed(f, [](Facade& g, DBtran& tran) { return g.changeScratchPool(11, 6, 200, &tran); });
             },
             0},
            {"changeScratchPool, the ids already those",
             [](Facade& f) { return f.changeScratchPool(11, 5, 100, nullptr); }, 0},
            {"getInfo",
             [](Facade& f) {
                 MMMediaGroup_t row;
                 return f.getInfo(31, row, nullptr);
             },
             0},
            {"getDrivePoolType",
             [](Facade& f) {
                 int type = 0;
                 const int rc = f.getDrivePoolType(31, type, nullptr);
                 // 3 is pool 100's drivePoolType, reached through group 31's DrivePoolId.
                 EXPECT_EQ(3, type);
                 return rc;
             },
             0},
            {"fastGetMediaGroupInfo",
             [](Facade& f) {
                 MMFastGetMedgrpInfoReq req;
                 req.mediaGroupId = 31;
                 MMFastGetMedgrpInfoResp resp;
                 const int rc = f.fastGetMediaGroupInfo(req, resp);
                 f.freeFastGetMedgrpInfoResp(resp);
                 return rc;
             },
             0},
            {"getMediaGroupList, all", [](Facade& f) { return groupList(f, -1, -1, 3); }, 0},
            {"getMediaGroupList, by drive pool", [](Facade& f) { return groupList(f, -1, 100, 2); }, 0},
            {"getMediaGroupList, by library", [](Facade& f) { return groupList(f, 2, -1, 1); }, 0},
            {"getMediaGroupList, a drive pool in its library", [](Facade& f) { return groupList(f, 1, 100, 2); }, 0},
            {"getMediaGroupList, none", [](Facade& f) { return groupList(f, 7, -1, 0); }, 0},
            {"getMediaListInGroup", [](Facade& f) { return usedMedia(f, 31, 2); }, 0},
            {"getMediaListInGroup, none", [](Facade& f) { return usedMedia(f, 33, 0); }, 0},
            {"isDrivePoolInLibrary, yes", [](Facade& f) { return f.isDrivePoolInLibrary(100, 1) ? 1 : 0; }, 1},
            {"isDrivePoolInLibrary, another library", [](Facade& f) { return f.isDrivePoolInLibrary(100, 2) ? 1 : 0; },
             0},
            {"isDrivePoolInLibrary, a pool without a master pool",
             [](Facade& f) { return f.isDrivePoolInLibrary(300, 1) ? 1 : 0; }, 0},
            {"getAllocatedStreams",
             [](Facade& f) {
                 MMResource_t* list = nullptr;
                 int count = 0;
                 int rcid = 0;
                 // After job 77 and copy 11 come the in-use flag 1 and token 0. The two links
                 // share resource 1, so one reservation comes back, with consumer 40.
                 const int rc = f.getAllocatedStreams(77, 11, 1, 0, list, count, rcid);
                 EXPECT_EQ(1, count);
                 EXPECT_EQ(40, rcid);
                 f.deleteList(list);
                 return rc;
             },
             0},
            {"getAllocatedStreams, by client token, none",
             [](Facade& f) {
                 MMResource_t* list = nullptr;
                 int count = 0;
                 int rcid = 0;
                 // Neither link carries token 9, so no reservation matches, and the call still
                 // returns 0.
                 const int rc = f.getAllocatedStreams(77, 11, 1, 9, list, count, rcid);
                 EXPECT_EQ(0, count);
                 f.deleteList(list);
                 return rc;
             },
             0},
            {"setStreamInUse, by job", [](Facade& f) { return f.setStreamInUse(77, 11, 3, false); }, 0},
            {"setStreamInUse, by consumer", [](Facade& f) { return f.setStreamInUse(41, false); }, 0},
            {"getResourceConsumerId",
             [](Facade& f) {
                 int rcid = 0;
                 return f.getResourceConsumerId(31, 77, rcid, nullptr);
             },
             0},
            {"setClientToken",
             [](Facade& f) {
                 MMSetClientTokenReq req;
                 req.rcid = 41;
                 req.jobId = 77;
                 req.clientToken = 99;
                 // Link 41 belongs to job 77, so the token write finds its row.
                 return f.setClientToken(req, MMSetClientTokenResp());
             },
             0},
            {"getDatamoverType",
             [](Facade& f) {
                 int poolType = 0;
                 int moverType = 0;
                 // Volume and drive pool are 0, so the answer comes from copy 11's default data
                 // path 21 on pool 100.
                 return f.getDatamoverType(1, 11, 0, 0, poolType, moverType, nullptr);
             },
             0},
        },
        db.get());
}

} // namespace
