// The whole-set reads (plain, optimised, snap-only) and the refresh of a set
// read earlier with every statement, then every non-throwing allocation,
// failing in turn: a read answers 0 only with the whole set, and every
// failure leaves a code and a text in the facade (the leak checker sees what
// a failed read did not release).
#include "SnapRecordBuilders.h"
#include "support/ZqReadSweep.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What a whole read of the fixture holds: records of each kind, metadata
// texts.
struct SetShape {
    int volumes = 0, snaps = 0, maps = 0, engines = 0, hosts = 0;
    std::vector<std::string> metaData;
    bool operator==(const SetShape& o) const
    {
        return volumes == o.volumes && snaps == o.snaps && maps == o.maps && engines == o.engines && hosts == o.hosts &&
            metaData == o.metaData;
    }
};

SetShape shapeOf(const SMVolSnapInfo& set)
{
    SetShape shape;
    shape.volumes = set.numOfVolume();
    shape.snaps = set.numOfSnap();
    shape.maps = set.numOfVolSnapMap();
    shape.engines = set.numOfSnapShotEngine();
    shape.hosts = set.numOfControlHost();
    for (const SMMetaDataInfo& m : set.metaData())
        shape.metaData.push_back(m.getMetaData());
    return shape;
}

struct SetReadCase {
    const char* name;
    int retrieveFlags;
    int (ZQMMDBSnapInfo::*read)(SMVolSnapInfo&, DBtran*);
    bool refresh; // the set read, then refreshed (its first volume's mount status stale)
};

const SetReadCase kSetReadCases[] = {
    {"plain", 0, &ZQMMDBSnapInfo::getVolSnapInfoWithoutDbOpt, false},
    {"optimised", 0, &ZQMMDBSnapInfo::getVolSnapInfoDBOpt, false},
    {"snap-only", 0x1000, &ZQMMDBSnapInfo::getVolSnapInfoForActiveSnap, false},
    {"refresh", 0, &ZQMMDBSnapInfo::getVolSnapInfoWithoutDbOpt, true},
};

class SnapSetReadFaultsTest : public ZqDbTest {
protected:
    // Job 70: application-aware volume A (its VM's GUID in
    // ArchVSAAppAFLink) and volume B on snap S1 (engine 9, array 3); the
    // array's metadata; metadata of A's map, of S1 and of the job.
    void fill()
    {
        db->exec("INSERT INTO JMJobStats (jobId, kelVaneId, opType) VALUES (70, 2, 1)");
        db->insert("SMSnapShotEngine", {{"SnapShotEngineId", "9"}, {"SnapEngineName", "'engine nine'"}});
        db->insert("SMControlHost", {{"ControlHostId", "3"}, {"SMHostName", "'array3'"}});
        ZQMMDBSnapInfo facade;
        SMMetaDataInfo ofArray = newMetaData(-1, 128, SM_REF_CONTROL_HOST, 3, "array");
        ASSERT_EQ(0, facade.addXDRInfoToDB(ofArray, nullptr));
        SMVolSnapInfo set;
        set.setJobId(70);
        set.addVolume(newVolume(-1, 70));
        set.addVolume(newVolume(-2, 70));
        SMSnapInfo s1 = newSnap(-11);
        s1.setControlHostId(3);
        s1.setSnapShotEngineId(9);
        set.addSnap(s1);
        set.addMetaData(newMetaData(-21, 6, SM_REF_VOLUME, -1, "of A"));
        set.addMetaData(newMetaData(-22, 99, SM_REF_SNAP, -11, "of S1"));
        set.addMetaData(newMetaData(-23, 2, SM_REF_SET, 70, "of job 70"));
        set.addVolSnapMap(newMap(-1, -11, -21));
        set.addVolSnapMap(newMap(-2, -11, 0));
        ASSERT_EQ(0, facade.addXDRInfoToDB(set, nullptr)) << facade.m_errorString;
        db->exec("UPDATE SMVolume SET VolumeFlags = 131072, ArchFileId = 500, CopyId = 6 WHERE SMVolumeId = " +
                 std::to_string(set.volumes().front().getSMVolumeId()));
        db->insert("ArchVSAAppAFLink", {{"archFileId", "500"}, {"copyId", "6"}, {"mountVMGUID", "'guid-500'"}});
    }

    // One read of job 70's set on a facade of its own: what it gave, and the
    // set's shape.
    static ZqReadSeen readOnce(const SetReadCase& c, SetShape& shape)
    {
        ZQMMDBSnapInfo facade;
        SMVolSnapInfo set;
        set.setJobId(70);
        set.setSnapJobId(70);
        set.setRetrieveValidFlags(c.retrieveFlags);
        int rc = (facade.*c.read)(set, nullptr);
        if (rc == 0 && c.refresh) {
            set.volumeListBegin()->setMountStatus(77);
            rc = facade.checkAndRefreshVolSnapInfo(set) == 1 ? 0 : -1;
        }
        shape = shapeOf(set);
        ZqReadSeen seen;
        seen.take(rc, facade);
        return seen;
    }
};

// Every statement, then every non-throwing allocation, of each read fails in
// turn: a failed statement fails the read; an allocation it does without
// leaves the whole set (the clean run's, the sweep's first).
TEST_F(SnapSetReadFaultsTest, EveryStatementOrAllocationFailingFailsTheReadOrLeavesItWhole)
{
    for (const SetReadCase& c : kSetReadCases) {
        SCOPED_TRACE(c.name);
        SetShape whole;
        bool clean = true;
        const int statements = zqSweepRead(
            db, [&] { fill(); },
            [&] {
                SetShape shape;
                const ZqReadSeen seen = readOnce(c, shape);
                if (clean) {
                    whole = shape;
                    EXPECT_EQ(c.retrieveFlags == 0 ? 2 : 1, whole.volumes);
                    clean = false;
                } else if (seen.result == 0) {
                    EXPECT_TRUE(shape == whole) << "a read that lost records answered 0";
                }
                return seen;
            });
        EXPECT_GE(statements, 4);
    }
}

} // namespace
