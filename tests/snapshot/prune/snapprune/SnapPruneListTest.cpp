// The prune lists over real snapshot tables and the real procedure bodies:
// the sets they build, the requests the scheduler sends, and the choice
// among the three lists.
#include "snapshot/prune/snapprune/SnapPruneFixture.h"

#include "db/DBtable.h"

#include <functional>

namespace {

using Variant = std::function<int(ZQMMDBSnapInfo&, std::vector<SMVolSnapInfo>&, bool, DBtran*)>;

// Pairs a label for SCOPED_TRACE with a call into one of the facade's three list builders, so each
// test can run the same checks over all of them and a failure names the list that broke.
struct NamedVariant {
    const char* name;
    Variant run;
};

// The order is scheduler (V3), plain (WithoutDbOpt), then collect-then-read (DbOpt); each lambda
// passes the list, the newly-aged flag and the transaction through unchanged.
const NamedVariant kVariants[] = {
    {"scheduler",
     [](ZQMMDBSnapInfo& f, std::vector<SMVolSnapInfo>& l, bool n, DBtran* t) {
         return f.getVolSnapListForSnapPruningV3(l, n, t);
     }},
    {"plain",
     [](ZQMMDBSnapInfo& f, std::vector<SMVolSnapInfo>& l, bool n, DBtran* t) {
         return f.getVolSnapListForSnapPruningWithoutDbOpt(l, n, t);
     }},
    {"collect-then-read",
     [](ZQMMDBSnapInfo& f, std::vector<SMVolSnapInfo>& l, bool n, DBtran* t) {
         return f.getVolSnapListForSnapPruningDbOpt(l, n, t);
     }},
};

// The three sets of fillMain, keys "10-1-7", "9-1-5", "9-1-6" in this order.
void expectMainSets(const std::vector<SMVolSnapInfo>& list)
{
    // ASSERT returns from this helper on a wrong size, so list[1] and list[2] below are never read
    // out of range.
    ASSERT_EQ(3u, list.size());

    // Array 10 is served by its first controller client, 7.
    const SMVolSnapInfo& controllerSet = list[0];
    // Array 10 has controller clients 7 and 8, and the set is keyed by 7 rather than by volume
    // 105's own source client 20.
    EXPECT_EQ(7, controllerSet.getSourceClientId());
    EXPECT_EQ(std::vector<int>({305}), mapIds(controllerSet));
    EXPECT_EQ(std::vector<int>({105}), volumeIds(controllerSet));
    EXPECT_EQ(std::vector<int>({204}), snapIds(controllerSet));
    // Snap 204 has only map 305, to aged volume 105, so the snap itself is flagged aged.
    EXPECT_EQ(1, controllerSet.snaps().front().getSnapAged());
    EXPECT_EQ(std::vector<int>({10}), controlHostIds(controllerSet));
    EXPECT_EQ(std::vector<int>({1}), engineIds(controllerSet));
    EXPECT_TRUE(controllerSet.metaData().empty());

    const SMVolSnapInfo& agent5 = list[1];
    EXPECT_EQ(5, agent5.getSourceClientId());
    // Map 302 is left out because its volume 104 has PruneFlags 0, outside the aged range 3 to 6.
    EXPECT_EQ(std::vector<int>({301, 303}), mapIds(agent5));
    // Map 303 was stored with MetaDataId 401, yet the set's map record carries 0: the map's own
    // metadata is not carried.
    for (const SMVolSnapMapInfo& m : agent5.volSnapMaps())
        EXPECT_EQ(0, m.getMetaDataId());
    EXPECT_EQ(std::vector<int>({101, 102}), volumeIds(agent5));
    EXPECT_EQ(std::vector<int>({201, 202}), snapIds(agent5));
    // Snap 201 is still mapped to live volume 104: only its map goes.
    EXPECT_EQ(0, agent5.snaps().front().getSnapAged());
    // The last snap is 202, whose only map goes to aged volume 102.
    EXPECT_EQ(1, agent5.snaps().back().getSnapAged());
    // The volume's and the snap's own metadata; not the map's (401).
    EXPECT_EQ(std::vector<int>({402, 403}), metaDataIds(agent5));
    // The first metadata record is 402, which is tied to volume 101 by RefType 1.
    EXPECT_EQ("volume text", agent5.metaData().front().getMetaData());
    // One control host and engine per map.
    EXPECT_EQ(std::vector<int>({9, 9}), controlHostIds(agent5));
    EXPECT_EQ(std::vector<int>({1, 1}), engineIds(agent5));

    const SMVolSnapInfo& agent6 = list[2];
    // Client 6's only aged volume is 103, with PruneFlags 6.
    EXPECT_EQ(6, agent6.getSourceClientId());
    EXPECT_EQ(std::vector<int>({304}), mapIds(agent6));
    EXPECT_EQ(std::vector<int>({103}), volumeIds(agent6));
}

TEST_F(SnapPruneTest, EveryListGivesOneSetPerKeyInKeyOrder)
{
    fillMain();
    ScopedTestSettings settings;
    settings.set("DebugLevel", "3");
    for (const NamedVariant& variant : kVariants) {
        SCOPED_TRACE(variant.name);
        RecordingLogSink log;
        ZQMMDBSnapInfo facade;
        // The list starts with two default sets; the exact size check in expectMainSets shows the
        // builders replace the contents rather than append to them.
        std::vector<SMVolSnapInfo> list(2);
        // false asks for every aged snap, and nullptr means no caller transaction.
        EXPECT_EQ(0, variant.run(facade, list, false, nullptr));
        EXPECT_EQ(0, facade.getErrorCode());
        expectMainSets(list);
        // Volume 105's source client is 20; the controller client deletes.
        EXPECT_TRUE(log.contains(
            "Using an alternate MA with Id [7] for pruning for SMVolumeId [105] instead of source MA id [20]"));
        // Volume 101's source client 5 serves it directly, so no alternate line is logged for it.
        EXPECT_FALSE(log.contains("for SMVolumeId [101]"));
    }
}

TEST_F(SnapPruneTest, NewlyAgedSnapsAreThoseNotTriedYet)
{
    fillMain();
    // RetryCount 1 marks volume 103 as already tried, so with newly-aged true client 6's set drops
    // out and 2 sets remain.
    db->exec("UPDATE SMVolume SET RetryCount = 1 WHERE SMVolumeId = 103");
    for (const NamedVariant& variant : kVariants) {
        SCOPED_TRACE(variant.name);
        ZQMMDBSnapInfo facade;
        std::vector<SMVolSnapInfo> list;
        EXPECT_EQ(0, variant.run(facade, list, true, nullptr));
        ASSERT_EQ(2u, list.size());
        EXPECT_EQ(std::vector<int>({301, 303}), mapIds(list[1]));
        // Reusing the same facade and list with false brings all 3 sets back, and the earlier 2
        // are replaced.
        EXPECT_EQ(0, variant.run(facade, list, false, nullptr));
        EXPECT_EQ(3u, list.size());
    }
}

TEST_F(SnapPruneTest, NothingAgedGivesAnEmptyList)
{
    engine(1);
    array(9, 1);
    // PruneFlags 0 and 7 both fall outside 3 to 6, so neither volume is aged.
    volume(101, 5, 0);
    volume(102, 5, 7);
    snap(201, 1, 9);
    map(301, 101, 201);
    map(302, 102, 201);
    // The spies record calls, and none is expected: for the scheduler an empty group list stops
    // before asking for controllers or details.
    zqSpyOnProcedure(*db, "MM_SMGetArrayControllersList");
    zqSpyOnProcedure(*db, "MM_SMFetchPruneReqDetails");
    for (const NamedVariant& variant : kVariants) {
        SCOPED_TRACE(variant.name);
        ZQMMDBSnapInfo facade;
        // A prefilled set checks that an empty result still clears the list.
        std::vector<SMVolSnapInfo> list(1);
        EXPECT_EQ(0, variant.run(facade, list, false, nullptr));
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(0, facade.getErrorCode());
    }
    // No group: the scheduler asks for neither controllers nor snaps.
    EXPECT_TRUE(zqProcCalls(*db).empty());
}

TEST_F(SnapPruneTest, SchedulerSendsItsThreeRequests)
{
    fillMain();
    zqSpyOnProcedure(*db, "MM_SMFetchPruneReq");
    zqSpyOnProcedure(*db, "MM_SMGetArrayControllersList", 2);
    zqSpyOnProcedure(*db, "MM_SMFetchPruneReqDetails");
    ZQMMDBSnapInfo facade;
    std::vector<SMVolSnapInfo> list;
    EXPECT_EQ(0, facade.getVolSnapListForSnapPruningV3(list, true, nullptr));
    // One group query carries the flag; controllers are requested only for array 10, the one
    // needing them. Array 9's groups use source clients 5 and 6 with IsAC 0, while array 10 uses
    // controller client 7 with IsAC 1.
    const std::vector<std::string> expected = {
        "MM_SMFetchPruneReq|<MM_SMFetchPruneReq><callForNewlyAgedSnaps>1</callForNewlyAgedSnaps></"
        "MM_SMFetchPruneReq>",
        "MM_SMGetArrayControllersList|<MM_SMGetArrayControllersList><controlHostId>10</controlHostId></"
        "MM_SMGetArrayControllersList>|262144",
        "MM_SMFetchPruneReqDetails|<MM_SMFetchPruneReqDetails><callForNewlyAgedSnaps>1</callForNewlyAgedSnaps>"
        "<req Eng=\"1\" Ctrl=\"9\" MAId=\"5\" IsAC=\"0\"/><req Eng=\"1\" Ctrl=\"9\" MAId=\"6\" IsAC=\"0\"/>"
        "<req Eng=\"1\" Ctrl=\"10\" MAId=\"7\" IsAC=\"1\"/></MM_SMFetchPruneReqDetails>"};
    EXPECT_EQ(expected, zqProcCalls(*db));
    expectMainSets(list);
}

TEST_F(SnapPruneTest, RequestTextsOfTheScheduler)
{
    ZQMMDBSnapInfo facade;
    std::string text = "old";
    // An empty id list yields only the wrapping element, and "old" is overwritten rather than
    // appended to.
    EXPECT_EQ(0, facade.buildGetArrayControllersListXMLString({}, text));
    EXPECT_EQ("<MM_SMGetArrayControllersList></MM_SMGetArrayControllersList>", text);
    // Ids given as {12, 3} come out sorted as 3, then 12.
    EXPECT_EQ(0, facade.buildGetArrayControllersListXMLString({12, 3}, text));
    EXPECT_EQ("<MM_SMGetArrayControllersList><controlHostId>3</controlHostId><controlHostId>12</controlHostId></"
              "MM_SMGetArrayControllersList>",
              text);

    FetchPruneReqData request;
    request.snapShotEngineId = 4;
    request.ctrlHostId = 8;
    request.maForDel = 2;
    request.numOfReqs = 3;
    // Both copies share engine 4 and array 8; the second becomes a controller request for agent
    // 11. numOfReqs does not appear in the text.
    std::vector<FetchPruneReqData> scheduled(2, request);
    scheduled[1].isAC = 1;
    scheduled[1].maForDel = 11;
    EXPECT_EQ(0, facade.buildFetchPruneReqDetailsXMLString(scheduled, 0, text));
    EXPECT_EQ("<MM_SMFetchPruneReqDetails><callForNewlyAgedSnaps>0</callForNewlyAgedSnaps><req Eng=\"4\" Ctrl=\"8\" "
              "MAId=\"2\" IsAC=\"0\"/><req Eng=\"4\" Ctrl=\"8\" MAId=\"11\" IsAC=\"1\"/></MM_SMFetchPruneReqDetails>",
              text);
    // Newly-aged flag 1 with no requests still gives the flag element.
    EXPECT_EQ(0, facade.buildFetchPruneReqDetailsXMLString({}, 1, text));
    EXPECT_EQ("<MM_SMFetchPruneReqDetails><callForNewlyAgedSnaps>1</callForNewlyAgedSnaps></"
              "MM_SMFetchPruneReqDetails>",
              text);

    // After init, the fields set above (4, 8, 2, 3) must be zero, and the summed check catches any
    // that are left.
    request.init();
    EXPECT_EQ(0,
              request.snapShotEngineId + request.ctrlHostId + request.maForDel + request.numOfSnaps +
                  request.numOfReqs + request.isAC);
}

TEST_F(SnapPruneTest, TheListOnTheCallersTransactionSaysSo)
{
    fillMain();
    zqSpyOnProcedure(*db, "MM_SMProcessSnapPrune", 3);
    ZQMMDBSnapInfo facade;
    std::vector<SMVolSnapInfo> list;
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // On the caller's open transaction the request says useTransaction 0; the next call, with
    // nullptr, says 1, while tran is still open.
    EXPECT_EQ(0, facade.getVolSnapListForSnapPruningWithoutDbOpt(list, true, &tran));
    EXPECT_EQ(3u, list.size());
    EXPECT_EQ(0, facade.getVolSnapListForSnapPruningDbOpt(list, false, nullptr));
    EXPECT_EQ(0, tran.commitTran());
    EXPECT_EQ(3u, list.size());
    const std::vector<std::string> expected = {
        "MM_SMProcessSnapPrune|<MM_SMProcessSnapPrune><useTransaction>0</useTransaction><callForNewlyAgedSnaps>1</"
        "callForNewlyAgedSnaps></MM_SMProcessSnapPrune>|0|",
        "MM_SMProcessSnapPrune|<MM_SMProcessSnapPrune><useTransaction>1</useTransaction><callForNewlyAgedSnaps>0</"
        "callForNewlyAgedSnaps></MM_SMProcessSnapPrune>|0|"};
    EXPECT_EQ(expected, zqProcCalls(*db));
}

// Which list runs for which settings (the procedure each list calls first,
// and the traces of the two others).
TEST_F(SnapPruneTest, TheSettingsChooseTheList)
{
    fillMain();
    zqSpyOnProcedure(*db, "MM_SMFetchPruneReq");
    zqSpyOnProcedure(*db, "MM_SMProcessSnapPrune");
    // Each case gives the two setting values, the procedure expected first, and which of the two
    // trace lines must appear.
    struct Case {
        const char* disableNew;
        const char* dbOptimization;
        const char* procedure;
        bool optimisationTrace;
        bool plainTrace;
    } cases[] = {
        {nullptr, nullptr, "MM_SMFetchPruneReq", false, false},
        {"1", nullptr, "MM_SMProcessSnapPrune", false, true},
        {"1", "1", "MM_SMProcessSnapPrune", true, false},
        {"0", "1", "MM_SMFetchPruneReq", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.disableNew ? c.disableNew : "-") + "/" +
                     (c.dbOptimization ? c.dbOptimization : "-"));
        // Clearing per case makes calls.front() this case's first procedure call.
        zqClearProcCalls(*db);
        ScopedTestSettings settings;
        settings.set("DebugLevel", "3"); // the list chosen is a debug line
        settings.set("nSnapDisableNewSnapPruning", c.disableNew);
        settings.set("nSnapDbOptimizationEnabled", c.dbOptimization);
        RecordingLogSink log;
        ZQMMDBSnapInfo facade;
        std::vector<SMVolSnapInfo> list;
        EXPECT_EQ(0, facade.getVolSnapListForSnapPruning(list, false, nullptr));
        expectMainSets(list);
        const std::vector<std::string> calls = zqProcCalls(*db);
        ASSERT_FALSE(calls.empty());
        // find returning 0 means the first recorded call begins with the procedure name and its
        // separator.
        EXPECT_EQ(0u, calls.front().find(std::string(c.procedure) + "|"));
        EXPECT_EQ(c.optimisationTrace, log.contains("Using Snap Mgr DB optimization."));
        EXPECT_EQ(c.plainTrace, log.contains("Using v11 snap pruning."));
    }
}

} // namespace
