// The drive facade's reads (ZQMMDBDriveInfo) with each of their statements
// failing in turn and each of their non-throwing allocations failing in turn,
// over a small world that reaches every read: a failure is never answered
// with 0, leaves a code and a text (and the busy marks for a database
// error), a count never announces entries that are not there, and a
// response reused after a failure that left a header error text does not
// leak it.
#include "DriveWorld.h"

#include "support/ZqProcRows.h"
#include "support/ZqReadSweep.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBDriveInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using drives::DriveWorld;

class DriveReadFaultsTest : public ZqDbTest {
protected:
    // Drive 1 of type 4 (two recording formats) in library 1, with an active
    // controller of media agent 2; drive 2 in library 2 without one.
    void fill()
    {
        DriveWorld world(*db);
        world.addDriveType(4, "LTO4", 2, 1);
        world.addRecordingFormat(10, "ULTRIUM4", 4);
        world.addRecordingFormat(20, "ULTRIUM3", 4);
        world.addDriveType(5, "DLT", 3, 0);
        world.addLibrary(1, "lib1", 256, "LIB-GUID");
        world.addLibrary(2, "lib2", 10, "");
        world.addDrive(1, "drive1", 1, 4, 1);
        world.addDrive(2, "drive2", 2, 5, 3);
        world.addController(12, 1, 2, 1, 71);
        world.addController(21, 2, 2, 0, 72);
        world.addMediaAgent(2, "ma-two");
    }
};

// A response whose header holds the error text an earlier failure left (as a
// service fills it), for a read to reuse.
template <class Resp> void leaveHeaderText(Resp& resp)
{
    resp.respHdr.errorString = new char[34];
    std::strcpy(resp.respHdr.errorString, "an earlier failure left this text");
}

// Under the leak checker, true when nothing unreachable is left.
bool nothingLeaked()
{
#if defined(__SANITIZE_ADDRESS__)
    return __lsan_do_recoverable_leak_check() == 0;
#else
    return true;
#endif
}

// The active controller's read failing with a database error fails the
// description (a drive without an active controller is still described).
TEST_F(DriveReadFaultsTest, DriveInfoFailsOnEveryFailedReadAndAllocation)
{
    for (const int selector : {0, -1}) {
        SCOPED_TRACE(selector);
        const int statements = zqSweepRead(
            db, [&] { fill(); },
            [&] {
                ZqReadSeen seen;
                ZQMMDBDriveInfo facade;
                MMGetDriveInfoReq req;
                req.driveId = 1;
                req.ctrlSelector = selector;
                MMGetDriveInfoResp resp;
                const int rc = facade.getDriveInfo(req, resp);
                seen.take(rc, facade);
                EXPECT_FALSE(resp.numRecordingFormats > 0 && resp.recordingFormats == nullptr);
                if (rc == 0) {
                    EXPECT_EQ(1, resp.ctrlFound);
                    EXPECT_EQ(2, resp.numRecordingFormats);
                    EXPECT_EQ(selector == -1 ? 0 : 12, resp.dcpId);
                }
                facade.freeGetDriveInfoResp(resp);
                return seen;
            });
        EXPECT_GE(statements, 6); // drive, type, formats, master pool, library, controller
    }
}

TEST_F(DriveReadFaultsTest, DriveInfoWithoutAnActiveControllerIsStillDescribed)
{
    fill();
    ZQMMDBDriveInfo facade;
    MMGetDriveInfoReq req;
    req.driveId = 2;
    MMGetDriveInfoResp resp;
    ASSERT_EQ(0, facade.getDriveInfo(req, resp));
    EXPECT_EQ(0, resp.ctrlFound);
    EXPECT_EQ(0, resp.dcpId);
    EXPECT_STREQ("drive2", resp.driveName);
    EXPECT_EQ(0, facade.getErrorCode());
    facade.freeGetDriveInfoResp(resp);
}

TEST_F(DriveReadFaultsTest, DriveListsFailOnEveryFailedReadAndAllocation)
{
    for (const char* host : {static_cast<const char*>(nullptr), "ma-two"}) {
        SCOPED_TRACE(host != nullptr ? host : "<all>");
        zqSweepRead(
            db, [&] { fill(); },
            [&] {
                ZqReadSeen seen;
                ZQMMDBDriveInfo facade;
                MMGetDriveListByHostReq req;
                req.hostName = host;
                MMGetDriveListByHostResp resp;
                const int rc = facade.getDriveList(req, resp);
                seen.take(rc, facade);
                EXPECT_FALSE(resp.numDrives > 0 && resp.driveList == nullptr);
                if (rc == 0) {
                    EXPECT_EQ(2, resp.numDrives);
                }
                facade.freeGetDriveListByHostResp(resp);
                return seen;
            });
    }
    zqSweepRead(
        db, [&] { fill(); },
        [&] {
            ZqReadSeen seen;
            ZQMMDBDriveInfo facade;
            MMGetDriveListExReq req;
            MMGetDriveListExResp resp;
            const int rc = facade.getDriveListEx(req, resp);
            seen.take(rc, facade);
            EXPECT_FALSE(resp.numDrives > 0 && resp.driveList == nullptr);
            if (rc == 0) {
                EXPECT_EQ(2, resp.numDrives);
            }
            facade.freeGetDriveListExResp(resp);
            return seen;
        });
}

TEST_F(DriveReadFaultsTest, AttributeListingPairAndDataMoverRecordFailOnEveryFault)
{
    zqSweepRead(
        db, [&] { fill(); },
        [&] {
            ZqReadSeen seen;
            ZQMMDBDriveInfo facade;
            std::int32_t attribute = -7;
            const int rc = facade.getDriveAttribute(1, attribute);
            seen.take(rc, facade);
            return seen;
        });
    zqSweepRead(
        db, [&] { fill(); },
        [&] {
            ZqReadSeen seen;
            ZQMMDBDriveInfo facade;
            MMGetInfoForLDConfig70Resp resp;
            const int rc = facade.getDriveListEx70("('ma-two')", resp);
            seen.take(rc, facade);
            EXPECT_FALSE(resp.numDrives > 0 && resp.driveList == nullptr);
            if (rc == 0) {
                EXPECT_EQ(2u, resp.numDrives);
            }
            ZQMMDBConfig().freeInfoForLDConfig(resp);
            return seen;
        });
    zqSweepRead(
        db, [&] { fill(); },
        [&] {
            ZqReadSeen seen;
            ZQMMDBDriveInfo facade;
            MMDriveInfoForDM record;
            const int rc = facade.getDriveInfoForDM(1, record);
            seen.take(rc, facade);
            return seen;
        });
}

// The reads that clear the response first free the header's error text
// first, whether they succeed or fail.
TEST_F(DriveReadFaultsTest, AReusedDescriptionDoesNotLeakItsHeaderText)
{
    fill();
    for (const int driveId : {1, 99}) {
        SCOPED_TRACE(driveId);
        ZQMMDBDriveInfo facade;
        MMGetDriveInfoReq req;
        req.driveId = driveId;
        MMGetDriveInfoResp resp;
        leaveHeaderText(resp);
        EXPECT_EQ(driveId == 1 ? 0 : -1, facade.getDriveInfo(req, resp));
        EXPECT_EQ(nullptr, resp.respHdr.errorString);
        facade.freeGetDriveInfoResp(resp);
        EXPECT_TRUE(nothingLeaked());
    }
}

} // namespace
