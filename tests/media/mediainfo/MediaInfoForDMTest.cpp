// The media description handed to a data mover (ZQMMDBMediaInfo::
// getMediaInfoForDM) over a real database and the database's own procedure
// bodies: the row copy, the path forms (label version, mount path types,
// folder, device access texts, cluster peers), the credential routes and the
// credentials too wide for their fields, every failure exit with its code and
// error line, the refused compositions, the hardware key and its release;
// every statement and allocation of each route failing in turn; the error
// holder each route leaves whole when it succeeds.
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqProcRows.h"
#include "support/ZqReadSweep.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MMS2FillMediaInfoForDM.h"
#include "db/ZqDatabase.h"
#include "facades/ZQMMDBMediaInfo.h"
#include "services/ArMgrDBInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// What the database holds about one volume, as the media description
// procedure returns it: addRow writes it into the volume, medium, side,
// export location, deployment domain, mount path (with its device link) and
// data path tables. The defaults describe a disk medium on a plain folder
// mount path (type 0) of library 3.
struct DmRow {
    // FailureTest skips addRow when a case's setUp sets this to 0 or less, so no volume row exists
    // while run still asks for volume 1001.
    int volumeId = 1001;
    int mediaID = 21;
    std::string uniqueID = "U-21";
    int libraryID = 3;
    int mediaGroupID = 4;
    int volBlockSize = 64;
    int omlVersion = 2;
    // Tests and routes set this to 5 to take the route for media other than disk. On that route
    // the volume path, the mount path credentials and siBlockSizeKB stay as presetCaller wrote
    // them.
    int mediaType = 10001;
    std::string barCode = "BC21";
    std::string sideName = "Side A";
    int sideId = 31;
    // Stored as VolumeInitialized. The response's isOmlValid is 1 when this is nonzero or
    // numActiveFiles is positive. For example, 3/0 and 0/1 both give 1, while 0/-1 gives 0.
    int isOmlValid = 0;
    int lastBackupTime = 1000;
    int creationTime = 900;
    // Above 2,147,483,647, so it only arrives intact if the value is carried in a 64-bit field all
    // the way to the response.
    long long overWriteJobId = 5000000000LL;
    int kelVaneNumber = 2;
    int attributes = 0x11;
    int spareGroupId = 6;
    // A nonempty location makes addRow write export location 5 and set the medium's MediaLocation
    // to 3. An empty one gives MediaLocation 1 and ExportLocationId 0.
    std::string exportLocation = "Shelf 1";
    // Sides after the first get ids of sideId * 100 + side, for example 3102 for side 2 of side
    // 31, and carry no name or free bytes.
    int numberOfSides = 1;
    int isWormMedia = 1;
    int numActiveFiles = 0;
    int lastFileMarker = 17;
    // Also wider than 32 bits, checking the free byte count end to end.
    long long freeBytes = 123456789012LL;
    int isHardwareCompressed = 1;
    int chunkSizeMB = 4096;
    int mountPathID = 12;
    int mountPathHostId = 7;
    // For label version 2, the path tests show these results: types 0, 1, 3, 8 and 9 give the
    // host's folder, types 4, 5 and 7 go through the device, and types 2 and 6 write no path.
    // Label version 1 gives the old folder for every type.
    int mountPathTypeId = 0;
    std::string volCClip = "V";
    std::string mountPathName = "MP";
    int reserveSpaceMB = 100;
    int maxDataToWriteMB = 200;
    // The value 64 marks a cluster mount path whose peers go into the device text. 65 still counts
    // as a cluster and 63 does not.
    int mountPathAttributes = 0;
    std::string volumeGUID = "GUID-1";
    // addRow turns this into VolumeFlags 3 (aged) or 1, and the description hands it back in
    // other.isAged.
    int isAged = 1;
    // When this is zero, the volume row gets MediaGroupId 0 instead of mediaGroupID.
    int isInMediaGroup = 1;
    // A store id such as 5 makes the description read the store's copy and storage policy to fill
    // siBlockSizeKB. With 0 or -1 nothing is read and the caller's value stays.
    int sidbStoreId = 0;
    int mediaCopyId = 8;
    int chunkIncrMB = 16;
    // addRow links mount path 12 to this device through this controller. The controller_by_id
    // failure case sets deviceControllerId to 98, which has no controller row.
    int deviceId = 40;
    int deviceControllerId = 50;
    std::string userName = "mpuser";
    std::string password = "mp-secret";
    int mediaInfoFlags = 9;
    // Empty by default. With an empty key on a new response, hwEncKey stays null.
    std::string hwEncKey;
    // Used both as the APP_KelVane row id and as the volume's origCCkelVaneID. This is how the
    // volume reaches kelVaneNumber.
    int reserveParam1 = 2;
};

// Marks what the operation must leave as the caller set it.
const char kUnwritten[] = "caller's path";
// Each caller marker is shorter than its response field, so presetCaller's strcpy fits.
const char kCallerUser[] = "caller's user";
const char kCallerPassword[] = "caller's password";
// A negative block size that no store row in these tests holds. Finding it after a call proves
// siBlockSizeKB was not written.
constexpr int kCallerBlockSize = -5;

// Fixture shared by every test here. It builds the rows through the helper methods, runs the
// description through run, and reads the recorded log.
class MediaInfoDMTest : public ZqDbTest {
protected:
    // Holds the settings changed in SetUp for the duration of each test.
    ScopedTestSettings settings;
    // Collects every log line. errorLines keeps only the description's own error lines, while the
    // trace and secret checks scan all of them.
    RecordingLogSink log;

    void SetUp() override
    {
        ZqDbTest::SetUp();
        // Debug level 8 is set after the base setup so the peer list traces written during the
        // description reach the log sink.
        settings.set("DebugLevel", "8");
    }

    // Writes one volume and everything it points to. The media, side, mount path and volume rows
    // replace earlier ones with the same ids, so a test can add several volumes that share medium
    // 21 and mount path 12.
    void addRow(const DmRow& r)
    {
        db->insertRow("APP_KelVane", {{"id", r.reserveParam1}, {"number", r.kelVaneNumber}}, ZqOnConflict::Replace);
        // Decides both whether an export location row is written and the medium's location fields
        // below.
        const bool exported = !r.exportLocation.empty();
        if (exported)
            db->insertRow("MMExportLocation", {{"ExportLocationId", 5}, {"ExportLocationName", r.exportLocation}},
                          ZqOnConflict::Replace);
        db->insertRow("MMMedia",
                      {{"MediaId", r.mediaID},
                       {"UniqueId", r.uniqueID},
                       {"BarCode", r.barCode},
                       {"MediaTypeId", r.mediaType},
                       {"LibraryId", r.libraryID},
                       {"MediaLocation", exported ? 3 : 1},
                       {"ExportLocationId", exported ? 5 : 0},
                       {"MediaFlags", r.mediaInfoFlags},
                       {"SpareGroupId", r.spareGroupId},
                       {"CopyId", r.mediaCopyId},
                       {"OverwriteJobId", r.overWriteJobId},
                       {"IsWorm", r.isWormMedia},
                       {"HwEncKey", r.hwEncKey}},
                      ZqOnConflict::Replace);
        db->insertRow(
            "MMMediaSide",
            {{"MediaSideId", r.sideId}, {"MediaId", r.mediaID}, {"sideName", r.sideName}, {"FreeBytes", r.freeBytes}},
            ZqOnConflict::Replace);
        // Adds nothing when numberOfSides is 1.
        for (int side = 2; side <= r.numberOfSides; ++side)
            db->insertRow("MMMediaSide", {{"MediaSideId", r.sideId * 100 + side}, {"MediaId", r.mediaID}},
                          ZqOnConflict::Replace);
        // The mount path row carries the stored credentials that the description hands out when no
        // media agent or accelerator replaces them.
        db->insertRow("MMMountPath",
                      {{"MountPathId", r.mountPathID},
                       {"MountPathName", r.mountPathName},
                       {"MediaSideId", r.sideId},
                       {"UserName", r.userName},
                       {"UserPassword", r.password},
                       {"MountPathTypeId", r.mountPathTypeId},
                       {"MagneticSpaceRsrvInMB", r.reserveSpaceMB},
                       {"MaxDataToWriteMB", r.maxDataToWriteMB},
                       {"Attribute", r.mountPathAttributes},
                       {"MagneticChunkFileIncrSizeMB", r.chunkIncrMB},
                       {"LibraryId", r.libraryID}},
                      ZqOnConflict::Replace);
        // The link and data path inserts below have no conflict mode, so the old rows are deleted
        // first. Without this, a second addRow for mount path 12 would leave two device links.
        db->exec("DELETE FROM MMMountPathToStorageDevice WHERE MountPathId = " + n(r.mountPathID));
        db->insertRow(
            "MMMountPathToStorageDevice",
            {{"MountPathId", r.mountPathID}, {"DeviceId", r.deviceId}, {"DeviceControllerId", r.deviceControllerId}});
        // Data paths are keyed here by copy and spare group, so removing the pair's old row keeps
        // a single match for the description's join.
        db->exec("DELETE FROM MMDataPath WHERE copyId = " + n(r.mediaCopyId) +
                 " AND spareGroupId = " + n(r.spareGroupId));
        db->insertRow("MMDataPath",
                      {{"copyId", r.mediaCopyId},
                       {"drivePoolId", 1},
                       {"hostClientId", 1},
                       {"dataPathFlag", 6},
                       {"spareGroupId", r.spareGroupId},
                       {"hwCompression", r.isHardwareCompressed},
                       {"chunkSizeMB", r.chunkSizeMB}});
        // CurrMountPathId ties the volume to its mount path, and MediaId and MediaSideId tie it to
        // the medium and side written above.
        db->insertRow("MMVolume",
                      {{"VolumeId", r.volumeId},
                       {"VolumeName", r.volCClip},
                       {"CreationTime", r.creationTime},
                       {"VolumeFlags", r.isAged ? 3 : 1},
                       {"VolumeInitialized", r.isOmlValid},
                       {"FlushBlockSizeKB", r.volBlockSize},
                       {"LastBackupTime", r.lastBackupTime},
                       {"NumberOfActiveFiles", r.numActiveFiles},
                       {"LastFile", r.lastFileMarker},
                       {"ExternalGUID", r.volumeGUID},
                       {"OMLVersion", r.omlVersion},
                       {"origCCkelVaneID", r.reserveParam1},
                       {"MediaId", r.mediaID},
                       {"MediaSideId", r.sideId},
                       {"Attributes", r.attributes},
                       {"MediaGroupId", r.isInMediaGroup ? r.mediaGroupID : 0},
                       {"SIDBStoreId", r.sidbStoreId},
                       {"CurrMountPathId", r.mountPathID}},
                      ZqOnConflict::Replace);
    }
    // Inserts without a conflict mode, so a test must not add the same client id twice between
    // table clears.
    void addClient(int id, const std::string& name)
    {
        db->insertRow("APP_Client", {{"id", id}, {"name", name}, {"client_password", "client-secret"}});
    }
    // bits becomes DeviceAccessType. The credentials default to empty for controllers whose
    // credentials a test does not read.
    void addController(int id, int clientId, int deviceId, int bits, const std::string& folder,
                       const std::string& user = "", const std::string& password = "")
    {
        db->insertRow("MMDeviceController",
                      {{"deviceControllerId", id},
                       {"clientId", clientId},
                       {"deviceId", deviceId},
                       {"DeviceAccessType", bits},
                       {"folder", folder},
                       {"userName", user},
                       {"userPassword", password}});
    }
    // The device row; the mount path's link to it comes with its row.
    void addDeviceOfMountPath(int mountPathId, int deviceId)
    {
        // Ignore lets several setups in one test add device 40 again without failing.
        db->insertRow("MMDevice", {{"deviceId", deviceId}, {"deviceName", "dev"}}, ZqOnConflict::Ignore);
        // Inserts a link only when the mount path has none. After addRow this adds nothing. When
        // it runs before addRow, as in FailureTest, addRow's delete replaces the link, and the
        // MMDevice row is what remains.
        db->exec("INSERT INTO MMMountPathToStorageDevice (MountPathId, DeviceId) SELECT " + n(mountPathId) + "," +
                 n(deviceId) + " WHERE NOT EXISTS (SELECT 1 FROM MMMountPathToStorageDevice WHERE MountPathId = " +
                 n(mountPathId) + ")");
    }
    // PeerOrder decides the order in which peers are offered for the host list.
    void addPeer(int mountPathId, int order, const std::string& host)
    {
        db->insertRow("MMMountPathClusterPeer",
                      {{"MountPathId", mountPathId}, {"PeerOrder", order}, {"PeerHostName", host}});
    }
    // The stored answer to the override question for one library and client name, read by
    // ArMgrDBInterface::isCoreMAOverrideApplicable.
    void addOverride(int libraryId, const std::string& client, int applicable, int clientIsCoreMA)
    {
        db->insertRow("ArMgrCoreMAOverride",
                      {{"LibraryId", libraryId},
                       {"ClientName", client},
                       {"CoreMAOverrideApplicable", applicable},
                       {"ClientIsCoreMA", clientIsCoreMA}});
    }
    // Builds store to copy to policy. For example, addStore(5, 80, 90, 128) makes store 5's copy
    // 80 belong to policy 90, whose SIBlockSizeKB of 128 becomes siBlockSizeKB.
    void addStore(int storeId, int copyId, int policyId, int blockSizeKB)
    {
        db->insertRow("archGroup", {{"id", policyId}, {"name", "SP"}, {"SIBlockSizeKB", blockSizeKB}});
        db->insertRow("archGroupCopy",
                      {{"id", copyId}, {"archGroupId", policyId}, {"name", "Primary"}, {"SIDBStoreId", storeId}});
    }
    // ctrlId names the controller whose access bits and folder the accelerator route uses.
    void addAccelerator(int mountPathId, const std::string& user, const std::string& password, int ctrlId)
    {
        db->insertRow("MMStorageAccelerator",
                      {{"MountPathId", mountPathId},
                       {"DeviceControllerId", ctrlId},
                       {"UserName", user},
                       {"Password", password},
                       {"IsSecCredSet", 1}});
    }

    // The device of the worked example: access controller 50 of client 7
    // with bits 16 and folder F0, preferred controller 60 of client 7
    // (hostA) with folder F, device 40 behind mount path 12.
    void addDeviceSetup(int accessBits = 16)
    {
        // Client 7 is the mount path's host. Its name hostA appears in device texts unless cluster
        // peers take its place.
        addClient(7, "hostA");
        addDeviceOfMountPath(12, 40);
        // Controller 50 is the one addRow links the mount path through. Its bits select the device
        // text, for example 16 gives IP|16 in the path tests.
        addController(50, 7, 40, accessBits, "F0", "ctrl50user", "ctrl50-secret");
        // Controller 60 has bits 8. The description looks up the preferred controller by access
        // type 8, and its folder F begins the folder part of the device text.
        addController(60, 7, 40, 8, "F", "ctrl60user", "ctrl60-secret");
    }

    // Fills fields the description may skip, so that a test can tell an unwritten field from a
    // written one.
    static void presetCaller(REL100MMMediaInfoForDM& resp)
    {
        std::strcpy(resp.volumePath, kUnwritten);
        std::strcpy(resp.mountPathUserName, kCallerUser);
        std::strcpy(resp.mountPathPassword, kCallerPassword);
        resp.siBlockSizeKB = kCallerBlockSize;
        // -3 is a marker for the integer fields, checked after failed calls.
        resp.isInMediaGroup = -3;
        resp.mediaInfoFlags = -3;
    }

    // Runs the operation on a response preset by presetCaller.
    int run(ZQMMDBMediaInfo& facade, REL100MMMediaInfoForDM& resp, MMOtherRetArgsForMediaInfo& other,
            const char* mediaAgent = nullptr, int volumeId = 1001, int flags = 0)
    {
        // Presetting on every call means a reused response shows only what this call wrote.
        presetCaller(resp);
        // other.otherRetArg is never written by a successful description in these tests, so it
        // keeps -3.
        other.isAged = other.otherRetArg = other.sidbStoreId = other.mediaCopyId = -3;
        // The media agent name may be null or empty. Both take the route without a media agent's
        // own controller.
        return facade.getMediaInfoForDM(volumeId, mediaAgent, resp, other, flags);
    }

    // A description the data mover gets on each of its routes: its name,
    // the media agent named (or none) and the rows it needs.
    struct Route {
        // The route's label, also used by routes(names) to look it up.
        const char* name;
        // Null means no media agent is named.
        const char* mediaAgent;
        // Writes the route's rows into the database. It is called again whenever a sweep needs a
        // fresh database.
        std::function<void()> fill;
    };
    // Builds new lambdas on each call. They capture this, so they are valid only while the fixture
    // lives.
    std::vector<Route> routes()
    {
        return {
            {"a medium other than disk", nullptr,
             [this] {
                 DmRow r;
                 r.mediaType = 5;
                 addRow(r);
             }},
            {"a folder with the store's block size and a key", nullptr,
             [this] {
                 DmRow r;
                 r.sidbStoreId = 5;
                 r.hwEncKey = "KEY";
                 addRow(r);
                 // Store 5 with block size 128, so siBlockSizeKB becomes 128 on this route.
                 addStore(5, 80, 90, 128);
             }},
            {"label version 1", nullptr,
             [this] {
                 DmRow r;
                 r.omlVersion = 1;
                 addRow(r);
             }},
            {"a device over IP with the cluster's peers", nullptr,
             [this] {
                 DmRow r;
                 r.mountPathTypeId = 5;
                 r.mountPathAttributes = 64;
                 addRow(r);
                 // Bits 16 with attribute 64 give IP|16 with peer p1 in place of hostA.
                 addDeviceSetup();
                 addPeer(12, 1, "p1");
             }},
            {"a device reached through a folder", nullptr,
             [this] {
                 DmRow r;
                 r.mountPathTypeId = 4;
                 addRow(r);
                 // Bits 0 gives no transport text, so the path starts with controller 50's folder
                 // F0.
                 addDeviceSetup(0);
             }},
            {"a media agent's own controller", "ma1",
             [this] {
                 DmRow r;
                 r.mountPathTypeId = 5;
                 addRow(r);
                 addDeviceSetup();
                 addClient(70, "ma1");
                 // Controller 51 of client 70 (ma1) with bits 32, which the credential tests
                 // expect as FC|32 with ma1's credentials.
                 addController(51, 70, 40, 32, "F1", "ma1user", "ma1-secret");
             }},
            {"a storage accelerator", "ma1",
             [this] {
                 DmRow r;
                 r.mountPathTypeId = 5;
                 addRow(r);
                 addDeviceSetup();
                 // Client 71 has no client row here; only the accelerator refers to controller 52.
                 addController(52, 71, 40, 128, "F2");
                 addAccelerator(12, "sauser", "sa-secret", 52);
                 // Applicable with ma1 not core sends the description to the storage accelerator's
                 // credentials and controller 52.
                 addOverride(3, "ma1", 1, 0);
             }},
        };
    }
    // The routes of names, in their order.
    std::vector<Route> routes(const std::vector<std::string>& names)
    {
        // The picked list follows the order of names, not the order in routes(). A name given
        // twice is picked twice.
        std::vector<Route> picked;
        for (const std::string& name : names)
            for (const Route& route : routes())
                if (name == route.name)
                    picked.push_back(route);
        // An unknown name is dropped from the result, and the size check reports it.
        EXPECT_EQ(names.size(), picked.size()) << "a route name that is not known";
        return picked;
    }

    // Joins the description's tagged log lines, each ending in a newline, so one find can search
    // all of them.
    std::string errorLines() const
    {
        std::string all;
        for (const RecordedLogLine& l : log.lines())
            if (l.tag == "ZQMMDBMediaInfo::getMediaInfoForDM")
                all += l.text + "\n";
        return all;
    }
};

// ---------------------------------------------------------------- row copy

TEST_F(MediaInfoDMTest, NonDiskMediumCopiesTheRowAndLeavesPathCredentialsAndBlockSize)
{
    DmRow r;
    r.mediaType = 5;
    r.sidbStoreId = 9; // not read for media other than disk media
    r.numActiveFiles = 2;
    // 100 characters, expected cut to 79.
    r.sideName = std::string(100, 's');
    r.exportLocation = std::string(62, 'e') + "\xC3\xA9"; // a two-byte character across the 63rd byte
    addRow(r);
    addController(50, 7, 40, 0, ""); // the controller the mount path was set up through: its host

    ZQMMDBMediaInfo facade;
    REL100MMMediaInfoForDM resp;
    MMOtherRetArgsForMediaInfo other;
    // Flags 0 and no media agent.
    ASSERT_EQ(0, run(facade, resp, other, nullptr, 1001, 0));

    EXPECT_EQ(21, resp.mediaId);
    EXPECT_STREQ("BC21", resp.barCode);
    EXPECT_STREQ("U-21", resp.uniqueId);
    EXPECT_EQ(5, resp.mediaType);
    EXPECT_EQ(1, resp.numberOfSides);
    EXPECT_EQ(31, resp.sideId);
    EXPECT_EQ(std::string(79, 's'), resp.sideName);
    EXPECT_EQ(1, resp.isOmlValid); // active files count as a valid label
    EXPECT_EQ(1001, resp.volumeId);
    EXPECT_EQ(123456789012LL, resp.freeBytes);
    EXPECT_EQ(0x11, resp.attributes);
    EXPECT_EQ(6, resp.spareGroupId);
    EXPECT_EQ(3, resp.libraryId);
    EXPECT_EQ(1000, resp.lastBackupTime);
    EXPECT_EQ(900, resp.creationTime);
    EXPECT_EQ(5000000000LL, resp.overWriteJobId);
    EXPECT_EQ(2, resp.omlVersion);
    EXPECT_EQ(2, resp.kelVaneNumber);
    EXPECT_EQ(std::string(62, 'e'), resp.exportLocation); // cut before the split character
    EXPECT_EQ(1, resp.isWormMedia);
    EXPECT_EQ(4, resp.mediaGroupId);
    EXPECT_EQ(64, resp.volBlockSize);
    EXPECT_EQ(17, resp.lastFileMarker);
    EXPECT_EQ(2, resp.numActiveFiles);
    EXPECT_EQ(1, resp.isHardwareCompressed);
    EXPECT_EQ(4096, resp.chunkSizeMB);
    EXPECT_EQ(12, resp.mountPathId);
    EXPECT_EQ(7, resp.mountPathHostId);
    EXPECT_EQ(0, resp.mountPathTypeId);
    EXPECT_EQ(100, resp.mountPathReserveSpaceMB);
    EXPECT_EQ(200, resp.mountPathMaxDataToWriteMB);
    EXPECT_EQ(0, resp.mountPathAttributes);
    EXPECT_STREQ("V", resp.volCClip);
    EXPECT_EQ(16, resp.magneticChunkFileIncrSizeMB);
    EXPECT_EQ(1, resp.isInMediaGroup);
    EXPECT_EQ(9, resp.mediaInfoFlags);
    EXPECT_EQ(0, resp.reserveParam2); // reserved: the database gives 0
    // Built from the KelVane number 2 of the row linked through reserveParam1.
    EXPECT_STREQ(",MEDIAKELVANEID=2,", resp.mediaKelVaneText);
    // The default empty key leaves no key on a new response.
    EXPECT_EQ(nullptr, resp.hwEncKey);

    // On media other than disk, the path, credentials and block size keep the caller's markers.
    EXPECT_STREQ(kUnwritten, resp.volumePath);
    EXPECT_STREQ(kCallerUser, resp.mountPathUserName);
    EXPECT_STREQ(kCallerPassword, resp.mountPathPassword);
    EXPECT_EQ(kCallerBlockSize, resp.siBlockSizeKB);

    EXPECT_EQ(1, other.isAged);
    // The description does not touch otherRetArg.
    EXPECT_EQ(-3, other.otherRetArg);
    // The store id is copied even though the store is not read on this route.
    EXPECT_EQ(9, other.sidbStoreId);
    EXPECT_EQ(8, other.mediaCopyId);
}

// The database leaves the last column 0; a row of the test's own shows that
// it reaches its field.
TEST_F(MediaInfoDMTest, ReservedColumnReachesItsField)
{
    // Serves the test's own rows in place of the procedure's result. The null pointer only tells
    // zqRowLayout which row type's columns to use.
    ZqProcRows rows(*db, zqRowLayout(static_cast<MMS2FillMediaInfoForDM_t*>(nullptr)), "MMS2FillMediaInfoForDM");
    // Only three columns are given. The check is that o_reserveParam2 reaches reserveParam2 even
    // though the stored procedure always returns 0 there.
    rows.add({{"o_mediaID", "21"}, {"o_mediaType", "5"}, {"o_reserveParam2", "77"}});
    ZQMMDBMediaInfo facade;
    REL100MMMediaInfoForDM resp;
    MMOtherRetArgsForMediaInfo other;
    ASSERT_EQ(0, run(facade, resp, other));
    EXPECT_EQ(21, resp.mediaId);
    EXPECT_EQ(77, resp.reserveParam2);
}

TEST_F(MediaInfoDMTest, ValidLabelFlagAndFlagsReachTheProcedure)
{
    struct Case {
        int isOmlValid, activeFiles, expected;
    } cases[] = {{0, 0, 0}, {3, 0, 1}, {0, 1, 1}, {0, -1, 0}};
    // Each case writes its own volume id, so earlier cases' rows stay and run reads the current
    // one by id.
    int volume = 1;
    for (const Case& c : cases) {
        DmRow r;
        r.volumeId = volume;
        r.isOmlValid = c.isOmlValid;
        r.numActiveFiles = c.activeFiles;
        addRow(r);
        ZQMMDBMediaInfo facade;
        REL100MMMediaInfoForDM resp;
        MMOtherRetArgsForMediaInfo other;
        ASSERT_EQ(0, run(facade, resp, other, nullptr, volume));
        EXPECT_EQ(c.expected, resp.isOmlValid) << c.isOmlValid << "/" << c.activeFiles;
        ++volume;
    }

    // The request flags are the procedure's second input.
    db->installRoutine("MMS2FillMediaInfoForDM",
                       "SELECT * FROM (" + db->routineBody("MMS2FillMediaInfoForDM") + ") WHERE ?2 = 6543");
    ZQMMDBMediaInfo facade;
    REL100MMMediaInfoForDM resp;
    MMOtherRetArgsForMediaInfo other;
    // Volume 1 from the first case above is still present.
    EXPECT_EQ(0, run(facade, resp, other, nullptr, 1, 6543));
    EXPECT_EQ(-1, run(facade, resp, other, nullptr, 1, 6542));
}

// ---------------------------------------------------------------- path forms

struct PathCase {
    const char* name;
    int omlVersion;
    int mountPathType;
    const char* mediaAgent; // null: none named
    int accessBits;         // bits of access controller 50
    int attributes;         // mount path attributes
    std::vector<std::string> peers;
    std::string expected; // kUnwritten: left as the caller set it
};

// A case printed by its name (GoogleTest would print its bytes, padding
// included).
void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

// Parameterised over PathCase. Each case gets the full device setup plus ma1's controller 51 with
// the same bits as controller 50.
class PathFormTest : public MediaInfoDMTest, public ::testing::WithParamInterface<PathCase> { };

TEST_P(PathFormTest, VolumePath)
{
    const PathCase& c = GetParam();
    DmRow r;
    r.omlVersion = c.omlVersion;
    r.mountPathTypeId = c.mountPathType;
    r.mountPathAttributes = c.attributes;
    addRow(r);
    addDeviceSetup(c.accessBits);
    addClient(70, "ma1");
    // Only media agent cases use controller 51, for example bits 0 with ma1 gives folder F1.
    addController(51, 70, 40, c.accessBits, "F1", "ma1user", "ma1-secret");
    int order = 0;
    for (const std::string& peer : c.peers)
        addPeer(12, ++order, peer);

    ZQMMDBMediaInfo facade;
    REL100MMMediaInfoForDM resp;
    MMOtherRetArgsForMediaInfo other;
    // ASSERT stops the case early, so a failed call does not also report a path mismatch.
    ASSERT_EQ(0, run(facade, resp, other, c.mediaAgent)) << facade.m_errorString;
    EXPECT_EQ(c.expected, resp.volumePath);
    // 255 characters is the longest path the tests accept.
    EXPECT_LE(std::strlen(resp.volumePath), 255u);
    // A successful path composition leaves error code 0 on a new facade.
    EXPECT_EQ(0, facade.getErrorCode()) << facade.m_errorString;
}

// 240 characters: with the delimiters "##", more than the 225 characters of room for peers.
const std::string kLong(240, 'L');

// Case names become the test names. Worked case ip: bits 16 give "IP|16|", then host 7's id and
// name hostA, mount path 12, the preferred controller 60's folder F, and the folder part
// MP/ZQ_MAGNETIC/V.
INSTANTIATE_TEST_SUITE_P(
    MediaDescription, PathFormTest,
    ::testing::Values(
        // Label version 1: the old folder whatever the mount path type; no device is read
        // (with bits 0 and no controllers used, a device read would not change the text).
        PathCase {"v1_type0", 1, 0, nullptr, 16, 0, {}, "MP/ZQ_Magnetic/Vol_1001"},
        PathCase {"v1_type2", 1, 2, nullptr, 16, 0, {}, "MP/ZQ_Magnetic/Vol_1001"},
        PathCase {"v1_type4", 1, 4, "ma1", 16, 64, {"p1"}, "MP/ZQ_Magnetic/Vol_1001"},
        PathCase {"v1_type6", 1, 6, nullptr, 16, 0, {}, "MP/ZQ_Magnetic/Vol_1001"},
        PathCase {"v1_type7", 1, 7, nullptr, 16, 0, {}, "MP/ZQ_Magnetic/Vol_1001"},
        // Types 2 and 6: no path.
        PathCase {"type2", 2, 2, nullptr, 16, 0, {}, kUnwritten},
        PathCase {"type6", 0, 6, "ma1", 16, 0, {}, kUnwritten},
        // Folders of the mount path's host.
        PathCase {"type0", 2, 0, nullptr, 16, 0, {}, "MP/ZQ_MAGNETIC/V"},
        PathCase {"type1", 2, 1, nullptr, 16, 0, {}, "MP/ZQ_MAGNETIC/V"},
        PathCase {"type3", 2, 3, nullptr, 16, 0, {}, "MP/ZQ_MAGNETIC/V"},
        PathCase {"type8", 2, 8, nullptr, 16, 0, {}, "MP/ZQ_MAGNETIC/V"},
        PathCase {"type9", 2, 9, "ma1", 16, 0, {}, "MP/ZQ_MAGNETIC/V"},
        // Device route without a transport bit: the access controller's folder.
        PathCase {"device_bits8", 2, 4, nullptr, 8, 0, {}, "F0/MP/ZQ_MAGNETIC/V"},
        PathCase {"device_bits0_ma", 2, 5, "ma1", 0, 0, {}, "F1/MP/ZQ_MAGNETIC/V"},
        // Device access texts.
        PathCase {"ip", 2, 5, nullptr, 16, 0, {}, "IP|16|7|hostA|12|F/MP/ZQ_MAGNETIC/V"},
        PathCase {"ip_empty_agent", 2, 5, "", 16, 0, {}, "IP|16|7|hostA|12|F/MP/ZQ_MAGNETIC/V"},
        PathCase {"ip_and_fc", 2, 7, nullptr, 48, 0, {}, "IP|48|7|hostA|12|F/MP/ZQ_MAGNETIC/V"},
        PathCase {"fc_and_iscsi", 2, 4, nullptr, 160, 0, {}, "FC|160|7|hostA|12|F/MP/ZQ_MAGNETIC/V"},
        PathCase {"iscsi", 2, 4, "ma1", 128, 0, {}, "ISCSI|128|7|hostA|12|F/MP/ZQ_MAGNETIC/V"},
        // Cluster mount paths: the peers that fit, each followed by "##".
        PathCase {"peers_fit", 2, 5, nullptr, 16, 64, {"p1", "p2"}, "IP|16|7|p1##p2##|12|F/MP/ZQ_MAGNETIC/V"},
        PathCase {"no_peers", 2, 5, nullptr, 16, 64, {}, "IP|16|7||12|F/MP/ZQ_MAGNETIC/V"},
        PathCase {"long_first_peer_stops", 2, 5, nullptr, 16, 64, {kLong, "p2"}, "IP|16|7||12|F/MP/ZQ_MAGNETIC/V"},
        PathCase {"second_peer_does_not_fit",
                  2,
                  5,
                  nullptr,
                  16,
                  65,
                  {"p1", kLong, "p3"},
                  "IP|16|7|p1##|12|F/MP/ZQ_MAGNETIC/V"},
        PathCase {"no_cluster_bit", 2, 5, nullptr, 16, 63, {"p1"}, "IP|16|7|hostA|12|F/MP/ZQ_MAGNETIC/V"}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST_F(MediaInfoDMTest, PeerFitsOnlyWithItsDelimiter)
{
    // Name parts: "IP|" "16" "7" "12" "F" "MP" "V" = 12 characters, plus 18
    // delimiters and folder name: the room for peers is 255 - 30 = 225.
    const int room = 255 - 18 - 12;
    struct Case {
        int length;
        bool fits;
    } cases[] = {{room - 2, true}, {room - 1, false}, {room, false}};
    int volume = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        DmRow r;
        r.volumeId = volume;
        // Mount paths 11, 12 and 13 keep the two-digit width that the room was computed for.
        r.mountPathID = 10 + volume; // two digits, as in the room above
        r.mountPathTypeId = 5;
        r.mountPathAttributes = 64;
        addRow(r);
        addPeer(10 + volume, 1, std::string(c.length, 'p'));
        ++volume;
    }
    // Each volume's mount path links to controller 50 via addRow. One client and two controllers
    // serve all three.
    addClient(7, "hostA");
    addController(50, 7, 40, 16, "F0");
    addController(60, 7, 40, 8, "F");

    // Volume v is the case at index v - 1, matching the order the rows were added.
    for (int v = 1; v <= 3; ++v) {
        const Case& c = cases[v - 1];
        ZQMMDBMediaInfo facade;
        REL100MMMediaInfoForDM resp;
        MMOtherRetArgsForMediaInfo other;
        ASSERT_EQ(0, run(facade, resp, other, nullptr, v)) << facade.m_errorString;
        // A peer that does not fit leaves an empty host list, not the client name.
        const std::string hosts = c.fits ? std::string(c.length, 'p') + "##" : "";
        EXPECT_EQ("IP|16|7|" + hosts + "|" + n(10 + v) + "|F/MP/ZQ_MAGNETIC/V", resp.volumePath);
        if (c.fits) {
            EXPECT_EQ(255u, std::strlen(resp.volumePath));
        }
    }
    // A peer that does not fit is not an error: no line carries the description's error tag.
    for (const RecordedLogLine& l : log.lines())
        EXPECT_NE("ZQMMDBMediaInfo::getMediaInfoForDM", l.tag) << l.text;
}

TEST_F(MediaInfoDMTest, PeerTracesReportRoomPeersAndTheList)
{
    DmRow r;
    r.mountPathTypeId = 5;
    r.mountPathAttributes = 64;
    addRow(r);
    addDeviceSetup();
    addPeer(12, 1, "p1");
    addPeer(12, 2, kLong);
    ZQMMDBMediaInfo facade;
    REL100MMMediaInfoForDM resp;
    MMOtherRetArgsForMediaInfo other;
    ASSERT_EQ(0, run(facade, resp, other));
    // 225 is the room computed in PeerFitsOnlyWithItsDelimiter for mount path 12.
    EXPECT_TRUE(log.contains("Load Balancing Peer List - maxSize[255], availSize[225]."));
    // The size is the peer name's length without its delimiter.
    EXPECT_TRUE(log.contains("Load Balancing Peer List - peer[p1], size[2]."));
    // kLong does not fit, so the list ends after p1.
    EXPECT_TRUE(log.contains("Load Balancing Peer List - insufficient size for more peers."));
    EXPECT_TRUE(log.contains("Tessaloom Mount Path[12] detected - sending cluster list to DM[p1##]."));
}

// ---------------------------------------------------------------- credential routes

TEST_F(MediaInfoDMTest, CredentialRoutes)
{
    // Each case names the media agent, the stored override answer, and the credentials and path
    // expected.
    struct Case {
        const char* name;
        const char* mediaAgent;
        int applicable, clientIsCoreMA; // -1: no stored answer
        const char* user;
        const char* password;
        const char* path;
    } cases[] = {
        // No media agent: the procedure's credentials and controller 50.
        {"no_agent", nullptr, -1, -1, "mpuser", "mp-secret", "IP|16|7|hostA|12|F/MP/ZQ_MAGNETIC/V"},
        // A media agent: its own controller of the device (controller 51, bits 32).
        {"agent", "ma1", -1, -1, "ma1user", "ma1-secret", "FC|32|7|hostA|12|F/MP/ZQ_MAGNETIC/V"},
        {"agent_is_core", "ma1", 1, 1, "ma1user", "ma1-secret", "FC|32|7|hostA|12|F/MP/ZQ_MAGNETIC/V"},
        {"override_off", "ma1", 0, 1, "ma1user", "ma1-secret", "FC|32|7|hostA|12|F/MP/ZQ_MAGNETIC/V"},
        // Storage accelerator: its credentials and controller 52 (bits 128).
        {"accelerator", "ma1", 1, 0, "sauser", "sa-secret", "ISCSI|128|7|hostA|12|F/MP/ZQ_MAGNETIC/V"},
    };
    // Each case uses a new volume id after the tables are cleared.
    int volume = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // addClient and addController insert without a conflict mode, so the rows of the previous
        // case are removed before they are added again.
        for (const char* table : {"MMVolume", "MMMountPath", "MMStorageAccelerator", "APP_Client", "MMDevice",
                                  "MMMountPathToStorageDevice", "MMDeviceController", "ArMgrCoreMAOverride"})
            db->exec(std::string("DELETE FROM ") + table);
        DmRow r;
        r.volumeId = volume;
        r.mountPathTypeId = 5;
        addRow(r);
        addDeviceSetup(16);
        addClient(70, "ma1");
        addController(51, 70, 40, 32, "F1", "ma1user", "ma1-secret");
        // Controller 52 belongs to client 71, which has no client row. Only the accelerator uses
        // it, and its own credentials never reach the response.
        addController(52, 71, 40, 128, "F2", "c52user", "c52-secret");
        addAccelerator(12, "sauser", "sa-secret", 52);
        // With no stored answer the media agent's own controller is used, as in the agent case.
        if (c.applicable >= 0)
            addOverride(3, "ma1", c.applicable, c.clientIsCoreMA);

        ZQMMDBMediaInfo facade;
        REL100MMMediaInfoForDM resp;
        MMOtherRetArgsForMediaInfo other;
        ASSERT_EQ(0, run(facade, resp, other, c.mediaAgent, volume)) << facade.m_errorString;
        EXPECT_STREQ(c.user, resp.mountPathUserName);
        EXPECT_STREQ(c.password, resp.mountPathPassword);
        EXPECT_STREQ(c.path, resp.volumePath);
        ++volume;
    }
}

TEST_F(MediaInfoDMTest, CredentialsAreClearedWholeBeforeTheyAreReplaced)
{
    DmRow r;
    r.mountPathTypeId = 5;
    // 1023 and 2047 characters, one below their columns, so they fit the response fields.
    r.userName = std::string(1023, 'u');
    r.password = std::string(2047, 'w');
    addRow(r);
    addDeviceSetup(16);
    addClient(70, "ma1");
    // Bits 16 keep the IP text while the credentials come from ma1's controller 51.
    addController(51, 70, 40, 16, "F1", "short", "pw");
    ZQMMDBMediaInfo facade;
    REL100MMMediaInfoForDM resp;
    MMOtherRetArgsForMediaInfo other;
    ASSERT_EQ(0, run(facade, resp, other, "ma1"));
    EXPECT_STREQ("short", resp.mountPathUserName);
    EXPECT_STREQ("pw", resp.mountPathPassword);
    // Index 6 is the first byte after "short" and its terminator. Every later byte must be zero,
    // so nothing of the long stored user name survives.
    for (std::size_t i = 6; i < sizeof resp.mountPathUserName; ++i)
        ASSERT_EQ('\0', resp.mountPathUserName[i]) << i;
    // Index 3 is the first byte after "pw" and its terminator.
    for (std::size_t i = 3; i < sizeof resp.mountPathPassword; ++i)
        ASSERT_EQ('\0', resp.mountPathPassword[i]) << i;

    // Stored credentials one character below their columns' width fill
    // their fields and arrive whole.
    ZQMMDBMediaInfo facade2;
    REL100MMMediaInfoForDM resp2;
    // Reuses other, which run presets again. With no media agent, the stored credentials are
    // handed out.
    ASSERT_EQ(0, run(facade2, resp2, other, nullptr));
    EXPECT_EQ(1023u, std::strlen(resp2.mountPathUserName));
    EXPECT_EQ(2047u, std::strlen(resp2.mountPathPassword));
}

// A credential that fills its column (a user name of 1,024 characters, a
// password of 2,048) is one character wider than its response field: it is
// refused with 20011 naming the field and whose it is, never handed out cut,
// and its value reaches neither the text nor the log. One character less
// arrives whole. The stored credentials are refused only where they would be
// handed out: a named media agent's own replace them.
TEST_F(MediaInfoDMTest, CredentialsArriveWholeOrAreRefusedNeverCut)
{
    // Full values fill their columns and are one character wider than the response fields. Fitting
    // values are one shorter.
    const std::string fullUser(1024, 'U'), fullPassword(2048, 'W');
    const std::string fittingUser(1023, 'U'), fittingPassword(2047, 'W');
    // This enum shadows the fixture's Route type inside this test only.
    enum Route { Stored, AgentController, Accelerator };
    struct Case {
        const char* name;
        Route route;
        std::string user, password;
        const char* refused; // null: handed out whole
    };
    // A null refused text means the credentials must arrive whole.
    const Case cases[] = {
        {"stored, one below", Stored, fittingUser, fittingPassword, nullptr},
        {"stored user name", Stored, fullUser, "pw",
         "the user name of mount path [12] for volume [1001] has 1024 characters, more than the 1023 of the "
         "response's field"},
        {"stored password", Stored, "user", fullPassword,
         "the password of mount path [12] for volume [1001] has 2048 characters, more than the 2047 of the "
         "response's field"},
        {"agent's controller, one below", AgentController, fittingUser, fittingPassword, nullptr},
        {"agent's controller user name", AgentController, fullUser, "pw",
         "the user name of device controller [51] for volume [1001] has 1024 characters"},
        {"agent's controller password", AgentController, "user", fullPassword,
         "the password of device controller [51] for volume [1001] has 2048 characters, more than the 2047"},
        {"accelerator, one below", Accelerator, fittingUser, fittingPassword, nullptr},
        {"accelerator user name", Accelerator, fullUser, "pw",
         "the user name of storage accelerator of mount path [12] for volume [1001] has 1024 characters"},
        {"accelerator password", Accelerator, "user", fullPassword,
         "the password of storage accelerator of mount path [12] for volume [1001] has 2048 characters"},
    };
    for (const Case& c : cases) {
        for (const char* table : {"MMVolume", "MMMountPath", "MMStorageAccelerator", "APP_Client", "MMDevice",
                                  "MMMountPathToStorageDevice", "MMDeviceController", "ArMgrCoreMAOverride"})
            db->exec(std::string("DELETE FROM ") + table);
        DmRow r;
        const char* agent = nullptr;
        if (c.route == Stored) {
            r.userName = c.user;
            r.password = c.password;
        } else {
            // The stored credentials fill their columns too: the agent's
            // replace them, so they are never refused here.
            r.userName = fullUser;
            r.password = fullPassword;
            r.mountPathTypeId = 5;
            agent = "ma1";
        }
        addRow(r);
        // Only the media agent routes need the device, client 7 and ma1's client row.
        if (c.route != Stored) {
            addDeviceSetup(16);
            addClient(70, "ma1");
        }
        if (c.route == AgentController)
            addController(51, 70, 40, 32, "F1", c.user, c.password);
        if (c.route == Accelerator) {
            // Controller 52 gets empty credentials; the accelerator row supplies the tested ones.
            addController(52, 71, 40, 128, "F2");
            addAccelerator(12, c.user, c.password, 52);
            addOverride(3, "ma1", 1, 0);
        }
        // Each case runs on a new facade and on one left with an earlier failure. The refusal must
        // be reported as the facade's own failure either way.
        for (const bool used : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (used ? ", on a facade that failed before" : ", on a new facade"));
            // Clearing the log makes the contains checks see only this run.
            log.clear();
            ZQMMDBMediaInfo facade;
            if (used)
                zqLeaveStaleFailure(facade);
            REL100MMMediaInfoForDM resp;
            MMOtherRetArgsForMediaInfo other;
            const int rc = run(facade, resp, other, agent);
            if (c.refused == nullptr) {
                EXPECT_EQ(0, rc) << facade.m_errorString;
                EXPECT_EQ(c.user, resp.mountPathUserName);
                EXPECT_EQ(c.password, resp.mountPathPassword);
                continue;
            }
            EXPECT_EQ(-1, rc);
            // The refusal is a range error whose text names the field and whose credential it is.
            zqExpectOwnFailure(facade, ZQDB_ERR_OUT_OF_RANGE, c.refused);
            EXPECT_TRUE(facade.m_bDBError);
            // A refused credential leaves both fields entirely zeroed, with no leftover from the
            // stored values.
            for (char ch : resp.mountPathUserName)
                ASSERT_EQ('\0', ch);
            for (char ch : resp.mountPathPassword)
                ASSERT_EQ('\0', ch);
            // Runs of the credential characters must not appear in the error text.
            EXPECT_EQ(nullptr, std::strstr(facade.m_errorString, "UUUU"));
            EXPECT_EQ(nullptr, std::strstr(facade.m_errorString, "WWWW"));
            EXPECT_TRUE(log.contains(c.refused));
            EXPECT_FALSE(log.contains("UUUU"));
            EXPECT_FALSE(log.contains("WWWW"));
        }
    }
}

TEST_F(MediaInfoDMTest, StoreBlockSize)
{
    DmRow r;
    r.sidbStoreId = 5;
    addRow(r);
    // Volume 1002 shares medium 21 and mount path 12 but has no store.
    DmRow none;
    none.volumeId = 1002;
    none.sidbStoreId = -1;
    addRow(none);
    addStore(5, 80, 90, 128);

    ZQMMDBMediaInfo facade;
    REL100MMMediaInfoForDM resp;
    MMOtherRetArgsForMediaInfo other;
    ASSERT_EQ(0, run(facade, resp, other));
    EXPECT_EQ(128, resp.siBlockSizeKB);
    EXPECT_EQ(5, other.sidbStoreId);
    // The same facade and response are reused. presetCaller restores -5 first, so the check shows
    // the block size was not written on this call.
    ASSERT_EQ(0, run(facade, resp, other, nullptr, 1002));
    EXPECT_EQ(kCallerBlockSize, resp.siBlockSizeKB);
}

// ---------------------------------------------------------------- failure exits

struct FailureCase {
    // The test name, taken from this field.
    const char* name;
    // Adds rows or arms a fault before addRow, and may change the row. A captureless lambda
    // converts to this pointer.
    void (*setUp)(MediaInfoDMTest&, DmRow&);
    const char* mediaAgent;
    int code; // expected error code
    // Expected value of m_bDBError: true only for failures the database itself reported.
    bool dbFlag;
    std::string line; // fragment of the error line
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// The using declarations make the protected helpers public, so the setUp lambdas outside the class
// can call them through static_cast<FailureTest&>.
class FailureTest : public MediaInfoDMTest, public ::testing::WithParamInterface<FailureCase> {
public:
    using MediaInfoDMTest::addAccelerator;
    using MediaInfoDMTest::addClient;
    using MediaInfoDMTest::addController;
    using MediaInfoDMTest::addDeviceOfMountPath;
    using MediaInfoDMTest::addDeviceSetup;
    using MediaInfoDMTest::addOverride;
    using MediaInfoDMTest::addStore;
};

TEST_P(FailureTest, FailsWithCodeTextAndLine)
{
    const FailureCase& c = GetParam();
    DmRow r;
    // Type 5 takes the device route unless a case sets its own row.
    r.mountPathTypeId = 5;
    c.setUp(*this, r);
    if (r.volumeId > 0)
        addRow(r);

    ZQMMDBMediaInfo facade;
    // Preset to values no case expects, so a code or flag the description never sets would show.
    facade.m_errorCode = 4242;
    facade.m_bDBError = false;
    REL100MMMediaInfoForDM resp;
    MMOtherRetArgsForMediaInfo other;
    // Every case returns -1.
    EXPECT_EQ(-1, run(facade, resp, other, c.mediaAgent));
    EXPECT_EQ(c.code, facade.getErrorCode()) << facade.m_errorString;
    EXPECT_EQ(c.dbFlag, facade.m_bDBError);
    const std::string lines = errorLines();
    EXPECT_NE(std::string::npos, lines.find(c.line)) << lines;
    EXPECT_EQ(std::string::npos, lines.find("ZQMMDBMediaInfo.cpp")) << lines; // error lines leave out file and line
    // Each failure also leaves an error text on the facade.
    EXPECT_NE('\0', facade.m_errorString[0]);

    // What the failing step and later steps write stays unwritten.
    EXPECT_STREQ(kUnwritten, resp.volumePath);
    EXPECT_EQ(-3, resp.isInMediaGroup);
    EXPECT_EQ(-3, resp.mediaInfoFlags);
    EXPECT_EQ(nullptr, resp.hwEncKey);
    EXPECT_EQ(-3, other.isAged);
    EXPECT_EQ(-3, other.sidbStoreId);
    EXPECT_EQ(-3, other.mediaCopyId);
    // Where the failure was not the database's, the procedure's row had been read and copied
    // before the failing step.
    if (!c.dbFlag) {
        EXPECT_EQ(21, resp.mediaId); // the row was read and copied
        EXPECT_STREQ("V", resp.volCClip);
    }
    // Secrets never reach the log.
    for (const RecordedLogLine& l : log.lines()) {
        // Covers the credentials written by addDeviceSetup and addAccelerator, which all contain
        // "secret".
        EXPECT_EQ(std::string::npos, l.text.find("secret")) << l.text;
    }
}

// Worked case preferred_controller: controller 50 with bits 16 exists, but no controller of device
// 40 has access type 8, so the lookup with accType 8 fails with 259 and the db flag stays false.
INSTANTIATE_TEST_SUITE_P(
    MediaDescription, FailureTest,
    ::testing::Values(
        FailureCase {"no_row", [](MediaInfoDMTest&, DmRow& r) { r.volumeId = 0; }, nullptr, 259, true,
                     "Failed to get media information for volume [1001], due to error 100, string "},
        FailureCase {
            "procedure_error",
            [](MediaInfoDMTest&, DmRow&) {
                // Arms a failure for the statement that contains this text, with the given code
                // and message.
                zqArmFault("EXEC MMS2FillMediaInfoForDM", 1, 11, "disk image is malformed");
            },
            nullptr, 259, true,
            "Failed to get media information for volume [1001], due to error 11, string disk image is malformed"},
        FailureCase {"store_copy", [](MediaInfoDMTest&, DmRow& r) { r.sidbStoreId = 5; }, nullptr, 259, false,
                     "Failed to get the copy info for SIDBStoreid [5]. Error [259: MMMiscDB::getCopyInfoForStore"},
        FailureCase {"storage_policy",
                     [](MediaInfoDMTest& t, DmRow& r) {
                         r.sidbStoreId = 5;
                         // The store exists, so the copy lookup succeeds and the policy read is
                         // what fails.
                         static_cast<FailureTest&>(t).addStore(5, 80, 90, 128);
                         zqArmFault("FROM \"archGroup\" ", 1, 10, "disk I/O error");
                     },
                     nullptr, 259, false,
                     "Failed to get the StoragePolicy info for archGroupId[90]. Error [259: MMMiscDB::getSPInfo"},
        FailureCase {
            "device_of_mount_path", [](MediaInfoDMTest&, DmRow&) {}, "ma1", 259, false,
            "Failed to get device info for mountPath [12], due to error 259, string MMDeviceDB::getInfoByMountPath"},
        FailureCase {"override_question",
                     [](MediaInfoDMTest& t, DmRow&) {
                         static_cast<FailureTest&>(t).addDeviceOfMountPath(12, 40);
                         // The device exists, so the media agent route reaches the override
                         // question, which then fails in the database.
                         zqArmFault("ArMgrCoreMAOverride", 1, 5, "database is locked");
                     },
                     "ma1", 259, true,
                     "Error in determining if isCoreMAOverrideApplicable for client[ma1] libraryId[3] due to error "
                     "259, string ArMgrDBInterface::isCoreMAOverrideApplicable"},
        FailureCase {
            "accelerator_row",
            [](MediaInfoDMTest& t, DmRow&) {
                // The override sends the route to an accelerator that has no row.
                static_cast<FailureTest&>(t).addDeviceOfMountPath(12, 40);
                static_cast<FailureTest&>(t).addOverride(3, "ma1", 1, 0);
            },
            "ma1", 259, false,
            "Failed to retrieve username and password for mountpath ID[12] (MMGetStorageAcceleratorCredentials) "},
        FailureCase {"accelerator_controller",
                     [](MediaInfoDMTest& t, DmRow&) {
                         static_cast<FailureTest&>(t).addDeviceOfMountPath(12, 40);
                         static_cast<FailureTest&>(t).addOverride(3, "ma1", 1, 0);
                         // The accelerator names controller 99, which has no row.
                         static_cast<FailureTest&>(t).addAccelerator(12, "sauser", "sa-secret", 99);
                     },
                     "ma1", 259, false,
                     "Failed to get devctrl information for devctrlId [99], due to error 259, string "
                     "MMDeviceControllerDB::getInfo"},
        FailureCase {"controller_by_id", [](MediaInfoDMTest&, DmRow& r) { r.deviceControllerId = 98; }, nullptr, 259,
                     false, "Failed to get devctrl information for devctrlId [98], due to error 259"},
        FailureCase {"agent_client",
                     [](MediaInfoDMTest& t, DmRow&) { static_cast<FailureTest&>(t).addDeviceOfMountPath(12, 40); },
                     "ma1", 259, false,
                     "Failed to get client info for MA [ma1], due to error 259, string MMMiscDB::getClientInfo(name)"},
        FailureCase {"agent_controller",
                     [](MediaInfoDMTest& t, DmRow&) {
                         // ma1's client exists but has no controller for device 40.
                         static_cast<FailureTest&>(t).addDeviceOfMountPath(12, 40);
                         static_cast<FailureTest&>(t).addClient(70, "ma1");
                     },
                     "ma1", 259, false,
                     "Failed to get devctrl information for host [70, ma1], device [40], due to error 259, string "
                     "MMDeviceControllerDB::getInfoByHstAndDeviceId"},
        FailureCase {
            "preferred_controller",
            [](MediaInfoDMTest& t, DmRow&) { static_cast<FailureTest&>(t).addController(50, 7, 40, 16, "F0"); },
            nullptr, 259, false,
            "Failed to get preferred devctrl information for device [40], accType [8], due to error 259, string "
            "MMDeviceControllerDB::getDevCtrlInfoByAccessType"},
        FailureCase {
            "preferred_client",
            [](MediaInfoDMTest& t, DmRow&) {
                // Both controllers exist but client 7 does not, so looking up the preferred client
                // fails.
                static_cast<FailureTest&>(t).addController(50, 7, 40, 16, "F0");
                static_cast<FailureTest&>(t).addController(60, 7, 40, 8, "F");
            },
            nullptr, 259, false,
            "Failed to get preferred client info for MA [7], due to error 259, string MMMiscDB::getClientInfo"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(MediaInfoDMTest, FailedPeerReadContinuesWithTheClientName)
{
    DmRow r;
    r.mountPathTypeId = 5;
    r.mountPathAttributes = 64;
    addRow(r);
    addDeviceSetup();
    addPeer(12, 1, "p1");
    // Only the peer read fails. The description reports it and carries on.
    zqArmFault("MMMountPathClusterPeer", 1, 10, "disk I/O error");
    ZQMMDBMediaInfo facade;
    REL100MMMediaInfoForDM resp;
    MMOtherRetArgsForMediaInfo other;
    // The call still succeeds even though the error code is left at 259.
    ASSERT_EQ(0, run(facade, resp, other));
    EXPECT_STREQ("IP|16|7|hostA|12|F/MP/ZQ_MAGNETIC/V", resp.volumePath);
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "disk I/O error"));
    EXPECT_NE(std::string::npos,
              errorLines().find("Failed to get peer list for cluster mount path[12], due to error 259, string "
                                "MMMiscDB::getPeersInClusterForMountPathId"));
    EXPECT_NE(std::string::npos, errorLines().find("- continuing in non-load balanced mode for DM"));
    // Steps after the path still write their fields.
    EXPECT_EQ(1, resp.isInMediaGroup);
}

// ---------------------------------------------------------------- refused compositions

struct UnsafeCase {
    // The test name, taken from this field.
    const char* name;
    int omlVersion;
    int mountPathType;
    int attributes;
    std::string mountPathName;
    std::string volCClip;
    std::string preferredFolder;
    std::string preferredClient;
    std::vector<std::string> peers;
    // Non-empty values are accepted cases. A refusal keeps the caller's path and writes no key.
    std::string expected; // empty: refused with 103; else the path (accepted)
};

void PrintTo(const UnsafeCase& c, std::ostream* out) { *out << c.name; }

class UnsafeTest : public MediaInfoDMTest, public ::testing::WithParamInterface<UnsafeCase> { };

TEST_P(UnsafeTest, NamePartsThatWouldChangeWhatTheDataMoverReads)
{
    const UnsafeCase& c = GetParam();
    DmRow r;
    r.omlVersion = c.omlVersion;
    r.mountPathTypeId = c.mountPathType;
    r.mountPathAttributes = c.attributes;
    r.mountPathName = c.mountPathName;
    r.volCClip = c.volCClip;
    // A key is set so a refused call can be seen to hand out none.
    r.hwEncKey = "k";
    addRow(r);
    // The preferred client's name is the case's host part, used as the host whenever no peers
    // replace it.
    addClient(7, c.preferredClient);
    addController(50, 7, 40, 16, "F0");
    // Controller 60's folder is the case's folder part.
    addController(60, 7, 40, 8, c.preferredFolder);
    int order = 0;
    for (const std::string& peer : c.peers)
        addPeer(12, ++order, peer);

    ZQMMDBMediaInfo facade;
    REL100MMMediaInfoForDM resp;
    MMOtherRetArgsForMediaInfo other;
    const int rc = run(facade, resp, other);
    if (!c.expected.empty()) {
        ASSERT_EQ(0, rc) << facade.m_errorString;
        EXPECT_EQ(c.expected, resp.volumePath);
        return;
    }
    // A refused composition is not a database error, so m_bDBError stays false.
    EXPECT_EQ(-1, rc);
    EXPECT_EQ(103, facade.getErrorCode());
    EXPECT_FALSE(facade.m_bDBError);
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "Refused to compose the path of volume [1001]"))
        << facade.m_errorString;
    EXPECT_STREQ(kUnwritten, resp.volumePath);
    EXPECT_EQ(nullptr, resp.hwEncKey);
    EXPECT_NE(std::string::npos, errorLines().find("Refused to compose the path of volume [1001]"));
}

// too_long_folder is 250 characters plus 14 for "/ZQ_MAGNETIC/V", 264 in all, which is over 255
// and refused. longest_folder's 241 + 14 = 255 is accepted. unsafe_peer_that_does_not_fit is
// accepted because the peer that is not used is never checked.
INSTANTIATE_TEST_SUITE_P(
    MediaDescription, UnsafeTest,
    ::testing::Values(
        UnsafeCase {"parent_in_folder_name", 2, 0, 0, "MP", "..", "F", "hostA", {}, ""},
        UnsafeCase {"parent_inside_folder_name", 2, 0, 0, "MP", "a/../../b", "F", "hostA", {}, ""},
        UnsafeCase {"parent_in_mount_path", 2, 3, 0, "C:\\mp\\..\\other", "V", "F", "hostA", {}, ""},
        UnsafeCase {"parent_in_v1_mount_path", 1, 0, 0, "/mp/..", "V", "F", "hostA", {}, ""},
        UnsafeCase {"parent_in_controller_folder", 2, 5, 0, "MP", "V", "/x/..", "hostA", {}, ""},
        UnsafeCase {"pipe_in_host", 2, 5, 0, "MP", "V", "F", "host|evil", {}, ""},
        UnsafeCase {"hashes_in_host", 2, 5, 0, "MP", "V", "F", "a##b", {}, ""},
        UnsafeCase {"pipe_in_folder_name", 2, 5, 0, "MP", "V|1", "F", "hostA", {}, ""},
        UnsafeCase {"pipe_in_mount_path", 2, 4, 0, "M|P", "V", "F", "hostA", {}, ""},
        UnsafeCase {"hashes_in_peer", 2, 5, 64, "MP", "V", "F", "hostA", {"p1", "p##2"}, ""},
        UnsafeCase {"pipe_in_peer", 2, 5, 64, "MP", "V", "F", "hostA", {"p|1"}, ""},
        UnsafeCase {"hash_ends_peer", 2, 5, 64, "MP", "V", "F", "hostA", {"p1#"}, ""},
        UnsafeCase {"too_long_folder", 2, 0, 0, std::string(250, 'm'), "V", "F", "hostA", {}, ""},
        UnsafeCase {"too_long_device_text", 2, 5, 0, std::string(240, 'm'), "V", "F", "hostA", {}, ""},
        // Accepted: dots that are not a parent folder, delimiters outside a device text,
        // a host list that only a client name fills when the peers are not used.
        UnsafeCase {"dots_in_names", 2, 0, 0, "/mp/..a/b..", "V.1", "F", "hostA", {}, "/mp/..a/b../ZQ_MAGNETIC/V.1"},
        UnsafeCase {"pipe_in_plain_folder", 2, 0, 0, "M|P", "V##", "F", "hostA", {}, "M|P/ZQ_MAGNETIC/V##"},
        UnsafeCase {"longest_folder",
                    2,
                    0,
                    0,
                    std::string(241, 'm'),
                    "V",
                    "F",
                    "hostA",
                    {},
                    std::string(241, 'm') + "/ZQ_MAGNETIC/V"},
        UnsafeCase {"unsafe_peer_that_does_not_fit",
                    2,
                    5,
                    64,
                    "MP",
                    "V",
                    "F",
                    "hostA",
                    {"p1", kLong + "|"},
                    "IP|16|7|p1##|12|F/MP/ZQ_MAGNETIC/V"}),
    [](const ::testing::TestParamInfo<UnsafeCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- hardware key and release

TEST_F(MediaInfoDMTest, HardwareKeyArrivesWholeAndIsReleasedSafely)
{
    DmRow r;
    // 114 characters, checked to arrive without being cut.
    r.hwEncKey = std::string(114, 'K');
    addRow(r);
    DmRow empty;
    empty.volumeId = 1002;
    empty.mediaID = 22; // the key is the medium's
    empty.sideId = 32;
    addRow(empty);

    // One facade serves every call so that keys from successive calls meet on the same response.
    ZQMMDBMediaInfo facade;
    MMOtherRetArgsForMediaInfo other;
    {
        REL100MMMediaInfoForDM resp;
        ASSERT_EQ(0, run(facade, resp, other));
        ASSERT_NE(nullptr, resp.hwEncKey);
        EXPECT_EQ(std::string(114, 'K'), resp.hwEncKey);

        // An empty key leaves the response's key as it was.
        char* held = resp.hwEncKey;
        ASSERT_EQ(0, run(facade, resp, other, nullptr, 1002));
        EXPECT_EQ(held, resp.hwEncKey);

        // A new key replaces (and frees) the one the response held.
        ASSERT_EQ(0, run(facade, resp, other));
        ASSERT_NE(nullptr, resp.hwEncKey);

        // Release frees the key, sets it to null and zeroes the password field.
        resp.release();
        EXPECT_EQ(nullptr, resp.hwEncKey);
        for (char ch : resp.mountPathPassword)
            ASSERT_EQ('\0', ch);
        resp.release(); // twice: harmless
        EXPECT_EQ(nullptr, resp.hwEncKey);
    } // the destructor releases again

    // Release after a failed call, and twice.
    REL100MMMediaInfoForDM failed;
    // Volume 4711 has no row, so the call fails before any key is written.
    EXPECT_EQ(-1, run(facade, failed, other, nullptr, 4711));
    failed.release();
    failed.release();
    EXPECT_EQ(nullptr, failed.hwEncKey);
}

TEST_F(MediaInfoDMTest, SecretsNeverReachTheLog)
{
    DmRow r;
    r.mountPathTypeId = 5;
    r.mountPathAttributes = 64;
    r.password = "mp-secret";
    r.hwEncKey = "hw-secret-key";
    addRow(r);
    addDeviceSetup(16);
    addClient(70, "ma1");
    addController(52, 71, 40, 128, "F2", "c52user", "c52-secret");
    addAccelerator(12, "sauser", "sa-secret", 52);
    addOverride(3, "ma1", 1, 0);
    // The peer makes the description write trace lines, so the secret check below has lines to
    // scan.
    addPeer(12, 1, "p1");

    ZQMMDBMediaInfo facade;
    REL100MMMediaInfoForDM resp;
    MMOtherRetArgsForMediaInfo other;
    ASSERT_EQ(0, run(facade, resp, other, "ma1")) << facade.m_errorString;
    // The accelerator's password is handed out in the response but must appear in no log line.
    EXPECT_STREQ("sa-secret", resp.mountPathPassword);
    EXPECT_FALSE(log.lines().empty()); // the peer traces were written
    for (const RecordedLogLine& l : log.lines())
        EXPECT_EQ(std::string::npos, l.text.find("secret")) << l.text;
}

// ---------------------------------------------------------------- the override question

TEST_F(MediaInfoDMTest, OverrideQuestionAnswersFromTheDatabase)
{
    // Two stored answers for library 3: ma1 is applicable and not core, ma2 is applicable and
    // core.
    addOverride(3, "ma1", 1, 0);
    addOverride(3, "ma2", 1, 1);
    struct Case {
        int library;
        const char* name;
        int rc;
        // Each case gives the library, the client name, the expected return code and both answers.
        bool applicable, coreMA;
    } cases[] = {{3, "ma1", 0, true, false},
                 {3, "MA2", 0, true, true},
                 {4, "ma1", 0, false, false},
                 {3, "other", 0, false, false},
                 {3, "ma1' OR '1'='1", 0, false, false},
                 {3, nullptr, -1, false, false}};
    // MA2 finds ma2's row, so names are matched without regard to case. A quoted OR text finds no
    // row. A null name returns -1 with code 103.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        ArMgrDBInterface archiveManager;
        // Both answers start as true, so a false result proves it was written.
        bool applicable = true, coreMA = true;
        EXPECT_EQ(c.rc, archiveManager.isCoreMAOverrideApplicable(0, 0, c.library, applicable, coreMA, c.name));
        EXPECT_EQ(c.applicable, applicable);
        EXPECT_EQ(c.coreMA, coreMA);
        EXPECT_EQ(c.rc == 0 ? 0 : 103, archiveManager.getErrorCode());
    }
}

// ---------------------------------------------------------------- every failure seen

TEST_F(MediaInfoDMTest, EveryFailureOfEachRouteIsSeen)
{
    // A folder with the store's block size and a hardware key; a device over
    // IP with the cluster's peers and no media agent; a media agent's own
    // controller, then a storage accelerator's.
    const std::vector<Route> picked =
        routes({"a folder with the store's block size and a key", "a device over IP with the cluster's peers",
                "a media agent's own controller", "a storage accelerator"});
    for (const Route& route : picked) {
        SCOPED_TRACE(route.name);
        // Statements left out of the sweep's demand that a failure be reported.
        ZqReadSweepOptions withoutPeers;
        // Without its peers the path goes to the preferred host alone.
        withoutPeers.goesOnPast = [](const std::string& statement) {
            return statement.find("MMMountPathClusterPeer") != std::string::npos;
        };
        // Fills the rows through route.fill, makes each statement and allocation fail in turn, and
        // compares what each run reports. It returns how many statements the route executed.
        const int statements = zqSweepRead(
            db, route.fill,
            [&] {
                ZQMMDBMediaInfo facade;
                REL100MMMediaInfoForDM resp;
                MMOtherRetArgsForMediaInfo other;
                ZqReadSeen seen;
                // Records the return code and the facade's error state.
                seen.take(run(facade, resp, other, route.mediaAgent), facade);
                // Joins the fields a caller would read, with "-" for a missing key, so that a
                // failure changing any of them is visible.
                seen.answer = std::string(resp.volumePath) + " " + resp.mountPathUserName + " " +
                    std::to_string(resp.siBlockSizeKB) + " " + (resp.hwEncKey ? resp.hwEncKey : "-") + " " +
                    std::to_string(other.sidbStoreId);
                return seen;
            },
            withoutPeers);
        // Every picked route executes more than three statements.
        EXPECT_GT(statements, 3);
    }
}

// Each route that succeeds leaves the error holder whole: clean on a new
// facade, and an earlier failure as it was on a used one (the description
// does not clear the holder when it starts).
TEST_F(MediaInfoDMTest, SuccessesLeaveTheHolderWhole)
{
    for (const Route& route : routes()) {
        SCOPED_TRACE(route.name);
        // Each route starts from empty tables, so rows from the previous route cannot answer its
        // reads.
        for (const char* table :
             {"APP_KelVane", "MMExportLocation", "MMMedia", "MMMediaSide", "MMMountPath", "MMMountPathToStorageDevice",
              "MMDataPath", "MMVolume", "APP_Client", "MMDevice", "MMDeviceController", "MMMountPathClusterPeer",
              "ArMgrCoreMAOverride", "archGroup", "archGroupCopy", "MMStorageAccelerator"})
            db->exec(std::string("DELETE FROM ") + table);
        route.fill();
        // Copied so that the lambda captures the name by value.
        const char* agent = route.mediaAgent;
        // Runs the route once on a new facade and once on a used one, expects return code 0, and
        // checks the error holder after each.
        zqExpectWholeAfterSuccesses<ZQMMDBMediaInfo>({{route.name,
                                                       [this, agent](ZQMMDBMediaInfo& facade) {
                                                           REL100MMMediaInfoForDM resp;
                                                           MMOtherRetArgsForMediaInfo other;
                                                           return run(facade, resp, other, agent);
                                                       },
                                                       0}},
                                                     db.get());
    }
}

} // namespace
