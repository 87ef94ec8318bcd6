// The request scheduler's hand-out (budget, slots per media agent, controller
// clients of an array) over the real bodies, and what every prune list
// leaves after a failure of a statement or of an allocation.
#include "snapshot/prune/snapprune/SnapPruneFixture.h"

#include "support/ZqAllocSweep.h"
#include "support/ZqFaultSweep.h"

#include "Db/Proc/MM_SMFetchPruneReq.h"
#include "Db/Proc/MM_SMFetchPruneReqDetails.h"
#include "Db/Proc/MM_SMGetArrayControllersList.h"
#include "Db/Proc/MM_SMProcessSnapPrune.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"

#include <functional>

namespace {

// The details request of the scheduler for these requests ("" when it does
// not ask for details).
std::string detailsCall(const std::vector<std::string>& requests)
{
    std::string text = "MM_SMFetchPruneReqDetails|<MM_SMFetchPruneReqDetails><callForNewlyAgedSnaps>0</"
                       "callForNewlyAgedSnaps>";
    for (const std::string& request : requests)
        text += request;
    return text + "</MM_SMFetchPruneReqDetails>";
}

std::string req(int engine, int array, int agent, int controller)
{
    return "<req Eng=\"" + std::to_string(engine) + "\" Ctrl=\"" + std::to_string(array) + "\" MAId=\"" +
        std::to_string(agent) + "\" IsAC=\"" + std::to_string(controller) + "\"/>";
}

// The details request the scheduler sent, or "" when it sent none.
std::string sentDetails(ZqTestDatabase& db)
{
    for (const std::string& call : zqProcCalls(db))
        if (call.compare(0, 26, "MM_SMFetchPruneReqDetails|") == 0)
            return call;
    return std::string();
}

TEST_F(SnapPruneTest, SchedulerHandsOutRequestsWithinItsBudgetAndSlots)
{
    struct Case {
        const char* name;
        std::function<void(SnapPruneTest&)> fill;
        std::string details; // "" when no request is handed out
        std::vector<int> mapsPerSet;
    } cases[] = {
        {"250 snaps at 100 a request, 2 slots: two passes, two requests of 100",
         [](SnapPruneTest& t) { t.agedSnaps(1001, 250, 9, 5); },
         detailsCall({req(1, 9, 5, 0), req(1, 9, 5, 0)}),
         {200}},
        {"a snaps-per-request setting below 1 counts as 100",
         [](SnapPruneTest& t) {
             t.agedSnaps(1001, 150, 9, 5);
             t.config("MMS2_CONFIG_NUM_OF_SNAPS_PER_DEL_REQ", 0);
         },
         detailsCall({req(1, 9, 5, 0), req(1, 9, 5, 0)}),
         {150}},
        {"budget 1: the first group only",
         [](SnapPruneTest& t) {
             t.agedSnaps(1, 1, 9, 5);
             t.agedSnaps(2, 1, 9, 6);
             t.agedSnaps(3, 1, 9, 8);
             t.config("MMS2_CONFIG_NUM_OF_SNAP_DEL_REQ_PER_ITERATION", 1);
         },
         detailsCall({req(1, 9, 5, 0)}),
         {1}},
        {"two groups of one media agent share its slots, the first served first in each pass",
         [](SnapPruneTest& t) {
             t.engine(2);
             t.agedSnaps(1, 3, 9, 5);
             t.agedSnaps(11, 3, 9, 5, 2);
             t.config("MMS2_CONFIG_NUM_OF_SNAPS_PER_DEL_REQ", 1);
             t.config("MMS2_CONFIG_NUM_OF_SNAP_DEL_REQ_PER_MA", 3);
         },
         detailsCall({req(1, 9, 5, 0), req(2, 9, 5, 0), req(1, 9, 5, 0)}),
         {2, 1}},
        {"controller clients: the first of equals, then the one with more free slots",
         [](SnapPruneTest& t) {
             t.engine(2);
             t.controller(51, 10, 7);
             t.controller(52, 10, 9);
             t.agedSnaps(1, 1, 10, 20);
             t.agedSnaps(2, 1, 10, 21, 2);
         },
         detailsCall({req(1, 10, 7, 1), req(2, 10, 9, 1)}),
         {1, 1}},
        {"a media agent that is also a controller client has one slot count for both",
         [](SnapPruneTest& t) {
             t.controller(51, 10, 7);
             t.agedSnaps(1, 2, 9, 7);
             t.agedSnaps(11, 2, 10, 20);
             t.config("MMS2_CONFIG_NUM_OF_SNAPS_PER_DEL_REQ", 1);
         },
         detailsCall({req(1, 9, 7, 0), req(1, 10, 7, 1)}),
         {1, 1}},
        {"budget 0: nothing",
         [](SnapPruneTest& t) {
             t.agedSnaps(1, 1, 9, 5);
             t.config("MMS2_CONFIG_NUM_OF_SNAP_DEL_REQ_PER_ITERATION", 0);
         },
         "",
         {}},
        {"no slot per media agent: nothing",
         [](SnapPruneTest& t) {
             t.agedSnaps(1, 1, 9, 5);
             t.config("MMS2_CONFIG_NUM_OF_SNAP_DEL_REQ_PER_MA", 0);
         },
         "",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.reset();
        db.reset(new ZqTestDatabase());
        engine(1);
        array(9, 1);
        array(10, 1);
        c.fill(*this);
        zqSpyOnProcedure(*db, "MM_SMFetchPruneReqDetails");
        ZQMMDBSnapInfo facade;
        std::vector<SMVolSnapInfo> list;
        EXPECT_EQ(0, facade.getVolSnapListForSnapPruningV3(list, false, nullptr));
        EXPECT_EQ(0, facade.getErrorCode());
        EXPECT_EQ(c.details, sentDetails(*db));
        std::vector<int> mapsPerSet;
        for (const SMVolSnapInfo& set : list)
            mapsPerSet.push_back(set.numOfVolSnapMap());
        EXPECT_EQ(c.mapsPerSet, mapsPerSet);
    }
}

// Controller shapes the body never gives: a controller group whose array
// has no controller row, and a controller client id 0 that wins the choice.
TEST_F(SnapPruneTest, ControllerGroupsWithoutAClientAreNeverHandedOut)
{
    fillMain();
    ZqProcRows groups(*db, zqRowLayout(static_cast<const MM_SMFetchPruneReq_t*>(nullptr)), "MM_SMFetchPruneReq");
    groups.add({{"o_SnapShotEngineId", "1"}, {"o_CtrlHostId", "11"}, {"o_MAForDel", "0"}, {"o_NumOfSnaps", "4"}});
    groups.add({{"o_SnapShotEngineId", "1"}, {"o_CtrlHostId", "10"}, {"o_MAForDel", "0"}, {"o_NumOfSnaps", "4"}});
    ZqProcRows controllers(*db, zqRowLayout(static_cast<const MM_SMGetArrayControllersList_t*>(nullptr)),
                           "MM_SMGetArrayControllersList");
    controllers.add({{"o_ControlHostId", "10"}, {"o_ClientId", "0"}});
    controllers.add({{"o_ControlHostId", "10"}, {"o_ClientId", "7"}});
    zqSpyOnProcedure(*db, "MM_SMFetchPruneReqDetails");
    ZQMMDBSnapInfo facade;
    std::vector<SMVolSnapInfo> list;
    EXPECT_EQ(0, facade.getVolSnapListForSnapPruningV3(list, false, nullptr));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(0, facade.getErrorCode());
    EXPECT_EQ("MM_SMGetArrayControllersList|<MM_SMGetArrayControllersList><controlHostId>10</controlHostId><"
              "controlHostId>11</controlHostId></MM_SMGetArrayControllersList>",
              zqProcCalls(*db)[1]);
    EXPECT_EQ("", sentDetails(*db));
}

// A failing procedure: every list ends with an empty list and the
// procedure's code and text in the facade; the scheduler still answers 0.
TEST_F(SnapPruneTest, AFailingProcedureLeavesAnEmptyListAndItsError)
{
    struct Case {
        const char* procedure;
        bool scheduler;
    } cases[] = {
        {"MM_SMFetchPruneReq", true},
        {"MM_SMGetArrayControllersList", true},
        {"MM_SMFetchPruneReqDetails", true},
        {"MM_SMProcessSnapPrune", false},
    };
    fillMain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure);
        zqArmFault((std::string("EXEC ") + c.procedure).c_str(), 1, 5, "database is locked (injected)");
        RecordingLogSink log;
        ZQMMDBSnapInfo facade;
        std::vector<SMVolSnapInfo> list(1);
        if (c.scheduler) {
            EXPECT_EQ(0, facade.getVolSnapListForSnapPruningV3(list, false, nullptr));
        } else {
            EXPECT_EQ(5, facade.getVolSnapListForSnapPruningWithoutDbOpt(list, false, nullptr));
            EXPECT_EQ(5, facade.getErrorCode());
            zqArmFault("EXEC MM_SMProcessSnapPrune", 1, 5, "database is locked (injected)");
            EXPECT_EQ(5, facade.getVolSnapListForSnapPruningDbOpt(list, false, nullptr));
        }
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(5, facade.getErrorCode());
        EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("database is locked (injected)"));
        EXPECT_TRUE(log.contains(std::string("Failed to run SP ") + c.procedure + " with error [5]: "));
        zqDbClearFaults();
    }
}

// An error row: the list fails with its code and the code's text, whatever
// came before it.
TEST_F(SnapPruneTest, AnErrorRowEndsTheList)
{
    fillMain();
    ZqProcRows details(*db, zqRowLayout(static_cast<const MM_SMFetchPruneReqDetails_t*>(nullptr)),
                       "MM_SMFetchPruneReqDetails");
    details.add({{"o_SMVolSnapMapId", "301"},
                 {"o_SMVolumeId", "101"},
                 {"o_SMSnapId", "201"},
                 {"o_MAForDeletion", "5"},
                 {"o_KeyForDel", "'k'"}});
    details.add({{"o_MMErrorCode", "103"}, {"o_ErrorMsg", "'refused by the database'"}});
    RecordingLogSink log;
    ZQMMDBSnapInfo facade;
    std::vector<SMVolSnapInfo> list(1);
    EXPECT_EQ(0, facade.getVolSnapListForSnapPruningV3(list, false, nullptr));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(103, facade.getErrorCode());
    EXPECT_NE('\0', facade.m_errorString[0]);
    EXPECT_TRUE(log.contains("Failed to get volumes to be deleted. Error[103:"));
    EXPECT_TRUE(log.contains("SP Error[refused by the database]"));
}

// The plain list meets a record it cannot read before a later error row;
// the collect-then-read list meets the error row first.
TEST_F(SnapPruneTest, ThePlainListReadsEachRowBeforeTheNextErrorRow)
{
    fillMain();
    ZqProcRows rows(*db, zqRowLayout(static_cast<const MM_SMProcessSnapPrune_t*>(nullptr)), "MM_SMProcessSnapPrune");
    rows.add({{"o_SMVolSnapMapId", "301"},
              {"o_SMVolumeId", "101"},
              {"o_SMSnapId", "201"},
              {"o_MAForDeletion", "5"},
              {"o_KeyForDel", "'k'"}});
    rows.add({{"o_SMVolSnapMapId", "999"},
              {"o_SMVolumeId", "101"},
              {"o_SMSnapId", "201"},
              {"o_MAForDeletion", "5"},
              {"o_KeyForDel", "'k'"}});
    rows.add({{"o_MMErrorCode", "103"}, {"o_ErrorMsg", "'late'"}});
    RecordingLogSink log;
    ZQMMDBSnapInfo plain;
    std::vector<SMVolSnapInfo> list(1);
    const int code = plain.getVolSnapListForSnapPruningWithoutDbOpt(list, false, nullptr);
    EXPECT_NE(0, code);
    EXPECT_NE(103, code);
    EXPECT_EQ(code, plain.getErrorCode());
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(log.contains("Failed to get VolSnapMap[999] with error["));

    ZQMMDBSnapInfo collected;
    list.resize(1);
    EXPECT_EQ(103, collected.getVolSnapListForSnapPruningDbOpt(list, false, nullptr));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(log.contains("SP Error[late]"));
}

// How rows become sets, on rows the body never gives (keys that come
// back, a map twice, metadata rows after a map row named the same id).
TEST_F(SnapPruneTest, RowsBecomeSetsByKeyRuns)
{
    fillMain();
    ZqProcRows rows(*db, zqRowLayout(static_cast<const MM_SMProcessSnapPrune_t*>(nullptr)), "MM_SMProcessSnapPrune");
    auto mapRow = [&](int map, int volume, int snap, int metaData, int linked, const char* key, int agent) {
        rows.add({{"o_SMVolSnapMapId", std::to_string(map)},
                  {"o_SMVolumeId", std::to_string(volume)},
                  {"o_SMSnapId", std::to_string(snap)},
                  {"o_SMMetaDataId", std::to_string(metaData)},
                  {"o_IsSnapLinked", std::to_string(linked)},
                  {"o_MAForDeletion", std::to_string(agent)},
                  {"o_KeyForDel", ZqProcRows::lit(key)}});
    };
    mapRow(304, 103, 203, 0, 0, "B", 6);
    mapRow(301, 101, 201, 0, 0, "K", 5);
    mapRow(301, 101, 201, 0, 1, "K", 8); // the same map again; the first row decided the snap
    mapRow(303, 102, 202, 403, 1, "K", 5);
    mapRow(0, 0, 202, 403, 0, "", 0); // 403 came with a map row: not linked to snap 202
    mapRow(0, 101, 0, 402, 0, "", 0); // linked to volume 101
    mapRow(0, 101, 0, 402, 0, "", 0);
    mapRow(305, 105, 204, 0, 0, "A", 20);
    mapRow(304, 103, 203, 0, 0, "B", 9); // B comes back: its earlier run is dropped

    const std::function<int(ZQMMDBSnapInfo&, std::vector<SMVolSnapInfo>&)> lists[] = {
        [](ZQMMDBSnapInfo& f, std::vector<SMVolSnapInfo>& l) {
            return f.getVolSnapListForSnapPruningWithoutDbOpt(l, false, nullptr);
        },
        [](ZQMMDBSnapInfo& f, std::vector<SMVolSnapInfo>& l) {
            return f.getVolSnapListForSnapPruningDbOpt(l, false, nullptr);
        },
    };
    for (const auto& run : lists) {
        ZQMMDBSnapInfo facade;
        std::vector<SMVolSnapInfo> list;
        ASSERT_EQ(0, run(facade, list));
        ASSERT_EQ(3u, list.size());
        EXPECT_EQ(std::vector<int>({305}), mapIds(list[0]));
        EXPECT_EQ(20, list[0].getSourceClientId());
        EXPECT_EQ(std::vector<int>({304}), mapIds(list[1]));
        EXPECT_EQ(9, list[1].getSourceClientId());

        const SMVolSnapInfo& k = list[2];
        EXPECT_EQ(5, k.getSourceClientId());
        EXPECT_EQ(std::vector<int>({301, 301, 303}), mapIds(k));
        EXPECT_EQ(std::vector<int>({101, 102}), volumeIds(k));
        EXPECT_EQ(std::vector<int>({201, 202}), snapIds(k));
        EXPECT_EQ(0, k.snaps().front().getSnapAged());
        EXPECT_EQ(1, k.snaps().back().getSnapAged());
        EXPECT_EQ(std::vector<int>({402}), metaDataIds(k));
        EXPECT_EQ(std::vector<int>({9, 9, 9}), controlHostIds(k));
        EXPECT_EQ(std::vector<int>({1, 1, 1}), engineIds(k));
    }
}

// A software snap (no array) and maps without metadata of their own: no id
// 0 is read, no control host is added.
TEST_F(SnapPruneTest, SnapsWithoutArrayAndMapsWithoutMetaDataAreListed)
{
    engine(1);
    volume(101, 5);
    snap(201, 1, 0);
    map(301, 101, 201);
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        ZQMMDBSnapInfo facade;
        std::vector<SMVolSnapInfo> list;
        const int rc = variant == 0 ? facade.getVolSnapListForSnapPruningV3(list, false, nullptr)
            : variant == 1          ? facade.getVolSnapListForSnapPruningWithoutDbOpt(list, false, nullptr)
                                    : facade.getVolSnapListForSnapPruningDbOpt(list, false, nullptr);
        EXPECT_EQ(0, rc);
        EXPECT_EQ(0, facade.getErrorCode());
        ASSERT_EQ(1u, list.size());
        EXPECT_EQ(std::vector<int>({301}), mapIds(list[0]));
        EXPECT_TRUE(list[0].controlHosts().empty());
        EXPECT_EQ(std::vector<int>({1}), engineIds(list[0]));
    }
}

// Every statement of each list made to fail in turn: an empty list, the
// failure's code and a text in the facade, every copy released (the
// sanitizer sees the leaks).
TEST_F(SnapPruneTest, EveryStatementOfEachListFailsCleanly)
{
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        std::vector<SMVolSnapInfo> list;
        int code = 0;
        std::string text;
        const int statements = zqSweepFaults(
            db, "", [&] { fillMain(); },
            [&] {
                ZQMMDBSnapInfo facade;
                list.assign(1, SMVolSnapInfo());
                const int rc = variant == 0 ? facade.getVolSnapListForSnapPruningV3(list, false, nullptr)
                    : variant == 1          ? facade.getVolSnapListForSnapPruningWithoutDbOpt(list, false, nullptr)
                                            : facade.getVolSnapListForSnapPruningDbOpt(list, false, nullptr);
                code = facade.getErrorCode();
                text = facade.m_errorString;
                return variant == 0 ? code : rc;
            },
            [&](const ZqSweepRun& run) {
                if (run.failing == 0 || run.result == 0) {
                    // A configuration read that fails keeps its default.
                    if (run.failing != 0) {
                        EXPECT_NE(std::string::npos, run.statement.find("MMConfigs")) << run.statement;
                    }
                    EXPECT_EQ(3u, list.size());
                    return;
                }
                EXPECT_NE(0, run.result) << run.statement;
                EXPECT_NE(0, code);
                EXPECT_FALSE(text.empty());
                EXPECT_TRUE(list.empty()) << run.statement;
            });
        EXPECT_GT(statements, 3);
    }
}

} // namespace

namespace {

// Every non-throwing allocation of each list made to fail in turn: the list
// whole, or an empty list with a code and a text in the facade (the
// scheduler's result 0 all the same), every copy released (the sanitizer
// sees the leaks).
TEST_F(SnapPruneTest, EveryAllocationOfEachListFailsCleanly)
{
    fillMain();
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        std::size_t sets = 0;
        int code = 0;
        const int allocations = zqSweepAllocations(
            [&] {
                ZQMMDBSnapInfo facade;
                std::vector<SMVolSnapInfo> list(1);
                const int rc = variant == 0 ? facade.getVolSnapListForSnapPruningV3(list, false, nullptr)
                    : variant == 1          ? facade.getVolSnapListForSnapPruningWithoutDbOpt(list, false, nullptr)
                                            : facade.getVolSnapListForSnapPruningDbOpt(list, false, nullptr);
                if (variant == 0) {
                    EXPECT_EQ(0, rc) << "the scheduler answers 0 in every case";
                }
                code = facade.getErrorCode();
                if (code != 0 || rc != 0)
                    zqExpectFailureSeen(facade);
                sets = list.size();
                return variant == 0 ? code : rc;
            },
            [&](const ZqAllocRun& run) {
                if (run.result == 0) {
                    EXPECT_EQ(3u, sets) << "a list that lost a set answered without a failure";
                    return;
                }
                // No memory of the library (104, 105), or of a routine inside
                // the database: a read that failed (the engine's 7, or the
                // list's code for a read with its diagnostic).
                EXPECT_NE(0, code);
                EXPECT_EQ(0u, sets);
            });
        EXPECT_GE(allocations, 1);
    }
}

} // namespace
