// Every operation of the media facade (its records, lookups, setters, moves
// and data metrics) that succeeds leaves the error holder whole: clean on a
// new facade, and an earlier failure as it was on a facade that failed
// before (none of them clears the holder when it starts). One set of rows;
// each call runs on the database as it was set up. The media description for
// a data mover has its table in the mediainfo program.
#include "media/media/MediaFixture.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBMediaInfo.h"
#include "support/ZqStaleFailure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <list>

namespace {

class MediaSuccessesTest : public MediaTest {
protected:
    // Libraries 9 (de-configured), 4 (tapes) and 3 (disks); media 1 and 2 in
    // library 9; medium 5 in library 4, in drive 1 and box 9, with sides 1
    // and 2 holding volumes 200 and 300 of media group 31 (copy 11 "Primary"
    // of policy 1 "Policy one"); medium 6 with side 60 and volume 600;
    // medium 7 in slot 51.
    void SetUp() override
    {
        // The base SetUp runs first, then these rows are added on top of what it left.
        MediaTest::SetUp();
        addLibrary(9, 9, "old");
        addLibrary(4, 1, "tapes");
        addLibrary(3, 3, "disks");
        addTape(1, "M1", 9);
        addTape(2, "M2", 9);
        Medium five;
        five.id = 5;
        five.barCode = "M5";
        five.uniqueId = "U-M5";
        five.libraryId = 4;
        // Location 2 is the drive code, matching drive 1 holding medium 5. Medium 7 below uses
        // code 1 with slot 51.
        five.location = 2;
        five.containerId = 9;
        addMedium(five);
        addContainer(9, "Box nine");
        addDrive(1, 5, "d1");
        addSide(1, 5, "A");
        addSide(2, 5, "B");
        addCopyPath(1, "Policy one", 11, "Primary", 21, 31);
        addVolume(200, 5, 1, 31);
        addVolume(300, 5, 2, 31);
        addTape(6, "M6", 4);
        addSide(60, 6);
        addVolume(600, 6, 60);
        Medium seven;
        seven.id = 7;
        seven.barCode = "M7";
        seven.libraryId = 4;
        seven.location = 1;
        addMedium(seven);
        addSlot(51, 7, "SLOT-51");
    }
};

using Media = ZQMMDBMediaInfo;

// The response is checked and released whatever the result, and rc is returned for the caller to
// compare.
int mediumRead(Media& facade, int mediaId, int sides)
{
    MMGetMediaInfoReq req;
    req.mediaId = mediaId;
    MMGetMediaInfoResp resp;
    const int rc = facade.getMediaInfo(req, resp);
    EXPECT_EQ(sides, resp.numSides);
    facade.freeGetMediaInfoResp(resp);
    return rc;
}

int mediumIdOf(Media& facade, bool barcode, const char* name, int expected)
{
    MMGetMediaIdForBarUniqReq req;
    req.isBarcode = barcode ? 1 : 0;
    req.mediaName = name;
    MMGetMediaIdForBarUniqResp resp;
    const int rc = facade.getMediaIdForBarUniqId(req, resp);
    // Checked after every call, failed or not, with the id the caller expects.
    EXPECT_EQ(expected, resp.mediaId);
    facade.freeGetMediaIdForBarUniqResp(resp);
    return rc;
}

int volumesOf(Media& facade, int mediaId, int count)
{
    MMVolumeListReq req;
    req.mediaId = mediaId;
    MMVolumeListResp resp;
    const int rc = facade.getVolumeListForMedia(req, resp);
    EXPECT_EQ(count, resp.numVolumes);
    facade.freeVolumeListResp(resp);
    return rc;
}

// A setter on a transaction of the run's own, committed.
int mediaSetterCommitted(Media& facade, const std::function<int(Media&, DBtran&)>& write)
{
    DBtran tran(false);
    EXPECT_EQ(0, tran.startTran());
    const int rc = write(facade, tran);
    // Commits whatever the setter returned and hands back the setter's result, not the commit's.
    EXPECT_EQ(0, tran.commitTran());
    return rc;
}

int metricsRead(Media& facade, int id, MediaIdParamType type)
{
    // Preset to -1 so the zero checks prove the call wrote both values.
    int up = -1;
    int down = -1;
    const int rc = facade.getDataMetrics(id, up, down, type, nullptr);
    EXPECT_EQ(0, up);
    EXPECT_EQ(0, down);
    return rc;
}

TEST_F(MediaSuccessesTest, SuccessesLeaveTheHolderWhole)
{
    // Zeroes every side's counters so the three metrics reads expect 0 whatever the fixture
    // helpers wrote.
    db->exec("UPDATE MMMediaSide SET uploadedDataMB = 0, downloadedDataMB = 0");
    // Each entry is a name, a call on the facade and the result it must give (0 for all). The
    // database is passed along with them.
    zqExpectWholeAfterSuccesses<Media>(
        {
            {"getMediaInfo, a medium in a drive with two sides", [](Media& f) { return mediumRead(f, 5, 2); }, 0},
            {"getMediaInfo, a medium in a slot without sides", [](Media& f) { return mediumRead(f, 7, 0); }, 0},
            {"getLibForMedia",
             [](Media& f) {
                 MMGetLibForMediaReq req;
                 req.mediaId = 5;
                 MMGetLibForMediaResp resp;
                 const int rc = f.getLibForMedia(req, resp);
                 EXPECT_EQ(4, resp.libraryId);
                 f.freeGetLibForMediaResp(resp);
                 return rc;
             },
             0},
            {"getMediaIdForBarUniqId, a barcode", [](Media& f) { return mediumIdOf(f, true, "M5", 5); }, 0},
            {"getMediaIdForBarUniqId, a unique id", [](Media& f) { return mediumIdOf(f, false, "U-M6", 6); }, 0},
            {"getVolumeListForMedia", [](Media& f) { return volumesOf(f, 5, 2); }, 0},
            {"getVolumeListForMedia, none", [](Media& f) { return volumesOf(f, 1, 0); }, 0},
            {"setLastWriteLibrary",
             [](Media& f) {
                 return mediaSetterCommitted(f, [](Media& g, DBtran& t) { return g.setLastWriteLibrary(11, 4, t); });
             },
             0},
            {"labelMediaExportable",
             [](Media& f) {
                 return mediaSetterCommitted(f, [](Media& g, DBtran& t) {
                     return g.labelMediaExportable({5, 6}, 2, 3, t);
                 });
             },
             0},
            {"setDescription",
             [](Media& f) {
                 return mediaSetterCommitted(f, [](Media& g, DBtran& t) { return g.setDescription(5, "five", &t); });
             },
             0},
            {"setMediaPinned", [](Media& f) { return f.setMediaPinned(6, 4, nullptr); }, 0},
            {"setMediaUnPinned", [](Media& f) { return f.setMediaUnPinned(6, nullptr); }, 0},
            {"getSPForMediaInDrive",
             [](Media& f) {
                 std::list<std::uint64_t> ids;
                 const int rc = f.getSPForMediaInDrive(ids);
                 // Only medium 5 is in a drive, and all its volumes belong to group 31 of policy
                 // 1, so the list is just {1}.
                 EXPECT_EQ(std::list<std::uint64_t> {1}, ids);
                 return rc;
             },
             0},
            {"getAGandAGCInfoForMediaId",
             [](Media& f) {
                 char policy[64];
                 char copy[64];
                 int policyId = 0;
                 int copyId = 0;
                 const int rc = f.getAGandAGCInfoForMediaId(5, policyId, policy, sizeof policy, copyId, copy,
                                                            sizeof copy, nullptr);
                 // Medium 5's volumes all belong to copy 11, so the copy id is 11.
                 EXPECT_EQ(11, copyId);
                 return rc;
             },
             0},
            {"getAGandAGCInfoForMediaId, a medium written by no copy",
             [](Media& f) {
                 char policy[64];
                 char copy[64];
                 int policyId = -1;
                 int copyId = -1;
                 const int rc = f.getAGandAGCInfoForMediaId(1, policyId, policy, sizeof policy, copyId, copy,
                                                            sizeof copy, nullptr);
                 // Medium 1 has no volume, so the call returns 0 with copy id 0.
                 EXPECT_EQ(0, copyId);
                 return rc;
             },
             0},
            {"moveMediaBetweenLibraries",
             [](Media& f) {
                 // Moves media 1 and 2, which start in library 9, with no transaction given.
                 return f.moveMediaBetweenLibraries({1, 2}, 4, 7, nullptr);
             },
             0},
            {"moveMediaBetweenLibraries, on the caller's transaction",
             [](Media& f) {
                 DBtran tran(false);
                 EXPECT_EQ(0, tran.startTran());
                 // Moves medium 2 again, this time on a transaction the case starts and commits
                 // itself, with both steps checked.
                 const int rc = f.moveMediaBetweenLibraries({2}, 4, 7, &tran);
                 EXPECT_EQ(0, tran.commitTran());
                 return rc;
             },
             0},
            {"getDataMetrics, by medium", [](Media& f) { return metricsRead(f, 6, MEDIA_ID_PARAM_MEDIA); }, 0},
            {"getDataMetrics, by side", [](Media& f) { return metricsRead(f, 60, MEDIA_ID_PARAM_SIDE); }, 0},
            {"getDataMetrics, by volume", [](Media& f) { return metricsRead(f, 600, MEDIA_ID_PARAM_VOLUME); }, 0},
            {"setDataMetrics", [](Media& f) { return f.setDataMetrics(600, 3, 4, MEDIA_ID_PARAM_VOLUME, nullptr); }, 0},
            {"incrDataMetrics", [](Media& f) { return f.incrDataMetrics(6, 3, 4, MEDIA_ID_PARAM_MEDIA, nullptr); }, 0},
        },
        db.get());
}

} // namespace
