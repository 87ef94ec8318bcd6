// Library procedures that no facade reads yet, run through their bindings on
// real tables: the short library list, the media last written in a library
// (one row per volume, a medium's rows together) and the media of a library
// that this system did not write.
#include "support/ZqTestDb.h"

#include "Db/Proc/MMS2GUISP_getMedByLastWriteLib.h"
#include "Db/Proc/MMS2GetLibListForER.h"
#include "Db/Proc/MMS2GetNonTalvexMediaListForGUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every row of a procedure with one integer input, each row turned into a
// text by show.
template <class Proc, class Show> std::vector<std::string> rowsOf(int input, Show show)
{
    // The statement is built over nullptr and set to isolation type 4, and setValues has to answer
    // 0 for the one integer input before any row is fetched; the same input is all a case can
    // vary.
    Proc st(nullptr);
    st.setIsolationType(4);
    EXPECT_EQ(0, st.setValues(input));
    std::vector<std::string> rows;
    int counter = 0;
    int rc;
    // getNextRow answers 0 for each row it fills into the statement's data and advances counter,
    // which is kept across the calls by its address; each row is copied into text at once, before
    // the next fetch fills the same data again.
    while ((rc = getNextRow(&st, &counter)) == 0)
        rows.push_back(show(*st.getDataPtr()));
    // Only 100 is taken as the end of the rows; any other code ends the loop too, but fails the
    // test with the statement's own error text for that code.
    EXPECT_EQ(100, rc) << st.getErrorStr(rc);
    return rows;
}

// Each helper writes one row with fixed fill-ins, so the expected row texts can be spelled out in
// full from the ids alone.
class LibraryProcedureBodiesTest : public ZqDbTest {
protected:
    // The alias is always the name plus " alias", so "lib6 alias" in a row shows that the alias of
    // library 6 was read; the GUID defaults to an empty literal.
    void addLibrary(int id, const std::string& name, int type, const std::string& guid = "")
    {
        db->insert("MMLibrary",
                   {{"LibraryId", n(id)},
                    {"LibraryName", ZqTestDatabase::lit(name)},
                    {"AliasName", ZqTestDatabase::lit(name + " alias")},
                    {"LibraryTypeId", n(type)},
                    {"ExternalGUID", ZqTestDatabase::lit(guid)}});
    }
    // Media type is always 9 and flags default to 1; the bar code is "BC" and the id, so medium 3
    // shows "BC3".
    void addMedium(int id, int libraryId, int location, int lastWriteLibraryId, int flags = 1)
    {
        db->insert("MMMedia",
                   {{"MediaId", n(id)},
                    {"BarCode", ZqTestDatabase::lit("BC" + n(id))},
                    {"UniqueId", ZqTestDatabase::lit("U" + n(id))},
                    {"LibraryId", n(libraryId)},
                    {"MediaLocation", n(location)},
                    {"LastWriteLibraryId", n(lastWriteLibraryId)},
                    {"MediaFlags", n(flags)},
                    {"MediaTypeId", "9"}});
    }
    // The type goes into SlotNumber3, which the procedures report as the slot's type: addSlot(41,
    // 6, 1, 3) shows up as "41:slot41:3".
    void addSlot(int id, int libraryId, int mediaId, int type = 1)
    {
        db->insert("MMSlot",
                   {{"SlotId", n(id)},
                    {"BarCode", ZqTestDatabase::lit("slot" + n(id))},
                    {"LibraryId", n(libraryId)},
                    {"MediaId", n(mediaId)},
                    {"SlotNumber3", n(type)}});
    }
    // The side id is the medium id times ten, so both volumes of medium 1 show side 10; the GUID
    // is "G" and the volume id.
    void addVolume(int id, int mediaId, int flags, int mediaGroupId = 0)
    {
        db->insert("MMVolume",
                   {{"VolumeId", n(id)},
                    {"MediaId", n(mediaId)},
                    {"MediaSideId", n(mediaId * 10)},
                    {"VolumeFlags", n(flags)},
                    {"MediaGroupId", n(mediaGroupId)},
                    {"ExternalGUID", ZqTestDatabase::lit("G" + n(id))}});
    }
};

// Libraries go in as 9 then 2, so the id order of the rows comes from the procedure, not from
// insertion order.
TEST_F(LibraryProcedureBodiesTest, ShortLibraryListHasEveryLibraryInIdOrder)
{
    addLibrary(9, "nine", 3);
    addLibrary(2, "two", 1);
    // The input is 2, yet library 9 is listed too, so this input narrows nothing here.
    const auto rows = rowsOf<MMS2GetLibListForER>(2, [](const MMS2GetLibListForER_t& r) {
        return n(r.LibraryId) + "|" + r.LibraryName + "|" + r.AliasName + "|" + n(r.LibraryTypeId);
    });
    EXPECT_EQ((std::vector<std::string> {"2|two|two alias|1", "9|nine|nine alias|3"}), rows);
}

// Media last written in library 5: medium 1 in a slot of library 5 with two
// volumes (the second aged, in a media group), assigned to the default copy
// of a policy and in a spare group; medium 2 in a drive, without volumes;
// medium 3 exported. Medium 4 was last written elsewhere.
TEST_F(LibraryProcedureBodiesTest, MediaLastWrittenInALibraryComeVolumeByVolume)
{
    addLibrary(5, "lib5", 1);
    addLibrary(6, "lib6", 1);
    // Medium 1 belongs to library 6 but was last written in library 5, so it is listed under 5
    // while its library column shows "6:lib6 alias".
    addMedium(1, 6, 1, 5);
    // These figures come back as "31:box", "21:scratch:2" and "4|64|8" in both of medium 1's rows.
    db->exec("UPDATE MMMedia SET CopyId = 11, SpareGroupId = 21, UsageCounter = 4, GuiAttributes = 64, "
             "MediaAttributes = 8, ContainerId = 31 WHERE MediaId = 1");
    // The policy's defaultCopy 11 is the medium's CopyId, which is why the rows show the copy as
    // primary with 1.
    db->insert("archGroup", {{"id", "10"}, {"name", "'sp'"}, {"defaultCopy", "11"}});
    db->insert("archGroupCopy", {{"id", "11"}, {"archGroupId", "10"}, {"name", "'primary'"}});
    db->insert("MMSpareGroup", {{"SpareGroupId", "21"}, {"SpareGroupName", "'scratch'"}, {"SpareGroupType", "2"}});
    db->insert("MMContainer", {{"ContainerId", "31"}, {"ContainerName", "'box'"}});
    // Slot 41 belongs to library 6, not 5; the row still reports it with its type 3.
    addSlot(41, 6, 1, 3);
    addVolume(101, 1, 1);
    // Volume 102 has flags 3 and media group 7, but both rows of medium 1 end in "01", so those
    // two figures are the same for each volume of a medium.
    addVolume(102, 1, 3, 7);
    // Medium 2 has no volume and still gives one row, with volume and side 0 and an empty GUID.
    addMedium(2, 5, 2, 5);
    db->insert("MMDrive", {{"DriveId", "51"}, {"AliasName", "'drive51'"}, {"MediaId", "2"}});
    // Medium 3 has library 0, so its library column is "0:", while its export location shows as
    // "vault|61".
    addMedium(3, 0, 3, 5);
    db->exec("UPDATE MMMedia SET ExportLocationId = 61 WHERE MediaId = 3");
    db->insert("MMExportLocation", {{"ExportLocationId", "61"}, {"ExportLocationName", "'vault'"}});
    // Medium 4 sits in library 5 but was last written in 6, so neither it nor its volume 104
    // appears.
    addMedium(4, 5, 1, 6);
    addVolume(104, 4, 1);

    const auto rows = rowsOf<MMS2GUISP_getMedByLastWriteLib>(5, [](const MMS2GUISP_getMedByLastWriteLib_t& r) {
        return n(r.o_MediaId) + "|" + r.o_BarCode + "|" + r.o_UniqueId + "|" + n(r.o_MediaLocation) + "|" +
            r.o_ExportLocation + "|" + n(r.o_exportLocationId) + "|" + n(r.o_VolumeId) + "|" + n(r.o_MediaSideId) +
            "|" + r.o_ExternalGUID + "|" + n(r.o_slotId) + ":" + r.o_slotName + ":" + n(r.o_slotType) + "|" +
            n(r.o_driveId) + ":" + r.o_driveAliasName + "|" + n(r.o_lastWriteLibraryId) + ":" + r.o_lastWriteLibName +
            "|" + n(r.o_libraryId) + ":" + r.o_libraryAliasName + "|" + n(r.o_containerId) + ":" + r.o_containerName +
            "|" + n(r.o_archiveGroupId) + ":" + r.o_archiveGroupName + ":" + n(r.o_archiveGroupCopyId) + ":" +
            r.o_archiveGroupCopyName + ":" + n(r.o_isPrimaryCopy) + "|" + n(r.o_spareGroupId) + ":" +
            r.o_spareGroupName + ":" + n(r.o_spareGroupType) + "|" + n(r.o_usageCounter) + "|" + n(r.o_guiAttributes) +
            "|" + n(r.o_mediaAttributes) + "|" + n(r.o_isAged) + n(r.o_isInMediaGroup);
    });
    // One row per volume of medium 1, then one row each for the media without volumes, in medium
    // id order.
    EXPECT_EQ((std::vector<std::string> {
                  "1|BC1|U1|1||0|101|10|G101|41:slot41:3|0:|5:lib5|6:lib6 alias|31:box|10:sp:11:primary:1|"
                  "21:scratch:2|4|64|8|01",
                  "1|BC1|U1|1||0|102|10|G102|41:slot41:3|0:|5:lib5|6:lib6 alias|31:box|10:sp:11:primary:1|"
                  "21:scratch:2|4|64|8|01",
                  "2|BC2|U2|2||0|0|0||0::0|51:drive51|5:lib5|5:lib5 alias|0:|0::0::0|0::0|0|0|0|00",
                  "3|BC3|U3|3|vault|61|0|0||0::0|0:|5:lib5|0:|0:|0::0::0|0::0|0|0|0|00",
              }),
              rows);
    // Library 7 has no media last written there, so the rows are empty rather than an error.
    EXPECT_TRUE(rowsOf<MMS2GUISP_getMedByLastWriteLib>(7, [](const MMS2GUISP_getMedByLastWriteLib_t&) {
                    return std::string();
                }).empty());
}

// Media in the slots of library 5 without any volume: medium 1 (with the
// library's type and GUID, its container and stored figures); medium 2 has
// a volume, slot 43 is empty, medium 4 sits in another library's slot.
TEST_F(LibraryProcedureBodiesTest, MediaThisSystemDidNotWrite)
{
    // Type 8 and "LIBGUID" come back in the row as the library's type and GUID.
    addLibrary(5, "lib5", 8, "LIBGUID");
    addLibrary(6, "lib6", 1);
    // All three media sit at location 1 with flags 6, and the row reports that 6 as the media
    // status.
    for (int id : {1, 2, 4})
        addMedium(id, id == 4 ? 6 : 5, 1, 0, 6);
    db->exec("UPDATE MMMedia SET ContainerId = 31, MediaAttributes = 8, ExtendedAttributes = 9, "
             "MediaStatusReason = 12 WHERE MediaId = 1");
    db->insert("MMContainer", {{"ContainerId", "31"}, {"ContainerName", "'box'"}});
    // A single volume on medium 2 is enough to keep it and its slot 41 out of the list.
    addVolume(102, 2, 1);
    // Slot 42 of type 2 holds medium 1, so its row shows "42|slot42" and slot type 2.
    addSlot(42, 5, 1, 2);
    addSlot(41, 5, 2);
    // Slot 43 holds medium 0 and gives no row.
    addSlot(43, 5, 0);
    // Slot 44 belongs to library 6, so medium 4 is left out even though it has no volume.
    addSlot(44, 6, 4);

    const auto rows = rowsOf<MMS2GetNonTalvexMediaListForGUI>(5, [](const MMS2GetNonTalvexMediaListForGUI_t& r) {
        return n(r.o_MediaId) + "|" + n(r.o_SlotId) + "|" + r.o_SlotName + "|" + r.o_BarCode + "|" + n(r.o_SlotType) +
            "|" + n(r.o_MediaStatus) + "|" + n(r.o_LibraryTypeId) + "|" + r.o_LibraryExternalGUID + "|" +
            n(r.o_libraryId) + "|" + r.o_libraryAliasName + "|" + n(r.o_containerId) + ":" + r.o_containerName + "|" +
            n(r.o_attributes) + "|" + n(r.o_extendedAttributes) + "|" + n(r.o_mediaStatusReason) + "|" +
            n(r.o_numberOfSoftErrors_A) + n(r.o_isAged) + n(r.o_isInMediaGroup);
    });
    // Exactly one row, with the three trailing figures all 0 for medium 1.
    EXPECT_EQ((std::vector<std::string> {"1|42|slot42|BC1|2|6|8|LIBGUID|5|lib5 alias|31:box|8|9|12|000"}), rows);
}

} // namespace
