// Failures of the snap reservations and of the coordinator's metadata read
// leave their own code and a text a caller can show, never an empty one or
// one an earlier call left, and change no row.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/ZqProcRows.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMGetCordSnapMetadata.h"
#include "db/DBtable.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class SnapMountOwnFailuresTest : public ZqDbTest { };

constexpr int kConsoleJob = ZQMMDBbase::kConsoleJobId;

// A mount set (operation type 3) of job jobId over volume volumeId, at mount
// level when mountVolumeId is not 0.
SMVolSnapInfo mountSet(int jobId, int volumeId, int mountVolumeId = 0)
{
    SMVolSnapInfo set;
    set.setJobId(jobId);
    set.setMountJobId(jobId);
    set.setSnapOpType(3);
    SMVolumeInfo volume = newVolume(volumeId, jobId);
    volume.setMountVolumeId(mountVolumeId);
    set.addVolume(volume);
    return set;
}

// call on a transaction of the test's own, started and rolled back after
// it: the call's result.
int onStartedTran(const std::function<int(DBtran*)>& call)
{
    DBtran tran;
    if (tran.startTran() != 0)
        return -999;
    const int rc = call(&tran);
    tran.rollbackTran();
    return rc;
}

TEST_F(SnapMountOwnFailuresTest, EachFailureLeavesItsCodeAndText)
{
    // Volume 11 is reserved for a console mount, mount volume 22 of volume
    // 12 likewise; volume 13 is not mounted.
    db->insert("SMSnapResource", {{"JobId", std::to_string(kConsoleJob)}, {"SMVolumeId", "11"}, {"Flags", "2"}});
    db->insert("SMSnapResource",
               {{"JobId", std::to_string(kConsoleJob)}, {"SMVolumeId", "12"}, {"MountVolumeId", "22"}, {"Flags", "2"}});
    db->insert("SMVolume", {{"SMVolumeId", "13"}, {"MountStatus", "0"}});
    // An error row without a reason, which the real body never gives.
    ZqProcRows cord(*db, zqRowLayout(static_cast<const MM_SMGetCordSnapMetadata_t*>(nullptr)),
                    "MM_SMGetCordSnapMetadata");
    cord.add({{"o_ErrorCode", "60258"}});
    zqExpectOwnFailures<ZQMMDBSnapInfo>(
        {
            {"reservation without a started transaction",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = mountSet(70, 11);
                 return f.addSnapResource(&set, nullptr);
             },
             290, 290, "the caller's database transaction is not started"},
            {"a second console mount of a volume",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = mountSet(kConsoleJob, 11);
                 return onStartedTran([&](DBtran* tran) { return f.addSnapResource(&set, tran); });
             },
             60275, 60275, "volume [11] is reserved for a console mount already"},
            {"a second console mount of a mount volume",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = mountSet(kConsoleJob, 12, 22);
                 return onStartedTran([&](DBtran* tran) { return f.addSnapResource(&set, tran); });
             },
             60275, 60275, "mount volume [22] of volume [12] is reserved for a console mount already"},
            {"release without a started transaction",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = mountSet(70, 11);
                 return f.deleteSnapResource(&set, nullptr);
             },
             290, 290, "the caller's database transaction is not started"},
            {"release of a volume that carries an error",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = mountSet(70, 11);
                 set.volumeListBegin()->setErrorCode(60282);
                 return onStartedTran([&](DBtran* tran) { return f.deleteSnapResource(&set, tran); });
             },
             60282, 60282, "The snapshot volume is still mounted."},
            {"extension of a volume that is not mounted",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = mountSet(70, 13);
                 return onStartedTran([&](DBtran* tran) { return f.extendSnapVolumeMount(set, tran); });
             },
             -1, 60347, "volume [13] (mount volume [0]) is not mounted: mount status [0]"},
            {"coordinator's metadata refused without a reason",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = mountSet(83, 11);
                 return f.copyMNMCordinatorSnapMetadata(set, nullptr) ? 1 : 0;
             },
             0, 60258, "Failed to read the volume-snapshot set."},
        },
        db.get());
}

} // namespace
