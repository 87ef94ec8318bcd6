// The volumes a host is to delete: grouped into sets per control host and
// engine (engine 3 gathered across arrays by copy and job), or all in one set;
// both under every statement and allocation failing in turn.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/ZqAllocSweep.h"
#include "support/ZqFaultSweep.h"
#include "support/ZqTestDb.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace {

constexpr int kHost = 7;

class SnapDeleteListTest : public ZqDbTest {
protected:
    void engine(int id)
    {
        db->exec("INSERT INTO SMSnapShotEngine (SnapShotEngineId, SnapVendorName) VALUES (" + std::to_string(id) +
                 ", 'vendor" + std::to_string(id) + "')");
    }
    void host(int id, int engineId)
    {
        db->exec("INSERT INTO SMControlHost (ControlHostId, SnapShotEngineId, SMArrayId) VALUES (" +
                 std::to_string(id) + ", " + std::to_string(engineId) + ", 'array" + std::to_string(id) + "')");
    }
    void volume(int id, int copyId, int jobId, int mountHost = kHost, int pruneFlags = 1)
    {
        db->exec("INSERT INTO SMVolume (SMVolumeId, MountHostId, PruneFlags, CopyId, JobId) VALUES (" +
                 std::to_string(id) + ", " + std::to_string(mountHost) + ", " + std::to_string(pruneFlags) + ", " +
                 std::to_string(copyId) + ", " + std::to_string(jobId) + ")");
    }
    void snap(int id, int controlHost, int engineId)
    {
        db->exec("INSERT INTO SMSnap (SMSnapId, ControlHostId, SnapShotEngineId) VALUES (" + std::to_string(id) + ", " +
                 std::to_string(controlHost) + ", " + std::to_string(engineId) + ")");
    }
    void map(int id, int volumeId, int snapId, int metaDataId = 0)
    {
        db->exec("INSERT INTO SMVolSnapMap (SMVolSnapMapId, SMVolumeId, SMSnapId, MetaDataId) VALUES (" +
                 std::to_string(id) + ", " + std::to_string(volumeId) + ", " + std::to_string(snapId) + ", " +
                 std::to_string(metaDataId) + ")");
    }
    void metaData(int id, int refType, int refId)
    {
        db->exec("INSERT INTO SMMetaData (MetaDataId, MetaDataType, RefType, RefId, MetaData) VALUES (" +
                 std::to_string(id) + ", 20, " + std::to_string(refType) + ", " + std::to_string(refId) + ", 'm" +
                 std::to_string(id) + "')");
    }

    static std::vector<int> volumeIds(const SMVolSnapInfo& set)
    {
        std::vector<int> ids;
        for (const SMVolumeInfo& v : set.volumes())
            ids.push_back(v.getSMVolumeId());
        return ids;
    }
    static std::vector<int> hostIds(const SMVolSnapInfo& set)
    {
        std::vector<int> ids;
        for (const SMControlHostInfo& h : set.controlHosts())
            ids.push_back(h.getControlHostId());
        return ids;
    }
    static std::vector<int> metaDataIds(const SMVolSnapInfo& set)
    {
        std::vector<int> ids;
        for (const SMMetaDataInfo& m : set.metaData())
            ids.push_back(m.getMetaDataId());
        return ids;
    }
    static std::vector<int> mapIds(const SMVolSnapInfo& set)
    {
        std::vector<int> ids;
        for (const SMVolSnapMapInfo& m : set.volSnapMaps())
            ids.push_back(m.getSMVolSnapMapId());
        return ids;
    }

    ZQMMDBSnapInfo facade;
};

TEST_F(SnapDeleteListTest, GroupKeyIsCopyThenJob)
{
    SMVolumeInfo v;
    v.setCopyId(12);
    v.setJobId(3456);
    EXPECT_EQ("12_3456", getUniqIdForMultiArraySnapPrune(v));
}

// Two volumes of one copy and job whose snaps lie under control hosts 5 and
// 9: with engine 3 they come back as one set carrying both arrays; with any
// other engine as one set per array.
TEST_F(SnapDeleteListTest, OneCopyAndJobAcrossArraysIsOneSetOnlyForEngineThree)
{
    struct Case {
        int engine;
        std::vector<std::vector<int>> volumes; // per set
        std::vector<std::vector<int>> hosts;
    };
    const Case cases[] = {
        {3, {{1, 2}}, {{5, 9}}},
        {2, {{1}, {2}}, {{5}, {9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        TearDown();
        SetUp();
        engine(c.engine);
        host(5, c.engine);
        host(9, c.engine);
        volume(1, 12, 3456);
        volume(2, 12, 3456);
        snap(11, 5, c.engine);
        snap(12, 9, c.engine);
        map(101, 1, 11);
        map(102, 2, 12);
        std::list<SMVolSnapInfo> sets;
        ASSERT_EQ(0, facade.getVolSnapListToDelete(kHost, sets, nullptr)) << facade.m_errorString;
        ASSERT_EQ(c.volumes.size(), sets.size());
        std::size_t i = 0;
        for (const SMVolSnapInfo& set : sets) {
            EXPECT_EQ(c.volumes[i], volumeIds(set));
            EXPECT_EQ(c.hosts[i], hostIds(set));
            ++i;
        }
    }
}

// First-pass sets per host and engine, ascending, then the engine-3 sets;
// each set with the metadata of its volumes and snaps; a snap whose every
// volume goes is marked aged; what the host does not delete stays out.
TEST_F(SnapDeleteListTest, SetsPerArrayAndEngineCarryTheirMetaDataAndAgedSnaps)
{
    engine(2);
    engine(3);
    engine(4);
    host(5, 2);
    host(6, 4);
    host(8, 3);
    volume(1, 1, 100);
    volume(2, 1, 100);
    volume(3, 1, 101);
    volume(4, 1, 100, kHost, 0);  // not marked for pruning
    volume(5, 1, 100, kHost + 1); // another host's
    snap(11, 5, 2);               // volumes 1 and 4: not aged
    snap(12, 6, 4);               // volume 2 only: aged
    snap(13, 8, 3);
    map(101, 1, 11, 900);
    map(104, 4, 11);
    map(102, 2, 12);
    map(103, 3, 13);
    map(105, 5, 13);
    metaData(900, 1, 1); // named by map 101 too: read with the map, never attached
    metaData(901, 1, 1);
    metaData(902, 2, 12);
    metaData(903, 1, 4);

    std::list<SMVolSnapInfo> sets;
    ASSERT_EQ(0, facade.getVolSnapListToDelete(kHost, sets, nullptr)) << facade.m_errorString;
    ASSERT_EQ(3u, sets.size());
    auto set = sets.begin();
    EXPECT_EQ(std::vector<int> {1}, volumeIds(*set));
    EXPECT_EQ(std::vector<int> {5}, hostIds(*set));
    EXPECT_EQ(std::vector<int> {901}, metaDataIds(*set));
    EXPECT_EQ(0, set->snaps().front().getSnapAged());
    EXPECT_EQ(0, set->volSnapMaps().front().getMetaDataId());
    EXPECT_EQ(1, set->numOfSnapShotEngine());
    ++set;
    EXPECT_EQ(std::vector<int> {2}, volumeIds(*set));
    EXPECT_EQ(std::vector<int> {6}, hostIds(*set));
    EXPECT_EQ(std::vector<int> {902}, metaDataIds(*set));
    EXPECT_EQ(1, set->snaps().front().getSnapAged());
    ++set;
    EXPECT_EQ(std::vector<int> {3}, volumeIds(*set));
    EXPECT_EQ(std::vector<int> {8}, hostIds(*set));
    EXPECT_EQ(3, set->snapEngines().front().getSnapShotEngineId());
}

// Maps under one array and engine 3 whose groups span no other array land
// in one set whatever their keys; a host whose maps all belong to a group
// gathered by an earlier host gives no set of its own.
TEST_F(SnapDeleteListTest, EngineThreeGroupsOfOneArrayShareItsSet)
{
    engine(3);
    host(5, 3);
    host(9, 3);
    volume(1, 12, 1);
    volume(2, 12, 2);
    volume(3, 12, 1);
    snap(11, 5, 3);
    snap(12, 5, 3);
    snap(13, 9, 3);
    map(101, 1, 11);
    map(102, 2, 12);
    map(103, 3, 13);
    std::list<SMVolSnapInfo> sets;
    ASSERT_EQ(0, facade.getVolSnapListToDelete(kHost, sets, nullptr)) << facade.m_errorString;
    ASSERT_EQ(1u, sets.size());
    EXPECT_EQ((std::vector<int> {1, 2, 3}), volumeIds(sets.front()));
    EXPECT_EQ((std::vector<int> {101, 102, 103}), mapIds(sets.front()));
    EXPECT_EQ((std::vector<int> {5, 5, 9}), hostIds(sets.front()));
    EXPECT_EQ(2, sets.front().numOfSnapShotEngine());
}

TEST_F(SnapDeleteListTest, NothingToDeleteIsAnEmptyList)
{
    std::list<SMVolSnapInfo> sets(1);
    EXPECT_EQ(0, facade.getVolSnapListToDelete(kHost, sets, nullptr));
    EXPECT_TRUE(sets.empty());
    SMVolSnapInfo set;
    set.addVolume(newVolume(44));
    EXPECT_EQ(0, facade.getVolSnapToDelete(kHost, set, nullptr));
    EXPECT_EQ(1, set.numOfVolume());
}

// Failures end the call with the list empty and a code and text to show:
// an error row (a host id the procedure refuses), the procedure failing,
// a record that cannot be read.
TEST_F(SnapDeleteListTest, FailuresLeaveTheListEmpty)
{
    engine(2);
    host(5, 2);
    volume(1, 1, 1);
    snap(11, 5, 2);
    map(101, 1, 11);

    std::list<SMVolSnapInfo> sets;
    EXPECT_EQ(103, facade.getVolSnapListToDelete(0, sets, nullptr));
    EXPECT_TRUE(sets.empty());
    EXPECT_NE('\0', facade.m_errorString[0]);

    ZQMMDBSnapInfo second;
    zqArmFault("EXEC MM_SMGetVolumesToDelete", 1, 5, "database is locked");
    EXPECT_EQ(5, second.getVolSnapListToDelete(kHost, sets, nullptr));
    EXPECT_NE(nullptr, std::strstr(second.m_errorString, "database is locked"));
    EXPECT_TRUE(sets.empty());

    db->exec("DELETE FROM SMControlHost");
    ZQMMDBSnapInfo third;
    EXPECT_NE(0, third.getVolSnapListToDelete(kHost, sets, nullptr));
    EXPECT_NE(0, third.m_errorCode);
    EXPECT_TRUE(sets.empty());
}

// One set: every map row's map with its own metadata, the volumes and snaps
// once, the engines and arrays of the snaps once; appended to what the set
// held.
TEST_F(SnapDeleteListTest, OneSetGathersEverythingAndKeepsWhatItHeld)
{
    engine(2);
    engine(3);
    host(5, 2);
    host(9, 3);
    volume(1, 1, 1);
    volume(2, 1, 1);
    snap(11, 5, 2);
    snap(12, 9, 3);
    map(101, 1, 11, 900);
    map(102, 2, 11);
    map(103, 2, 12);
    metaData(900, 3, 101);
    metaData(901, 1, 2);
    metaData(902, 2, 12);

    SMVolSnapInfo set;
    set.addVolume(newVolume(44));
    ASSERT_EQ(0, facade.getVolSnapToDelete(kHost, set, nullptr)) << facade.m_errorString;
    EXPECT_EQ((std::vector<int> {44, 1, 2}), volumeIds(set));
    EXPECT_EQ((std::vector<int> {101, 102, 103}), mapIds(set));
    EXPECT_EQ(900, set.volSnapMaps().front().getMetaDataId());
    EXPECT_EQ((std::vector<int> {900, 901, 902}), metaDataIds(set));
    EXPECT_EQ((std::vector<int> {5, 9}), hostIds(set));
    EXPECT_EQ(2, set.numOfSnapShotEngine());
    ASSERT_EQ(2, set.numOfSnap());
    EXPECT_EQ(1, set.snaps().front().getSnapAged());
}

TEST_F(SnapDeleteListTest, OneSetKeepsWhatWasAddedBeforeAFailedRead)
{
    engine(2);
    host(5, 2);
    for (int v = 1; v <= 3; ++v) {
        volume(v, 1, 1);
        snap(10 + v, 5, 2);
        map(100 + v, v, 10 + v);
    }
    // The volumes' read for the whole call fails, so each is read on its own
    // at its row, and the third of those fails.
    zqArmFault("\"SMVolumeId\" IN (", 1, 5, "database is locked");
    zqArmFault("FROM \"SMVolume\"", 3, 5, "database is locked");
    SMVolSnapInfo set;
    EXPECT_NE(0, facade.getVolSnapToDelete(kHost, set, nullptr));
    EXPECT_NE('\0', facade.m_errorString[0]);
    EXPECT_EQ((std::vector<int> {1, 2}), volumeIds(set));
    EXPECT_EQ((std::vector<int> {101, 102, 103}), mapIds(set));
    EXPECT_EQ(2, set.numOfSnap());
}

// Both lists read each kind of record in one statement for the whole call:
// as many statements for many volumes as for a few, with every record there.
TEST_F(SnapDeleteListTest, StatementsPerCallDoNotGrowWithTheVolumes)
{
    engine(2);
    host(5, 2);
    int added = 0;
    const auto addVolumes = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const int v = ++added;
            volume(v, 1, v);
            snap(10 + v, 5, 2);
            map(100 + v, v, 10 + v, 2000 + v);
            metaData(2000 + v, 3, 100 + v); // the map's own: in the one set only
            metaData(3000 + v, 1, v);
        }
    };
    struct Counted {
        unsigned long long grouped, oneSet;
    };
    const auto count = [&](int volumes) {
        Counted c {};
        std::list<SMVolSnapInfo> sets;
        unsigned long long before = zqDbStatementCount();
        EXPECT_EQ(0, facade.getVolSnapListToDelete(kHost, sets, nullptr)) << facade.m_errorString;
        c.grouped = zqDbStatementCount() - before;
        EXPECT_EQ(1u, sets.size());
        if (!sets.empty()) {
            EXPECT_EQ(volumes, sets.front().numOfVolume());
            EXPECT_EQ(static_cast<std::size_t>(volumes), metaDataIds(sets.front()).size());
        }
        SMVolSnapInfo set;
        before = zqDbStatementCount();
        EXPECT_EQ(0, facade.getVolSnapToDelete(kHost, set, nullptr)) << facade.m_errorString;
        c.oneSet = zqDbStatementCount() - before;
        EXPECT_EQ(volumes, set.numOfVolume());
        EXPECT_EQ(volumes, set.numOfSnap());
        EXPECT_EQ(static_cast<std::size_t>(2 * volumes), metaDataIds(set).size());
        EXPECT_EQ((std::vector<int> {5}), hostIds(set));
        return c;
    };
    addVolumes(2);
    const Counted few = count(2);
    addVolumes(10);
    const Counted many = count(12);
    EXPECT_EQ(few.grouped, many.grouped);
    EXPECT_EQ(few.oneSet, many.oneSet);
}

// Every statement, then every non-throwing allocation, of both lists failing
// in turn: the whole list, or a failure with a code and a text (the sets
// already built are the list's to keep or drop, as each form says).
TEST_F(SnapDeleteListTest, EveryStatementOrAllocationFailingFailsTheListOrLeavesItWhole)
{
    const auto fill = [this] {
        engine(2);
        engine(4);
        host(5, 2);
        host(6, 4);
        volume(1, 1, 100);
        volume(2, 1, 100);
        snap(11, 5, 2);
        snap(12, 6, 4);
        map(101, 1, 11);
        map(102, 2, 12);
        metaData(901, 1, 1);
        metaData(902, 2, 12);
    };
    for (bool grouped : {true, false}) {
        SCOPED_TRACE(grouped ? "grouped" : "one set");
        int records = 0, code = 0;
        std::string text;
        const auto read = [&] {
            ZQMMDBSnapInfo f;
            std::list<SMVolSnapInfo> sets;
            SMVolSnapInfo one;
            const int rc =
                grouped ? f.getVolSnapListToDelete(kHost, sets, nullptr) : f.getVolSnapToDelete(kHost, one, nullptr);
            if (!grouped)
                sets.push_back(one);
            records = 0;
            for (const SMVolSnapInfo& set : sets)
                records += set.numOfVolume() + set.numOfSnap() + set.numOfControlHost() + set.numOfMetaData();
            code = f.getErrorCode();
            text = f.m_errorString;
            return rc;
        };
        const auto check = [&](int failing, int result, const std::string& statement) {
            if (failing == 0 || result == 0) {
                EXPECT_EQ(2 + 2 + 2 + 2, records) << statement << ": a list that lost records answered 0";
                return;
            }
            EXPECT_NE(0, code) << statement;
            EXPECT_FALSE(text.empty()) << statement;
        };
        // A statement of one kind for the whole call that fails leaves its
        // ids to reads of their own: the list whole all the same.
        const int statements = zqSweepFaults(
            db, "", fill, read, [&](const ZqSweepRun& run) { check(run.failing, run.result, run.statement); });
        EXPECT_GE(statements, 3);
        zqSweepAllocations(read, [&](const ZqAllocRun& run) { check(run.failing, run.result, ""); });
    }
}

} // namespace
