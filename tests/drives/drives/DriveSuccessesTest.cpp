// The drive facade's calls that succeed leave the error holder whole: the
// description of a drive (one without an active controller included, which
// goes on past that "no row" without a failure), the lists by host and
// extended, the configuration listing's pair, the data mover's description,
// and the property reads and writes, on a new facade (clean after) and on one
// holding an earlier failure (kept as it was).
#include "DriveWorld.h"

#include "support/RecordingSink.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBDriveInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using drives::DriveWorld;

// Each test rebuilds the same world in SetUp, so every case in the table below reads these rows.
// Drive 3 is in library 1 with type 4 but has no controller row, and media agent 8 has a client
// and host row but no controller.
class DriveSuccessesTest : public ZqDbTest {
protected:
    // Drive 1 (type 4, library 1) behind controllers 11 (inactive) and 12
    // (active, pool 71) of media agent 2; drive 2 (type 5, library 2) behind
    // controller 21 of media agent 6; drive 3 without a controller; media
    // agent 8 without drives.
    void SetUp() override
    {
        // The base fixture's setup runs before any row is written, so the rows go into the
        // database it prepares.
        ZqDbTest::SetUp();
        DriveWorld world(*db);
        world.addDriveType(4, "LTO4", 2, 1);
        world.addRecordingFormat(10, "ULTRIUM4", 4);
        world.addDriveType(5, "DLT", 3, 0);
        world.addLibrary(1, "lib1", 256, "LIB-GUID");
        world.addLibrary(2, "lib2", 10, "");
        world.addDrive(1, "drive1", 1, 4, 1);
        world.addDrive(2, "drive2", 2, 5, 3);
        world.addDrive(3, "drive3", 1, 4, 2);
        world.addController(11, 1, 2, 0, 70);
        world.addController(12, 1, 2, 1, 71);
        world.addController(21, 2, 6, 1, 72);
        world.addMediaAgent(2, "ma-two");
        world.addMediaAgent(6, "ma-six");
        world.addMediaAgent(8, "ma-eight");
        // Controller 12's drive pool 71 gets a name and master pool 10, which is library 1's
        // master pool by the id*10 rule in DriveWorld::addLibrary.
        db->insertRow("MMDrivePool", {{"drivePoolId", 71}, {"drivePoolName", "pool71"}, {"masterPoolId", 10}});
    }

    // The recording sinks are fields, so they exist for each whole test; no case here inspects
    // what they record.
    RecordingLogSink log;
    RecordingEventSink events;
};

TEST_F(DriveSuccessesTest, DriveReadsListsAndWritesKeepTheHolder)
{
    using F = ZQMMDBDriveInfo;
    // The factory captures by value and returns a closure, so each case keeps its own drive id,
    // selector and expected ctrlFound after the factory returns. The closure's return code goes
    // back to the table runner, which compares it with the row's expected 0. For example,
    // describe(1, -1, 1) still expects ctrlFound 1: a selector of -1 drops the controller's fields
    // but still finds controller 12.
    auto describe = [](int driveId, int ctrlSelector, int ctrlFound) {
        return [=](F& f) {
            MMGetDriveInfoReq req;
            req.driveId = driveId;
            req.ctrlSelector = ctrlSelector;
            MMGetDriveInfoResp resp;
            const int rc = f.getDriveInfo(req, resp);
            EXPECT_EQ(ctrlFound, resp.ctrlFound);
            // The response is freed before the code is returned, so the description's allocations
            // end with each case.
            f.freeGetDriveInfoResp(resp);
            return rc;
        };
    };
    // The expected counts follow the world. With no host, drives 1 and 2 are listed, since both
    // have an active controller and drive 3 has none. "ma-two" owns both of drive 1's controllers
    // (11 and 12), and 1 drive is expected. "ma-eight" has no controller, so its list is empty and
    // still succeeds.
    auto byHost = [](const char* host, int drives) {
        return [=](F& f) {
            MMGetDriveListByHostReq req;
            req.hostName = host;
            MMGetDriveListByHostResp resp;
            const int rc = f.getDriveList(req, resp);
            EXPECT_EQ(drives, resp.numDrives);
            f.freeGetDriveListByHostResp(resp);
            return rc;
        };
    };
    // The in-list is a parenthesised text of host names, passed through as given. "('nobody')"
    // names no media agent, so the listing has 0 drives and still returns 0.
    auto listing = [](const char* inList, unsigned drives) {
        return [=](F& f) {
            MMGetInfoForLDConfig70Resp resp;
            const int rc = f.getDriveListEx70(inList, resp);
            EXPECT_EQ(drives, resp.numDrives);
            // This response type is released through the configuration facade's free routine, not
            // through a drive facade method.
            ZQMMDBConfig().freeInfoForLDConfig(resp);
            return rc;
        };
    };
    // Each row gives a name, a call on the facade and the return code that call must give.
    zqExpectWholeAfterSuccesses<F>(
        {
            {"getDriveInfo with its active controller", describe(1, 0, 1), 0},
            {"getDriveInfo without the controller's fields", describe(1, -1, 1), 0},
            {"getDriveInfo of a drive without an active controller", describe(3, 0, 0), 0},
            {"getDriveList of every media agent", byHost(nullptr, 2), 0},
            {"getDriveList of one media agent", byHost("ma-two", 1), 0},
            {"getDriveList of a media agent without drives", byHost("ma-eight", 0), 0},
            {"getDriveListEx",
             [](F& f) {
                 MMGetDriveListExReq req;
                 MMGetDriveListExResp resp;
                 const int rc = f.getDriveListEx(req, resp);
                 // A default extended request lists both drives that have an active controller.
                 EXPECT_EQ(2, resp.numDrives);
                 f.freeGetDriveListExResp(resp);
                 return rc;
             },
             0},
            {"getDriveListEx70", listing("('ma-two')", 1), 0},
            {"getDriveListEx70 without rows", listing("('nobody')", 0), 0},
            {"getDriveInfoForDM",
             [](F& f) {
                 auto record = std::make_unique<MMDriveInfoForDM>();
                 const int rc = f.getDriveInfoForDM(1, *record);
                 // Drive 1 has controllers 11 (inactive) and 12 (active), and the data mover's
                 // record carries 12.
                 EXPECT_EQ(12, record->driveControllerId);
                 return rc;
             },
             0},
            {"setAliasName", [](F& f) { return f.setAliasName(1, "new alias"); }, 0},
            {"setDescription", [](F& f) { return f.setDescription(1, "a drive's description"); }, 0},
            {"setDriveAccessibleByDrvNCtrlId", [](F& f) { return f.setDriveAccessibleByDrvNCtrlId(1, 11); }, 0},
            {"getDriveAttribute",
             [](F& f) {
                 // The attribute starts at -1, so reading 0 shows the call wrote the value that
                 // DriveWorld::addDrive stores in Attributes.
                 std::int32_t attribute = -1;
                 const int rc = f.getDriveAttribute(1, attribute);
                 EXPECT_EQ(0, attribute);
                 return rc;
             },
             0},
            {"setDriveAttributeByMask",
             [this](F& f) {
                 // Only the bits in the mask 0x6 take the value 0x4. Starting from attributes 0,
                 // bit 2 is set and bit 1 stays clear, which gives 4.
                 const int rc = f.setDriveAttributeByMask(1, 0x6, 0x4);
                 EXPECT_EQ(4, db->queryInt("SELECT Attributes FROM MMDrive WHERE DriveId = 1"));
                 return rc;
             },
             0},
            {"setDriveAttributeByMask in the caller's transaction",
             [](F& f) {
                 // The caller starts the transaction and commits it itself; the facade only writes
                 // inside it.
                 DBtran tran;
                 EXPECT_EQ(0, tran.startTran());
                 const int rc = f.setDriveAttributeByMask(1, 0x1, 0x1, &tran);
                 EXPECT_EQ(0, tran.commitTran());
                 return rc;
             },
             0},
        },
        db.get());
}

} // namespace
