// Spare media groups over a real database: creation by kind, one group and
// its media, pattern links and settings; the cleaning media list with its
// flags, places and containers; the console list of a group with its rows
// merged per medium.
#include "media/media/MediaFixture.h"

#include "Db/Proc/MMS2getSpareMediaListForGUI.h"
#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBSpareGroup.h"
#include "support/ZqProcRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// addSpareGroup fills a group row directly. Value2 is always 42 and value4 defaults to 0, so tests
// can check both as they come back through the facade.
class SpareGroupTest : public MediaTest {
protected:
    void addSpareGroup(int id, const std::string& name, int libraryId, int type, long long value4 = 0)
    {
        db->insertRow("MMSpareGroup",
                      {{"SpareGroupId", id},
                       {"SpareGroupName", name},
                       {"LibraryId", libraryId},
                       {"SpareGroupValue2", 42},
                       {"SpareGroupType", type},
                       {"SpareGroupValue4", value4}});
    }
};

// ---------------------------------------------------------------- groups and their media

TEST_F(SpareGroupTest, CreateASpareGroupOfEachKind)
{
    struct Case {
        int type;
        bool created;
    };
    // Types 1, 16, 32, 8 and 64 create a row. Types 2, 4 and 0 also return 0 but create nothing
    // and leave id untouched.
    const Case cases[] = {{1, true}, {16, true}, {32, true}, {8, true}, {64, true}, {2, false}, {4, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ZQMMDBSpareGroup facade;
        MMSpareGroup_t row;
        zqstrcpy(row.SpareGroupName, ("kind " + n(c.type)).c_str());
        row.LibraryId = 3;
        row.SpareGroupType = c.type;
        // -9 is a sentinel: it shows that a type which creates nothing also writes no id.
        int id = -9;
        ASSERT_EQ(facade.createSpareGroup(row, id, nullptr), 0) << facade.m_errorString;
        if (c.created) {
            EXPECT_GT(id, 0);
            EXPECT_EQ(db->queryInt("SELECT SpareGroupType FROM MMSpareGroup WHERE SpareGroupId = " + n(id)), c.type);
        } else {
            EXPECT_EQ(id, -9);
        }
    }
    // Five rows, one for each type in the table that creates a group.
    EXPECT_EQ(db->queryInt("SELECT COUNT(*) FROM MMSpareGroup"), 5);

    // A failed insert returns -1 with code 259.
    zqArmFault("INSERT INTO \"MMSpareGroup\"", 1, 5, "disk I/O error");
    ZQMMDBSpareGroup facade;
    MMSpareGroup_t row;
    row.SpareGroupType = 32;
    int id = 0;
    EXPECT_EQ(facade.createSpareGroup(row, id, nullptr), -1);
    EXPECT_EQ(facade.m_errorCode, 259);
}

TEST_F(SpareGroupTest, OneGroupAndItsMedia)
{
    // Only the low 32 bits of value4 reach the response: 0x500000009 comes back as 9.
    addSpareGroup(7, "Scratch seven", 3, 1, 0x500000009LL);
    addSpareGroup(8, "Empty", 3, 1);
    addGroupMedium(5, 7, 3, 0);
    addGroupMedium(6, 7, 3, 0);
    // Medium 9 belongs to group 108, so the media list of group 7 leaves it out.
    addGroupMedium(9, 8 + 100, 3, 0); // another group

    ZQMMDBSpareGroup facade;
    MMGetSpareGrpInfoReq req;
    req.spareGroupId = 7;
    MMGetSpareGrpInfoResp info;
    ASSERT_EQ(facade.getSpareInfo(req, info), 0);
    EXPECT_STREQ(info.spareGroupName, "Scratch seven");
    EXPECT_EQ(info.libraryId, 3);
    EXPECT_EQ(info.spareGroupValue2, 42);
    EXPECT_EQ(info.spareGroupType, 1);
    EXPECT_EQ(info.spareGroupValue4, 9);
    facade.freeGetSpareGrpInfoResp(info);
    // Freeing the response sets the name pointer to null.
    EXPECT_EQ(info.spareGroupName, nullptr);

    req.spareGroupId = 99;
    MMGetSpareGrpInfoResp missing;
    EXPECT_EQ(facade.getSpareInfo(req, missing), -1);
    // The log text includes "Infofor" with no space; logs.contains must match it exactly.
    EXPECT_TRUE(logs.contains("Failed to get Spare Group Infofor Spare Group 99 due to error 259"));

    MMGetMediaListInSpareGroupReq listReq;
    listReq.spareGroupId = 7;
    MMGetMediaListInSpareGroupResp list;
    ASSERT_EQ(facade.getMediaListInGroup(listReq, list), 0);
    ASSERT_EQ(list.numMedia, 2u);
    EXPECT_EQ(list.media[1].mediaId, 6);
    EXPECT_STREQ(list.media[1].barCode, "BC6");
    facade.freeGetMediaListInSpareGroupResp(list);
    EXPECT_EQ(list.media, nullptr);
    // A second free after the first one nulled media is tolerated.
    facade.freeGetMediaListInSpareGroupResp(list);

    listReq.spareGroupId = 8;
    MMGetMediaListInSpareGroupResp none;
    ASSERT_EQ(facade.getMediaListInGroup(listReq, none), 0);
    EXPECT_EQ(none.numMedia, 0u);
    // An empty group answers 0 with a zero count and a null array.
    EXPECT_EQ(none.media, nullptr);

    zqArmFault("FROM \"MMMedia\"", 1, 5, "disk I/O error");
    EXPECT_EQ(facade.getMediaListInGroup(listReq, none), -1);
    EXPECT_TRUE(logs.contains("Failed to get Media Listfor Spare Group 8"));
}

TEST_F(SpareGroupTest, PatternLinksAndSettings)
{
    addSpareGroup(7, "Scratch", 3, 1);
    ZQMMDBSpareGroup facade;
    EXPECT_EQ(facade.addPattern(7, 1, nullptr), 0);
    EXPECT_EQ(facade.addPattern(7, 2, nullptr), 0);
    EXPECT_EQ(facade.removePattern(7, 1, nullptr), 0);
    // Removing pattern 1 leaves pattern 2 as the only link of group 7.
    EXPECT_EQ(db->queryInt("SELECT PatternId FROM MMSpareGroupToPatterns WHERE SpareGroupId = 7"), 2);
    EXPECT_EQ(facade.setHighWaterMark(7, 11, nullptr), 0);
    EXPECT_EQ(facade.setAttributes(7, 12, nullptr), 0);
    EXPECT_EQ(facade.setMediaType(7, 13, nullptr), 0);
    EXPECT_EQ(facade.setSpareGroupName(7, "Renamed", nullptr), 0);
    // The query joins the name and three settings into one string: "Renamed" + "11" + "12" + "13".
    EXPECT_EQ(db->queryText("SELECT SpareGroupName || HighWaterMark || Attributes || MediaTypeId FROM MMSpareGroup"),
              "Renamed111213");

    struct Case {
        const char* what;
        int result;
        int code;
    };
    // The calls run in brace order while the array is built. m_errorCode therefore holds the code
    // of the last call: 103 for the over-long name, not 259 from the first three.
    const Case failures[] = {
        {"link twice", facade.addPattern(7, 2, nullptr), 259},
        {"remove a missing link", facade.removePattern(7, 1, nullptr), 259},
        {"unknown group", facade.setHighWaterMark(99, 1, nullptr), 259},
        {"no name", facade.setSpareGroupName(7, nullptr, nullptr), 103},
        {"name too long", facade.setSpareGroupName(7, std::string(769, 'x').c_str(), nullptr), 103},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, -1);
    }
    EXPECT_EQ(facade.m_errorCode, 103);
    // Neither a null name nor a 769-character name changed the stored name.
    EXPECT_EQ(db->queryText("SELECT SpareGroupName FROM MMSpareGroup"), "Renamed");
}

// ---------------------------------------------------------------- cleaning media

TEST_F(SpareGroupTest, CleaningMediaWithFlagsPlacesAndContainers)
{
    addSpareGroup(32, "Cleaning", 4, 32);
    addLibrary(4, 4, "tapes4");
    addLibrary(5, 1, "tapes1");
    addSlot(51, 1, "SLOT-51");
    // The drive name is 70 characters, and the want table expects it cut to 63 in the location.
    addDrive(61, 2, std::string(70, 'D'));
    addExportLocation(71, "Vault");
    addContainer(9, "Box nine");
    addGroupMedium(1, 32, 4, 1, 1, 0, 9);  // slot, library of type 4, container
    addGroupMedium(2, 32, 5, 2, 1, 0, 99); // drive, container that no longer exists
    addGroupMedium(3, 32, 5, 3, 1, 71);    // export location
    addGroupMedium(4, 32, 5, 3, 1, 72);    // export location without a row
    addGroupMedium(5, 32, 5, 1, 10001);    // disk medium
    addGroupMedium(6, 32, 0, 0);           // no library
    addGroupMedium(7, 32, 5, 1);           // slot without a row

    struct Want {
        int mediaId;
        int flags;
        int mediaLocation;
        std::string location;
        int slotId, driveId, exportId, containerId;
        std::string containerName;
    };
    // Entries come in media-id order. Medium 4's export location and medium 7's slot have no rows,
    // so their location reads "Not Available", as does medium 6 with no library. The disk medium 5
    // has an empty location.
    const std::vector<Want> want = {
        {1, 0x204, 1, "SLOT-51", 51, 0, 0, 9, "Box nine"},
        {2, 0x200, 2, std::string(63, 'D'), 0, 61, 0, 0, ""},
        {3, 0x200, 3, "Vault", 0, 0, 71, 0, ""},
        {4, 0x200, 3, "Not Available", 0, 0, 72, 0, ""},
        {5, 0x208, 0, "", 0, 0, 0, 0, ""},
        {6, 0x202, 0, "Not Available", 0, 0, 0, 0, ""},
        {7, 0x200, 0, "Not Available", 0, 0, 0, 0, ""},
    };
    ZQMMDBSpareGroup facade;
    MMGetCleaningMediaListReq req;
    req.spareGroupId = 32;
    MMGetCleaningMediaListResp resp;
    ASSERT_EQ(facade.getCleaningMediaList(req, resp), 0) << facade.m_errorString;
    ASSERT_EQ(resp.numEntries, want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const Want& w = want[i];
        const MMCleaningMediaInfo& e = resp.entries[i];
        SCOPED_TRACE(w.mediaId);
        EXPECT_EQ(e.mediaId, w.mediaId);
        EXPECT_EQ(std::string(e.barCode), "BC" + n(w.mediaId));
        EXPECT_EQ(std::string(e.uniqueId), "U" + n(w.mediaId));
        EXPECT_EQ(e.flags, w.flags);
        EXPECT_EQ(e.mediaLocation, w.mediaLocation);
        EXPECT_EQ(std::string(e.location), w.location);
        EXPECT_EQ(e.slotId, w.slotId);
        EXPECT_EQ(e.driveId, w.driveId);
        EXPECT_EQ(e.exportLocationId, w.exportId);
        EXPECT_EQ(e.containerId, w.containerId);
        EXPECT_EQ(std::string(e.containerName), w.containerName);
        EXPECT_EQ(e.zeroNumber, 0);
    }
    // Only the entry in an existing slot carries these two numbers.
    EXPECT_EQ(resp.entries[0].slotNumberA, 519);
    EXPECT_EQ(resp.entries[0].slotNumberB, 518);
    // The slot that could not be read is reported, and the list went on.
    EXPECT_EQ(facade.m_errorCode, 259);
    EXPECT_TRUE(logs.contains("Failed to retrieve Slot Info for media id 7"));
    facade.freeGetCleaningMediaListResp(resp);
    EXPECT_EQ(resp.entries, nullptr);
    facade.freeGetCleaningMediaListResp(resp);

    // A group with no media answers 0, an empty count and a null array.
    req.spareGroupId = 33;
    MMGetCleaningMediaListResp none;
    ASSERT_EQ(facade.getCleaningMediaList(req, none), 0);
    EXPECT_EQ(none.numEntries, 0u);
    EXPECT_EQ(none.entries, nullptr);
}

TEST_F(SpareGroupTest, CleaningMediaFailures)
{
    addSpareGroup(32, "Cleaning", 5, 32);
    addLibrary(5, 1, "tapes1");
    addContainer(9, "Box nine");
    addExportLocation(71, "Vault");
    addGroupMedium(1, 32, 5, 3, 1, 71, 9);
    // Library 6 has no row, so the "library unreadable" case needs no armed fault.
    addGroupMedium(2, 32, 6, 0, 1, 0, 9); // library 6 has no row
    struct Case {
        const char* what;
        const char* fault;
        int nth;
        const char* line;
    };
    // Each fails the list and hands out no entry.
    const Case cases[] = {
        {"media unreadable", "FROM \"MMMedia\"", 1, "Failed to get Media Listfor Spare Group 32"},
        {"library unreadable", nullptr, 0, "Failed to retrieve Library Info for media id[2]"},
        {"export location unreadable", "FROM \"MMExportLocation\"", 1,
         "Failed to retrieve Export Location 71 for media id[1]"},
        {"container unreadable", "FROM \"MMContainer\"", 1, "Failed to retrieve container Info for media id[1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fault)
            zqArmFault(c.fault, c.nth, 5, "disk I/O error");
        ZQMMDBSpareGroup facade;
        MMGetCleaningMediaListReq req;
        req.spareGroupId = 32;
        MMGetCleaningMediaListResp resp;
        EXPECT_EQ(facade.getCleaningMediaList(req, resp), -1);
        EXPECT_EQ(facade.m_errorCode, 259);
        EXPECT_TRUE(logs.contains(c.line));
        // Every failure leaves the response empty. The free below then runs on a null array.
        EXPECT_EQ(resp.numEntries, 0u);
        EXPECT_EQ(resp.entries, nullptr);
        facade.freeGetCleaningMediaListResp(resp);
        zqDbClearFaults();
    }
}

// ---------------------------------------------------------------- console list

TEST_F(SpareGroupTest, ConsoleListMergesTheRowsOfEachMedium)
{
    addLibrary(5, 1, "tapes");
    addLibrary(3, 3, "disks");
    addSpareGroup(7, std::string(200, 'S'), 5, 1);
    addSpareGroup(8, "Disk group", 3, 1);
    addSlot(51, 1, "SLOT-51");
    addDrive(61, 2, "Drive 61");
    addExportLocation(71, "Vault");
    addContainer(9, "Box nine");
    // Medium 1 holds volumes 101, 102 and 103.
    addGroupMedium(1, 7, 5, 1, 1, 0, 9);
    addVolume(101, 1, 0);
    addVolume(102, 1, 0);
    addVolume(103, 1, 0);
    // Soft errors are 10 times and hard errors 100 times the volume id: volume 101 gives 1010, and
    // volume 103 gives 1030 and 10300.
    db->exec("UPDATE MMVolume SET NumberOfSoftErrors = VolumeId * 10, NumberOfHardErrors = VolumeId * 100");
    addGroupMedium(2, 7, 5, 2);
    addGroupMedium(3, 7, 5, 3, 1, 71);
    addGroupMedium(4, 8, 3, 1); // in a slot of a disk library
    // Slot 51 is moved to medium 4, and slot 52 is then added for medium 1, so medium 1 is
    // expected to report slot 52.
    db->exec("UPDATE MMSlot SET MediaId = 4 WHERE SlotId = 51");
    addSlot(52, 1, "SLOT-52");

    ZQMMDBSpareGroup facade;
    MediaInfoForGUIList list;
    list.push_back(MediaInfoForGUI());
    // The list is appended to, not replaced: 999 stays first and the three media of group 7
    // follow, four in all.
    list.back().mediaId = 999; // the caller's own element stays
    ASSERT_EQ(facade.getMediaListInGroupForGUI(7, list), 0) << facade.m_errorString;
    ASSERT_EQ(list.size(), 4u);
    auto it = list.begin();
    EXPECT_EQ(it->mediaId, 999);
    const MediaInfoForGUI& first = *++it;
    EXPECT_EQ(first.mediaId, 1);
    EXPECT_EQ(first.volumeCount, 3);
    EXPECT_EQ(first.volumeIdA, 101);
    // Three rows for medium 1 are merged into one entry. A takes the first volume (101) and B the
    // last (103).
    EXPECT_EQ(first.volumeIdB, 103);
    EXPECT_EQ(first.numberOfSoftErrorsA, 1010);
    EXPECT_EQ(first.numberOfSoftErrorsB, 1030);
    EXPECT_EQ(first.numberOfHardErrorsB, 10300);
    EXPECT_EQ(first.slotId, 52);
    EXPECT_STREQ(first.locationName, "SLOT-52");
    EXPECT_EQ(first.containerId, 9);
    EXPECT_STREQ(first.containerName, "Box nine");
    EXPECT_EQ(first.libraryId, 5);
    EXPECT_STREQ(first.libraryAliasName, "Alias tapes");
    // The 200-character group name comes back cut to 191 characters.
    EXPECT_EQ(std::string(first.spareGroupName), std::string(191, 'S'));
    const MediaInfoForGUI& second = *++it;
    EXPECT_EQ(second.mediaId, 2);
    EXPECT_EQ(second.volumeCount, 1);
    EXPECT_EQ(second.volumeIdA, 0);
    EXPECT_EQ(second.driveId, 61);
    // A medium in a drive reports slot -1.
    EXPECT_EQ(second.slotId, -1);
    EXPECT_STREQ(second.locationName, "Drive 61");
    const MediaInfoForGUI& third = *++it;
    EXPECT_EQ(third.exportLocationId, 71);
    EXPECT_STREQ(third.locationName, "Vault");
    EXPECT_EQ(third.driveId, 0);

    // A disk library keeps "Not Available" for a medium in a slot, with the
    // slot id set.
    MediaInfoForGUIList disk;
    ASSERT_EQ(facade.getMediaListInGroupForGUI(8, disk), 0);
    ASSERT_EQ(disk.size(), 1u);
    EXPECT_EQ(disk.front().slotId, 51);
    EXPECT_STREQ(disk.front().locationName, "Not Available");

    facade.deleteList(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(SpareGroupTest, ConsoleListFailures)
{
    addLibrary(5, 1, "tapes");
    addSpareGroup(7, "Scratch", 5, 1);
    addSpareGroup(9, "Orphan", 6, 1); // library 6 has no row
    addGroupMedium(1, 7, 5, 0);

    ZQMMDBSpareGroup facade;
    MediaInfoForGUIList list;
    // A group that does not exist fails with 259.
    EXPECT_EQ(facade.getMediaListInGroupForGUI(99, list), -1);
    EXPECT_EQ(facade.m_errorCode, 259);
    // A group whose library has no row fails too, and adds nothing to the list.
    EXPECT_EQ(facade.getMediaListInGroupForGUI(9, list), -1);
    EXPECT_TRUE(list.empty());

    zqArmFault("EXEC MMS2getSpareMediaListForGUI", 1, 5, "disk I/O error");
    EXPECT_EQ(facade.getMediaListInGroupForGUI(7, list), -1);
    EXPECT_EQ(facade.m_errorCode, 259);
    EXPECT_TRUE(facade.m_bDBError);
    EXPECT_TRUE(list.empty());

    // A database error after some rows: nothing of this call stays.
    ZqProcRows rows(*db, zqRowLayout(static_cast<const MMS2getSpareMediaListForGUI_t*>(nullptr)),
                    "MMS2getSpareMediaListForGUI");
    rows.add({{"MediaId", "1"}, {"VolumeId", "11"}});
    rows.add({{"MediaId", "0"}}); // skipped
    rows.add({{"MediaId", "2"}, {"VolumeId", "21"}});
    rows.addFailingRow();
    list.push_back(MediaInfoForGUI());
    EXPECT_EQ(facade.getMediaListInGroupForGUI(7, list), -1);
    // Only the caller's own element remains; both media read before the failure were taken out
    // again.
    EXPECT_EQ(list.size(), 1u);
    EXPECT_TRUE(logs.contains("Failed to get the media of Spare Group 7"));
}

} // namespace
