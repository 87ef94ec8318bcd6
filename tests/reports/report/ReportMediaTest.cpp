// Media lookups of the report facade over real tables: a medium's row, its
// sides with their mount paths, spare group report types, location texts,
// the barcode of a volume's medium and the names of types, export
// locations and spare groups, with the failure of each.
#include "reports/report/ReportFixture.h"

#include "Db/Platform/MMMedia.h"
#include "Db/Platform/MMMediaSide.h"
#include "Db/Tbl/MMMountPath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST_F(ReportTest, MediumRowAndItsFailure)
{
    addTape(7, "BC7", 3);
    MMMedia_t media;
    ASSERT_EQ(1, rpt.getMediaInfo(7, media));
    EXPECT_STREQ("BC7", media.BarCode);
    EXPECT_EQ(3, media.LibraryId);

    EXPECT_EQ(0, rpt.getMediaInfo(8, media));
    EXPECT_EQ(259, rpt.m_errorCode);
    EXPECT_NE(std::string(rpt.m_errorString).find("MMMediaDB::getInfo"), std::string::npos) << rpt.m_errorString;
    EXPECT_TRUE(logged("Failed to get media info for media 8 due to error 259"));
}

TEST_F(ReportTest, SidesWithTheirMountPathsAppendedInStep)
{
    addTape(7, "BC7");
    addSide(71, 7, "a");
    addSide(72, 7, "b");
    addSide(73, 7, "c");
    addMountPath(500, 71, "/mp/a");
    addMountPath(501, 72, "/mp/b");
    addMountPath(502, 73, "/mp/c");
    addMountPath(499, 73, "/mp/c-first"); // a side's lowest mount path is its own

    std::vector<MMMediaSide_t> sides(1);
    std::vector<MMMountPath_t> paths(1);
    ASSERT_EQ(1, rpt.getMountPathInfoByMediaId(7, sides, paths)) << rpt.m_errorString;
    ASSERT_EQ(4u, sides.size());
    ASSERT_EQ(4u, paths.size());
    EXPECT_EQ(0, sides[0].MediaSideId); // what the caller had stays first
    const int sideIds[] = {71, 72, 73};
    const char* const names[] = {"/mp/a", "/mp/b", "/mp/c-first"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sideIds[i], sides[i + 1].MediaSideId);
        EXPECT_EQ(sideIds[i], paths[i + 1].MediaSideId);
        EXPECT_STREQ(names[i], paths[i + 1].MountPathName);
    }

    // A medium without sides: 1, nothing appended.
    addTape(8, "BC8");
    EXPECT_EQ(1, rpt.getMountPathInfoByMediaId(8, sides, paths));
    EXPECT_EQ(4u, sides.size());

    // The third side's mount path cannot be read: the first two pairs stay.
    db->exec("DELETE FROM MMMountPath WHERE MediaSideId = 73");
    sides.clear();
    paths.clear();
    EXPECT_EQ(0, rpt.getMountPathInfoByMediaId(7, sides, paths));
    EXPECT_EQ(2u, sides.size());
    EXPECT_EQ(2u, paths.size());
    EXPECT_EQ(259, rpt.m_errorCode);
    EXPECT_TRUE(logged("Failed to getInfoByMediaId for side 73 of media [7] due to error 259"));

    // The side read fails: nothing appended.
    zqArmFault("FROM \"MMMediaSide\"", 1, 5, "disk I/O error");
    sides.clear();
    EXPECT_EQ(0, rpt.getMountPathInfoByMediaId(7, sides, paths));
    EXPECT_TRUE(sides.empty());
    EXPECT_TRUE(logged("Failed to getSides for media 7 due to error 259"));
}

TEST_F(ReportTest, SpareGroupReportTypes)
{
    const int stored[] = {4, 32, 8, 0, 1, 2, 16, 12};
    const int report[] = {3, 4, 5, 2, 2, 2, 2, 2};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(stored[i]);
        db->exec("DELETE FROM MMSpareGroup");
        addSpareGroup(9, "pool", stored[i]);
        int type = -1;
        EXPECT_EQ(1, rpt.getSpareGroupType(9, type));
        EXPECT_EQ(report[i], type);
    }
    int type = -1;
    EXPECT_EQ(0, rpt.getSpareGroupType(10, type));
    EXPECT_EQ(0, type);
    EXPECT_TRUE(logged("Failed to getInfo for spare group 10 due to error 259"));
}

TEST_F(ReportTest, LocationTextsByLocation)
{
    addTape(7, "BC7");
    addSlot(70, 7, "slot 70");
    addTape(8, "BC8");
    addDrive(80, 8, std::string(5000, 'd'));

    struct Case {
        int mediaId, location;
        const char* exportName;
        int result;
        std::string text;
    };
    const Case cases[] = {
        {99, 3, "vault", 1, "Out - vault"}, // no table read for media outside the library
        {99, 3, "", 1, "Out - "},
        {99, 3, nullptr, 1, "Out - "},
        {7, 1, "", 1, "slot 70"},
        {8, 2, "", 1, std::string(4096, 'd')},
        {7, 0, "", 0, ""},
        {7, -1, "", 0, ""},
        {7, 4, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        std::vector<char> text(ZQ_RPT_LOCATION_SIZE, 'x');
        EXPECT_EQ(c.result, rpt.getMediaLocation(c.mediaId, c.location, c.exportName, text.data()));
        EXPECT_EQ(c.text, std::string(text.data()));

        MMExportedMediaInfo media;
        std::memset(&media, 0, sizeof media);
        media.mediaId = c.mediaId;
        media.mediaLocation = c.location;
        zqstrcpy(media.exportLocation, c.exportName);
        std::vector<char> same(ZQ_RPT_LOCATION_SIZE, 'x');
        EXPECT_EQ(c.result, rpt.getMediaLocation(media, same.data()));
        EXPECT_EQ(c.text, std::string(same.data()));
    }
    EXPECT_TRUE(logged("Unknown media location type - 4"));

    // A narrow buffer gets the text cut to it.
    char narrow[64];
    EXPECT_EQ(1, rpt.getMediaLocation(8, 2, "", narrow, sizeof narrow));
    EXPECT_EQ(std::string(63, 'd'), narrow);

    // A slot or drive that cannot be read: the table's code and text.
    char text[ZQ_RPT_LOCATION_SIZE];
    EXPECT_EQ(0, rpt.getMediaLocation(8, 1, "", text));
    EXPECT_STREQ("", text);
    EXPECT_EQ(259, rpt.m_errorCode);
    EXPECT_NE(std::string(rpt.m_errorString).find("MMSlotDB"), std::string::npos) << rpt.m_errorString;
    EXPECT_TRUE(logged("Failed to retrieve Slot Info for media id [8], due to error 259"));
    EXPECT_EQ(0, rpt.getMediaLocation(7, 2, "", text));
    EXPECT_TRUE(logged("Failed to retrieve drive Info for media id [7], due to error 259"));
}

TEST_F(ReportTest, BarcodeOfTheMediumOfAVolume)
{
    addTape(7, "BC7");
    addSide(71, 7);
    addVolume(700, 7, 71);
    char barCode[257] = "old";
    ASSERT_EQ(1, rpt.getMediaBarCodeByVolumeId(700, barCode));
    EXPECT_STREQ("BC7", barCode);

    addVolume(701, 0, 0); // a volume no medium holds
    EXPECT_EQ(0, rpt.getMediaBarCodeByVolumeId(701, barCode));
    EXPECT_STREQ("", barCode);
    EXPECT_TRUE(logged("getListByVolId for volume [701] returns [0]."));
    EXPECT_STRNE("", rpt.m_errorString);

    zqArmFault("FROM \"MMMedia\"", 1, 5, "disk I/O error");
    strcpy(barCode, "old");
    EXPECT_EQ(0, rpt.getMediaBarCodeByVolumeId(700, barCode));
    EXPECT_STREQ("", barCode);
    EXPECT_TRUE(logged("getListByVolId for volume [700] failed."));
}

TEST_F(ReportTest, NamesOfTypesExportLocationsAndSpareGroups)
{
    db->exec("INSERT INTO MMMediaType (MediaTypeId, MediaTypeName) VALUES (5, 'LTO-9')");
    addExportLocation(6, "vault");
    addExportLocation(7, "");
    addSpareGroup(8, std::string(800, 's'), 1);

    char name[769];
    ASSERT_EQ(1, rpt.getMediaTypeName(5, name));
    EXPECT_STREQ("LTO-9", name);
    ASSERT_EQ(1, rpt.getLocName(6, name));
    EXPECT_STREQ("vault", name);
    ASSERT_EQ(1, rpt.getLocName(7, name));
    EXPECT_STREQ("", name);
    ASSERT_EQ(1, rpt.getScratchPoolName(8, name));
    EXPECT_EQ(std::string(768, 's'), name);

    // Ids without a row: the type name is emptied, the other two left.
    strcpy(name, "before");
    EXPECT_EQ(0, rpt.getLocName(60, name));
    EXPECT_STREQ("before", name);
    EXPECT_EQ(0, rpt.getScratchPoolName(80, name));
    EXPECT_STREQ("before", name);
    EXPECT_EQ(0, rpt.getMediaTypeName(50, name));
    EXPECT_STREQ("", name);
    EXPECT_TRUE(logged("Failed to get media type info for [50] due to error 259"));

    // A later success leaves the earlier error in the facade.
    const std::string error = rpt.m_errorString;
    ASSERT_EQ(1, rpt.getLocName(6, name));
    EXPECT_EQ(error, rpt.m_errorString);
}

} // namespace
