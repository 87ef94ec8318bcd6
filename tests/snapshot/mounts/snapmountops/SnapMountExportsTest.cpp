// The mount side of the snapshot facade: mount volume rows written back from
// their records, SCSI export details of mount snaps, the entity map between
// a child mount and the SCSI server's mount, and the SCSI server's set read
// through it.
#include "snapshot/mounts/SnapMountScene.h"
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMGetEntityMap.h"
#include "Db/Proc/MM_SMGetSCSIDetails.h"
#include "Db/Proc/MM_SMUpdateSCSIDetails.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "sys/ZqString.h"
#include "tables/snapshot/sets/SMSnapDB.h"
#include "tables/snapshot/sets/SMVolSnapMapDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

class SnapMountExportsTest : public ZqDbTest {
protected:
    // Job 70: volumes V1 and V2 on snaps S1 and S2. Mount job 80 (the SCSI
    // server's mount, host 21) mounted them as MA1, MA2 and MS1, MS2 with
    // their mount maps; MA1 carries the SCSI server flag 0x40.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        SMVolSnapInfo set = snapMountSourceSet(false);
        ASSERT_EQ(0, facade.addXDRInfoToDB(set, nullptr));
        V1 = set.volumes().front().getSMVolumeId();
        V2 = set.volumes().back().getSMVolumeId();
        S1 = set.snaps().front().getSMSnapId();
        S2 = set.snaps().back().getSMSnapId();
        source = set;
        snapMountBothByServer(facade, set, 1000, 0, {&MA1, &MA2}, {&MS1, &MS2});
    }

    static SMMetaDataInfo scsi(int type, int snapId, const std::string& text)
    {
        return newMetaData(0, type, SM_REF_SNAP, snapId, text, MMSM_DBOP_TRANSIENT);
    }

    std::string exported(int mountSnapId, const char* column)
    {
        return db->queryText(std::string("SELECT ") + column +
                             " FROM SMSCSIExport WHERE SMMountSnapId = " + n(mountSnapId));
    }

    ZQMMDBSnapInfo facade;
    SMVolSnapInfo source;
    int V1 = 0, V2 = 0, S1 = 0, S2 = 0, MA1 = 0, MA2 = 0, MS1 = 0, MS2 = 0;
};

TEST_F(SnapMountExportsTest, MountVolumeRowTakesTheRecordUnlessItIsUnmounted)
{
    SMVolumeInfo record = snapMounted(V1, MA1);
    record.setMountStatus(60);
    record.setMountPath("/mnt/moved");
    ASSERT_EQ(0, facade.updateMVolXDRInfoToDB(record, nullptr)) << facade.m_errorString;
    EXPECT_EQ(60, db->queryInt("SELECT MountStatus FROM SMMountVolume WHERE SMMountVolumeId = " + n(MA1)));
    EXPECT_EQ("/mnt/moved", db->queryText("SELECT MountPath FROM SMMountVolume WHERE SMMountVolumeId = " + n(MA1)));
    const long long stamp =
        db->queryInt("SELECT MountStatusUpdateTime FROM SMMountVolume WHERE SMMountVolumeId = " + n(MA1));
    EXPECT_GT(stamp, 0);
    EXPECT_EQ(static_cast<int>(stamp), record.getMountStatusUpdateTime());

    // An unmounted volume keeps its status: any other one is refused and
    // nothing is written; 79 again goes through.
    db->exec("UPDATE SMMountVolume SET MountStatus = 79 WHERE SMMountVolumeId = " + n(MA1));
    record.setMountPath("/mnt/refused");
    EXPECT_EQ(60358, facade.updateMVolXDRInfoToDB(record, nullptr));
    EXPECT_EQ(60358, facade.getErrorCode());
    EXPECT_STRNE("", facade.m_errorString);
    EXPECT_EQ("/mnt/moved", db->queryText("SELECT MountPath FROM SMMountVolume WHERE SMMountVolumeId = " + n(MA1)));
    facade.resetError();
    record.setMountStatus(79);
    EXPECT_EQ(0, facade.updateMVolXDRInfoToDB(record, nullptr)) << facade.m_errorString;
    EXPECT_EQ("/mnt/refused", db->queryText("SELECT MountPath FROM SMMountVolume WHERE SMMountVolumeId = " + n(MA1)));

    // No such mount volume; a failing write (logged with the record).
    RecordingLogSink log;
    SMVolumeInfo missing = snapMounted(V1, 987654);
    EXPECT_NE(0, facade.updateMVolXDRInfoToDB(missing, nullptr));
    EXPECT_STRNE("", facade.m_errorString);
    EXPECT_TRUE(log.contains("Failed to retrieve SMMountVolume info for mount volume with Id [987654]"));
    facade.resetError();
    zqArmFault("UPDATE \"SMMountVolume\"", 1, 5, "disk I/O error");
    record.setMountStatus(79);
    EXPECT_NE(0, facade.updateMVolXDRInfoToDB(record, nullptr));
    EXPECT_STRNE("", facade.m_errorString);
    EXPECT_TRUE(log.contains("Failed to update row in SMMountVolume table for Id[" + n(V1) + "]"));
    EXPECT_TRUE(log.contains("SMVolumeInfo Dump - <<["));
}

TEST_F(SnapMountExportsTest, ScsiDetailsAreStoredPerMountSnapAndReadBackAsTransientMetadata)
{
    // LUN texts and the attributes they give.
    struct Case {
        std::string lun;
        const char* attributes; // what the request carries after Target
        long long lunNum;
        const char* serial;
        const char* initiator;
    };
    const Case cases[] = {
        {"5|SER5", "LunNum=\"5\" LunSerialNum=\"SER5\" />", 5, "SER5", ""},
        {"6|SER6|", "LunNum=\"6\" LunSerialNum=\"SER6\" InitiatorIQN=\"\" />", 6, "SER6", ""},
        {"7|SER7|iqn.init:7", "LunNum=\"7\" LunSerialNum=\"SER7\" InitiatorIQN=\"iqn.init:7\" />", 7, "SER7",
         "iqn.init:7"},
        {"8|SER8|iqn.init:8|more", "LunNum=\"8\" LunSerialNum=\"SER8\" />", 8, "SER8", ""},
        {"", "/>", 0, "", ""},
        {"9", "/>", 0, "", ""}, // no serial number: no LUN at all
    };
    zqSpyOnProcedure(*db, "MM_SMUpdateSCSIDetails");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lun);
        SMVolSnapInfo set;
        set.setSCSIServerMountHostId(21);
        set.setMountHostId(31);
        set.addMetaData(scsi(115, S1, "iqn.target:a"));
        set.addMetaData(scsi(114, S1, c.lun));
        std::map<int, int> mounts {{S1, MS1}};
        EXPECT_EQ(0, facade.updateSCSIDetails(set, mounts, nullptr)) << facade.m_errorString;
        const std::vector<std::string> calls = zqProcCalls(*db);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ("MM_SMUpdateSCSIDetails|<MM_SMUpdateSCSIDetails TgtClientd=\"21\" InitiatorClientId=\"31\">"
                  "<MountSnap SMMountSnapId=\"" +
                      n(MS1) + "\" Target=\"iqn.target:a\" " + c.attributes + "</MM_SMUpdateSCSIDetails>",
                  calls.back());
        EXPECT_EQ("iqn.target:a", exported(MS1, "TargetIQN"));
        EXPECT_EQ(c.lunNum, db->queryInt("SELECT LunNum FROM SMSCSIExport WHERE SMMountSnapId = " + n(MS1)));
        EXPECT_EQ(c.serial, exported(MS1, "LunSerialNum"));
        EXPECT_EQ(c.initiator, exported(MS1, "InitiatorIQN"));
        EXPECT_EQ(21, db->queryInt("SELECT TargetClientId FROM SMSCSIExport WHERE SMMountSnapId = " + n(MS1)));
    }

    // Two mount snaps, the later of two targets winning, a stored entry and a
    // LUN text without target passed over; text that would be markup stays
    // a value.
    SMVolSnapInfo set;
    set.addMetaData(scsi(115, S2, "iqn.first"));
    set.addMetaData(scsi(115, S2, "iqn.\"second\"<&>"));
    set.addMetaData(scsi(114, S2, "12|SER12|iqn.i"));
    set.addMetaData(newMetaData(0, 115, SM_REF_SNAP, S1, "stored, not sent", MMSM_DBOP_STORED));
    std::map<int, int> mounts {{S1, MS1}, {S2, MS2}};
    ASSERT_EQ(0, facade.updateSCSIDetails(set, mounts, nullptr)) << facade.m_errorString;
    EXPECT_EQ("iqn.\"second\"<&>", exported(MS2, "TargetIQN"));
    EXPECT_EQ("iqn.target:a", exported(MS1, "TargetIQN"));

    // Read back for the mount snaps of a set: 115 then 114, three-part LUN
    // texts, referring to the snaps.
    SMVolSnapInfo read;
    SMSnapInfo a;
    a.setSMSnapId(S1);
    a.setSMMountSnapId(MS1);
    SMSnapInfo b;
    b.setSMSnapId(S2);
    b.setSMMountSnapId(MS2);
    read.addSnap(a);
    read.addSnap(b);
    ASSERT_EQ(0, facade.getSCSIDetails(read, nullptr)) << facade.m_errorString;
    std::vector<std::string> entries;
    for (const SMMetaDataInfo& m : read.metaData()) {
        EXPECT_EQ(MMSM_DBOP_TRANSIENT, m.getDbOpMode());
        EXPECT_EQ(SM_REF_SNAP, m.getRefType());
        entries.push_back(n(m.getRefId()) + ":" + n(m.getMetaDataType()) + ":" + m.getMetaData());
    }
    EXPECT_EQ((std::vector<std::string> {n(S1) + ":115:iqn.target:a", n(S1) + ":114:0||",
                                         n(S2) + ":115:iqn.\"second\"<&>", n(S2) + ":114:12|SER12|iqn.i"}),
              entries);

    // Written back, the read's texts always carry the initiator.
    std::map<int, int> back {{S1, MS1}, {S2, MS2}};
    read.setSCSIServerMountHostId(21);
    ASSERT_EQ(0, facade.updateSCSIDetails(read, back, nullptr)) << facade.m_errorString;
    EXPECT_NE(std::string::npos, zqProcCalls(*db).back().find("LunNum=\"0\" LunSerialNum=\"\" InitiatorIQN=\"\" />"));

    // A set without snaps asks with the bare root element.
    SMVolSnapInfo empty;
    zqSpyOnProcedure(*db, "MM_SMGetSCSIDetails");
    EXPECT_EQ(0, facade.getSCSIDetails(empty, nullptr));
    EXPECT_EQ("MM_SMGetSCSIDetails|<MM_SMGetSCSIDetails></MM_SMGetSCSIDetails>", zqProcCalls(*db).back());
    EXPECT_EQ(0, empty.numOfMetaData());
}

TEST_F(SnapMountExportsTest, ScsiDetailFailures)
{
    RecordingLogSink log;
    // A snap the caller's map lacks is filed under mount snap 0 (and added
    // to the map); no mount snap 0 exists, so the database refuses the whole
    // request and nothing is stored.
    SMVolSnapInfo set;
    set.addMetaData(scsi(115, S1, "iqn.a"));
    set.addMetaData(scsi(115, 4242, "iqn.unknown"));
    std::map<int, int> mounts {{S1, MS1}};
    EXPECT_EQ(103, facade.updateSCSIDetails(set, mounts, nullptr));
    EXPECT_EQ(1u, mounts.count(4242));
    EXPECT_EQ(0, mounts[4242]);
    EXPECT_EQ(103, facade.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "mount snap 0 does not exist"));
    EXPECT_TRUE(log.contains("Failed to update SCSI details with error [103:mount snap 0 does not exist]"));
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM SMSCSIExport"));
    facade.resetError();

    // The procedure answers nothing: 100.
    {
        ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMUpdateSCSIDetails_t*>(nullptr)), "MM_SMUpdateSCSIDetails");
        std::map<int, int> ok {{S1, MS1}};
        SMVolSnapInfo one;
        one.addMetaData(scsi(115, S1, "iqn.a"));
        EXPECT_EQ(100, facade.updateSCSIDetails(one, ok, nullptr));
        EXPECT_EQ(100, facade.getErrorCode());
        EXPECT_STRNE("", facade.m_errorString);
    }
    facade.resetError();

    // A read that fails part-way leaves the set as it was: no entries of the
    // rows before the failure.
    {
        ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMGetSCSIDetails_t*>(nullptr)), "MM_SMGetSCSIDetails");
        rows.add({{"o_SMMountSnapId", n(MS1)}, {"o_LunNum", "3"}, {"o_TgtIQN", ZqProcRows::lit("iqn.t")}});
        rows.add({{"o_SMMountSnapId", "777"}, {"o_LunNum", "4"}});
        rows.addFailingRow();
        SMVolSnapInfo read;
        SMSnapInfo a;
        a.setSMSnapId(S1);
        a.setSMMountSnapId(MS1);
        read.addSnap(a);
        EXPECT_NE(0, facade.getSCSIDetails(read, nullptr));
        EXPECT_NE(0, facade.getErrorCode());
        EXPECT_EQ(0, read.numOfMetaData());
        EXPECT_TRUE(log.contains("Failed to get SCSI details with error ["));

        // An error row of the procedure is an error, never details: the
        // call fails with its code and text.
        facade.resetError();
        db->exec("DELETE FROM zqfx_MM_SMGetSCSIDetails");
        rows.add({{"o_ErrorCode", "103"}, {"o_ErrorStr", ZqProcRows::lit("the request is not its document")}});
        SMVolSnapInfo refused;
        refused.addSnap(a);
        EXPECT_EQ(103, facade.getSCSIDetails(refused, nullptr));
        EXPECT_EQ(103, facade.getErrorCode());
        EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "the request is not its document"));
        EXPECT_EQ(0, refused.numOfMetaData());

        // Read whole, a row for a mount snap the request did not name is
        // skipped: it has no snap of the set to refer to.
        facade.resetError();
        db->exec("DELETE FROM zqfx_MM_SMGetSCSIDetails");
        rows.add({{"o_SMMountSnapId", n(MS1)}, {"o_LunNum", "3"}, {"o_TgtIQN", ZqProcRows::lit("iqn.t")}});
        rows.add({{"o_SMMountSnapId", "777"}, {"o_LunNum", "4"}});
        SMVolSnapInfo whole;
        whole.addSnap(a);
        ASSERT_EQ(0, facade.getSCSIDetails(whole, nullptr)) << facade.m_errorString;
        ASSERT_EQ(2, whole.numOfMetaData());
        for (const SMMetaDataInfo& m : whole.metaData())
            EXPECT_EQ(S1, m.getRefId());
        EXPECT_EQ("3||", whole.metaData().back().getMetaData());
    }
    // A good read answers 0 even when an earlier call left a code.
    db->exec("DELETE FROM zqfx_MM_SMGetSCSIDetails");
    facade.setErrorCode(259);
    SMVolSnapInfo none;
    EXPECT_EQ(0, facade.getSCSIDetails(none, nullptr));
}

TEST_F(SnapMountExportsTest, EntityMapLinksChildMountVolumesToTheServersOnes)
{
    const int MC1 = 501, MC2 = 502;
    SMVolSnapInfo parent;
    parent.setJobId(80);
    // Out of volume id order on purpose; the child lacks V2.
    parent.addVolume(snapMounted(V2, MA2));
    parent.addVolume(snapMounted(V1, MA1));
    SMVolSnapInfo child;
    child.setJobId(90);
    child.addVolume(snapMounted(V1, MC1));
    zqSpyOnProcedure(*db, "MM_SMAddEntityMap");
    ASSERT_EQ(0, facade.addMountVolumeMap(parent, child, nullptr)) << facade.m_errorString;
    const std::string first = V1 < V2 ? "<Mapping ParentEntityId=\"" + n(MA1) + "\" ChildEntityId=\"" + n(MC1) + "\"/>"
                                      : "<Mapping ParentEntityId=\"" + n(MA2) + "\" ChildEntityId=\"0\"/>";
    const std::string second = V1 < V2
        ? "<Mapping ParentEntityId=\"" + n(MA2) + "\" ChildEntityId=\"0\"/>"
        : "<Mapping ParentEntityId=\"" + n(MA1) + "\" ChildEntityId=\"" + n(MC1) + "\"/>";
    EXPECT_EQ("MM_SMAddEntityMap|<MM_SMAddEntityMap MappingType=\"10\">" + first + second + "</MM_SMAddEntityMap>",
              zqProcCalls(*db).back());
    EXPECT_EQ(
        MA1,
        db->queryInt("SELECT ParentEntityId FROM SMEntityMap WHERE MappingType = 10 AND ChildEntityId = " + n(MC1)));
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM SMEntityMap"));

    // Read back: one parent volume per child volume, the parent mount volume
    // in reserve field 2 (0 for a child mount volume without a map).
    SMVolSnapInfo wider = child;
    wider.addVolume(snapMounted(V2, MC2));
    SMVolSnapInfo found;
    facade.setErrorCode(555); // an earlier call's code is not this read's result
    ASSERT_EQ(0, facade.getMountVolumeMap(wider, found, nullptr)) << facade.m_errorString;
    ASSERT_EQ(2, found.numOfVolume());
    EXPECT_EQ(V1, found.volumes().front().getSMVolumeId());
    EXPECT_EQ(2, found.volumes().front().getKelVaneId());
    EXPECT_EQ(MA1, found.volumes().front().getReserveField2());
    EXPECT_EQ(V2, found.volumes().back().getSMVolumeId());
    EXPECT_EQ(0, found.volumes().back().getReserveField2());

    // A new parent replaces the old one of the same child.
    SMVolSnapInfo other;
    other.addVolume(snapMounted(V1, 999));
    ASSERT_EQ(0, facade.addMountVolumeMap(other, child, nullptr)) << facade.m_errorString;
    EXPECT_EQ(999, db->queryInt("SELECT ParentEntityId FROM SMEntityMap WHERE ChildEntityId = " + n(MC1)));

    // An error row leaves the parent set as it was.
    RecordingLogSink log;
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMGetEntityMap_t*>(nullptr)), "MM_SMGetEntityMap");
    rows.add({{"o_ChildEntityId", n(MC1)}, {"o_ParentEntityId", n(MA1)}});
    rows.add({{"o_ErrorCode", "61"}, {"o_ErrorStr", ZqProcRows::lit("map is busy")}});
    SMVolSnapInfo untouched;
    EXPECT_EQ(61, facade.getMountVolumeMap(child, untouched, nullptr));
    EXPECT_EQ(0, untouched.numOfVolume());
    EXPECT_EQ(61, facade.getErrorCode());
    EXPECT_TRUE(log.contains("Failed to get MountVolume mapping with error [61:map is busy]"));
}

TEST_F(SnapMountExportsTest, ScsiServerSetIsReadThroughTheEntityMapWithItsDetails)
{
    const int MC1 = 601;
    SMVolSnapInfo server;
    server.setJobId(80);
    server.addVolume(snapMounted(V1, MA1));
    SMVolSnapInfo child;
    child.setJobId(90);
    child.addVolume(snapMounted(V1, MC1));
    ASSERT_EQ(0, facade.addMountVolumeMap(server, child, nullptr)) << facade.m_errorString;
    SMVolSnapInfo details;
    details.setSCSIServerMountHostId(21);
    details.addMetaData(scsi(115, S1, "iqn.server"));
    details.addMetaData(scsi(114, S1, "3|SER3|iqn.client"));
    std::map<int, int> mounts {{S1, MS1}};
    ASSERT_EQ(0, facade.updateSCSIDetails(details, mounts, nullptr)) << facade.m_errorString;

    // An error an earlier call left in the facade is cleared first: it
    // neither fails the read nor becomes its result.
    facade.setErrorCode(555);
    SMVolSnapInfo parent;
    parent.setSnapActionFlags(0x800);
    parent.setRemoteOp(static_cast<MMSMRemoteOpType>(4));
    parent.setVmHostId(77);
    EXPECT_EQ(0, facade.getSCSIServerMountInfo(child, parent, nullptr)) << facade.m_errorString;
    EXPECT_EQ(0, facade.getErrorCode());
    EXPECT_EQ(0x40000000, parent.getSnapActionFlags());
    EXPECT_EQ(0x48020, parent.getRetrieveValidFlags());
    EXPECT_EQ(90, parent.getJobId());
    EXPECT_EQ(0, parent.getVmHostId());
    EXPECT_EQ(MMSM_REMOTE_OP_NONE, parent.getRemoteOp());
    ASSERT_EQ(1, parent.numOfVolume()) << facade.m_errorString;
    EXPECT_EQ(V1, parent.volumes().front().getSMVolumeId());
    EXPECT_EQ(MA1, parent.volumes().front().getMountVolumeId());
    EXPECT_EQ("/mnt/server0", parent.volumes().front().getMountPath());
    ASSERT_EQ(1, parent.numOfSnap());
    EXPECT_EQ(MS1, parent.snaps().front().getSMMountSnapId());
    std::vector<std::string> scsiEntries;
    for (const SMMetaDataInfo& m : parent.metaData())
        if (m.getMetaDataType() == 114 || m.getMetaDataType() == 115)
            scsiEntries.push_back(n(m.getRefId()) + ":" + m.getMetaData());
    EXPECT_EQ((std::vector<std::string> {n(S1) + ":iqn.server", n(S1) + ":3|SER3|iqn.client"}), scsiEntries);

    // A failing map read stops before the set read.
    facade.resetError();
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMGetEntityMap_t*>(nullptr)), "MM_SMGetEntityMap");
    rows.addFailingRow();
    SMVolSnapInfo failed;
    failed.setSnapActionFlags(0x800);
    EXPECT_NE(0, facade.getSCSIServerMountInfo(child, failed, nullptr));
    EXPECT_EQ(0x800, failed.getSnapActionFlags());
    EXPECT_EQ(0, failed.numOfVolume());
}

} // namespace
