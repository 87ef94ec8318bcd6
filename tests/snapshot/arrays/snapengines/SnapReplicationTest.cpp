// Replication settings of an application in a storage policy
// (MM_SMGetAppReplConfig over real setting rows, then the array) and the
// kinds of the replication check.
#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SnapReplicationTest : public ZqDbTest {
protected:
    // Storage policy 7 has two settings of application 12 (arrays 21 and 22)
    // and one of application 13 without a copy; policy 8 has none.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // Storage policies 7 and 8 are archGroup rows, and the settings below refer to them by
        // ArchGroupId.
        db->exec("INSERT INTO archGroup (id, name) VALUES (7, 'sp7'), (8, 'sp8')");
        db->insert("SMControlHost", {{"ControlHostId", "21"}, {"SMArrayId", "'array-21'"}});
        db->insert("SMControlHost", {{"ControlHostId", "22"}, {"SMArrayId", "'array-22'"}});
        addSetting(12, 7, 70, 21, "first");
        addSetting(12, 7, 71, 22, "second");
        // Application 13's only setting has CopyId 0, which the lookup refuses.
        addSetting(13, 7, 0, 22, "no copy");
    }

    // Every setting shares the relation, node, dataset and vFiler values. Only the three names
    // differ, by the name given, so the reads show which setting was chosen.
    void addSetting(int app, int policy, int copy, int array, const std::string& name)
    {
        db->insert("SMDataSetToSubClientMap",
                   {{"SubClientId", std::to_string(app)},
                    {"ArchGroupId", std::to_string(policy)},
                    {"CopyId", std::to_string(copy)},
                    {"ControlHostId", std::to_string(array)},
                    {"RelationId", "3"},
                    {"ExtRelationId", "4"},
                    {"ExtRelationSID", "'rel-sid'"},
                    {"ExtRelationName", ZqTestDatabase::lit("relation " + name)},
                    {"NodeId", "5"},
                    {"NodeSID", "'node-sid'"},
                    {"DataSetId", "6"},
                    {"DataSetSID", "'ds-sid'"},
                    {"DataSetName", ZqTestDatabase::lit("dataset " + name)},
                    {"vFilerId", "9"},
                    {"VolName", ZqTestDatabase::lit("vol " + name)}});
    }

    ZQMMDBSnapInfo facade;
    SMControlHostInfo host;
    SMAppReplConfigInfo config;
    std::string error;
};

TEST_F(SnapReplicationTest, TheLastSettingDecidesAndItsArrayIsRead)
{
    // Application 12 has two settings in policy 7. All values come from the one added last (copy
    // 71, array 22), and host is read from SMControlHost 22.
    ASSERT_EQ(0, facade.getAppReplicationConfig(12, 7, 0, host, config, error, nullptr));
    EXPECT_EQ(12u, config.getAppId());
    EXPECT_EQ(71, config.getArchGroupCopyId());
    EXPECT_EQ(22, config.getControlHostId());
    EXPECT_EQ(3, config.getRelationId());
    EXPECT_EQ(4, config.getExtRelationId());
    EXPECT_EQ("rel-sid", config.getExtRelationSID());
    EXPECT_EQ("relation second", config.getExtRelationName());
    EXPECT_EQ(5, config.getNodeId());
    EXPECT_EQ("node-sid", config.getNodeSID());
    EXPECT_EQ(6, config.getDataSetId());
    EXPECT_EQ("ds-sid", config.getDataSetSID());
    EXPECT_EQ("dataset second", config.getDataSetName());
    EXPECT_EQ(9, config.getvFilerId());
    EXPECT_EQ("vol second", config.getvolName());
    EXPECT_EQ(22, host.getControlHostId());
    EXPECT_EQ("array-22", host.getSMArrayId());
    EXPECT_EQ("", error);

    // Inside the caller's transaction too; addAppReplicationConfig writes
    // nothing.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    const std::string before = db->contents();
    EXPECT_EQ(0, facade.getAppReplicationConfig(12, 7, 0, host, config, error, &tran));
    EXPECT_EQ(0, facade.addAppReplicationConfig(config, 1, error, &tran));
    EXPECT_EQ(0, tran.commitTran());
    EXPECT_EQ(before, db->contents());
}

TEST_F(SnapReplicationTest, RefusalsGoToTheCallersTextAndTheFacade)
{
    struct Case {
        unsigned long app, policy;
        std::string text;
    };
    // Policy 8 has no settings at all, and application 13 has one with CopyId 0.
    const Case cases[] = {
        {12, 8, "No dataset row exists in SMDataSetToSubClientMap for ArchGroupId input [8]."},
        {13, 7, "Getting Replication Config failed for AppId[13]. No valid CopyId[0]. Err[60908]."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ZQMMDBSnapInfo fresh;
        std::string text;
        // The host id is preset to 99 so the check below shows that a refusal resets it to 0.
        host.setControlHostId(99);
        // The same text reaches the caller's string and m_errorString, and 60908 is both returned
        // and kept as the error code.
        EXPECT_EQ(60908, fresh.getAppReplicationConfig(c.app, c.policy, 0, host, config, text, nullptr));
        EXPECT_EQ(c.text, text);
        EXPECT_EQ(60908, fresh.getErrorCode());
        EXPECT_EQ(c.text, fresh.m_errorString);
        EXPECT_EQ(0, host.getControlHostId());
    }
    // A setting with ControlHostId -1 is refused the same way, and the text names the bad id.
    addSetting(14, 7, 72, -1, "no array");
    EXPECT_EQ(60908, facade.getAppReplicationConfig(14, 7, 0, host, config, error, nullptr));
    EXPECT_EQ("Getting Replication Config failed for AppId[14]. No valid ControlHostId[-1]. Err[60908].", error);
}

TEST_F(SnapReplicationTest, DatabaseFailuresAndAMissingArray)
{
    // With a fault armed on MM_SMGetAppReplConfig the call still returns 60908, and the database
    // code 5 shows only in the text.
    zqArmFault("MM_SMGetAppReplConfig", 1, 5, "database is locked");
    EXPECT_EQ(60908, facade.getAppReplicationConfig(12, 7, 0, host, config, error, nullptr));
    EXPECT_NE(std::string::npos, error.find("Getting Replication Config failed for AppId[12] with DBErr[5:"));

    // The array of the setting is gone: the table's code and text.
    RecordingLogSink log;
    ZQMMDBSnapInfo fresh;
    // The setting is read but its array row is gone, so the array read fails with the table's 259
    // and the same text goes to both strings.
    db->exec("DELETE FROM SMControlHost WHERE ControlHostId = 22");
    EXPECT_EQ(259, fresh.getAppReplicationConfig(12, 7, 0, host, config, error, nullptr));
    EXPECT_NE("", error);
    EXPECT_EQ(error, std::string(fresh.m_errorString));
    EXPECT_TRUE(log.contains("Failed to get array info for ControlHostId[22] due to DBErr[259:"));
}

TEST_F(SnapReplicationTest, ReplicationCheckByKind)
{
    db->exec("INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (41, 7, 'Primary')");
    // Policy 7 with array 21 gets protocol type 0.
    db->exec("INSERT INTO ArchGroupControlHost (ArchGroupId, ControlHostId, SMReplicationProtocolType) "
             "VALUES (7, 21, 0)");
    // Both outputs start at values the call must overwrite.
    bool enabled = true;
    int protocol = 5;
    // Kind 3 takes the policy; a protocol type of 0 is read but is off.
    facade.setErrorCode(254);
    // The preset 254 is cleared on success.
    EXPECT_EQ(0, facade.isReplicationEnabled(7, 3, enabled, protocol, error, nullptr));
    EXPECT_FALSE(enabled);
    EXPECT_EQ(0, protocol);
    EXPECT_EQ(0, facade.getErrorCode());

    // A kind without the policy or copy bit reads nothing.
    error.clear();
    // Kind 4 gets 103, and the refusal text goes to both the caller's string and m_errorString.
    EXPECT_EQ(103, facade.isReplicationEnabled(7, 4, enabled, protocol, error, nullptr));
    EXPECT_FALSE(enabled);
    EXPECT_NE(std::string::npos, error.find("kind [4] is not valid"));
    EXPECT_EQ(error, std::string(facade.m_errorString));
}

} // namespace
