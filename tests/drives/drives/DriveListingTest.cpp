// The drive pair of the configuration listing
// (ZQMMDBDriveInfo::getDriveListEx70): the drives of the named media agents
// with their type and library from the procedure's body over real tables,
// texts wider than their fields cut and terminated, and the pair as the
// listing fills and releases it; against procedure rows of the test's own,
// which can give every column a value of its own: every column in its field,
// the array sized by the first row, a database error on a later row, a failed
// allocation.
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MMConfigGetDriveList.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBDriveInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// A request beyond what the allocator can give makes new (std::nothrow)
// return null instead of ending the program, so the allocation failure of the
// listing can be tested.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

using Row = std::map<std::string, std::string>;

// The thirteen number columns of a statistics block, in the order blockNumbers returns its fields,
// so that entry i here labels entry i of that array; each name is used both as the suffix of a
// canned column ("o_Values_" or "o_thresholds_" plus the name) and as the label of a failed
// comparison.
const char* const kValueColumns[13] = {"numRestoresLifeTime",   "numBackupsLifeTime",   "numMountsLifeTime",
                                       "numSoftErrsSinceClean", "numSoftErrsLifeTime",  "numHardErrsSinceClean",
                                       "numHardErrsLifeTime",   "numMtsUsedSinceClean", "numMtsUsedLifeTime",
                                       "CleaningDurationSec",   "lastCleanTime",        "lastServiceTime",
                                       "driveCategory"};

// Flattens a block's thirteen integers so a whole block is compared at once; the order must stay
// that of kValueColumns, or a field would be checked against another column's value (for example,
// numMtsUsedSinceClean is index 7 in both).
std::array<int, 13> blockNumbers(const MMSdriveThresholds& b)
{
    return {b.numRestoresLifeTime, b.numBackupsLifeTime,    b.numMountsLifeTime,   b.numSoftErrsSinceClean,
            b.numSoftErrsLifeTime, b.numHardErrsSinceClean, b.numHardErrsLifeTime, b.numMtsUsedSinceClean,
            b.numMtsUsedLifeTime,  b.cleaningDurationSec,   b.lastCleanTime,       b.lastServiceTime,
            b.driveCategory};
}

// The base fixture provides db. rows stays null until useCannedRows is called, so tests that do
// not call it run the procedure's real body over the inserted tables. log and events record what
// the facade writes and raises. resp is the pair under test, and TearDown always releases it.
class DriveListingTest : public ZqDbTest {
protected:
    // Canned rows in place of the procedure's body: each column a value of
    // its own (the body gives both statistics blocks the same type), counts
    // that disagree with the rows, failing rows.
    void useCannedRows()
    {
        // The typed null pointer only names the row type whose layout zqRowLayout gives; from here
        // on the procedure returns the rows added through rows instead of running its body.
        rows = std::make_unique<ZqProcRows>(*db, zqRowLayout(static_cast<MMConfigGetDriveList_t*>(nullptr)),
                                            "MMConfigGetDriveList");
    }

    // Media agent clientId named name, with a controller of each drive.
    void addMediaAgentWithDrives(int clientId, const std::string& name, const std::vector<int>& drives)
    {
        // net_hostname is derived from the name, so each media agent needs a distinct name only.
        db->insert("APP_Client",
                   {{"id", std::to_string(clientId)},
                    {"name", ZqTestDatabase::lit(name)},
                    {"net_hostname", ZqTestDatabase::lit(name + ".example")}});
        // The host row and each controller row use the client id as the host id, which ties the
        // drives to this media agent.
        db->insert("MMHost", {{"ClientId", std::to_string(clientId)}});
        // Each drive gets one controller in drive pool 70; an empty list adds a media agent that
        // reaches no drive.
        for (int driveId : drives)
            db->insert("MMDriveController",
                       {{"HostId", std::to_string(clientId)},
                        {"DriveId", std::to_string(driveId)},
                        {"DrivePoolId", "70"},
                        {"DriveControllerName", "'dc'"}});
    }
    // Releasing here frees any array a test leaves behind, even when an ASSERT ends the test
    // early; tests that release it themselves leave resp with no array and a count of 0, which the
    // release test shows.
    void TearDown() override
    {
        config.freeInfoForLDConfig(resp);
        ZqDbTest::TearDown();
    }

    // The smallest canned row: drive(40, 4) gives id 40, the name 'drive40' and an announced count
    // of 4. Only the first row's count is used, as TheFirstRowsCountSizesTheArray shows.
    static Row drive(int id, int numItems)
    {
        Row r = {{"o_driveID", std::to_string(id)},
                 {"o_drvName", ZqProcRows::lit("drive" + std::to_string(id))},
                 {"o_NumItems", std::to_string(numItems)}};
        return r;
    }

    std::unique_ptr<ZqProcRows> rows;
    RecordingLogSink log;
    RecordingEventSink events;
    ZQMMDBConfig config; // releases the response
    // Shared by the tests; TheFirstRowsCountSizesTheArray lists through a facade of its own in
    // each case.
    ZQMMDBDriveInfo facade;
    // The pair getDriveListEx70 fills: numDrives and driveList.
    MMGetInfoForLDConfig70Resp resp;
};

// One canned row in which each column has a value of its own, so a column read into the wrong
// field, or the two blocks swapped, fails a check.
TEST_F(DriveListingTest, EveryColumnReachesItsField)
{
    useCannedRows();
    Row r = drive(7, 1);
    r["o_mediaID"] = "8";
    r["o_drvAliasName"] = "'alias'";
    r["o_Values_driveType"] = "4";
    r["o_Values_driveTypeString"] = "'LTO4'";
    r["o_thresholds_driveType"] = "5";
    r["o_thresholds_driveTypeString"] = "'LTO5'";
    // The blocks get disjoint ranges: for i = 3, o_Values_numSoftErrsSinceClean is 103 and
    // o_thresholds_numSoftErrsSinceClean is 203.
    for (int i = 0; i < 13; ++i) {
        r[std::string("o_Values_") + kValueColumns[i]] = std::to_string(100 + i);
        r[std::string("o_thresholds_") + kValueColumns[i]] = std::to_string(200 + i);
    }
    r["o_MasterPoolId"] = "31";
    r["o_LibraryId"] = "32";
    r["o_libName"] = "'lib'";
    r["o_libAliasName"] = "'lib alias'";
    r["o_manufacturer"] = "'VEND'";
    r["o_model"] = "'MODEL'";
    r["o_description"] = "'the description'";
    r["o_serialNumber"] = "'SN'";
    r["o_wwn"] = "'WWN'";
    r["o_driveNumber"] = "3";
    r["o_drvBroken"] = "1";
    r["o_drvEnabled"] = "1";
    r["o_cleaningRequired"] = "1";
    r["o_offlineReason"] = "9";
    r["o_softState"] = "2";
    r["o_driveGuid"] = "'GUID'";
    r["o_attribute"] = "3";
    r["o_privateData"] = "'private'";
    r["o_ElementAddress"] = "258";
    r["o_isOccupied"] = "1";
    r["o_SCSIDeviceIdentifier"] = "'naa.5000'";
    rows->add(r);

    // The in-list text goes to the procedure as given, as the single recorded call "name|argument"
    // below shows.
    ASSERT_EQ(0, facade.getDriveListEx70("('ma1','ma2')", resp));
    EXPECT_EQ(std::vector<std::string> {"MMConfigGetDriveList|('ma1','ma2')"}, zqProcCalls(*db));
    ASSERT_EQ(1u, resp.numDrives);
    const MMDriveInfoEx70& e = resp.driveList[0];
    EXPECT_EQ(7, e.driveId);
    EXPECT_EQ(8, e.mediaId);
    EXPECT_STREQ("drive7", e.driveName);
    EXPECT_STREQ("alias", e.aliasName);
    EXPECT_EQ(4, e.values.driveType);
    EXPECT_STREQ("LTO4", e.values.driveTypeString);
    EXPECT_EQ(5, e.thresholds.driveType);
    EXPECT_STREQ("LTO5", e.thresholds.driveTypeString);
    const std::array<int, 13> values = blockNumbers(e.values);
    const std::array<int, 13> limits = blockNumbers(e.thresholds);
    // Streaming the column name labels any failed comparison with the column that went wrong.
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(100 + i, values[i]) << kValueColumns[i];
        EXPECT_EQ(200 + i, limits[i]) << kValueColumns[i];
    }
    EXPECT_STREQ("lib", e.libraryName);
    EXPECT_STREQ("lib alias", e.libraryAliasName);
    EXPECT_STREQ("VEND", e.vendor);
    EXPECT_STREQ("MODEL", e.model);
    EXPECT_STREQ("the description", e.firmwareRevision); // the description column
    EXPECT_STREQ("SN", e.serialNumber);
    EXPECT_STREQ("WWN", e.wwn);
    EXPECT_EQ(3, e.driveNumber);
    EXPECT_EQ(1, e.broken);
    EXPECT_EQ(1, e.enabled);
    EXPECT_EQ(1, e.cleaningRequired);
    EXPECT_EQ(9, e.offlineReason);
    EXPECT_EQ(2, e.softState);
    EXPECT_STREQ("GUID", e.driveGuid);
    EXPECT_EQ(3, e.attribute);
    EXPECT_STREQ("private", e.privateData);
    // Here 258 is simply read from the row; ADriveWithItsTypeAndLibrary shows how the body works
    // it out.
    EXPECT_EQ(258, e.elementAddress);
    EXPECT_EQ(1, e.isOccupied);
    EXPECT_STREQ("naa.5000", e.scsiDeviceIdentifier);
}

// Texts as long as the procedure's columns hold, from the real tables, are
// cut to their entry's fields and terminated.
TEST_F(DriveListingTest, TextsWiderThanTheirFieldsAreCutAndTerminated)
{
    // columnChars is the length written into the table, and fieldChars is the length expected back
    // in the entry, which field reads.
    struct Text {
        const char* table;
        const char* column;
        std::size_t columnChars; // as many as the procedure's column holds
        std::size_t fieldChars;  // what the entry keeps
        const char* (*field)(const MMDriveInfoEx70&);
    };
    // For example, DriveName goes in with 1024 characters and comes back with 1023, and
    // ExternalGUID goes in with 64 and comes back with 32; the third entry, the type's name, goes
    // in with 64 and comes back with 15.
    const Text texts[] = {
        {"MMDrive", "DriveName", 1024, 1023, [](const MMDriveInfoEx70& e) -> const char* { return e.driveName; }},
        {"MMDrive", "AliasName", 4096, 1023, [](const MMDriveInfoEx70& e) -> const char* { return e.aliasName; }},
        {"MMDriveType", "DriveTypeName", 64, 15,
         [](const MMDriveInfoEx70& e) -> const char* { return e.values.driveTypeString; }},
        {"MMLibrary", "LibraryName", 256, 127, [](const MMDriveInfoEx70& e) -> const char* { return e.libraryName; }},
        {"MMLibrary", "AliasName", 1024, 127,
         [](const MMDriveInfoEx70& e) -> const char* { return e.libraryAliasName; }},
        {"MMDrive", "DriveVendor", 64, 15, [](const MMDriveInfoEx70& e) -> const char* { return e.vendor; }},
        {"MMDrive", "DriveModel", 64, 31, [](const MMDriveInfoEx70& e) -> const char* { return e.model; }},
        {"MMDrive", "FirmwareRevision", 256, 63,
         [](const MMDriveInfoEx70& e) -> const char* { return e.firmwareRevision; }},
        {"MMDrive", "SerialNumber", 64, 31, [](const MMDriveInfoEx70& e) -> const char* { return e.serialNumber; }},
        {"MMDrive", "WWNNumber", 64, 63, [](const MMDriveInfoEx70& e) -> const char* { return e.wwn; }},
        {"MMDrive", "ExternalGUID", 64, 32, [](const MMDriveInfoEx70& e) -> const char* { return e.driveGuid; }},
        {"MMDrive", "PrivateData", 256, 255, [](const MMDriveInfoEx70& e) -> const char* { return e.privateData; }},
        {"MMDrive", "SCSIDeviceIdentifier", 256, 255,
         [](const MMDriveInfoEx70& e) -> const char* { return e.scsiDeviceIdentifier; }},
    };
    // Drive 1 of type 4 in master pool 30 of library 20, reached by ma1.
    std::map<std::string, Row> rowsOf = {
        {"MMLibrary", {{"LibraryId", "20"}}},
        {"MMDriveType", {{"DriveTypeId", "4"}}},
        {"MMDrive", {{"DriveId", "1"}, {"MasterPoolId", "30"}, {"DriveTypeId", "4"}}},
    };
    // Each text gets the next letter (a, b, c and so on), so a text landing in another field shows
    // up as the wrong letter. The type's name is the third entry and gets 'c', which the check on
    // the thresholds block depends on.
    char letter = 'a';
    for (const Text& t : texts)
        rowsOf[t.table][t.column] = ZqTestDatabase::lit(std::string(t.columnChars, letter++));
    // These three tables get the base rows and the texts together, one row each; the drive refers
    // to type 4 and master pool 30.
    for (const char* table : {"MMLibrary", "MMDriveType", "MMDrive"})
        db->insert(table, rowsOf[table]);
    db->insert("MMMasterPool", {{"MasterPoolId", "30"}, {"LibraryId", "20"}});
    addMediaAgentWithDrives(11, "ma1", {1});

    ASSERT_EQ(0, facade.getDriveListEx70("('ma1')", resp));
    ASSERT_EQ(1u, resp.numDrives);
    const MMDriveInfoEx70& e = resp.driveList[0];
    // Restarting at 'a' rebuilds the expected texts in the same order as they were written.
    letter = 'a';
    // Comparing a std::string with the field's text reads the field up to its terminator, so a
    // field that is not terminated, or is cut to another length, fails.
    for (const Text& t : texts)
        EXPECT_EQ(std::string(t.fieldChars, letter++), t.field(e)) << t.table << "." << t.column;
    // Both blocks carry the type's name.
    EXPECT_EQ(std::string(15, 'c'), e.thresholds.driveTypeString);
}

// The real body runs with an empty in-list, so no row comes back.
TEST_F(DriveListingTest, NoRowLeavesThePairAsTheCallerHadIt)
{
    // A nonzero count set beforehand shows that the listing does not write the count when no row
    // arrives.
    resp.numDrives = 3;
    EXPECT_EQ(0, facade.getDriveListEx70("()", resp));
    EXPECT_EQ(3u, resp.numDrives);
    EXPECT_EQ(nullptr, resp.driveList);
    // Resets the count so that the release in TearDown sees a count of 0 with no array, rather
    // than 3.
    resp.numDrives = 0;
}

// The first row's count sizes the array: entries beyond the rows stay empty,
// rows beyond the count are dropped, a count of 0 or less allocates nothing.
TEST_F(DriveListingTest, TheFirstRowsCountSizesTheArray)
{
    // announced is the count in the first row, rows is how many rows are given, and expected is
    // the numDrives that should result.
    struct Case {
        int announced;
        int rows;
        unsigned expected;
    };
    useCannedRows();
    // {4,2,4}: four entries, the last two empty. {2,3,2}: the third row is dropped. {0,2,0} and
    // {-5,2,0}: no array, and a count of 0.
    for (const Case c : {Case {4, 2, 4}, Case {2, 3, 2}, Case {0, 2, 0}, Case {-5, 2, 0}}) {
        SCOPED_TRACE(c.announced);
        // Empties the canned rows the previous case left, so that each case sees only its own
        // rows.
        db->exec("DELETE FROM zqfx_MMConfigGetDriveList");
        for (int i = 0; i < c.rows; ++i)
            rows->add(drive(40 + i, i == 0 ? c.announced : 1));
        // A fresh facade per case, so that nothing the shared facade holds carries from one case
        // to the next.
        ZQMMDBDriveInfo one;
        // The canned rows come back whatever the in-list text is, so an empty text is enough here.
        ASSERT_EQ(0, one.getDriveListEx70("", resp));
        EXPECT_EQ(c.expected, resp.numDrives);
        // An array exists exactly when the expected count is above 0.
        EXPECT_EQ(c.expected == 0, resp.driveList == nullptr);
        for (unsigned i = 0; i < c.expected; ++i) {
            const bool filled = i < static_cast<unsigned>(c.rows);
            // Entries without a row read as id 0 and an empty name, so the array starts zeroed.
            EXPECT_EQ(filled ? static_cast<int>(40 + i) : 0, resp.driveList[i].driveId);
            EXPECT_EQ(filled ? "drive" + std::to_string(40 + i) : "", resp.driveList[i].driveName);
        }
        // Releasing each pass frees this case's array before the next case fills resp again.
        config.freeInfoForLDConfig(resp);
    }
}

// The first row announces 4. The third row fails, so the call reports the database error, yet it
// keeps the array with the two entries read before the failure.
TEST_F(DriveListingTest, DatabaseErrorOnTheThirdRowKeepsTheEntriesRead)
{
    useCannedRows();
    rows->add(drive(1, 4));
    rows->add(drive(2, 4));
    rows->addFailingRow();
    rows->add(drive(4, 4));
    EXPECT_EQ(-1, facade.getDriveListEx70("('ma1')", resp));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(facade.m_bDBError);
    ASSERT_EQ(4u, resp.numDrives);
    EXPECT_EQ(1, resp.driveList[0].driveId);
    EXPECT_EQ(2, resp.driveList[1].driveId);
    // The entry of the failing row stays zeroed.
    EXPECT_EQ(0, resp.driveList[2].driveId);
    // The failure is written to the log as well as returned.
    EXPECT_FALSE(log.lines().empty());
    config.freeInfoForLDConfig(resp); // the array goes with the release (sanitizer)
    EXPECT_EQ(nullptr, resp.driveList);
}

// The fault fails the procedure's execution itself, before any row.
TEST_F(DriveListingTest, ProcedureFailingAtOnceLeavesThePairAlone)
{
    zqArmFault("EXEC MMConfigGetDriveList", 1, 10, "disk I/O error");
    // The real tables would give ma1 a drive, so the empty pair comes from the fault and not from
    // missing data.
    db->insert("MMDrive", {{"DriveId", "1"}, {"DriveName", "'drive1'"}});
    addMediaAgentWithDrives(11, "ma1", {1});
    EXPECT_EQ(-1, facade.getDriveListEx70("('ma1')", resp));
    EXPECT_EQ(259, facade.getErrorCode());
    // Both halves of the pair keep the values of a default-constructed response.
    EXPECT_EQ(0u, resp.numDrives);
    EXPECT_EQ(nullptr, resp.driveList);
}

// The procedure failing leaves 259 with the list's text and the database's
// diagnostic after it; a busy database is marked busy.
TEST_F(DriveListingTest, AFailedReadCarriesTheDatabasesDiagnostic)
{
    // Builds, from a database code and text, a call that arms the fault, lists into a response of
    // its own, releases that response with a temporary ZQMMDBConfig and returns the call's result.
    // Only the busy case also checks getDBError.
    auto listing = [](int code, const char* text) {
        return [=](ZQMMDBDriveInfo& f) {
            zqArmFault("EXEC MMConfigGetDriveList", 1, code, text);
            MMGetInfoForLDConfig70Resp r;
            const int rc = f.getDriveListEx70("('ma1')", r);
            ZQMMDBConfig().freeInfoForLDConfig(r);
            EXPECT_TRUE(f.m_bDBError);
            if (code == 5) {
                EXPECT_EQ(5, f.getDBError());
            }
            return rc;
        };
    };
    // Each case gives a name, the call, the expected return of -1, error code 259 and the expected
    // text. The ordinary failure expects the list's own text followed by the database's
    // diagnostic.
    zqExpectOwnFailures<ZQMMDBDriveInfo>(
        {
            {"drive list", listing(10, "disk I/O error (injected)"), -1, 259,
             "Retrieving the drive list failed: disk I/O error (injected)"},
            {"drive list, busy", listing(5, "database is locked"), -1, 259, "database is locked"},
        },
        db.get());
}

// A first row announcing INT_MAX entries asks for an array that cannot be had. The call fails with
// 105, sets the database flag, raises one event and leaves the pair empty.
TEST_F(DriveListingTest, AnArrayThatCannotBeAllocatedLeavesNoCount)
{
#if !defined(__SANITIZE_ADDRESS__)
    // Without the sanitizer option set at the top of the file, the oversized request could end the
    // program instead of returning null.
    GTEST_SKIP() << "needs the sanitizer's allocator to refuse the request";
#endif
    useCannedRows();
    // INT_MAX entries, each holding text fields of over a thousand characters, is far beyond what
    // the allocator gives.
    rows->add(drive(1, INT_MAX));
    EXPECT_EQ(-1, facade.getDriveListEx70("('ma1')", resp));
    EXPECT_EQ(105, facade.getErrorCode());
    EXPECT_TRUE(facade.m_bDBError);
    EXPECT_EQ(0u, resp.numDrives);
    EXPECT_EQ(nullptr, resp.driveList);
    const std::vector<RecordedEvent> raised = events.events();
    ASSERT_EQ(1u, raised.size());
    // Exactly one event, with this id, accompanies the failed allocation.
    EXPECT_EQ(0x20000001, raised[0].eventId);
}

// The listing fills pair 13 from the procedure with its in-list text and
// releases it with the rest.
TEST_F(DriveListingTest, TheListingFillsAndReleasesTheDrivePair)
{
    // ma'1 has controllers of drives 5 and 6 (not of drive 7) in master
    // pool 30 of library 20.
    db->insert("MMLibrary", {{"LibraryId", "20"}, {"LibraryName", "'lib20'"}});
    db->insert("MMMasterPool", {{"MasterPoolId", "30"}, {"LibraryId", "20"}});
    // Only drive 5 has a SCSI identifier; drive 7 is in the same pool but has no controller of
    // ma'1.
    for (int id : {5, 6, 7})
        db->insert("MMDrive",
                   {{"DriveId", std::to_string(id)},
                    {"DriveName", ZqTestDatabase::lit("drive" + std::to_string(id))},
                    {"MasterPoolId", "30"},
                    {"SCSIDeviceIdentifier", id == 5 ? "'naa.1'" : "''"}});
    // The apostrophe in the name checks the quoting: the in-list text doubles it, giving
    // ('ma''1').
    addMediaAgentWithDrives(11, "ma'1", {5, 6});
    // The real body still runs, as drive 5's identifier below shows; the spy only records the
    // calls that zqProcCalls reads back.
    zqSpyOnProcedure(*db, "MMConfigGetDriveList");
    // Only requires that this call be among those recorded.
    ASSERT_EQ(0, config.getInfoForLDConfig({"ma'1"}, 0, resp));
    const std::vector<std::string> calls = zqProcCalls(*db);
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "MMConfigGetDriveList|('ma''1')"));
    // Drive 7 is left out, since only drives 5 and 6 have controllers of ma'1.
    ASSERT_EQ(2u, resp.numDrives);
    EXPECT_EQ(5, resp.driveList[0].driveId);
    EXPECT_STREQ("naa.1", resp.driveList[0].scsiDeviceIdentifier);
    EXPECT_EQ(6, resp.driveList[1].driveId);
    // Release sets the array to null and the count to 0, so the second release in TearDown finds
    // nothing to free.
    config.freeInfoForLDConfig(resp);
    EXPECT_EQ(nullptr, resp.driveList);
    EXPECT_EQ(0u, resp.numDrives);
}

// A drive of a named media agent from the real tables: its own statistics,
// its type's name, category, cleaning time and limits in both blocks, its
// library's names, the attribute bits and element address worked out from
// type and library, times cut to 32 bits.
TEST_F(DriveListingTest, ADriveWithItsTypeAndLibrary)
{
    // The base address and the external GUID are what the drive's element address and attribute
    // bits are worked out from.
    db->insert("MMLibrary",
               {{"LibraryId", "32"},
                {"LibraryName", "'lib'"},
                {"AliasName", "'lib alias'"},
                {"BaseAddress", "256"},
                {"ExternalGUID", "'LIBGUID'"}});
    db->insert("MMMasterPool", {{"MasterPoolId", "31"}, {"LibraryId", "32"}});
    // The Max columns become the limits in the thresholds block, and the category and cleaning
    // time fill both blocks.
    db->insert("MMDriveType",
               {{"DriveTypeId", "4"},
                {"DriveTypeName", "'LTO4'"},
                {"DriveCategory", "112"},
                {"MaxSoftErrsSinceClean", "203"},
                {"MaxSoftErrsLifeTime", "204"},
                {"MaxHardErrsSinceClean", "205"},
                {"MaxHardErrsLifeTime", "206"},
                {"MaxMinutesUsedSinceClean", "207"},
                {"MaxMinutesUsedLifeTime", "208"},
                {"CleaningDurationSec", "109"},
                {"capabilityNumber", "1"}});
    db->insert("MMDrive",
               {{"DriveId", "7"},
                {"DriveName", "'drive7'"},
                {"AliasName", "'alias'"},
                {"MediaId", "8"},
                {"MasterPoolId", "31"},
                {"DriveTypeId", "4"},
                {"NumRestoresLifeTime", "100"},
                {"NumBackupsLifeTime", "101"},
                {"NumMountsLifeTime", "102"},
                {"NumSoftErrsSinceClean", "103"},
                {"NumSoftErrsLifeTime", "104"},
                {"NumHardErrsSinceClean", "105"},
                {"NumHardErrsLifeTime", "106"},
                {"MinutesUsedSinceClean", "107"},
                {"MinutesUsedLifeTime", "108"},
                {"LastCleantime", std::to_string((1LL << 32) + 110)},
                {"LastServiceTime", "111"},
                {"DriveVendor", "'VEND'"},
                {"DriveModel", "'MODEL'"},
                {"FirmwareRevision", "'FW1'"},
                {"SerialNumber", "'SN'"},
                {"WWNNumber", "'WWN'"},
                {"DriveNumber", "3"},
                {"DriveBroken", "1"},
                {"DriveEnabled", "1"},
                {"CleaningRequired", "1"},
                {"OfflineReason", "9"},
                {"DriveSoftState", "2"},
                {"ExternalGUID", "'GUID'"},
                {"PrivateData", "'private'"},
                {"DriveOccupied", "1"},
                {"SCSIDeviceIdentifier", "'naa.5000'"}});
    // Drive 9 belongs to ma2 only, so listing ('ma1') must leave it out and return one drive.
    db->insert("MMDrive", {{"DriveId", "9"}, {"DriveName", "'other'"}, {"MasterPoolId", "31"}});
    addMediaAgentWithDrives(11, "ma1", {7});
    addMediaAgentWithDrives(12, "ma2", {9});

    ASSERT_EQ(0, facade.getDriveListEx70("('ma1')", resp));
    ASSERT_EQ(1u, resp.numDrives);
    const MMDriveInfoEx70& e = resp.driveList[0];
    EXPECT_EQ(7, e.driveId);
    EXPECT_EQ(8, e.mediaId);
    EXPECT_STREQ("drive7", e.driveName);
    EXPECT_STREQ("alias", e.aliasName);
    // The type's id, name, cleaning duration and category appear in both blocks.
    for (const MMSdriveThresholds* block : {&e.values, &e.thresholds}) {
        EXPECT_EQ(4, block->driveType);
        EXPECT_STREQ("LTO4", block->driveTypeString);
        EXPECT_EQ(109, block->cleaningDurationSec);
        EXPECT_EQ(112, block->driveCategory);
    }
    // The drive's own counters give 100 to 108, then come the type's cleaning time 109, the cut
    // clean time 110, the service time 111 and the category 112.
    EXPECT_EQ((std::array<int, 13> {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112}),
              blockNumbers(e.values));
    // The limits have no restore, backup, mount or time values (0). The error limits 203 to 206
    // come from the type, and its minutes-used limits 207 and 208 land in the numMtsUsed fields.
    EXPECT_EQ((std::array<int, 13> {0, 0, 0, 203, 204, 205, 206, 207, 208, 109, 0, 0, 112}),
              blockNumbers(e.thresholds));
    EXPECT_STREQ("lib", e.libraryName);
    EXPECT_STREQ("lib alias", e.libraryAliasName);
    EXPECT_STREQ("VEND", e.vendor);
    EXPECT_STREQ("MODEL", e.model);
    EXPECT_STREQ("FW1", e.firmwareRevision);
    EXPECT_STREQ("SN", e.serialNumber);
    EXPECT_STREQ("WWN", e.wwn);
    EXPECT_EQ(3, e.driveNumber);
    EXPECT_EQ(1, e.broken);
    EXPECT_EQ(1, e.enabled);
    EXPECT_EQ(1, e.cleaningRequired);
    EXPECT_EQ(9, e.offlineReason);
    EXPECT_EQ(2, e.softState);
    EXPECT_STREQ("GUID", e.driveGuid);
    EXPECT_EQ(3, e.attribute); // a capable type in a library with an external GUID
    EXPECT_STREQ("private", e.privateData);
    EXPECT_EQ(258, e.elementAddress); // 256 + 3 - 1
    EXPECT_EQ(1, e.isOccupied);
    EXPECT_STREQ("naa.5000", e.scsiDeviceIdentifier);
}

} // namespace
