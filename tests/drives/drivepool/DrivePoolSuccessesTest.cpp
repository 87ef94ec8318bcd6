// Calls of the drive pool and NDMP host facades that succeed leave the error
// holder whole: each read, count, name and write of a pool, and each read,
// list, add and delete of an NDMP host (a delete of a host that is not there
// included), run on a new facade (clean after) and on one holding an earlier
// failure (kept as it was: none of them clears the holder first).
#include "PoolWorld.h"

#include "support/RecordingSink.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Platform/MMDrivePool.h"
#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "facades/ZQMMDBDrivePool.h"
#include "facades/ZQMMDBNdmpHostInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using pools::PoolWorld;

// Stored password given to both fixture hosts and to every add request, so added rows carry the
// same password as the fixture's rows.
constexpr char kPoolSuccessSecret[] = "stored-form-secret";

// Each test starts from one media agent, two NDMP clients each with a host, a master pool 10
// holding an NDMP pool and a tape pool with two drives, and a disk master pool 30 with a disk pool
// and two mount paths.
class DrivePoolSuccessesTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // PoolWorld is local to SetUp; the rows it writes stay in db after it goes out of scope.
        PoolWorld world(*db);
        world.addMediaAgent(20, "ma1");
        world.addClient(40, "filer1", "filer1.example", 58);
        // The fourth argument of addClient is the client's operating system type, 58 here, which
        // the by-client read in the second test matches.
        world.addNdmpHost(3, 40, "ndmpuser", kPoolSuccessSecret);
        world.addClient(41, "filer2", "filer2.example", 58);
        // Host 4 on client 41 is the host the delete cases remove, so they never meet a pool that
        // still uses it.
        world.addNdmpHost(4, 41, "ndmpuser", kPoolSuccessSecret); // no pool uses it
        world.addMasterPool(10, "master10", 1, 5, 4);
        world.addDrivePool(71, "pool71", 10, 3, -1, 20, 3); // NDMP pool
        world.addDrivePool(72, "pool72", 10, 1, 2, 20);     // tape pool
        world.addDrive(101, 10, 1, 0, 0);
        world.addDrive(102, 10, 1, 0, 1);
        world.reserveDrive(101, 10);
        world.addRecordingFormat(30, "FMT30", 4);
        world.addMediaType(8, "MT8", 80, 4);
        world.addMasterPool(30, "disk mp", 3, 1, 0);
        world.addDrivePool(81, "disk81", 30, 10001, -1, 20);
        world.addMountPath(1, 3, 2);
        world.addMountPath(2, 3, 3);
    }

    // The table name is pasted into the SQL text, so only the fixed table names written in these
    // tests go in.
    long long count(const std::string& table) { return db->queryInt("SELECT COUNT(*) FROM " + table); }

    RecordingLogSink log;
    RecordingEventSink events;
};

// Each case is a label, a callable that runs one facade call and returns its result code, and the
// code expected. Value checks inside a callable run on every call the helper makes, so they must
// hold on each run.
TEST_F(DrivePoolSuccessesTest, PoolReadsCountsNamesAndWritesKeepTheHolder)
{
    using F = ZQMMDBDrivePool;
    // Builds one case per pool id. The same drive count of 2 is expected for the NDMP pool 71 and
    // for the tape pool 72.
    auto describe = [](int poolId) {
        return [poolId](F& f) {
            MMGetDrivePoolInfoReq req;
            req.drivePoolId = poolId;
            MMGetDrivePoolInfoResp resp;
            const int rc = f.getDrivePoolInfo(req, resp);
            EXPECT_EQ(2, resp.numDrives);
            // The response is freed before returning, so whatever the facade allocated is released
            // on every run of the case.
            f.freeGetDrivePoolInfoResp(resp);
            return rc;
        };
    };
    // The expected count is a parameter: pool 72 of master pool 10 and pool 81 of master pool 30
    // both give 5.
    auto numDrives = [](int poolId, int expected) {
        return [=](F& f) {
            MMGetNumDrivesReq req;
            req.drivePoolId = poolId;
            MMGetNumDrivesResp resp;
            const int rc = f.getNumDrives(req, resp);
            EXPECT_EQ(expected, resp.numDrives);
            f.freeGetNumDrivesResp(resp);
            return rc;
        };
    };
    // The template argument selects the facade type the helper constructs for each run.
    zqExpectWholeAfterSuccesses<F>(
        {
            {"getDrivePoolInfo of an NDMP pool", describe(71), 0},
            {"getDrivePoolInfo of a tape pool", describe(72), 0},
            {"getNumDrives of a tape pool", numDrives(72, 5), 0},
            {"getNumDrives of a disk pool", numDrives(81, 5), 0},
            {"getNumBadDrives",
             [](F& f) {
                 MMGetNumBadDrivesReq req;
                 req.drivePoolId = 72;
                 MMGetNumBadDrivesResp resp;
                 const int rc = f.getNumBadDrives(req, resp);
                 EXPECT_EQ(3, resp.numBadDrives);
                 f.freeGetNumBadDrivesResp(resp);
                 return rc;
             },
             0},
            {"getDrivePoolType",
             [](F& f) {
                 MMGetDrivePoolTypeReq req;
                 req.drivePoolId = 71;
                 MMGetDrivePoolTypeResp resp;
                 const int rc = f.getDrivePoolType(req, resp);
                 EXPECT_EQ(3, resp.drivePoolType);
                 f.freeGetDrivePoolTypeResp(resp);
                 return rc;
             },
             0},
            {"getHostName",
             [](F& f) {
                 MMGetDrivePoolHostReq req;
                 req.drivePoolId = 72;
                 MMGetDrivePoolHostResp resp;
                 const int rc = f.getHostName(req, resp);
                 EXPECT_STREQ("ma1.example", resp.hostName);
                 f.freeGetDrivePoolHostResp(resp);
                 return rc;
             },
             0},
            {"getMAClientName",
             [](F& f) {
                 MMGetMAClientNameByDrivePoolReq req;
                 req.drivePoolId = 72;
                 MMGetMAClientNameByDrivePoolResp resp;
                 const int rc = f.getMAClientName(req, resp);
                 EXPECT_STREQ("ma1", resp.clientName);
                 f.freeGetMAClientNameByDrivePoolResp(resp);
                 return rc;
             },
             0},
            {"getMANameForDrivePool",
             [](F& f) {
                 // The buffer is sized by MM_MA_HOST_NAME_SIZE and its size is passed with it, so
                 // the facade knows how far it may write.
                 char name[MM_MA_HOST_NAME_SIZE];
                 const int rc = f.getMANameForDrivePool(72, name, sizeof name);
                 EXPECT_STREQ("ma1.example", name);
                 return rc;
             },
             0},
            {"getInfo",
             [](F& f) {
                 MMDrivePool_t row;
                 // The third argument is the caller's transaction; nullptr means no caller
                 // transaction.
                 const int rc = f.getInfo(72, row, nullptr);
                 EXPECT_STREQ("pool72", row.drivePoolName);
                 return rc;
             },
             0},
            {"setDrivepoolName",
             [this](F& f) {
                 // The rename is checked by reading the row back; writing the same name again on a
                 // later run still gives "renamed".
                 const int rc = f.setDrivepoolName(72, "renamed", nullptr);
                 EXPECT_EQ("renamed", db->queryText("SELECT drivePoolName FROM MMDrivePool WHERE drivePoolId = 72"));
                 return rc;
             },
             0},
            {"setDescription", [](F& f) { return f.setDescription(72, "a pool's description", nullptr); }, 0},
        },
        db.get());
}

TEST_F(DrivePoolSuccessesTest, NdmpHostReadsAddsAndDeletesKeepTheHolder)
{
    using F = ZQMMDBNdmpHostInfo;
    // Fills only the host name, user name and password; the other fields keep what the request
    // type's construction gives them.
    auto addRequest = [](const char* hostName) {
        MMAddNdmpHostReq req;
        std::strcpy(req.ndmpHostInfo.hostName, hostName);
        std::strcpy(req.ndmpHostInfo.userName, "ndmpuser");
        std::strcpy(req.ndmpHostInfo.password, kPoolSuccessSecret);
        return req;
    };
    auto add = [&, this](const char* hostName) {
        return [=](F& f) {
            MMAddNdmpHostReq req = addRequest(hostName);
            std::int32_t id = 0;
            const int rc = f.addNDMPHost(req, id, nullptr);
            // Expects one row more than the two fixture hosts.
            EXPECT_EQ(3, count("MMNDMPHostInfo"));
            return rc;
        };
    };
    auto remove = [this](int clientId, const char* clientName, long long left) {
        return [=](F& f) {
            MMDeleteNdmpHostReq req;
            // With a nonzero client id the host is chosen by that id; with client id 0 it is
            // chosen by clientName.
            req.clientId = clientId;
            std::strcpy(req.clientName, clientName);
            const int rc = f.deleteNDMPHost(req, nullptr);
            // left is the host row count expected afterwards: 1 when host 4 is removed, 2 when
            // nothing matched.
            EXPECT_EQ(left, count("MMNDMPHostInfo"));
            return rc;
        };
    };
    zqExpectWholeAfterSuccesses<F>(
        {
            {"getNDMPHostInfo",
             [](F& f) {
                 MMGetNDMPHostReq req;
                 std::strcpy(req.hostName, "filer1");
                 MMGetNDMPHostResp resp;
                 const int rc = f.getNDMPHostInfo(req, resp);
                 EXPECT_STREQ("filer1.example", resp.ndmpHostInfo.hostName);
                 f.freeGetNDMPHostResp(resp);
                 return rc;
             },
             0},
            {"getNDMPHostInfoByClientIdAndOSType",
             [](F& f) {
                 MMGetNDMPHostResp resp;
                 const int rc = f.getNDMPHostInfoByClientIdAndOSType(40, 58, resp, nullptr);
                 EXPECT_EQ(40, resp.ndmpHostInfo.clientId);
                 f.freeGetNDMPHostResp(resp);
                 return rc;
             },
             0},
            {"getNDMPHostList",
             [](F& f) {
                 MMGetNDMPListReq req;
                 MMGetNDMPListResp resp;
                 const int rc = f.getNDMPHostList(req, resp);
                 EXPECT_EQ(2u, resp.numNDMPHosts);
                 f.freeGetNDMPListResp(resp);
                 return rc;
             },
             0},
            {"addNDMPHost of a new client", add("filer9.example"), 0},
            {"addNDMPHost of a known client", add("ma1"), 0},
            {"addNDMPHost in the caller's transaction",
             [&](F& f) {
                 DBtran tran;
                 // Start and commit are checked on their own, so a transaction failure shows up
                 // apart from the facade's result code.
                 EXPECT_EQ(0, tran.startTran());
                 MMAddNdmpHostReq req = addRequest("filer9.example");
                 std::int32_t id = 0;
                 // Passing &tran makes the facade work inside this transaction; the lambda commits
                 // it itself, so the add is kept.
                 const int rc = f.addNDMPHost(req, id, &tran);
                 EXPECT_EQ(0, tran.commitTran());
                 return rc;
             },
             0},
            {"deleteNDMPHost by client", remove(41, "", 1), 0},
            {"deleteNDMPHost by name", remove(0, "filer2", 1), 0},
            // No such host: nothing to delete, and no failure either.
            {"deleteNDMPHost of a host that is not there", remove(0, "nobody", 2), 0},
        },
        db.get());
}

} // namespace
