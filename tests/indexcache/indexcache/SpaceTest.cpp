// Free space reports and soft state changes: the state machine of a report
// under each owner form, the events and alerts it raises, a state change that
// cannot be stored raising nothing, access path soft states with their events
// and the deduplication database offline alert and its clearing, and the
// cursor that names a store's storage policy and copy.
#include "IdxFixture.h"

#include "Db/Cursor/MMGetArchGroupAndCopyIdForStoreId.h"
#include "support/ZqStaleFailure.h"

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kOffline = 0x200000da;
constexpr int kOnline = 0x200000db;

class SpaceTest : public IdxFixture {
protected:
    // Cache 10 (thresholds 100 offline, 200 warning), media agents 5 (path
    // 100) and 9 (path 190).
    void SetUp() override
    {
        IdxFixture::SetUp();
        addClient(5);
        addClient(9);
        addPool(1);
        addCache(10, 1, 0, 1, "idx10");
        set("IdxCache", "offlineThresholdMB = 100, warningThresholdMB = 200", "idxCacheId = 10");
        addPath(100, 10, 5, "/ma5/idx");
        addPath(190, 10, 9, "/ma9/idx");
    }
    std::vector<int> eventIds()
    {
        std::vector<int> ids;
        for (const RecordedEvent& e : events.events())
            ids.push_back(e.eventId);
        return ids;
    }
    std::string state(const std::string& table, const std::string& where)
    {
        return text("SELECT softState || ',' || offlineReason FROM " + table + " WHERE " + where);
    }
};

TEST_F(SpaceTest, ReportMovesTheTargetByItsThresholds)
{
    struct Case {
        const char* name;
        int owner;           // 0 none, 5 the reporter, 9 another media agent
        int type;            // 1 index cache, 2 deduplication database cache
        const char* initial; // target's soft state and reason
        int freeMB;
        const char* after; // target's soft state and reason afterwards
        std::vector<int> raised;
        int alerts; // free-space alerts sent
    };
    const std::vector<Case> cases = {
        {"at the offline threshold", 0, 1, "1,0", 100, "0,3", {kOffline}, 1},
        {"one above, back online (and in the warning band)", 0, 1, "0,3", 101, "1,0", {kOnline}, 1},
        {"in the warning band", 0, 1, "1,0", 199, "1,0", {}, 1},
        {"at the warning threshold", 0, 1, "1,0", 200, "1,0", {}, 0},
        {"offline for another reason stays", 0, 1, "0,1", 150, "0,1", {}, 1},
        {"offline for space, still short", 0, 1, "0,3", 50, "0,3", {}, 0},
        {"deduplication cache offline: no alert", 0, 2, "1,0", 50, "0,3", {kOffline}, 0},
        {"deduplication cache online again", 0, 2, "0,3", 150, "1,0", {kOnline}, 0},
        {"deduplication cache in the band: no warning", 0, 2, "1,0", 150, "1,0", {}, 0},
        {"free space -1 only stores", 0, 1, "1,0", -1, "1,0", {}, 0},
        // Owned by the reporter: the cache's thresholds, the path moves.
        {"owner reports, path offline", 5, 1, "1,0", 100, "0,13", {kOffline}, 1},
        {"owner reports, path back", 5, 1, "0,13", 150, "1,0", {kOnline}, 1},
        // Owned by another media agent: the path's own thresholds (500).
        {"other owner, path's thresholds", 9, 1, "1,0", 400, "0,13", {kOffline}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        set("IdxCache", "cacheType = " + n(c.type) + ", ownerClientId = " + n(c.owner) + ", freeDiskSpaceMB = 0",
            "idxCacheId = 10");
        set("IdxAccessPath", "localFreeDiskSpaceMB = 0, localOfflineThresholdMB = 500, localWarningThresholdMB = 600",
            "1");
        const bool pathTarget = c.owner != 0;
        const std::string initial = c.initial;
        const std::string assign = "softState = " + initial.substr(0, 1) + ", offlineReason = " + initial.substr(2);
        set("IdxCache", pathTarget ? "softState = 1, offlineReason = 0" : assign, "idxCacheId = 10");
        set("IdxAccessPath", pathTarget ? assign : "softState = 1, offlineReason = 0", "idxAccessPathId = 100");

        EXPECT_EQ(0, idx->setFreeDiskSpaceMB(10, 5, c.freeMB));
        EXPECT_EQ(c.after,
                  pathTarget ? state("IdxAccessPath", "idxAccessPathId = 100") : state("IdxCache", "idxCacheId = 10"));
        EXPECT_EQ(c.raised, eventIds());
        EXPECT_EQ(static_cast<std::size_t>(c.alerts), events.alerts().size());
        // Where the space went: the cache row unless another media agent
        // owns the cache; the path row when an owner is set.
        EXPECT_EQ(c.owner == 9 ? 0 : c.freeMB, num("SELECT freeDiskSpaceMB FROM IdxCache WHERE idxCacheId = 10"));
        EXPECT_EQ(c.owner == 0 ? 0 : c.freeMB,
                  num("SELECT localFreeDiskSpaceMB FROM IdxAccessPath WHERE idxAccessPathId = 100"));
    }
}

TEST_F(SpaceTest, EventsAndAlertsCarryTheReport)
{
    // Offline: critical event with name, space, threshold and an empty
    // text; the alert with the reporter, the threshold and the path.
    ASSERT_EQ(0, idx->setFreeDiskSpaceMB(10, 5, 80));
    auto raised = events.events();
    ASSERT_EQ(1u, raised.size());
    EXPECT_EQ(EvSeverity::Critical, raised[0].severity);
    EXPECT_EQ(5, raised[0].maClientId);
    ASSERT_EQ(4u, raised[0].args.size());
    EXPECT_EQ("idx10", raised[0].args[0].text);
    EXPECT_EQ(80, raised[0].args[1].i32);
    EXPECT_EQ(100, raised[0].args[2].i32);
    EXPECT_EQ("", raised[0].args[3].text);
    auto alerts = events.alerts();
    ASSERT_EQ(1u, alerts.size());
    EXPECT_EQ(13, alerts[0].group);
    EXPECT_EQ(18, alerts[0].type);
    EXPECT_EQ(3032, alerts[0].code);
    EXPECT_EQ(1013, alerts[0].condition);
    EXPECT_EQ(5, alerts[0].mediaAgentClientId);
    EXPECT_EQ(std::vector<int> {80}, alerts[0].freeSpaceList);
    EXPECT_EQ(std::vector<int> {100}, alerts[0].thresholdsList);
    EXPECT_EQ(std::vector<std::string> {"/ma5/idx"}, alerts[0].foldersList);
    EXPECT_TRUE(log.contains("Index Cache [idx10] was taken offline because the free space [80 MB] is less than the "
                             "threshold [100 MB]. Reporting MediaAgent [5]."));

    // Back online: info event and a trace line; a warning that cannot be
    // sent is logged and changes nothing else.
    events.clear();
    events.setAlertResult(false);
    ASSERT_EQ(0, idx->setFreeDiskSpaceMB(10, 5, 150));
    raised = events.events();
    ASSERT_EQ(1u, raised.size());
    EXPECT_EQ(kOnline, raised[0].eventId);
    EXPECT_EQ(3u, raised[0].args.size());
    EXPECT_TRUE(log.contains("The Index Cache [idx10] is back online after being taken offline due to lack of space. "
                             "Free space now [150 MB], threshold [100 MB]."));
    EXPECT_TRUE(log.contains("Failed to send warning threshold alert for MediaAgent [5]"));

    // A reporter without a path to a cache without owner: the alert's folder
    // is empty.
    addClient(6);
    events.clear();
    events.setAlertResult(true);
    ASSERT_EQ(0, idx->setFreeDiskSpaceMB(10, 6, 20));
    ASSERT_EQ(1u, events.alerts().size());
    EXPECT_EQ(std::vector<std::string> {""}, events.alerts()[0].foldersList);
}

TEST_F(SpaceTest, WritesThatFailAreTheResultAndRaiseNothing)
{
    // The cache cannot be read: its code, nothing written.
    EXPECT_EQ(-1, idx->setFreeDiskSpaceMB(999, 5, 10));
    EXPECT_TRUE(log.contains("Failed to get info for idxCacheId [999]"));

    // The state change cannot be stored: no event, no alert, its code.
    zqArmFault("UPDATE \"IdxCache\" SET softState", 1, 10, "disk I/O error");
    clearError();
    EXPECT_EQ(-1, idx->setFreeDiskSpaceMB(10, 5, 50));
    EXPECT_EQ(259, idx->getErrorCode());
    EXPECT_TRUE(events.events().empty());
    EXPECT_TRUE(events.alerts().empty());
    EXPECT_EQ("1,0", state("IdxCache", "idxCacheId = 10"));
    EXPECT_EQ(50, num("SELECT freeDiskSpaceMB FROM IdxCache WHERE idxCacheId = 10"));

    // The same for an access path target coming back online.
    set("IdxCache", "ownerClientId = 9", "idxCacheId = 10");
    set("IdxAccessPath", "softState = 0, offlineReason = 13, localOfflineThresholdMB = 100", "idxAccessPathId = 100");
    zqArmFault("UPDATE \"IdxAccessPath\" SET softState", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, idx->setFreeDiskSpaceMB(10, 5, 500));
    EXPECT_TRUE(events.events().empty());
    EXPECT_EQ("0,13", state("IdxAccessPath", "idxAccessPathId = 100"));

    // An owned cache reported by a media agent without a path: the space
    // has nowhere to go (path 0), and nothing changes state.
    addClient(6);
    EXPECT_EQ(-1, idx->setFreeDiskSpaceMB(10, 6, 0));
    EXPECT_TRUE(log.contains("for idxAccessPathId [0]"));
    EXPECT_TRUE(events.events().empty());

    // A cache owned by the reporting media agent keeps the space on both
    // rows: the cache's write that fails is the result, also when the path's
    // goes through.
    zqDbClearFaults();
    zqExpectOwnFailures<ZQMMDBIdxInfo>({
        {"the cache's row of an owned cache",
         [this](ZQMMDBIdxInfo& f) {
             set("IdxCache", "ownerClientId = 5", "idxCacheId = 10");
             zqArmFault("UPDATE \"IdxCache\" SET \"freeDiskSpaceMB\"", 1, 10, "disk I/O error");
             return f.setFreeDiskSpaceMB(10, 5, 500);
         },
         -1, 259, "database error 10 on IdxCache: disk I/O error"},
    });
}

// The reporting media agent's path to the cache decides where the space
// goes: a read of it that fails (not "no path") fails the report with the
// access path table's code and text before anything is written.
TEST_F(SpaceTest, APathThatCannotBeReadFailsTheReport)
{
    set("IdxCache", "ownerClientId = 5", "idxCacheId = 10");
    zqExpectOwnFailures<ZQMMDBIdxInfo>(
        {
            {"owned cache",
             [](ZQMMDBIdxInfo& f) {
                 zqArmFault("FROM \"IdxAccessPath\"", 1, 10, "disk I/O error");
                 return f.setFreeDiskSpaceMB(10, 5, 50);
             },
             -1, 259, "IDXAccessPathDB::getAPIdForCacheAndMA: database error 10 on IdxAccessPath: disk I/O error"},
        },
        db.get());
    EXPECT_TRUE(events.events().empty());
}

class SoftStateTest : public SpaceTest {
protected:
    // A deduplication database cache 20 with path 200 of media agent 9, and
    // three sub-stores on it (store 70: an active one without backups, an
    // active backed-up one; store 71: an inactive one); copy 31 of policy 3
    // writes store 70.
    void SetUp() override
    {
        SpaceTest::SetUp();
        addCache(20, 1, 0, 2, "ddb20");
        addPath(200, 20, 9, "/ddb/store70");
        db->exec("INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, IdxAccessPathId, FirstBackupTime, "
                 "InactiveMarker) VALUES (70, 1, 200, -1, 0), (70, 2, 200, 1000, 0), (71, 1, 200, 1000, 5)");
        db->exec("INSERT INTO archGroupCopy (id, archGroupId, dedupeFlags) VALUES (31, 3, 0)");
        db->exec("INSERT INTO archCopySidbStore (CopyId, SIDBStoreId) VALUES (31, 70)");
    }
};

TEST_F(SoftStateTest, RealChangesRaiseTheirEvents)
{
    // Same online state: stored, nothing raised.
    ASSERT_EQ(0, idx->updateIndexAccessSoftStatus(100, 1, 0));
    EXPECT_TRUE(events.events().empty());

    // Offline, then offline for another reason: each raises the offline
    // event with the reason's message id.
    ASSERT_EQ(0, idx->updateIndexAccessSoftStatus(100, 0, 1));
    ASSERT_EQ(0, idx->updateIndexAccessSoftStatus(100, 0, 1)); // no change
    ASSERT_EQ(0, idx->updateIndexAccessSoftStatus(100, 0, 13));
    const auto raised = events.events();
    ASSERT_EQ(2u, raised.size());
    for (const RecordedEvent& e : raised) {
        EXPECT_EQ(0x200000c4, e.eventId);
        EXPECT_EQ(5, e.maClientId);
        ASSERT_EQ(3u, e.args.size());
        EXPECT_EQ("/ma5/idx", e.args[0].text);
        EXPECT_EQ("ma5.example", e.args[1].text);
    }
    EXPECT_EQ(0x40000067, raised[0].args[2].i32);
    EXPECT_EQ(0x40000065, raised[1].args[2].i32);
    EXPECT_TRUE(events.alerts().empty()); // index caches send no offline alert

    // The host client cannot be read: the state stays stored, no event.
    events.clear();
    db->exec("DELETE FROM APP_Client WHERE id = 5");
    ASSERT_EQ(0, idx->updateIndexAccessSoftStatus(100, 1, 0));
    EXPECT_EQ("1,0", state("IdxAccessPath", "idxAccessPathId = 100"));
    EXPECT_TRUE(events.events().empty());
    EXPECT_TRUE(log.contains("Failed to get the APP_Client information for MMHostID [5]"));

    EXPECT_EQ(-1, idx->updateIndexAccessSoftStatus(999, 0, 1));
}

TEST_F(SoftStateTest, DeduplicationPathsSendAndClearTheOfflineAlert)
{
    ASSERT_EQ(0, idx->updateIndexAccessSoftStatus(200, 0, 13));
    ASSERT_EQ(1u, events.events().size());
    EXPECT_EQ(0x2000018d, events.events()[0].eventId);
    auto alerts = events.alerts();
    ASSERT_EQ(1u, alerts.size());
    EXPECT_EQ(84, alerts[0].type);
    EXPECT_FALSE(alerts[0].conditionCleared);
    EXPECT_EQ(9, alerts[0].mediaAgentClientId);
    EXPECT_EQ(2u, alerts[0].otherLibId); // the first active sub-store with a backup
    EXPECT_EQ("<App_DDBOfflineAlertAdditionalInfo storagePolicyId=\"3\" copyId=\"31\" SIDBStoreId=\"70\" "
              "subStoreId=\"2\" storePath=\"/ddb/store70\" offlineReasonEventId=\"1073741925\"/>",
              alerts[0].description);

    // Back online: one cleared alert per sub-store, all with the policy and
    // copy of the first sub-store's store.
    events.clear();
    ASSERT_EQ(0, idx->updateIndexAccessSoftStatus(200, 1, 0));
    EXPECT_EQ(0x2000018c, events.events().at(0).eventId);
    alerts = events.alerts();
    ASSERT_EQ(3u, alerts.size());
    const unsigned long long subStores[] = {1, 2, 1};
    for (std::size_t i = 0; i < alerts.size(); ++i) {
        EXPECT_TRUE(alerts[i].conditionCleared);
        EXPECT_EQ(subStores[i], alerts[i].otherLibId);
        EXPECT_NE(std::string::npos, alerts[i].description.find("storagePolicyId=\"3\" copyId=\"31\""));
        EXPECT_EQ(std::string::npos, alerts[i].description.find("offlineReasonEventId"));
    }

    // No sub-store both active and backed up: the event, no alert.
    db->exec("UPDATE IdxSIDBSubStore SET FirstBackupTime = -1");
    events.clear();
    ASSERT_EQ(0, idx->updateIndexAccessSoftStatus(200, 0, 1));
    EXPECT_EQ(0x2000018d, events.events().at(0).eventId);
    EXPECT_TRUE(events.alerts().empty());
    EXPECT_TRUE(log.contains("Skipping IdxAccessPathId [200] due to no active subStore with backup(s)"));
    EXPECT_TRUE(log.contains("Failed to Send DDB Offline Alert"));
}

// The alert senders fail with a code and a text of their own: a table read's
// failure passed up, no sub-store for the alert 262 naming the access path,
// the store's policy and copy not read 259 with the database's text, an
// alert the event layer did not take 1 saying so.
TEST_F(SoftStateTest, AlertSendersLeaveTheirOwnFailure)
{
    addPath(210, 20, 9, "/ddb/empty");
    addPath(220, 20, 9, "/ddb/inactive");
    db->exec("INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, IdxAccessPathId, FirstBackupTime, "
             "InactiveMarker) VALUES (72, 1, 220, 1000, 5)");
    using Run = std::function<int(ZQMMDBIdxInfo&)>;
    const auto offline = [](int path) -> Run {
        return [path](ZQMMDBIdxInfo& f) { return f.sendDDBOfflineAlert(path, 13); };
    };
    const auto clearing = [](int path) -> Run {
        return [path](ZQMMDBIdxInfo& f) { return f.sendClearConditionForDDBOfflineAlert(path); };
    };
    const auto failing = [](const char* pattern, Run run) -> Run {
        return [pattern, run](ZQMMDBIdxInfo& f) {
            zqArmFault(pattern, 1, 10, "disk I/O error");
            return run(f);
        };
    };
    const auto notTaken = [this](Run run) -> Run {
        return [this, run](ZQMMDBIdxInfo& f) {
            events.setAlertResult(false);
            const int rc = run(f);
            events.setAlertResult(true);
            return rc;
        };
    };
    const Run freeSpace = [](ZQMMDBIdxInfo& f) { return f.sendIndexFreeSpaceAlert(5, "", 80, 100, "/ma5/idx"); };
    const char* const subStoresFailed = "IDXSIDBSubStoreDB::getListByIdxAccessPathId: database error 10";
    const char* const pathFailed = "IDXAccessPathDB::getInfo: database error 10";
    const char* const policyFailed = "The storage policy and copy of store [70] could not be read: disk I/O error";
    zqExpectOwnFailures<ZQMMDBIdxInfo>(
        {
            {"free space alert not taken", notTaken(freeSpace), -1, 1,
             "The event layer did not take the free space alert of media agent [5]"},
            {"offline: sub-stores not read", failing("FROM \"IdxSIDBSubStore\"", offline(200)), -1, 259,
             subStoresFailed},
            {"offline: no active sub-store with backups", offline(220), -1, 262,
             "No active sub-store with backups is on index access path [220]"},
            {"offline: no sub-store", offline(210), -1, 262,
             "No active sub-store with backups is on index access path [210]"},
            {"offline: policy and copy not read", failing("archCopySidbStore", offline(200)), -1, 259, policyFailed},
            {"offline: path not read", failing("FROM \"IdxAccessPath\"", offline(200)), -1, 259, pathFailed},
            {"offline: alert not taken", notTaken(offline(200)), -1, 1,
             "The event layer did not take the offline alert for sub-store [2] on index access path [200]"},
            {"clearing: path not read", failing("FROM \"IdxAccessPath\"", clearing(200)), -1, 259, pathFailed},
            {"clearing: sub-stores not read", failing("FROM \"IdxSIDBSubStore\"", clearing(200)), -1, 259,
             subStoresFailed},
            {"clearing: no sub-store", clearing(210), -1, 262,
             "No sub-store is on index access path [210] (/ddb/empty)"},
            {"clearing: policy and copy not read", failing("archCopySidbStore", clearing(200)), -1, 259, policyFailed},
            {"clearing: alerts not taken", notTaken(clearing(200)), -1, 1,
             "The event layer did not take 3 of the 3 cleared offline alerts on index access path [200] (the "
             "first for sub-store [1])"},
        },
        db.get());
}

// A state change that is stored is the call's answer: an alert that fails
// after it is logged, and the error holder keeps what an earlier failure
// left (code, text, flag and database code).
TEST_F(SoftStateTest, AFailedAlertLeavesTheHolderAsItWas)
{
    addPath(220, 20, 9, "/ddb/inactive");
    struct Case {
        const char* name;
        std::function<int()> run;
        bool taken; // what the event layer answers
        const char* line;
    };
    const Case cases[] = {
        {"offline alert not taken", [this] { return idx->updateIndexAccessSoftStatus(200, 0, 13); }, false,
         "Failed to Send DDB Offline Alert"},
        {"clearings not taken", [this] { return idx->updateIndexAccessSoftStatus(200, 1, 0); }, false,
         "Failed to send clear condition for DDB Offline Alert"},
        {"no sub-store for the offline alert", [this] { return idx->updateIndexAccessSoftStatus(220, 0, 13); }, true,
         "Skipping IdxAccessPathId [220] due to no active subStore with backup(s)"},
        {"free space alert of an offline cache not taken", [this] { return idx->setFreeDiskSpaceMB(10, 5, 80); }, false,
         "Unable to send alert for Index Cache offline for MA [5]"},
        {"warning alert not taken", [this] { return idx->setFreeDiskSpaceMB(10, 5, 150); }, false,
         "Failed to send warning threshold alert for MediaAgent [5]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zqLeaveStaleFailure(*idx);
        idx->m_bDBError = true;
        idx->m_dbErrorCode = 5;
        log.clear();
        events.setAlertResult(c.taken);
        EXPECT_EQ(0, c.run());
        events.setAlertResult(true);
        EXPECT_EQ(1, idx->m_errorCode);
        EXPECT_STREQ(kZqStaleFailureText, idx->m_errorString);
        EXPECT_TRUE(idx->m_bDBError);
        EXPECT_EQ(5, idx->getDBError());
        EXPECT_TRUE(log.contains(c.line));
    }
    EXPECT_EQ("1,0", state("IdxAccessPath", "idxAccessPathId = 200"));
    EXPECT_EQ("1,0", state("IdxCache", "idxCacheId = 10"));
}

TEST_F(SoftStateTest, PolicyAndCopyOfAStore)
{
    struct Case {
        const char* name;
        const char* copies; // rows (id, archGroupId, dedupeFlags) of archGroupCopy writing store 80
        int policy;
        int copy;
    };
    const Case cases[] = {
        {"no copy uses the store", "", 0, 0},
        {"one policy: its lowest copy", "(41, 4, 0), (42, 4, 0)", 4, 41},
        {"several policies: the flagged copy", "(41, 4, 0), (51, 5, 268435456)", 5, 51},
        {"several policies, several flagged: the highest", "(41, 4, 268435456), (51, 5, 268435456)", 5, 51},
        {"several policies, none flagged", "(41, 4, 0), (51, 5, 0)", 0, 0},
    };
    for (const Case& c : cases) {
        db->exec("DELETE FROM archCopySidbStore WHERE SIDBStoreId = 80");
        db->exec("DELETE FROM archGroupCopy WHERE id IN (41, 42, 51)");
        if (*c.copies != '\0') {
            db->exec(std::string("INSERT INTO archGroupCopy (id, archGroupId, dedupeFlags) VALUES ") + c.copies);
            db->exec("INSERT INTO archCopySidbStore (CopyId, SIDBStoreId) SELECT id, 80 FROM archGroupCopy WHERE id "
                     "IN (41, 42, 51)");
        }
        MMGetArchGroupAndCopyIdForStoreId cursor(nullptr);
        ASSERT_EQ(0, cursor.setValues(80)) << c.name;
        ASSERT_EQ(0, getOneRow(&cursor)) << c.name;
        EXPECT_EQ(c.policy, cursor.getDataPtr()->arhchGroupId) << c.name;
        EXPECT_EQ(c.copy, cursor.getDataPtr()->copyId) << c.name;
    }
}

} // namespace
