// Array-side records and their rows: snap-to-snap relations, arrays,
// storage pools, array volumes and LUNs, both ways.
#include "Db/Platform/SMArray.h"
#include "Db/Platform/SMArrayVolume.h"
#include "Db/Platform/SMLUN.h"
#include "Db/Platform/SMSnapToSnap.h"
#include "Db/Platform/SMStoragePool.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// Round-trips platform records through the facade's copyXDRInfoToDB and copyDBToXDRInfo overloads,
// each pairing an Info record with its fixed-size _t row. The snap-to-snap test shows texts cut to
// fit their field and reserve fields 1, 3 and 4 read back as 0 while field 2 survives. The other
// tests compare dump() output before and after a round trip, check that a new row starts zeroed
// and that a row without properties leaves the record's properties alone, and show that Info
// handles copy their data. kBig makes a narrowing of the space counts show in the dumps.
constexpr std::int64_t kBig = 5000000000LL; // above 2^32

TEST(SnapArrayConvert, SnapToSnapKeepsWhatFitsAndClearsReserveFieldsOneThreeFour)
{
    ZQMMDBSnapInfo facade;
    SMSnapToSnapInfo record;
    record.setSnapToSnapId(4);
    record.setSrcCtrlHostId(11);
    record.setTgtCtrlHostId(12);
    record.setCopyId(5);
    record.setCopyType(2);
    // The source path of 4096 characters comes back whole; the 4097-character target comes back as
    // 4096.
    record.setSrcPath(std::string(4096, 's'));
    record.setTgtPath(std::string(4097, 't'));
    record.setReserveField1(7);
    record.setReserveField2(8);
    record.setReserveField3(9);
    record.setReserveField4(10);
    // 1021 characters are written, and 1020 come back.
    record.setReserveFieldStr(std::string(1021, 'r'));

    auto row = std::make_unique<SMSnapToSnap_t>();
    EXPECT_EQ(0, facade.copyXDRInfoToDB(*row, record));
    SMSnapToSnapInfo back;
    // Presetting -1 shows that the read writes 0 into these fields rather than leaving them alone.
    back.setReserveField1(-1);
    back.setReserveField3(-1);
    back.setReserveField4(-1);
    facade.copyDBToXDRInfo(back, *row);
    EXPECT_EQ(4, back.getSnapToSnapId());
    EXPECT_EQ(11, back.getSrcCtrlHostId());
    EXPECT_EQ(12, back.getTgtCtrlHostId());
    EXPECT_EQ(5, back.getCopyId());
    EXPECT_EQ(2, back.getCopyType());
    EXPECT_EQ(std::string(4096, 's'), back.getSrcPath());
    EXPECT_EQ(std::string(4096, 't'), back.getTgtPath());
    EXPECT_EQ(std::string(1020, 'r'), back.getReserveFieldStr());
    EXPECT_EQ(8, back.getReserveField2());
    EXPECT_EQ(0, back.getReserveField1());
    EXPECT_EQ(0, back.getReserveField3());
    EXPECT_EQ(0, back.getReserveField4());

    // A shorter text leaves no trace of a longer one before it.
    record.setSrcPath("/short");
    EXPECT_EQ(0, facade.copyXDRInfoToDB(*row, record));
    facade.copyDBToXDRInfo(back, *row);
    EXPECT_EQ("/short", back.getSrcPath());

    // A row whose bytes are not zero (reused, or as the allocator had it):
    // every text written into it is terminated within its field.
    std::memset(static_cast<void*>(row.get()), 'x', sizeof *row);
    EXPECT_EQ(0, facade.copyXDRInfoToDB(*row, record));
    facade.copyDBToXDRInfo(back, *row);
    EXPECT_EQ(std::string(1020, 'r'), back.getReserveFieldStr());
    EXPECT_EQ("/short", back.getSrcPath());
    EXPECT_EQ(std::string(4096, 't'), back.getTgtPath());
}

TEST(SnapArrayConvert, ANewRowHasEveryByteZero)
{
    // Built where every byte was set: the constructor leaves none of them.
    alignas(SMSnapToSnap_t) unsigned char storage[sizeof(SMSnapToSnap_t)];
    std::memset(storage, 0xA5, sizeof storage);
    // Placement new constructs the row over the 0xA5 bytes, so any byte the constructor does not
    // clear would still be non-zero.
    SMSnapToSnap_t* row = new (storage) SMSnapToSnap_t;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(row);
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < sizeof *row; ++i)
        nonZero += bytes[i] != 0;
    EXPECT_EQ(0u, nonZero);
    // Storage from placement new is not deleted, so the destructor is called by hand.
    row->~SMSnapToSnap_t();
}

TEST(SnapArrayConvert, StorageRecordsRoundTripTheirFields)
{
    ZQMMDBSnapInfo facade;
    SMArrayInfo array;
    array.setId(3);
    array.setClientId(30);
    array.setArrayName("array-a");
    array.setSoftState(1);
    array.setIsEnabled(1);
    array.setBrokenCode(4);
    array.setFlags(0x40);
    array.setTotalSpaceMB(kBig);
    array.setFreeSpaceMB(kBig - 1);
    array.setLoginName("admin");
    array.setLoginPassword("s3cret");
    array.setSerialNumber("SN1");
    array.setProductModel("M9");
    array.setAdminConsole("https://a");
    // Properties longer than the other texts, so their length is checked by the dump comparison.
    array.setProperties(std::string(9000, 'p'));
    array.setOrigCCId(2);
    array.setGUID("g-1");
    array.setReservedField4(44);
    array.setReservedFieldStr("rs");
    auto arrayRow = std::make_unique<SMArray_t>();
    ASSERT_EQ(0, facade.copyXDRInfoToDB(*arrayRow, array));
    SMArrayInfo arrayBack;
    facade.copyDBToXDRInfo(arrayBack, *arrayRow);
    std::string a, b;
    array.dump(a);
    arrayBack.dump(b);
    EXPECT_EQ(a, b);
    EXPECT_STREQ("s3cret", arrayBack.getLoginPassword());
    // The password comes back through its getter but is absent from the dump text.
    EXPECT_EQ(std::string::npos, b.find("s3cret"));
    EXPECT_NE(std::string::npos, b.find("TotalSpaceMB[5000000000]"));

    SMStoragePoolInfo pool;
    pool.setId(5);
    pool.setUsedSpaceMB(kBig);
    pool.setType(3);
    pool.setName("pool");
    pool.setUniqueId("u5");
    auto poolRow = std::make_unique<SMStoragePool_t>();
    ASSERT_EQ(0, facade.copyXDRInfoToDB(*poolRow, pool));
    SMStoragePoolInfo poolBack;
    facade.copyDBToXDRInfo(poolBack, *poolRow);
    pool.dump(a);
    poolBack.dump(b);
    EXPECT_EQ(a, b);

    SMArrayVolumeInfo volume;
    volume.setId(6);
    volume.setStoragePoolId(5);
    volume.setFreeSpaceMB(kBig);
    volume.setPath("/vol/6");
    auto volumeRow = std::make_unique<SMArrayVolume_t>();
    ASSERT_EQ(0, facade.copyXDRInfoToDB(*volumeRow, volume));
    SMArrayVolumeInfo volumeBack;
    facade.copyDBToXDRInfo(volumeBack, *volumeRow);
    volume.dump(a);
    volumeBack.dump(b);
    EXPECT_EQ(a, b);

    SMLUNInfo lun;
    lun.setId(7);
    lun.setArrayVolumeId(6);
    // 5000000000 MB times 1024 gives 5120000000000 bytes, also beyond 32 bits.
    lun.setTotalSpaceBytes(kBig * 1024);
    lun.setType(2);
    lun.setDescription("lun seven");
    auto lunRow = std::make_unique<SMLUN_t>();
    ASSERT_EQ(0, facade.copyXDRInfoToDB(*lunRow, lun));
    SMLUNInfo lunBack;
    facade.copyDBToXDRInfo(lunBack, *lunRow);
    lun.dump(a);
    lunBack.dump(b);
    EXPECT_EQ(a, b);
}

TEST(SnapArrayConvert, ARowWithoutPropertiesLeavesTheRecordsAlone)
{
    ZQMMDBSnapInfo facade;
    auto row = std::make_unique<SMLUN_t>();
    // Only Id is set; the zeroed row holds no properties, and the record keeps "kept".
    row->Id = 9;
    SMLUNInfo lun;
    lun.setProperties("kept");
    facade.copyDBToXDRInfo(lun, *row);
    EXPECT_EQ(9, lun.getId());
    EXPECT_EQ("kept", lun.getProperties());
}

TEST(SnapArrayConvert, HandlesShowAndChangeTheirDataObject)
{
    SMArrayVolumeInfo volume;
    volume.setName("first");
    EXPECT_EQ("first", volume.getData().getName());
    volume.getData().setTotalSpaceMB(kBig);
    EXPECT_EQ(kBig, volume.getTotalSpaceMB());

    // Copying gives an independent record: renaming the copy leaves the original, and assignment
    // then brings the copy's name back.
    SMArrayVolumeInfo copy = volume;
    copy.setName("second");
    EXPECT_EQ("first", volume.getName());
    EXPECT_EQ("second", copy.getName());
    volume = copy;
    EXPECT_EQ("second", volume.getData().getName());
    // reset() empties the name and sets the space count back to 0.
    volume.reset();
    EXPECT_EQ("", volume.getName());
    EXPECT_EQ(0, volume.getTotalSpaceMB());
}

} // namespace
