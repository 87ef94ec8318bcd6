// Failures of the engine choice, the reconciliation reads and statistics and
// the snap actions leave their own code and a text a caller can show, never
// an empty one or one an earlier call left, and change no row.
#include "support/ZqProcRows.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMAddSnapAction.h"
#include "Db/Proc/MM_SMSnapReconGetSnaps.h"
#include "Db/Proc/MM_SMUpdateReconStatus.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SnapEngineOwnFailuresTest : public ZqDbTest { };

// The set of reconciliation job 70 on array 5.
SMVolSnapInfo reconSet()
{
    SMVolSnapInfo set;
    set.setJobId(70);
    set.setControlHostId(5);
    return set;
}

TEST_F(SnapEngineOwnFailuresTest, EachFailureLeavesItsCodeAndText)
{
    // Error rows without a reason, which the real bodies never give; the
    // statistics refused with one.
    ZqProcRows batches(*db, zqRowLayout(static_cast<const MM_SMSnapReconGetSnaps_t*>(nullptr)),
                       "MM_SMSnapReconGetSnaps");
    batches.add({{"o_ErrorCode", "103"}});
    ZqProcRows actions(*db, zqRowLayout(static_cast<const MM_SMAddSnapAction_t*>(nullptr)), "MM_SMAddSnapAction");
    actions.add({{"o_ErrorCode", "103"}});
    ZqProcRows stats(*db, zqRowLayout(static_cast<const MM_SMUpdateReconStatus_t*>(nullptr)), "MM_SMUpdateReconStatus");
    stats.add({{"o_ErrorCode", "4"}, {"o_ErrorStr", ZqProcRows::lit("array busy")}});
    zqExpectOwnFailures<ZQMMDBSnapInfo>(
        {
            {"no engine for the vendors",
             [](ZQMMDBSnapInfo& f) {
                 SMSnapShotEngineInfo engine;
                 engine.setSCSIVendorName("unknown");
                 std::vector<SMSnapShotEngineInfo> engines {engine};
                 return f.getAutoSnapShotEngine(engines, 0);
             },
             100, 100, "No snapshot engine was chosen for the SCSI vendor names of the request"},
            {"batch refused without a reason",
             [](ZQMMDBSnapInfo& f) {
                 int last = 0;
                 std::vector<SMVolSnapInfo> requests;
                 std::string error;
                 return f.getSnapsForRecon(70, 5, 10, last, requests, error);
             },
             103, 103, "Invalid arguments."},
            {"snap actions refused without a reason",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = reconSet();
                 return f.addSnapAction(set);
             },
             103, 103, "Invalid arguments."},
            {"statistics refused",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = reconSet();
                 return f.updateReconStats(set, 0, 2) ? 1 : 0;
             },
             0, 4, ": array busy"},
            {"statistics not written",
             [](ZQMMDBSnapInfo& f) {
                 zqArmFault("MM_SMUpdateReconStatus", 1, 10, "disk I/O error (injected)");
                 SMVolSnapInfo set = reconSet();
                 return f.updateReconStats(set, 0, 2) ? 1 : 0;
             },
             0, 259, "disk I/O error (injected)"},
        },
        db.get());
}

} // namespace
