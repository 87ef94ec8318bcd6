// What the prune lists leave in the facade's error holder when they
// succeed: the request scheduler (also through the choice of the settings)
// clears it first, so a new facade and one holding an earlier failure are
// both clean after it; the plain and collect-then-read lists keep an earlier
// failure whole.
#include "snapshot/prune/snapprune/SnapPruneFixture.h"

#include "support/ZqStaleFailure.h"

#include <functional>
#include <string>
#include <vector>

namespace snapprunesuccesses {

class SnapPruneSuccessesTest : public SnapPruneTest { };

// A prune list run that must give the three sets of fillMain (sets: 3), or
// none (sets: 0).
ZqSuccessCase<ZQMMDBSnapInfo> listCase(const char* what,
                                       std::function<int(ZQMMDBSnapInfo&, std::vector<SMVolSnapInfo>&)> run,
                                       std::size_t sets, ZqAfterSuccess after)
{
    return {what,
            [run, sets](ZQMMDBSnapInfo& f) {
                std::vector<SMVolSnapInfo> list(2);
                const int rc = run(f, list);
                EXPECT_EQ(sets, list.size());
                return rc;
            },
            0, after};
}

// The list of the settings, the settings given for the call only.
std::function<int(ZQMMDBSnapInfo&, std::vector<SMVolSnapInfo>&)> chosen(const char* disableNew,
                                                                        const char* dbOptimization)
{
    return [disableNew, dbOptimization](ZQMMDBSnapInfo& f, std::vector<SMVolSnapInfo>& list) {
        ScopedTestSettings settings;
        settings.set("nSnapDisableNewSnapPruning", disableNew);
        settings.set("nSnapDbOptimizationEnabled", dbOptimization);
        return f.getVolSnapListForSnapPruning(list, false, nullptr);
    };
}

TEST_F(SnapPruneSuccessesTest, ListsThatSucceedLeaveTheHolderWholeOrClearedByTheScheduler)
{
    fillMain();
    ZqTestDatabase& data = *db;
    constexpr ZqAfterSuccess kCleared = ZqAfterSuccess::Cleared;
    constexpr ZqAfterSuccess kKept = ZqAfterSuccess::Kept;
    zqExpectWholeAfterSuccesses<ZQMMDBSnapInfo>(
        {
            listCase(
                "getVolSnapListForSnapPruningV3",
                [](ZQMMDBSnapInfo& f, std::vector<SMVolSnapInfo>& l) {
                    return f.getVolSnapListForSnapPruningV3(l, false, nullptr);
                },
                3, kCleared),
            listCase(
                "getVolSnapListForSnapPruningV3, a budget of 0 (nothing handed out)",
                [&data](ZQMMDBSnapInfo& f, std::vector<SMVolSnapInfo>& l) {
                    data.insert("MMConfigs",
                                {{"name", "'MMS2_CONFIG_NUM_OF_SNAP_DEL_REQ_PER_ITERATION'"}, {"value", "0"}});
                    return f.getVolSnapListForSnapPruningV3(l, false, nullptr);
                },
                0, kCleared),
            listCase(
                "getVolSnapListForSnapPruningWithoutDbOpt",
                [](ZQMMDBSnapInfo& f, std::vector<SMVolSnapInfo>& l) {
                    return f.getVolSnapListForSnapPruningWithoutDbOpt(l, false, nullptr);
                },
                3, kKept),
            listCase(
                "getVolSnapListForSnapPruningDbOpt",
                [](ZQMMDBSnapInfo& f, std::vector<SMVolSnapInfo>& l) {
                    return f.getVolSnapListForSnapPruningDbOpt(l, false, nullptr);
                },
                3, kKept),
            listCase("getVolSnapListForSnapPruning, the scheduler (default)", chosen(nullptr, nullptr), 3, kCleared),
            listCase("getVolSnapListForSnapPruning, the plain list", chosen("1", nullptr), 3, kKept),
            listCase("getVolSnapListForSnapPruning, the collect-then-read list", chosen("1", "1"), 3, kKept),
            {"buildGetArrayControllersListXMLString",
             [](ZQMMDBSnapInfo& f) {
                 std::string text;
                 return f.buildGetArrayControllersListXMLString({9, 10}, text);
             },
             0},
            {"buildFetchPruneReqDetailsXMLString",
             [](ZQMMDBSnapInfo& f) {
                 FetchPruneReqData request;
                 request.snapShotEngineId = 1;
                 request.ctrlHostId = 9;
                 request.maForDel = 5;
                 std::string text;
                 return f.buildFetchPruneReqDetailsXMLString({request}, 0, text);
             },
             0},
        },
        db.get());
}

} // namespace snapprunesuccesses
