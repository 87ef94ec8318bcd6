// A call that succeeds leaves the facade's error holder as an earlier
// failure left it: the release-8.0 snapshot operations, active snaps,
// statistics and volume progress, and the detach of virtual machine disks,
// over real rows and the procedures' real bodies.
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Platform/SMSnapShot.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "msg/SnapShotMsgs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class LegacyWholeHolderTest : public ZqDbTest {
protected:
    // Control host 5 (engine 7); snapshots 1 and 2 of job 40 on copy 2 over
    // /data, on it; reservations 101 and 102 of job 50; archive files 11
    // and 12 mounted on vm-1.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        db->insertRow(
            "SMControlHost",
            {{"ControlHostId", 5}, {"SnapShotEngineId", 7}, {"SMHostName", "array5"}, {"SMArrayId", "ARR-5"}});
        db->insertRow("SMSnapShotEngine", {{"SnapShotEngineId", 7}, {"SnapEngineName", "engine"}});
        // Snapshots 1 and 2 get archive files 11 and 12, the same files linked to vm-1 below.
        for (int id : {1, 2})
            db->insertRow("SMSnapShot",
                          {{"SnapShotId", id},
                           {"ArchFileId", 10 + id},
                           {"KelVaneId", 2},
                           {"CopyId", 2},
                           {"JobId", 40},
                           {"SnapShotFlags", 0},
                           {"SnapShotEngineId", 7},
                           {"ControlHostId", 5},
                           {"SrcMountPath", "/data"}});
        for (int id : {101, 102})
            db->insertRow("SMSnapResource", {{"Id", id}, {"JobId", 50}, {"MountVolumeId", id - 100}});
        for (int archFile : {11, 12})
            db->insertRow("ArchVSAAppAFLink", {{"archFileId", archFile}, {"copyId", 1}, {"mountVMGUID", "vm-1"}});
    }
};

// Builds a message for job 77 holding one active snap with a fixed array and fixed devices. The
// cases pass op type 3 to set, 1 to read and 5 to delete, as their names show.
SMActiveSnapInfoMsg activeSnaps(int opType, int snapId)
{
    SMActiveSnapInfoMsg msg;
    msg.setOpType(opType);
    msg.setJobId(77);
    SMActiveSnapInfo info;
    info.setSMSnapId(snapId);
    info.setArrayName("arrayA");
    info.setSourceDevice("/src");
    info.setTargetDevice("/tgt");
    msg.addActiveSnapInfo(info);
    return msg;
}

// getControlHostInfo of a release-8.0 request by validFlags: control host 5.
int legacyHost(ZQMMDBSnapInfo& f, int validFlags)
{
    REL80_MM_SMGetControlHostInfoReq req;
    req.validFlags = validFlags;
    // All three keys are filled, so flags 1, 8 and 0x200 each find host 5.
    req.controlHost.ControlHostId = 5;
    std::strcpy(req.controlHost.SMHostName, "array5");
    std::strcpy(req.controlHost.SMArrayId, "ARR-5");
    REL80_MM_SMGetControlHostInfoResp resp;
    const int rc = f.getControlHostInfo(req, resp);
    EXPECT_EQ(5, resp.controlHost.ControlHostId);
    // The response is checked before it is freed, and the call's return is passed on unchanged.
    f.freeGetControlHostInfoResp(resp);
    return rc;
}

TEST_F(LegacyWholeHolderTest, ReleaseEightOperationsKeepTheHolder)
{
    // Each entry gives a name, a call on the facade and the return code that counts as success.
    // Most expect 0; fillSnapShotInfoXDR and the active snap operations succeed with 1.
    zqExpectWholeAfterSuccesses<ZQMMDBSnapInfo>(
        {
            {"snapshots created for paths",
             [](ZQMMDBSnapInfo& f) {
                 // Two entries, for archive files 20 and 21, on engine 7 and host 5, with no path
                 // set.
                 MM_SMSnapShotInfo entries[2];
                 for (int i = 0; i < 2; ++i) {
                     entries[i].archFileId = 20 + i;
                     entries[i].snapShotEngine = 7;
                     entries[i].controlHostId = 5;
                 }
                 MM_SMCreateSnapShotReq req;
                 req.numSnapShots = 2;
                 req.snapShots = entries;
                 MM_SMCreateSnapShotResp resp;
                 const int rc = f.createSnapShotsForPaths(req, resp);
                 EXPECT_EQ(2, resp.numSnapShots);
                 f.freeCreateSnapShotsResp(resp);
                 return rc;
             },
             0},
            {"snapshots of a job",
             [](ZQMMDBSnapInfo& f) {
                 MM_SMGetSnapShotsForJobReq req;
                 req.jobId = 40;
                 req.copyId = 2;
                 MM_SMGetSnapShotsForJobResp resp;
                 const int rc = f.getSnapShotsForJobId(req, resp);
                 EXPECT_EQ(2, resp.numSnapShots);
                 f.freeGetSnapShotsForJobResp(resp);
                 return rc;
             },
             0},
            {"snapshots of no job",
             [](ZQMMDBSnapInfo& f) {
                 // A default request, job 0, succeeds without reading anything.
                 MM_SMGetSnapShotsForJobReq req;
                 MM_SMGetSnapShotsForJobResp resp;
                 return f.getSnapShotsForJobId(req, resp);
             },
             0},
            {"one snapshot by id",
             [](ZQMMDBSnapInfo& f) {
                 MM_SMGetSnapShotInfoReq req;
                 req.validFlags = 1;
                 req.snapShot.snapShotId = 2;
                 MM_SMGetSnapShotInfoResp resp;
                 const int rc = f.getSnapShotInfo(req, resp);
                 EXPECT_STREQ("engine", resp.snapShot.snapShotEngineInfo.SnapEngineName);
                 f.freeGetSnapShotInfoResp(resp);
                 return rc;
             },
             0},
            {"control host by id", [](ZQMMDBSnapInfo& f) { return legacyHost(f, 1); }, 0},
            {"control host by host name", [](ZQMMDBSnapInfo& f) { return legacyHost(f, 8); }, 0},
            {"control host by array id", [](ZQMMDBSnapInfo& f) { return legacyHost(f, 0x200); }, 0},
            {"snapshots by source path",
             [](ZQMMDBSnapInfo& f) {
                 MM_SMGetSnapShotsListReq req;
                 req.validFlags = 16;
                 std::strcpy(req.snapShot.srcMountPath, "/data");
                 MM_SMGetSnapShotsListResp resp;
                 const int rc = f.getSnapShotsList(req, resp);
                 EXPECT_EQ(2, resp.numSnapShots);
                 f.freeGetSnapShotsListResp(resp);
                 return rc;
             },
             0},
            {"reservations of a job",
             [](ZQMMDBSnapInfo& f) {
                 MM_SMGetSnapReservationsReq req;
                 req.validFlags = 2;
                 req.reservation.key.jobId = 50;
                 MM_SMGetSnapReservationsResp resp;
                 const int rc = f.getSnapReservationsList(req, resp);
                 EXPECT_EQ(2, resp.numReservations);
                 f.freeGetSnapReservationsListResp(resp);
                 return rc;
             },
             0},
            {"a snapshot record completed",
             [](ZQMMDBSnapInfo& f) {
                 // The row carries only the snapshot, host and engine ids.
                 SMSnapShot_t row;
                 row.SnapShotId = 1;
                 row.ControlHostId = 5;
                 row.SnapShotEngineId = 7;
                 MM_SMSnapShotInfo record;
                 return f.fillSnapShotInfoXDR(row, record);
             },
             1},
            {"the upgrade list",
             [](ZQMMDBSnapInfo& f) {
                 // An empty list: the upgrade listing still answers 0.
                 std::vector<SMSnapShotInfo> list;
                 return f.getSnapShotsListForUpgrade(0, list);
             },
             0},
        },
        db.get());
}

TEST_F(LegacyWholeHolderTest, JobBookkeepingKeepsTheHolder)
{
    zqExpectWholeAfterSuccesses<ZQMMDBSnapInfo>(
        {
            {"active snaps set",
             [](ZQMMDBSnapInfo& f) {
                 // Op type 3 stores snap 12 for job 77.
                 SMActiveSnapInfoMsg msg = activeSnaps(3, 12);
                 return f.activeSnapOperation(msg, 0, nullptr);
             },
             1},
            {"active snaps read",
             [](ZQMMDBSnapInfo& f) {
                 SMActiveSnapInfoMsg set = activeSnaps(3, 12);
                 // The snap is stored through a separate temporary facade, so f's holder is
                 // touched only by the read.
                 EXPECT_EQ(1, ZQMMDBSnapInfo().setActiveSnaps(set, 0, nullptr));
                 SMActiveSnapInfoMsg msg = activeSnaps(1, 0);
                 const int rc = f.activeSnapOperation(msg, 0, nullptr);
                 // The read puts the one stored snap into the message.
                 EXPECT_EQ(1u, msg.getActiveSnapInfoList().size());
                 return rc;
             },
             1},
            {"active snaps deleted",
             [](ZQMMDBSnapInfo& f) {
                 SMActiveSnapInfoMsg set = activeSnaps(3, 12);
                 EXPECT_EQ(1, ZQMMDBSnapInfo().setActiveSnaps(set, 0, nullptr));
                 // Op type 5 deletes snap 12, stored just before.
                 SMActiveSnapInfoMsg msg = activeSnaps(5, 12);
                 return f.activeSnapOperation(msg, 0, nullptr);
             },
             1},
            {"media agent statistics",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set;
                 set.setSnapOpType(4);
                 std::string xml;
                 // The XML is built first and its result ignored; the update then runs without a
                 // caller's transaction.
                 f.buildXMLStrForUpdateMAStats(7, 4, 0, xml);
                 return f.updateMAStats(7, set, nullptr);
             },
             0},
            {"volume progress",
             [](ZQMMDBSnapInfo& f) {
                 auto stat = std::make_shared<ISSnapOpStat>();
                 stat->setReqId(3);
                 // Adds volume 60 with mount volume 0.
                 stat->addVolume(60, 0);
                 std::string xml;
                 f.buildXMLStrForUpdateVolumeProgress({stat}, xml);
                 return f.updateVolumeProgress({stat}, 0, nullptr);
             },
             0},
            {"virtual machine disks detached",
             [](ZQMMDBSnapInfo& f) {
                 // Detaches archive file 11 from vm-1 under parent 5 with flags 3, which succeeds
                 // with 0.
                 SMAppAwareSnapInfo info;
                 info.setMountVMGuid("vm-1");
                 info.setParetIndexAFId(5);
                 info.addChildAFId(11);
                 info.setFlags(3);
                 return f.processDetachVMDisk(info, nullptr);
             },
             0},
        },
        db.get());
}

} // namespace
