// Mounts to virtual machines: raw device mapping settings of a mount host,
// vCenter details, and the validation of mounts and unmounts of a set.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMGetPRDMMountDetails.h"
#include "Db/Proc/MM_SMVolSnapsToMountVM.h"
#include "Db/Proc/MM_SMVolSnapsToUnmountVM.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "snapmsg/SMMountRecords.h"
#include "sys/CZyString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace {

// Each test builds on settings rows (setting), a stored set of job 70 (addVolumes), or a request
// set for host 21 (request).
class SnapVMMountTest : public ZqDbTest {
protected:
    // enabled defaults to 1 and entityType to 3. The tests show that a disabled row or one with
    // entity type 5 does not count as the switch.
    void setting(int host, const std::string& key, const std::string& type, const std::string& value, int enabled = 1,
                 int entityType = 3)
    {
        db->insert("APP_AdvanceSettings",
                   {{"entityId", n(host)},
                    {"keyName", ZqTestDatabase::lit(key)},
                    {"type", ZqTestDatabase::lit(type)},
                    {"relativePath", ZqTestDatabase::lit("MediaAgent")},
                    {"value", ZqTestDatabase::lit(value)},
                    {"enabled", n(enabled)},
                    {"entityType", n(entityType)}});
    }

    // Job 70: volumes V1 and V2 on snap S1 (device /dev/s1, status 5), V3 on
    // S2. V2 is mounted on host 21 (mount status 59, path /mnt/v2).
    void addVolumes()
    {
        // After addXDRInfoToDB, the set's volumes and snaps carry their stored ids. These are read
        // back in list order into V1 to V3, S1 and S2.
        SMVolSnapInfo set;
        set.setJobId(70);
        set.addVolume(newVolume(-1, 70));
        SMVolumeInfo v2 = newVolume(-2, 70);
        v2.setMountHostId(21);
        v2.setMountStatus(59);
        v2.setMountPath("/mnt/v2");
        v2.setMountGUID("guid-v2");
        v2.setMountDevice("/dev/sdv2");
        set.addVolume(v2);
        set.addVolume(newVolume(-3, 70));
        SMSnapInfo s1 = newSnap(-11);
        s1.setSnapDevice("/dev/s1");
        s1.setSnapStatus(5);
        set.addSnap(s1);
        set.addSnap(newSnap(-12));
        // V1 and V2 share snap S1, so the mounted V2 is V1's sibling. V3 alone is on S2.
        set.addVolSnapMap(newMap(-1, -11));
        set.addVolSnapMap(newMap(-2, -11));
        set.addVolSnapMap(newMap(-3, -12));
        ASSERT_EQ(0, facade.addXDRInfoToDB(set, nullptr)) << facade.m_errorString;
        auto v = set.volumes().begin();
        V1 = (v++)->getSMVolumeId();
        V2 = (v++)->getSMVolumeId();
        V3 = v->getSMVolumeId();
        S1 = set.snaps().front().getSMSnapId();
        S2 = set.snaps().back().getSMSnapId();
    }

    // A set to mount or unmount on host 21: the volumes given, with their
    // maps and snaps.
    SMVolSnapInfo request(const std::vector<int>& volumeIds)
    {
        SMVolSnapInfo set;
        set.setJobId(90);
        for (int id : volumeIds) {
            SMVolumeInfo v;
            v.setSMVolumeId(id);
            v.setMountHostId(21);
            set.addVolume(v);
            // V3 maps to S2 and every other volume to S1. The snap is added once, however many
            // volumes map to it.
            const int snapId = id == V3 ? S2 : S1;
            set.addVolSnapMap(newMap(id, snapId, 0, MMSM_DBOP_STORED));
            if (std::none_of(set.snaps().begin(), set.snaps().end(),
                             [&](const SMSnapInfo& s) { return s.getSMSnapId() == snapId; })) {
                SMSnapInfo s;
                s.setSMSnapId(snapId);
                set.addSnap(s);
            }
        }
        return set;
    }

    ZQMMDBSnapInfo facade;
    int V1 = 0, V2 = 0, V3 = 0, S1 = 0, S2 = 0;
};

TEST(SnapVMMountPieces, PredicatesStopAtTheFirstMatchAndEmptyTextsAreNeverNull)
{
    std::list<SMVolumeInfo> volumes(3);
    auto it = volumes.begin();
    (it++)->setSMVolumeId(4);
    it->setSMVolumeId(7);
    it->setMountPath("first");
    (++it)->setSMVolumeId(7);
    const auto found = std::find_if(volumes.begin(), volumes.end(), findVolumeId(7));
    ASSERT_NE(volumes.end(), found);
    EXPECT_EQ("first", found->getMountPath());
    std::list<SMSnapInfo> snaps(1);
    EXPECT_EQ(snaps.end(), std::find_if(snaps.begin(), snaps.end(), findSnapId(3)));
    // A default snap has id 0, so findSnapId(0) matches it.
    EXPECT_NE(snaps.end(), std::find_if(snaps.begin(), snaps.end(), findSnapId(0)));

    EXPECT_STREQ("", CZyString("").c_str());
    EXPECT_STREQ("", CZyString(nullptr).c_str());
    EXPECT_STREQ("", CZyString().c_str());
    EXPECT_STREQ("MediaAgent", CZyString("MediaAgent").c_str());
}

TEST_F(SnapVMMountTest, RawDeviceMappingSwitchAndVCenterNameOfAHost)
{
    struct Case {
        const char* value;
        bool on;
    };
    // Only "true" in any letter case turns the switch on. "1", "yes" and a trailing space do not.
    const Case cases[] = {{"true", true}, {"TRUE", true}, {"True", true},
                          {"1", false},   {"yes", false}, {"true ", false}};
    int host = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Each case gets its own host, so rows from earlier cases cannot match.
        ++host;
        setting(host, "bPerformRDMMount", "BOOLEAN", c.value);
        setting(host, "sVCenterNameForVM", "STRING", "vc.example");
        // on starts at the opposite value, so each check shows that the call wrote it.
        bool on = !c.on;
        std::string name = "given";
        EXPECT_EQ(1, facade.getPRDMFlagAndvCenterName(host, on, name)) << facade.m_errorString;
        EXPECT_EQ(c.on, on);
        // When the switch is read as off, the name comes back empty even though a name setting
        // exists.
        EXPECT_EQ(c.on ? "vc.example" : "", name);
    }

    // No switch (or only rows that do not count): 1, nothing changed, 100.
    setting(200, "bPerformRDMMount", "BOOLEAN", "true", 0);
    setting(200, "bPerformRDMMount", "BOOLEAN", "true", 1, 5);
    bool on = true;
    std::string name = "given";
    // Only rows that do not count, so the result is 1 with on and name untouched and error code
    // 100.
    EXPECT_EQ(1, facade.getPRDMFlagAndvCenterName(200, on, name));
    EXPECT_TRUE(on);
    EXPECT_EQ("given", name);
    EXPECT_EQ(100, facade.getErrorCode());

    // An empty value: 1, unchanged.
    setting(201, "bPerformRDMMount", "BOOLEAN", "", 1, 28);
    EXPECT_EQ(1, facade.getPRDMFlagAndvCenterName(201, on, name));
    EXPECT_EQ("given", name);

    // The switch on without a vCenter name: 0 (100), or an empty one: 0.
    setting(202, "bPerformRDMMount", "BOOLEAN", "true");
    // The switch on without a name setting returns 0 with error code 100. An empty name also
    // returns 0.
    EXPECT_EQ(0, facade.getPRDMFlagAndvCenterName(202, on, name));
    EXPECT_EQ(100, facade.getErrorCode());
    setting(202, "sVCenterNameForVM", "STRING", "");
    EXPECT_EQ(0, facade.getPRDMFlagAndvCenterName(202, on, name));

    // A failing read.
    zqArmFault("FROM \"APP_AdvanceSettings\"", 1, 10, "disk I/O error");
    EXPECT_EQ(0, facade.getPRDMFlagAndvCenterName(101, on, name));
    EXPECT_NE(0, facade.getErrorCode());
}

TEST_F(SnapVMMountTest, VCenterDetailsComeFromTheDatabaseWithoutTheCallersOnesOverwritten)
{
    db->insert("SMVCenter",
               {{"VCenterId", "1"},
                {"VCenterName", ZqTestDatabase::lit("vc.example")},
                {"HostName", ZqTestDatabase::lit("vc-host")},
                {"UserName", ZqTestDatabase::lit("admin")},
                {"Password", ZqTestDatabase::lit("stored-secret")}});
    db->insert("SMVCenterVM", {{"ClientId", "21"}, {"VCenterId", "1"}, {"VMUUID", ZqTestDatabase::lit("uuid-21")}});
    // The proxies are inserted as b then a and come back as a, b.
    db->insert("SMVCenterProxy", {{"VCenterId", "1"}, {"ProxyName", ZqTestDatabase::lit("proxy-b")}});
    db->insert("SMVCenterProxy", {{"VCenterId", "1"}, {"ProxyName", ZqTestDatabase::lit("proxy-a")}});

    SMPRDMDetails details;
    details.MountHostId = 21;
    // The caller's user is kept over the stored "admin". The host, password, VM UUID and proxies
    // are filled from the database.
    details.vCenterName = "vc.example";
    details.vCenterUser = "caller";
    EXPECT_EQ(1, facade.getVCenterDetailsforRDM(details, nullptr));
    EXPECT_EQ("vc-host", details.vCenterHost);
    EXPECT_EQ("caller", details.vCenterUser);
    EXPECT_STREQ("stored-secret", details.vCenterPass.c_str());
    EXPECT_EQ("uuid-21", details.vVMUUID);
    EXPECT_EQ((std::list<std::string> {"proxy-a", "proxy-b"}), details.ProxyNames);

    // A host the vCenter has no machine for: not enough to go on; the
    // password never reaches the log.
    RecordingLogSink log;
    // Host 22 has no VM row, so the VM UUID is missing. The call returns 0 with error 261, and the
    // text names what is lacking.
    SMPRDMDetails other;
    other.MountHostId = 22;
    other.vCenterName = "vc.example";
    EXPECT_EQ(0, facade.getVCenterDetailsforRDM(other, nullptr));
    EXPECT_TRUE(log.contains("Insufficient parameters for pRDM operation. VCHost-[vc-host], VCUser-[admin], "
                             "VCPass-[****], VCProxyList-[2] and VMUUID-[]."));
    EXPECT_FALSE(log.contains("stored-secret"));
    EXPECT_EQ(261, facade.getErrorCode());
    EXPECT_NE(std::string::npos,
              std::string(facade.m_errorString).find("the vCenter details of mount host [22] lack: VM UUID"))
        << facade.m_errorString;
    EXPECT_EQ(std::string::npos, std::string(facade.m_errorString).find("stored-secret"));

    // An unknown vCenter is the procedure's error: its code and reason.
    SMPRDMDetails unknown;
    // The quotes in the name reach the log and the error text as given. The unknown vCenter gives
    // the procedure's code 103.
    unknown.vCenterName = "vc.\"other\"";
    EXPECT_EQ(0, facade.getVCenterDetailsforRDM(unknown, nullptr));
    EXPECT_TRUE(log.contains("vCenter vc.\"other\" is not known"));
    EXPECT_EQ(103, facade.getErrorCode());
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("vCenter vc.\"other\" is not known"));

    // The first value given wins; no proxy at all is not enough.
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMGetPRDMMountDetails_t*>(nullptr)), "MM_SMGetPRDMMountDetails");
    // Across the canned rows, the first value given for each field wins: the user from row one,
    // the host from row two. With no proxy, the call returns 0.
    rows.add({{"o_vCenterUser", ZqProcRows::lit("u1")},
              {"o_vCenterPass", ZqProcRows::lit("p1")},
              {"o_vVMUUID", ZqProcRows::lit("id1")}});
    rows.add({{"o_vCenterHost", ZqProcRows::lit("h2")}, {"o_vCenterUser", ZqProcRows::lit("u2")}});
    SMPRDMDetails canned;
    EXPECT_EQ(0, facade.getVCenterDetailsforRDM(canned, nullptr));
    EXPECT_EQ("h2", canned.vCenterHost);
    EXPECT_EQ("u1", canned.vCenterUser);
    EXPECT_TRUE(canned.ProxyNames.empty());
    EXPECT_TRUE(log.contains("VCProxyList-[0]"));
}

TEST_F(SnapVMMountTest, MountValidationTakesTheSiblingsMountDetails)
{
    addVolumes();
    SMVolSnapInfo set = request({V1, V3});
    // A flag above bit 31 is written in full, as 4294967296.
    set.setSnapActionFlagsEx(0x100000000LL);
    std::string xml;
    EXPECT_EQ(0, facade.buildVolSnapsToMountVMXmlString(set, xml));
    EXPECT_EQ("<MM_SMVolSnapsToMountVM><JobId>90</JobId><HostId>21</HostId><MountFlags>4294967296</MountFlags>"
              "<MountMode>0</MountMode><SMVolumes><VolumeId>" +
                  n(V1) + "</VolumeId><VolumeId>" + n(V3) + "</VolumeId></SMVolumes></MM_SMVolSnapsToMountVM>",
              xml);
    // The first string, built before any mount volume id was set, has no MountVolumeId element.
    // Once the id is set, the element follows the volume id.
    set.volumeListBegin()->setMountVolumeId(44);
    EXPECT_EQ(0, facade.buildVolSnapsToMountVMXmlString(set, xml));
    EXPECT_NE(std::string::npos, xml.find("<VolumeId>" + n(V1) + "</VolumeId><MountVolumeId>44</MountVolumeId>"));

    // V1 takes the mount path, GUID and device of V2, its sibling mounted on host 21 on snap S1.
    // S1 takes its device and status from the stored snap.
    ASSERT_EQ(0, facade.mountValidationForVSAv2(set, nullptr)) << facade.m_errorString;
    const SMVolumeInfo& v1 = set.volumes().front();
    EXPECT_EQ("/mnt/v2", v1.getMountPath());
    EXPECT_EQ("guid-v2", v1.getMountGUID());
    EXPECT_EQ("/dev/sdv2", v1.getMountDevice());
    EXPECT_EQ("", set.volumes().back().getMountPath()); // V3 has no sibling
    EXPECT_EQ("/dev/s1", set.snaps().front().getSnapDevice());
    EXPECT_EQ(5, set.snaps().front().getSnapStatus());
    EXPECT_EQ("", set.snaps().back().getSnapDevice());

    // Nothing mounted on another host.
    SMVolSnapInfo elsewhere = request({V1});
    // The request is for host 22, where V2 is not mounted, so V1 gets no mount details.
    elsewhere.volumeListBegin()->setMountHostId(22);
    ASSERT_EQ(0, facade.mountValidationForVSAv2(elsewhere, nullptr));
    EXPECT_EQ("", elsewhere.volumes().front().getMountPath());
}

TEST_F(SnapVMMountTest, MountValidationFailures)
{
    addVolumes();
    RecordingLogSink log;
    // The canned rows stand in for the procedure's output in the next calls.
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMVolSnapsToMountVM_t*>(nullptr)), "MM_SMVolSnapsToMountVM");
    // Flags other than 1 change nothing; an error row fails the set.
    rows.add({{"o_MountVMVolId", n(V1)}, {"o_Flag", "2"}, {"o_SiblingVMVolId", n(V2)}});
    rows.add({{"o_MountVMVolId", n(V1)}, {"o_Flag", "0"}, {"o_SiblingVMVolId", n(V2)}});
    SMVolSnapInfo set = request({V1});
    EXPECT_EQ(0, facade.mountValidationForVSAv2(set, nullptr));
    EXPECT_EQ("", set.volumes().front().getMountPath());
    rows.add({{"o_ErrorCode", "60280"}, {"o_ErrorStr", ZqProcRows::lit("the machine is gone")}});
    EXPECT_EQ(60280, facade.mountValidationForVSAv2(set, nullptr));
    EXPECT_EQ(60280, set.getStatus());
    EXPECT_EQ(60280, set.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "the machine is gone"));
    facade.resetError();

    // A sibling that does not exist; a failing read (60277, the read's code
    // returned).
    db->exec("DELETE FROM zqfx_MM_SMVolSnapsToMountVM");
    rows.add({{"o_MountVMVolId", n(V1)}, {"o_Flag", "1"}, {"o_SiblingVMVolId", "987654"}});
    SMVolSnapInfo again = request({V1});
    EXPECT_NE(0, facade.mountValidationForVSAv2(again, nullptr));
    EXPECT_TRUE(log.contains("Failed to get SMVolume info for Volume Id [987654]"));
    facade.resetError();
    db->exec("DELETE FROM zqfx_MM_SMVolSnapsToMountVM");
    // A failing row sets error code 60277 on the facade, while the return value is a different,
    // nonzero code.
    rows.addFailingRow();
    const int rc = facade.mountValidationForVSAv2(again, nullptr);
    EXPECT_NE(0, rc);
    EXPECT_NE(60277, rc);
    EXPECT_EQ(60277, facade.getErrorCode());
    EXPECT_TRUE(log.contains("Failed to run MM_SMVolSnapsToMountVM with error ["));
}

TEST_F(SnapVMMountTest, UnmountValidationGivesUnmountAndUnmapModes)
{
    addVolumes();
    // V1 mounted too: unmounting V1 alone leaves V2 on the snap (detach
    // only); unmounting both frees it.
    db->exec("UPDATE SMVolume SET MountHostId = 21, MountStatus = 59, MountPath = '/mnt/v1' WHERE SMVolumeId = " +
             n(V1));
    SMVolSnapInfo one = request({V1});
    one.setOpSource(3);
    std::string xml;
    EXPECT_EQ(0, facade.buildVolSnapsToUnmountVMXmlString(one, xml));
    EXPECT_EQ("<MM_SMVolSnapsToUnmountVM><JobId>90</JobId><HostId>21</HostId><OpSource>3</OpSource>"
              "<MountFlags>0</MountFlags><SMVolumes><VolumeId>" +
                  n(V1) + "</VolumeId></SMVolumes></MM_SMVolSnapsToUnmountVM>",
              xml);
    // The MountMode element appears only once the mode is set, placed after MountFlags.
    one.setVSAMountMode(2);
    EXPECT_EQ(0, facade.buildVolSnapsToUnmountVMXmlString(one, xml));
    EXPECT_NE(std::string::npos, xml.find("<MountFlags>0</MountFlags><MountMode>2</MountMode><SMVolumes>"));

    ASSERT_EQ(0, facade.unmountValidationForVSAv2(one, nullptr)) << facade.m_errorString;
    EXPECT_EQ(2, one.volumes().front().getUnmountMode());
    EXPECT_EQ(2, one.snaps().front().getUnmapMode());
    SMVolSnapInfo both = request({V1, V2});
    ASSERT_EQ(0, facade.unmountValidationForVSAv2(both, nullptr)) << facade.m_errorString;
    EXPECT_EQ(1, both.volumes().front().getUnmountMode());
    EXPECT_EQ(1, both.volumes().back().getUnmountMode());
    EXPECT_EQ(1, both.snaps().front().getUnmapMode());

    // A row naming only a snap; an error row (60278, the set untouched).
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMVolSnapsToUnmountVM_t*>(nullptr)), "MM_SMVolSnapsToUnmountVM");
    // A row naming only a snap sets that snap's unmap mode to 7 and leaves the volume's unmount
    // mode at 0.
    rows.add({{"o_MountVMSnapId", n(S1)}, {"o_UnmountMode", "7"}});
    SMVolSnapInfo set = request({V1});
    EXPECT_EQ(0, facade.unmountValidationForVSAv2(set, nullptr));
    EXPECT_EQ(0, set.volumes().front().getUnmountMode());
    EXPECT_EQ(7, set.snaps().front().getUnmapMode());
    // The error row's code 5 is not returned. The call returns and records 60278 with the row's
    // text, and the set's status stays 0, unlike in mount validation.
    rows.add({{"o_ErrorCode", "5"}, {"o_ErrorStr", ZqProcRows::lit("still in use")}});
    EXPECT_EQ(60278, facade.unmountValidationForVSAv2(set, nullptr));
    EXPECT_EQ(60278, facade.getErrorCode());
    EXPECT_EQ(0, set.getStatus());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "still in use"));
}

} // namespace
