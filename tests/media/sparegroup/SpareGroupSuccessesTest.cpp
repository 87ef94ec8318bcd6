// Every operation of the spare group facade that succeeds leaves the error
// holder whole: clean on a new facade, and an earlier failure as it was on a
// facade that failed before (none of them clears the holder when it starts).
// Creation of each kind, one group and its media, pattern links and
// settings, the cleaning media list with every place and container it
// looks up, and the console's list, over one set of rows; each call runs on
// the database as it was set up.
#include "media/media/MediaFixture.h"

#include "facades/ZQMMDBSpareGroup.h"
#include "support/ZqStaleFailure.h"
#include "tables/media/MMSpareGroupDB.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

class SpareGroupSuccessesTest : public MediaTest {
protected:
    // Library 4 (type 4) and 5 (tapes); spare group 7 of library 5 with
    // media 1 (in slot 51, box 9), 2 (in drive 61) and 3 (at export location
    // 71), each with a volume; cleaning group 32 of library 4 with media 11
    // (slot 52), 12 (drive 62, in a box that no longer exists), 13 (an
    // export location without a row), 14 (disk) and 15 (no library); empty
    // group 8.
    void SetUp() override
    {
        MediaTest::SetUp();
        addLibrary(4, 4, "tapes4");
        addLibrary(5, 1, "tapes5");
        addGroup(7, "Scratch", 5, 1);
        addGroup(8, "Empty", 5, 1);
        addGroup(32, "Cleaning", 4, 32);
        addSlot(51, 1, "SLOT-51");
        addSlot(52, 11, "SLOT-52");
        addDrive(61, 2, "Drive 61");
        addDrive(62, 12, "Drive 62");
        addExportLocation(71, "Vault");
        addContainer(9, "Box nine");
        addGroupMedium(1, 7, 5, 1, 1, 0, 9);
        addGroupMedium(2, 7, 5, 2);
        addGroupMedium(3, 7, 5, 3, 1, 71);
        addVolume(101, 1, 0);
        addVolume(201, 2, 0);
        addVolume(301, 3, 0);
        addGroupMedium(11, 32, 4, 1);
        addGroupMedium(12, 32, 4, 2, 1, 0, 99);
        addGroupMedium(13, 32, 4, 3, 1, 72);
        addGroupMedium(14, 32, 4, 1, 10001);
        addGroupMedium(15, 32, 0, 0);
    }
    void addGroup(int id, const std::string& name, int libraryId, int type)
    {
        db->insertRow(
            "MMSpareGroup",
            {{"SpareGroupId", id}, {"SpareGroupName", name}, {"LibraryId", libraryId}, {"SpareGroupType", type}});
    }
};

using Spare = ZQMMDBSpareGroup;

int spareCreated(Spare& f, int type)
{
    MMSpareGroup_t row;
    zqstrcpy(row.SpareGroupName, "new group");
    row.LibraryId = 5;
    row.SpareGroupType = type;
    int id = 0;
    return f.createSpareGroup(row, id, nullptr);
}

int spareMedia(Spare& f, int spareGroupId, std::uint32_t count)
{
    MMGetMediaListInSpareGroupReq req;
    req.spareGroupId = spareGroupId;
    MMGetMediaListInSpareGroupResp resp;
    const int rc = f.getMediaListInGroup(req, resp);
    EXPECT_EQ(count, resp.numMedia);
    f.freeGetMediaListInSpareGroupResp(resp);
    return rc;
}

int cleaningMedia(Spare& f, int spareGroupId, std::uint32_t count)
{
    MMGetCleaningMediaListReq req;
    req.spareGroupId = spareGroupId;
    MMGetCleaningMediaListResp resp;
    const int rc = f.getCleaningMediaList(req, resp);
    EXPECT_EQ(count, resp.numEntries);
    f.freeGetCleaningMediaListResp(resp);
    return rc;
}

int consoleMedia(Spare& f, int spareGroupId, std::size_t count)
{
    MediaInfoForGUIList list;
    const int rc = f.getMediaListInGroupForGUI(spareGroupId, list);
    EXPECT_EQ(count, list.size());
    f.deleteList(list);
    return rc;
}

TEST_F(SpareGroupSuccessesTest, SuccessesLeaveTheHolderWhole)
{
    zqExpectWholeAfterSuccesses<Spare>(
        {
            {"createSpareGroup, regular", [](Spare& f) { return spareCreated(f, MM_SPARE_GROUP_TYPE_REGULAR); }, 0},
            {"createSpareGroup, cleaning", [](Spare& f) { return spareCreated(f, MM_SPARE_GROUP_TYPE_CLEANING); }, 0},
            {"createSpareGroup, no kind of spare group", [](Spare& f) { return spareCreated(f, 2); }, 0},
            {"getSpareInfo",
             [](Spare& f) {
                 MMGetSpareGrpInfoReq req;
                 req.spareGroupId = 7;
                 MMGetSpareGrpInfoResp resp;
                 const int rc = f.getSpareInfo(req, resp);
                 f.freeGetSpareGrpInfoResp(resp);
                 return rc;
             },
             0},
            {"getMediaListInGroup", [](Spare& f) { return spareMedia(f, 7, 3); }, 0},
            {"getMediaListInGroup, none", [](Spare& f) { return spareMedia(f, 8, 0); }, 0},
            {"addPattern", [](Spare& f) { return f.addPattern(7, 1, nullptr); }, 0},
            {"removePattern",
             [](Spare& f) {
                 EXPECT_EQ(0, f.addPattern(7, 2, nullptr));
                 return f.removePattern(7, 2, nullptr);
             },
             0},
            {"setHighWaterMark", [](Spare& f) { return f.setHighWaterMark(7, 11, nullptr); }, 0},
            {"setAttributes", [](Spare& f) { return f.setAttributes(7, 12, nullptr); }, 0},
            {"setMediaType", [](Spare& f) { return f.setMediaType(7, 13, nullptr); }, 0},
            {"setSpareGroupName", [](Spare& f) { return f.setSpareGroupName(7, "Renamed", nullptr); }, 0},
            {"getCleaningMediaList", [](Spare& f) { return cleaningMedia(f, 32, 5); }, 0},
            {"getCleaningMediaList, none", [](Spare& f) { return cleaningMedia(f, 8, 0); }, 0},
            {"getMediaListInGroupForGUI", [](Spare& f) { return consoleMedia(f, 7, 3); }, 0},
            {"getMediaListInGroupForGUI, none", [](Spare& f) { return consoleMedia(f, 8, 0); }, 0},
        },
        db.get());
}

} // namespace
