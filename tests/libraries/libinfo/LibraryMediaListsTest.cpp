// Media lists of a library over real tables: the place of each medium by its
// location and the library's type (slot, drive, export location, "Not
// Available" when the place cannot be read), the library of a controller,
// the exported and assigned media, empty libraries, failures (slot and drive
// reads that fail leave "Not Available" and their error with 0; an export
// location's database error and an unread library fail the list and leave no
// entries), and releases; lists whose media all have a place leave the error
// holder whole.
#include "support/RecordingSink.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBLibInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

class LibraryMediaListsTest : public ZqDbTest {
protected:
    void addLibrary(int id, int type)
    {
        db->insert("MMLibrary",
                   {{"LibraryId", std::to_string(id)},
                    {"LibraryName", ZqTestDatabase::lit("lib" + std::to_string(id))},
                    {"LibraryTypeId", std::to_string(type)}});
    }
    void addMedium(int id, int library, int location, int exportLocation = 0, int assigned = 0)
    {
        db->insert("MMMedia",
                   {{"MediaId", std::to_string(id)},
                    {"BarCode", ZqTestDatabase::lit("B" + std::to_string(id))},
                    {"UniqueId", ZqTestDatabase::lit("U" + std::to_string(id))},
                    {"MediaTypeId", std::to_string(id % 5)},
                    {"LibraryId", std::to_string(library)},
                    {"MediaLocation", std::to_string(location)},
                    {"ExportLocationId", std::to_string(exportLocation)},
                    {"AssignmentNumber", std::to_string(assigned)}});
    }
    void addSlot(int id, int library, int medium)
    {
        db->insert("MMSlot",
                   {{"SlotId", std::to_string(id)},
                    {"BarCode", ZqTestDatabase::lit("slot" + std::to_string(id))},
                    {"LibraryId", std::to_string(library)},
                    {"MediaId", std::to_string(medium)}});
    }
    void addDrive(int id, int medium)
    {
        db->insert("MMDrive",
                   {{"DriveId", std::to_string(id)},
                    {"DriveName", ZqTestDatabase::lit("drive" + std::to_string(id))},
                    {"MediaId", std::to_string(medium)}});
    }
    // Library 1 of the given type: media 1 in slot 10, 2 in drive 20, 3 at
    // export location 7 ("vault"), 4 nowhere, 5 in a slot no row names, 6 in
    // a drive no row names, 8 in a slot at export location 9 (no such
    // location). Library 2 holds medium 30.
    void addLibraryWithMedia(int type)
    {
        addLibrary(1, type);
        addLibrary(2, 1);
        db->insert("MMExportLocation", {{"ExportLocationId", "7"}, {"ExportLocationName", "'vault'"}});
        addMedium(1, 1, 1, 7, 1);
        addMedium(2, 1, 2, 7);
        addMedium(3, 1, 3, 7, 2);
        addMedium(4, 1, 0);
        addMedium(5, 1, 1, 7);
        addMedium(6, 1, 2);
        addMedium(8, 1, 1, 9, 3);
        addMedium(30, 2, 1, 0, 1);
        addSlot(10, 1, 1);
        addSlot(11, 1, 8);
        addSlot(12, 2, 30);
        addDrive(20, 2);
    }
    std::map<int, std::string> places(const MMMediaInfo2* list, std::uint32_t count)
    {
        std::map<int, std::string> out;
        for (std::uint32_t i = 0; i < count; ++i)
            out[list[i].mediaId] = list[i].location != nullptr ? list[i].location : "(null)";
        return out;
    }

    RecordingLogSink log;
    ZQMMDBLibInfo facade;
};

TEST_F(LibraryMediaListsTest, PlaceOfEachMediumByLocationAndLibraryType)
{
    struct Case {
        int type;
        std::map<int, std::string> places;
        bool driveLookedUp; // medium 6's own drive lookup ran (and failed)
    };
    const Case cases[] = {
        {1,
         {{1, "slot10"}, {2, "drive20"}, {4, "(null)"}, {5, "Not Available"}, {6, "Not Available"}, {8, "slot11"}},
         true},
        {3,
         {{1, "vault"}, {2, "drive20"}, {4, "(null)"}, {5, "vault"}, {6, "Not Available"}, {8, "Not Available"}},
         true},
        {4,
         {{1, "vault"}, {2, "vault"}, {4, "(null)"}, {5, "vault"}, {6, "Not Available"}, {8, "Not Available"}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        db->exec("DELETE FROM MMLibrary; DELETE FROM MMMedia; DELETE FROM MMSlot; DELETE FROM MMDrive; "
                 "DELETE FROM MMExportLocation");
        addLibraryWithMedia(c.type);
        log.clear();
        MMGetMediaListReq req;
        req.libraryId = 1;
        MMGetMediaListResp resp;
        ASSERT_EQ(0, facade.getMediaList(req, resp));
        EXPECT_EQ(6u, resp.numMedia);
        EXPECT_EQ(6u, resp.numMedia2);
        EXPECT_EQ(c.places, places(resp.mediaList, resp.numMedia));
        EXPECT_STREQ("B1", resp.mediaList[0].barCode);
        EXPECT_STREQ("U1", resp.mediaList[0].uniqueId);
        EXPECT_EQ(1, resp.mediaList[0].mediaTypeId);
        // The medium in a drive no row names leaves its lookup's error.
        EXPECT_EQ(c.driveLookedUp, log.contains("Failed to get Drive Info for Media 6 on Library 1"));
        if (c.driveLookedUp) {
            EXPECT_EQ(259, facade.getErrorCode());
        }
        facade.freeGetMediaListResp(resp);
        EXPECT_EQ(nullptr, resp.mediaList);
        EXPECT_EQ(0u, resp.numMedia);
        EXPECT_EQ(0u, resp.numMedia2);
        facade.freeGetMediaListResp(resp); // twice is harmless
    }
}

TEST_F(LibraryMediaListsTest, LibraryOfAControllerAndEmptyLibraries)
{
    addLibraryWithMedia(1);
    db->insert("MMLibraryController", {{"LibraryControllerId", "50"}, {"LibraryId", "2"}});
    MMGetMediaListByLibCtrlReq req;
    req.libraryControllerId = 50;
    MMGetMediaListByLibCtrlResp resp;
    ASSERT_EQ(0, facade.getMediaListByLibCtrl(req, resp));
    ASSERT_EQ(1u, resp.numMedia);
    EXPECT_EQ(30, resp.mediaList[0].mediaId);
    EXPECT_STREQ("slot12", resp.mediaList[0].location);
    facade.freeGetMediaListByLibCtrlResp(resp);

    req.libraryControllerId = 51;
    EXPECT_EQ(-1, facade.getMediaListByLibCtrl(req, resp));
    EXPECT_TRUE(log.contains("Failed to get Library Info  by Library Controller 51"));

    // A library without media: no array; an unknown one fails the library read.
    addLibrary(3, 1);
    MMGetMediaListReq empty;
    empty.libraryId = 3;
    MMGetMediaListResp emptyResp;
    EXPECT_EQ(0, facade.getMediaList(empty, emptyResp));
    EXPECT_EQ(0u, emptyResp.numMedia);
    EXPECT_EQ(nullptr, emptyResp.mediaList);
    empty.libraryId = 404;
    EXPECT_EQ(-1, facade.getMediaList(empty, emptyResp));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(log.contains("Failed to get library info List on Library 404"));
}

TEST_F(LibraryMediaListsTest, ExportedAndAssignedMedia)
{
    addLibraryWithMedia(1);
    addMedium(40, 1, 3, 9, 0); // exported to a location that does not exist
    MMGetExportedMediaListReq req;
    req.libraryId = 1;
    MMGetExportedMediaListResp resp;
    ASSERT_EQ(0, facade.getExportedMediaList(req, resp));
    EXPECT_EQ((std::map<int, std::string> {{3, "vault"}, {40, "Not Available"}}),
              places(resp.mediaList, resp.numMedia));
    EXPECT_EQ(2u, resp.numMedia2);
    facade.freeGetExportedMediaListResp(resp);

    MMGetAssignedMediaListReq assignedReq;
    assignedReq.libraryId = 1;
    MMGetAssignedMediaListResp assigned;
    ASSERT_EQ(0, facade.getAssignedMediaList(assignedReq, assigned));
    ASSERT_EQ(3u, assigned.numMedia);
    EXPECT_EQ(3u, assigned.numMedia2);
    // Those in the library first, then the exported one.
    const int ids[] = {1, 8, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ids[i], assigned.mediaList[i].mediaId);
        EXPECT_EQ("B" + std::to_string(ids[i]), assigned.mediaList[i].barCode);
    }
    facade.freeGetAssignedMediaListResp(assigned);
    EXPECT_EQ(nullptr, assigned.mediaList);

    assignedReq.libraryId = 404; // no media at all
    ASSERT_EQ(0, facade.getAssignedMediaList(assignedReq, assigned));
    EXPECT_EQ(0u, assigned.numMedia);
    EXPECT_EQ(nullptr, assigned.mediaList);
}

TEST_F(LibraryMediaListsTest, FailedMediaReadsLeaveNoList)
{
    addLibraryWithMedia(1);
    zqArmFault("FROM \"MMMedia\"", 0, 10, "disk I/O error");
    MMGetMediaListReq req;
    req.libraryId = 1;
    MMGetMediaListResp resp;
    EXPECT_EQ(-1, facade.getMediaList(req, resp));
    EXPECT_EQ(nullptr, resp.mediaList);
    EXPECT_TRUE(log.contains("Failed to get Media List on Library 1"));
    MMGetExportedMediaListReq exportedReq;
    exportedReq.libraryId = 1;
    MMGetExportedMediaListResp exported;
    EXPECT_EQ(-1, facade.getExportedMediaList(exportedReq, exported));
    EXPECT_EQ(nullptr, exported.mediaList);
    MMGetAssignedMediaListReq assignedReq;
    assignedReq.libraryId = 1;
    MMGetAssignedMediaListResp assigned;
    EXPECT_EQ(-1, facade.getAssignedMediaList(assignedReq, assigned));
    EXPECT_EQ(nullptr, assigned.mediaList);
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(log.contains("Failed to get Assigned Media List on Library 1"));
}

TEST_F(LibraryMediaListsTest, ExportLocationWithoutRowIsNotAvailableADatabaseErrorFails)
{
    // Library 1 of type 3 places its media in slots at their export
    // location: medium 5 at location 7 ("vault"), medium 8 at location 9,
    // which has no row. Medium 3 is exported to location 7.
    addLibraryWithMedia(3);
    struct Case {
        const char* what;
        int codeWithoutRow; // the located list's drive lookup of medium 6 leaves its code
        int (*list)(ZQMMDBLibInfo&, std::uint32_t& count, bool& hasArray, std::string& place8);
    };
    const Case cases[] = {
        {"located", 259,
         [](ZQMMDBLibInfo& f, std::uint32_t& count, bool& hasArray, std::string& place8) {
             MMGetMediaListReq req;
             req.libraryId = 1;
             MMGetMediaListResp resp;
             const int rc = f.getMediaList(req, resp);
             count = resp.numMedia + resp.numMedia2;
             hasArray = resp.mediaList != nullptr;
             for (std::uint32_t i = 0; hasArray && i < resp.numMedia; ++i)
                 if (resp.mediaList[i].mediaId == 8)
                     place8 = resp.mediaList[i].location;
             f.freeGetMediaListResp(resp);
             return rc;
         }},
        {"exported", 0,
         [](ZQMMDBLibInfo& f, std::uint32_t& count, bool& hasArray, std::string& place8) {
             MMGetExportedMediaListReq req;
             req.libraryId = 1;
             MMGetExportedMediaListResp resp;
             const int rc = f.getExportedMediaList(req, resp);
             count = resp.numMedia + resp.numMedia2;
             hasArray = resp.mediaList != nullptr;
             for (std::uint32_t i = 0; hasArray && i < resp.numMedia; ++i)
                 if (resp.mediaList[i].mediaId == 3)
                     place8 = resp.mediaList[i].location; // the exported medium's place
             f.freeGetExportedMediaListResp(resp);
             return rc;
         }},
    };
    db->exec("UPDATE MMMedia SET ExportLocationId = 9 WHERE MediaId = 3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No row: "Not Available", and no failure of it in the error holder.
        log.clear();
        ZQMMDBLibInfo noRow;
        std::uint32_t count = 0;
        bool hasArray = false;
        std::string place;
        ASSERT_EQ(0, c.list(noRow, count, hasArray, place));
        EXPECT_EQ("Not Available", place);
        EXPECT_EQ(c.codeWithoutRow, noRow.getErrorCode());
        EXPECT_FALSE(log.contains("Export Location"));

        // A database error on the export location's read fails the list.
        log.clear();
        zqArmFault("FROM \"MMExportLocation\"", 0, 10, "disk I/O error");
        ZQMMDBLibInfo failed;
        place.clear();
        EXPECT_EQ(-1, c.list(failed, count, hasArray, place));
        zqDbClearFaults();
        EXPECT_EQ(259, failed.getErrorCode());
        EXPECT_NE(std::string::npos, std::string(failed.m_errorString).find("disk I/O error"));
        EXPECT_EQ(0u, count);
        EXPECT_FALSE(hasArray);
        EXPECT_TRUE(log.contains("Failed to get Export Location "));
    }
}

TEST_F(LibraryMediaListsTest, SlotAndDriveReadsThatFailLeavePlacesNotAvailableWithTheirError)
{
    // Every read of the slots (then of the drives) fails: the list still
    // answers 0, the media of that kind "Not Available" and the last failed
    // lookup's code and text left in the facade, as for a slot or drive that
    // has no row.
    struct Case {
        const char* table;
        int medium;
        const char* line;
    };
    for (const Case& c : {Case {"FROM \"MMSlot\"", 1, "Failed to get Slot Info for Media 1 on Library 1"},
                          Case {"FROM \"MMDrive\"", 2, "Failed to get Drive Info for Media 2 on Library 1"}}) {
        SCOPED_TRACE(c.table);
        db->exec("DELETE FROM MMLibrary; DELETE FROM MMMedia; DELETE FROM MMSlot; DELETE FROM MMDrive; "
                 "DELETE FROM MMExportLocation");
        addLibraryWithMedia(1);
        log.clear();
        zqArmFault(c.table, 0, 10, "disk I/O error");
        ZQMMDBLibInfo f;
        MMGetMediaListReq req;
        req.libraryId = 1;
        MMGetMediaListResp resp;
        ASSERT_EQ(0, f.getMediaList(req, resp));
        zqDbClearFaults();
        EXPECT_EQ("Not Available", places(resp.mediaList, resp.numMedia)[c.medium]);
        EXPECT_EQ(259, f.getErrorCode());
        EXPECT_NE(std::string::npos, std::string(f.m_errorString).find("disk I/O error"));
        EXPECT_TRUE(log.contains(c.line));
        f.freeGetMediaListResp(resp);
    }
}

TEST_F(LibraryMediaListsTest, LibraryThatCannotBeReadLeavesNoEntries)
{
    // Media of library 404, which has no row: the list was read, the
    // library was not, and no unfilled entry is handed out.
    addMedium(41, 404, 1);
    addMedium(42, 404, 2);
    MMGetMediaListReq req;
    req.libraryId = 404;
    MMGetMediaListResp resp;
    EXPECT_EQ(-1, facade.getMediaList(req, resp));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_EQ(nullptr, resp.mediaList);
    EXPECT_EQ(0u, resp.numMedia);
    EXPECT_EQ(0u, resp.numMedia2);
    EXPECT_TRUE(log.contains("Failed to get library info List on Library 404"));
    facade.freeGetMediaListResp(resp);
}

// The media lists, over media that all have their place (media 5 and 6,
// whose slot and drive have no row, taken out) and places at export
// locations without a row ("Not Available", no failure), leave the error
// holder whole: clean on a new facade, an earlier failure kept.
TEST_F(LibraryMediaListsTest, ListsOfPlacedMediaLeaveTheHolderWhole)
{
    addLibraryWithMedia(3);
    db->exec("DELETE FROM MMMedia WHERE MediaId IN (5, 6)");
    db->exec("UPDATE MMMedia SET ExportLocationId = 9 WHERE MediaId = 3");
    zqExpectWholeAfterSuccesses<ZQMMDBLibInfo>(
        {
            {"getMediaList",
             [this](ZQMMDBLibInfo& f) {
                 MMGetMediaListReq req;
                 req.libraryId = 1;
                 MMGetMediaListResp resp;
                 const int rc = f.getMediaList(req, resp);
                 EXPECT_EQ("Not Available", places(resp.mediaList, resp.numMedia)[8]);
                 f.freeGetMediaListResp(resp);
                 return rc;
             },
             0},
            {"getExportedMediaList",
             [this](ZQMMDBLibInfo& f) {
                 MMGetExportedMediaListReq req;
                 req.libraryId = 1;
                 MMGetExportedMediaListResp resp;
                 const int rc = f.getExportedMediaList(req, resp);
                 EXPECT_EQ("Not Available", places(resp.mediaList, resp.numMedia)[3]);
                 f.freeGetExportedMediaListResp(resp);
                 return rc;
             },
             0},
            {"getAssignedMediaList",
             [](ZQMMDBLibInfo& f) {
                 MMGetAssignedMediaListReq req;
                 req.libraryId = 1;
                 MMGetAssignedMediaListResp resp;
                 const int rc = f.getAssignedMediaList(req, resp);
                 f.freeGetAssignedMediaListResp(resp);
                 return rc;
             },
             0},
        },
        db.get());
}

} // namespace
