// Aliases of storage arrays (the alias record of an array, merged with new
// names), host aliases of an array, and the short identifier of a
// deployment domain.
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBSnapInfo.h"

#include "db/DBtable.h"
#include "db/ZqDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The fixture adds two arrays to SMControlHost: array 5 with host name array5 and array id arr5,
// and array 6 with only a host name.
class SnapArrayAliasTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        db->insert("SMControlHost", {{"ControlHostId", "5"}, {"SMHostName", "'array5'"}, {"SMArrayId", "'arr5'"}});
        db->insert("SMControlHost", {{"ControlHostId", "6"}, {"SMHostName", "'array6'"}});
    }

    // Texts of the alias records of array id, unwrapped, ascending by id.
    std::vector<std::string> aliasRecords(int id)
    {
        std::list<SMMetaDataInfo> list;
        ZQMMDBSnapInfo reader;
        // The read is expected to succeed, so a failing read here also fails the calling test.
        EXPECT_EQ(0, reader.getMetaDataInfoByRefId(list, id, SM_REF_CONTROL_HOST, 32, nullptr));
        std::vector<std::string> texts;
        for (const SMMetaDataInfo& m : list)
            texts.push_back(m.getMetaData());
        return texts;
    }

    // Builds a control host record whose reserve field holds the marker "before", so a test can
    // tell whether updateArrayAliases wrote the merged alias text back into it.
    static SMControlHostInfo array(int id, const char* arrayId = "", const char* hostName = "")
    {
        SMControlHostInfo record;
        record.setControlHostId(id);
        record.setSMArrayId(arrayId);
        record.setSMHostName(hostName);
        record.setReserveFieldStr("before");
        return record;
    }
};

TEST_F(SnapArrayAliasTest, AliasesAreAddedAndMerged)
{
    ZQMMDBSnapInfo facade;
    SMControlHostInfo record = array(5, "arr5");
    // An empty alias list writes no record and leaves the reserve field as it was.
    EXPECT_EQ(0, facade.updateArrayAliases({}, record));
    EXPECT_EQ("before", record.getReserveFieldStr());
    EXPECT_TRUE(aliasRecords(5).empty());

    // Every step adds to the same record. New names are appended in order, and a name already
    // stored is not added again (b in the second step). Duplicates within one call are both kept
    // (d|d), and names are compared by case, so A is added beside a.
    struct Step {
        std::vector<std::string> add;
        const char* merged;
    } steps[] = {
        {{"a", "b"}, "a|b"},    {{"b", "c"}, "a|b|c"},  {{"d", "d"}, "a|b|c|d|d"},
        {{"A"}, "a|b|c|d|d|A"}, {{"a"}, "a|b|c|d|d|A"},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(0, facade.updateArrayAliases(step.add, record)) << step.merged;
        EXPECT_EQ(step.merged, record.getReserveFieldStr());
        // There is only one alias record per array, and its text equals what the reserve field
        // receives.
        EXPECT_EQ(std::vector<std::string> {step.merged}, aliasRecords(5));
    }
    // The array lookup finds the array by an alias written here.
    SMControlHostInfo found;
    found.setSMArrayId("A");
    EXPECT_EQ(0, facade.getArrayInfo(found, 0x200, 0, nullptr));
    EXPECT_EQ(5, found.getControlHostId());

    // A stored record with an empty text.
    SMMetaDataInfo empty;
    empty.setMetaDataType(32);
    empty.setRefType(SM_REF_CONTROL_HOST);
    empty.setRefId(6);
    // A stored alias record with empty text keeps its empty first element, so adding a gives "|a"
    // rather than "a".
    ASSERT_EQ(0, facade.addXDRInfoToDB(empty, nullptr));
    SMControlHostInfo six = array(6, "", "array6");
    EXPECT_EQ(0, facade.updateArrayAliases({"a"}, six));
    EXPECT_EQ("|a", six.getReserveFieldStr());
    EXPECT_EQ(std::vector<std::string> {"|a"}, aliasRecords(6));
}

// Each failure below returns nonzero, logs a message, and leaves the reserve field at "before".
TEST_F(SnapArrayAliasTest, AliasFailuresLeaveTheRecord)
{
    ScopedTestSettings settings;
    settings.set("DebugLevel", "3");
    RecordingLogSink log;
    ZQMMDBSnapInfo facade;
    SMControlHostInfo record = array(5, "arr5");
    // Makes the SELECT on SMMetaData fail with code 5, "database is locked", so reading the
    // existing aliases fails before any write.
    zqArmFault("FROM \"SMMetaData\"", 1, 5, "database is locked");
    EXPECT_NE(0, facade.updateArrayAliases({"a"}, record));
    EXPECT_NE(0, facade.getErrorCode());
    EXPECT_EQ("before", record.getReserveFieldStr());
    EXPECT_TRUE(log.contains("Failed to get array info for id[5] due to error["));

    ZQMMDBSnapInfo adding;
    // This array has no array id, only a host name, so the log names it by host name. The insert
    // of its first alias record is made to fail with code 19.
    record = array(5, "", "array5");
    record.setSMArrayId("");
    zqArmFault("INSERT INTO \"SMMetaData\"", 1, 19, "constraint failed");
    EXPECT_NE(0, adding.updateArrayAliases({"a"}, record));
    EXPECT_EQ("before", record.getReserveFieldStr());
    EXPECT_TRUE(log.contains("No Alias found for Array[5: HostName:array5]"));
    EXPECT_TRUE(log.contains("Failed to add array alias list [5: HostName:array5] due to error["));
    // The failed insert leaves no alias record behind.
    EXPECT_TRUE(aliasRecords(5).empty());

    ZQMMDBSnapInfo updating;
    record = array(5, "arr5");
    // A successful write comes first so that an alias record exists. The reserve field is then
    // reset to show whether the failing UPDATE touches it.
    ASSERT_EQ(0, updating.updateArrayAliases({"a"}, record));
    record.setReserveFieldStr("before");
    zqArmFault("UPDATE \"SMMetaData\"", 1, 5, "database is locked");
    EXPECT_NE(0, updating.updateArrayAliases({"b"}, record));
    EXPECT_EQ("before", record.getReserveFieldStr());
    // The stored text stays as the earlier successful write left it.
    EXPECT_EQ(std::vector<std::string> {"a"}, aliasRecords(5));
    EXPECT_TRUE(log.contains("Failed to update array alias list [5:arr5 HostName:] due to error["));
}

TEST_F(SnapArrayAliasTest, ConcurrentUpdatesKeepBothAliases)
{
    // Thread B adds "b" inside its own write transaction and holds it open
    // while thread A adds "a"; A's read must not see the record as it was
    // before B's write and then write over it. Each thread reads and writes
    // on its own connection.
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "an alias record exists" : "no alias record yet");
        // Clears the alias records left by the previous pass.
        db->exec("DELETE FROM SMMetaData");
        if (existing) {
            SMControlHostInfo seed = array(5, "arr5");
            ASSERT_EQ(0, ZQMMDBSnapInfo().updateArrayAliases({"x"}, seed));
        }
        std::promise<void> bWrote;
        std::future<void> bWroteSeen = bWrote.get_future();
        int resultA = -1, resultB = -1;
        std::thread b([&] {
            ZQMMDBSnapInfo facade;
            SMControlHostInfo record = array(5, "arr5");
            DBtran tran;
            // If its transaction cannot start, B still releases A so both threads end. resultB
            // stays -1 and fails the check.
            if (tran.startTran() != 0) {
                bWrote.set_value();
                return;
            }
            resultB = facade.updateArrayAliases({"b"}, record);
            // A is released only after B's write, so A's update starts while B's transaction is
            // still open.
            bWrote.set_value();
            // Long enough for A to have read, were its read not held back.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            // -2 marks a failed commit, as distinct from -1 for a thread whose update never ran.
            if (tran.commitTran() != 0)
                resultB = -2;
            zqCloseThreadConnection();
        });
        std::thread a([&] {
            bWroteSeen.wait();
            ZQMMDBSnapInfo facade;
            SMControlHostInfo record = array(5, "arr5");
            resultA = facade.updateArrayAliases({"a"}, record);
            zqCloseThreadConnection();
        });
        b.join();
        a.join();
        EXPECT_EQ(0, resultB);
        EXPECT_EQ(0, resultA);
        // B's alias comes before A's, and both are present. This shows A's update saw B's
        // committed write instead of overwriting it.
        EXPECT_EQ(std::vector<std::string> {existing ? "x|b|a" : "b|a"}, aliasRecords(5));
    }
}

TEST_F(SnapArrayAliasTest, HostAliasesOfAnArray)
{
    ZQMMDBSnapInfo facade;
    // The rows include a duplicate h2, a row of another RefType and a row of another array. Only
    // the distinct names of RefType 5 rows for array 5 are expected.
    for (const char* alias : {"h2", "h1", "h2"})
        db->insert("SMHostAlias", {{"RefId", "5"}, {"RefType", "5"}, {"AliasName", ZqTestDatabase::lit(alias)}});
    db->insert("SMHostAlias", {{"RefId", "5"}, {"RefType", "1"}, {"AliasName", "'volume'"}});
    db->insert("SMHostAlias", {{"RefId", "6"}, {"RefType", "5"}, {"AliasName", "'other'"}});
    // The set is filled in advance to show that the call replaces its contents.
    std::set<std::string> aliases {"stale"};
    EXPECT_EQ(0, facade.getHostAliasAsMetaData(5, aliases, nullptr));
    EXPECT_EQ((std::set<std::string> {"h1", "h2"}), aliases);
    // An array without host aliases leaves the set empty.
    EXPECT_EQ(0, facade.getHostAliasAsMetaData(7, aliases, nullptr));
    EXPECT_TRUE(aliases.empty());

    aliases = {"stale"};
    zqArmFault("FROM \"SMHostAlias\"", 1, 5, "database is locked");
    EXPECT_NE(0, facade.getHostAliasAsMetaData(5, aliases, nullptr));
    EXPECT_NE(0, facade.getErrorCode());
    // On failure the set is still emptied.
    EXPECT_TRUE(aliases.empty());
}

TEST_F(SnapArrayAliasTest, ShortIdentifierOfADeploymentDomain)
{
    ZQMMDBSnapInfo facade;
    // A number of zero or more is written in lowercase hex, and -2 as its 32-bit form fffffffe.
    // For -1 the result is the last ten characters of csGUID, or FFFFF when csGUID is shorter than
    // ten characters (nine in id 15).
    struct Case {
        int id;
        int number;
        const char* guid;
        const char* hex;
    } cases[] = {
        {10, 255, "", "ff"},
        {11, -2, "", "fffffffe"},
        {12, 0, "", "0"},
        {13, -1, "0123e4567-e89b-12d3-a456-426614174000", "6614174000"},
        {14, -1, "", "FFFFF"},
        {15, -1, "123456789", "FFFFF"},
        {16, -1, "1234567890", "1234567890"},
    };
    for (const Case& c : cases) {
        db->insert("APP_KelVane",
                   {{"id", std::to_string(c.id)},
                    {"number", std::to_string(c.number)},
                    {"csGUID", ZqTestDatabase::lit(c.guid)}});
        std::string hex = "untouched";
        // Returns true when the row is found.
        EXPECT_TRUE(facade.getKelVaneHexIDByDBId(c.id, hex)) << c.id;
        EXPECT_EQ(c.hex, hex) << c.id;
    }
    std::string hex = "untouched";
    // A missing id returns false, leaves the output untouched and sets no error code.
    EXPECT_FALSE(facade.getKelVaneHexIDByDBId(99, hex));
    EXPECT_EQ("untouched", hex);
    EXPECT_EQ(0, facade.getErrorCode());
}

} // namespace
