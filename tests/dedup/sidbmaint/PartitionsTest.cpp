// Partitions added to a store: attempts against the configured maximum, the
// partition request as the database receives it, and its failures, on the
// real tables and the real body of the partition procedure.
#include "indexcache/sidbstore/SidbFixture.h"

#include "db/ZqDatabase.h"

#include "Db/Proc/MMS2ConfigureSIDBStoreAndSubStoreInfo.h"
#include "support/ZqProcRows.h"
#include "xml/DDBMessages.h"

#include <list>
#include <string>

namespace {

// Each test starts from basics() and registers host 20, the host that expand() always names, so
// every added partition lands on host 20. partitions() counts a store's rows in IdxSIDBSubStore,
// which is the figure each case checks after expanding.
class PartitionsTest : public SidbTest {
protected:
    void SetUp() override
    {
        SidbTest::SetUp();
        basics();
        mediaAgent(20, "ma20", 4);
    }
    long long partitions(int storeId)
    {
        return value("SELECT COUNT(*) FROM IdxSIDBSubStore WHERE SIDBStoreId = " + n(storeId));
    }
    // Passes the store, the fixed 77 (read back later as the request's operation field), host 20,
    // the path, a null pointer, the attempt count and omitStore. With omitStore set, the request
    // carries no store id, and the procedure body refuses it.
    int expand(int storeId, int attempts, bool omitStore = false, const char* path = "/ddb/new")
    {
        return facade.checkAndExpandDDBStoreConfiguration(storeId, 77, 20, path, nullptr, attempts, omitStore);
    }
};

TEST_F(PartitionsTest, AttemptsAgainstTheMaximum)
{
    struct Case {
        const char* name;
        // With -1 no MMConfigs row is written, so reading the setting fails and is logged, and the
        // maximum falls back to 6.
        int configured; // -1: no setting (6)
        int existing;
        int attempts;
        long long after;
    };
    // Case k runs on store k. Traced for the last case (maximum 6, four sub-stores): the first
    // attempt makes 5, the second makes 6, and the third finds the store at its maximum and sends
    // nothing. Attempts 0 and -4 still run once, taking 2 to 3.
    const Case cases[] = {
        {"no sub-stores: never expanded", -1, 0, 3, 0},
        {"default maximum 6: 5 grow to 6", -1, 5, 1, 6},
        {"default maximum 6: 6 stay", -1, 6, 2, 6},
        {"above the maximum stays", 3, 4, 1, 4},
        {"attempts 0 runs one", 6, 2, 0, 3},
        {"attempts -4 runs one", 6, 2, -4, 3},
        {"three attempts, 4 of 6: two sent, the third skipped", 6, 4, 3, 6},
    };
    int storeId = 0;
    for (const Case& c : cases) {
        // Cleared on each pass so that a maximum configured for one case does not carry into a
        // later case that expects the default.
        db->exec("DELETE FROM MMConfigs");
        if (c.configured >= 0)
            config("MMCONFIG_DEDUP_DDB_MAX_SUBSTORE_SCALEOUT_CONFIG", c.configured);
        ++storeId;
        store(storeId, 1, 1, 10);
        // Ids of storeId*100+i keep each store's sub-stores distinct; for example, store 7 gets
        // 701 to 704.
        for (int i = 1; i <= c.existing; ++i)
            subStore(storeId, storeId * 100 + i, 1, 1, 10);
        // Expanding answers 0 even where nothing is added, as for a store with no sub-stores or
        // one already at or above its maximum.
        ASSERT_EQ(0, expand(storeId, c.attempts)) << c.name;
        EXPECT_EQ(c.after, partitions(storeId)) << c.name;
    }
    // Store[1] with Paths [0] is the first case: a store with no sub-stores is skipped rather than
    // expanded.
    EXPECT_TRUE(log.contains("DDB Paths [0] are already configured for Store[1] Max[6]. Skipping Host[20]"));
    EXPECT_TRUE(log.contains("Failed to get config[MMCONFIG_DEDUP_DDB_MAX_SUBSTORE_SCALEOUT_CONFIG]"));

    // The new partitions lie on one new access path of host 20 for the path,
    // on the store's cache, under new ids.
    EXPECT_EQ(1, value("SELECT COUNT(*) FROM IdxAccessPath WHERE hostClientId = 20 AND accessPath = '/ddb/new'"));
    // Store 7 is the three-attempts case. Its two new rows join the new access path on host 20 and
    // carry cache 1, KelVane 2 and FirstBackupTime -1.
    EXPECT_EQ(2,
              value("SELECT COUNT(*) FROM IdxSIDBSubStore u JOIN IdxAccessPath p ON "
                    "p.idxAccessPathId = u.IdxAccessPathId WHERE u.SIDBStoreId = 7 AND u.ClientId = 20 AND "
                    "p.hostClientId = 20 AND u.IdxCacheId = 1 AND u.KelVaneId = 2 AND u.FirstBackupTime = -1"));
    // The store row's own count follows the two additions, from 4 to 6.
    EXPECT_EQ(6, value("SELECT SubStoreCount FROM IdxSIDBStore WHERE SIDBStoreId = 7"));
}

TEST_F(PartitionsTest, RequestAsTheDatabaseReceivesIt)
{
    store(1, 1, 1, 10);
    subStore(1, 101, 1, 1, 10);
    // The quote, angle brackets, ampersand and double quotes check that the path survives both the
    // serialized request and the SQL literal unchanged.
    const char* path = "/ddb/it's <here> & \"there\"";
    // The spy notes each call as the procedure name, a bar, then the request text; back() is the
    // latest call.
    zqSpyOnProcedure(*db, "MMS2ConfigureSIDBStoreAndSubStoreInfo");
    for (bool omit : {false, true}) {
        // Without the store's id the body refuses the request.
        ASSERT_EQ(omit ? -1 : 0, expand(1, 1, omit, path)) << omit;
        const std::string noted = zqProcCalls(*db).back();
        const std::string prefix = "MMS2ConfigureSIDBStoreAndSubStoreInfo|";
        ASSERT_EQ(prefix, noted.substr(0, prefix.size()));
        const std::string request = noted.substr(prefix.size());
        // The facade logs the request verbatim, together with the maximum of 6 in force.
        EXPECT_TRUE(log.contains("Expand DDB Request MaxPartitionConfig[6] [" + request + "]"));

        // Read back through the messages: every field where it belongs.
        using namespace EVGui;
        ParallelDedupConfigReq root;
        ASSERT_EQ(0, root.unserialize(request.c_str())) << request;
        EXPECT_EQ(2, root.getint64(2, 2, ParallelDedupConfigReq::kClassNumber, kKelVaneField));
        EXPECT_EQ(16, root.getint64(5, 5, ParallelDedupConfigReq::kClassNumber, ParallelDedupConfigReq::kOptionField));
        EXPECT_EQ(77,
                  root.getint64(3, 3, ParallelDedupConfigReq::kClassNumber, ParallelDedupConfigReq::kOperationField));
        EVGui::IdxSIDBStore storeMsg;
        ASSERT_EQ(0,
                  root.getObjectAccessor(8, 8, ParallelDedupConfigReq::kClassNumber,
                                         ParallelDedupConfigReq::kStoreField, storeMsg));
        // When the store is omitted, the store field reads 0 and the serialized element has no
        // storeId attribute at all, as the exact text below shows.
        EXPECT_EQ(omit ? 0 : 1,
                  storeMsg.getint64(1, 1, EVGui::IdxSIDBStore::kClassNumber, EVGui::IdxSIDBStore::kStoreField));
        EXPECT_EQ(2, storeMsg.getint64(4, 10, EVGui::IdxSIDBStore::kClassNumber, kKelVaneField));
        std::string storeText;
        ASSERT_EQ(0, storeMsg.serialize(storeText, false));
        EXPECT_EQ(omit ? "<EVGui_IdxSIDBStore kelVaneId=\"2\"/>"
                       : "<EVGui_IdxSIDBStore storeId=\"1\" kelVaneId=\"2\"/>",
                  storeText);
        ParallelDedupConfig config;
        ASSERT_EQ(0,
                  root.getObjectAccessor(9, 9, ParallelDedupConfigReq::kClassNumber,
                                         ParallelDedupConfigReq::kConfigField, config));
        EXPECT_EQ(2, config.getint64(1, 1, ParallelDedupConfig::kClassNumber, kKelVaneField));
        std::list<SIDBMAInfo> agents;
        ASSERT_EQ(0,
                  config.getlistobject(2, 2, ParallelDedupConfig::kClassNumber, ParallelDedupConfig::kMediaAgentsField,
                                       agents));
        ASSERT_EQ(1u, agents.size());
        IdName host;
        ASSERT_EQ(0,
                  agents.front().getObjectAccessor(1, 1, SIDBMAInfo::kClassNumber, SIDBMAInfo::kMediaAgentField, host));
        EXPECT_EQ(20, host.getint64(1, 1, IdName::kClassNumber, IdName::kIdField));
        std::list<SubStoreInfo> subStores;
        ASSERT_EQ(0,
                  agents.front().getlistobject(3, 6, SIDBMAInfo::kClassNumber, SIDBMAInfo::kSubStoresField, subStores));
        ASSERT_EQ(1u, subStores.size());
        IdxAccessPath access;
        ASSERT_EQ(0,
                  subStores.front().getObjectAccessor(2, 2, SubStoreInfo::kClassNumber, SubStoreInfo::kAccessPathField,
                                                      access));
        EXPECT_EQ(20, access.getint64(3, 3, IdxAccessPath::kClassNumber, IdxAccessPath::kHostField));
        EXPECT_EQ(path, access.getstring(5, 8, IdxAccessPath::kClassNumber, IdxAccessPath::kPathField));
    }
    // With the store: added on the quoted path; without it the body refuses.
    EXPECT_EQ(1, value("SELECT COUNT(*) FROM IdxAccessPath WHERE accessPath = " + ZqTestDatabase::lit(path)));
    // The first pass added one partition to the existing one; the second pass, without the store,
    // added none.
    EXPECT_EQ(2, partitions(1));
}

TEST_F(PartitionsTest, Failures)
{
    store(1, 1, 1, 10);
    subStore(1, 101, 1, 1, 10);

    // The body refuses a request without a store: its code and text.
    EXPECT_EQ(-1, expand(1, 3, true));
    // The body's refusal code 103 and its text pass through to the facade and to the log.
    EXPECT_EQ(103, facade.getErrorCode());
    EXPECT_STREQ("The partition request names no store, host or database path.", facade.m_errorString);
    EXPECT_TRUE(log.contains("Error [103, The partition request names no store, host or database path.] occurred "
                             "while executing ConfigSIDBStoreAndSubStoreInfo"));
    // Three attempts were asked for, yet the refusal ends the run after the first.
    EXPECT_EQ(1, partitions(1)); // no further attempt

    // A database error running the procedure.
    zqArmFault("EXEC MMS2ConfigureSIDBStoreAndSubStoreInfo", 1, 1, "disk I/O error");
    EXPECT_EQ(-1, expand(1, 1));
    EXPECT_TRUE(log.contains("Error [1] returned while config of storeId[1]."));
    EXPECT_EQ(1, partitions(1));

    // A first good row then an error row: the error row's code.
    ZqProcRows rows(*db, zqRowLayout(static_cast<MMS2ConfigureSIDBStoreAndSubStoreInfo_t*>(nullptr)),
                    "MMS2ConfigureSIDBStoreAndSubStoreInfo");
    // ZqProcRows makes the procedure answer with these rows: a good row, then an error row with
    // code 51 and a 3000-character text.
    rows.add({{"o_SIDBStoreId", "1"}, {"o_SubStoreId", "102"}});
    rows.add({{"o_errorCode", "51"}, {"o_errorStr", ZqProcRows::lit(std::string(3000, 'x'))}});
    EXPECT_EQ(-1, expand(1, 1));
    EXPECT_EQ(51, facade.getErrorCode());
    EXPECT_EQ(std::string(2047, 'x'), facade.m_errorString); // cut to the holder's text

    // The sub-store list cannot be read.
    zqArmFault("FROM \"IdxSIDBSubStore\"", 1, 1, "disk I/O error");
    EXPECT_EQ(-1, expand(1, 1));
    // A failing read of the sub-store list gives 259 and a log line naming the store.
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(log.contains("Failed to get substoreList for storeId[1] error[259, "));
}

} // namespace
