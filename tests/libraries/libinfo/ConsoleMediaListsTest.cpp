// Console media lists of a library over real tables and procedure bodies:
// elements built from the rows of each medium (one per volume, merged), the
// place of each medium by its location, texts cut to their fields, the
// exported, assigned, last-written and unidentified views, the medium of a
// drive, the element copy; the library check and a database error mid-list
// (canned rows) fail and leave the caller's list as it was.
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MMS2GUISP_getMediaList.h"
#include "db/ZqDatabase.h"
#include "facades/ZQMMDBLibInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Checks the console media views of the library facade against seeded tables. SetUp fills library
// 1 with five media: one in a slot, one in a drive, one at a named export location, one at an
// unnamed export location and one with no location. It also adds a medium of library 2. Each test
// reads one view through ZQMMDBLibInfo and compares element fields. The full list merges
// consecutive procedure rows of one medium into one element with a volume count and first and last
// volume, and one test drives that merge with canned rows from ZqProcRows. Faults armed with
// zqArmFault, or a failing canned row, make a read fail; each failing read must return -1, leave
// the caller's list or element as it was and set a code and text of its own.
class ConsoleMediaListsTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // Library 1 gets a 100-character alias so that every element of this library shows the
        // alias cut to 63 characters.
        db->insert("MMLibrary",
                   {{"LibraryId", "1"},
                    {"LibraryName", "'lib1'"},
                    {"AliasName", ZqTestDatabase::lit(std::string(100, 'a'))},
                    {"LibraryTypeId", "2"}});
        // Library 2 serves only as the last-write library of medium 7 and the home of medium 12,
        // which must stay out of library 1's lists.
        db->insert("MMLibrary", {{"LibraryId", "2"}, {"LibraryName", "'lib2'"}, {"AliasName", "'other'"}});
        db->insert("MMMediaType", {{"MediaTypeId", "4"}, {"MediaTypeName", "'LTO-8'"}});
        // The group's defaultCopy points at copy 21, which is why medium 7, assigned to copy 21,
        // reports isPrimaryCopy 1.
        db->insert("archGroup", {{"id", "20"}, {"name", "'policy'"}, {"defaultCopy", "21"}});
        db->insert("archGroupCopy", {{"id", "21"}, {"name", "'primary'"}, {"archGroupId", "20"}});
        db->insert(
            "MMSpareGroup",
            {{"SpareGroupId", "30"}, {"SpareGroupName", "'spares'"}, {"LibraryId", "1"}, {"SpareGroupType", "1"}});
        db->insert("MMExportLocation", {{"ExportLocationId", "5"}, {"ExportLocationName", "'vault'"}});
        db->insert("MMContainer", {{"ContainerId", "6"}, {"ContainerName", "'box'"}});
        // Medium 7 in slot 70 with two volumes, assigned to copy 21, last
        // written in library 2.
        addMedium(7, 1, 1, "{\"AssignmentNumber\": 1}");
        // Sets the fields addMedium leaves out; GuiAttributes -2 shows whether the value comes
        // back sign-extended rather than as a large unsigned number.
        db->exec("UPDATE MMMedia SET CopyId = 21, SpareGroupId = 30, ContainerId = 6, LastWriteLibraryId = 2, "
                 "GuiAttributes = -2, ExtendedAttributes = 9, MediaStatusReason = 3, UsageCounter = 4 "
                 "WHERE MediaId = 7");
        // SlotNumber1 becomes slotElementAddress and SlotNumber3 becomes slotType in the element
        // of medium 7.
        db->insert("MMSlot",
                   {{"SlotId", "70"},
                    {"BarCode", "'S-70'"},
                    {"SlotNumber1", "1000"},
                    {"SlotNumber3", "1"},
                    {"LibraryId", "1"},
                    {"MediaId", "7"}});
        // The element keeps only the low 32 bits of 4294967301, so creationTime reads 5.
        addVolume(11, 7, 1, 2, 4294967301LL); // creation time 2^32 + 5
        // Second volume of medium 7: its id and error counts land in the B fields, the first
        // volume's in the A fields.
        addVolume(12, 7, 3, 4, 0);
        // Medium 8 in drive 80, whose alias is longer than the field.
        addMedium(8, 1, 2, "");
        // The alias is 70 'd' characters followed by a two-byte UTF-8 character; the cut to 63
        // characters falls before that character, so only 'd's remain.
        db->insert("MMDrive",
                   {{"DriveId", "80"},
                    {"DriveName", "'d80'"},
                    {"AliasName", ZqTestDatabase::lit(std::string(70, 'd') + "\xc3\xa9")},
                    {"MediaId", "8"},
                    {"DriveOccupied", "1"}});
        addVolume(13, 8, 0, 0, 0);
        // Medium 9 at export location 5, assigned; medium 10 at an export
        // location without a name; medium 11 nowhere; medium 12 elsewhere.
        addMedium(9, 1, 3, "{\"AssignmentNumber\": 2}");
        // Only medium 9 gets an export location id, so only it resolves the name 'vault'; medium
        // 10 has location 3 without one.
        db->exec("UPDATE MMMedia SET ExportLocationId = 5 WHERE MediaId = 9");
        addMedium(10, 1, 3, "");
        addMedium(11, 1, 0, "");
        addMedium(12, 2, 1, "");
    }
    // Inserts a medium of media type 4 with barcode "B<id>" and unique id "U<id>". Media 7 and 9
    // also get AssignmentNumber 1, which puts them in the assigned view.
    void addMedium(int id, int library, int location, const std::string&)
    {
        db->insert("MMMedia",
                   {{"MediaId", std::to_string(id)},
                    {"BarCode", ZqTestDatabase::lit("B" + std::to_string(id))},
                    {"UniqueId", ZqTestDatabase::lit("U" + std::to_string(id))},
                    {"MediaTypeId", "4"},
                    {"LibraryId", std::to_string(library)},
                    {"MediaLocation", std::to_string(location)}});
        if (id == 7 || id == 9)
            db->exec("UPDATE MMMedia SET AssignmentNumber = 1 WHERE MediaId = " + std::to_string(id));
    }
    void addVolume(int id, int medium, int soft, int hard, long long created)
    {
        // Every volume reports 100 MB so physicalBytesMB can be checked. Volume ids are distinct
        // across media, so A and B fields show which row they came from.
        db->insert("MMVolume",
                   {{"VolumeId", std::to_string(id)},
                    {"VolumeName", ZqTestDatabase::lit("v" + std::to_string(id))},
                    {"MediaId", std::to_string(medium)},
                    {"NumberOfSoftErrors", std::to_string(soft)},
                    {"NumberOfHardErrors", std::to_string(hard)},
                    {"PhysicalBytesMB", "100"},
                    {"CreationTime", std::to_string(created)}});
    }
    // Reduces a list to its media ids in order, so one assertion checks membership, order and the
    // caller's leading element.
    static std::vector<int> ids(const MediaInfoForGUIList& list)
    {
        std::vector<int> out;
        for (const MediaInfoForGUI& e : list)
            out.push_back(e.mediaId);
        return out;
    }
    static const MediaInfoForGUI& at(const MediaInfoForGUIList& list, std::size_t i)
    {
        // Returns the i-th element by stepping an iterator from the front; i must be below the
        // list size.
        return *std::next(list.begin(), static_cast<long>(i));
    }

    RecordingLogSink log;
    // One facade serves the whole fixture, so getErrorCode after a call reads the state that call
    // left.
    ZQMMDBLibInfo facade;
};

TEST_F(ConsoleMediaListsTest, MediaOfALibraryMergedPerMediumAndPlaced)
{
    // The read appends behind the caller's element 99 rather than clearing the list, as the
    // expected ids show.
    MediaInfoForGUIList list(1); // the caller's element stays first
    list.front().mediaId = 99;
    ASSERT_EQ(0, facade.getMediaListForGUI(1, list));
    ASSERT_EQ((std::vector<int> {99, 7, 8, 9, 10, 11}), ids(list));

    // Element of medium 7: its two volume rows are merged, it is placed in slot 70, and its
    // container, archive group, copy and spare group are resolved to names.
    const MediaInfoForGUI& slot = at(list, 1);
    EXPECT_STREQ("B7", slot.barCode);
    EXPECT_STREQ("U7", slot.uniqueId);
    EXPECT_EQ(2, slot.volumeCount);
    EXPECT_EQ(11, slot.volumeIdA);
    EXPECT_EQ(12, slot.volumeIdB);
    EXPECT_EQ(1, slot.numberOfSoftErrorsA);
    EXPECT_EQ(2, slot.numberOfHardErrorsA);
    EXPECT_EQ(3, slot.numberOfSoftErrorsB);
    EXPECT_EQ(4, slot.numberOfHardErrorsB);
    EXPECT_EQ(1, slot.mediaLocation);
    EXPECT_EQ(70, slot.slotId);
    EXPECT_EQ(1000, slot.slotElementAddress);
    EXPECT_EQ(1, slot.slotType);
    EXPECT_EQ(-1, slot.driveId);
    EXPECT_STREQ("S-70", slot.locationName);
    EXPECT_EQ(-2, slot.guiAttributes); // sign-extended
    EXPECT_EQ(1, slot.libraryId);
    EXPECT_EQ(std::string(63, 'a'), slot.libraryAliasName);
    EXPECT_EQ(6, slot.containerId);
    EXPECT_STREQ("box", slot.containerName);
    EXPECT_EQ(20, slot.archiveGroupId);
    EXPECT_STREQ("policy", slot.archiveGroupName);
    EXPECT_EQ(21, slot.archiveGroupCopyId);
    EXPECT_STREQ("primary", slot.archiveGroupCopyName);
    // isPrimaryCopy is 1 because copy 21 is the defaultCopy of group 20.
    EXPECT_EQ(1, slot.isPrimaryCopy);
    EXPECT_EQ(30, slot.spareGroupId);
    EXPECT_STREQ("spares", slot.spareGroupName);
    EXPECT_EQ(1, slot.spareGroupType);
    EXPECT_EQ(4, slot.usageCounter);
    EXPECT_EQ(9, slot.extendedAttributes);
    EXPECT_EQ(3, slot.mediaStatusReason);
    EXPECT_STREQ("LTO-8", slot.mediaTypeName);
    EXPECT_EQ(5, slot.creationTime); // low 32 bits
    EXPECT_EQ(100, slot.physicalBytesMB);

    // Medium 8 sits in drive 80, so driveId is set and slotId is -1, and the location name is the
    // drive alias.
    const MediaInfoForGUI& drive = at(list, 2);
    EXPECT_EQ(2, drive.mediaLocation);
    EXPECT_EQ(80, drive.driveId);
    EXPECT_EQ(-1, drive.slotId);
    EXPECT_EQ(std::string(63, 'd'), drive.locationName); // cut to the field, never past it
    EXPECT_EQ(1, drive.volumeCount);

    // Medium 9 has no volume, yet its element counts one row; volumeIdA stays 0 because no volume
    // id exists.
    const MediaInfoForGUI& exported = at(list, 3);
    EXPECT_EQ(3, exported.mediaLocation);
    EXPECT_EQ(5, exported.exportLocationId);
    EXPECT_STREQ("vault", exported.locationName);
    EXPECT_EQ(0, exported.volumeCount - 1); // one row without volume
    EXPECT_EQ(0, exported.volumeIdA);

    for (std::size_t i : {4u, 5u}) { // export location without name; no location
        const MediaInfoForGUI& e = at(list, i);
        // "Not Available" is written when no location name resolves; the export location id falls
        // back to 0 and both place ids to -1.
        EXPECT_STREQ("Not Available", e.locationName);
        EXPECT_EQ(0, e.exportLocationId);
        EXPECT_EQ(-1, e.slotId);
        EXPECT_EQ(-1, e.driveId);
    }
    EXPECT_EQ(3, at(list, 4).mediaLocation);
    EXPECT_EQ(0, at(list, 5).mediaLocation);
    // deleteList empties the whole list, the caller's element 99 included.
    facade.deleteList(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(ConsoleMediaListsTest, OtherViewsOfALibrary)
{
    // The assigned view lists media 7 and 9, which have AssignmentNumber set, and merges volumes
    // too. It leaves slotElementAddress, extendedAttributes and creationTime at 0.
    MediaInfoForGUIList assigned;
    ASSERT_EQ(0, facade.getAssignedMediaListByLibrary(1, assigned));
    ASSERT_EQ((std::vector<int> {7, 9}), ids(assigned));
    EXPECT_EQ(2, assigned.front().volumeCount);
    EXPECT_EQ(4, assigned.front().numberOfHardErrorsB);
    EXPECT_EQ(0, assigned.front().slotElementAddress);
    EXPECT_EQ(0, assigned.front().extendedAttributes);
    EXPECT_EQ(0, assigned.front().creationTime);
    EXPECT_STREQ("LTO-8", assigned.front().mediaTypeName);

    // The exported view lists every medium of library 1 with location 3, named or not. Unlike the
    // full list, it reports slotId and driveId as 0 and gives an empty name instead of "Not
    // Available".
    MediaInfoForGUIList exported;
    ASSERT_EQ(0, facade.getExportedMediaListForGUI(1, exported));
    ASSERT_EQ((std::vector<int> {9, 10}), ids(exported));
    EXPECT_STREQ("vault", exported.front().locationName);
    EXPECT_STREQ("", exported.back().locationName); // taken as it comes
    for (const MediaInfoForGUI& e : exported) {
        EXPECT_EQ(3, e.mediaLocation);
        EXPECT_EQ(0, e.slotId);
        EXPECT_EQ(0, e.driveId);
        EXPECT_STREQ("LTO-8", e.mediaTypeName);
    }

    // This view is keyed by LastWriteLibraryId, so library 2 yields medium 7 of library 1. The
    // element carries volume ids and the slot name but no error counts and no media type name.
    MediaInfoForGUIList lastWritten;
    ASSERT_EQ(0, facade.getMediaListByLastWriteLibrary(2, lastWritten));
    ASSERT_EQ((std::vector<int> {7}), ids(lastWritten));
    EXPECT_EQ(2, lastWritten.front().volumeCount);
    EXPECT_EQ(12, lastWritten.front().volumeIdB);
    EXPECT_EQ(0, lastWritten.front().numberOfSoftErrorsA);
    EXPECT_EQ(0, lastWritten.front().numberOfSoftErrorsB);
    EXPECT_STREQ("S-70", lastWritten.front().locationName);
    EXPECT_STREQ("", lastWritten.front().mediaTypeName);
}

TEST_F(ConsoleMediaListsTest, UnknownLibraryFailsBeforeTheProcedure)
{
    // The spy makes the later empty-call check prove that the library check failed before any
    // procedure ran.
    zqSpyOnProcedure(*db, "MMS2GUISP_getMediaList");
    MediaInfoForGUIList list(2);
    using Op = int (ZQMMDBLibInfo::*)(int, MediaInfoForGUIList&);
    // Each of the four checked views must fail for library 404 with -1 and code 259 and leave the
    // caller's two elements in place.
    for (Op op : {&ZQMMDBLibInfo::getMediaListForGUI, &ZQMMDBLibInfo::getAssignedMediaListByLibrary,
                  &ZQMMDBLibInfo::getMediaListByLastWriteLibrary, &ZQMMDBLibInfo::getExportedMediaListForGUI}) {
        EXPECT_EQ(-1, (facade.*op)(404, list));
        EXPECT_EQ(259, facade.getErrorCode());
        EXPECT_EQ(2u, list.size());
    }
    EXPECT_TRUE(zqProcCalls(*db).empty());
    // The unidentified list checks nothing: no row.
    EXPECT_EQ(0, facade.getUnidentifiedMediaListForGUI(404, list));
    EXPECT_EQ(2u, list.size());
}

TEST_F(ConsoleMediaListsTest, AdjacentRowsMergeAndADatabaseErrorLeavesTheListAsItWas)
{
    // Replaces the procedure's result with canned rows laid out like MMS2GUISP_getMediaList_t, so
    // the merge can be driven row by row.
    ZqProcRows rows(*db, zqRowLayout(static_cast<MMS2GUISP_getMediaList_t*>(nullptr)), "MMS2GUISP_getMediaList");
    auto row = [&](int media, int volume, int soft) {
        rows.add({{"o_MediaId", std::to_string(media)},
                  {"o_VolumeId", std::to_string(volume)},
                  {"o_numberOfSoftErrors", std::to_string(soft)}});
    };
    // 7, 0, 7, 7 merge into one; then 8; then 7 again is a new element.
    row(7, 11, 1);
    // A row of medium 0 between rows of medium 7 neither starts an element nor counts as a volume.
    row(0, 99, 9);
    row(7, 12, 2);
    row(7, 13, 3);
    row(8, 14, 4);
    // This row of medium 7 comes after medium 8, so it does not join the earlier rows of 7 and
    // opens a third element.
    row(7, 15, 5);
    MediaInfoForGUIList list;
    ASSERT_EQ(0, facade.getMediaListForGUI(1, list));
    ASSERT_EQ((std::vector<int> {7, 8, 7}), ids(list));
    // Rows 11, 12 and 13 of medium 7 give volumeCount 3, with A from the first row (11, soft 1)
    // and B from the last (13, soft 3). The medium-0 row with 99 and 9 leaves no trace.
    EXPECT_EQ(3, list.front().volumeCount);
    EXPECT_EQ(11, list.front().volumeIdA);
    EXPECT_EQ(13, list.front().volumeIdB);
    EXPECT_EQ(1, list.front().numberOfSoftErrorsA);
    EXPECT_EQ(3, list.front().numberOfSoftErrorsB);

    // The appended row fails while the list is read; none of the earlier rows reach kept, which
    // still holds only its one element.
    rows.addFailingRow();
    MediaInfoForGUIList kept(1);
    EXPECT_EQ(-1, facade.getMediaListForGUI(1, kept));
    EXPECT_EQ(1u, kept.size());
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(log.contains("Failed to get the media list of library 1"));
}

TEST_F(ConsoleMediaListsTest, UnidentifiedMediaCarryTheirAttributeBits)
{
    // Media without volumes in slots of libraries of several types.
    struct Case {
        int libraryType;
        int status;
        const char* guid;
        long long bits;
    };
    // Each case pairs a library type, a MediaFlags value and an ExternalGUID with the whole
    // guiAttributes value the read must report.
    const Case cases[] = {
        {2, 0x4, "", 0x40000 | 0x10},
        {8, 0x4, "", 0x80000},
        {5, 0x1, "", 0x80000 | 0x20000 | 0x10 | 0x4},
        {4, 0x2, "G", 0x80000 | 0x100000 | 0x4 | 0x400},
    };
    int id = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.libraryType);
        // Each case gets its own library id (41 to 44) and a medium and slot with id*10, so the
        // cases share no rows.
        ++id;
        db->insert("MMLibrary",
                   {{"LibraryId", std::to_string(id)},
                    {"LibraryName", ZqTestDatabase::lit("l" + std::to_string(id))},
                    {"AliasName", "'al'"},
                    {"LibraryTypeId", std::to_string(c.libraryType)},
                    {"ExternalGUID", ZqTestDatabase::lit(c.guid)}});
        db->insert("MMMedia",
                   {{"MediaId", std::to_string(id * 10)},
                    {"BarCode", "'NEW'"},
                    {"LibraryId", std::to_string(id)},
                    {"MediaFlags", std::to_string(c.status)}});
        db->insert("MMSlot",
                   {{"SlotId", std::to_string(id * 10)},
                    {"BarCode", "'slot'"},
                    {"SlotNumber3", "1"},
                    {"LibraryId", std::to_string(id)},
                    {"MediaId", std::to_string(id * 10)}});
        MediaInfoForGUIList list;
        // The medium has no volume, so it is listed. mediaId comes back 0, while barcode, slot and
        // library come from the rows.
        ASSERT_EQ(0, facade.getUnidentifiedMediaListForGUI(id, list));
        ASSERT_EQ(1u, list.size());
        const MediaInfoForGUI& e = list.front();
        EXPECT_EQ(c.bits, e.guiAttributes);
        EXPECT_EQ(0, e.mediaId);
        EXPECT_STREQ("NEW", e.barCode);
        EXPECT_EQ(1, e.mediaLocation);
        EXPECT_EQ(id * 10, e.slotId);
        EXPECT_STREQ("slot", e.locationName);
        EXPECT_EQ(-1, e.driveId);
        EXPECT_EQ(id, e.libraryId);
    }
    // Medium 7 of library 1 has volumes: not listed.
    MediaInfoForGUIList list;
    // Media 9 to 11 of library 1 have no volumes either but sit in no slot, and they are not
    // listed.
    ASSERT_EQ(0, facade.getUnidentifiedMediaListForGUI(1, list));
    EXPECT_TRUE(list.empty());

    // Fails the first run of the procedure with code 10; the caller's single element stays and
    // code 259 is set.
    zqArmFault("EXEC MMS2GetNonTalvexMediaListForGUI", 1, 10, "disk I/O error");
    MediaInfoForGUIList kept(1);
    EXPECT_EQ(-1, facade.getUnidentifiedMediaListForGUI(41, kept));
    EXPECT_EQ(1u, kept.size());
    EXPECT_EQ(259, facade.getErrorCode());
}

TEST_F(ConsoleMediaListsTest, MediumOfADrive)
{
    // Gives drive 80 a master pool of library 1 and an element address of 500, both of which show
    // up in the element.
    db->insert("MMMasterPool", {{"MasterPoolId", "3"}, {"MasterPoolName", "'mp'"}, {"LibraryId", "1"}});
    db->exec("UPDATE MMDrive SET MasterPoolId = 3, SlotElementAddress = 500 WHERE DriveId = 80");
    MediaInfoForGUI element;
    element.usageCounter = 77; // not written by the drive read
    ASSERT_EQ(0, facade.getDriveMediaForGUI(80, element));
    EXPECT_EQ(8, element.mediaId);
    EXPECT_STREQ("B8", element.barCode);
    EXPECT_EQ(2, element.mediaLocation);
    EXPECT_EQ(80, element.driveId);
    // Both the drive alias and the location name are the 72-byte alias cut to 63 'd's.
    EXPECT_EQ(std::string(63, 'd'), element.driveAliasName);
    EXPECT_EQ(std::string(63, 'd'), element.locationName);
    EXPECT_EQ(1, element.libraryId);
    EXPECT_EQ(std::string(63, 'a'), element.libraryAliasName);
    EXPECT_EQ(500, element.slotElementAddress);
    EXPECT_EQ(1, element.driveOccupied);
    EXPECT_EQ(77, element.usageCounter);

    MediaInfoForGUI untouched;
    untouched.mediaId = 5;
    // Drive 81 does not exist: the read returns -1, sets code 262 and leaves the element
    // untouched.
    EXPECT_EQ(-1, facade.getDriveMediaForGUI(81, untouched));
    EXPECT_EQ(5, untouched.mediaId);
    EXPECT_EQ(262, facade.getErrorCode());
}

TEST_F(ConsoleMediaListsTest, CopyTakesIdentityPlaceAndGroups)
{
    // Source with slotId 0, a drive, archiveGroupId 0, copy 21 and spareGroupId 0, to show which
    // ids decide which names are copied.
    MediaInfoForGUI source;
    source.mediaId = 7;
    source.slotId = 0;
    source.driveId = 3;
    zqstrcpy(source.slotName, "source slot");
    zqstrcpy(source.driveAliasName, "source drive");
    zqstrcpy(source.barCode, "B7");
    source.archiveGroupId = 0;
    zqstrcpy(source.archiveGroupName, "ignored");
    source.archiveGroupCopyId = 21;
    zqstrcpy(source.archiveGroupCopyName, "primary");
    source.spareGroupId = 0;
    source.usageCounter = 9;
    source.mediaStatusReason = 4;

    MediaInfoForGUI target;
    zqstrcpy(target.slotName, "target slot");
    zqstrcpy(target.archiveGroupName, "old policy");
    zqstrcpy(target.spareGroupName, "old spares");
    target.spareGroupType = 2;
    target.mediaStatusReason = 1;
    // Identity, barcode, drive alias, copy name and usage counter are copied. The slot name is
    // kept because source.slotId is 0. The archive and spare group names are cleared and
    // spareGroupType zeroed because their source ids are 0. mediaStatusReason is not copied.
    facade.copyMediaInfo(target, source);
    EXPECT_EQ(7, target.mediaId);
    EXPECT_STREQ("target slot", target.slotName); // source names no slot
    EXPECT_STREQ("source drive", target.driveAliasName);
    EXPECT_STREQ("B7", target.barCode);
    EXPECT_STREQ("", target.archiveGroupName);
    EXPECT_STREQ("primary", target.archiveGroupCopyName);
    EXPECT_STREQ("", target.spareGroupName);
    EXPECT_EQ(0, target.spareGroupType);
    EXPECT_EQ(9, target.usageCounter);
    EXPECT_EQ(1, target.mediaStatusReason); // kept
    facade.copyMediaInfo(target, target);   // onto itself: nothing changes
    EXPECT_EQ(7, target.mediaId);
}

// A procedure read that fails leaves 259 with the database's diagnostic (a
// drive that holds no medium: 262); a busy database is marked busy.
TEST_F(ConsoleMediaListsTest, AFailedReadCarriesTheDatabasesDiagnostic)
{
    using List = int (ZQMMDBLibInfo::*)(int, MediaInfoForGUIList&);
    // Builds a read that arms a fault on the first run of the named procedure, then reads library
    // 1 into a fresh list.
    auto list = [](List op, const char* procedure, int code, const char* text) {
        return [=](ZQMMDBLibInfo& f) {
            zqArmFault(procedure, 1, code, text);
            MediaInfoForGUIList media;
            return (f.*op)(1, media);
        };
    };
    // Builds a drive read; with a null text nothing is armed, so drive 404 fails only through its
    // missing row.
    auto drive = [](int driveId, const char* text) {
        return [=](ZQMMDBLibInfo& f) {
            if (text != nullptr)
                zqArmFault("EXEC MMGetAGandAGCInfoForDriveId", 1, 10, text);
            MediaInfoForGUI element;
            return f.getDriveMediaForGUI(driveId, element);
        };
    };
    const char* io = "disk I/O error (injected)";
    // Each entry gives a label, the read, the expected return, the error code and the text. The
    // helper checks that each failure leaves a code and text of its own.
    zqExpectOwnFailures<ZQMMDBLibInfo>(
        {
            {"media list", list(&ZQMMDBLibInfo::getMediaListForGUI, "EXEC MMS2GUISP_getMediaList", 10, io), -1, 259,
             io},
            {"assigned media",
             list(&ZQMMDBLibInfo::getAssignedMediaListByLibrary, "EXEC MMS2GUISP_getAssignedMediaList", 10, io), -1,
             259, io},
            {"media last written",
             list(&ZQMMDBLibInfo::getMediaListByLastWriteLibrary, "EXEC MMS2GUISP_getMedByLastWriteLib", 10, io), -1,
             259, io},
            {"exported media",
             list(&ZQMMDBLibInfo::getExportedMediaListForGUI, "EXEC MMS2GUISP_getExportedMediaList", 10, io), -1, 259,
             io},
            {"unidentified media",
             list(&ZQMMDBLibInfo::getUnidentifiedMediaListForGUI, "EXEC MMS2GetNonTalvexMediaListForGUI", 10, io), -1,
             259, io},
            {"medium of a drive", drive(80, io), -1, 259, io},
            {"drive without a medium", drive(404, nullptr), -1, 262, "no row"},
        },
        db.get());

    // Code 5 with "database is locked" must set the busy marker as well as code 259.
    const std::vector<std::function<int(ZQMMDBLibInfo&)>> busyReads = {
        list(&ZQMMDBLibInfo::getMediaListForGUI, "EXEC MMS2GUISP_getMediaList", 5, "database is locked"),
        [](ZQMMDBLibInfo& f) {
            zqArmFault("EXEC MMGetAGandAGCInfoForDriveId", 1, 5, "database is locked");
            MediaInfoForGUI element;
            return f.getDriveMediaForGUI(80, element);
        },
    };
    for (const auto& read : busyReads) {
        // Each read gets a fresh facade, so m_bDBError cannot be left over from another read.
        ZQMMDBLibInfo busy;
        EXPECT_EQ(-1, read(busy));
        // Faults are cleared right after the read so that an unused fault cannot hit a later read.
        zqDbClearFaults();
        EXPECT_EQ(259, busy.getErrorCode());
        EXPECT_TRUE(busy.m_bDBError);
        EXPECT_EQ(5, busy.getDBError());
        EXPECT_NE(nullptr, std::strstr(busy.m_errorString, "database is locked")) << busy.m_errorString;
    }
}

} // namespace
