// Reservations of mounted volumes of a mount job extended in one step.
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMExtendSnapMountRsrv.h"
#include "db/DBtable.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "snapmsg/SMMountRecords.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class SnapMountReservationTest : public ZqDbTest {
protected:
    // Mount job 80 made MA1 of volume 1 (reserved until 8600) and MA2 of
    // volume 2 (no reservation time).
    void SetUp() override
    {
        ZqDbTest::SetUp();
        SMVolumeDB volumes(*ZQSnapInfoAccess::debug(facade));
        for (int i = 0; i < 2; ++i) {
            SMMountVolume_t mv;
            mv.SMVolumeId = i + 1;
            mv.JobId = 80;
            mv.TestEnvReservationTime = i == 0 ? 8600 : 0;
            ASSERT_EQ(0, volumes.addMountVolume(mv, mounts[i], nullptr));
        }
    }

    static ISVolMountRsrvInfo entry(long long jobId, int minutes, int volumeId, int mountVolumeId)
    {
        ISVolMountRsrvInfo r;
        r.setMountJobId(jobId);
        r.setExpiryIntervalTime(minutes);
        r.setVolumeId(volumeId);
        r.setMountVolumeId(mountVolumeId);
        return r;
    }

    long long reservedUntil(int i)
    {
        return db->queryInt("SELECT TestEnvReservationTime FROM SMMountVolume WHERE SMMountVolumeId = " + n(mounts[i]));
    }

    ZQMMDBSnapInfo facade;
    int mounts[2] = {0, 0};
};

TEST_F(SnapMountReservationTest, ReservationsOfTheJobsMountsMoveLater)
{
    // Only the first record's job and interval reach the request.
    const std::vector<ISVolMountRsrvInfo> list {entry(80, 30, 1, mounts[0]), entry(81, 99, 2, mounts[1])};
    std::string xml = "kept:";
    EXPECT_EQ(0, facade.buildExtendSnapVolumeMountListXMLString(list, xml, 0));
    EXPECT_EQ("kept:<ISVolMountRsrvList MountJobId=\"80\" ExpiryIntervalTime=\"30\" ><VolToExtend SMVolumeId=\"1\" "
              "MountVolumeId=\"" +
                  n(mounts[0]) + "\" /><VolToExtend SMVolumeId=\"2\" MountVolumeId=\"" + n(mounts[1]) +
                  "\" /></ISVolMountRsrvList>",
              xml);

    // On a transaction of its own, under the lock with the lock flag.
    ZQMMDBSnapInfo locked(nullptr, true);
    ASSERT_EQ(0, locked.extendSnapVolumeMountList(list, 0, nullptr)) << locked.m_errorString;
    EXPECT_EQ(8600 + 30 * 60, reservedUntil(0));
    EXPECT_EQ(0, reservedUntil(1)); // no reservation time: nothing to move
    ASSERT_EQ(0, locked.extendSnapVolumeMountList(list, 0, nullptr)) << locked.m_errorString;
    EXPECT_EQ(8600 + 60 * 60, reservedUntil(0));

    // On the caller's transaction, which stays open and uncommitted.
    DBtran tran(false);
    ASSERT_EQ(0, tran.startTran());
    ASSERT_EQ(0, facade.extendSnapVolumeMountList({entry(80, 10, 1, mounts[0])}, 0, &tran)) << facade.m_errorString;
    EXPECT_TRUE(tran.isStarted());
    ASSERT_EQ(0, tran.rollbackTran());
    EXPECT_EQ(8600 + 60 * 60, reservedUntil(0));
}

TEST_F(SnapMountReservationTest, RefusalsAndFailuresChangeNothing)
{
    RecordingLogSink log;
    // A mount volume the job did not make of that volume.
    EXPECT_EQ(103,
              facade.extendSnapVolumeMountList({entry(80, 30, 1, mounts[0]), entry(80, 30, 1, mounts[1])}, 0, nullptr));
    EXPECT_EQ(103, facade.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "is not a mount of the named volume by job 80"));
    EXPECT_TRUE(log.contains("Failed to extend mount reservation with error [103:"));
    EXPECT_EQ(8600, reservedUntil(0));
    facade.resetError();

    EXPECT_EQ(103, facade.extendSnapVolumeMountList({entry(80, -5, 1, mounts[0])}, 0, nullptr));
    EXPECT_EQ(8600, reservedUntil(0));
    facade.resetError();

    EXPECT_EQ(103, facade.extendSnapVolumeMountList({}, 0, nullptr));
    EXPECT_STRNE("", facade.m_errorString);
    facade.resetError();

    // No answer at all: 100, and the own transaction is rolled back (the
    // procedure's write before its rows would not stay).
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMExtendSnapMountRsrv_t*>(nullptr)), "MM_SMExtendSnapMountRsrv");
    db->installRoutine("MM_SMExtendSnapMountRsrv",
                       "UPDATE SMMountVolume SET TestEnvReservationTime = 1 WHERE SMMountVolumeId = " + n(mounts[0]) +
                           ";\n" + db->routineBody("MM_SMExtendSnapMountRsrv"));
    EXPECT_EQ(100, facade.extendSnapVolumeMountList({entry(80, 30, 1, mounts[0])}, 0, nullptr));
    EXPECT_EQ(100, facade.getErrorCode());
    EXPECT_EQ(8600, reservedUntil(0));
}

} // namespace
