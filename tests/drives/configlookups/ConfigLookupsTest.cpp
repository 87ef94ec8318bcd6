// Configuration lookups: the highest controller id by entity type, the disk
// array vendor list and its release, one configuration value by name; each
// with every statement and non-throwing allocation failing in turn, and the
// vendor list reusing a response whose header holds an earlier error text.
#include "support/RecordingSink.h"
#include "support/ZqReadSweep.h"
#include "support/ZqTestDb.h"

#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBConfig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Tests three ZQMMDBConfig lookups against seeded tables: getMaxEntityIdForLDConfig,
// getDiskArrayVendorInfo with its release freeInfoForDiskArrayVendorInfo, and getMMConfigsParam.
// Each test seeds rows with raw SQL, calls the fixture's facade or a fresh one, and checks the
// response, the facade's m_errorCode and m_bDBError, and the log text. Failures are forced with
// zqArmFault on a statement's text, and the sweep test reruns each lookup with fillLookups as its
// seeding step. Each test frees what a response allocated itself: the entity name, the vendor
// array and the header text.
class ConfigLookupsTest : public ZqDbTest {
protected:
    // Collects log lines for the checks on failure messages.
    RecordingLogSink log;
    // Shared by most tests; tests that need an unused error state build their own facade.
    ZQMMDBConfig facade;
};

// One case of the controller test: the SQL rows to insert, the entity type asked for, and the id
// and name the response must then hold.
struct EntityCase {
    const char* what;
    const char* rows; // inserted before the lookup (may be empty)
    // 1 asks for drive controllers and 2 for library controllers; type 3 gives -1 and N/A.
    int entityType;
    int expectedId;
    const char* expectedName;
};

TEST_F(ConfigLookupsTest, HighestControllerByEntityType)
{
    // An empty table gives id 0 and N/A. Type 2 skips library controllers of type 4, so lc5 alone
    // gives 0, and among lc5, lc3 and lc2 the highest is 3.
    const EntityCase cases[] = {
        {"no drive controller", "", 1, 0, "N/A"},
        {"highest drive controller",
         "INSERT INTO MMDriveController (DriveControllerId, DriveControllerName) VALUES (4, 'dc4'), (9, 'dc9'), "
         "(7, 'dc7')",
         1, 9, "dc9"},
        {"library controllers of type 4 only",
         "INSERT INTO MMLibraryController (LibraryControllerId, LibraryControllerName, LibraryControllerType) "
         "VALUES (5, 'lc5', 4)",
         2, 0, "N/A"},
        {"type 4 left out",
         "INSERT INTO MMLibraryController (LibraryControllerId, LibraryControllerName, LibraryControllerType) "
         "VALUES (5, 'lc5', 4), (3, 'lc3', 1), (2, 'lc2', 0)",
         2, 3, "lc3"},
        {"other entity type", "", 3, -1, "N/A"},
    };
    for (const EntityCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both tables are emptied each round so a previous case's rows cannot raise the maximum.
        db->exec("DELETE FROM MMDriveController");
        db->exec("DELETE FROM MMLibraryController");
        if (*c.rows != '\0')
            db->exec(c.rows);
        MMGetMaxEntityIdForLDConfigResp resp;
        // The preset 77 shows that every case overwrites maxEntityId, the empty ones included.
        resp.maxEntityId = 77;
        ASSERT_EQ(0, facade.getMaxEntityIdForLDConfig(c.entityType, resp));
        EXPECT_EQ(c.expectedId, resp.maxEntityId);
        ASSERT_NE(nullptr, resp.entityName);
        EXPECT_STREQ(c.expectedName, resp.entityName);
        // The caller frees entityName with delete[] and releases the header separately.
        delete[] resp.entityName;
        facade.freeResponseStatus(resp.respHdr);
    }
}

TEST_F(ConfigLookupsTest, HighestControllerDatabaseFailureLeavesResponse)
{
    // Failing the statement that yields o_maxEntityId gives -1 and 259. The preset 77 stays, the
    // name stays null, and the header's error code is not written.
    zqArmFault("o_maxEntityId", 1, 10, "disk I/O error");
    MMGetMaxEntityIdForLDConfigResp resp;
    resp.maxEntityId = 77;
    EXPECT_EQ(-1, facade.getMaxEntityIdForLDConfig(1, resp));
    EXPECT_EQ(259, facade.m_errorCode);
    EXPECT_TRUE(facade.m_bDBError);
    EXPECT_EQ(77, resp.maxEntityId);
    EXPECT_EQ(nullptr, resp.entityName);
    EXPECT_EQ(0, resp.respHdr.errorCode);
    EXPECT_TRUE(log.contains("Failed to fetch the MaxEntityId for the entityType [1]. Error Code [10]"));
}

TEST_F(ConfigLookupsTest, VendorListFillsEntriesAndReleases)
{
    // 300 characters are more than the description field holds; the copy is cut to 255 and
    // terminated.
    const std::string longDescript(300, 'd');
    // Vendor 2 is inserted first but comes second, so entries follow vendorId. Its 17-letter short
    // name is cut to 15.
    db->exec("INSERT INTO MMDiskArrayVendorInfo (vendorId, vendorShortName, vendorName, vendorDescript, vendorType, "
             "vendorFlags, vendorValue, vendorNote) VALUES "
             "(2, 'ABCDEFGHIJKLMNOPQ', 'vendor two', '" +
             longDescript + "', 21, 22, 23, NULL), (1, 'one', 'vendor one', 'first', 11, 12, 13, '0123456789')");
    MMConfigGetDiskArrayVendorInfoResp resp;
    ASSERT_EQ(0, facade.getDiskArrayVendorInfo(resp));
    ASSERT_EQ(2u, resp.numVendors);
    ASSERT_NE(nullptr, resp.vendorList);

    // Columns map in order: short name, name and description to the three texts, then id, type,
    // flags and value to the four values, and the note to ownedText.
    const MMConfigDiskArrayVendorInfo& one = resp.vendorList[0];
    EXPECT_STREQ("one", one.firstText);
    EXPECT_STREQ("vendor one", one.secondText);
    EXPECT_STREQ("first", one.thirdText);
    EXPECT_EQ(1, one.firstValue);
    EXPECT_EQ(11, one.secondValue);
    EXPECT_EQ(12, one.thirdValue);
    EXPECT_EQ(13, one.fourthValue);
    ASSERT_NE(nullptr, one.ownedText);
    EXPECT_STREQ("0123456789", one.ownedText);
    // Fields with no column stay zero.
    EXPECT_EQ(0, one.extraValue1 + one.extraValue2 + one.extraValue3);
    EXPECT_EQ(0, one.extraWide1 + one.extraWide2);

    // Long texts are cut to the field and terminated; no note is an empty text.
    const MMConfigDiskArrayVendorInfo& two = resp.vendorList[1];
    EXPECT_STREQ("ABCDEFGHIJKLMNO", two.firstText);
    EXPECT_EQ(255u, std::strlen(two.thirdText));
    ASSERT_NE(nullptr, two.ownedText);
    EXPECT_STREQ("", two.ownedText);

    // A header text set by hand checks that the release also frees it and nulls
    // respHdr.errorString.
    resp.respHdr.errorString = new char[8]();
    facade.freeInfoForDiskArrayVendorInfo(resp);
    EXPECT_EQ(nullptr, resp.vendorList);
    EXPECT_EQ(0u, resp.numVendors);
    EXPECT_EQ(nullptr, resp.respHdr.errorString);
    facade.freeInfoForDiskArrayVendorInfo(resp); // twice is harmless
}

TEST_F(ConfigLookupsTest, EmptyVendorTableIsAnEmptyList)
{
    MMConfigGetDiskArrayVendorInfoResp resp;
    resp.numVendors = 5; // whatever the caller left is cleared
    EXPECT_EQ(0, facade.getDiskArrayVendorInfo(resp));
    EXPECT_EQ(0u, resp.numVendors);
    EXPECT_EQ(nullptr, resp.vendorList);
    facade.freeInfoForDiskArrayVendorInfo(resp);
}

TEST_F(ConfigLookupsTest, ReleaseFreesAnArrayWhoseCountIsZero)
{
    MMConfigGetDiskArrayVendorInfoResp resp;
    // A count of zero must not stop the release from freeing the array.
    resp.vendorList = new MMConfigDiskArrayVendorInfo[2];
    resp.numVendors = 0;
    facade.freeInfoForDiskArrayVendorInfo(resp); // the sanitizer reports a leak otherwise
    EXPECT_EQ(nullptr, resp.vendorList);
}

TEST_F(ConfigLookupsTest, VendorListFailureLeavesResponseZero)
{
    db->exec("INSERT INTO MMDiskArrayVendorInfo (vendorId, vendorShortName) VALUES (1, 'one')");
    // The failed vendor read gives -1 and 259, count 0 and no array, and the log shows 259.
    zqArmFault("FROM \"MMDiskArrayVendorInfo\"", 1, 10, "disk I/O error");
    MMConfigGetDiskArrayVendorInfoResp resp;
    EXPECT_EQ(-1, facade.getDiskArrayVendorInfo(resp));
    EXPECT_EQ(259, facade.m_errorCode);
    EXPECT_TRUE(facade.m_bDBError);
    EXPECT_EQ(0u, resp.numVendors);
    EXPECT_EQ(nullptr, resp.vendorList);
    EXPECT_TRUE(log.contains("Failed to get the list of disk array vendors. Error Code [259]"));
    facade.freeInfoForDiskArrayVendorInfo(resp);
}

TEST_F(ConfigLookupsTest, ConfigsParamByName)
{
    // Stored in upper case and asked for in lower case: the name match ignores case, and paramName
    // comes back as stored.
    db->exec("INSERT INTO MMConfigs (name, value, nType, nMin, nMax) VALUES ('MMS2_CONFIG_X', 42, 3, 1, 99)");
    MMGetMMConfigsParamResp resp;
    // spareValue has no column and must keep the caller's 5.
    resp.spareValue = 5;
    ASSERT_EQ(0, facade.getMMConfigsParam("mms2_config_x", resp));
    EXPECT_STREQ("MMS2_CONFIG_X", resp.paramName);
    EXPECT_EQ(42, resp.paramValue);
    EXPECT_EQ(3, resp.paramType);
    EXPECT_EQ(1, resp.minValue);
    EXPECT_EQ(99, resp.maxValue);
    EXPECT_EQ(5, resp.spareValue);

    // A name longer than the field is cut and terminated.
    const std::string longName(400, 'n');
    db->exec("INSERT INTO MMConfigs (name, value) VALUES ('" + longName + "', 1)");
    ASSERT_EQ(0, facade.getMMConfigsParam(longName.c_str(), resp));
    EXPECT_EQ(255u, std::strlen(resp.paramName));
}

TEST_F(ConfigLookupsTest, MissingConfigsParamReturnsTableResult)
{
    MMGetMMConfigsParamResp resp;
    resp.paramValue = 7;
    // A name with no row is a failure: -1 and 259, paramValue left as it was, paramName emptied.
    EXPECT_EQ(-1, facade.getMMConfigsParam("NO_SUCH_NAME", resp));
    EXPECT_EQ(259, facade.m_errorCode);
    EXPECT_TRUE(facade.m_bDBError);
    EXPECT_EQ(7, resp.paramValue);
    EXPECT_STREQ("", resp.paramName);
    EXPECT_TRUE(log.contains("Failed to get the config info for [NO_SUCH_NAME], due to err 259"));

    // A fresh facade shows that a null name gives error 103 without the fixture facade's earlier
    // 259.
    ZQMMDBConfig other;
    EXPECT_EQ(-1, other.getMMConfigsParam(nullptr, resp));
    EXPECT_EQ(103, other.m_errorCode);
}

// ---------------------------------------------------------------- every fault

void fillLookups(ZqTestDatabase& db)
{
    // Seeds the values the sweep expects on success: highest drive controller 9, two vendors and
    // the parameter value 7.
    db.exec("INSERT INTO MMDriveController (DriveControllerId, DriveControllerName) VALUES (4, 'dc4'), (9, 'dc9')");
    db.exec("INSERT INTO MMDiskArrayVendorInfo (vendorId, vendorShortName, vendorName, vendorDescript, vendorType, "
            "vendorFlags, vendorValue, vendorNote) VALUES (1, 'one', 'vendor one', 'first', 11, 12, 13, 'n1'), "
            "(2, 'two', 'vendor two', 'second', 21, 22, 23, 'n2')");
    db.exec("INSERT INTO MMConfigs (name, value, nMin, nMax, nType) VALUES ('SOME_PARAM', 7, 1, 9, 2)");
}

TEST_F(ConfigLookupsTest, LookupsFailOnEveryFault)
{
    zqSweepRead(
        db, [&] { fillLookups(*db); },
        [&] {
            ZqReadSeen seen;
            ZQMMDBConfig f;
            MMGetMaxEntityIdForLDConfigResp resp;
            const int rc = f.getMaxEntityIdForLDConfig(1, resp);
            seen.take(rc, f);
            // On success the highest drive controller, 9, comes back with its name.
            EXPECT_TRUE(rc != 0 || (resp.maxEntityId == 9 && resp.entityName != nullptr));
            delete[] resp.entityName;
            f.freeResponseStatus(resp.respHdr);
            return seen;
        });
    zqSweepRead(
        db, [&] { fillLookups(*db); },
        [&] {
            ZqReadSeen seen;
            ZQMMDBConfig f;
            MMConfigGetDiskArrayVendorInfoResp resp;
            const int rc = f.getDiskArrayVendorInfo(resp);
            seen.take(rc, f);
            EXPECT_FALSE(resp.numVendors > 0 && resp.vendorList == nullptr);
            if (rc == 0) {
                EXPECT_EQ(2u, resp.numVendors);
                // On success the second vendor's note is allocated too, not only the first one's.
                EXPECT_TRUE(resp.numVendors < 2 || resp.vendorList[1].ownedText != nullptr);
            }
            f.freeInfoForDiskArrayVendorInfo(resp);
            return seen;
        });
    zqSweepRead(
        db, [&] { fillLookups(*db); },
        [&] {
            ZqReadSeen seen;
            ZQMMDBConfig f;
            MMGetMMConfigsParamResp resp;
            const int rc = f.getMMConfigsParam("SOME_PARAM", resp);
            seen.take(rc, f);
            EXPECT_TRUE(rc != 0 || resp.paramValue == 7);
            return seen;
        });
}

// The vendor list clears its response: the header's error text an earlier
// call left is freed first, whether the list is read or fails.
TEST_F(ConfigLookupsTest, AReusedVendorListDoesNotLeakItsHeaderText)
{
    fillLookups(*db);
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the list fails" : "the list is read");
        // Clears the fault the previous round armed, so the reading round is not failed by it.
        zqDbClearFaults();
        if (fails)
            zqArmFault("FROM \"MMDiskArrayVendorInfo\"", 1, 10, "disk I/O error");
        ZQMMDBConfig f;
        MMConfigGetDiskArrayVendorInfoResp resp;
        // 34 bytes hold the 33-character text and its terminator.
        resp.respHdr.errorString = new char[34];
        std::strcpy(resp.respHdr.errorString, "an earlier failure left this text");
        EXPECT_EQ(fails ? -1 : 0, f.getDiskArrayVendorInfo(resp));
        // Whether the list is read or fails, the call frees and nulls the earlier text.
        EXPECT_EQ(nullptr, resp.respHdr.errorString);
        f.freeInfoForDiskArrayVendorInfo(resp);
#if defined(__SANITIZE_ADDRESS__)
        // Under the address sanitizer, a leak check in each round ties a leak to that round rather
        // than to process exit.
        EXPECT_EQ(0, __lsan_do_recoverable_leak_check());
#endif
    }
}

} // namespace
