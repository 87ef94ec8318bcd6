// Library servers and the data mover's library description over real tables:
// the description from the library, its active controller and its type; the
// active controller's host; the library server (first controller) of a
// library of sub type 3 with its host entry and client; optical libraries of
// a host; the capacity of a subclient's storage; and the failure of each read.
#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"

#include "db/ZqDatabase.h"
#include "facades/ZQMMDBLibInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Fixture whose helpers each insert one row into a real table through the db handle, setting only
// the columns listed and building text values from the id, so that a test's expectations can be
// read straight off its inserts.
class LibraryServersTest : public ZqDbTest {
protected:
    // Names come from the id: addLibrary(5, 2, 3) gives LibraryName "lib5", AliasName "alias5",
    // type 2 and sub type 3.
    void addLibrary(int id, int type, int subType)
    {
        db->insert("MMLibrary",
                   {{"LibraryId", std::to_string(id)},
                    {"LibraryName", ZqTestDatabase::lit("lib" + std::to_string(id))},
                    {"AliasName", ZqTestDatabase::lit("alias" + std::to_string(id))},
                    {"LibraryTypeId", std::to_string(type)},
                    {"LibrarySubType", std::to_string(subType)}});
    }
    // The controller name is "lcp" plus the id, so addController(41, 5, 8, 1) makes an active
    // controller "lcp41" of library 5 on client 8. The active flag is what getLibInfoForDM and
    // getActiveLibCtlAndLibraryHostName choose by.
    void addController(int id, int library, int client, int active)
    {
        db->insert("MMLibraryController",
                   {{"LibraryControllerId", std::to_string(id)},
                    {"LibraryControllerName", ZqTestDatabase::lit("lcp" + std::to_string(id))},
                    {"ClientId", std::to_string(client)},
                    {"LibraryId", std::to_string(library)},
                    {"LibraryControllerActive", std::to_string(active)}});
    }
    // The host entry is keyed by controller and carries its own client id.
    // getLibraryServerHostInfoForLibrary follows that id into APP_Client, which is why the server
    // test pairs addHostInfo(40, 9, ...) with addClient(9, ...).
    void addHostInfo(int controller, int hostClient, const std::string& netHostName)
    {
        db->insert("MMLibraryHostInfo",
                   {{"LibraryControllerId", std::to_string(controller)},
                    {"NetHostName", ZqTestDatabase::lit(netHostName)},
                    {"ClientId", std::to_string(hostClient)}});
    }
    void addClient(int id, const std::string& netHostName)
    {
        db->insert("APP_Client",
                   {{"id", std::to_string(id)},
                    {"name", ZqTestDatabase::lit("client" + std::to_string(id))},
                    {"net_hostname", ZqTestDatabase::lit(netHostName)}});
    }

    // Records the facade's log lines; tests check them with contains(). A loop clears it per case
    // so that one case cannot pass on an earlier case's line.
    RecordingLogSink log;
    // Object under test; after a failing call, tests read its getErrorCode() and m_errorString.
    ZQMMDBLibInfo facade;
};

// The inputs are chosen so that each output can be traced to one column. The 300-character name
// comes back cut to 127 characters. The two wide values come back as their low 32 bits (2^32 + 15
// gives 15, 2 * 2^32 + 19 gives 19). Of controllers 40 (inactive) and 41 (active), only 41
// supplies the id, name and client.
TEST_F(LibraryServersTest, DataMoverDescriptionFromLibraryControllerAndType)
{
    db->insert("MMLibrary",
               {{"LibraryId", "5"},
                {"LibraryName", ZqTestDatabase::lit(std::string(300, 'n'))},
                {"AliasName", "'tape five'"},
                {"LibraryTypeId", "2"},
                {"BarCodeReaderPresent", "0"},
                {"LowWaterMarkMB", "11"},
                {"MountTimeoutSec", "12"},
                {"UnmountTimeoutSec", "13"},
                {"CacheMountPeriodInSec", "14"},
                {"StdAlnMedRetentionTime", "4294967311"}, // 2^32 + 15
                {"DefaultMediaTypeId", "16"},
                {"LibraryAttribute", "17"},
                {"ExtendedAttributes", "18"},
                {"ReadRetryIntervalInSec", "8589934611"}, // 2 * 2^32 + 19
                {"ReadRetryAttempts", "20"}});
    addController(40, 5, 7, 0);
    addController(41, 5, 8, 1);
    db->insert("MMLibraryType",
               {{"LibraryTypeId", "2"},
                {"LibraryTypeName", "'tape library'"},
                {"libraryTypeNumber1", "1"},
                {"libraryTypeNumber5", "5"},
                {"libraryTypeNumber9", "9"}});

    MMLibInfoForDM info;
    ASSERT_EQ(0, facade.getLibInfoForDM(5, info));
    EXPECT_EQ(5, info.libraryId);
    EXPECT_EQ(std::string(127, 'n'), info.libraryName);
    EXPECT_STREQ("tape five", info.aliasName);
    EXPECT_EQ(41, info.libraryControllerId);
    EXPECT_STREQ("lcp41", info.libraryControllerName);
    EXPECT_EQ(8, info.controllerClientId);
    EXPECT_EQ(1, info.noBarCodeReader);
    EXPECT_EQ(11, info.lowWaterMarkMB);
    EXPECT_EQ(12, info.mountTimeoutSec);
    EXPECT_EQ(13, info.unmountTimeoutSec);
    EXPECT_EQ(14, info.cacheMountPeriodInSec);
    EXPECT_EQ(15, info.stdAlnMedRetentionTime);
    EXPECT_EQ(16, info.defaultMediaTypeId);
    EXPECT_EQ(17, info.libraryAttribute);
    EXPECT_EQ(18, info.extendedAttributes);
    EXPECT_EQ(19, info.readRetryIntervalInSec);
    EXPECT_EQ(20, info.readRetryAttempts);
    EXPECT_EQ(2, info.libraryTypeId);
    EXPECT_STREQ("tape library", info.libraryTypeName);
    // Index i holds libraryTypeNumber(i + 1). Only columns 1, 5 and 9 are set, so indexes 0, 4 and
    // 8 hold 1, 5 and 9, and every other index must be 0.
    const int numbers[9] = {1, 0, 0, 0, 5, 0, 0, 0, 9};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(numbers[i], info.libraryTypeNumbers[i]) << i;

    // noBarCodeReader is the inverse of BarCodeReaderPresent: 0 gave 1 above, and 1 must give 0.
    db->exec("UPDATE MMLibrary SET BarCodeReaderPresent = 1");
    ASSERT_EQ(0, facade.getLibInfoForDM(5, info));
    EXPECT_EQ(0, info.noBarCodeReader);
}

// Each case leaves out exactly one of the three rows getLibInfoForDM reads. Whichever read fails,
// the result is -1 and code 259. Only libraryId is filled: the name stays empty and the controller
// id stays 0.
TEST_F(LibraryServersTest, DataMoverDescriptionFailuresSetOnlyTheLibraryId)
{
    struct Case {
        const char* what;
        bool library, controller, type;
        const char* line;
    };
    // The third message names librarytype [2], the type id taken from the library row that was
    // found.
    const Case cases[] = {
        {"no library", false, true, true, "Failed to get libinfo for library [5]"},
        {"no active controller", true, false, true, "Failed to get libctrlinfo for library [5]"},
        {"no library type", true, true, false, "Failed to get librarytype info for librarytype [2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All three tables are emptied before each case so that a row from one case cannot satisfy
        // the next.
        db->exec("DELETE FROM MMLibrary; DELETE FROM MMLibraryController; DELETE FROM MMLibraryType");
        if (c.library)
            addLibrary(5, 2, 0);
        if (c.controller)
            addController(41, 5, 8, 1);
        if (c.type)
            db->insert("MMLibraryType", {{"LibraryTypeId", "2"}, {"LibraryTypeName", "'tape'"}});
        log.clear();
        MMLibInfoForDM info;
        EXPECT_EQ(-1, facade.getLibInfoForDM(5, info));
        EXPECT_EQ(5, info.libraryId);
        EXPECT_STREQ("", info.libraryName);
        EXPECT_EQ(0, info.libraryControllerId);
        EXPECT_EQ(259, facade.getErrorCode());
        EXPECT_NE('\0', facade.m_errorString[0]);
        EXPECT_TRUE(log.contains(c.line));
    }
}

// Both controllers have host entries, so the host name proves it was read through the active
// controller 41 and not through 40.
TEST_F(LibraryServersTest, ActiveControllerAndItsHostName)
{
    addLibrary(5, 2, 0);
    addController(40, 5, 7, 0);
    addController(41, 5, 8, 1);
    addHostInfo(40, 7, "first.example");
    addHostInfo(41, 8, "active.example");
    int controllerId = 0;
    std::string host = "old";
    ASSERT_EQ(0, facade.getActiveLibCtlAndLibraryHostName(5, controllerId, host));
    EXPECT_EQ(41, controllerId);
    EXPECT_EQ("active.example", host);

    // Without a library host entry for the active controller: -1, -1 and "".
    db->exec("DELETE FROM MMLibraryHostInfo WHERE LibraryControllerId = 41");
    // The controller was found, yet on this failure both outputs are still reset: -1 and an empty
    // host.
    EXPECT_EQ(-1, facade.getActiveLibCtlAndLibraryHostName(5, controllerId, host));
    EXPECT_EQ(-1, controllerId);
    EXPECT_EQ("", host);
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(log.contains("Failed to get library host info for Library controller [41]"));
    // Without an active controller, and without the library.
    db->exec("UPDATE MMLibraryController SET LibraryControllerActive = 0");
    EXPECT_EQ(-1, facade.getActiveLibCtlAndLibraryHostName(5, controllerId, host));
    EXPECT_TRUE(log.contains("Failed to get library controller info for Library [5]"));
    EXPECT_EQ(-1, facade.getActiveLibCtlAndLibraryHostName(6, controllerId, host));
    EXPECT_TRUE(log.contains("Failed to get library info for Library [6]"));
}

// Controller 42 is inserted first and is active, yet the server is 40. This shows the choice
// ignores both insertion order and the active flag.
TEST_F(LibraryServersTest, LibraryServerIsTheFirstControllerOfASubType3Library)
{
    addLibrary(5, 2, 3);
    addController(42, 5, 8, 1);
    addController(40, 5, 7, 0);
    addHostInfo(40, 9, "server.example");
    addClient(9, "server-net.example");

    int controllerId = 0;
    std::string host;
    // The host comes from MMLibraryHostInfo ("server.example"). The client's net_hostname below
    // comes from APP_Client ("server-net.example"), and the differing names show which table each
    // output reads.
    ASSERT_EQ(0, facade.getLibCtlAndLibraryHostName(5, controllerId, host));
    EXPECT_EQ(40, controllerId);
    EXPECT_EQ("server.example", host);

    APP_Client_t client;
    // Starts with a non-empty name so that the call must overwrite it.
    zqstrcpy(client.name, "stale");
    controllerId = 0;
    ASSERT_EQ(0, facade.getLibraryServerHostInfoForLibrary(5, client, controllerId));
    EXPECT_EQ(40, controllerId);
    EXPECT_EQ(9, client.id);
    EXPECT_STREQ("client9", client.name);
    EXPECT_STREQ("server-net.example", client.net_hostname);

    // The server's client row missing: -1, the row cleared, the id untouched.
    db->exec("DELETE FROM APP_Client");
    controllerId = 77;
    // On this failure the client row is cleared, but controllerId keeps the caller's 77.
    EXPECT_EQ(-1, facade.getLibraryServerHostInfoForLibrary(5, client, controllerId));
    EXPECT_EQ(77, controllerId);
    EXPECT_STREQ("", client.name);
    EXPECT_TRUE(log.contains("Failed to get host info for HostClientId [9]"));
}

// Each library fails at a different step, and each failure has its own code. Sub type 1 gives 103;
// sub type 3 without controllers gives 262; a controller without a host entry gives 259; and the
// unknown library 404 also gives 259.
TEST_F(LibraryServersTest, NoLibraryServerGivesACodeAndNoAnswer)
{
    addLibrary(5, 2, 1); // sub type 1: no library server
    addLibrary(6, 2, 3); // sub type 3 without controllers
    addLibrary(7, 2, 3); // sub type 3 whose controller has no host entry
    addController(70, 7, 8, 1);
    struct Case {
        int library;
        int code;
    };
    const Case cases[] = {{5, 103}, {6, 262}, {7, 259}, {404, 259}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        int controllerId = 0;
        std::string host = "old";
        // getLibCtlAndLibraryHostName resets its outputs to -1 and "" on failure.
        EXPECT_EQ(-1, facade.getLibCtlAndLibraryHostName(c.library, controllerId, host));
        EXPECT_EQ(-1, controllerId);
        EXPECT_EQ("", host);
        EXPECT_EQ(c.code, facade.getErrorCode());
        EXPECT_NE('\0', facade.m_errorString[0]);
        APP_Client_t client;
        controllerId = 3;
        // getLibraryServerHostInfoForLibrary, by contrast, leaves controllerId at the caller's 3
        // while setting the same code.
        EXPECT_EQ(-1, facade.getLibraryServerHostInfoForLibrary(c.library, client, controllerId));
        EXPECT_EQ(3, controllerId);
        EXPECT_EQ(c.code, facade.getErrorCode());
    }
}

// Type 6 marks the optical libraries. Host 10 runs only a tape library's controller and host 11
// runs none, so both must report false.
TEST_F(LibraryServersTest, OpticalLibrariesOfAHost)
{
    addLibrary(5, 6, 0); // optical, controller on host 8
    addLibrary(6, 6, 0); // optical, controller on host 9
    addLibrary(7, 2, 0); // tape, controller on host 10
    addController(50, 5, 8, 1);
    addController(60, 6, 9, 1);
    addController(70, 7, 10, 1);
    struct Case {
        int host;
        bool configured;
    };
    for (const Case& c : {Case {8, true}, Case {9, true}, Case {10, false}, Case {11, false}}) {
        // Starts each flag at the opposite of the answer, so a passing check proves the call wrote
        // it.
        bool configured = !c.configured;
        EXPECT_EQ(0, facade.isOpticalLibraryConfiguredForHost(c.host, configured)) << c.host;
        EXPECT_EQ(c.configured, configured) << c.host;
    }
    // Makes queries whose text contains FROM "MMLibrary" fail with the given error message.
    zqArmFault("FROM \"MMLibrary\"", 1, 10, "disk I/O error");
    bool configured = true;
    // On a failed read the call returns -1, sets configured to false and logs a line naming the
    // host.
    EXPECT_EQ(-1, facade.isOpticalLibraryConfiguredForHost(8, configured));
    EXPECT_FALSE(configured);
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(log.contains("host [8]"));
}

// Capacity is the sum of CapacityMB over the library's mount paths: 1000 + 3000 = 4000. Free space
// is the sum of sideCounter4: 400 + 100 = 500.
TEST_F(LibraryServersTest, CapacityAndFreeSpaceOfASubclient)
{
    // Subclient 3 writes to storage policy 20, whose default copy 21 has a
    // data path into a drive pool of library 5 with two mount paths.
    db->insert("APP_Application", {{"id", "3"}, {"dataArchGrpID", "20"}});
    db->insert("archGroup", {{"id", "20"}, {"name", "'sp'"}, {"defaultCopy", "21"}});
    db->insert("MMMasterPool", {{"MasterPoolId", "30"}, {"MasterPoolName", "'mp'"}, {"LibraryId", "5"}});
    db->insert("MMDrivePool", {{"drivePoolId", "31"}, {"masterPoolId", "30"}});
    db->insert("MMDataPath", {{"copyId", "21"}, {"drivePoolId", "31"}});
    db->insert("MMMediaSide", {{"MediaSideId", "60"}, {"CapacityMB", "1000"}, {"sideCounter4", "400"}});
    db->insert("MMMediaSide", {{"MediaSideId", "61"}, {"CapacityMB", "3000"}, {"sideCounter4", "100"}});
    db->insert("MMMountPath", {{"MountPathId", "1"}, {"LibraryId", "5"}, {"MediaSideId", "60"}});
    db->insert("MMMountPath", {{"MountPathId", "2"}, {"LibraryId", "5"}, {"MediaSideId", "61"}});

    std::int64_t capacity = -1;
    std::int64_t freeSpace = -1;
    ASSERT_EQ(0, facade.getCapacityAndFreeSpaceForSubclient(3, capacity, freeSpace));
    EXPECT_EQ(4000, capacity);
    EXPECT_EQ(500, freeSpace);

    // A subclient the procedure does not know: -1 with code 100.
    capacity = freeSpace = -7;
    // Subclient 4 has no APP_Application row, so the chain to a library is never entered. The
    // outputs keep the caller's -7.
    EXPECT_EQ(-1, facade.getCapacityAndFreeSpaceForSubclient(4, capacity, freeSpace));
    EXPECT_EQ(100, facade.getErrorCode());
    EXPECT_STRNE("", facade.m_errorString);
    EXPECT_EQ(-7, capacity);
    EXPECT_EQ(-7, freeSpace);
    EXPECT_TRUE(log.contains("Failed to get capacity and freeSpace for subclient[4]"));
}

} // namespace
