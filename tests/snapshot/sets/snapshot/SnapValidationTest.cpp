// Validation of snapshot operations on a set (mount, unmount, delete, revert,
// prepare): the requests, the decisions the real bodies take over the
// snapshot tables, and how refusals and failures reach the set and the facade.
#include "SnapRecordBuilders.h"
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMVolSnapsToDelete.h"
#include "Db/Proc/MM_SMVolSnapsToMount.h"
#include "Db/Proc/MM_SMVolSnapsToMountVM.h"
#include "Db/Proc/MM_SMVolSnapsToPrepare.h"
#include "Db/Proc/MM_SMVolSnapsToRevert.h"
#include "Db/Proc/MM_SMVolSnapsToUnmount.h"
#include "Db/Proc/MM_SMVolSnapsToUnmountVM.h"
#include "db/DBtable.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Stored job 70: volumes V1 and V2 on snap S1, V3 on snap S2, V4 (aged) on
// snap S3. V2 is mounted on host 21 by its own mount (/mnt/own2).
class SnapValidationTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        SMVolSnapInfo set;
        set.setJobId(70);
        // The negative ids only tie volumes to snaps through the maps below; once the set is
        // stored, its records carry the ids the database gave, which are read back below.
        set.addVolume(newVolume(-1));
        SMVolumeInfo v2 = newVolume(-2);
        // V2's mount fields are stored with the job, so V2 is mounted on host 21 without any mount
        // job; later tests rely on this to keep S1 in use.
        v2.setMountHostId(21);
        v2.setMountStatus(59);
        v2.setMountPath("/mnt/own2");
        set.addVolume(v2);
        set.addVolume(newVolume(-3));
        set.addVolume(newVolume(-4));
        // The snaps -11, -12 and -13 become S1, S2 and S3 in that order.
        for (int s : {-11, -12, -13})
            set.addSnap(newSnap(s));
        // V1 and V2 share S1, while S2 and S3 each have one volume; the unmount and delete tests
        // depend on S1 having two volumes.
        set.addVolSnapMap(newMap(-1, -11));
        set.addVolSnapMap(newMap(-2, -11));
        set.addVolSnapMap(newMap(-3, -12));
        set.addVolSnapMap(newMap(-4, -13));
        // A null transaction is passed, so the store runs without an explicit transaction.
        ASSERT_EQ(0, facade.addXDRInfoToDB(set, nullptr)) << facade.m_errorString;
        std::vector<int> ids;
        for (const SMVolumeInfo& v : set.volumes())
            ids.push_back(v.getSMVolumeId());
        // This relies on volumes() returning the records in the order they were added, so ids[0]
        // is the volume added first, V1.
        V1 = ids[0], V2 = ids[1], V3 = ids[2], V4 = ids[3];
        // Snaps are also read in insertion order: the first is S1, from -11.
        auto s = set.snaps().begin();
        S1 = (s++)->getSMSnapId();
        S2 = (s++)->getSMSnapId();
        S3 = s->getSMSnapId();
        // The prune flags make V4 the aged volume. Mount and revert refuse it, and prepare logs it
        // for pruning.
        db->exec("UPDATE SMVolume SET PruneFlags = 3 WHERE SMVolumeId = " + n(V4));
    }

    // A mount of volume id (on snap snapId) on host by mount job 80, recorded
    // and then marked with status and path through the mount writers: its
    // mount volume id.
    int mount(int volumeId, int snapId, int host, const std::string& path, int status = 59)
    {
        // Mount job 80 is separate from the stored job 70, so mounts never change the fixture's
        // own set.
        SMVolSnapInfo m;
        m.setJobId(80);
        SMVolumeInfo v = newVolume(volumeId, 70);
        v.setMountHostId(host);
        m.addVolume(v);
        m.addSnap(newSnap(snapId));
        // The map is marked as already stored, so it points at the fixture's existing volume and
        // snap.
        m.addVolSnapMap(newMap(volumeId, snapId, 0, MMSM_DBOP_STORED));
        // addMountVolSnaps takes an explicit transaction here, and it is committed before the
        // update below writes to the new mount volume.
        DBtran tran;
        EXPECT_EQ(0, tran.startTran());
        EXPECT_EQ(0, facade.addMountVolSnaps(m, &tran)) << facade.m_errorString;
        EXPECT_EQ(0, tran.commitTran());
        SMVolumeInfo& record = *m.volumeListBegin();
        // The new mount volume id comes back in reserve field 3. It is copied into the mount
        // volume id so the update below writes to that mount volume.
        record.setMountVolumeId(record.getReserveField3());
        // The default status 59 is the one V2's own mount uses. The mount test passes 79 for a
        // mount it treats as gone.
        record.setMountStatus(status);
        record.setMountPath(path);
        EXPECT_EQ(0, facade.updateMVolXDRInfoToDB(record, nullptr)) << facade.m_errorString;
        // The returned id rises with each mount. The mount test asserts this before it relies on
        // "newest".
        return record.getMountVolumeId();
    }

    // A set of job 90 on host 21 over the given volumes, with their maps and
    // snaps as stored.
    SMVolSnapInfo request(const std::vector<int>& volumeIds)
    {
        SMVolSnapInfo set;
        set.setJobId(90);
        for (int id : volumeIds) {
            // Each requested volume holds only its id, host 21 and source client 5. Everything
            // else about it must come from the database.
            SMVolumeInfo v;
            v.setSMVolumeId(id);
            v.setMountHostId(21);
            v.setSourceClientId(5);
            set.addVolume(v);
            // This repeats the fixture's mapping. Any other id, including one the database lacks
            // such as 987654, is mapped to S3.
            const int snapId = id == V1 || id == V2 ? S1 : id == V3 ? S2 : S3;
            set.addVolSnapMap(newMap(id, snapId, 0, MMSM_DBOP_STORED));
            // A snap is added only once even when two volumes share it, so a request for V1 and V2
            // holds S1 a single time.
            bool known = false;
            for (const SMSnapInfo& s : set.snaps())
                known = known || s.getSMSnapId() == snapId;
            if (!known) {
                SMSnapInfo s;
                s.setSMSnapId(snapId);
                set.addSnap(s);
            }
        }
        // The set has no status and no error, so every check after a validation sees only what
        // that validation wrote.
        return set;
    }

    // Every volume of the set carries the set's status and error code.
    static void expectVolumesCarry(const SMVolSnapInfo& set)
    {
        // Each refusal or failure must be copied from the set onto every volume record, not only
        // onto the set.
        for (const SMVolumeInfo& v : set.volumes()) {
            EXPECT_EQ(set.getStatus(), v.getStatus());
            EXPECT_EQ(set.getErrorCode(), v.getErrorCode());
        }
    }

    const SMVolumeInfo& volume(const SMVolSnapInfo& set, int id)
    {
        for (const SMVolumeInfo& v : set.volumes())
            if (v.getSMVolumeId() == id)
                return v;
        // A missing id fails the test without stopping it. The first volume is returned so the
        // caller's expectation still has a record to read.
        ADD_FAILURE() << "no volume " << id;
        return set.volumes().front();
    }

    // The facade keeps its error code and string between calls, so tests that make several calls
    // use resetError before checking a new outcome.
    ZQMMDBSnapInfo facade;
    // These stay 0 until SetUp fills them from the stored set.
    int V1 = 0, V2 = 0, V3 = 0, V4 = 0, S1 = 0, S2 = 0, S3 = 0;
};

// The set's source client (44) differs from each volume's (9), and the volume host is 3. The
// expected strings show which of these each builder uses.
SMVolSnapInfo builderSet(const std::vector<int>& volumeIds)
{
    SMVolSnapInfo set;
    set.setJobId(7);
    set.setSourceClientId(44);
    for (int id : volumeIds) {
        SMVolumeInfo v;
        v.setSMVolumeId(id);
        v.setMountHostId(3);
        v.setSourceClientId(9);
        set.addVolume(v);
    }
    return set;
}

TEST(SnapValidationRequests, EachBuilderWritesItsElementsInOrder)
{
    using Build = int (ZQMMDBSnapInfo::*)(SMVolSnapInfo&, std::string&);
    struct Case {
        const char* what;
        Build build;
        std::function<void(SMVolSnapInfo&)> change;
        std::string expected;
    };
    const auto none = [](SMVolSnapInfo&) {};
    // Mount and unmount take HostId 3 from the first volume. Delete and revert take 9, the first
    // volume's source client, except delete with operation source 3, which takes the set's 44.
    const Case cases[] = {
        {"mount, the plain case", &ZQMMDBSnapInfo::buildVolSnapsToMountXmlString, none,
         "<MM_SMVolSnapsToMount><JobId>7</JobId><HostId>3</HostId><MountFlags>0</MountFlags><VolumeId>11</VolumeId>"
         "<VolumeId>12</VolumeId></MM_SMVolSnapsToMount>"},
        {"mount with a reservation and a VSA mount mode", &ZQMMDBSnapInfo::buildVolSnapsToMountXmlString,
         [](SMVolSnapInfo& s) {
             // Only the metadata naming job 99 with "reserved" is present when
             // SnapReservationFlags appears. The expected string shows that element placed after
             // the volume ids.
             s.addMetaData(newMetaData(1, 7, SM_REF_VOLUME, 11, "x"));
             s.addMetaData(newMetaData(2, 99, SM_REF_VOLUME, 12, "reserved"));
             s.setVSAMountMode(2);
             // 0x100000000 is written whole into MountFlags as 4294967296.
             s.setSnapActionFlagsEx(0x100000000LL);
         },
         "<MM_SMVolSnapsToMount><JobId>7</JobId><HostId>3</HostId><MountFlags>4294967296</MountFlags>"
         "<VolumeId>11</VolumeId><VolumeId>12</VolumeId><SnapReservationFlags>256</SnapReservationFlags>"
         "<MountMode>2</MountMode></MM_SMVolSnapsToMount>"},
        {"unmount, flag 0x20 alone stays out", &ZQMMDBSnapInfo::buildVolSnapsToUnmountXmlString,
         [](SMVolSnapInfo& s) {
             s.setOpSource(2);
             // With only 0x20 in the action flags, unmount writes no MountFlags. Each
             // MountVolumeId follows the VolumeId it belongs to, and only for a volume that has
             // one.
             s.setSnapActionFlagsEx(0x20);
             s.volumeListBegin()->setMountVolumeId(41);
         },
         "<MM_SMVolSnapsToUnmount><JobId>7</JobId><HostId>3</HostId><OpSource>2</OpSource><VolumeId>11</VolumeId>"
         "<MountVolumeId>41</MountVolumeId><VolumeId>12</VolumeId></MM_SMVolSnapsToUnmount>"},
        {"unmount, 0x40000000 brings the whole word", &ZQMMDBSnapInfo::buildVolSnapsToUnmountXmlString,
         [](SMVolSnapInfo& s) {
             // 0x140000000 includes the 0x40000000 bit, so the whole word, 5368709120, is written.
             // MountMode then comes before the volume ids, unlike in the mount request.
             s.setSnapActionFlagsEx(0x140000000LL);
             s.setVSAMountMode(1);
         },
         "<MM_SMVolSnapsToUnmount><JobId>7</JobId><HostId>3</HostId><OpSource>0</OpSource>"
         "<MountFlags>5368709120</MountFlags><MountMode>1</MountMode><VolumeId>11</VolumeId><VolumeId>12</VolumeId>"
         "</MM_SMVolSnapsToUnmount>"},
        {"delete names the first volume's source client", &ZQMMDBSnapInfo::buildVolSnapsToDeleteXmlString,
         [](SMVolSnapInfo& s) {
             s.setOpSource(1);
             // One default control host is enough to make ArrayCount 1. EngineCount stays 0.
             s.addControlHost(SMControlHostInfo());
         },
         "<MM_SMVolSnapsToDelete><JobId>7</JobId><OpSource>1</OpSource><Flags>0</Flags><HostId>9</HostId>"
         "<ArrayCount>1</ArrayCount><EngineCount>0</EngineCount><VolumeId>11</VolumeId><VolumeId>12</VolumeId>"
         "</MM_SMVolSnapsToDelete>"},
        {"delete of operation source 3 names the set's", &ZQMMDBSnapInfo::buildVolSnapsToDeleteXmlString,
         [](SMVolSnapInfo& s) {
             s.setOpSource(3);
             // 0x200000000 is written in full as Flags 8589934592.
             s.setSnapActionFlagsEx(0x200000000LL);
         },
         "<MM_SMVolSnapsToDelete><JobId>7</JobId><OpSource>3</OpSource><Flags>8589934592</Flags><HostId>44</HostId>"
         "<ArrayCount>0</ArrayCount><EngineCount>0</EngineCount><VolumeId>11</VolumeId><VolumeId>12</VolumeId>"
         "</MM_SMVolSnapsToDelete>"},
        {"revert without its flag", &ZQMMDBSnapInfo::buildVolSnapsToRevertXmlString,
         [](SMVolSnapInfo& s) { s.setSnapActionFlagsEx(0x80000); },
         "<MM_SMVolSnapsToRevert><JobId>7</JobId><HostId>9</HostId><VolumeId>11</VolumeId><VolumeId>12</VolumeId>"
         "</MM_SMVolSnapsToRevert>"},
        {"revert with its flag", &ZQMMDBSnapInfo::buildVolSnapsToRevertXmlString,
         [](SMVolSnapInfo& s) { s.setSnapActionFlagsEx(0x100001); },
         "<MM_SMVolSnapsToRevert><JobId>7</JobId><HostId>9</HostId><ActionFlags>1048577</ActionFlags>"
         "<VolumeId>11</VolumeId><VolumeId>12</VolumeId></MM_SMVolSnapsToRevert>"},
        {"prepare", &ZQMMDBSnapInfo::buildVolSnapsToPrepareXmlString, none,
         "<MM_SMVolSnapsToPrepare><JobId>7</JobId></MM_SMVolSnapsToPrepare>"},
    };
    ZQMMDBSnapInfo facade;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SMVolSnapInfo set = builderSet({11, 12});
        c.change(set);
        // The text starts out non-empty, so an exact match proves each builder replaces the string
        // rather than appending to it.
        std::string text = "former content";
        // Every builder returns 0 on these sets. No builder here has a failing case.
        EXPECT_EQ(0, (facade.*c.build)(set, text));
        EXPECT_EQ(c.expected, text);
    }

    // A set without volumes gives host 0 and no volume, and nothing breaks.
    SMVolSnapInfo empty = builderSet({});
    std::string text;
    // With no first volume to read, HostId falls back to 0.
    EXPECT_EQ(0, facade.buildVolSnapsToMountXmlString(empty, text));
    EXPECT_EQ("<MM_SMVolSnapsToMount><JobId>7</JobId><HostId>0</HostId><MountFlags>0</MountFlags>"
              "</MM_SMVolSnapsToMount>",
              text);
    // For the other builders only the return code is checked, and the text is overwritten each
    // time.
    for (Build build :
         {&ZQMMDBSnapInfo::buildVolSnapsToUnmountXmlString, &ZQMMDBSnapInfo::buildVolSnapsToDeleteXmlString,
          &ZQMMDBSnapInfo::buildVolSnapsToRevertXmlString})
        EXPECT_EQ(0, (facade.*build)(empty, text));
}

TEST_F(SnapValidationTest, MountTakesThePathOfAMountAlreadyOnTheHost)
{
    // V1 is mounted on host 21, the host every request names.
    const int m1 = mount(V1, S1, 21, "/mnt/v1");
    // The mount on host 22 and the mount with status 79 on host 21 are both passed over, so V3
    // gets no path.
    mount(V3, S2, 22, "/mnt/elsewhere");
    mount(V3, S2, 21, "/mnt/gone", 79);

    SMVolSnapInfo set = request({V1, V2, V3});
    // The sink must exist before the call so that it records the trace line checked below.
    RecordingLogSink log;
    ASSERT_EQ(0, facade.mountValidation(set, nullptr)) << facade.m_errorString;
    EXPECT_EQ("/mnt/v1", volume(set, V1).getMountPath());
    // The flag marks a path taken from an existing mount.
    EXPECT_TRUE(volume(set, V1).getMountPathFlag());
    // V2 has no mount job, so the path comes from its own stored mount fields.
    EXPECT_EQ("/mnt/own2", volume(set, V2).getMountPath()) << "the volume's own mount";
    EXPECT_EQ("", volume(set, V3).getMountPath()) << "mounted on another host, or unmounted";
    EXPECT_FALSE(volume(set, V3).getMountPathFlag());
    EXPECT_TRUE(
        log.contains("MountPath [/mnt/v1] is set for Volume [" + n(V1) + "] for XML - [<MM_SMVolSnapsToMount>"));
    EXPECT_EQ(0, set.getStatus());
    EXPECT_EQ(0, facade.getErrorCode());

    // The newest mount volume on the host wins; a set naming a VM host is
    // traced but keeps its paths.
    const int m2 = mount(V1, S1, 21, "/mnt/v1-again");
    // The comparison below assumes the newer mount has the larger id.
    ASSERT_GT(m2, m1);
    SMVolSnapInfo again = request({V1});
    ASSERT_EQ(0, facade.mountValidation(again, nullptr));
    EXPECT_EQ("/mnt/v1-again", again.volumes().front().getMountPath());
    SMVolSnapInfo vm = request({V1});
    // With VmHostId set, V1 gets neither a path nor the flag, even though its mounts on host 21
    // remain.
    vm.setVmHostId(5);
    ASSERT_EQ(0, facade.mountValidation(vm, nullptr));
    EXPECT_EQ("", vm.volumes().front().getMountPath());
    EXPECT_FALSE(vm.volumes().front().getMountPathFlag());
}

TEST_F(SnapValidationTest, AnErrorRowRefusesAndReachesTheSetAndTheFacade)
{
    // V1 has a mount so that its path decision is seen to survive the refusal that follows it.
    mount(V1, S1, 21, "/mnt/v1");
    struct Case {
        int volumeId;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {987654, 60210, "Volume [987654] does not exist."},
        {0, 60281, " is deleted or aged for pruning and cannot be mounted."}, // V4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        facade.resetError();
        // 0 in the table stands for V4, whose id is known only after SetUp.
        const int refused = c.volumeId != 0 ? c.volumeId : V4;
        // V1 comes first: its decision stays; the refusal ends the rows.
        SMVolSnapInfo set = request({V1, refused});
        // The row's own code is returned and stored as the set's error code. The set's status is
        // mount validation's 60277.
        EXPECT_EQ(c.code, facade.mountValidation(set, nullptr));
        EXPECT_EQ("/mnt/v1", volume(set, V1).getMountPath());
        EXPECT_EQ(60277, set.getStatus());
        EXPECT_EQ(c.code, set.getErrorCode());
        EXPECT_NE(std::string::npos, set.getErrorString().find(c.text)) << set.getErrorString();
        EXPECT_EQ(c.code, facade.getErrorCode());
        std::string catalogue;
        // The facade's error string is the catalogue text for the code, while the set's error
        // string keeps the row's text. Revert, by contrast, gives the facade the row's text.
        SMVolSnapInfo::getErrStringForErrCode(c.code, catalogue);
        EXPECT_STREQ(catalogue.c_str(), facade.m_errorString);
        EXPECT_NE('\0', facade.m_errorString[0]);
        expectVolumesCarry(set);
    }

    // Canned rows: the rows after an error row are not applied.
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMVolSnapsToMount_t*>(nullptr)), "MM_SMVolSnapsToMount");
    // An error row with code 5 and an empty text comes first.
    rows.add({{"o_ErrorCode", "5"}, {"o_ErrorStr", ZqProcRows::lit("")}});
    rows.add({{"o_SMVolumeId", n(V3)}, {"o_MountPath", ZqProcRows::lit("/mnt/late")}});
    facade.resetError();
    SMVolSnapInfo set = request({V3});
    // Code 5 comes back unchanged. The later row's path for V3 is never applied.
    EXPECT_EQ(5, facade.mountValidation(set, nullptr));
    EXPECT_EQ("", set.volumes().front().getMountPath());
    // The empty row text is replaced with a non-empty message.
    EXPECT_FALSE(set.getErrorString().empty()) << "an empty row text is filled";
}

TEST_F(SnapValidationTest, MountRowsForVolumesTheSetLacks)
{
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMVolSnapsToMount_t*>(nullptr)), "MM_SMVolSnapsToMount");
    // Without a path a row is ignored, whatever volume it names.
    rows.add({{"o_SMVolumeId", "424242"}});
    SMVolSnapInfo set = request({V1, V3});
    EXPECT_EQ(0, facade.mountValidation(set, nullptr));

    // Canned rows accumulate. The pathless row still comes first, then a row with a path for a
    // volume the set lacks.
    rows.add({{"o_SMVolumeId", "424242"}, {"o_MountPath", ZqProcRows::lit("/mnt/x")}});
    RecordingLogSink log;
    // That second row fails with 60277 and a fixed message. The log line names the missing volume
    // id.
    EXPECT_EQ(60277, facade.mountValidation(set, nullptr));
    EXPECT_STREQ("Failed to find the Volume in SMVolSnapInfo object.", facade.m_errorString);
    EXPECT_EQ(60277, set.getStatus());
    EXPECT_EQ(60277, set.getErrorCode());
    expectVolumesCarry(set);
    EXPECT_TRUE(log.contains("Failed to find the Volume [424242] in SMVolSnapInfo object for XML - ["));
}

// A failed read of the rows fails the validation with its code, never as an
// empty answer: the statement itself, or a row in the middle of the list.
TEST_F(SnapValidationTest, AFailedReadIsAFailureOfEveryValidation)
{
    using Run = int (ZQMMDBSnapInfo::*)(SMVolSnapInfo&, DBtran*);
    struct Case {
        const char* procedure;
        Run run;
        int code;
        // The row layout selects the columns that each procedure's canned rows fill.
        const ZqRowLayout& layout;
        // A valid first row is applied before the failing row, so the decisions it makes can be
        // checked after the failure.
        std::map<std::string, std::string> firstRow;
    };
    const Case cases[] = {
        {"MM_SMVolSnapsToMount",
         &ZQMMDBSnapInfo::mountValidation,
         60277,
         zqRowLayout(static_cast<MM_SMVolSnapsToMount_t*>(nullptr)),
         {{"o_SMVolumeId", n(V1)}, {"o_MountPath", ZqProcRows::lit("/mnt/first")}}},
        {"MM_SMVolSnapsToUnmount",
         &ZQMMDBSnapInfo::unmountValidation,
         60278,
         zqRowLayout(static_cast<MM_SMVolSnapsToUnmount_t*>(nullptr)),
         {{"o_SMVolumeId", n(V1)}, {"o_UnmountMode", "128"}}},
        {"MM_SMVolSnapsToDelete",
         &ZQMMDBSnapInfo::deleteValidation,
         60280,
         zqRowLayout(static_cast<MM_SMVolSnapsToDelete_t*>(nullptr)),
         {{"o_SMVolumeId", n(V1)}, {"o_DeleteMode", "1"}}},
        {"MM_SMVolSnapsToRevert",
         &ZQMMDBSnapInfo::revertValidation,
         60279,
         zqRowLayout(static_cast<MM_SMVolSnapsToRevert_t*>(nullptr)),
         {{"o_SMVolumeId", n(V1)}}},
        {"MM_SMVolSnapsToPrepare",
         &ZQMMDBSnapInfo::prepareValidation,
         60301,
         zqRowLayout(static_cast<MM_SMVolSnapsToPrepare_t*>(nullptr)),
         {{"o_SMVolumeId", n(V1)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure);
        // Each procedure is failed twice: once when the statement fails to run, and once when the
        // read fails at the second row.
        for (bool midList : {false, true}) {
            SCOPED_TRACE(midList ? "a row fails" : "the statement fails");
            facade.resetError();
            RecordingLogSink log;
            SMVolSnapInfo set = request({V1, V3});
            int rc;
            if (midList) {
                // The canned rows are scoped to this branch, so the armed fault in the other
                // branch meets the real body.
                ZqProcRows rows(*db, c.layout, c.procedure);
                rows.add(c.firstRow);
                rows.addFailingRow();
                rc = (facade.*c.run)(set, nullptr);
            } else {
                // The fault matches the procedure's EXEC statement and fails it with "database is
                // locked".
                zqArmFault((std::string("EXEC ") + c.procedure).c_str(), 1, 5, "database is locked");
                rc = (facade.*c.run)(set, nullptr);
            }
            // Each validation fails with its own status code: 60277 for mount, 60278 for unmount,
            // 60280 for delete, 60279 for revert and 60301 for prepare.
            EXPECT_EQ(c.code, rc);
            EXPECT_EQ(c.code, facade.getErrorCode());
            EXPECT_NE('\0', facade.m_errorString[0]);
            EXPECT_EQ(c.code, set.getStatus());
            EXPECT_EQ(c.code, set.getErrorCode());
            // The set's error string is the facade's exactly.
            EXPECT_EQ(std::string(facade.m_errorString), set.getErrorString());
            expectVolumesCarry(set);
            EXPECT_TRUE(log.contains(std::string("Failed to run ") + c.procedure + " with error ["));
            if (midList && c.code == 60277) {
                EXPECT_EQ("/mnt/first", volume(set, V1).getMountPath()) << "decisions before the failure stay";
            }
            if (midList && c.code == 60278) {
                // The request starts with no action flags, so 0x800000000 comes only from mode 128
                // in the first row.
                EXPECT_EQ(0x800000000LL, set.getSnapActionFlagsEx())
                    << "mode 128 of the first volume, then the failure";
            }
            if (midList && c.code == 60280) {
                // The first row's delete mode 1 has already left V1 with unmount mode 32 when the
                // failure comes.
                EXPECT_EQ(32, volume(set, V1).getUnmountMode());
            }
        }
    }
}

TEST_F(SnapValidationTest, ASetWithoutVolumesIsRefusedButPrepareNeedsNone)
{
    using Run = int (ZQMMDBSnapInfo::*)(SMVolSnapInfo&, DBtran*);
    const std::pair<Run, int> refused[] = {{&ZQMMDBSnapInfo::mountValidation, 60277},
                                           {&ZQMMDBSnapInfo::unmountValidation, 60278},
                                           {&ZQMMDBSnapInfo::deleteValidation, 60280},
                                           {&ZQMMDBSnapInfo::revertValidation, 60279}};
    // All four refuse an empty set with 103 in both the return code and the error code. The status
    // is still the operation's own code.
    for (const auto& [run, code] : refused) {
        SCOPED_TRACE(code);
        facade.resetError();
        SMVolSnapInfo set = request({});
        EXPECT_EQ(103, (facade.*run)(set, nullptr));
        EXPECT_EQ(code, set.getStatus());
        EXPECT_EQ(103, set.getErrorCode());
        EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "the volume-snapshot set holds no volume"));
    }
    facade.resetError();
    SMVolSnapInfo set = request({});
    // Prepare accepts the same empty set, because its request carries only the job id.
    EXPECT_EQ(0, facade.prepareValidation(set, nullptr));
}

TEST_F(SnapValidationTest, MountClosingStepsVirtualMachinesAndLinkedVolumes)
{
    // Only the first volume's flag asks for the virtual-machine validation.
    zqSpyOnProcedure(*db, "MM_SMVolSnapsToMountVM");
    SMVolSnapInfo later = request({V1, V3});
    // The flag on the second volume alone does not start the step: no call is recorded.
    std::next(later.volumeListBegin())->setVolumeFlagsEx(0x100000000LL);
    ASSERT_EQ(0, facade.mountValidation(later, nullptr)) << facade.m_errorString;
    EXPECT_TRUE(zqProcCalls(*db).empty());
    SMVolSnapInfo first = request({V1, V3});
    first.volumeListBegin()->setVolumeFlagsEx(0x100000000LL);
    ASSERT_EQ(0, facade.mountValidation(first, nullptr)) << facade.m_errorString;
    ASSERT_EQ(1u, zqProcCalls(*db).size());
    // A recorded call is the procedure name, a '|', then its XML request.
    EXPECT_EQ(0u, zqProcCalls(*db).front().find("MM_SMVolSnapsToMountVM|<MM_SMVolSnapsToMountVM>"));

    // Its refusal is the operation's: the code it set, in the set too.
    ZqProcRows vm(*db, zqRowLayout(static_cast<MM_SMVolSnapsToMountVM_t*>(nullptr)), "MM_SMVolSnapsToMountVM");
    vm.add({{"o_ErrorCode", "60329"}, {"o_ErrorStr", ZqProcRows::lit("the machine is gone")}});
    SMVolSnapInfo refused = request({V1});
    refused.volumeListBegin()->setVolumeFlagsEx(0x100000000LL);
    // The step's code becomes both the return code and the set's status. This differs from an
    // error row of the mount procedure, where the status stays 60277.
    EXPECT_EQ(60329, facade.mountValidation(refused, nullptr));
    EXPECT_EQ(60329, refused.getStatus());
    EXPECT_EQ(60329, refused.getErrorCode());
    expectVolumesCarry(refused);
    // The facade's error is cleared because the steps below expect success.
    facade.resetError();

    // Linked volumes: with the configuration value on, the mount status time
    // of the set's volumes is stamped; off (or absent), it is not.
    db->exec("UPDATE SMVolume SET MountStatusUpdateTime = 0");
    SMVolSnapInfo off = request({V1, V3});
    // No MMConfigs row exists yet, so the value is absent and nothing is stamped.
    ASSERT_EQ(0, facade.mountValidation(off, nullptr));
    EXPECT_EQ(0,
              db->queryInt("SELECT MAX(MountStatusUpdateTime) FROM SMVolume WHERE SMVolumeId IN (" + n(V1) + ", " +
                           n(V3) + ")"));
    // With the value 1, the next validation stamps both volumes, so the minimum of the two times
    // rises above 0.
    db->insert("MMConfigs", {{"name", "'MMCONFIG_UNIX_MOUNT_ALL_VOLUME_FOR_VG_ENABLED'"}, {"value", "1"}});
    SMVolSnapInfo on = request({V1, V3});
    ASSERT_EQ(0, facade.mountValidation(on, nullptr)) << facade.m_errorString;
    EXPECT_GT(db->queryInt("SELECT MIN(MountStatusUpdateTime) FROM SMVolume WHERE SMVolumeId IN (" + n(V1) + ", " +
                           n(V3) + ")"),
              0);

    RecordingLogSink log;
    // The mount status time update is failed while the configuration value is still on.
    zqArmFault("EXEC MM_SMUpdateMountStatusTime", 1, 5, "database is locked");
    SMVolSnapInfo failing = request({V1});
    EXPECT_NE(0, facade.mountValidation(failing, nullptr));
    // The set takes the update's status, 60257, instead of mount validation's 60277. The log names
    // the linked volumes.
    EXPECT_EQ(60257, failing.getStatus()) << "the update's own status";
    EXPECT_NE(0, failing.getErrorCode());
    EXPECT_TRUE(log.contains("Failed to update volume MountStatusTime for linked volumes"));
}

TEST_F(SnapValidationTest, UnmountModesFromTheMountsOnTheHost)
{
    const int m1 = mount(V1, S1, 21, "/mnt/v1");
    // The lambda returns a copy, and a default record when the snap is absent.
    const auto snap = [](const SMVolSnapInfo& set, int id) {
        for (const SMSnapInfo& s : set.snaps())
            if (s.getSMSnapId() == id)
                return s;
        return SMSnapInfo();
    };
    // V1 through its mount volume; V3 is mounted nowhere. S1 stays mapped:
    // V2, outside the request, is mounted on the host by its own mount.
    SMVolSnapInfo set = request({V1, V3});
    // Only V1 names its mount volume. V3 names none and is mounted nowhere.
    set.volumeListBegin()->setMountVolumeId(m1);
    ASSERT_EQ(0, facade.unmountValidation(set, nullptr)) << facade.m_errorString;
    // 1 unmounts V1. 32, which the delete test logs as SM_UMT_MOD_NO_OP, leaves V3 alone.
    EXPECT_EQ(1, volume(set, V1).getUnmountMode());
    EXPECT_EQ(32, volume(set, V3).getUnmountMode());
    // S1 gets unmap mode 2 because V2, outside the request, is still mounted on host 21. S2 gets
    // 0, and no action flag is raised.
    EXPECT_EQ(2, snap(set, S1).getUnmapMode());
    EXPECT_EQ(0, snap(set, S2).getUnmapMode());
    EXPECT_EQ(0, set.getSnapActionFlagsEx());

    // Both volumes of S1: unmounted and the snap unmapped.
    SMVolSnapInfo both = request({V1, V2});
    // V1 is unmounted here without naming a mount volume. With both of S1's volumes in the
    // request, S1 gets unmap mode 1.
    ASSERT_EQ(0, facade.unmountValidation(both, nullptr)) << facade.m_errorString;
    EXPECT_EQ(1, volume(both, V1).getUnmountMode());
    EXPECT_EQ(1, volume(both, V2).getUnmountMode());
    EXPECT_EQ(1, snap(both, S1).getUnmapMode());

    // A mount volume of another volume refuses; the set's decisions before
    // the refusing row stay.
    SMVolSnapInfo wrong = request({V2, V3});
    // m1 is a mount of V1 but is named for V3, so the second row refuses with 60285. V2's mode 1,
    // decided first, stays.
    std::next(wrong.volumeListBegin())->setMountVolumeId(m1);
    EXPECT_EQ(60285, facade.unmountValidation(wrong, nullptr));
    EXPECT_EQ(1, volume(wrong, V2).getUnmountMode());
    EXPECT_EQ(60278, wrong.getStatus());
    EXPECT_EQ(60285, wrong.getErrorCode());
    // The set's error string is the row's exact text naming both ids, and the status is unmount's
    // 60278.
    EXPECT_EQ("Mount volume [" + n(m1) + "] is not a mount of volume [" + n(V3) + "].", wrong.getErrorString());
    expectVolumesCarry(wrong);
}

TEST_F(SnapValidationTest, UnmountRowsTheFirstVolumesModeAndTheVirtualMachineStep)
{
    // No rows: the first volume's unmount mode 128 still raises the flag.
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMVolSnapsToUnmount_t*>(nullptr)), "MM_SMVolSnapsToUnmount");
    SMVolSnapInfo set = request({V1, V3});
    set.volumeListBegin()->setUnmountMode(128);
    set.setSnapActionFlagsEx(0x1);
    ASSERT_EQ(0, facade.unmountValidation(set, nullptr));
    // Mode 128 on the first volume adds 0x800000000 to the existing 0x1, giving 0x800000001.
    EXPECT_EQ(0x800000001LL, set.getSnapActionFlagsEx());

    // A snap row (volume 0) sets the unmap mode; rows naming records the set
    // lacks change nothing. A VSA set's virtual-machine refusal is 60278.
    rows.add({{"o_SMSnapId", n(S2)}, {"o_UnmountMode", "7"}});
    rows.add({{"o_SMVolumeId", "424242"}, {"o_UnmountMode", "9"}});
    rows.add({{"o_SMSnapId", "424242"}, {"o_UnmountMode", "9"}});
    ZqProcRows vm(*db, zqRowLayout(static_cast<MM_SMVolSnapsToUnmountVM_t*>(nullptr)), "MM_SMVolSnapsToUnmountVM");
    // The virtual-machine procedure refuses with 5 and the text "still attached".
    vm.add({{"o_ErrorCode", "5"}, {"o_ErrorStr", ZqProcRows::lit("still attached")}});
    SMVolSnapInfo vsa = request({V1, V3});
    vsa.volumeListBegin()->setVolumeFlagsEx(0x100000000LL);
    // The request for V1 and V3 holds S1 then S2, so back() is S2 with unmap mode 7.
    EXPECT_EQ(60278, facade.unmountValidation(vsa, nullptr));
    EXPECT_EQ(7, vsa.snaps().back().getUnmapMode());
    // V1's mode stays 0: no row names it and the request did not set it.
    EXPECT_EQ(0, volume(vsa, V1).getUnmountMode());
    // Unmount returns its own 60278, not the row's 5, and the row's text reaches the facade's
    // error string.
    EXPECT_EQ(60278, vsa.getStatus());
    EXPECT_EQ(60278, vsa.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "still attached"));
    expectVolumesCarry(vsa);
}

TEST_F(SnapValidationTest, DeleteModesFromSharedSnapsMountsReservationsAndBackupInstances)
{
    // The delete and unmount mode lines are looked for in the log, so the debug level is raised
    // and the facade rereads its parameters first.
    ScopedTestSettings settings;
    settings.set("DebugLevel", "3");
    ZQSnapInfoAccess::debug(facade)->refreshAllParams();
    RecordingLogSink log;
    // V1 alone: S1 stays for V2, so V1 goes logically (unmount mode 32).
    SMVolSnapInfo one = request({V1});
    // S1 is still held by V2, so V1 is deleted logically and left with unmount mode 32.
    ASSERT_EQ(0, facade.deleteValidation(one, nullptr)) << facade.m_errorString;
    EXPECT_EQ(32, volume(one, V1).getUnmountMode());
    EXPECT_TRUE(log.contains("Delete mode [SM_DEL_MOD_LOGICAL]"));
    EXPECT_TRUE(log.contains("Unmount mode [SM_UMT_MOD_NO_OP]"));
    // V3 alone, and V4 with a volume the database lacks: physical, the set
    // unchanged.
    SMVolSnapInfo three = request({V3, 987654});
    ASSERT_EQ(0, facade.deleteValidation(three, nullptr));
    // V3 is S2's only volume, so the delete is physical and V3's unmount mode stays 0.
    EXPECT_EQ(0, volume(three, V3).getUnmountMode());
    EXPECT_TRUE(log.contains("Delete mode [SM_DEL_MOD_PHYSICAL]"));

    // V1 and V2 with an external backup instance on S1: mode 4. The snap
    // flag is added once though V1 has two maps to S1 (logged twice), and
    // the upper half of the flags stays.
    ASSERT_EQ(0, facade.updateExtJob(5, S1, "version", "instance-1", "job", "dataset", nullptr));
    SMVolSnapInfo both = request({V1, V2});
    // This second map from V1 to S1 makes the backup instance line appear twice.
    both.addVolSnapMap(newMap(V1, S1, 0, MMSM_DBOP_STORED));
    // The upper half of the snap flags, 0x100000000, must survive the change.
    both.snapListBegin()->setSnapFlagsEx(0x100000001LL);
    log.clear();
    ASSERT_EQ(0, facade.deleteValidation(both, nullptr)) << facade.m_errorString;
    // 0x80000 is OR'ed in once, so 0x100000001 becomes 0x100080001. The log prints the lower 32
    // bits, 0x80001, as 524289.
    EXPECT_EQ(0x100080001LL, both.snaps().front().getSnapFlagsEx());
    int lines = 0;
    for (const RecordedLogLine& line : log.lines())
        lines += line.text.find("Adding flag to delete DFM Backup Instance for SMVolumeId[" + n(V1) + "] SMSnapId[" +
                                n(S1) + "] New SnapFlags[524289]") != std::string::npos;
    EXPECT_EQ(2, lines);

    // Refusals: a volume still mounted by a mount volume, one reserved by
    // another job.
    const int m3 = mount(V3, S2, 22, "/mnt/v3");
    SMVolSnapInfo mounted = request({V3});
    EXPECT_EQ(60282, facade.deleteValidation(mounted, nullptr));
    // The row's 60282 is returned, and the set's status is delete's 60280.
    EXPECT_EQ(60280, mounted.getStatus());
    EXPECT_EQ("Volume [" + n(V3) + "] is still mounted (mount volume [" + n(m3) + "]) and cannot be deleted.",
              mounted.getErrorString());
    facade.resetError();
    // A reservation of V4 by job 55, stored through addSnapResource in its own committed
    // transaction.
    SMVolSnapInfo holder;
    holder.setJobId(55);
    holder.setMountJobId(55);
    holder.setSnapActionFlags(0x80);
    holder.setSnapOpType(3);
    holder.addVolume(newVolume(V4, 70));
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    ASSERT_EQ(0, facade.addSnapResource(&holder, &tran)) << facade.m_errorString;
    ASSERT_EQ(0, tran.commitTran());
    SMVolSnapInfo reserved = request({V4});
    // Request job 90 does not match reserving job 55, so the delete is refused with 60283 and a
    // text naming the job.
    EXPECT_EQ(60283, facade.deleteValidation(reserved, nullptr));
    EXPECT_EQ("Volume [" + n(V4) + "] is reserved by job [55] and cannot be deleted.", reserved.getErrorString());
    expectVolumesCarry(reserved);
    facade.resetError();
    SMVolSnapInfo own = request({V4});
    own.setJobId(55);
    // The same request under job 55 passes over its own reservation.
    EXPECT_EQ(0, facade.deleteValidation(own, nullptr)) << "the job's own reservation";
}

TEST_F(SnapValidationTest, RevertRefusalsCarryTheRowsTextIntoTheFacade)
{
    SMVolSnapInfo ok = request({V1, V3});
    // A copy is kept so the two dumps can be compared after the validation.
    SMVolSnapInfo before = ok;
    ASSERT_EQ(0, facade.revertValidation(ok, nullptr)) << facade.m_errorString;
    std::string a, b;
    ok.dump(a);
    before.dump(b);
    EXPECT_EQ(b, a) << "an accepted revert leaves the set as it was";

    // V1 is mounted on host 22. Revert refuses it even though the request names host 21.
    const int m1 = mount(V1, S1, 22, "/mnt/v1");
    struct Case {
        int volumeId;
        int code;
        std::string text;
    };
    const Case cases[] = {
        {987654, 60210, "Volume [987654] does not exist."},
        {V4, 60281, "Volume [" + n(V4) + "] is deleted or aged for pruning and cannot be reverted."},
        {V1, 60282, "Volume [" + n(V1) + "] is still mounted (mount volume [" + n(m1) + "]) and cannot be reverted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        facade.resetError();
        // V3 comes first and is accepted, so each refusal comes from the second volume.
        SMVolSnapInfo set = request({V3, c.volumeId});
        EXPECT_EQ(c.code, facade.revertValidation(set, nullptr));
        EXPECT_EQ(60279, set.getStatus());
        EXPECT_EQ(c.code, set.getErrorCode());
        EXPECT_EQ(c.text, set.getErrorString());
        EXPECT_EQ(c.code, facade.getErrorCode());
        // Unlike mount, revert gives the facade's error string the row's own text.
        EXPECT_EQ(c.text, facade.m_errorString);
        expectVolumesCarry(set);
    }

    // Rows with a code below 1 are passed over; a volume without a snap.
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMVolSnapsToRevert_t*>(nullptr)), "MM_SMVolSnapsToRevert");
    // Rows with code 0 and code -4 are passed over even when they carry text, and the result is 0.
    rows.add({{"o_ErrorCode", "0"}});
    rows.add({{"o_ErrorCode", "-4"}, {"o_ErrorStr", ZqProcRows::lit("only a warning")}});
    facade.resetError();
    SMVolSnapInfo canned = request({V3});
    EXPECT_EQ(0, facade.revertValidation(canned, nullptr));
    // The status stays 0 when only passed-over rows are read.
    EXPECT_EQ(0, canned.getStatus());
}

TEST_F(SnapValidationTest, PrepareLogsThePruningBeforeTheSnap)
{
    RecordingLogSink log;
    // A set with only job 70 is enough. Prepare finds the job's volumes in the database.
    SMVolSnapInfo set;
    set.setJobId(70);
    ASSERT_EQ(0, facade.prepareValidation(set, nullptr)) << facade.m_errorString;
    EXPECT_TRUE(log.contains("MM_SMVolSnapsToPrepare for XML - [<MM_SMVolSnapsToPrepare><JobId>70</JobId>"));
    // V4, the aged volume, is logged as pruned before the snap. V3 is not.
    EXPECT_TRUE(log.contains("Pre-Snap Pruning - [Volume [" + n(V4) +
                             "] of job [70] waits for pruning and is pruned before the snap.]"));
    EXPECT_FALSE(log.contains("Volume [" + n(V3) + "] of job"));
    EXPECT_EQ(0, set.getStatus());

    // A negative code with a message logs nothing; a positive one refuses.
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMVolSnapsToPrepare_t*>(nullptr)), "MM_SMVolSnapsToPrepare");
    // A row with a negative code is passed over, and its log message is not written.
    rows.add({{"o_ErrorCode", "-1"}, {"o_LogMesg", ZqProcRows::lit("not to be seen")}});
    log.clear();
    ASSERT_EQ(0, facade.prepareValidation(set, nullptr));
    EXPECT_FALSE(log.contains("not to be seen"));
    // The rows accumulate: the -1 row is read first, then this row refuses with 60303.
    rows.add({{"o_ErrorCode", "60303"}, {"o_ErrorStr", ZqProcRows::lit("too many snaps")}});
    EXPECT_EQ(60303, facade.prepareValidation(set, nullptr));
    // The status is prepare's 60301, while the set's error string is the row's text exactly.
    EXPECT_EQ(60301, set.getStatus());
    EXPECT_EQ("too many snaps", set.getErrorString());
    EXPECT_TRUE(log.contains("MM_SMVolSnapsToPrepare failed with error [60303:too many snaps] for XML - ["));
}

// The bodies read their requests as data: anything but their document is
// refused with 103 and the reason, and nothing of it reaches SQL.
TEST_F(SnapValidationTest, RequestsThatAreNotTheirDocumentAreRefused)
{
    // A valid head for an unmount request, which each case below spoils in one place.
    const std::string head = "<MM_SMVolSnapsToUnmount><JobId>1</JobId><HostId>21</HostId><OpSource>0</OpSource>";
    // Each case pairs a request with a fragment of the reason: malformed text, wrong root, a
    // document type declaration, text in a volume id, 4294967297 (2^32 + 1) too large for 32 bits,
    // a value too large for 64 bits, a mount volume id with no volume before it, a repeated job
    // id, an unknown element and a missing host id.
    const std::string cases[][2] = {
        {"not xml", "not well-formed"},
        {"<Other><JobId>1</JobId></Other>", "root element is <Other>"},
        {"<!DOCTYPE MM_SMVolSnapsToUnmount [<!ENTITY x \"1\">]><MM_SMVolSnapsToUnmount/>", "document type declaration"},
        {head + "<VolumeId>1 OR 1=1</VolumeId></MM_SMVolSnapsToUnmount>", "<VolumeId> is not a whole number"},
        {head + "<VolumeId>" + n(V1) + "'); DELETE FROM SMVolume; --</VolumeId></MM_SMVolSnapsToUnmount>",
         "<VolumeId> is not a whole number"},
        {head + "<VolumeId>4294967297</VolumeId></MM_SMVolSnapsToUnmount>", "of 32 bits"},
        {head + "<MountFlags>99999999999999999999</MountFlags></MM_SMVolSnapsToUnmount>", "of 64 bits"},
        {head + "<MountVolumeId>4</MountVolumeId></MM_SMVolSnapsToUnmount>", "does not follow a <VolumeId>"},
        {head + "<JobId>2</JobId></MM_SMVolSnapsToUnmount>", "<JobId> is given twice"},
        {head + "<Secret>1</Secret></MM_SMVolSnapsToUnmount>", "unknown element <Secret>"},
        {"<MM_SMVolSnapsToUnmount><JobId>1</JobId></MM_SMVolSnapsToUnmount>", "has no <HostId>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        // The statement is built with no connection, and its values are given directly.
        MM_SMVolSnapsToUnmount st(nullptr);
        st.setValues(c[0].c_str(), 0, "");
        int counter = 0;
        // The refusal arrives as one row, read with 0, carrying code 103 and the reason.
        ASSERT_EQ(0, getNextRow(&st, &counter));
        EXPECT_EQ(103, st.getDataPtr()->o_ErrorCode);
        EXPECT_NE(nullptr, std::strstr(st.getDataPtr()->o_ErrorStr, c[1].c_str())) << st.getDataPtr()->o_ErrorStr;
        // A second read returns 100, which ends the rows.
        EXPECT_EQ(100, getNextRow(&st, &counter));
    }
    // All four stored volumes are still present, so the SQL text inside the volume id did not run.
    EXPECT_EQ(4,
              db->queryInt("SELECT COUNT(*) FROM SMVolume WHERE SMVolumeId IN (" + n(V1) + "," + n(V2) + "," + n(V3) +
                           "," + n(V4) + ")"));

    // Each body knows only its own elements.
    MM_SMVolSnapsToPrepare prepare(nullptr);
    // A VolumeId, valid in other requests, is an unknown element for prepare.
    prepare.setValues("<MM_SMVolSnapsToPrepare><JobId>1</JobId><VolumeId>3</VolumeId></MM_SMVolSnapsToPrepare>", 0, "");
    int counter = 0;
    ASSERT_EQ(0, getNextRow(&prepare, &counter));
    EXPECT_EQ(103, prepare.getDataPtr()->o_ErrorCode);
    EXPECT_NE(nullptr, std::strstr(prepare.getDataPtr()->o_ErrorStr, "unknown element <VolumeId>"));
}

} // namespace
