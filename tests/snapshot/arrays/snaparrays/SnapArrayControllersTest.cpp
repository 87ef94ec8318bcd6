// Controllers of a storage array and the client id of an array: the two
// procedures' bodies over real control host, controller and client rows.
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture over the ZqDbTest database; one facade serves all calls within a test, which lets the
// second test see how a code left by one call affects the next.
class SnapArrayControllersTest : public ZqDbTest {
protected:
    // Array 5 has controllers on clients 12 (named), 7 (no client row) and
    // 30; array 6 has none.
    void SetUp() override
    {
        // The base SetUp runs before any row is inserted, so the base fixture's preparation comes
        // first.
        ZqDbTest::SetUp();
        // Values are SQL literals: text columns carry their own single quotes, numbers go in bare.
        db->insert("APP_Client", {{"id", "12"}, {"name", "'node-a'"}});
        db->insert("APP_Client", {{"id", "30"}, {"name", "'node-c'"}});
        // Both arrays exist as control hosts, but only array 5 gets controllers below.
        db->insert("SMControlHost", {{"ControlHostId", "5"}, {"SMHostName", "'array5'"}});
        db->insert("SMControlHost", {{"ControlHostId", "6"}, {"SMHostName", "'array6'"}});
        // Client 7 has no APP_Client row, so its controller's client name reads back empty.
        const int clients[] = {12, 7, 30};
        // Controller i gets id 21+i, association 100+i and Flag i; for example, i = 2 is
        // controller 23 on client 30 with association 102 and Flag 2, which the first test reads
        // as list[4].getFlags() == 2.
        for (int i = 0; i < 3; ++i)
            db->insert("SMArrayController",
                       {{"ArrayControllerId", std::to_string(21 + i)},
                        {"ControlHostId", "5"},
                        {"ClientId", std::to_string(clients[i])},
                        {"AssocId", std::to_string(100 + i)},
                        {"AssocType", "3"},
                        {"Options", "4"},
                        {"Flag", std::to_string(i)}});
    }

    ZQMMDBSnapInfo facade;
};

TEST_F(SnapArrayControllersTest, ControllersAreAppendedInOrderWithTheirClientNames)
{
    // Two default entries up front show that the call appends: afterwards there are 2 + 3 = 5
    // entries, and the controllers sit at indexes 2 to 4 in insertion order.
    std::vector<SMArrayControllerInfo> list(2);
    // Preset so the test can check that a successful call leaves the error text untouched.
    std::string error = "kept";
    EXPECT_EQ(0, facade.getArrayControllerList(5, list, error, 9, 9, 0, 0));
    ASSERT_EQ(5u, list.size());
    EXPECT_EQ("kept", error);
    EXPECT_EQ(21, list[2].getArrayControllerId());
    EXPECT_EQ(5, list[2].getControlHostId());
    // Only client 12 has an APP_Client row among these, so only this entry carries a name.
    EXPECT_EQ(12, list[2].getClientId());
    EXPECT_EQ(100, list[2].getAssocId());
    EXPECT_EQ(3, list[2].getAssocType());
    EXPECT_EQ(4, list[2].getOptions());
    EXPECT_EQ(0, list[2].getFlags());
    EXPECT_EQ("node-a", list[2].getClientName());
    EXPECT_EQ(7, list[3].getClientId());
    // A missing client row gives an empty name, not a failure.
    EXPECT_EQ("", list[3].getClientName());
    EXPECT_EQ(30, list[4].getClientId());
    EXPECT_EQ(2, list[4].getFlags());

    std::vector<SMArrayControllerInfo> none;
    // An array without controllers is still a success: the list stays empty and the code is 0.
    EXPECT_EQ(0, facade.getArrayControllerList(6, none, error, 0, 0, 0, 0));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(0, facade.getErrorCode());
}

TEST_F(SnapArrayControllersTest, ProcedureErrorsDatabaseFailuresAndAStaleCode)
{
    std::vector<SMArrayControllerInfo> list;
    std::string error;
    // An invalid id is refused by the procedure.
    EXPECT_EQ(-1, facade.getArrayControllerList(0, list, error, 0, 0, 0, 0));
    // The refusal is reported twice, through the error out-parameter and through m_errorString,
    // and the list gets no entry.
    EXPECT_EQ(103, facade.getErrorCode());
    EXPECT_NE(std::string::npos, error.find("The control host id is not valid."));
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("The control host id is not valid."));
    EXPECT_TRUE(list.empty());

    // A code an earlier call left does not fail a good read.
    EXPECT_EQ(0, facade.getArrayControllerList(5, list, error, 0, 0, 0, 0)) << facade.m_errorString;
    EXPECT_EQ(3u, list.size());
    EXPECT_EQ(0, facade.getErrorCode());

    // The database fails: 60915 with its catalogue text.
    ZQMMDBSnapInfo fresh;
    // Dropping the table makes the statement fail inside the database rather than in the
    // procedure's checks; a fresh facade ensures the 60915 comes from this failure alone.
    db->exec("DROP TABLE SMArrayController");
    std::vector<SMArrayControllerInfo> failed;
    std::string failedText;
    EXPECT_EQ(-1, fresh.getArrayControllerList(5, failed, failedText, 0, 0, 0, 0));
    EXPECT_EQ(60915, fresh.getErrorCode());
    EXPECT_FALSE(failedText.empty());
    // The out-parameter text and the facade's error string must match exactly.
    EXPECT_EQ(failedText, std::string(fresh.m_errorString));
}

TEST_F(SnapArrayControllersTest, ClientIdRequestAndUpdate)
{
    // Preset text that must be replaced, not appended to.
    std::string xml = "old text";
    EXPECT_EQ(0, facade.buildXMLStrForUpdateArrayClientId(12, 34, xml));
    EXPECT_EQ("<MM_SMUpdateArrayClientId><Array ArrayNum=\"12\" ClientId=\"34\" /></MM_SMUpdateArrayClientId>", xml);

    ScopedTestSettings settings;
    // DebugLevel 3 makes the success and failure lines below reach the recording sink.
    settings.set("DebugLevel", "3");
    RecordingLogSink log;
    ZQMMDBSnapInfo tracing;
    // A stale code of 7 is set first; the successful update must reset it to 0.
    tracing.setErrorCode(7);
    // This call answers 1 on success and 0 on failure, unlike the reads above, which use 0 for
    // success.
    EXPECT_EQ(1, tracing.updateArrayClientId(5, "array5", 30, nullptr));
    EXPECT_EQ(0, tracing.getErrorCode());
    EXPECT_EQ(30, db->queryInt("SELECT ClientId FROM SMControlHost WHERE ControlHostId = 5"));
    // Array 6 was never given a ClientId, so its 0 shows the update touched only array 5.
    EXPECT_EQ(0, db->queryInt("SELECT ClientId FROM SMControlHost WHERE ControlHostId = 6"));
    EXPECT_TRUE(log.contains("Successfully updated array [ array5 ] num [ 5 ] with client id [ 30 ] "));

    // No such array: the procedure's code and text, nothing changed.
    EXPECT_EQ(0, tracing.updateArrayClientId(99, "gone", 31, nullptr));
    // The failing update returns 0, and the procedure's code and text land in the facade.
    EXPECT_EQ(60254, tracing.getErrorCode());
    EXPECT_NE(std::string::npos, std::string(tracing.m_errorString).find("no array with number 99"));
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM SMControlHost WHERE ClientId = 31"));
    EXPECT_TRUE(log.contains("Failed to update array [ gone ] num [ 99 ] with client id [ 31 ] due to DBErr[60254:"));
}

} // namespace
