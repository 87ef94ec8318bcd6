// Every read of the library facade under a failing statement and a failing
// allocation, over one fixture that reaches each of its reads: statement 1,
// 2, ... of a read fails in turn (busy, as a locked database fails it), then
// non-throwing allocation 1, 2, ... A read that fails leaves a code and a text
// (for the busy database also the database-error flag and 5; for an
// allocation, out of memory); one that answers 0 gives what the clean run
// gives (a list that reads the places of its media in one statement reads
// them one by one when that fails); no count is above the entries a caller
// can read; and nothing leaks (the sanitizer). Each read that succeeds,
// also past a statement that failed, leaves the error holder whole (an
// earlier failure kept, or clean).
#include "support/RecordingSink.h"
#include "support/ZqFaultSweep.h"
#include "support/ZqReadSweep.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBLibInfo.h"
#include "msg/ConfigListingMsgs.h"
#include "sys/ZqString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A read of the facade: makes its request and response, calls, describes
// what a caller can read of the response into answer, releases it, and gives
// the call's result.
using FaultRead = std::function<int(ZQMMDBLibInfo&, std::string& answer)>;

// A named read; the name is the trace label when a sweep or a success run fails.
struct FaultReadCase {
    const char* name;
    FaultRead read;
};

// A counted entry whose bar code or unique id is still null fails here, so a list that announces
// more entries than it filled is caught; the location goes through zqText like the other texts.
std::string faultMedium(const MMMediaInfo2& e)
{
    EXPECT_NE(nullptr, e.barCode) << "an entry announced but not filled";
    EXPECT_NE(nullptr, e.uniqueId) << "an entry announced but not filled";
    return std::to_string(e.mediaId) + "/" + zqText(e.barCode) + "/" + zqText(e.uniqueId) + "/" + zqText(e.location) +
        "/" + std::to_string(e.mediaTypeId);
}

// Both counts must agree, and only numMedia entries are read, so a count above the filled entries
// shows up in faultMedium.
template <class Resp> std::string faultMediaList(const Resp& resp)
{
    EXPECT_EQ(resp.numMedia, resp.numMedia2);
    return zqEntries(resp.mediaList, resp.numMedia, faultMedium);
}

// The volume count is part of each entry, so a console list that loses a medium's volumes under a
// fault differs from the clean run's answer.
std::string faultConsole(const MediaInfoForGUIList& list)
{
    std::string out;
    for (const MediaInfoForGUI& e : list)
        out += std::to_string(e.mediaId) + "/" + e.barCode + "/" + e.locationName + "/" +
            std::to_string(e.volumeCount) + ";";
    return out;
}

class LibraryReadFaultsTest : public ZqDbTest {
protected:
    // Library 1 (tape, sub type 3): controllers 10 (active, alive, on ma7,
    // with a library host entry) and 11 (on ma8); groups of each kind; media
    // 50 (new, in slot 90), 51 (in slot 91, with a volume, assigned), 52 (in
    // drive 60), 53 (exported to location 7, assigned), 54 (cleaning); a
    // mount path with a volume; a copy of a policy that writes to it.
    // Library 2 (type 3, whose media in slots are shown at their export
    // location): medium 55 in slot 93. Library 3: optical, on ma8.
    void fill()
    {
        // Clients 7 and 8 are the hosts named in the host lists "('ma7','ma8')" and in the server
        // reads by client id.
        db->insert("APP_Client", {{"id", "7"}, {"name", "'ma7'"}, {"net_hostname", "'ma7.example'"}});
        db->insert("APP_Client", {{"id", "8"}, {"name", "'ma8'"}, {"net_hostname", "'ma8.example'"}});
        db->insert("MMHost", {{"ClientId", "7"}});
        db->insert("MMLibraryType", {{"LibraryTypeId", "1"}, {"LibraryTypeName", "'tape'"}});
        // ExtendedAttributes 6 and ThresholdPercentage 70 are what getExtendedAttributes and
        // getThresholdPercentage answer for library 1.
        db->insert("MMLibrary",
                   {{"LibraryId", "1"},
                    {"LibraryName", "'tape1'"},
                    {"AliasName", "'first'"},
                    {"LibraryTypeId", "1"},
                    {"LibrarySubType", "3"},
                    {"ExtendedAttributes", "6"},
                    {"ThresholdPercentage", "70"}});
        // Library 2 is of type 3, which places its media in slots at their export location; its
        // medium 55 is at location 7.
        db->insert("MMLibrary", {{"LibraryId", "2"}, {"LibraryName", "'disk2'"}, {"LibraryTypeId", "3"}});
        db->insert("MMLibrary", {{"LibraryId", "3"}, {"LibraryName", "'optical3'"}, {"LibraryTypeId", "6"}});
        // Controller 10 is active with soft state 1; it is the one with a library host entry.
        addController(10, 1, 7, 1, 1);
        // Controller 11 is inactive on client 8; the by-controller media list reads library 1
        // through it.
        addController(11, 1, 8, 0, 0);
        // Controller 12 ties optical library 3 to client 8, which
        // isOpticalLibraryConfiguredForHost(8) has to find; client 7 has none.
        addController(12, 3, 8, 1, 0);
        addController(13, 2, 7, 1, 0);
        db->insert("MMLibraryHostInfo",
                   {{"LibraryControllerId", "10"},
                    {"NetHostName", "'server.example'"},
                    {"DeviceName", "'/dev/changer0'"},
                    {"ClientId", "7"}});
        // One group of library 1 for each type value, so the spare, cleaning, deprecated and
        // unidentified group reads each have a row.
        addGroup(30, 1, 1, "default");
        addGroup(34, 1, 32, "cleaners");
        addGroup(35, 1, 8, "deprecated");
        addGroup(36, 1, 16, "foreign");
        db->insert("MMExportLocation", {{"ExportLocationId", "7"}, {"ExportLocationName", "'vault'"}});
        db->insert("MMMediaType", {{"MediaTypeId", "4"}, {"MediaTypeName", "'LTO'"}, {"MediaTypeValue", "44"}});
        // Media type 5 is the cleaning tape that medium 54 is changed to, so getMediaTypes has
        // rows both with and without cleaningTypes.
        db->insert("MMMediaType", {{"MediaTypeId", "5"}, {"MediaTypeName", "'cleaning tape'"}});
        // Drive type 9 joins master pool 40 of library 1 to media type 4.
        db->insert("MMDriveType", {{"DriveTypeId", "9"}});
        db->insert("MMDriveTypeToMediaType", {{"DriveTypeId", "9"}, {"MediaTypeId", "4"}});
        db->insert("MMMasterPool",
                   {{"MasterPoolId", "40"}, {"MasterPoolName", "'mp'"}, {"LibraryId", "1"}, {"DriveTypeId", "9"}});
        // Arguments: id, library, location, export location, assignment number; media 51 and 53
        // are assigned.
        addMedium(50, 1, 1, 0, 0);
        addMedium(51, 1, 1, 0, 1);
        addMedium(52, 1, 2, 0, 0);
        addMedium(53, 1, 3, 7, 2);
        addMedium(54, 1, 0, 0, 0);
        addMedium(55, 2, 1, 7, 0);
        // Medium 54 becomes type 5 with flags 7 after insertion, since addMedium always writes
        // type 4.
        db->exec("UPDATE MMMedia SET MediaTypeId = 5, MediaFlags = 7 WHERE MediaId = 54");
        // Only medium 51 is last written in library 1, for the console list by last write library.
        db->exec("UPDATE MMMedia SET LastWriteLibraryId = 1 WHERE MediaId = 51");
        addSlot(90, 1, 50);
        addSlot(91, 1, 51);
        // Slot 92 holds medium 0.
        addSlot(92, 1, 0);
        addSlot(93, 2, 55);
        // Drive 60 holds medium 52 in master pool 40 and is the drive getDriveMediaForGUI reads.
        db->insert("MMDrive",
                   {{"DriveId", "60"},
                    {"DriveName", "'drive60'"},
                    {"MasterPoolId", "40"},
                    {"MediaId", "52"},
                    {"DriveOccupied", "1"}});
        // Volume 70 lies on medium 51, giving it one volume in the console lists.
        db->insert("MMVolume", {{"VolumeId", "70"}, {"VolumeName", "'on medium'"}, {"MediaId", "51"}});
        // Side 80 with CapacityMB 1000 and sideCounter4 400 is what the capacity read of subclient
        // 3 reaches through the mount path below.
        db->insert("MMMediaSide", {{"MediaSideId", "80"}, {"CapacityMB", "1000"}, {"sideCounter4", "400"}});
        // Mount path 81 of library 1 is on side 80, and volume 71 lies on that side.
        db->insert("MMMountPath", {{"MountPathId", "81"}, {"LibraryId", "1"}, {"MediaSideId", "80"}});
        db->insert("MMVolume", {{"VolumeId", "71"}, {"VolumeName", "'on path'"}, {"MediaSideId", "80"}});
        // Subclient 3 writes to policy 20, whose copy 21 has a data path
        // into a drive pool of library 1.
        db->insert("APP_Application", {{"id", "3"}, {"dataArchGrpID", "20"}});
        // Copy 21 is the policy's default copy; its data path to drive pool 31, of master pool 40,
        // leads to library 1.
        db->insert("archGroup", {{"id", "20"}, {"name", "'sp'"}, {"defaultCopy", "21"}});
        db->insert("archGroupCopy", {{"id", "21"}, {"name", "'primary'"}, {"archGroupId", "20"}});
        db->insert("MMDrivePool", {{"drivePoolId", "31"}, {"drivePoolName", "'pool'"}, {"masterPoolId", "40"}});
        db->insert("MMDataPath", {{"copyId", "21"}, {"drivePoolId", "31"}});
    }
    // The soft state is given the same value as the active flag, and every controller is enabled.
    void addController(int id, int library, int client, int active, int connectionType)
    {
        db->insert("MMLibraryController",
                   {{"LibraryControllerId", std::to_string(id)},
                    {"LibraryControllerName", ZqTestDatabase::lit("lcp" + std::to_string(id))},
                    {"ClientId", std::to_string(client)},
                    {"LibraryId", std::to_string(library)},
                    {"LibraryControllerActive", std::to_string(active)},
                    {"LibraryControllerSoftState", std::to_string(active)},
                    {"LibraryControllerEnabled", "1"},
                    {"ConnectionType", std::to_string(connectionType)}});
    }
    // The type decides which group read lists the row.
    void addGroup(int id, int library, int type, const std::string& name)
    {
        db->insert("MMSpareGroup",
                   {{"SpareGroupId", std::to_string(id)},
                    {"SpareGroupName", ZqTestDatabase::lit(name)},
                    {"LibraryId", std::to_string(library)},
                    {"SpareGroupType", std::to_string(type)}});
    }
    void addMedium(int id, int library, int location, int exportLocation, int assigned)
    {
        db->insert("MMMedia",
                   {{"MediaId", std::to_string(id)},
                    {"BarCode", ZqTestDatabase::lit("B" + std::to_string(id))},
                    {"UniqueId", ZqTestDatabase::lit("U" + std::to_string(id))},
                    {"MediaTypeId", "4"},
                    {"LibraryId", std::to_string(library)},
                    {"MediaLocation", std::to_string(location)},
                    {"ExportLocationId", std::to_string(exportLocation)},
                    {"AssignmentNumber", std::to_string(assigned)}});
    }
    // Every slot is written with SlotNumber3 1.
    void addSlot(int id, int library, int medium)
    {
        db->insert("MMSlot",
                   {{"SlotId", std::to_string(id)},
                    {"BarCode", ZqTestDatabase::lit("slot" + std::to_string(id))},
                    {"SlotNumber3", "1"},
                    {"LibraryId", std::to_string(library)},
                    {"MediaId", std::to_string(medium)}});
    }

    // Every read of cases swept over the fixture: a read runs at least one
    // statement.
    void sweep(const std::vector<FaultReadCase>& cases)
    {
        // Each read is swept on its own, under its own trace.
        for (const FaultReadCase& c : cases) {
            SCOPED_TRACE(c.name);
            // zqSweepRead gets the fill as setup and the run to repeat, and gives back how many
            // statements the read ran.
            const int statements = zqSweepRead(
                db, [&] { fill(); },
                [&] {
                    // A new facade for each run, so nothing a failed run left in the error holder
                    // reaches the next one.
                    ZQMMDBLibInfo facade;
                    ZqReadSeen seen;
                    const int rc = c.read(facade, seen.answer);
                    // seen keeps the result together with the facade's state, for the sweep to
                    // compare.
                    seen.take(rc, facade);
                    return seen;
                });
            // A read that ran no statement would not be swept at all.
            EXPECT_GT(statements, 0);
        }
    }

    RecordingLogSink log;
    RecordingEventSink events;
};

std::vector<FaultReadCase> descriptionReads()
{
    return {
        {"getLibInfo",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             MMGetLibraryInfoReq req;
             req.libraryId = 1;
             MMGetLibraryInfoResp resp;
             // The lcp list is read by numLcps; libraryName is read as text even when rc is not 0.
             const int rc = f.getLibInfo(req, resp);
             answer = std::string(resp.libraryName) + "|" + std::to_string(resp.defaultSpareGroupId) + "|" +
                 std::to_string(resp.totalSlots) + "|" + std::to_string(resp.occupied) + "|" +
                 zqEntries(resp.lcpList, resp.numLcps, [](const MMLcpInfo& e) {
                          return std::to_string(e.libraryControllerId) + "/" + e.clientHostName + "/" + e.netHostName;
                      });
             f.freeGetLibraryInfoResp(resp);
             return rc;
         }},
        {"fetchLibraryList70",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             MMGetInfoForLDConfig70Resp resp;
             // The hosts are given as one text in the form of an SQL list.
             const int rc = f.fetchLibraryList70("('ma7','ma8')", resp);
             answer = zqEntries(resp.libraryList, resp.numLibraries, [](const MMLibInfo70& e) {
                 return std::to_string(e.libraryId) + "/" + e.libraryName + "/" + zqText(e.hostName);
             });
             // The response is released through a ZQMMDBConfig made for the purpose, as the
             // response type is one of its listings.
             ZQMMDBConfig().freeInfoForLDConfig(resp);
             return rc;
         }},
        {"getLcpList",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             MMGetInfoForLDConfig70Resp resp;
             const int rc = f.getLcpList("('ma7','ma8')", resp);
             answer = zqEntries(resp.lcpList, resp.numLcps, [](const MMLcpInfo70& e) {
                 return std::to_string(e.libraryControllerId) + "/" + e.netHostName;
             });
             ZQMMDBConfig().freeInfoForLDConfig(resp);
             return rc;
         }},
    };
}

std::vector<FaultReadCase> mediaListReads()
{
    // Builds a getMediaList read bound to one library, so the tape library and the export-location
    // library share one body.
    auto located = [](int libraryId) {
        return [libraryId](ZQMMDBLibInfo& f, std::string& answer) {
            MMGetMediaListReq req;
            req.libraryId = libraryId;
            MMGetMediaListResp resp;
            const int rc = f.getMediaList(req, resp);
            answer = faultMediaList(resp);
            f.freeGetMediaListResp(resp);
            return rc;
        };
    };
    return {
        {"getMediaList of a tape library", located(1)},
        {"getMediaList of a library whose slots are at the export location", located(2)},
        {"getMediaListByLibCtrl",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             MMGetMediaListByLibCtrlReq req;
             // Controller 11 belongs to library 1, so this list reads the same media as
             // getMediaList of library 1.
             req.libraryControllerId = 11;
             MMGetMediaListByLibCtrlResp resp;
             const int rc = f.getMediaListByLibCtrl(req, resp);
             answer = faultMediaList(resp);
             f.freeGetMediaListByLibCtrlResp(resp);
             return rc;
         }},
        {"getExportedMediaList",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             MMGetExportedMediaListReq req;
             req.libraryId = 1;
             MMGetExportedMediaListResp resp;
             const int rc = f.getExportedMediaList(req, resp);
             answer = faultMediaList(resp);
             f.freeGetExportedMediaListResp(resp);
             return rc;
         }},
        {"getAssignedMediaList",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             MMGetAssignedMediaListReq req;
             req.libraryId = 1;
             MMGetAssignedMediaListResp resp;
             const int rc = f.getAssignedMediaList(req, resp);
             // This list carries MMMediaInfo entries, not MMMediaInfo2, so it has its own entry
             // text: id and bar code.
             EXPECT_EQ(resp.numMedia, resp.numMedia2);
             answer = zqEntries(resp.mediaList, resp.numMedia, [](const MMMediaInfo& e) {
                 EXPECT_NE(nullptr, e.barCode) << "an entry announced but not filled";
                 return std::to_string(e.mediaId) + "/" + zqText(e.barCode);
             });
             f.freeGetAssignedMediaListResp(resp);
             return rc;
         }},
    };
}

std::vector<FaultReadCase> consoleReads()
{
    using List = int (ZQMMDBLibInfo::*)(int, MediaInfoForGUIList&);
    // Binds a member taking a library id and a list, so each console read runs on library 1 with
    // the same answer text; the list needs no release call.
    auto console = [](List list) {
        return [list](ZQMMDBLibInfo& f, std::string& answer) {
            MediaInfoForGUIList media;
            const int rc = (f.*list)(1, media);
            answer = faultConsole(media);
            return rc;
        };
    };
    return {
        {"getMediaListForGUI", console(&ZQMMDBLibInfo::getMediaListForGUI)},
        {"getAssignedMediaListByLibrary", console(&ZQMMDBLibInfo::getAssignedMediaListByLibrary)},
        {"getMediaListByLastWriteLibrary", console(&ZQMMDBLibInfo::getMediaListByLastWriteLibrary)},
        {"getExportedMediaListForGUI", console(&ZQMMDBLibInfo::getExportedMediaListForGUI)},
        {"getUnidentifiedMediaListForGUI", console(&ZQMMDBLibInfo::getUnidentifiedMediaListForGUI)},
        {"getDriveMediaForGUI",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             // A list of one element, filled in place from drive 60, so faultConsole can describe
             // it like the others.
             MediaInfoForGUIList media(1);
             const int rc = f.getDriveMediaForGUI(60, media.front());
             answer = faultConsole(media);
             return rc;
         }},
    };
}

std::vector<FaultReadCase> catalogueGroupReads()
{
    return {
        {"getSpareMediaGroups",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             MMGetSpareGrpListReq req;
             req.libraryId = 1;
             MMGetSpareGrpListResp resp;
             const int rc = f.getSpareMediaGroups(req, resp);
             EXPECT_EQ(resp.numGroups, resp.arrayLength);
             answer = zqEntries(resp.groupList, resp.numGroups, [](const MMSpareGrpInfo& e) {
                 return std::to_string(e.spareGroupId) + "/" + e.spareGroupName;
             });
             f.freeGetSpareGrpListResp(resp);
             return rc;
         }},
        {"getClearingGrpList",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             MMGetCleaningGroupReq req;
             req.libraryId = 1;
             MMGetCleaningGroupResp resp;
             const int rc = f.getClearingGrpList(req, resp);
             answer = zqEntries(resp.groupList, resp.numGroups, [](const MMCleaningGrpInfo& e) {
                 return std::to_string(e.spareGroupId) + "/" + e.spareGroupName;
             });
             f.freeGetCleaningGroupResp(resp);
             return rc;
         }},
        {"getDeprecatedGrpList",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             MMGetDeprecatedGroupReq req;
             req.libraryId = 1;
             MMGetDeprecatedGroupResp resp;
             const int rc = f.getDeprecatedGrpList(req, resp);
             answer = zqEntries(resp.groupList, resp.numGroups, [](const MMDeprecatedGrpInfo& e) {
                 return std::to_string(e.spareGroupId) + "/" + e.spareGroupName;
             });
             f.freeGetDeprecatedGroupResp(resp);
             return rc;
         }},
        {"getUnidentifiedGroups",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             MMGetUnidentifiedGrpReq req;
             req.libraryId = 1;
             MMGetUnidentifiedGrpResp resp;
             const int rc = f.getUnidentifiedGroups(req, resp);
             answer = std::to_string(resp.spareGroupId) + "/" + resp.spareGroupName;
             f.freeGetUnidentifiedGrpResp(resp);
             return rc;
         }},
        {"getLibraryHost",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             MMGetLibraryHostReq req;
             req.libraryId = 1;
             MMGetLibraryHostResp resp;
             const int rc = f.getLibraryHost(req, resp);
             answer = resp.hostName;
             f.freeGetLibraryHostResp(resp);
             return rc;
         }},
        {"getMediaTypes",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             std::string both;
             int rc = 0;
             // The two calls, without and with cleaning types, go into one answer; after a failure
             // the second call is skipped but its response is still released.
             for (int cleaning : {0, 1}) {
                 MMGetMediaTypesReq req;
                 req.libraryId = 1;
                 req.cleaningTypes = cleaning;
                 MMGetMediaTypesResp resp;
                 if (rc == 0)
                     rc = f.getMediaTypes(req, resp);
                 EXPECT_EQ(resp.numMediaTypes, resp.arrayLength);
                 both += zqEntries(resp.mediaTypeList, resp.numMediaTypes, [](const MMMediaTypes& e) {
                     return std::to_string(e.mediaTypeId) + "/" + e.mediaTypeName;
                 });
                 f.freeGetMediaTypesResp(resp);
             }
             answer = both;
             return rc;
         }},
    };
}

std::vector<FaultReadCase> catalogueListReads()
{
    return {
        {"getDrives",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             MMGetDriveListReq req;
             req.libraryId = 1;
             MMGetDriveListResp resp;
             const int rc = f.getDrives(req, resp);
             EXPECT_EQ(resp.numDrives, resp.arrayLength);
             answer = zqEntries(resp.driveList, resp.numDrives,
                                [](const MMDriveInfo& e) { return std::to_string(e.driveId) + "/" + e.driveName; });
             f.freeGetDriveListResp(resp);
             return rc;
         }},
        {"getVolumeList",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             MMGetVolumeListReq req;
             req.libraryId = 1;
             MMGetVolumeListResp resp;
             const int rc = f.getVolumeList(req, resp);
             answer = zqEntries(resp.volumeList, resp.numVolumes, [](const MMVolumeInfo& e) {
                 EXPECT_NE(nullptr, e.volumeName) << "an entry announced but not filled";
                 return std::to_string(e.volumeId) + "/" + zqText(e.volumeName);
             });
             f.freeGetVolumeListResp(resp);
             return rc;
         }},
        {"getAnyVolume",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             MMGetAnyVolumeReq req;
             req.libraryId = 1;
             MMGetAnyVolumeResp resp;
             const int rc = f.getAnyVolume(req, resp);
             answer = std::to_string(resp.volumeId) + "/" + zqText(resp.volumeName);
             f.freeGetAnyVolumeResp(resp);
             delete[] resp.volumeName;
             return rc;
         }},
        {"fetchLibraryList",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             std::string both;
             int rc = 0;
             // A null host name and "ma7" run two lists into one answer; as with getMediaTypes, rc
             // holds the first failure and the later call is skipped.
             for (const char* host : {static_cast<const char*>(nullptr), "ma7"}) {
                 MMGetLibraryListReq req;
                 req.hostName = host;
                 MMGetLibraryListResp resp;
                 if (rc == 0)
                     rc = f.fetchLibraryList(req, resp);
                 both += zqEntries(resp.libraryList, resp.numLibraries, [](const MMLibInfo2& e) {
                     return std::to_string(e.libraryId) + "/" + e.libraryName;
                 });
                 f.freeGetLibraryListResp(resp);
             }
             answer = both;
             return rc;
         }},
        {"getLibraryTypes",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             MMGetLibraryTypeReq req;
             req.libraryId = 1;
             MMGetLibraryTypeResp resp;
             const int rc = f.getLibraryTypes(req, resp);
             answer = std::to_string(resp.libraryType) + "/" + std::to_string(resp.libraryType2);
             f.freeGetLibraryTypeResp(resp);
             return rc;
         }},
        {"getLibraryConfiguration",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             MMGetLibraryConfigurationReq req;
             req.libraryId = 1;
             MMGetLibraryConfigurationResp resp;
             const int rc = f.getLibraryConfiguration(req, resp);
             answer = std::to_string(resp.driveCount) + "/" + std::to_string(resp.softStateSet);
             f.freeGetLibraryConfigurationResp(resp);
             return rc;
         }},
        {"getLibraryTypeInfo",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             MMGetLibraryTypeInfoReq req;
             req.libraryTypeId = 1;
             MMGetLibraryTypeInfoResp resp;
             const int rc = f.getLibraryTypeInfo(req, resp);
             answer = std::to_string(resp.libraryTypeId) + "/" + resp.libraryTypeName;
             f.freeGetLibraryTypeInfoResp(resp);
             return rc;
         }},
        {"getNewMediaSlotMap",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             MMGetNewMediaSlotMapReq req;
             req.libraryId = 1;
             MMGetNewMediaSlotMapResp resp;
             const int rc = f.getNewMediaSlotMap(req, resp);
             EXPECT_EQ(resp.numSlots, resp.arrayLength);
             answer = zqEntries(resp.slotList, resp.numSlots,
                                [](const MMSlotMap& e) { return std::to_string(e.slotId) + "/" + e.barCode; });
             f.freeGetNewMediaSlotMapResp(resp);
             return rc;
         }},
    };
}

// The catalogue lookups: the groups, host and media types of a library, then
// its drives, volumes, the library lists, types and configuration.
std::vector<FaultReadCase> catalogueReads()
{
    std::vector<FaultReadCase> reads = catalogueGroupReads();
    for (FaultReadCase& c : catalogueListReads())
        reads.push_back(std::move(c));
    return reads;
}

std::vector<FaultReadCase> serverReads()
{
    return {
        {"getLSLibraryListForHost",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             // The vector starts with 99, so the answer shows what the call does with an entry
             // already there.
             std::vector<std::int32_t> ids {99};
             const int rc = f.getLSLibraryListForHost(7, ids);
             for (std::int32_t id : ids)
                 answer += std::to_string(id) + ";";
             return rc;
         }},
        {"getLibInfoForDM",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             MMLibInfoForDM info;
             const int rc = f.getLibInfoForDM(1, info);
             answer = std::string(info.libraryName) + "/" + info.libraryControllerName + "/" + info.libraryTypeName;
             return rc;
         }},
        {"getActiveLibCtlAndLibraryHostName",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             int controller = 0;
             std::string host;
             const int rc = f.getActiveLibCtlAndLibraryHostName(1, controller, host);
             answer = std::to_string(controller) + "/" + host;
             return rc;
         }},
        {"getLibCtlAndLibraryHostName",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             int controller = 0;
             std::string host;
             const int rc = f.getLibCtlAndLibraryHostName(1, controller, host);
             answer = std::to_string(controller) + "/" + host;
             return rc;
         }},
        {"getLibraryServerHostInfoForLibrary",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             APP_Client_t client;
             int controller = 0;
             const int rc = f.getLibraryServerHostInfoForLibrary(1, client, controller);
             answer = std::to_string(controller) + "/" + client.net_hostname;
             return rc;
         }},
        {"isOpticalLibraryConfiguredForHost",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             bool configured = false;
             const int rc = f.isOpticalLibraryConfiguredForHost(8, configured);
             answer = configured ? "configured" : "not configured";
             return rc;
         }},
        {"getCapacityAndFreeSpaceForSubclient",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             // Both start at -1, so an answer that leaves one untouched shows up in the text.
             std::int64_t capacity = -1;
             std::int64_t freeSpace = -1;
             const int rc = f.getCapacityAndFreeSpaceForSubclient(3, capacity, freeSpace);
             answer = std::to_string(capacity) + "/" + std::to_string(freeSpace);
             return rc;
         }},
        {"getExtendedAttributes and getThresholdPercentage",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             int attributes = -1;
             int percentage = -1;
             int rc = f.getExtendedAttributes(1, attributes);
             if (rc == 0)
                 rc = f.getThresholdPercentage(1, percentage);
             answer = std::to_string(attributes) + "/" + std::to_string(percentage);
             return rc;
         }},
        {"getStoragePolicyCopyPair",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             // The pairs start null and count -1; deletePair releases them with the count the call
             // left.
             MMStoragePolicyPair* pairs = nullptr;
             int count = -1;
             const int rc = f.getStoragePolicyCopyPair(1, pairs, count);
             answer = zqEntries(pairs, count, [](const MMStoragePolicyPair& e) {
                 return std::to_string(e.copyId) + "/" + zqText(e.copyName) + "/" + zqText(e.gName);
             });
             f.deletePair(pairs, count);
             return rc;
         }},
        {"fetchLibraryListForER",
         [](ZQMMDBLibInfo& f, std::string& answer) {
             MMLibInfo2* libraries = nullptr;
             int count = -1;
             const int rc = f.fetchLibraryListForER(libraries, count);
             answer = zqEntries(libraries, count,
                                [](const MMLibInfo2& e) { return std::to_string(e.libraryId) + "/" + e.libraryName; });
             // The library array is released with std::free.
             std::free(libraries);
             return rc;
         }},
    };
}

// One test per group of reads, so a fault in one group does not hide the sweeps of the others.
TEST_F(LibraryReadFaultsTest, DescriptionAndConfigurationListing) { sweep(descriptionReads()); }

TEST_F(LibraryReadFaultsTest, MediaListsOfALibrary) { sweep(mediaListReads()); }

TEST_F(LibraryReadFaultsTest, ConsoleMediaLists) { sweep(consoleReads()); }

TEST_F(LibraryReadFaultsTest, CatalogueLookups) { sweep(catalogueReads()); }

TEST_F(LibraryReadFaultsTest, ServersSettingsAndReports) { sweep(serverReads()); }

// Each read that succeeds over the fixture (nothing fails) leaves the error
// holder whole: clean on a new facade, an earlier failure kept whole. The
// media lists that go on past a place they could not read do not meet one
// here: every place has its row.
TEST_F(LibraryReadFaultsTest, ReadsThatSucceedLeaveTheHolderWhole)
{
    // Filled once here; zqExpectWholeAfterSuccesses runs each case over these rows.
    fill();
    std::vector<ZqSuccessCase<ZQMMDBLibInfo>> successes;
    // Every swept read becomes a success case expecting 0; the answer text is thrown away, as only
    // the result and the holder are checked.
    for (const auto& reads : {descriptionReads(), mediaListReads(), consoleReads(), catalogueReads(), serverReads()})
        for (const FaultReadCase& c : reads)
            successes.push_back({c.name,
                                 [read = c.read](ZQMMDBLibInfo& f) {
                                     std::string answer;
                                     return read(f, answer);
                                 },
                                 0});
    // And reads that go on past a row that is not there, which is no
    // failure: no optical library on the host, a library by name, a disk
    // library's description (no groups, controllers or slots).
    successes.push_back({"isOpticalLibraryConfiguredForHost, none on the host",
                         [](ZQMMDBLibInfo& f) {
                             // configured starts true, so the false seen afterwards was written by
                             // the call for client 7, which has no optical library.
                             bool configured = true;
                             const int rc = f.isOpticalLibraryConfiguredForHost(7, configured);
                             EXPECT_FALSE(configured);
                             return rc;
                         },
                         0});
    // -1 with "tape1" looks library 1 up by its name; 2 with an empty name reads the disk library
    // by id.
    for (const auto& named : {std::make_pair(-1, "tape1"), std::make_pair(2, "")}) {
        successes.push_back({named.first == -1 ? "getLibInfo by name" : "getLibInfo of a disk library",
                             [named](ZQMMDBLibInfo& f) {
                                 MMGetLibraryInfoReq req;
                                 req.libraryId = named.first;
                                 // zqstrcpy fills the fixed name field of the request.
                                 zqstrcpy(req.libraryName, named.second);
                                 MMGetLibraryInfoResp resp;
                                 const int rc = f.getLibInfo(req, resp);
                                 f.freeGetLibraryInfoResp(resp);
                                 return rc;
                             },
                             0});
    }
    // The holder check runs on each case with the test database.
    zqExpectWholeAfterSuccesses(successes, db.get());
}

// A read that goes on past a statement that failed (the media lists read
// the places of their media one by one when the read of all of them fails)
// and answers 0 keeps nothing of that failure: a facade that failed before
// holds that earlier failure whole after it (neither cleared nor replaced).
TEST_F(LibraryReadFaultsTest, AReadThatGoesOnPastAFailedStatementKeepsTheHolderWhole)
{
    // Counts runs that answered 0 after one of their statements failed.
    int wentOn = 0;
    for (const auto& reads : {descriptionReads(), mediaListReads(), consoleReads(), catalogueReads(), serverReads()})
        for (const FaultReadCase& c : reads) {
            SCOPED_TRACE(c.name);
            // Declared outside the run so the check after it can see what the last run left.
            MMS2BaseError seen; // what the run left in the holder
            // zqSweepFaults refills the database before each run and then calls the last lambda
            // with what that run did.
            zqSweepFaults(
                db, "", [&] { fill(); },
                [&] {
                    ZQMMDBLibInfo f;
                    // Puts an earlier failure in the new facade before the read, so the check can
                    // see whether the read cleared or replaced it.
                    zqLeaveWholeStaleFailure(f);
                    std::string answer;
                    const int rc = c.read(f, answer);
                    // Copies the facade's error part as it was left by the read.
                    seen = f;
                    return rc;
                },
                [&](const ZqSweepRun& run) {
                    // Only runs where a statement did fail and the read still answered 0 are
                    // checked; clean runs and failed reads are skipped.
                    if (run.failing == 0 || run.result != 0)
                        return;
                    SCOPED_TRACE("went on past " + run.statement);
                    ++wentOn;
                    zqExpectStaleHolder(seen);
                });
        }
    // At least one read must go on past a failed statement, or the check above never ran.
    EXPECT_GT(wentOn, 0); // the media lists' reads of places
}

} // namespace
