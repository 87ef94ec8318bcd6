// Library lookups of the report facade over real tables: name and type, the
// library a copy writes to, the active controller's client, slot and media
// counts, the id lists (with the condition on controllers and hosts read,
// never run), the detail and controller rows, and their failures.
#include "reports/report/ReportFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Adds helpers for controllers, clients, media agent hosts and the row chain that ties a copy to a
// library.
class ReportLibrariesTest : public ReportTest {
protected:
    // Enabled 1, soft state 2 and SCSIId "scsi<id>" are fixed here, and DetailsAndControllerRows
    // reads them back.
    void addController(int id, int libraryId, int clientId, int active)
    {
        db->exec("INSERT INTO MMLibraryController (LibraryControllerId, ClientId, LibraryId, LibraryControllerActive, "
                 "LibraryControllerEnabled, LibraryControllerSoftState, SCSIId) VALUES (" +
                 n(id) + ", " + n(clientId) + ", " + n(libraryId) + ", " + n(active) + ", 1, 2, 'scsi" + n(id) + "')");
    }
    void addClient(int id, const std::string& name, const std::string& display = "")
    {
        db->insertRow("APP_Client", {{"id", id}, {"name", name}, {"displayName", display}});
    }
    // getMAList lists clients from these host rows, and getLibListByClients can only match
    // controllers whose client has one.
    void addHost(int clientId) { db->exec("INSERT INTO MMHost (ClientId) VALUES (" + n(clientId) + ")"); }
    // Copy copyId writes through a stream into a media group of a drive pool
    // of a master pool of library libraryId.
    void addCopyOnLibrary(int copyId, int libraryId, int id)
    {
        // One id names the master pool, drive pool and media group together, so each call needs an
        // id no earlier call has used.
        db->exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (" + n(id) + ", " + n(libraryId) + ")");
        db->exec("INSERT INTO MMDrivePool (drivePoolId, masterPoolId) VALUES (" + n(id) + ", " + n(id) + ")");
        db->exec("INSERT INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (" + n(id) + ", " + n(id) + ")");
        // The stream row is what links the copy to its media group, and through it to the library.
        db->exec("INSERT INTO archStream (archGroupCopyId, mediaGroupId) VALUES (" + n(copyId) + ", " + n(id) + ")");
    }
};

TEST_F(ReportLibrariesTest, NameTypeAndTheLibraryOfACopy)
{
    addLibrary(4, 3, "four");
    addLibrary(5, 7, "five");
    // Library 5 with an empty alias shows that an empty name is copied out as "".
    db->exec("UPDATE MMLibrary SET AliasName = '' WHERE LibraryId = 5");
    char alias[513] = "x";
    int type = 0;
    ASSERT_EQ(1, rpt.getLibInfo(4, alias, type));
    EXPECT_STREQ("Alias four", alias);
    EXPECT_EQ(3, type);
    ASSERT_EQ(1, rpt.getLibInfo(5, alias, type));
    EXPECT_STREQ("", alias);
    // Library 6 has no row. The call answers 0 and logs code 259.
    EXPECT_EQ(0, rpt.getLibInfo(6, alias, type));
    EXPECT_TRUE(logged("Failed to get Library info for lib 6 due to error 259"));

    // A copy whose media groups lie in two libraries: the lower library id.
    addCopyOnLibrary(20, 5, 1);
    // Copy 20 now reaches library 5 through id 1 and library 4 through id 2.
    addCopyOnLibrary(20, 4, 2);
    int libraryId = 0;
    // The alias and type come from the same library as the id, library 4.
    ASSERT_EQ(1, rpt.getLibInfoByAGC(20, libraryId, alias, type)) << rpt.m_errorString;
    EXPECT_EQ(4, libraryId);
    EXPECT_STREQ("Alias four", alias);
    EXPECT_EQ(3, type);

    // A copy with nothing behind it: nothing written, 262 and its line.
    libraryId = -1;
    type = -1;
    strcpy(alias, "kept");
    EXPECT_EQ(0, rpt.getLibInfoByAGC(21, libraryId, alias, type));
    EXPECT_EQ(-1, libraryId);
    EXPECT_EQ(-1, type);
    EXPECT_STREQ("kept", alias);
    EXPECT_EQ(262, rpt.m_errorCode);
    EXPECT_TRUE(logged("Error getOneRow for copy [21] in MMLibrary."));
}

TEST_F(ReportLibrariesTest, ActiveControllersClient)
{
    addLibrary(4, 1);
    addClient(30, "ma-passive");
    addClient(31, "ma-active");
    // The only controller so far is passive, so no client row qualifies and the buffer keeps
    // "kept".
    addController(1, 4, 30, 0);
    char name[511] = "kept";
    EXPECT_EQ(0, rpt.getMANameByLibId(4, name));
    EXPECT_STREQ("kept", name);
    EXPECT_TRUE(logged("Error getOneRow for library [4] in APP_Client."));
    // Once controller 2 is active, its client 31 is the one reported.
    addController(2, 4, 31, 1);
    ASSERT_EQ(1, rpt.getMANameByLibId(4, name));
    EXPECT_STREQ("ma-active", name);
}

TEST_F(ReportLibrariesTest, SlotAndMediaCounts)
{
    addLibrary(4, 1);
    // The master pool ties drives to library 4, so occupied drives count against it.
    db->exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (1, 4)");
    // Slots 1 and 2 hold media 1 and 2, and slots 3 to 5 hold 0 (empty).
    for (int s = 1; s <= 5; ++s)
        db->exec("INSERT INTO MMSlot (SlotId, LibraryId, MediaId) VALUES (" + n(s) + ", 4, " + n(s <= 2 ? s : 0) + ")");
    addTape(1, "A", 4);
    addTape(2, "B", 4);
    addSide(1, 1);
    addVolume(1, 1, 1); // medium 1 is the system's own
    // Medium 3 sits in an occupied drive of the library's master pool, which takes one more place
    // away from the free count.
    db->exec("INSERT INTO MMDrive (DriveId, MasterPoolId, DriveOccupied, MediaId) VALUES (1, 1, 1, 3)");

    int total = -1, free = -1, own = -1;
    ASSERT_EQ(1, rpt.getSlotNMedInfo(4, total, free, own)) << rpt.m_errorString;
    EXPECT_EQ(5, total);
    EXPECT_EQ(2, free); // 5 slots - 2 occupied - 1 medium in a drive
    EXPECT_EQ(1, own);

    // Counts that do not add up give a negative free count.
    db->exec("DELETE FROM MMSlot WHERE SlotId > 2");
    ASSERT_EQ(1, rpt.getSlotNMedInfo(4, total, free, own));
    EXPECT_EQ(-1, free);

    // The third count fails: the first is written, the others are not.
    struct Case {
        const char* statement;
        const char* line;
        int total;
    };
    // A fault on the slot statement leaves total at −7. A fault on the drive statement comes after
    // total was written as 2, the two remaining slots.
    const Case cases[] = {
        {"FROM \"MMSlot\"", "Failed to getTotalSlots for lib [4]", -7},
        {"FROM \"MMDrive\"", "Failed to getOccupiedDrives for lib [4]", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Presetting all three to −7 shows which outputs a failure still writes.
        total = -7;
        free = -7;
        own = -7;
        zqArmFault(c.statement, 1, 5, "disk I/O error");
        EXPECT_EQ(0, rpt.getSlotNMedInfo(4, total, free, own));
        EXPECT_EQ(c.total, total);
        EXPECT_EQ(-7, free);
        EXPECT_EQ(-7, own);
        EXPECT_TRUE(logged(c.line));
        // The database's error text is carried into the facade's error string.
        EXPECT_NE(std::string(rpt.m_errorString).find("disk I/O error"), std::string::npos) << rpt.m_errorString;
    }
}

TEST_F(ReportLibrariesTest, IdListsOfLibrariesAndMediaAgents)
{
    // Library 0 has a row but never appears in any list below.
    for (int id : {0, 4, 5, 6})
        addLibrary(id, 1);
    // Hosts 0 and 1 exist, yet getMAList below returns only 30, 31 and 32.
    for (int id : {0, 1, 30, 31, 32})
        addHost(id);
    addController(1, 4, 30, 1);
    addController(2, 5, 31, 0);
    addController(3, 5, 30, 0);
    // Library 6's only controller has client 99, which has no host row, so library 6 drops out of
    // every client-based list.
    addController(4, 6, 99, 1); // a client that is no media agent host

    // The 77 is kept and the libraries are appended. Library 0 is left out.
    std::vector<std::uint64_t> ids = {77};
    ASSERT_EQ(1, rpt.getLibList(&ids));
    EXPECT_EQ((std::vector<std::uint64_t> {77, 4, 5, 6}), ids);
    ids.clear();
    ASSERT_EQ(1, rpt.getMAList(&ids));
    EXPECT_EQ((std::vector<std::uint64_t> {30, 31, 32}), ids);

    struct Case {
        const char* condition;
        std::vector<std::uint64_t> libraries;
    };
    // An empty or null condition gives libraries 4 and 5. Lower-case names are accepted, and
    // client 99 in a list matches nothing because it has no host.
    const Case cases[] = {
        {"", {4, 5}},
        {nullptr, {4, 5}},
        {" AND LC.ClientId = 31", {5}},
        {"and lc.clientid in (30, 99)", {4, 5}},
        {" AND LC.LibraryControllerActive <> 0 AND H.ClientId IN (30,31)", {4}},
        {" AND LC.LibraryId NOT IN (4)", {5}},
        {" AND H.ClientId >= 31", {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition != nullptr ? c.condition : "null");
        ids.clear();
        ASSERT_EQ(1, rpt.getLibListByClients(c.condition, &ids)) << rpt.m_errorString;
        EXPECT_EQ(c.libraries, ids);
    }

    // A condition is read, never run: anything outside its form fails.
    const char* const refused[] = {
        " OR 1=1",
        " AND LC.ClientId = 30; DELETE FROM MMLibrary",
        " AND LC.ClientId = (SELECT 30)",
        " AND LC.Password = 1",
        " AND LC.ClientId = '30'",
        " AND LC.ClientId IN (30",
        " AND 1 = 1",
    };
    // Each refused condition answers 0 with no ids and code 259.
    for (const char* condition : refused) {
        SCOPED_TRACE(condition);
        ids.clear();
        EXPECT_EQ(0, rpt.getLibListByClients(condition, &ids));
        EXPECT_TRUE(ids.empty());
        EXPECT_EQ(259, rpt.m_errorCode);
        EXPECT_NE(std::string(rpt.m_errorString).find("condition not understood"), std::string::npos)
            << rpt.m_errorString;
    }
    // All four libraries are still there, so the DELETE in a refused condition never ran.
    EXPECT_EQ(4, db->queryInt("SELECT COUNT(*) FROM MMLibrary"));
    EXPECT_TRUE(logged("Error fetching lib list for clients ( OR 1=1)."));

    // A null output vector answers 0 with code 103.
    EXPECT_EQ(0, rpt.getLibList(nullptr));
    EXPECT_EQ(103, rpt.m_errorCode);
}

TEST_F(ReportLibrariesTest, DetailsAndControllerRows)
{
    addLibrary(4, 1, "zeta");
    addLibrary(5, 3, "omega");
    addLibrary(6, 1, "alpha");
    addLibrary(7, 3, "beta");
    // 4294967311 is 2^32 + 15, and the row keeps only the low 32 bits, 15.
    db->exec("UPDATE MMLibrary SET UseWithinDaysInSec = 4294967311, LibraryVendor = 'vendor', LibraryStatusReason = 9 "
             "WHERE LibraryId = 4");

    std::vector<RptGetLibraryDetails_t> rows;
    // The id list comes in parentheses. Id 99 has no library, so four rows come back.
    ASSERT_EQ(1, rpt.getLibDetails("(4, 5, 6, 7, 99)", &rows)) << rpt.m_errorString;
    ASSERT_EQ(4u, rows.size());
    const int order[] = {7, 5, 6, 4}; // type 3 first, then by alias name
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(order[i], rows[i].libId);
    // The row's type is not the stored type id: stored type 3 reads 0 here, and stored type 1
    // reads 1.
    EXPECT_EQ(0, rows[0].type);
    EXPECT_EQ(1, rows[3].type);
    EXPECT_STREQ("Alias zeta", rows[3].libName);
    EXPECT_STREQ("vendor", rows[3].libVendor);
    EXPECT_EQ(9, rows[3].OfflineReason);
    EXPECT_EQ(15, rows[3].UseWithinDaysInSec); // its low 32 bits

    // The id list is taken apart, never run.
    EXPECT_EQ(0, rpt.getLibDetails("(4) OR 1=1", &rows));
    EXPECT_EQ(4u, rows.size());
    EXPECT_TRUE(logged("Error fetching lib details for lib (4) OR 1=1."));

    addClient(30, "ma30", "Media agent 30");
    addController(1, 4, 30, 1);
    // Controller 3 belongs to library 5, so only controllers 1 and 2 are listed. Controller 2's
    // missing client gives an empty name rather than dropping the row.
    addController(2, 4, 31, 0); // a client without a row
    addController(3, 5, 30, 0);
    std::vector<RptGetLibControllersByLibId_t> controllers;
    ASSERT_EQ(1, rpt.getLibControllersByLibId(4, &controllers)) << rpt.m_errorString;
    ASSERT_EQ(2u, controllers.size());
    EXPECT_EQ(30, controllers[0].clientId);
    EXPECT_STREQ("Media agent 30", controllers[0].clientName);
    EXPECT_EQ(1, controllers[0].LibraryControllerActive);
    EXPECT_EQ(1, controllers[0].LibraryControllerEnabled);
    EXPECT_EQ(2, controllers[0].LibraryControllerSoftState);
    EXPECT_STREQ("scsi1", controllers[0].SCSIId);
    EXPECT_STREQ("", controllers[1].clientName);

    // The first statement naming MMLibraryController fails with the given text.
    zqArmFault("MMLibraryController", 1, 5, "disk I/O error");
    EXPECT_EQ(0, rpt.getLibControllersByLibId(4, &controllers));
    EXPECT_TRUE(logged("Error fetching lib controllers for lib 4. Error [disk I/O error"));
}

} // namespace
