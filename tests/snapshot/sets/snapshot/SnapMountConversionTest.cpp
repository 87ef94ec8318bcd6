// Conversions between the mount rows (mount volume, mount snap, mount map)
// and the volume, snap and map records.
#include "Db/Platform/SMMountMap.h"
#include "Db/Platform/SMMountSnap.h"
#include "Db/Platform/SMMountVolume.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SnapMountConversion, MountVolumeRowsBuiltCopiedAndReadBack)
{
    ZQMMDBSnapInfo facade;
    SMVolumeInfo volume;
    volume.setSMVolumeId(12);
    volume.setMountHostId(7);
    volume.setVolumeFlagsEx(0x100000040LL);
    volume.setMountPath("/mnt/a");
    volume.setMountOptions("ro");
    volume.setMountGUID("guid");
    volume.setDevMode(3);

    SMMountVolume_t built;
    facade.createMountVolumeDbFromVolumeInfo(volume, 80, 1000, 5000, built);
    EXPECT_EQ(12, built.SMVolumeId);
    EXPECT_EQ(80, built.JobId);
    EXPECT_EQ(0x100000040LL, built.VolumeFlagsEx);
    EXPECT_EQ(1000, built.CreationTime);
    EXPECT_EQ(5000, built.TestEnvReservationTime);
    EXPECT_STREQ("/mnt/a", built.MountPath);
    EXPECT_STREQ("", built.MountGUID);
    EXPECT_STREQ("ro", built.MountOptions) << "no VSA mount mode: the mount options";
    volume.setVSAMountMode("vsa-mode");
    facade.createMountVolumeDbFromVolumeInfo(volume, 80, 1000, 5000, built);
    EXPECT_STREQ("vsa-mode", built.MountOptions);

    // Into an existing row: the status time is stamped every time; a
    // reservation time clears the logical unmount time, none keeps the
    // stored reservation.
    SMMountVolume_t row;
    row.TestEnvReservationTime = 777;
    volume.setLogicalUnmountTime(55);
    facade.copyMountVolumeInfoFromXDRToDb(volume, row);
    EXPECT_GT(row.MountStatusUpdateTime, 0);
    EXPECT_EQ(777, row.TestEnvReservationTime);
    EXPECT_EQ(55, row.LogicalUnmountTime);
    volume.setTestEnvReservationTime(900);
    facade.copyMountVolumeInfoFromXDRToDb(volume, row);
    EXPECT_EQ(900, row.TestEnvReservationTime);
    EXPECT_EQ(0, row.LogicalUnmountTime);
    EXPECT_STREQ("guid", row.MountGUID);

    // Back into a record: the volume id stays, the mount volume id goes to
    // reserve field 3, times beyond 32 bits come back as their low bits.
    row.SMMountVolumeId = 40;
    row.CreationTime = 0x100000005LL;
    SMVolumeInfo back;
    back.setSMVolumeId(12);
    facade.copyMountVolumeInfoFromDbToXDR(row, back);
    EXPECT_EQ(12, back.getSMVolumeId());
    EXPECT_EQ(40, back.getReserveField3());
    EXPECT_EQ(5, back.getCreationTime());
    EXPECT_EQ("/mnt/a", back.getMountPath());
    EXPECT_EQ("vsa-mode", back.getMountOptions());

    // A text longer than the row's field is cut, never overrun.
    volume.setMountPath(std::string(5000, 'p'));
    facade.copyMountVolumeInfoFromXDRToDb(volume, row);
    EXPECT_EQ(4095u, std::string(row.MountPath).size());
}

TEST(SnapMountConversion, MountSnapFlagsAndStatusTime)
{
    ZQMMDBSnapInfo facade;
    struct Case {
        long long flagsEx;
    } cases[] = {{0x100000000LL}, {0x80000001LL}, {0x180000002LL}, {0}};
    for (const Case& c : cases) {
        SMSnapInfo snap;
        snap.setSMSnapId(7);
        snap.setSnapFlagsEx(c.flagsEx);
        SMMountSnap_t row;
        facade.createMountSnapDbFromSnapInfo(snap, 80, 1000, row);
        EXPECT_EQ(80, row.ReserveField4);
        SMSnapInfo back;
        facade.copyMountSnapInfoFromDbToXDR(row, back);
        // Bit 31 set does not spread into the high word.
        EXPECT_EQ(c.flagsEx, back.getSnapFlagsEx()) << std::hex << c.flagsEx;
    }
    SMSnapInfo snap;
    snap.setSnapFlagsEx(0x100000000LL);
    SMMountSnap_t row;
    facade.createMountSnapDbFromSnapInfo(snap, 80, 1000, row);
    EXPECT_EQ(2, row.SnapFlagsEx);
    row.SMMountSnapId = 55;
    row.SnapStatusUpdateTime = 10;
    snap.setSnapStatus(0);
    facade.copyMountSnapInfoFromXDRToDb(snap, row);
    EXPECT_EQ(10, row.SnapStatusUpdateTime) << "unchanged status: no stamp";
    snap.setSnapStatus(4);
    facade.copyMountSnapInfoFromXDRToDb(snap, row);
    EXPECT_EQ(4, row.SnapStatus);
    EXPECT_GT(row.SnapStatusUpdateTime, 10);
    SMSnapInfo back;
    back.setDeviceEntryType(9);
    facade.copyMountSnapInfoFromDbToXDR(row, back);
    EXPECT_EQ(55, back.getRetryCount());
    EXPECT_EQ(0, back.getDeviceEntryType());
}

TEST(SnapMountConversion, MountMapTakesTheMountIdsOfItsVolumeAndSnap)
{
    ZQMMDBSnapInfo facade;
    SMVolSnapMapInfo map;
    map.setSMVolSnapMapId(3);
    map.setSMVolumeId(12);
    map.setSMSnapId(7);
    map.setMetaDataId(9);
    std::map<int, int> volumes {{12, 40}};
    std::map<int, int> snaps {{8, 56}};
    SMMountMap_t row;
    facade.createMountMapDbFromMapInfo(map, 80, volumes, snaps, row);
    EXPECT_EQ(3, row.SMVolSnapMapId);
    EXPECT_EQ(40, row.SMMountVolumeId);
    EXPECT_EQ(0, row.SMMountSnapId) << "snap 7 has no mount snap";
    EXPECT_EQ(9, row.MetaDataId);
    EXPECT_EQ(80, row.JobId);
    EXPECT_EQ(1u, snaps.size());
}

} // namespace
