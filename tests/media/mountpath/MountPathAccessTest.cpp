// Mount path access for a data mover (ZQMMDBMountPath::getMountPathInfo2)
// over a real database: the deployment domain of the ids, the volume's
// current mount path, the fields by mount path type, the choice of a device
// controller, the host-side path with its separator, the refused
// compositions, every failure exit, and the release.
#include "MountPathWorld.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBMountPath.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace mountpath_test;

// Turns a null text into "<null>" so a missing field can be compared with EXPECT_EQ against a
// literal without reading through a null pointer.
std::string text(const char* t) { return t ? t : "<null>"; }

// Each test changes only the mount path type, the controllers or the settings on top of the rows
// that SetUp builds, and every call goes through the one facade member.
class MountPathAccess : public MountPathDbTest {
protected:
    // Library 4 (disk); mount path 9, of type 0 unless a test changes it,
    // on device 80; Unix host 12, Windows host 13.
    void SetUp() override
    {
        // The base fixture's setup runs before this fixture adds any rows of its own.
        MountPathDbTest::SetUp();
        addLibrary(4, 3);
        MountPathSpec m;
        m.id = 9;
        m.libraryId = 4;
        m.name = "MP01";
        addMountPath(m);
        // Device 80 is linked to mount path 9, so the device types report 80 as foreignAgentId and
        // look up their controllers by device 80.
        addDevice(80, 9);
        // The separator of a composed path follows the host's operating system: "/" for host 12
        // and "\" for host 13, as SeparatorRule and ControllerChoiceWithoutAHost expect.
        addClient(12, "Unix");
        addClient(13, "Windows");
    }

    // Writes the type straight into MMMountPath, so the next call reads it. Both values pass
    // through n(), so only integers reach the SQL.
    void setType(int mountPathId, int type)
    {
        db->exec("UPDATE MMMountPath SET MountPathTypeId = " + n(type) + " WHERE MountPathId = " + n(mountPathId));
    }

    // Clears the captured log first, so logged() and anyLineHolds() see only the lines written by
    // this one call.
    int call(MMGetMountPathInfoReq2& req, MMGetMountPathInfoResp2& resp)
    {
        log.clear();
        return facade.getMountPathInfo2(req, resp);
    }

    ZQMMDBMountPath facade;
};

// ---------------------------------------------------------------- device access

TEST_F(MountPathAccess, SeparatorRule)
{
    // Type 2 is a device type, so the answer's path is composed from the controller's folder and
    // the mount path name, and the user and password come from the controller.
    setType(9, 2);
    struct Case {
        const char* folder;
        int client;
        const char* path;
    };
    // A final separator of either kind already on the folder is kept and no second one is added,
    // whatever the host. For example, "E:\Dev1\" on Unix host 12 gives "E:\Dev1\MP01" and
    // "/mnt/dev1/" on Windows host 13 gives "/mnt/dev1/MP01". An empty folder gives the host's
    // separator followed by the name.
    const std::vector<Case> cases = {
        {"/mnt/dev1", 12, "/mnt/dev1/MP01"},
        {"E:\\Dev1", 13, "E:\\Dev1\\MP01"},
        {"E:\\Dev1\\", 12, "E:\\Dev1\\MP01"},
        {"E:\\Dev1\\", 13, "E:\\Dev1\\MP01"},
        {"/mnt/dev1/", 13, "/mnt/dev1/MP01"},
        {"", 12, "/MP01"},
        {"", 13, "\\MP01"},
    };
    int controllerId = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " on " + std::to_string(c.client));
        // Empties the controller table so only this case's controller can be found for device 80.
        db->exec("DELETE FROM MMDeviceController");
        addController(controllerId++, 80, c.client, 1, 1, c.folder, "dev-user", "dev-secret");
        MMGetMountPathInfoReq2 req;
        req.mountPathId = 9;
        // When a host is named, that host's controller is used and the host's own separator is
        // applied.
        req.clientId = c.client;
        MMGetMountPathInfoResp2 resp;
        ASSERT_EQ(0, call(req, resp)) << facade.m_errorString;
        EXPECT_EQ(c.path, text(resp.mountPathInfo.mountPathName));
        EXPECT_EQ("dev-user", text(resp.mountPathInfo.userName));
        EXPECT_EQ("dev-secret", text(resp.mountPathInfo.userPassword));
        // For a device type, foreignAgentId is the device id, not the controller id.
        EXPECT_EQ(80, resp.mountPathInfo.foreignAgentId);
        EXPECT_EQ(2, resp.mountPathInfo.mountPathType);
        // A host that the caller names is left unchanged in the request.
        EXPECT_EQ(c.client, req.clientId);
        // The controller's password is handed back in the answer but must never appear in any log
        // line.
        EXPECT_FALSE(anyLineHolds("dev-secret"));
        // Released on every pass, so the texts of one case are not carried into the next.
        facade.freeMountPathInfoResp2(resp);
    }
}

TEST_F(MountPathAccess, ControllerChoiceWithoutAHost)
{
    // Type 5 is also a device type, so with no host named the facade must pick a controller
    // itself.
    setType(9, 5);
    struct Controller {
        int clientId, enabled, accessible;
    };
    struct Case {
        const char* what;
        std::vector<Controller> controllers;
        int chosenClient; // 0: none chosen
    };
    // A controller counts only when enabled and accessible are both exactly 1, and the first such
    // one in id order wins. In the first case, 10 is not accessible, 11 is not enabled, and 12 is
    // chosen before 13. Hosts 10 and 11 have no client rows, which does no harm because they are
    // never chosen.
    const std::vector<Case> cases = {
        {"the first enabled and accessible", {{10, 1, 0}, {11, 0, 1}, {12, 1, 1}, {13, 1, 1}}, 12},
        {"only one", {{13, 1, 1}}, 13},
        {"flags other than 1 do not count", {{10, 2, 1}, {11, 1, 2}, {13, 1, 1}}, 13},
        {"none enabled and accessible", {{10, 1, 0}, {11, 0, 1}}, 0},
        {"no controller", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db->exec("DELETE FROM MMDeviceController");
        int id = 1;
        // Each controller gets ids 1, 2, … in list order, and its folder, user and password carry
        // its host number ("/f12", "u12", "p12"). That lets the response show which controller was
        // chosen.
        for (const Controller& k : c.controllers)
            addController(id++, 80, k.clientId, k.enabled, k.accessible, "/f" + n(k.clientId), "u" + n(k.clientId),
                          "p" + n(k.clientId));
        // An earlier error is planted so the test shows that the failure branch overwrites it with
        // its own code.
        facade.setError(4711, "earlier error");
        MMGetMountPathInfoReq2 req;
        // clientId stays 0, meaning no host; on success the facade writes the chosen host back
        // into the request.
        req.mountPathId = 9;
        MMGetMountPathInfoResp2 resp;
        if (c.chosenClient) {
            ASSERT_EQ(0, call(req, resp)) << facade.m_errorString;
            EXPECT_EQ(c.chosenClient, req.clientId);
            // Host 12 is Unix and host 13 Windows, so the expected path is "/f12/MP01" or
            // "/f13\MP01".
            const std::string sep = c.chosenClient == 12 ? "/" : "\\";
            EXPECT_EQ("/f" + n(c.chosenClient) + sep + "MP01", text(resp.mountPathInfo.mountPathName));
            EXPECT_EQ("u" + n(c.chosenClient), text(resp.mountPathInfo.userName));
            EXPECT_EQ("p" + n(c.chosenClient), text(resp.mountPathInfo.userPassword));
        } else {
            EXPECT_EQ(-1, call(req, resp));
            // When no controller qualifies, the request's host stays 0.
            EXPECT_EQ(0, req.clientId);
            EXPECT_TRUE(logged("Unable to find enabled, accessible device controller . for Device 80 "));
            // A record the call needs was not found.
            EXPECT_EQ(261, facade.getErrorCode());
            // A missing controller is reported as a not-found record, not as a database error.
            EXPECT_FALSE(facade.m_bDBError);
            EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "device controller of device [80]"))
                << facade.m_errorString;
        }
        facade.freeMountPathInfoResp2(resp);
    }
}

TEST_F(MountPathAccess, ComposedPathsRefuseUnsafeParts)
{
    // Type 2 composes folder and name, which is where the refusal applies.
    setType(9, 2);
    struct Case {
        const char* folder;
        const char* name;
        const char* part;
    };
    // A folder or name is refused when it holds "|", "##" or a ".." path segment, with either
    // separator. For example, "x/../../y" holds ".." segments and "E:\Dev1\.." ends in one. The
    // error text names which part was refused.
    const std::vector<Case> cases = {
        {"/mnt/a|b", "MP01", "device controller folder"},    {"/mnt/a##b", "MP01", "device controller folder"},
        {"/mnt/../etc", "MP01", "device controller folder"}, {"E:\\Dev1\\..", "MP01", "device controller folder"},
        {"/mnt/dev1", "MP|01", "mount path name"},           {"/mnt/dev1", "..", "mount path name"},
        {"/mnt/dev1", "x/../../y", "mount path name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
        db->exec("DELETE FROM MMDeviceController");
        addController(1, 80, 12, 1, 1, c.folder);
        // lit() turns the name into a quoted SQL literal, so names holding "|" or "\" are stored
        // as given.
        db->exec("UPDATE MMMountPath SET MountPathName = " + ZqTestDatabase::lit(c.name) + " WHERE MountPathId = 9");
        MMGetMountPathInfoReq2 req;
        req.mountPathId = 9;
        req.clientId = 12;
        MMGetMountPathInfoResp2 resp;
        EXPECT_EQ(-1, call(req, resp));
        EXPECT_EQ(MM_MOUNTPATH_ERR_UNSAFE_TEXT, facade.getErrorCode());
        EXPECT_NE(nullptr, std::strstr(facade.m_errorString, c.part));
        EXPECT_FALSE(facade.m_bDBError);
        // The refusal comes before any text is placed, so both the path and the password stay
        // null.
        EXPECT_EQ(nullptr, resp.mountPathInfo.mountPathName);
        EXPECT_EQ(nullptr, resp.mountPathInfo.userPassword);
        EXPECT_TRUE(logged("cannot be handed to a data mover"));
        facade.freeMountPathInfoResp2(resp);
    }
}

// ---------------------------------------------------------------- fields by type

TEST_F(MountPathAccess, FieldsByMountPathType)
{
    // Type 1 reports the Centera id 70 as foreignAgentId, and the device types report device 80.
    addCentera(70, 9); // also links device id 70; the device itself is 80
    addController(1, 80, 12, 1, 1, "/mnt/dev1", "dev-user", "dev-secret");
    // Type 0 hands the stored name back unchanged, so the name is reset to a plain "MP01" that is
    // easy to compare.
    db->exec("UPDATE MMMountPath SET MountPathName = 'MP01' WHERE MountPathId = 9");
    struct Case {
        int type;
        const char* path;
        const char* user;
        int foreignAgentId;
    };
    // Types 0 and 1 give the mount path's own name and user. Types 3 and 8 give no texts and leave
    // foreignAgentId at the caller's -7. Type 6 composes "/mnt/dev1/MP01" from host 12's
    // controller and takes that controller's user.
    const std::vector<Case> cases = {
        {0, "MP01", "mpuser", -7},
        {1, "MP01", "mpuser", 70},
        {3, nullptr, nullptr, -7},
        {8, nullptr, nullptr, -7},
        {6, "/mnt/dev1/MP01", "dev-user", 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        setType(9, c.type);
        MMGetMountPathInfoReq2 req;
        req.mountPathId = 9;
        req.clientId = 12;
        MMGetMountPathInfoResp2 resp;
        resp.mountPathInfo.foreignAgentId = -7; // the caller's value where nothing is written
        ASSERT_EQ(0, call(req, resp)) << facade.m_errorString;
        const MMSMountpathInfo& e = resp.mountPathInfo;
        EXPECT_EQ(c.path ? c.path : "<null>", text(e.mountPathName));
        EXPECT_EQ(c.user ? c.user : "<null>", text(e.userName));
        EXPECT_EQ(c.foreignAgentId, e.foreignAgentId);
        EXPECT_EQ(9, e.mountPathId);
        EXPECT_EQ(4, e.libraryId);
        EXPECT_EQ(mediaOf(9), e.mediaId);
        EXPECT_EQ(sideOf(9), e.mediaSideId);
        EXPECT_EQ(1, e.flags);
        // Only the low 32 bits of the side's space are reported: 4294967301 is 2^32 + 5, so
        // availSpace is 5.
        EXPECT_EQ(5, e.availSpace);
        // The reader limits are always -1 here. Only the writer limit comes from
        // MaxConcurrentWriters, which the default mount path has as 5.
        EXPECT_EQ(-1, e.numReaders);
        EXPECT_EQ(3, e.numWriters);
        EXPECT_EQ(-1, e.maxReaders);
        EXPECT_EQ(5, e.maxWriters);
        EXPECT_EQ(-1, e.maxReadersAndWriters);
        EXPECT_EQ(100, e.spaceReservedMB);
        EXPECT_EQ(200, e.maxDataToWriteMB);
        EXPECT_EQ(0x40, e.attribute);
        EXPECT_EQ(c.type, e.mountPathType);
        EXPECT_EQ(0, e.sizeOfValidData);
        EXPECT_FALSE(anyLineHolds("secret"));
        // Releasing sets each text back to null, so the second release that follows finds nothing
        // and must do no harm.
        facade.freeMountPathInfoResp2(resp);
        EXPECT_EQ(nullptr, resp.mountPathInfo.mountPathName);
        EXPECT_EQ(nullptr, resp.mountPathInfo.userName);
        EXPECT_EQ(nullptr, resp.mountPathInfo.userPassword);
        facade.freeMountPathInfoResp2(resp);
    }
}

TEST_F(MountPathAccess, WriterLimits)
{
    // -1 means the media type's default (kTypeMaxWriters) is used. Both 0 and 7 are passed through
    // as they are, so 0 is not treated as "no limit".
    for (int maxWriters : {-1, 0, 7}) {
        SCOPED_TRACE(maxWriters);
        // The statement has no WHERE clause, but mount path 9 is the only one in this test.
        db->exec("UPDATE MMMountPath SET MaxConcurrentWriters = " + n(maxWriters));
        MMGetMountPathInfoReq2 req;
        req.mountPathId = 9;
        // No host is named. The fixture's mount path is type 0, so no controller is needed.
        MMGetMountPathInfoResp2 resp;
        ASSERT_EQ(0, call(req, resp));
        EXPECT_EQ(maxWriters == -1 ? kTypeMaxWriters : maxWriters, resp.mountPathInfo.maxWriters);
        EXPECT_EQ(-1, resp.mountPathInfo.maxReaders);
        EXPECT_EQ(-1, resp.mountPathInfo.maxReadersAndWriters);
        facade.freeMountPathInfoResp2(resp);
    }
}

// ---------------------------------------------------------------- ids and domains

TEST_F(MountPathAccess, DeploymentDomainOfTheIds)
{
    // Mount path 15 is known as 501 in deployment domain 7; volume 30 (on
    // mount path 15) as 601 there.
    MountPathSpec m;
    m.id = 15;
    m.libraryId = 4;
    m.name = "MP15";
    m.origId = 501;
    m.origKelVane = 7;
    addMountPath(m);
    addKelVane(7, "GUID-7");
    addVolume(30, 15, 15, 601, 7);
    // The setting is 0, so no transformation can move volume 30 off mount path 15 while the ids
    // are resolved.
    setConfig("MMS2_CONFIG_SILO_TRANSFORM_VOL_MOUNTPATH", 0);

    struct Case {
        const char* what;
        const char* guid;
        int mountPathId, volumeId;
        int expectedMountPath;
        int holderCode;    // what the error holder has after success
        const char* trace; // null: no KelVane trace
    };
    // A known GUID maps the foreign ids 501 and 601 back to mount path 15 and volume 30. When a
    // volume is given, its mount path is used. An unknown GUID logs its failure and leaves 259 in
    // the error holder, yet the call still succeeds and treats id 9 as local.
    const std::vector<Case> cases = {
        {"local id, no GUID", nullptr, 9, 0, 9, 0, nullptr},
        {"foreign mount path id", "GUID-7", 501, 0, 15, 0, "Using ID [7] for KelVane GUID [GUID-7]."},
        {"foreign volume id", "GUID-7", 0, 601, 15, 0, "Using ID [7] for KelVane GUID [GUID-7]."},
        {"volume decides over mount path", "GUID-7", 501, 601, 15, 0, nullptr},
        {"unknown GUID resolves locally", "GUID-X", 9, 0, 9, 259, "Using ID [2] for KelVane GUID [GUID-X]."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh facade per case, so the error holder starts empty and holderCode shows only what
        // this call left behind.
        ZQMMDBMountPath f;
        // The GUID is kept in a std::string so the request can be given a writable char* into it
        // for the whole call.
        std::string guid = c.guid ? c.guid : "";
        MMGetMountPathInfoReq2 req;
        req.kelVaneGUID = c.guid ? &guid[0] : nullptr;
        req.mountPathId = c.mountPathId;
        req.volumeId = c.volumeId;
        MMGetMountPathInfoResp2 resp;
        log.clear();
        ASSERT_EQ(0, f.getMountPathInfo2(req, resp)) << f.m_errorString;
        EXPECT_EQ(c.expectedMountPath, resp.mountPathInfo.mountPathId);
        EXPECT_EQ(c.holderCode, f.getErrorCode());
        if (c.trace) {
            EXPECT_TRUE(logged(c.trace));
        }
        // Without a GUID, no KelVane lookup is logged at all.
        if (!c.guid) {
            EXPECT_FALSE(logged("KelVane"));
        }
        if (c.holderCode) {
            EXPECT_TRUE(logged("Failed to get KelVane information for GUID [GUID-X] due to error [259, "));
        }
        f.freeMountPathInfoResp2(resp);
    }
}

TEST_F(MountPathAccess, VolumeMountPathWithAndWithoutTransformation)
{
    // Volume 30 is on mount path 9 of library 4; mount path 16 of the same
    // library has more space.
    MountPathSpec m;
    m.id = 16;
    m.libraryId = 4;
    m.name = "MP16";
    m.availSpace = 5000000000LL; // mount path 9 has 4294967301
    addMountPath(m);
    // Volume 30 starts on mount path 9, the current mount path recorded in MMVolume.
    addVolume(30, 9, 9);

    // Value 0: the volume's current mount path, no transformation.
    setConfig("MMS2_CONFIG_SILO_TRANSFORM_VOL_MOUNTPATH", 0);
    MMGetMountPathInfoReq2 req;
    req.volumeId = 30;
    MMGetMountPathInfoResp2 resp;
    ASSERT_EQ(0, call(req, resp)) << facade.m_errorString;
    EXPECT_EQ(9, resp.mountPathInfo.mountPathId);
    EXPECT_TRUE(logged("Not performing transform MountPath for Volume [30], so use MP [9]."));
    // With the setting at 0, the volume row is left as it was.
    EXPECT_EQ(9, db->queryInt("SELECT CurrMountPathId FROM MMVolume WHERE VolumeId = 30"));
    facade.freeMountPathInfoResp2(resp);

    // A read of the setting that fails counts as 1: the transformation runs.
    db->exec("DELETE FROM MMConfigs");
    // The transformation compares free space: mount path 16 (5000000000) has more than 9
    // (4294967301), so the volume moves and CurrMountPathId is rewritten to 16.
    ASSERT_EQ(0, call(req, resp)) << facade.m_errorString;
    EXPECT_EQ(16, resp.mountPathInfo.mountPathId);
    EXPECT_EQ("MP16", text(resp.mountPathInfo.mountPathName));
    // The sizes in the line (70 and 60) are the volume's own physical and logical sizes.
    EXPECT_TRUE(logged("Volume [30] - PhysSizeMB [70], LogicalSizeMB [60], OldCurrMPId [9], Use NewCurrMPId [16], "
                       "FreeSpaceMB [5000000000]."));
    EXPECT_EQ(16, db->queryInt("SELECT CurrMountPathId FROM MMVolume WHERE VolumeId = 30"));
    facade.freeMountPathInfoResp2(resp);

    // The current mount path stays when it has as much space.
    db->exec("UPDATE MMMediaSide SET sideCounter4 = 5000000000 WHERE MediaSideId = " + n(sideOf(9)));
    // The earlier call moved the volume to 16, so it is put back on 9 before the tie is tried.
    db->exec("UPDATE MMVolume SET CurrMountPathId = 9 WHERE VolumeId = 30");
    setConfig("MMS2_CONFIG_SILO_TRANSFORM_VOL_MOUNTPATH", 1);
    ASSERT_EQ(0, call(req, resp));
    EXPECT_EQ(9, resp.mountPathInfo.mountPathId);
    facade.freeMountPathInfoResp2(resp);
}

// ---------------------------------------------------------------- failure exits

TEST_F(MountPathAccess, FailureExits)
{
    // Mount path 9 on device 80 (type 2), reached by Unix host 12; volume 30
    // on it; mount path 17 of type 1 without a Centera row, with more space
    // (the transformation moves the volume there).
    setType(9, 2);
    addController(1, 80, 12, 1, 1, "/mnt/dev1");
    addVolume(30, 9, 9);
    // Mount path 17 has more space than 9, so with the transformation on, volume 30 is moved to
    // it. As type 1 without a Centera row, it lets the Centera lookup fail.
    MountPathSpec centera;
    centera.id = 17;
    centera.libraryId = 4;
    centera.type = 1;
    centera.availSpace = 5000000000LL;
    addMountPath(centera);

    struct Case {
        const char* what;
        int mountPathId, volumeId, clientId;
        const char* pattern; // fault armed on the nth matching statement, or null
        int nth;
        const char* line;
        int code; // error holder afterwards (4711: left as it was)
        int clientIdAfter;
    };
    // Each case fails one exit, either through a missing row or through a fault on the nth
    // matching statement. "controller of the host" names host 7, which has no controller, so 7
    // stays in the request. "controller list" names no host, so its stored procedure runs and the
    // request keeps 0. In that line, Err[5] is the code armed with the fault.
    const std::vector<Case> cases = {
        {"volume", 0, 31, 12, nullptr, 1, "Failed to get info for volume [31], CCId [2]due to error [259, ", 259, 12},
        {"transformation", 0, 30, 12, "UPDATE \"MMVolume\"", 1,
         "Failed to check and set MP Id for volume [30] for volume space PhysSizeMB [70], LogSizeMB [60], oldMPId "
         "[9]. due to error [259, ",
         259, 12},
        {"mount path of the volume", 0, 30, 12, "FROM \"MMMountPath\" WHERE MountPathId", 2,
         "Failed to Get Info for Mount Path for Id [", 259, 12},
        {"mount path", 77, 0, 12, nullptr, 1, "Failed to Get Info for Mount Path for MP[77], CCId [2] due to error 259",
         259, 12},
        {"medium", 9, 0, 12, "FROM \"MMMedia\"", 1,
         "Failed to Get Info for Mount Path 9. Unable to retrieve Library Info from Media table due to error 259", 259,
         12},
        {"library", 9, 0, 12, "FROM \"MMLibrary\"", 1, "Failed to Get library Info for Library[4], Mount Path 9.", 259,
         12},
        {"media side", 9, 0, 12, "FROM \"MMMediaSide\"", 1,
         "Failed to Get Info for Mount Path 9. Unable to retrieve Media Side Info from MediaSide table", 259, 12},
        {"Centera row", 17, 0, 12, nullptr, 1, "Failed to Get Centera Info for Mount Path [17], due to error 259", 259,
         12},
        {"device", 9, 0, 12, "FROM \"MMDevice\"", 1, "Failed to Get device Info for Mount Path [9], due to error 259",
         259, 12},
        {"controller of the host", 9, 0, 7, nullptr, 1,
         "Failed to Get deviceCtrl Info for Client[7], deviceId [80], Mount Path [9], due to error 259", 259, 7},
        {"controller list", 9, 0, 0, "EXEC MMS2GetListOfAccessibleDeviceControllersByDeviceId", 1,
         "Failed to execute stored procedure for device controllers of device [80] Err[5]", 259, 0},
        {"client", 9, 0, 12, "FROM \"APP_Client\"", 1, "Failed to get APP_Client info for host id = 12 : 259:", 259,
         12},
        {"operating system", 9, 0, 12, "FROM \"simOperatingSystem\"", 1,
         "Failed to get SIM info for clientId = 12 due to error [259:", 259, 12},
    };
    // The transformation is turned on, so the volume cases run through its MMVolume update.
    setConfig("MMS2_CONFIG_SILO_TRANSFORM_VOL_MOUNTPATH", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQMMDBMountPath f;
        // Every case expects 259 afterwards, which shows that each exit overwrites the planted
        // 4711 with its own code.
        f.setError(4711, "earlier error");
        if (c.pattern)
            zqArmFault(c.pattern, c.nth, 5, "disk I/O error");
        MMGetMountPathInfoReq2 req;
        req.mountPathId = c.mountPathId;
        req.volumeId = c.volumeId;
        req.clientId = c.clientId;
        MMGetMountPathInfoResp2 resp;
        log.clear();
        EXPECT_EQ(-1, f.getMountPathInfo2(req, resp));
        EXPECT_EQ(c.code, f.getErrorCode());
        EXPECT_EQ(c.clientIdAfter, req.clientId);
        // On a mismatch, the last log line is printed to show which exit was taken.
        EXPECT_TRUE(logged(c.line)) << (log.lines().empty() ? "" : log.lines().back().text);
        EXPECT_FALSE(anyLineHolds("secret"));
        // After a failure the response must survive two releases in a row.
        f.freeMountPathInfoResp2(resp);
        f.freeMountPathInfoResp2(resp);
        // Faults are cleared so the next case starts without any armed fault.
        zqDbClearFaults();
    }

    // The media type read for the type's default writers.
    db->exec("UPDATE MMMountPath SET MaxConcurrentWriters = -1 WHERE MountPathId = 9");
    zqArmFault("FROM \"MMMediaType\"", 1, 5, "disk I/O error");
    MMGetMountPathInfoReq2 req;
    req.mountPathId = 9;
    req.clientId = 12;
    MMGetMountPathInfoResp2 resp;
    EXPECT_EQ(-1, call(req, resp));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(logged("Failed to Get mediatype Info for MediaType[10001], Mount Path [9], due to error 259"));
    facade.freeMountPathInfoResp2(resp);
}

TEST_F(MountPathAccess, ControllerChosenThenLaterFailureKeepsTheWrittenHost)
{
    setType(9, 2);
    addController(1, 80, 14, 1, 1, "/mnt/dev1"); // host 14 has no client row
    MMGetMountPathInfoReq2 req;
    req.mountPathId = 9;
    MMGetMountPathInfoResp2 resp;
    EXPECT_EQ(-1, call(req, resp));
    // The host is written into the request when the controller is chosen. It stays there after the
    // later client read fails, because host 14 has no APP_Client row.
    EXPECT_EQ(14, req.clientId);
    EXPECT_TRUE(logged("Failed to get APP_Client info for host id = 14 : 259:"));
    facade.freeMountPathInfoResp2(resp);
}

TEST_F(MountPathAccess, ReleaseAfterAnyReturn)
{
    // After a failure in the medium lookup: nothing was set.
    {
        zqArmFault("FROM \"MMMedia\"", 1, 5, "disk I/O error");
        MMGetMountPathInfoReq2 req;
        req.mountPathId = 9;
        MMGetMountPathInfoResp2 resp;
        // The header's error text is allocated with new[], so the release is shown to free it and
        // set it to null as well.
        resp.hdr.errorString = new char[4] {'e', 'r', 'r', '\0'};
        EXPECT_EQ(-1, call(req, resp));
        // The medium read fails before any text is filled, so the path stays null.
        EXPECT_EQ(nullptr, resp.mountPathInfo.mountPathName);
        facade.freeMountPathInfoResp2(resp);
        EXPECT_EQ(nullptr, resp.hdr.errorString);
        facade.freeMountPathInfoResp2(resp);
        zqDbClearFaults();
    }
    // After a type 0 success: three texts; the texts of an earlier answer
    // left in the response are replaced, not leaked.
    {
        MMGetMountPathInfoReq2 req;
        req.mountPathId = 9;
        MMGetMountPathInfoResp2 resp;
        ASSERT_EQ(0, call(req, resp));
        // The second call on the same response shows that texts from the first are replaced and
        // still released once at the end.
        ASSERT_EQ(0, call(req, resp));
        EXPECT_NE(nullptr, resp.mountPathInfo.mountPathName);
        EXPECT_NE(nullptr, resp.mountPathInfo.userName);
        EXPECT_NE(nullptr, resp.mountPathInfo.userPassword);
        facade.freeMountPathInfoResp2(resp);
        EXPECT_EQ(nullptr, resp.mountPathInfo.mountPathName);
        EXPECT_EQ(nullptr, resp.mountPathInfo.userName);
        EXPECT_EQ(nullptr, resp.mountPathInfo.userPassword);
        facade.freeMountPathInfoResp2(resp);
    }
}

} // namespace
