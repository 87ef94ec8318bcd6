// Failures of the set operations leave their code and a text a caller can
// show, never an empty one or one an earlier call left: the managed snap
// check, the delete of a whole set and the host volume sizes.
#include "SnapRecordBuilders.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class SnapSetFaultsTest : public ZqDbTest { };

// The host volume sizes of job jobId, as a call of the table.
std::function<int(ZQMMDBSnapInfo&)> hostVolumeSizes(long long jobId)
{
    return [jobId](ZQMMDBSnapInfo& f) {
        unsigned long long total = 0, used = 0;
        std::string text;
        return f.getHostVolumeSizeDetails(jobId, 0, total, used, text, nullptr);
    };
}

TEST_F(SnapSetFaultsTest, AFailureLeavesItsCodeAndANewText)
{
    zqExpectOwnFailures<ZQMMDBSnapInfo>({
        {"delete of an inconsistent set",
         [](ZQMMDBSnapInfo& f) {
             SMVolSnapInfo set;
             set.addVolume(newVolume(7));
             set.addVolume(newVolume(7));
             return f.deleteXDRInfoFromDB(set, nullptr);
         },
         SM_ERR_INCONSISTENT_SET, SM_ERR_INCONSISTENT_SET, "Two volumes of the set have the id 7."},
        {"host volume sizes of a job without volumes", hostVolumeSizes(72), 100, 100,
         "Failed to get host volume size details with error[100:"},
        {"host volume sizes refused by the procedure", hostVolumeSizes(0), 103, 103,
         "with error[103:The job id is not valid.]"},
        // An error row without a reason: no request of the facade draws one
        // from the real body.
        {"managed snap check refused without a reason",
         [this](ZQMMDBSnapInfo& f) {
             db->installRoutine("MM_SMManagedSnapCheck",
                                "SELECT 5 AS o_SnapCount, 9 AS o_SnapLimit, 1 AS o_ErrorCode, "
                                "'' AS o_ErrorStr, 0 AS o_ReserveParam1, 0 AS o_ReserveParam2");
             SMVolSnapInfo set;
             int count = 0, limit = 0;
             return f.checkManagedSnap(set, count, limit);
         },
         SM_ERR_MANAGED_SNAP_CHECK, 1, "Failed to check the number of managed snaps."},
    });
}

} // namespace
