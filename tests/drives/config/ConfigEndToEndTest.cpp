// The configuration listing end to end: a configuration built the way the
// services build one (clients, media agent installs, NDMP hosts, renames and
// state changes through the library's own operations; libraries, drives and
// mount paths through their generated table bindings; the rows no operation
// writes yet through the generated row structures), on a database the
// library made by itself (zqCreateDatabase), then listed in modes 0, 1 and 2
// with every list checked; listed in mode 1 with each statement and each
// non-throwing allocation failing in turn. No procedure body is replaced.
#include "support/RecordingSink.h"
#include "support/ZqReadSweep.h"
#include "support/ZqTestDb.h"

#include "Db/Platform/MMCenteraAccessNode.h"
#include "Db/Platform/MMCenteraInfo.h"
#include "Db/Platform/MMCopyManager.h"
#include "Db/Platform/MMDRUInfo.h"
#include "Db/Platform/MMDevice.h"
#include "Db/Platform/MMDeviceController.h"
#include "Db/Platform/MMDriveController.h"
#include "Db/Platform/MMDrivePool.h"
#include "Db/Platform/MMDriveType.h"
#include "Db/Platform/MMLibraryController.h"
#include "Db/Platform/MMLibraryHostInfo.h"
#include "Db/Platform/MMMasterPool.h"
#include "Db/Platform/MMMountPathToStorageDevice.h"
#include "Db/Tbl/APP_ClientProp.h"
#include "Db/Tbl/MMDrive.h"
#include "Db/Tbl/MMLibrary.h"
#include "Db/Tbl/MMMountPath.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBDriveInfo.h"
#include "facades/ZQMMDBDrivePool.h"
#include "facades/ZQMMDBMasterPoolInfo.h"
#include "facades/ZQMMDBMediaAgent.h"
#include "facades/ZQMMDBNdmpHostInfo.h"
#include "services/ZQClient.h"
#include "sys/ZqString.h"
#include "tables/MMKeyedInsert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A row of the table layer written with its table's new id put back into
// the row.
template <class Row> int addRow(Row& row, const char* keyColumn)
{
    // The key column names the identity field that rowInsert(true) writes the table's new id back
    // into, so callers read the id from the row right after this call.
    MMKeyedInsert st(zqRowLayout(&row), &row, keyColumn, nullptr);
    const int rc = st.rowInsert(true);
    // A non-fatal check, so a failed insert is reported while the build carries on and the caller
    // still gets rc.
    EXPECT_EQ(0, rc) << st.getErrorStr(rc);
    return rc;
}

// A row of a table without an identity column.
template <class Row> void addPlainRow(Row& row)
{
    // This is the path for rows with no identity to read back, which is why rowInsert gets false
    // here; addMountPath does the same because it sets its own key.
    MMRowStatement st(zqRowLayout(&row), &row, nullptr);
    const int rc = st.rowInsert(false);
    EXPECT_EQ(0, rc) << st.getErrorStr(rc);
}

// The ids of the entries of one pair, in entry order.
template <class Entry, class Id> std::vector<int> ids(std::uint32_t count, const Entry* list, Id id)
{
    // The ids keep entry order, so comparing them with an expected vector checks order as well as
    // membership. For example, count 2 over entries with ids 5 and 7 gives {5, 7}. With count 0
    // the list is never touched, even when it is null.
    std::vector<int> out;
    for (std::uint32_t i = 0; i < count; ++i)
        out.push_back(id(list[i]));
    return out;
}

// Each test gets the configuration built anew in SetUp. The id vectors below record the new rows
// in creation order, and the listings are compared against that order.
class ConfigEndToEndTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // build runs after the base SetUp, so its rows go into the database that SetUp prepared.
        // An ASSERT failing inside build returns only from build, so the rows after it are never
        // written.
        build();
    }

    // Media agents ma1, ma2 and ma3, each installed with the three copy
    // manager controls:
    // - library tape1 (its controller run by ma1, active and with library
    //   host information, another by ma2): master pool A with drives D1 (ma1,
    //   pool DP1) and D2 (ma2, NDMP pool DP2 behind the filer's NDMP host);
    // - library disk2, no controller: ma1 reaches its mount path MP1 on a
    //   storage device it has a controller of, ma2 its mount path MP2 through
    //   its disk pool DP3 in master pool B;
    // - library tape3 of ma3 alone (controller, master pool C, pool DP4,
    //   drive D3).
    // ma2 carries attribute 0x40, ma3 is disabled; a Centera device with an
    // access node and a DRU complete the configuration.
    void build()
    {
        // The clients are created in this order, so ma[0], ma[1] and ma[2] are ma1, ma2 and ma3;
        // list() expects the media agents back in exactly that order.
        for (const char* name : {"ma1", "ma2", "ma3"}) {
            ZQClient client(name, false, 0);
            ASSERT_EQ(0, client.createClient(nullptr)) << client.getLastErrorText();
            unsigned long long id = 0;
            ASSERT_EQ(0, client.getClientId(id, nullptr));
            // The client id is narrowed to int because every id the listings are compared against
            // is an int.
            ma.push_back(static_cast<int>(id));
            // AddHost takes a non-const char*, so the name is copied into a buffer whose length,
            // strlen + 1, keeps the terminating NUL.
            std::vector<char> text(name, name + std::strlen(name) + 1);
            ZQMMDBMediaAgent agent;
            ASSERT_EQ(0, agent.AddHost(text.data(), 0)) << agent.m_errorString;
        }
        ZQMMDBMediaAgent agents;
        // Sets the 0x40 bits of ma2 under the mask 0x40; list() checks that this value is listed
        // as ma2's attribute.
        ASSERT_EQ(0, agents.setMediaAgentAttributeByMask(ma[1], 0x40, 0x40));
        // setMediaAgentStatus works on the client named in mediaAgentClientId, so this field must
        // be set first. Only ma3 is disabled, and list() expects enabled 0 for it.
        agents.mediaAgentClientId = ma[2];
        ASSERT_EQ(0, agents.setMediaAgentStatus(false));
        // The InstallDir property of ma1 is what list() expects back as the first agent's
        // installDir.
        APP_ClientProp installDir(nullptr);
        installDir.getDataPtr()->componentNameId = ma[0];
        zqstrcpy(installDir.getDataPtr()->attrName, "InstallDir");
        zqstrcpy(installDir.getDataPtr()->attrVal, "/opt/ma1");
        ASSERT_EQ(0, installDir.rowInsert(true));

        // The copy managers the installs made controls of (ids 1 to 3).
        for (const char* name : {"copy manager", "open systems", "filer"}) {
            // The names are inserted in this order, and the mode 1 test expects copy manager ids
            // 1, 2 and 3 for each agent's controls.
            MMCopyManager_t m;
            zqstrcpy(m.copyMgrName, name);
            m.concurrencyLimit = 4;
            addRow(m, "copyManagerId");
        }

        MMDriveType_t type;
        zqstrcpy(type.DriveTypeName, "LTO8");
        type.capabilityNumber = 1;
        type.CleaningDurationSec = 90;
        type.MaxSoftErrsLifeTime = 500;
        addRow(type, "DriveTypeId");
        // The id is only known after addRow has put it back into type. addDrive reads driveType,
        // so the drive type must exist before any drive is added.
        driveType = type.DriveTypeId;

        // A braced list evaluates its elements left to right, so the libraries get their ids in
        // this order. Only tape1 has a GUID, and disk2 is the one with type 3.
        lib = {addLibrary("tape1", 1, "GUID-L1"), addLibrary("disk2", 3, ""), addLibrary("tape3", 1, "")};
        // The active flag also sets ConnectionType (see addController). lcp[0] is ma1's active
        // controller of tape1, lcp[1] ma2's inactive one, and lcp[2] belongs to ma3 on tape3.
        lcp = {addController(lib[0], ma[0], 1), addController(lib[0], ma[1], 0), addController(lib[2], ma[2], 1)};
        // The host information is keyed by lcp[0], the active controller; these are the server
        // version, host name and device name that checkNamedAgents reads from that entry.
        MMLibraryHostInfo_t hostInfo;
        hostInfo.LibraryControllerId = lcp[0];
        zqstrcpy(hostInfo.NetHostName, "server1.example");
        zqstrcpy(hostInfo.ServerVersion, "11.80");
        zqstrcpy(hostInfo.DeviceName, "/dev/sg1");
        addPlainRow(hostInfo);

        // The second argument of each call becomes NumberOfDrives, so pool[0] is expected to list
        // totalDrives 2.
        pool = {addMasterPool(lib[0], 2), addMasterPool(lib[1], 0), addMasterPool(lib[2], 1)};
        ZQMMDBMasterPoolInfo masterPools;
        // Every pool is inserted as "master pool", so this rename is how the listing comes to show
        // "pool A" for pool[0].
        ASSERT_EQ(0, masterPools.setMasterpoolName(pool[0], "pool A", nullptr));

        // The NDMP host must exist before the drive pools, because DP2 stores the ndmpHost id that
        // addNDMPHost returns through its out parameter.
        MMAddNdmpHostReq filer;
        zqstrcpy(filer.ndmpHostInfo.hostName, "filer.example");
        zqstrcpy(filer.ndmpHostInfo.userName, "ndmp");
        zqstrcpy(filer.ndmpHostInfo.password, "stored-secret");
        ZQMMDBNdmpHostInfo ndmp;
        ASSERT_EQ(0, ndmp.addNDMPHost(filer, ndmpHost, nullptr)) << ndmp.m_errorString;

        // DP2 is type 3 and tied to the NDMP host, which is where the proxy host, login and
        // password checked for it come from. DP3 is ma2's disk pool in pool[1]; DP4 in pool[2]
        // belongs to ma3.
        dp = {addDrivePool("DP1", pool[0], ma[0], 1, 0), addDrivePool("DP2", pool[0], ma[1], 3, ndmpHost),
              addDrivePool("DP3", pool[1], ma[1], MM_DRIVE_POOL_TYPE_DISK, 0),
              addDrivePool("DP4", pool[2], ma[2], 1, 0)};
        ZQMMDBDrivePool drivePools;
        // The rename replaces the name given at insert, and checkNamedAgents expects "pool one".
        ASSERT_EQ(0, drivePools.setDrivepoolName(dp[0], "pool one", nullptr));

        // The drive numbers give element addresses: with BaseAddress 256, the tests expect D1
        // (number 1) at 256 and D2 (number 2) at 257.
        drive = {addDrive("D1", pool[0], 1), addDrive("D2", pool[0], 2), addDrive("D3", pool[2], 1)};
        ZQMMDBDriveInfo drives;
        // addDrive sets the alias equal to the drive name, so the listing's "tape drive 1" proves
        // that this call took effect.
        ASSERT_EQ(0, drives.setAliasName(drive[0], "tape drive 1"));
        // D3 goes to dp[3], ma3's tape pool, and not to dp[2], which is the disk pool.
        dcp = {addDriveController(ma[0], drive[0], dp[0]), addDriveController(ma[1], drive[1], dp[1]),
               addDriveController(ma[2], drive[2], dp[3])};

        // The device gets an enabled controller for ma1; in mode 1 the device is listed with
        // exactly one controller, ma1.
        MMDevice_t device;
        zqstrcpy(device.deviceName, "array lun 7");
        addRow(device, "deviceId");
        MMDeviceController_t deviceController;
        deviceController.clientId = ma[0];
        deviceController.deviceId = device.deviceId;
        deviceController.deviceControllerEnabled = 1;
        addRow(deviceController, "deviceControllerId");
        deviceId = device.deviceId;
        // The mount paths carry their own ids, inserted without read-back, so the names come out
        // as "/mnt/path41" and "/mnt/path42".
        mountPath = {41, 42};
        // MP1 has no master pool (0) and only credentials. ma1 reaches it through the
        // storage-device link below, while MP2 is reached through pool[1], which holds ma2's disk
        // pool DP3.
        addMountPath(mountPath[0], lib[1], 0, 2, "mpuser", "mp-secret");
        addMountPath(mountPath[1], lib[1], pool[1], 0, "", "");
        // The link ties MP1 to the device, and mode 1 expects MP1's foreignAgentId to equal
        // deviceId.
        MMMountPathToStorageDevice_t link;
        link.MountPathId = mountPath[0];
        link.DeviceId = device.deviceId;
        addRow(link, "id");

        MMCenteraInfo_t centera;
        zqstrcpy(centera.centeraText1, "centera1");
        addRow(centera, "CenteraId");
        MMCenteraAccessNode_t node;
        // The access node refers to the Centera row's new id; mode 1 expects accessNodeValue to
        // equal that id.
        node.CenteraId = centera.CenteraId;
        zqstrcpy(node.AccessNodeText, "node1");
        addRow(node, "AccessNodeId");
        MMDRUInfo_t dru;
        zqstrcpy(dru.druText1, "dru1");
        addRow(dru, "druId");
    }

    // This uses the generated table binding, which owns the row, and reads the id back from that
    // row after rowInsert(true). Every library shares BaseAddress 256.
    int addLibrary(const char* name, int type, const char* guid)
    {
        MMLibrary st(nullptr);
        MMLibrary_t& row = *st.getDataPtr();
        zqstrcpy(row.LibraryName, name);
        // The alias is the name plus " alias", for example "tape1 alias", as checkNamedAgents
        // expects.
        zqstrcpy(row.AliasName, (std::string(name) + " alias").c_str());
        zqstrcpy(row.ExternalGUID, guid);
        row.LibraryTypeId = type;
        row.BaseAddress = 256;
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_EQ(0, st.rowInsert(true));
        return row.LibraryId;
    }
    int addController(int libraryId, int clientId, int active)
    {
        MMLibraryController_t row;
        // The name is built from the client id, so each controller's name differs.
        zqstrcpy(row.LibraryControllerName, ("lcp of " + std::to_string(clientId)).c_str());
        row.ClientId = clientId;
        row.LibraryId = libraryId;
        row.LibraryControllerSoftState = 1;
        row.LibraryControllerEnabled = 1;
        row.LibraryControllerActive = active;
        // Ties the connection type to the active flag, so the inactive lcp[1] has connection type
        // 0; its listed serverVersion is expected to be empty.
        row.ConnectionType = active;
        addRow(row, "LibraryControllerId");
        return row.LibraryControllerId;
    }
    int addMasterPool(int libraryId, int drives)
    {
        MMMasterPool_t row;
        zqstrcpy(row.MasterPoolName, "master pool");
        row.LibraryId = libraryId;
        row.NumberOfDrives = drives;
        // The mode 0 and 1 checks expect this -1 to come back as maxSwitchForHost.
        row.MaxSwitchForHost = -1;
        row.Enabled = 1;
        addRow(row, "MasterPoolId");
        return row.MasterPoolId;
    }
    int addDrivePool(const char* name, int masterPoolId, int clientId, int type, int ndmpHostId)
    {
        MMDrivePool_t row;
        zqstrcpy(row.drivePoolName, name);
        row.masterPoolId = masterPoolId;
        row.clientId = clientId;
        row.drivePoolType = type;
        // A zero here means no NDMP host; the listing is then expected to give null proxy fields,
        // as it does for DP1.
        row.ndmpHostId = ndmpHostId;
        row.enabled = 1;
        addRow(row, "drivePoolId");
        return row.drivePoolId;
    }
    int addDrive(const char* name, int masterPoolId, int number)
    {
        MMDrive st(nullptr);
        MMDrive_t& row = *st.getDataPtr();
        zqstrcpy(row.DriveName, name);
        zqstrcpy(row.AliasName, name);
        row.MasterPoolId = masterPoolId;
        row.DriveTypeId = driveType;
        row.DriveNumber = number;
        row.DriveEnabled = 1;
        // As in addLibrary, the id is read back from the binding's row, and an EXPECT is used
        // because the function returns a value.
        EXPECT_EQ(0, st.rowInsert(true));
        return row.DriveId;
    }
    int addDriveController(int clientId, int driveId, int drivePoolId)
    {
        MMDriveController_t row;
        zqstrcpy(row.DriveControllerName, ("dc of " + std::to_string(driveId)).c_str());
        row.HostId = clientId;
        row.DriveId = driveId;
        row.DrivePoolId = drivePoolId;
        row.IsActive = 1;
        row.DriveAccessible = 1;
        zqstrcpy(row.AccessPath, "/dev/nst0");
        addRow(row, "DriveControllerId");
        return row.DriveControllerId;
    }
    void addMountPath(int id, int libraryId, int masterPoolId, int type, const char* user, const char* password)
    {
        MMMountPath st(nullptr);
        MMMountPath_t& row = *st.getDataPtr();
        // The caller's id is written directly and the row is inserted with rowInsert(false), so no
        // id is read back.
        row.MountPathId = id;
        zqstrcpy(row.MountPathName, ("/mnt/path" + std::to_string(id)).c_str());
        row.LibraryId = libraryId;
        row.MasterPoolId = masterPoolId;
        row.MountPathTypeId = type;
        row.MaxConcurrentWriters = 4;
        row.IsEnabled = 1;
        zqstrcpy(row.UserName, user);
        // An empty user and password are stored for MP2, and the listing is expected to give a
        // null userName for it.
        zqstrcpy(row.UserPassword, password);
        EXPECT_EQ(0, st.rowInsert(false));
    }

    // Runs the listing and checks what every mode lists alike.
    void list(const std::vector<std::string>& names, int mode, MMGetInfoForLDConfig70Resp& resp)
    {
        ZQMMDBConfig config;
        // The facade's code is streamed as the message, so a failed listing shows its code.
        ASSERT_EQ(0, config.getInfoForLDConfig(names, mode, resp)) << config.getErrorCode();
        EXPECT_EQ(0, config.getErrorCode());
        // Whatever the mode, the header must carry no error and the reserved pair must stay empty.
        EXPECT_EQ(0, resp.respHdr.errorCode);
        EXPECT_EQ(0u, resp.numReserved);
        EXPECT_EQ(nullptr, resp.reservedList);

        // Every media agent, whatever the names, by host name.
        ASSERT_EQ(3u, resp.numMediaAgents);
        // All three agents are expected in creation order, even when the names list only some of
        // them.
        EXPECT_EQ(ma, ids(resp.numMediaAgents, resp.mediaAgentList, [](const MMMediaAgentInfoExStruct70& e) {
                      return e.clientId;
                  }));
        EXPECT_STREQ("ma1", resp.mediaAgentList[0].clientName);
        EXPECT_STREQ("ma1", resp.mediaAgentList[0].netHostName);
        EXPECT_STREQ("/opt/ma1", resp.mediaAgentList[0].installDir);
        EXPECT_EQ(1, resp.mediaAgentList[0].enabled);
        EXPECT_EQ(0x40, resp.mediaAgentList[1].attribute);
        EXPECT_EQ(0, resp.mediaAgentList[2].enabled);
    }

    // The lists of ma1 and ma2 (modes 0 and 1).
    void checkNamedAgents(const MMGetInfoForLDConfig70Resp& resp)
    {
        // ma1 and ma2 reach tape1 through their controllers and disk2 through their mount paths
        // and pool. tape3 belongs to ma3 alone, so it is absent.
        EXPECT_EQ((std::vector<int> {lib[0], lib[1]}),
                  ids(resp.numLibraries, resp.libraryList, [](const MMLibInfo70& e) { return e.libraryId; }));
        const MMLibInfo70& tape = resp.libraryList[0];
        EXPECT_STREQ("tape1", tape.libraryName);
        EXPECT_STREQ("tape1 alias", tape.aliasName);
        EXPECT_STREQ("GUID-L1", tape.guid);
        EXPECT_EQ(ma[0], tape.clientId); // the active controller's host
        ASSERT_NE(nullptr, tape.hostName);
        EXPECT_STREQ("ma1", tape.hostName);
        EXPECT_EQ(ma[1], resp.libraryList[1].clientId); // the disk library's pool's agent
        EXPECT_EQ(3, resp.libraryList[1].libraryTypeId);

        // ma3's controller lcp[2] is not listed, because ma3 is not named.
        EXPECT_EQ((std::vector<int> {lcp[0], lcp[1]}),
                  ids(resp.numLcps, resp.lcpList, [](const MMLcpInfo70& e) { return e.libraryControllerId; }));
        const MMLcpInfo70& active = resp.lcpList[0];
        EXPECT_EQ(ma[0], active.clientId);
        EXPECT_EQ(lib[0], active.libraryId);
        EXPECT_EQ(1, active.stateNumber2);
        EXPECT_EQ(1, active.stateNumber3);
        EXPECT_STREQ("11.80", active.serverVersion);
        EXPECT_STREQ("server1.example", active.netHostName);
        EXPECT_STREQ("/dev/sg1", active.deviceName);
        EXPECT_STREQ("", resp.lcpList[1].serverVersion); // connection type 0

        // pool[2] lies on tape3, which the named agents do not reach.
        EXPECT_EQ((std::vector<int> {pool[0], pool[1]}),
                  ids(resp.numMasterPools, resp.masterPoolList,
                      [](const MMMasterDrivePoolInfo& e) { return e.masterPoolId; }));
        EXPECT_STREQ("pool A", resp.masterPoolList[0].masterPoolName);
        EXPECT_EQ(lib[0], resp.masterPoolList[0].libraryId);
        EXPECT_EQ(2, resp.masterPoolList[0].totalDrives);
        EXPECT_EQ(-1, resp.masterPoolList[0].maxSwitchForHost);

        EXPECT_EQ(
            (std::vector<int> {dp[0], dp[1], dp[2]}),
            ids(resp.numDrivePools, resp.drivePoolList, [](const MMDrivePoolFatInfo70& e) { return e.drivePoolId; }));
        const MMDrivePoolFatInfo70& one = resp.drivePoolList[0];
        EXPECT_STREQ("pool one", one.drivePoolName);
        EXPECT_EQ(ma[0], one.maClientId);
        EXPECT_EQ(lib[0], one.libraryId);
        // DP1 has no NDMP host, so each of its proxy texts is expected to be null.
        EXPECT_EQ(nullptr, one.proxyClientHost);
        const MMDrivePoolFatInfo70& nas = resp.drivePoolList[1];
        EXPECT_EQ(3, nas.drivePoolType);
        ASSERT_NE(nullptr, nas.proxyClientHost);
        EXPECT_STREQ("filer.example", nas.proxyClientHost);
        ASSERT_NE(nullptr, nas.proxyClientLogin);
        EXPECT_STREQ("ndmp", nas.proxyClientLogin);
        ASSERT_NE(nullptr, nas.proxyClientPassword);
        EXPECT_STREQ("stored-secret", nas.proxyClientPassword);
        EXPECT_EQ(MM_DRIVE_POOL_TYPE_DISK, resp.drivePoolList[2].drivePoolType);
        EXPECT_EQ(lib[1], resp.drivePoolList[2].libraryId);

        EXPECT_EQ((std::vector<int> {drive[0], drive[1]}),
                  ids(resp.numDrives, resp.driveList, [](const MMDriveInfoEx70& e) { return e.driveId; }));
        const MMDriveInfoEx70& d1 = resp.driveList[0];
        EXPECT_STREQ("D1", d1.driveName);
        EXPECT_STREQ("tape drive 1", d1.aliasName);
        EXPECT_STREQ("LTO8", d1.values.driveTypeString);
        EXPECT_EQ(500, d1.thresholds.numSoftErrsLifeTime);
        EXPECT_EQ(90, d1.thresholds.cleaningDurationSec);
        EXPECT_STREQ("tape1", d1.libraryName);
        EXPECT_EQ(3, d1.attribute); // a capable type in a library with a GUID
        EXPECT_EQ(256, d1.elementAddress);
        // D2 has drive number 2 on the same base 256.
        EXPECT_EQ(257, resp.driveList[1].elementAddress);

        // dcp[2] belongs to ma3 and is left out.
        EXPECT_EQ((std::vector<int> {dcp[0], dcp[1]}),
                  ids(resp.numDcps, resp.dcpList, [](const MMDcpInfo70& e) { return e.dcpId; }));
        EXPECT_EQ(ma[0], resp.dcpList[0].hostId);
        EXPECT_EQ(drive[0], resp.dcpList[0].driveId);
        EXPECT_EQ(dp[0], resp.dcpList[0].drivePoolId);
        EXPECT_STREQ("/dev/nst0", resp.dcpList[0].accessPath);
    }

    // The pairs only mode 1 fills stay as the caller left them.
    static void checkShortListing(const MMGetInfoForLDConfig70Resp& resp)
    {
        // Each pair is kept as a count and a type-erased pointer, so a single loop can check all
        // seven kinds.
        const std::pair<std::uint32_t, const void*> pairs[] = {
            {resp.numCopyMgrs, resp.copyMgrList},
            {resp.numCopyMgrCtrls, resp.copyMgrCtrlList},
            {resp.numCenteras, resp.centeraList},
            {resp.numAccessNodes, resp.accessNodeList},
            {resp.numDRUs, resp.druList},
            {resp.numDevices, resp.deviceList},
            {resp.numMountPaths, resp.mountPathList},
        };
        for (const auto& p : pairs) {
            EXPECT_EQ(0u, p.first);
            EXPECT_EQ(nullptr, p.second);
        }
    }

    // The mode 1 test reads log to check that neither password text was written to it.
    RecordingLogSink log;
    RecordingEventSink events;
    // Each vector is assigned as a whole in build, except ma, which build appends to.
    std::vector<int> ma, lib, lcp, pool, dp, drive, dcp, mountPath;
    int driveType = 0;
    int ndmpHost = 0;
    int deviceId = 0;
};

TEST_F(ConfigEndToEndTest, ModeZeroListsWhatTheNamedMediaAgentsReach)
{
    MMGetInfoForLDConfig70Resp resp;
    list({"ma1", "ma2"}, 0, resp);
    checkNamedAgents(resp);
    checkShortListing(resp);
    // The lists are freed through a separate facade object from the one that listed them.
    ZQMMDBConfig().freeInfoForLDConfig(resp);
}

TEST_F(ConfigEndToEndTest, ModeOneAddsCopyManagersDevicesAndMountPaths)
{
    MMGetInfoForLDConfig70Resp resp;
    list({"ma1", "ma2"}, 1, resp);
    checkNamedAgents(resp);

    // Every copy manager; the controls of the two named agents.
    EXPECT_EQ(3u, resp.numCopyMgrs);
    // Three controls for each named agent, grouped by agent; ma3's controls are absent.
    std::vector<int> controlClients =
        ids(resp.numCopyMgrCtrls, resp.copyMgrCtrlList, [](const MMCopyMgrCtrl70& e) { return e.clientId; });
    EXPECT_EQ((std::vector<int> {ma[0], ma[0], ma[0], ma[1], ma[1], ma[1]}), controlClients);
    EXPECT_EQ(
        (std::vector<int> {1, 2, 3, 1, 2, 3}),
        ids(resp.numCopyMgrCtrls, resp.copyMgrCtrlList, [](const MMCopyMgrCtrl70& e) { return e.copyManagerId; }));
    // The copy manager controls are built without an access path, and the first one is expected to
    // show "N/A".
    EXPECT_STREQ("N/A", resp.copyMgrCtrlList[0].accessPath);

    ASSERT_EQ(1u, resp.numCenteras);
    EXPECT_STREQ("centera1", resp.centeraList[0].centeraText1);
    ASSERT_EQ(1u, resp.numAccessNodes);
    EXPECT_EQ(resp.centeraList[0].centeraId, resp.accessNodeList[0].accessNodeValue);
    ASSERT_EQ(1u, resp.numDRUs);
    EXPECT_STREQ("dru1", resp.druList[0].druText1);
    ASSERT_EQ(1u, resp.numDevices);
    EXPECT_EQ(deviceId, resp.deviceList[0].deviceId);
    // numControllers is compared as a signed int, unlike the unsigned list counts.
    ASSERT_EQ(1, resp.deviceList[0].numControllers);
    EXPECT_EQ(ma[0], resp.deviceList[0].controllers[0].clientId);

    // MP1 on ma1's device (with its credentials), MP2 in ma2's disk pool's
    // master pool.
    EXPECT_EQ(mountPath,
              ids(resp.numMountPaths, resp.mountPathList, [](const MMSMountpathInfo& e) { return e.mountPathId; }));
    const MMSMountpathInfo& mp1 = resp.mountPathList[0];
    EXPECT_STREQ("/mnt/path41", mp1.mountPathName);
    EXPECT_EQ(lib[1], mp1.libraryId);
    EXPECT_EQ(deviceId, mp1.foreignAgentId);
    ASSERT_NE(nullptr, mp1.userName);
    EXPECT_STREQ("mpuser", mp1.userName);
    ASSERT_NE(nullptr, mp1.userPassword);
    EXPECT_STREQ("mp-secret", mp1.userPassword);
    EXPECT_EQ(4, mp1.maxWriters);
    EXPECT_EQ(nullptr, resp.mountPathList[1].userName);
    // The listing returns both passwords, so this check shows they reached the response without
    // being logged.
    EXPECT_FALSE(log.contains("mp-secret"));
    EXPECT_FALSE(log.contains("stored-secret"));
    ZQMMDBConfig().freeInfoForLDConfig(resp);
}

TEST_F(ConfigEndToEndTest, ModeTwoListsTheWholeConfiguration)
{
    MMGetInfoForLDConfig70Resp resp;
    list({"ma1"}, 2, resp); // the names are not used
    EXPECT_EQ(lib, ids(resp.numLibraries, resp.libraryList, [](const MMLibInfo70& e) { return e.libraryId; }));
    EXPECT_EQ(lcp, ids(resp.numLcps, resp.lcpList, [](const MMLcpInfo70& e) { return e.libraryControllerId; }));
    EXPECT_EQ(pool, ids(resp.numMasterPools, resp.masterPoolList, [](const MMMasterDrivePoolInfo& e) {
                  return e.masterPoolId;
              }));
    EXPECT_EQ(dp,
              ids(resp.numDrivePools, resp.drivePoolList, [](const MMDrivePoolFatInfo70& e) { return e.drivePoolId; }));
    EXPECT_EQ(drive, ids(resp.numDrives, resp.driveList, [](const MMDriveInfoEx70& e) { return e.driveId; }));
    EXPECT_EQ(dcp, ids(resp.numDcps, resp.dcpList, [](const MMDcpInfo70& e) { return e.dcpId; }));
    // tape3's only controller belongs to ma3, so in mode 2 its clientId comes from there.
    EXPECT_EQ(ma[2], resp.libraryList[2].clientId);
    EXPECT_STREQ("DP4", resp.drivePoolList[3].drivePoolName);
    checkShortListing(resp);
    ZQMMDBConfig().freeInfoForLDConfig(resp);
}

// What a listing holds, pair by pair: the count, whether the array is there,
// and the heap texts of the entries that own some (null or not).
std::string fingerprint(const MMGetInfoForLDConfig70Resp& r)
{
    // Each pair adds "name=count" and "+" or "-" for whether its array is there, for example
    // "mediaAgents=3+ ". Then one character per owned text follows ("t" present, "0" null), and "
    // c<n>" with "+" or "-" per device.
    std::string out;
    auto pair = [&](const char* name, std::uint32_t count, const void* list) {
        out += std::string(name) + "=" + std::to_string(count) + (list != nullptr ? "+" : "-") + " ";
        // A non-empty count with a null array fails here, and is still recorded in the text.
        EXPECT_FALSE(count > 0 && list == nullptr) << name << ": a count without its entries";
    };
    pair("mediaAgents", r.numMediaAgents, r.mediaAgentList);
    pair("reserved", r.numReserved, r.reservedList);
    pair("copyMgrs", r.numCopyMgrs, r.copyMgrList);
    pair("copyMgrCtrls", r.numCopyMgrCtrls, r.copyMgrCtrlList);
    pair("centeras", r.numCenteras, r.centeraList);
    pair("accessNodes", r.numAccessNodes, r.accessNodeList);
    pair("drus", r.numDRUs, r.druList);
    pair("devices", r.numDevices, r.deviceList);
    pair("libraries", r.numLibraries, r.libraryList);
    pair("lcps", r.numLcps, r.lcpList);
    pair("masterPools", r.numMasterPools, r.masterPoolList);
    pair("drivePools", r.numDrivePools, r.drivePoolList);
    pair("drives", r.numDrives, r.driveList);
    pair("dcps", r.numDcps, r.dcpList);
    pair("mountPaths", r.numMountPaths, r.mountPathList);
    // Only whether a text is present is recorded, not its content, so a faulted run can be
    // compared with a clean one by structure alone.
    auto text = [&](const char* t) { out += t != nullptr ? "t" : "0"; };
    // Each loop checks its array for null first, so a count left without entries is never
    // dereferenced.
    for (std::uint32_t i = 0; r.libraryList != nullptr && i < r.numLibraries; ++i)
        text(r.libraryList[i].hostName);
    // For example, DP1 without an NDMP host gives "t000": a name and three null proxy texts.
    for (std::uint32_t i = 0; r.drivePoolList != nullptr && i < r.numDrivePools; ++i) {
        text(r.drivePoolList[i].drivePoolName);
        text(r.drivePoolList[i].proxyClientHost);
        text(r.drivePoolList[i].proxyClientLogin);
        text(r.drivePoolList[i].proxyClientPassword);
    }
    for (std::uint32_t i = 0; r.mountPathList != nullptr && i < r.numMountPaths; ++i) {
        text(r.mountPathList[i].mountPathName);
        text(r.mountPathList[i].userName);
        text(r.mountPathList[i].userPassword);
    }
    for (std::uint32_t i = 0; r.deviceList != nullptr && i < r.numDevices; ++i)
        out += " c" + std::to_string(r.deviceList[i].numControllers) + (r.deviceList[i].controllers ? "+" : "-");
    return out;
}

// Every list of the full listing under each failing statement and each
// failing allocation: the listing fails with the list's code in the facade
// and its header, or (an allocation a layer below did without) lists all of
// it; never a count without its entries, never an entry short of a text.
TEST_F(ConfigEndToEndTest, TheFullListingFailsOnEveryFailedReadAndAllocation)
{
    const std::vector<std::string> names = {"ma1", "ma2"};
    std::string whole;
    {
        // The clean listing runs in its own scope, so its facade is gone before the sweep starts.
        ZQMMDBConfig config;
        MMGetInfoForLDConfig70Resp resp;
        ASSERT_EQ(0, config.getInfoForLDConfig(names, MM_LDCONFIG_MODE_FULL, resp));
        whole = fingerprint(resp);
        config.freeInfoForLDConfig(resp);
    }
    // prepare clears ma because build appends to it; the other id vectors are reassigned whole by
    // build, so they need no clearing.
    const int statements = zqSweepRead(
        db,
        [&] {
            ma.clear();
            build();
        },
        [&] {
            // seen takes the return code and the facade's state, and the run hands it back to the
            // sweep.
            ZqReadSeen seen;
            ZQMMDBConfig config;
            MMGetInfoForLDConfig70Resp resp;
            const int rc = config.getInfoForLDConfig(names, MM_LDCONFIG_MODE_FULL, resp);
            seen.take(rc, config);
            const std::string held = fingerprint(resp);
            // A failed listing must carry the facade's code in its header too. A successful one
            // must match the clean run exactly, even where a fault was absorbed by a layer below.
            if (rc != 0) {
                EXPECT_EQ(config.getErrorCode(), resp.respHdr.errorCode);
            } else {
                EXPECT_EQ(whole, held);
            }
            // The lists are freed on both paths, so a partial listing left by a fault is released
            // before the leak check.
            config.freeInfoForLDConfig(resp);
            return seen;
        });
    // The statement count of the clean run must reach at least 14; a smaller sweep would fail this
    // check.
    EXPECT_GE(statements, 14);
}

} // namespace
