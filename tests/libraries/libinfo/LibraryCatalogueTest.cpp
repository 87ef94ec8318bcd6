// Library catalogue lookups over real tables: spare, cleaning, deprecated and
// unidentified groups, the active controller's host, media types, drives,
// volumes, library lists by host and for all agents, the type and
// configuration of a library, a library type, new media slots (controller
// alive, external GUID), failures with their lines, and the releases.
#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"

#include "db/ZqDatabase.h"
#include "facades/ZQMMDBLibInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class LibraryCatalogueTest : public ZqDbTest {
protected:
    // Runs the base SetUp first, so the database the inserts below write to exists. Each test
    // starts from the same seeded libraries, controllers and groups.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // Library 1 has a 200-character name; the library list returns it cut to 127 characters.
        // Its base address, drive count and soft state are what getLibraryConfiguration reports
        // later.
        db->insert("MMLibrary",
                   {{"LibraryId", "1"},
                    {"LibraryName", ZqTestDatabase::lit(std::string(200, 'n'))},
                    {"AliasName", "'first'"},
                    {"LibraryTypeId", "2"},
                    {"BaseAddress", "4096"},
                    {"DriveCount", "6"},
                    {"LibrarySoftState", "2"}});
        // Library 2 has type 5, which getLibraryTypes reports. Library 3 has no controller, so
        // host, slot-map and listing lookups for it find no active controller.
        db->insert("MMLibrary", {{"LibraryId", "2"}, {"LibraryName", "'second'"}, {"LibraryTypeId", "5"}});
        db->insert("MMLibrary", {{"LibraryId", "3"}, {"LibraryName", "'no agent'"}, {"LibraryTypeId", "1"}});
        // Client 7 is the only client seeded. Controller 20 refers to client 8, which has no
        // APP_Client row, so the host lookup for library 2 fails at the client step.
        db->insert("APP_Client", {{"id", "7"}, {"name", "'ma7'"}, {"net_hostname", "'ma7.example'"}});
        db->insert("MMHost", {{"ClientId", "7"}});
        // Both controllers are active. Controller 10 has soft state 1 and passes
        // getNewMediaSlotMap; controller 20 has soft state 0, which that call rejects with error
        // 379 as not alive.
        db->insert("MMLibraryController",
                   {{"LibraryControllerId", "10"},
                    {"ClientId", "7"},
                    {"LibraryId", "1"},
                    {"LibraryControllerActive", "1"},
                    {"LibraryControllerSoftState", "1"}});
        db->insert("MMLibraryController",
                   {{"LibraryControllerId", "20"},
                    {"ClientId", "8"},
                    {"LibraryId", "2"},
                    {"LibraryControllerActive", "1"},
                    {"LibraryControllerSoftState", "0"}});
        // Library 1 gets three type-1 groups (30 to 32, one nameless), two type-32 groups, one
        // type-8 group and one type-16 group. Library 2 gets one type-1 group. The tests show
        // these types feed the spare, cleaning, deprecated and unidentified lookups respectively.
        addGroup(30, 1, 1, "default");
        addGroup(31, 1, 1, "");
        addGroup(32, 1, 1, "third");
        addGroup(33, 1, 32, "");
        addGroup(34, 1, 32, "cleaners");
        addGroup(35, 1, 8, "");
        addGroup(36, 1, 16, "foreign");
        addGroup(37, 2, 1, "other library");
    }
    // Quotes the name through ZqTestDatabase::lit and inserts the numeric ids as plain text.
    void addGroup(int id, int library, int type, const std::string& name)
    {
        db->insert("MMSpareGroup",
                   {{"SpareGroupId", std::to_string(id)},
                    {"SpareGroupName", ZqTestDatabase::lit(name)},
                    {"LibraryId", std::to_string(library)},
                    {"SpareGroupType", std::to_string(type)}});
    }

    // Records logged lines so tests can check failure messages with contains.
    RecordingLogSink log;
    ZQMMDBLibInfo facade;
};

TEST_F(LibraryCatalogueTest, GroupsOfALibrary)
{
    MMGetSpareGrpListReq spareReq;
    spareReq.libraryId = 1;
    MMGetSpareGrpListResp spare;
    // Only groups 30, 31 and 32 are type 1 on library 1, so numGroups and arrayLength are both 3,
    // in id order.
    ASSERT_EQ(0, facade.getSpareMediaGroups(spareReq, spare));
    ASSERT_EQ(3, spare.numGroups);
    EXPECT_EQ(3, spare.arrayLength);
    EXPECT_EQ(30, spare.groupList[0].spareGroupId);
    EXPECT_STREQ("default", spare.groupList[0].spareGroupName);
    EXPECT_STREQ("", spare.groupList[1].spareGroupName); // no name stays empty
    EXPECT_STREQ("third", spare.groupList[2].spareGroupName);
    // Releasing the list nulls the array and zeroes both counts; the same response is reused
    // further down.
    facade.freeGetSpareGrpListResp(spare);
    EXPECT_EQ(nullptr, spare.groupList);
    EXPECT_EQ(0, spare.numGroups);
    EXPECT_EQ(0, spare.arrayLength);

    MMGetCleaningGroupReq cleaningReq;
    cleaningReq.libraryId = 1;
    MMGetCleaningGroupResp cleaning;
    // Cleaning groups 33 and 34 are returned. A nameless cleaning group comes back as "Unknown",
    // unlike a nameless spare group, which stays empty.
    ASSERT_EQ(0, facade.getClearingGrpList(cleaningReq, cleaning));
    ASSERT_EQ(2, cleaning.numGroups);
    EXPECT_STREQ("Unknown", cleaning.groupList[0].spareGroupName);
    EXPECT_STREQ("cleaners", cleaning.groupList[1].spareGroupName);
    facade.freeGetCleaningGroupResp(cleaning);

    MMGetDeprecatedGroupReq deprecatedReq;
    deprecatedReq.libraryId = 1;
    MMGetDeprecatedGroupResp deprecated;
    // Only group 35 has type 8 on library 1.
    ASSERT_EQ(0, facade.getDeprecatedGrpList(deprecatedReq, deprecated));
    ASSERT_EQ(1, deprecated.numGroups);
    EXPECT_EQ(35, deprecated.groupList[0].spareGroupId);
    EXPECT_STREQ("Unknown", deprecated.groupList[0].spareGroupName);
    facade.freeGetDeprecatedGroupResp(deprecated);
    deprecatedReq.libraryId = 2; // none: one entry all the same
    // Library 2 has no type-8 group, yet the call still succeeds with a single placeholder entry:
    // id 0, named "Unknown".
    ASSERT_EQ(0, facade.getDeprecatedGrpList(deprecatedReq, deprecated));
    ASSERT_EQ(1, deprecated.numGroups);
    EXPECT_EQ(0, deprecated.groupList[0].spareGroupId);
    EXPECT_STREQ("Unknown", deprecated.groupList[0].spareGroupName);
    facade.freeGetDeprecatedGroupResp(deprecated);

    MMGetUnidentifiedGrpReq unidentifiedReq;
    unidentifiedReq.libraryId = 1;
    MMGetUnidentifiedGrpResp unidentified;
    // Returns one group rather than a list: group 36, the only type-16 group. For library 3 it
    // still returns 0 but leaves the id at 0.
    ASSERT_EQ(0, facade.getUnidentifiedGroups(unidentifiedReq, unidentified));
    EXPECT_EQ(36, unidentified.spareGroupId);
    EXPECT_STREQ("foreign", unidentified.spareGroupName);
    unidentifiedReq.libraryId = 3;
    MMGetUnidentifiedGrpResp none;
    ASSERT_EQ(0, facade.getUnidentifiedGroups(unidentifiedReq, none));
    EXPECT_EQ(0, none.spareGroupId);

    // A library without regular groups: none, no array.
    spareReq.libraryId = 3;
    // Library 3 has no groups at all; the count is 0 and no array is allocated.
    ASSERT_EQ(0, facade.getSpareMediaGroups(spareReq, spare));
    EXPECT_EQ(0, spare.numGroups);
    EXPECT_EQ(nullptr, spare.groupList);
}

TEST_F(LibraryCatalogueTest, HostTypesDrivesAndVolumes)
{
    MMGetLibraryHostReq hostReq;
    hostReq.libraryId = 1;
    MMGetLibraryHostResp host;
    // The path is library 1, then active controller 10, then client 7, then that client's
    // net_hostname.
    ASSERT_EQ(0, facade.getLibraryHost(hostReq, host));
    EXPECT_STREQ("ma7.example", host.hostName);
    hostReq.libraryId = 2; // the controller's client 8 does not exist
    EXPECT_EQ(-1, facade.getLibraryHost(hostReq, host));
    EXPECT_TRUE(log.contains("Failed to get Client Info for Client ID : 8"));
    hostReq.libraryId = 3;
    // With no controller the lookup stops before any client is read, and a different line is
    // logged.
    EXPECT_EQ(-1, facade.getLibraryHost(hostReq, host));
    EXPECT_TRUE(log.contains("Failed to get Active Ctrl Info for Library with ID : 3"));

    // Media type 4 has a 40-character name. It is reached from library 1 through master pool 40
    // and drive type 9, and its name comes back cut to 31 characters.
    db->insert(
        "MMMediaType",
        {{"MediaTypeId", "4"}, {"MediaTypeName", ZqTestDatabase::lit(std::string(40, 't'))}, {"MediaTypeValue", "44"}});
    // Type 5 is used only by medium 50 of library 1 and is returned only when cleaningTypes is
    // set. Type 6 is linked to nothing.
    db->insert("MMMediaType", {{"MediaTypeId", "5"}, {"MediaTypeName", "'cleaning tape'"}});
    db->insert("MMMediaType", {{"MediaTypeId", "6"}, {"MediaTypeName", "'elsewhere'"}});
    db->insert("MMDriveType", {{"DriveTypeId", "9"}});
    db->insert("MMDriveTypeToMediaType", {{"DriveTypeId", "9"}, {"MediaTypeId", "4"}});
    db->insert("MMMasterPool",
               {{"MasterPoolId", "40"}, {"MasterPoolName", "'mp'"}, {"LibraryId", "1"}, {"DriveTypeId", "9"}});
    db->insert("MMMedia", {{"MediaId", "50"}, {"LibraryId", "1"}, {"MediaTypeId", "5"}, {"MediaFlags", "7"}});
    MMGetMediaTypesReq typesReq;
    typesReq.libraryId = 1;
    MMGetMediaTypesResp types;
    ASSERT_EQ(0, facade.getMediaTypes(typesReq, types));
    ASSERT_EQ(1, types.numMediaTypes);
    EXPECT_EQ(1, types.arrayLength);
    EXPECT_EQ(4, types.mediaTypeList[0].mediaTypeId);
    EXPECT_EQ(std::string(31, 't'), types.mediaTypeList[0].mediaTypeName);
    EXPECT_EQ(44, types.mediaTypeList[0].mediaTypeValue);
    facade.freeGetMediaTypesResp(types);
    typesReq.cleaningTypes = 1;
    // With cleaningTypes at 1, the drive-type link to type 4 no longer applies; only the cleaning
    // tape type is listed.
    ASSERT_EQ(0, facade.getMediaTypes(typesReq, types));
    ASSERT_EQ(1, types.numMediaTypes);
    EXPECT_STREQ("cleaning tape", types.mediaTypeList[0].mediaTypeName);
    facade.freeGetMediaTypesResp(types);
    // cleaningTypes stays 1 here. Library 2 has no media types of either kind, and unlike the
    // group lookups an empty result returns -1 with a null list.
    typesReq.libraryId = 2; // none is a failure here
    EXPECT_EQ(-1, facade.getMediaTypes(typesReq, types));
    EXPECT_EQ(nullptr, types.mediaTypeList);
    EXPECT_TRUE(log.contains("Failed to get Media Type List on Library 2"));

    // Drive 60 sits in pool 40 of library 1, and its 1100-character alias is cut to 1023
    // characters. Drive 61 names pool 41, which has no row, so it is not listed.
    db->insert("MMDrive",
               {{"DriveId", "60"},
                {"DriveName", "'drive60'"},
                {"AliasName", ZqTestDatabase::lit(std::string(1100, 'a'))},
                {"MasterPoolId", "40"}});
    db->insert("MMDrive", {{"DriveId", "61"}, {"DriveName", "'drive61'"}, {"MasterPoolId", "41"}});
    MMGetDriveListReq drivesReq;
    drivesReq.libraryId = 1;
    MMGetDriveListResp drives;
    ASSERT_EQ(0, facade.getDrives(drivesReq, drives));
    ASSERT_EQ(1, drives.numDrives);
    EXPECT_EQ(60, drives.driveList[0].driveId);
    EXPECT_STREQ("drive60", drives.driveList[0].driveName);
    EXPECT_EQ(std::string(1023, 'a'), drives.driveList[0].aliasName);
    facade.freeGetDriveListResp(drives);
    EXPECT_EQ(nullptr, drives.driveList);

    // Volumes on the library's medium and on its mount path's side.
    db->insert("MMVolume", {{"VolumeId", "71"}, {"VolumeName", "'on medium'"}, {"MediaId", "50"}});
    db->insert("MMMediaSide", {{"MediaSideId", "80"}});
    db->insert("MMMountPath", {{"MountPathId", "81"}, {"LibraryId", "1"}, {"MediaSideId", "80"}});
    db->insert("MMVolume", {{"VolumeId", "70"}, {"VolumeName", "'on path'"}, {"MediaSideId", "80"}});
    db->insert("MMVolume", {{"VolumeId", "72"}, {"VolumeName", "'elsewhere'"}});
    MMGetVolumeListReq volumesReq;
    volumesReq.libraryId = 1;
    MMGetVolumeListResp volumes;
    // Both reachable volumes are listed, the mount-path one (70) first.
    ASSERT_EQ(0, facade.getVolumeList(volumesReq, volumes));
    ASSERT_EQ(2, volumes.numVolumes);
    EXPECT_EQ(70, volumes.volumeList[0].volumeId);
    EXPECT_STREQ("on path", volumes.volumeList[0].volumeName);
    EXPECT_STREQ("on medium", volumes.volumeList[1].volumeName);
    facade.freeGetVolumeListResp(volumes);
    EXPECT_EQ(nullptr, volumes.volumeList);

    MMGetAnyVolumeReq anyReq;
    anyReq.libraryId = 1;
    MMGetAnyVolumeResp any;
    // Gives the same first volume as the list.
    ASSERT_EQ(0, facade.getAnyVolume(anyReq, any));
    EXPECT_EQ(70, any.volumeId);
    EXPECT_STREQ("on path", any.volumeName);
    // freeGetAnyVolumeResp does not release volumeName; the test frees it with delete[].
    facade.freeGetAnyVolumeResp(any);
    ASSERT_NE(nullptr, any.volumeName); // the caller's
    delete[] any.volumeName;
    MMGetAnyVolumeResp untouched;
    untouched.volumeId = 5;
    anyReq.libraryId = 2;
    // Library 2 has no volumes. The call still returns 0 and leaves the response as constructed:
    // volumeId keeps 5 and volumeName stays null.
    ASSERT_EQ(0, facade.getAnyVolume(anyReq, untouched));
    EXPECT_EQ(5, untouched.volumeId);
    EXPECT_EQ(nullptr, untouched.volumeName);
}

TEST_F(LibraryCatalogueTest, LibraryListsTypesAndConfiguration)
{
    MMGetLibraryListReq listReq;
    MMGetLibraryListResp list;
    // Without a host name, libraries 1 and 2 (each with a controller) are listed and library 3 is
    // left out.
    ASSERT_EQ(0, facade.fetchLibraryList(listReq, list)); // every library agent's
    ASSERT_EQ(2, list.numLibraries);
    EXPECT_EQ(1, list.libraryList[0].libraryId);
    EXPECT_EQ(std::string(127, 'n'), list.libraryList[0].libraryName);
    EXPECT_STREQ("first", list.libraryList[0].aliasName);
    EXPECT_EQ(2, list.libraryList[0].libraryTypeId);
    EXPECT_EQ(2, list.libraryList[1].libraryId);
    facade.freeGetLibraryListResp(list);
    EXPECT_EQ(nullptr, list.libraryList);

    // Matches client 7's name "ma7" despite the differing case, so only library 1 is listed.
    listReq.hostName = "MA7"; // names compare without case
    ASSERT_EQ(0, facade.fetchLibraryList(listReq, list));
    ASSERT_EQ(1, list.numLibraries);
    EXPECT_EQ(1, list.libraryList[0].libraryId);
    facade.freeGetLibraryListResp(list);
    // The quotes are taken as part of a literal host name. It matches no host, so the call returns
    // -1 and logs the name as given.
    listReq.hostName = "nobody' OR '1'='1";
    EXPECT_EQ(-1, facade.fetchLibraryList(listReq, list));
    EXPECT_TRUE(log.contains("Failed to get Host Info for host nobody' OR '1'='1"));
    // With no controllers left, the unfiltered list succeeds with a count of 0 and no array.
    db->exec("DELETE FROM MMLibraryController");
    listReq.hostName = nullptr;
    ASSERT_EQ(0, facade.fetchLibraryList(listReq, list));
    EXPECT_EQ(0, list.numLibraries);
    EXPECT_EQ(nullptr, list.libraryList);

    MMGetLibraryTypeReq typeReq;
    typeReq.libraryId = 2;
    MMGetLibraryTypeResp type;
    // Both type fields carry library 2's LibraryTypeId.
    ASSERT_EQ(0, facade.getLibraryTypes(typeReq, type));
    EXPECT_EQ(5, type.libraryType);
    EXPECT_EQ(5, type.libraryType2);

    MMGetLibraryConfigurationReq configReq;
    configReq.libraryId = 1;
    MMGetLibraryConfigurationResp config;
    // Library 1's soft state of 2 gives softStateSet 1. No element list is returned.
    ASSERT_EQ(0, facade.getLibraryConfiguration(configReq, config));
    EXPECT_EQ(4096, config.baseAddress);
    EXPECT_EQ(6, config.driveCount);
    EXPECT_EQ(1, config.softStateSet);
    EXPECT_EQ(nullptr, config.elementList);
    facade.freeGetLibraryConfigurationResp(config);

    // Only libraryTypeNumber1 and libraryTypeNumber5 fall inside the five numbers read. Numbers 2
    // to 4 have no value and come back 0, and libraryTypeNumber6 is not part of the five.
    db->insert("MMLibraryType",
               {{"LibraryTypeId", "5"},
                {"LibraryTypeName", "'optical jukebox'"},
                {"libraryTypeNumber1", "1"},
                {"libraryTypeNumber5", "5"},
                {"libraryTypeNumber6", "6"}});
    MMGetLibraryTypeInfoReq typeInfoReq;
    typeInfoReq.libraryTypeId = 5;
    MMGetLibraryTypeInfoResp typeInfo;
    ASSERT_EQ(0, facade.getLibraryTypeInfo(typeInfoReq, typeInfo));
    EXPECT_EQ(5, typeInfo.libraryTypeId);
    EXPECT_EQ((std::vector<int> {1, 0, 0, 0, 5}), std::vector<int>(typeInfo.numbers, typeInfo.numbers + 5));
    EXPECT_STREQ("optical jukebox", typeInfo.libraryTypeName);
    typeInfoReq.libraryTypeId = 6;
    // A missing type row gives -1 with error code 259.
    EXPECT_EQ(-1, facade.getLibraryTypeInfo(typeInfoReq, typeInfo));
    EXPECT_EQ(259, facade.getErrorCode());

    // Each case pairs a captureless lambda, which converts to the function pointer, with the log
    // line its failing call must write.
    struct Case {
        const char* what;
        int (*call)(ZQMMDBLibInfo&, int);
        const char* line;
    };
    const Case failures[] = {
        {"type",
         [](ZQMMDBLibInfo& f, int id) {
             MMGetLibraryTypeReq r;
             r.libraryId = id;
             MMGetLibraryTypeResp p;
             return f.getLibraryTypes(r, p);
         },
         "Failed to get Library Type for Library 404"},
        {"configuration",
         [](ZQMMDBLibInfo& f, int id) {
             MMGetLibraryConfigurationReq r;
             r.libraryId = id;
             MMGetLibraryConfigurationResp p;
             return f.getLibraryConfiguration(r, p);
         },
         "Failed to get Library Info for Library 404"},
    };
    // Library 404 has no row. Each lookup must return -1, set error 259 and log its own line;
    // SCOPED_TRACE names the failing case.
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(-1, c.call(facade, 404));
        EXPECT_EQ(259, facade.getErrorCode());
        EXPECT_TRUE(log.contains(c.line));
    }
}

TEST_F(LibraryCatalogueTest, NewMediaSlotMap)
{
    // Slot 90 holds a medium without volumes (new), slot 91 one with a
    // volume, slot 92 nothing.
    db->insert("MMMedia", {{"MediaId", "50"}, {"LibraryId", "1"}});
    db->insert("MMMedia", {{"MediaId", "51"}, {"LibraryId", "1"}});
    db->insert("MMVolume", {{"VolumeId", "70"}, {"VolumeName", "'v'"}, {"MediaId", "51"}});
    // Slot 90 has a 40-character bar code (cut to 31) and a 20-character short text (cut to 15).
    // Its SlotNumber9 value comes back in number3.
    db->insert("MMSlot",
               {{"SlotId", "90"},
                {"BarCode", ZqTestDatabase::lit(std::string(40, 'b'))},
                {"SlotNumber1", "1001"},
                {"SlotNumber2", "2"},
                {"SlotNumber9", "9"},
                {"SlotText", "'text'"},
                {"SlotShortText", ZqTestDatabase::lit(std::string(20, 's'))},
                {"LibraryId", "1"},
                {"MediaId", "50"}});
    db->insert("MMSlot", {{"SlotId", "91"}, {"LibraryId", "1"}, {"MediaId", "51"}});
    // MediaId 0 names no medium, so slot 92 is never listed.
    db->insert("MMSlot", {{"SlotId", "92"}, {"LibraryId", "1"}, {"MediaId", "0"}});
    MMGetNewMediaSlotMapReq req;
    req.libraryId = 1;
    MMGetNewMediaSlotMapResp resp;
    // Only slot 90 holds a medium with no volume; medium 51 in slot 91 has volume 70.
    ASSERT_EQ(0, facade.getNewMediaSlotMap(req, resp));
    ASSERT_EQ(1, resp.numSlots);
    EXPECT_EQ(1, resp.arrayLength);
    const MMSlotMap& slot = resp.slotList[0];
    EXPECT_EQ(90, slot.slotId);
    EXPECT_EQ(std::string(31, 'b'), slot.barCode);
    EXPECT_EQ(1001, slot.number1);
    EXPECT_EQ(2, slot.number2);
    EXPECT_EQ(9, slot.number3);
    EXPECT_STREQ("text", slot.slotText);
    EXPECT_EQ(std::string(15, 's'), slot.shortText);
    facade.freeGetNewMediaSlotMapResp(resp);
    EXPECT_EQ(nullptr, resp.slotList);
    EXPECT_EQ(0, resp.numSlots);

    // An external GUID: nothing read, the response untouched.
    db->exec("UPDATE MMLibrary SET ExternalGUID = 'G' WHERE LibraryId = 1");
    resp.numSlots = 3;
    ASSERT_EQ(0, facade.getNewMediaSlotMap(req, resp));
    EXPECT_EQ(3, resp.numSlots);
    facade.freeGetNewMediaSlotMapResp(resp);
    EXPECT_EQ(0, resp.numSlots);

    // Library 2's active controller is not alive; library 3 has none.
    req.libraryId = 2;
    // Controller 20's soft state of 0 gives error 379 and fills m_errorString.
    EXPECT_EQ(-1, facade.getNewMediaSlotMap(req, resp));
    EXPECT_EQ(379, facade.getErrorCode());
    EXPECT_NE('\0', facade.m_errorString[0]);
    req.libraryId = 3;
    // Library 3 has no controller, which gives error 259 and a logged line instead.
    EXPECT_EQ(-1, facade.getNewMediaSlotMap(req, resp));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(log.contains("Unable to Identify New Media on Library 3"));
}

TEST_F(LibraryCatalogueTest, ListReadsThatFailLeaveNoArray)
{
    // Makes any query whose text contains the quoted table name fail with "disk I/O error". The
    // three tables cover every group, drive and volume read below.
    zqArmFault("FROM \"MMSpareGroup\"", 0, 10, "disk I/O error");
    zqArmFault("FROM \"MMDrive\"", 0, 10, "disk I/O error");
    zqArmFault("FROM \"MMVolume\"", 0, 10, "disk I/O error");
    MMGetSpareGrpListReq spareReq;
    spareReq.libraryId = 1;
    MMGetSpareGrpListResp spare;
    // Each of the four group lookups reads MMSpareGroup, so each fails. The spare and deprecated
    // lists are left with no array.
    EXPECT_EQ(-1, facade.getSpareMediaGroups(spareReq, spare));
    EXPECT_EQ(nullptr, spare.groupList);
    EXPECT_TRUE(log.contains("Failed to get Spare Group List on Library 1"));
    MMGetCleaningGroupReq cleaningReq;
    cleaningReq.libraryId = 1;
    MMGetCleaningGroupResp cleaning;
    EXPECT_EQ(-1, facade.getClearingGrpList(cleaningReq, cleaning));
    MMGetDeprecatedGroupReq deprecatedReq;
    deprecatedReq.libraryId = 1;
    MMGetDeprecatedGroupResp deprecated;
    EXPECT_EQ(-1, facade.getDeprecatedGrpList(deprecatedReq, deprecated));
    EXPECT_EQ(nullptr, deprecated.groupList);
    MMGetUnidentifiedGrpReq unidentifiedReq;
    unidentifiedReq.libraryId = 1;
    MMGetUnidentifiedGrpResp unidentified;
    EXPECT_EQ(-1, facade.getUnidentifiedGroups(unidentifiedReq, unidentified));
    MMGetDriveListReq drivesReq;
    drivesReq.libraryId = 1;
    MMGetDriveListResp drives;
    EXPECT_EQ(-1, facade.getDrives(drivesReq, drives));
    EXPECT_TRUE(log.contains("Failed to get drive list for library 1"));
    MMGetVolumeListReq volumesReq;
    volumesReq.libraryId = 1;
    MMGetVolumeListResp volumes;
    EXPECT_EQ(-1, facade.getVolumeList(volumesReq, volumes));
    MMGetAnyVolumeReq anyReq;
    anyReq.libraryId = 1;
    MMGetAnyVolumeResp any;
    // getAnyVolume reads MMVolume too, so it fails like the volume list. The final check shows the
    // last failure leaves error code 259.
    EXPECT_EQ(-1, facade.getAnyVolume(anyReq, any));
    EXPECT_TRUE(log.contains("Failed to get Volume List  Gfor Library 1"));
    EXPECT_EQ(259, facade.getErrorCode());
}

} // namespace
