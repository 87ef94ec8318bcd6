// Conversions between snapshot rows and records: the metadata envelope, the
// prune rule, 64-bit times and flags, texts cut to their fields, history
// rows, control hosts and engines with their flag traces.
#include "support/RecordingSink.h"
#include "support/TestSettings.h"

#include "Db/Platform/SMControlHost.h"
#include "Db/Platform/SMMetaData.h"
#include "Db/Platform/SMMetaDataDeleted.h"
#include "Db/Platform/SMSnap.h"
#include "Db/Platform/SMSnapDeleted.h"
#include "Db/Platform/SMVolSnapMap.h"
#include "Db/Platform/SMVolSnapMapDeleted.h"
#include "Db/Platform/SMVolume.h"
#include "Db/Platform/SMVolumeDeleted.h"
#include "Db/Tbl/SMSnapShotEngine.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// No database is used: every test here converts in memory between records and row structs.
class SnapConversionTest : public ::testing::Test {
protected:
    ZQMMDBSnapInfo facade;
};

TEST_F(SnapConversionTest, MetaDataEnvelope)
{
    // 48 characters: a 16-character opening tag, 9 for the CDATA start, the 3 of abc, 3 for the
    // CDATA end and a 17-character closing tag.
    const std::string longForm = "<SMMetaDataInfo><![CDATA[abc]]></SMMetaDataInfo>";
    struct Case {
        std::string text, stored, readBack;
    } cases[] = {
        {"abc", longForm, "abc"},
        {"<x a='1'/>", "<x a='1'/>", "<x a='1'/>"},
        {"ends with>", "ends with>", "ends with>"},
        {"<SMMetaDataInfo>abc</SMMetaDataInfo>", "<SMMetaDataInfo>abc</SMMetaDataInfo>", "abc"},
        {"a]]>b", "<SMMetaDataInfo><![CDATA[a]]>b]]></SMMetaDataInfo>", "a]]>b"},
        {"", "", ""},
    };
    // Plain text gets the full envelope, and the two texts ending in '>' are stored unchanged. A
    // text already in the envelope is stored unchanged and unwrapped on reading. "a]]>b" is
    // wrapped whole and read back whole. An empty text leaves MetaData null and reads back empty.
    for (const Case& c : cases) {
        SMMetaDataInfo record;
        record.setMetaData(c.text);
        SMMetaData_t row;
        ASSERT_EQ(0, facade.copyXDRInfoToDB(row, record));
        // An empty expected stored form stands for a null MetaData pointer.
        if (c.stored.empty())
            EXPECT_EQ(nullptr, row.MetaData);
        else
            EXPECT_EQ(c.stored, row.MetaData);
        SMMetaDataInfo back;
        facade.copyDBToXDRInfo(back, row);
        EXPECT_EQ(c.readBack, back.getMetaData()) << c.text;
    }
    EXPECT_EQ(48u, longForm.size());

    // Stored texts are unwrapped by count, and never beyond their bounds.
    struct Stored {
        const char* stored;
        std::string read;
    } stored[] = {
        {"<SMMetaDataInfo>abc12345678901234567", "abc"},
        {"<SMMetaDataInfo>short", "short"},
        {"<SMMetaDataInfo><![CDATA[tiny]]>", "tiny]]>"},
    };
    // The first text, 36 characters, loses its 16-character opening tag and its last 17
    // characters, whatever they are. The two shorter ones lose only their first 16 or 25
    // characters and keep their tails.
    for (const Stored& s : stored) {
        SMMetaData_t row;
        // The row's MetaData is a raw char buffer, so the text is copied into one sized with room
        // for the terminator.
        row.MetaData = new char[std::strlen(s.stored) + 1];
        std::strcpy(row.MetaData, s.stored);
        SMMetaDataInfo back;
        facade.copyDBToXDRInfo(back, row);
        EXPECT_EQ(s.read, back.getMetaData()) << s.stored;
    }
}

TEST_F(SnapConversionTest, MetaDataFieldsAndTheRowsOldTextReleased)
{
    SMMetaDataInfo record;
    record.setMetaDataId(4);
    record.setMetaDataType(6);
    record.setRefType(1);
    record.setRefId(9);
    record.setPruneFlags(2);
    record.setMetaData("first");
    record.setReserveField1(11);
    record.setReserveField2(12);
    record.setReserveField3(13);
    record.setReserveFieldStr(std::string(1100, 'r'));
    SMMetaData_t row;
    ASSERT_EQ(0, facade.copyXDRInfoToDB(row, record));
    record.setMetaData("second");
    ASSERT_EQ(0, facade.copyXDRInfoToDB(row, record)); // the first text is released (leak check)
    // The 1100-character reserve text is cut to 1020 characters.
    EXPECT_EQ(1020u, std::strlen(row.ReserveFieldStr));

    SMMetaDataInfo back;
    back.setReserveField3(5);
    back.setReserveField4(6);
    back.setDbOpMode(MMSM_DBOP_ADD);
    // The read sets ReserveField3 and ReserveField4 to 0 even though back held 5 and 6, and the 13
    // written to ReserveField3 does not return.
    facade.copyDBToXDRInfo(back, row);
    EXPECT_EQ(4, back.getMetaDataId());
    EXPECT_EQ(6, back.getMetaDataType());
    EXPECT_EQ(9, back.getRefId());
    EXPECT_EQ(2, back.getPruneFlags());
    EXPECT_EQ("second", back.getMetaData());
    EXPECT_EQ(11, back.getReserveField1());
    EXPECT_EQ(0, back.getReserveField3());
    EXPECT_EQ(0, back.getReserveField4());
    EXPECT_EQ(MMSM_DBOP_ADD, back.getDbOpMode()); // not a row field

    SMMetaDataDeleted_t history;
    history.PruneFlags = 7;
    history.MetaDataId = 8;
    SMMetaDataInfo fromHistory;
    fromHistory.setPruneFlags(3);
    // Converting a history row reads MetaDataId but leaves PruneFlags as the record had them.
    facade.copyDBToXDRInfo(fromHistory, history);
    EXPECT_EQ(8, fromHistory.getMetaDataId());
    EXPECT_EQ(3, fromHistory.getPruneFlags()); // not read from a history row
}

TEST_F(SnapConversionTest, VolumePruneRule)
{
    struct Case {
        int stored, record, written;
    } cases[] = {{5, 3, 5}, {7, 3, 3}, {3, 5, 5}, {0, 4, 4}, {0, -1, 0}, {2, 2, 2}};
    for (const Case& c : cases) {
        SMVolume_t row;
        row.PruneFlags = c.stored;
        SMVolumeInfo record;
        record.setPruneFlags(c.record);
        facade.copyXDRInfoToDB(row, record);
        EXPECT_EQ(c.written, row.PruneFlags) << c.stored << " / " << c.record;
    }
}

TEST_F(SnapConversionTest, VolumeTimesFlagsAndTexts)
{
    SMVolumeInfo record;
    record.setSMVolumeId(3);
    record.setCreationTime(-1);
    record.setVolumeFlagsEx(0x500000001LL);
    record.setRecoveryPointId(-2);
    record.setRemoteOp(static_cast<MMSMRemoteOpType>(4));
    record.setSourcePath(std::string(5000, 'p'));
    record.setShadowCopyId(std::string(200, 's'));
    record.setMasterJobId(77);
    record.setMountVolumeId(55); // carried by the record only
    SMVolume_t row;
    facade.copyXDRInfoToDB(row, record);
    // Times and flags keep all 64 bits on a volume row, negative values included.
    EXPECT_EQ(-1LL, row.CreationTime);
    EXPECT_EQ(-2LL, row.RecoveryPointId);
    EXPECT_EQ(0x500000001LL, row.VolumeFlags);
    EXPECT_EQ(4, row.RemoteOp);
    // Texts are cut to their fields: 5000 path characters to 4096, and 200 shadow copy characters
    // to 160.
    EXPECT_EQ(4096u, std::strlen(row.SourcePath));
    EXPECT_EQ(160u, std::strlen(row.ShadowCopyId));

    row.MountStatusUpdateTime = 0x100000005LL;
    SMVolumeInfo back;
    back.setMountVolumeId(55);
    facade.copyDBToXDRInfo(back, row);
    // MountStatusUpdateTime comes back as its low 32 bits, so 0x100000005 reads as 5.
    EXPECT_EQ(5, back.getMountStatusUpdateTime());
    EXPECT_EQ(-1, back.getCreationTime());
    EXPECT_EQ(0x500000001LL, back.getVolumeFlagsEx());
    EXPECT_EQ(77, back.getMasterJobId());
    EXPECT_EQ(std::string(4096, 'p'), back.getSourcePath());
    // MountVolumeId has no row field, so back keeps the 55 it held.
    EXPECT_EQ(55, back.getMountVolumeId());

    SMVolumeDeleted_t history;
    history.VolumeFlags = 0x500000001LL;
    history.MasterJobId = 9;
    SMVolumeInfo fromHistory;
    fromHistory.setMasterJobId(1);
    facade.copyDBToXDRInfo(fromHistory, history);
    EXPECT_EQ(1LL, fromHistory.getVolumeFlagsEx()); // low 32 bits only
    EXPECT_EQ(1, fromHistory.getMasterJobId());     // not read from a history row
}

TEST_F(SnapConversionTest, SnapsAndMaps)
{
    SMSnapInfo record;
    record.setSMSnapId(-3);
    record.setSnapFlagsEx(0x200000004LL);
    record.setRetryCount(-5);
    record.setUsedSpaceBytes(1LL << 40);
    record.setArrayVolumeId(6);
    SMSnap_t row;
    facade.copyXDRInfoToDB(row, record);
    // RetryCount stays negative on the row.
    EXPECT_EQ(-5LL, row.RetryCount);
    SMSnapInfo back;
    facade.copyDBToXDRInfo(back, row);
    EXPECT_EQ(0x200000004LL, back.getSnapFlagsEx());
    EXPECT_EQ(1LL << 40, back.getUsedSpaceBytes());
    EXPECT_EQ(6, back.getArrayVolumeId());

    SMSnapDeleted_t history;
    history.SnapFlags = 0x200000004LL;
    history.ArrayVolumeId = 8;
    SMSnapInfo fromHistory;
    facade.copyDBToXDRInfo(fromHistory, history);
    // A snap history row gives only the low 32 bits of its flags, so 0x200000004 reads as 4, and
    // it reads ArrayVolumeId as 0, not 8.
    EXPECT_EQ(4LL, fromHistory.getSnapFlagsEx());
    EXPECT_EQ(0, fromHistory.getArrayVolumeId());

    SMVolSnapMapInfo map;
    map.setSMVolSnapMapId(1);
    map.setSMVolumeId(2);
    map.setSMSnapId(3);
    map.setMetaDataId(4);
    map.setGroupId(5);
    SMVolSnapMap_t mapRow;
    facade.copyXDRInfoToDB(mapRow, map);
    SMVolSnapMapInfo mapBack;
    facade.copyDBToXDRInfo(mapBack, mapRow);
    EXPECT_EQ(4, mapBack.getMetaDataId());
    EXPECT_EQ(5, mapBack.getGroupId());
    SMVolSnapMapDeleted_t mapHistory;
    mapHistory.GroupId = 9;
    // Reading a map history row keeps the GroupId 5 from before.
    facade.copyDBToXDRInfo(mapBack, mapHistory);
    EXPECT_EQ(5, mapBack.getGroupId()); // not read from a history row
}

TEST_F(SnapConversionTest, ControlHostsAndEnginesWithTheirFlagTraces)
{
    ScopedTestSettings settings;
    // Debug level 8 makes the conversions below write the trace lines that the log checks rely on.
    settings.set("DebugLevel", "8");
    RecordingLogSink log;
    ZQMMDBSnapInfo tracing;

    SMControlHostInfo host;
    host.setControlHostId(4);
    host.setSMHostPassword(std::string(9000, 'w'));
    host.setSnapVendorName(std::string(600, 'v'));
    host.setSMHostFlags(0x28);
    SMControlHost_t hostRow;
    tracing.copyXDRInfoToDB(hostRow, host);
    // The 9000-character password is cut to 8192 and the 600-character vendor name to 512. The
    // trace shows flags 0x28 as 40.
    EXPECT_EQ(8192u, std::strlen(hostRow.SMHostPassword));
    EXPECT_EQ(512u, std::strlen(hostRow.SnapVendorName));
    EXPECT_TRUE(
        log.contains("Converted to db : SMControlHostInfo {SMHostFlags[40]} > SMControlHost_t {SMHostFlags[40]}"));
    SMControlHostInfo hostBack;
    hostBack.setMountHostId(12);
    hostBack.setReserveField3(1);
    // MountHostId keeps its 12 across the read, while ReserveField3 is reset to 0.
    tracing.copyDBToXDRInfo(hostBack, hostRow);
    EXPECT_EQ(std::string(8192, 'w'), hostBack.getSMHostPassword());
    EXPECT_EQ(12, hostBack.getMountHostId());
    EXPECT_EQ(0, hostBack.getReserveField3());
    EXPECT_TRUE(log.contains("Converted from db : SMControlHost_t {SMHostFlags[40]}"));
    // The traces list flags only, so no run of the password's characters appears in the log.
    EXPECT_FALSE(log.contains("wwww")); // the password never reaches a line

    SMSnapShotEngine_t engineRow;
    engineRow.SnapShotEngineFlags = (1LL << 32) | 1;
    engineRow.Capabilities = (1LL << 40) | 0x10000;
    SMSnapShotEngineInfo engine;
    // Engine flags of 2^32 + 1 read back as 1, their low 32 bits. Capabilities, 2^40 + 0x10000 =
    // 1099511693312, keeps all 64 bits. The trace prints the row's flags as 4294967297.
    tracing.copyDBToXDRInfo(engine, engineRow);
    EXPECT_EQ(1, engine.getSnapShotEngineFlags());
    EXPECT_EQ((1LL << 40) | 0x10000, engine.getCapabilities());
    EXPECT_TRUE(
        log.contains("Converted from db : SMSnapShotEngine_t {Capabilities[1099511693312],SnapShotEngineFlags["
                     "4294967297]} > SMSnapShotEngineInfo {Capabilities[1099511693312], SnapShotEngineFlags[1]}"));

    struct Case {
        int flags;
        long long stored;
    } cases[] = {{-1, -1LL}, {5, 5LL}};
    // Written back, flags -1 stay -1 on the row and 5 stays 5. Capabilities is written whole, and
    // the 5000-character path is cut to 4096.
    for (const Case& c : cases) {
        engine.setSnapShotEngineFlags(c.flags);
        engine.setSnapEngineExePath(std::string(5000, 'e'));
        SMSnapShotEngine_t written;
        tracing.copyXDRInfoToDB(written, engine);
        EXPECT_EQ(c.stored, written.SnapShotEngineFlags);
        EXPECT_EQ((1LL << 40) | 0x10000, written.Capabilities);
        EXPECT_EQ(4096u, std::strlen(written.SnapEngineExePath));
    }
    EXPECT_TRUE(log.contains("Converted to db : SMSnapShotEngineInfo {Capabilities[1099511693312], "
                             "SnapShotEngineFlags[-1]} > SMSnapShotEngine_t {Capabilities[1099511693312],"
                             "SnapShotEngineFlags[-1]}"));
}

} // namespace
