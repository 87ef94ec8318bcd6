// The mounts due for clean-up as sets per grouping key: plain mounts and
// application-aware mounts with the GUID of the mounted virtual machine (and
// the levels of its GUID lines); both under every statement and allocation
// failing in turn.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqAllocSweep.h"
#include "support/ZqFaultSweep.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMCleanupAppAwareVolumeMounts.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr long long kAppAware = 0x20000;

class SnapUnmountListTest : public ZqDbTest {
protected:
    void exec(const std::string& sql) { db->exec(sql); }
    static std::string n(long long v) { return std::to_string(v); }

    // Engine e and control host h (of engine e).
    void array(int h, int e)
    {
        exec("INSERT OR IGNORE INTO SMSnapShotEngine (SnapShotEngineId, SnapVendorName) VALUES (" + n(e) + ", 'v')");
        exec("INSERT INTO SMControlHost (ControlHostId, SnapShotEngineId, SMArrayId) VALUES (" + n(h) + ", " + n(e) +
             ", 'a" + n(h) + "')");
    }
    void volume(int id, long long flags = 0, int archFileId = 0, int copyId = 0)
    {
        exec("INSERT INTO SMVolume (SMVolumeId, VolumeFlags, ArchFileId, CopyId, RemoteOp, RemoteOpStatus, VmHostId) "
             "VALUES (" +
             n(id) + ", " + n(flags) + ", " + n(archFileId) + ", " + n(copyId) + ", 4, 5, 6)");
    }
    void snap(int id, int host, int engine)
    {
        exec("INSERT INTO SMSnap (SMSnapId, ControlHostId, SnapShotEngineId) VALUES (" + n(id) + ", " + n(host) + ", " +
             n(engine) + ")");
    }
    void map(int id, int v, int s, int metaDataId = 0)
    {
        exec("INSERT INTO SMVolSnapMap (SMVolSnapMapId, SMVolumeId, SMSnapId, MetaDataId) VALUES (" + n(id) + ", " +
             n(v) + ", " + n(s) + ", " + n(metaDataId) + ")");
    }
    void metaData(int id, int refType, int refId)
    {
        exec("INSERT INTO SMMetaData (MetaDataId, MetaDataType, RefType, RefId, MetaData) VALUES (" + n(id) + ", 20, " +
             n(refType) + ", " + n(refId) + ", 'm')");
    }
    // Mount volume mv of volume v on host h by job j, its logical unmount
    // time in the past (due) or far ahead.
    void mount(int mv, int v, int h, int j, bool due = true, int status = 1)
    {
        exec("INSERT INTO SMMountVolume (SMMountVolumeId, SMVolumeId, MountHostId, JobId, MountStatus, "
             "LogicalUnmountTime) VALUES (" +
             n(mv) + ", " + n(v) + ", " + n(h) + ", " + n(j) + ", " + n(status) + ", " + (due ? "1000" : "4102444800") +
             ")");
    }
    void mountMap(int mv, int mapId)
    {
        exec("INSERT INTO SMMountMap (SMMountVolumeId, SMVolSnapMapId) VALUES (" + n(mv) + ", " + n(mapId) + ")");
    }

    template <class List, class Id> static std::vector<int> ids(const List& list, Id id)
    {
        std::vector<int> out;
        for (const auto& r : list)
            out.push_back(id(r));
        return out;
    }
    static std::vector<int> volumes(const SMVolSnapInfo& s)
    {
        return ids(s.volumes(), [](const SMVolumeInfo& v) { return v.getSMVolumeId(); });
    }
    static std::vector<int> maps(const SMVolSnapInfo& s)
    {
        return ids(s.volSnapMaps(), [](const SMVolSnapMapInfo& m) { return m.getSMVolSnapMapId(); });
    }
    static std::vector<int> metaDataIds(const SMVolSnapInfo& s)
    {
        return ids(s.metaData(), [](const SMMetaDataInfo& m) { return m.getMetaDataId(); });
    }
    static std::vector<int> hosts(const SMVolSnapInfo& s)
    {
        return ids(s.controlHosts(), [](const SMControlHostInfo& h) { return h.getControlHostId(); });
    }

    ZQMMDBSnapInfo facade;
};

// Groups in byte order of their keys ("10_5" before "9_5"); each set with
// its maps once, every metadata item of its volumes and snaps, the map's
// own metadata, and its engines and control hosts once; a volume two groups
// share is in both. Mounts not due, unmounted, or application-aware are not
// listed.
TEST_F(SnapUnmountListTest, OneSetPerGroupingKeyInByteOrder)
{
    array(5, 2);
    array(6, 2);
    volume(1);
    volume(2);
    volume(3, kAppAware);
    volume(4);
    snap(11, 5, 2);
    snap(12, 6, 2);
    snap(13, 5, 2);
    map(101, 1, 11, 900);
    map(102, 2, 12);
    map(103, 1, 12);
    map(104, 3, 13);
    map(105, 4, 13);
    metaData(900, 3, 101);
    metaData(901, 1, 1);
    metaData(902, 2, 11);
    mount(1, 1, 9, 5);
    mountMap(1, 101);
    mountMap(1, 103);
    mount(2, 2, 10, 5);
    mountMap(2, 102);
    mountMap(2, 103);
    mount(3, 3, 10, 5); // application-aware
    mountMap(3, 104);
    mount(4, 4, 10, 5, false); // not due
    mountMap(4, 105);
    mount(5, 4, 10, 5, true, 79); // unmounted
    mountMap(5, 105);

    facade.setErrorCode(5); // an earlier call's failure is not this one's
    std::vector<SMVolSnapInfo> list(3);
    EXPECT_EQ(0, facade.getVolSnapListForUnmount(list, nullptr)) << facade.m_errorString;
    EXPECT_EQ(0, facade.m_errorCode);
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ((std::vector<int> {102, 103}), maps(list[0]));
    EXPECT_EQ((std::vector<int> {2, 1}), volumes(list[0]));
    EXPECT_EQ((std::vector<int> {901}), metaDataIds(list[0]));
    EXPECT_EQ((std::vector<int> {6}), hosts(list[0]));
    EXPECT_EQ((std::vector<int> {101, 103}), maps(list[1]));
    EXPECT_EQ((std::vector<int> {1}), volumes(list[1]));
    EXPECT_EQ((std::vector<int> {900, 901, 902}), metaDataIds(list[1]));
    EXPECT_EQ((std::vector<int> {5, 6}), hosts(list[1]));
    EXPECT_EQ(1, list[1].numOfSnapShotEngine());
    const SMVolumeInfo& v = list[1].volumes().front();
    EXPECT_EQ(0, static_cast<int>(v.getRemoteOp()));
    EXPECT_EQ(0, static_cast<int>(v.getRemoteOpStatus()));
    EXPECT_EQ(0, v.getVmHostId());
}

// A group whose records cannot all be read is left out; the others come
// out and the result is the failed read's code. A failed procedure leaves
// the list as it was.
TEST_F(SnapUnmountListTest, AFailedGroupIsLeftOutAndAFailedProcedureChangesNothing)
{
    array(5, 2);
    volume(1);
    volume(2);
    snap(11, 5, 2);
    snap(12, 77, 2); // its control host does not exist
    map(101, 1, 11);
    map(102, 2, 12);
    mount(1, 1, 3, 1);
    mountMap(1, 101);
    mount(2, 2, 3, 2);
    mountMap(2, 102);
    mount(3, 1, 3, 3);
    mountMap(3, 101);

    std::vector<SMVolSnapInfo> list;
    const int rc = facade.getVolSnapListForUnmount(list, nullptr);
    EXPECT_NE(0, rc);
    EXPECT_EQ(facade.m_errorCode, rc);
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ((std::vector<int> {101}), maps(list[0]));
    EXPECT_EQ((std::vector<int> {101}), maps(list[1]));

    ZQMMDBSnapInfo second;
    zqArmFault("EXEC MM_SMCleanupVolumeMounts", 1, 5, "database is locked");
    EXPECT_EQ(5, second.getVolSnapListForUnmount(list, nullptr));
    EXPECT_EQ(2u, list.size());
}

// Application-aware mounts: the metadata the rows name, each volume with the
// GUID of its mounted virtual machine (empty when the link has none).
TEST_F(SnapUnmountListTest, AppAwareSetsCarryTheMountedMachineGuid)
{
    array(5, 2);
    volume(1, kAppAware, 500, 3);
    volume(2, kAppAware, 501, 3);
    volume(3); // plain: not listed here
    snap(11, 5, 2);
    snap(12, 5, 2);
    map(101, 1, 11, 900);
    map(102, 2, 12);
    map(103, 3, 12);
    metaData(900, 3, 101);
    metaData(901, 1, 1);
    metaData(902, 2, 12);
    exec("INSERT INTO ArchVSAAppAFLink (archFileId, copyId, mountVMGUID, flags) VALUES (500, 3, 'vm-guid-1', 0)");
    mount(1, 1, 4, 8);
    mountMap(1, 101);
    mountMap(1, 102);
    mount(2, 3, 4, 8);
    mountMap(2, 103);

    facade.setErrorCode(5);
    std::vector<SMVolSnapInfo> list(2);
    ASSERT_EQ(0, facade.getVolSnapListForCleanupAppAware(list, nullptr)) << facade.m_errorString;
    ASSERT_EQ(1u, list.size());
    const SMVolSnapInfo& set = list[0];
    EXPECT_EQ((std::vector<int> {101, 102}), maps(set));
    EXPECT_EQ((std::vector<int> {1, 2}), volumes(set));
    EXPECT_EQ((std::vector<int> {901, 900, 902, 0, 0}), metaDataIds(set));
    EXPECT_EQ((std::vector<int> {5, 5}), hosts(set));
    auto guid = set.metaData().end();
    std::advance(guid, -2);
    EXPECT_EQ(87, guid->getMetaDataType());
    EXPECT_EQ(1, guid->getRefType());
    EXPECT_EQ(1, guid->getRefId());
    EXPECT_EQ("vm-guid-1", guid->getMetaData());
    EXPECT_EQ(MMSM_DBOP_TRANSIENT, guid->getDbOpMode());
    ++guid;
    EXPECT_EQ(2, guid->getRefId());
    EXPECT_EQ("", guid->getMetaData());
}

// The GUID lines of the application-aware list report no error: each
// lookup and each GUID added is a routine trace (debug level 3), and a
// lookup that failed, which the list goes on past, a warning (1). None is
// written at error level, and at the default level only the warning is.
TEST_F(SnapUnmountListTest, AppAwareGuidLinesAreTracesAndAFailedLookupAWarning)
{
    array(5, 2);
    volume(1, kAppAware, 500, 3);
    snap(11, 5, 2);
    map(101, 1, 11);
    exec("INSERT INTO ArchVSAAppAFLink (archFileId, copyId, mountVMGUID, flags) VALUES (500, 3, 'vm-guid-1', 0)");
    mount(1, 1, 4, 8);
    mountMap(1, 101);

    // The level of each line of the list, by the start of its text.
    const auto guidLines = [this](const char* debugLevel, bool lookupsFail) {
        ScopedTestSettings settings;
        settings.set("DebugLevel", debugLevel);
        RecordingLogSink log;
        ZQMMDBSnapInfo traced; // takes the debug level when it is made
        std::vector<SMVolSnapInfo> list;
        if (lookupsFail)
            zqArmFault("ArchVSAAppAFLink", 0, 10, "disk I/O error (injected)");
        EXPECT_EQ(0, traced.getVolSnapListForCleanupAppAware(list, nullptr)) << traced.m_errorString;
        zqDbClearFaults();
        EXPECT_EQ(1u, list.size());
        std::vector<std::pair<std::string, int>> lines;
        for (const RecordedLogLine& line : log.lines())
            if (line.tag == "ZQMMDBSnapInfo::getVolSnapListForCleanupAppAware")
                lines.emplace_back(line.text.substr(0, line.text.find(' ')), line.level);
        return lines;
    };
    using Lines = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ((Lines {{"Retrieved", 3}, {"Adding", 3}}), guidLines("3", false));
    EXPECT_EQ((Lines {{"Retrieved", 3}, {"Failed", 1}}), guidLines("3", true));
    EXPECT_EQ((Lines {}), guidLines("1", false));
    EXPECT_EQ((Lines {{"Failed", 1}}), guidLines("1", true));
}

// Key runs as rows a real body does not give: a key that comes back keeps
// only its last run; a map twice in a run is in the set twice, with its
// control host and engine again.
TEST_F(SnapUnmountListTest, AppAwareKeyRunsReplaceEarlierRuns)
{
    array(5, 2);
    for (int v = 1; v <= 3; ++v) {
        volume(v);
        snap(10 + v, 5, 2);
        map(100 + v, v, 10 + v);
    }
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMCleanupAppAwareVolumeMounts_t*>(nullptr)),
                    "MM_SMCleanupAppAwareVolumeMounts");
    const auto mapped = [&](int mapId, int v, int s, const char* key) {
        rows.add({{"o_SMVolSnapMapId", n(mapId)},
                  {"o_SMVolumeId", n(v)},
                  {"o_SMSnapId", n(s)},
                  {"o_KeyForDel", ZqProcRows::lit(key)}});
    };
    mapped(101, 1, 11, "b");
    mapped(102, 2, 12, "a");
    mapped(103, 3, 13, "b");
    mapped(103, 3, 13, "b");
    std::vector<SMVolSnapInfo> list;
    ASSERT_EQ(0, facade.getVolSnapListForCleanupAppAware(list, nullptr)) << facade.m_errorString;
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ((std::vector<int> {102}), maps(list[0]));
    EXPECT_EQ((std::vector<int> {103, 103}), maps(list[1]));
    EXPECT_EQ((std::vector<int> {3}), volumes(list[1]));
    EXPECT_EQ((std::vector<int> {5, 5}), hosts(list[1]));
}

// The first failure ends the call with the list empty: a record that
// cannot be read, the procedure failing at its last row.
TEST_F(SnapUnmountListTest, AppAwareFailuresLeaveTheListEmpty)
{
    array(5, 2);
    volume(1, kAppAware);
    volume(2, kAppAware);
    snap(11, 5, 2);
    snap(12, 77, 2); // its control host does not exist
    map(101, 1, 11);
    map(102, 2, 12);
    mount(1, 1, 4, 8);
    mountMap(1, 101);
    mount(2, 2, 4, 9);
    mountMap(2, 102);
    std::vector<SMVolSnapInfo> list(1);
    const int rc = facade.getVolSnapListForCleanupAppAware(list, nullptr);
    EXPECT_NE(0, rc);
    EXPECT_EQ(facade.m_errorCode, rc);
    EXPECT_TRUE(list.empty());

    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMCleanupAppAwareVolumeMounts_t*>(nullptr)),
                    "MM_SMCleanupAppAwareVolumeMounts");
    rows.add({{"o_SMVolSnapMapId", "101"}, {"o_SMVolumeId", "1"}, {"o_SMSnapId", "11"}, {"o_KeyForDel", "'k'"}});
    rows.addFailingRow();
    ZQMMDBSnapInfo second;
    list.resize(1);
    EXPECT_NE(0, second.getVolSnapListForCleanupAppAware(list, nullptr));
    EXPECT_TRUE(list.empty());
    EXPECT_NE('\0', second.m_errorString[0]);
}

// Both lists read each kind of record in one statement for the whole call:
// as many statements for many mounts as for a few, with every set whole.
TEST_F(SnapUnmountListTest, StatementsPerCallDoNotGrowWithTheMounts)
{
    array(5, 2);
    int added = 0;
    const auto addMounts = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const int v = ++added;
            for (long long flags : {0LL, kAppAware}) {
                const int id = flags == 0 ? v : 1000 + v;
                volume(id, flags, 500 + id, 3);
                snap(id, 5, 2);
                map(id, id, id, 10000 + id);
                metaData(10000 + id, 3, id);
                metaData(20000 + id, 1, id);
                metaData(30000 + id, 2, id);
                mount(id, id, 4, id);
                mountMap(id, id);
                exec("INSERT INTO ArchVSAAppAFLink (archFileId, copyId, mountVMGUID, flags) VALUES (" + n(500 + id) +
                     ", 3, 'vm-" + n(id) + "', 0)");
            }
        }
    };
    struct Counted {
        unsigned long long plain, appAware;
    };
    const auto count = [&](std::size_t sets) {
        std::vector<SMVolSnapInfo> list;
        Counted c {};
        unsigned long long before = zqDbStatementCount();
        EXPECT_EQ(0, facade.getVolSnapListForUnmount(list, nullptr)) << facade.m_errorString;
        c.plain = zqDbStatementCount() - before;
        EXPECT_EQ(sets, list.size());
        for (const SMVolSnapInfo& set : list)
            EXPECT_EQ((std::vector<int> {set.volSnapMaps().front().getMetaDataId(),
                                         20000 + set.volumes().front().getSMVolumeId(),
                                         30000 + set.snaps().front().getSMSnapId()}),
                      metaDataIds(set));
        before = zqDbStatementCount();
        EXPECT_EQ(0, facade.getVolSnapListForCleanupAppAware(list, nullptr)) << facade.m_errorString;
        c.appAware = zqDbStatementCount() - before;
        EXPECT_EQ(sets, list.size());
        for (const SMVolSnapInfo& set : list)
            EXPECT_EQ("vm-" + n(set.volumes().front().getSMVolumeId()), set.metaData().back().getMetaData());
        return c;
    };
    addMounts(2);
    const Counted few = count(2);
    addMounts(10);
    const Counted many = count(12);
    EXPECT_EQ(few.plain, many.plain);
    EXPECT_EQ(few.appAware, many.appAware);
}

// Every statement, then every non-throwing allocation, of both lists failing
// in turn: the whole list, or a failure with a code and a text.
TEST_F(SnapUnmountListTest, EveryStatementOrAllocationFailingFailsTheListOrLeavesItWhole)
{
    const auto fill = [this] {
        array(5, 2);
        volume(1);
        volume(2, kAppAware, 500, 3);
        snap(11, 5, 2);
        snap(12, 5, 2);
        map(101, 1, 11, 900);
        map(102, 2, 12);
        metaData(900, 3, 101);
        metaData(901, 1, 1);
        metaData(902, 2, 12);
        exec("INSERT INTO ArchVSAAppAFLink (archFileId, copyId, mountVMGUID, flags) VALUES (500, 3, 'vm-guid', 0)");
        mount(1, 1, 4, 8);
        mountMap(1, 101);
        mount(2, 2, 4, 8);
        mountMap(2, 102);
    };
    fill();
    for (bool appAware : {false, true}) {
        SCOPED_TRACE(appAware ? "application-aware" : "plain");
        int records = 0, code = 0;
        std::string text;
        const auto read = [&] {
            ZQMMDBSnapInfo f;
            std::vector<SMVolSnapInfo> list;
            const int rc = appAware ? f.getVolSnapListForCleanupAppAware(list, nullptr)
                                    : f.getVolSnapListForUnmount(list, nullptr);
            records = 0;
            for (const SMVolSnapInfo& set : list)
                records += set.numOfVolume() + set.numOfSnap() + set.numOfControlHost() + set.numOfMetaData();
            code = f.getErrorCode();
            text = f.m_errorString;
            return rc;
        };
        int whole = -1;
        const auto check = [&](int failing, int result) {
            if (failing == 0)
                whole = records;
            if (failing == 0 || result == 0) {
                EXPECT_EQ(whole, records) << "a list that lost records answered 0";
                return;
            }
            EXPECT_NE(0, code);
            EXPECT_FALSE(text.empty());
        };
        // The clean run comes last: the runs before it are checked against
        // a clean read first (each sweep leaves a filled database).
        ASSERT_EQ(0, read()) << text;
        whole = records;
        EXPECT_GT(whole, 0);
        const int statements =
            zqSweepFaults(db, "", fill, read, [&](const ZqSweepRun& run) { check(run.failing, run.result); });
        EXPECT_GE(statements, 3);
        zqSweepAllocations(read, [&](const ZqAllocRun& run) { check(run.failing, run.result); });
    }
}

} // namespace
