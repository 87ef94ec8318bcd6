// Drives around a drive pool: one entry per controller of the pool with its
// attribute bits, the drives of the pool's media agent, the drive pools of a
// master pool; their failures and releases.
#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBDrivePool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Tests the drive pool facade's three lists: the drives reached through the controllers of one
// drive pool, the drives of the media agent that owns a pool, and the drive pools of a master
// pool, along with their releases. Each helper builds one INSERT from its arguments. addDrive
// stores soft state, enabled and broken as id*10+1, id*10+2 and id*10+3, so every entry can be
// checked against its own driveId. Failures come either from leaving a row out of the chain
// controller → drive → master pool → library or from zqArmFault on a query's FROM clause. The
// tests then check the -1 return, error code 259, the logged line and what the response still
// holds for its release.
class PoolDrivesTest : public ZqDbTest {
protected:
    void addLibrary(int id, const std::string& guid)
    {
        // An empty guid is stored as '', which the attribute tests treat as a library without a
        // GUID.
        db->exec("INSERT INTO MMLibrary (LibraryId, LibraryName, ExternalGUID) VALUES (" + n(id) + ", 'lib" + n(id) +
                 "', '" + guid + "')");
    }
    void addMasterPool(int id, int libraryId)
    {
        db->exec("INSERT INTO MMMasterPool (MasterPoolId, MasterPoolName, LibraryId) VALUES (" + n(id) + ", 'mp" +
                 n(id) + "', " + n(libraryId) + ")");
    }
    void addDriveType(int id, int capability)
    {
        db->exec("INSERT INTO MMDriveType (DriveTypeId, DriveTypeName, capabilityNumber) VALUES (" + n(id) + ", 't" +
                 n(id) + "', " + n(capability) + ")");
    }
    void addDrive(int id, int masterPoolId, int typeId, const std::string& alias = "")
    {
        // A drive without an alias gets "alias<id>", so the 3000-character alias of drive 1 is the
        // only long one and drive 2's alias can be checked as "alias2".
        db->exec("INSERT INTO MMDrive (DriveId, DriveName, AliasName, DriveSoftState, DriveEnabled, DriveBroken, "
                 "DriveTypeId, MasterPoolId) VALUES (" +
                 n(id) + ", 'drive" + n(id) + "', '" + (alias.empty() ? "alias" + n(id) : alias) + "', " +
                 n(id * 10 + 1) + ", " + n(id * 10 + 2) + ", " + n(id * 10 + 3) + ", " + n(typeId) + ", " +
                 n(masterPoolId) + ")");
    }
    void addController(int id, int driveId, int drivePoolId, int hostId)
    {
        // A controller ties a drive to a drive pool and a host; one drive may sit behind several
        // controllers and so appear several times in a pool's list.
        db->exec("INSERT INTO MMDriveController (DriveControllerId, DriveControllerName, HostId, DriveId, "
                 "DrivePoolId) VALUES (" +
                 n(id) + ", 'dc" + n(id) + "', " + n(hostId) + ", " + n(driveId) + ", " + n(drivePoolId) + ")");
    }
    void addDrivePool(int id, int masterPoolId, int clientId)
    {
        // clientId is the media agent whose controllers getDriveListUnderHost matches against
        // their HostId.
        db->exec("INSERT INTO MMDrivePool (drivePoolId, drivePoolName, masterPoolId, clientId) VALUES (" + n(id) +
                 ", 'dp" + n(id) + "', " + n(masterPoolId) + ", " + n(clientId) + ")");
    }

    RecordingLogSink log;
    RecordingEventSink events;
    // Shared by most tests; the failure loop builds its own ZQMMDBDrivePool per case, so
    // m_errorCode is read from an object used only by that case.
    ZQMMDBDrivePool facade;
};

// Pool 1 has controllers 31 to 34, giving four entries in controller order: drive 1 twice, then
// drives 2 and 3. Controller 35 is in pool 2 and is left out.
TEST_F(PoolDrivesTest, OneEntryPerControllerWithAttributeBits)
{
    addLibrary(100, "{guid-100}");
    addLibrary(101, "");
    addMasterPool(10, 100);
    addMasterPool(11, 101);
    addDriveType(5, 2);
    addDriveType(6, 0);
    const std::string longAlias(3000, 'a');
    addDrive(1, 10, 5, longAlias);
    // A drive whose type row is missing is still listed; only its capability bit stays clear.
    addDrive(2, 11, 99); // no such drive type; its master pool's library has no GUID
    addDrive(3, 10, 6);
    addController(31, 1, 1, 7);
    addController(32, 1, 1, 8); // the same drive through a second controller
    addController(33, 2, 1, 7);
    addController(34, 3, 1, 7);
    addController(35, 3, 2, 7); // another pool

    MMGetDriveListFromPoolReq req;
    req.drivePoolId = 1;
    MMGetDriveListFromPoolResp resp;
    ASSERT_EQ(0, facade.getDriveListFromPool(req, resp));
    ASSERT_EQ(4, resp.numDrives);
    ASSERT_NE(nullptr, resp.driveList);
    // Low attribute bit: set for drive 1, whose type has capability 2; clear for drive 3
    // (capability 0) and drive 2 (no type row). So the expected values are 3, 3, 2, 2.
    const int ids[] = {1, 1, 2, 3};
    // The first controller's library (GUID set) marks every entry.
    const int attributes[] = {3, 3, 2, 2};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const MMDriveInfo2& e = resp.driveList[i];
        EXPECT_EQ(ids[i], e.driveId);
        EXPECT_EQ(ids[i] * 10 + 1, e.softState);
        EXPECT_EQ(ids[i] * 10 + 2, e.enabled);
        EXPECT_EQ(ids[i] * 10 + 3, e.broken);
        EXPECT_EQ(attributes[i], e.attribute);
        EXPECT_EQ("drive" + n(ids[i]), std::string(e.driveName));
    }
    EXPECT_EQ(1023u, std::strlen(resp.driveList[0].aliasName));
    EXPECT_STREQ("alias2", resp.driveList[2].aliasName);
    facade.freeGetDriveListFromPoolResp(resp);
    EXPECT_EQ(nullptr, resp.driveList);
    EXPECT_EQ(0, resp.numDrives);
    facade.freeGetDriveListFromPoolResp(resp);
}

// The same rows as before in reverse roles: the first controller (31) reaches drive 2, whose
// library 101 has an empty GUID. That clears bit 2 for every entry, even drive 1 in library 100.
// No drive type rows exist, so bit 1 is clear too and each attribute is 0.
TEST_F(PoolDrivesTest, FirstLibraryWithoutGuidLeavesBitTwoClear)
{
    addLibrary(101, "");
    addLibrary(100, "{guid-100}");
    addMasterPool(11, 101);
    addMasterPool(10, 100);
    addDrive(2, 11, 0);
    addDrive(1, 10, 0);
    addController(31, 2, 1, 7);
    addController(32, 1, 1, 7);
    MMGetDriveListFromPoolReq req;
    req.drivePoolId = 1;
    MMGetDriveListFromPoolResp resp;
    ASSERT_EQ(0, facade.getDriveListFromPool(req, resp));
    ASSERT_EQ(2, resp.numDrives);
    EXPECT_EQ(0, resp.driveList[0].attribute);
    EXPECT_EQ(0, resp.driveList[1].attribute);
    facade.freeGetDriveListFromPoolResp(resp);
}

// No controllers at all: the call still returns 0, leaves a null list with count 0, and the
// release accepts that empty response.
TEST_F(PoolDrivesTest, PoolWithoutControllersIsEmpty)
{
    MMGetDriveListFromPoolReq req;
    req.drivePoolId = 4;
    MMGetDriveListFromPoolResp resp;
    EXPECT_EQ(0, facade.getDriveListFromPool(req, resp));
    EXPECT_EQ(0, resp.numDrives);
    EXPECT_EQ(nullptr, resp.driveList);
    facade.freeGetDriveListFromPoolResp(resp);
}

// One row chain with a single link missing; the flags tell which of the drive, master pool and
// library rows are inserted, and message is the log line expected for the missing one.
struct PoolFailure {
    const char* what;
    bool drive, masterPool, library; // which rows exist
    const char* message;
};

// All three cases end with the same 259 code. Only the log line differs, naming the first lookup
// that found no row.
TEST_F(PoolDrivesTest, FailedReadsStopTheDriveList)
{
    const PoolFailure cases[] = {
        {"no drive", false, true, true, "Failed to retrieve Drive Info for Drive 1 due to error 259"},
        {"no master pool", true, false, true,
         "Failed to retrieve Master Pool Info for Master Pool 10 due to error 259"},
        {"no library", true, true, false, "Failed to retrieve Library Info for Library 100 due to error 259"},
    };
    for (const PoolFailure& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing every table keeps earlier cases' rows from filling the link this case leaves
        // out.
        db->exec("DELETE FROM MMDrive");
        db->exec("DELETE FROM MMMasterPool");
        db->exec("DELETE FROM MMLibrary");
        db->exec("DELETE FROM MMDriveController");
        if (c.drive)
            addDrive(1, 10, 0);
        if (c.masterPool)
            addMasterPool(10, 100);
        if (c.library)
            addLibrary(100, "g");
        // Two controllers make the facade allocate a two-entry array before the first drive lookup
        // fails.
        addController(31, 1, 1, 7);
        addController(32, 1, 1, 7);

        ZQMMDBDrivePool pool;
        MMGetDriveListFromPoolReq req;
        req.drivePoolId = 1;
        MMGetDriveListFromPoolResp resp;
        EXPECT_EQ(-1, pool.getDriveListFromPool(req, resp));
        EXPECT_EQ(259, pool.m_errorCode);
        EXPECT_TRUE(log.contains(c.message));
        // The array stays for the release.
        EXPECT_EQ(2, resp.numDrives);
        EXPECT_NE(nullptr, resp.driveList);
        pool.freeGetDriveListFromPoolResp(resp);
        EXPECT_EQ(nullptr, resp.driveList);
    }

    // Arms a fault on the first controller query with database code 10. The facade still reports
    // its own 259. The tables keep the last case's rows, but since the controller list is never
    // read, no array is allocated.
    zqArmFault("FROM \"MMDriveController\"", 1, 10, "disk I/O error");
    MMGetDriveListFromPoolReq req;
    req.drivePoolId = 1;
    MMGetDriveListFromPoolResp resp;
    EXPECT_EQ(-1, facade.getDriveListFromPool(req, resp));
    EXPECT_EQ(nullptr, resp.driveList);
    EXPECT_TRUE(log.contains("Failed to retrieve Drive Ctrl List for Drive Pool 1 due to error 259"));
}

// Pools 1 and 2 both belong to client 7. Controllers 31 and 32 are on host 7, so drives 1 and 2
// are listed even though drive 2 is in pool 2. Drive 3, behind host 8, is not.
TEST_F(PoolDrivesTest, DrivesUnderThePoolsMediaAgent)
{
    addDrivePool(1, 10, 7);
    addDrivePool(2, 10, 7);
    addDrive(1, 10, 5);
    addDrive(2, 10, 5);
    addDrive(3, 10, 5);
    addController(31, 1, 1, 7);
    addController(32, 2, 2, 7); // another pool of the same media agent
    addController(33, 3, 1, 8); // another media agent

    MMGetDriveListUnderHostReq req;
    req.drivePoolId = 1;
    MMGetDriveListUnderHostResp resp;
    ASSERT_EQ(0, facade.getDriveListUnderHost(req, resp));
    ASSERT_EQ(2, resp.numDrives);
    for (int i = 0; i < 2; ++i) {
        const MMDriveInfo2& e = resp.driveList[i];
        EXPECT_EQ(i + 1, e.driveId);
        EXPECT_EQ(e.driveId * 10 + 1, e.softState);
        EXPECT_EQ(e.driveId * 10 + 2, e.enabled);
        EXPECT_EQ(e.driveId * 10 + 3, e.broken);
        EXPECT_EQ("drive" + n(e.driveId), std::string(e.driveName));
        // This list leaves the attribute at 0 and the alias empty, unlike getDriveListFromPool.
        EXPECT_EQ(0, e.attribute);
        EXPECT_STREQ("", e.aliasName);
    }
    facade.freeGetDriveListUnderHostResp(resp);
    EXPECT_EQ(nullptr, resp.driveList);

    // A media agent without drives.
    addDrivePool(3, 10, 9);
    req.drivePoolId = 3;
    ASSERT_EQ(0, facade.getDriveListUnderHost(req, resp));
    EXPECT_EQ(0, resp.numDrives);
    EXPECT_EQ(nullptr, resp.driveList);

    // No such pool.
    req.drivePoolId = 42;
    EXPECT_EQ(-1, facade.getDriveListUnderHost(req, resp));
    EXPECT_TRUE(log.contains("Failed to retrieve drivepooldbinfofor Drive Pool 42 due to error 259"));

    // The pool read succeeds, then the drive query fails; the logged line names both the pool and
    // its client 7.
    zqArmFault("FROM \"MMDrive\"", 1, 10, "disk I/O error");
    req.drivePoolId = 1;
    EXPECT_EQ(-1, facade.getDriveListUnderHost(req, resp));
    EXPECT_TRUE(log.contains("Failed to retrieve Drive List for Drive Pool 1, Client 7, due to error 259"));
    EXPECT_EQ(nullptr, resp.driveList);
}

// Pools 3 and 1 belong to master pool 10 and pool 2 to master pool 11. The result lists 1 before 3
// although 3 was inserted first, so entries come ordered by drivePoolId.
TEST_F(PoolDrivesTest, DrivePoolsOfAMasterPool)
{
    addDrivePool(3, 10, 8);
    addDrivePool(1, 10, 7);
    addDrivePool(2, 11, 7);
    MMGetHostToDrivePoolListReq req;
    req.masterPoolId = 10;
    MMGetHostToDrivePoolListResp resp;
    ASSERT_EQ(0, facade.getHostToDrivePoolListForMasterDrivePool(req, resp));
    ASSERT_EQ(2, resp.numDrivePools);
    EXPECT_EQ(1, resp.hostToDrivePoolList[0].drivePoolId);
    EXPECT_EQ(7, resp.hostToDrivePoolList[0].clientId);
    EXPECT_EQ(3, resp.hostToDrivePoolList[1].drivePoolId);
    EXPECT_EQ(8, resp.hostToDrivePoolList[1].clientId);
    facade.freeGetHostToDrivePoolListResp(resp);
    EXPECT_EQ(nullptr, resp.hostToDrivePoolList);
    EXPECT_EQ(0, resp.numDrivePools);

    // A master pool with no drive pools returns 0 with count 0 and a null array.
    req.masterPoolId = 12;
    ASSERT_EQ(0, facade.getHostToDrivePoolListForMasterDrivePool(req, resp));
    EXPECT_EQ(0, resp.numDrivePools);
    EXPECT_EQ(nullptr, resp.hostToDrivePoolList);

    // A failed pool query leaves m_errorCode at 259 and no array.
    zqArmFault("FROM \"MMDrivePool\"", 1, 10, "disk I/O error");
    req.masterPoolId = 10;
    EXPECT_EQ(-1, facade.getHostToDrivePoolListForMasterDrivePool(req, resp));
    EXPECT_EQ(259, facade.m_errorCode);
    EXPECT_TRUE(log.contains("Failed to get drivepool List for master pool [10] due to error 259"));
    EXPECT_EQ(nullptr, resp.hostToDrivePoolList);
}

// Each response keeps its default count, yet each release still frees the array it finds and nulls
// the pointer.
TEST_F(PoolDrivesTest, ReleasesFreeAnArrayWhoseCountIsZero)
{
    MMGetDriveListFromPoolResp a;
    a.driveList = new MMDriveInfo2[1];
    facade.freeGetDriveListFromPoolResp(a);
    EXPECT_EQ(nullptr, a.driveList);
    MMGetDriveListUnderHostResp b;
    b.driveList = new MMDriveInfo2[1];
    facade.freeGetDriveListUnderHostResp(b);
    EXPECT_EQ(nullptr, b.driveList);
    MMGetHostToDrivePoolListResp c;
    c.hostToDrivePoolList = new MMHostToDrivePoolMsg[1];
    c.respHdr.errorString = new char[4]();
    // This release also frees the response header's errorString and nulls it.
    facade.freeGetHostToDrivePoolListResp(c);
    EXPECT_EQ(nullptr, c.hostToDrivePoolList);
    EXPECT_EQ(nullptr, c.respHdr.errorString);
}

} // namespace
