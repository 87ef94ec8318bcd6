// A small management database for the mount path tests: libraries, media
// with their sides, mount paths, devices and their controllers, Centera
// devices, clients, hosts, volumes, deployment domains, settings; and one
// world in which every read of the facade finds what it reads
// (fillReadWorld).
#pragma once

#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqTestDb.h"

#include <gtest/gtest.h>

#include <string>

namespace mountpath_test {

constexpr int kDiskMediaType = 10001;
constexpr int kTypeMaxReaders = 11;
constexpr int kTypeMaxWriters = 12;
constexpr int kTypeMaxReadersAndWriters = 13;

// One mount path with the medium and side that hold it: medium 1000 + id,
// side 2000 + id.
struct MountPathSpec {
    int id = 1;
    int libraryId = 1;
    std::string name = "/mnt/mp1";
    int type = 0;
    int maxConcurrentWriters = 5;
    std::string user = "mpuser";
    std::string password = "mp-secret";
    int enabled = 1;
    int writers = 3;
    int offline = 0;
    int offlineReason = 0;
    int reservedMB = 100;
    int maxDataMB = 200;
    int attribute = 0x40;
    long long availSpace = 0x100000005LL; // low 32 bits: 5
    int mediaTypeId = kDiskMediaType;
    int origId = 0;
    int origKelVane = 0;
};

inline int mediaOf(int mountPathId) { return 1000 + mountPathId; }
inline int sideOf(int mountPathId) { return 2000 + mountPathId; }

class MountPathDbTest : public ZqDbTest {
protected:
    // The debug level is set before the facades of derived fixtures read it.
    MountPathDbTest() { settings.set("DebugLevel", "8"); }

    ScopedTestSettings settings;
    RecordingLogSink log;
    RecordingEventSink events;

    void SetUp() override
    {
        ZqDbTest::SetUp();
        settings.set("DebugLevel", "8");
        db->insertRow("MMMediaType",
                      {{"MediaTypeId", kDiskMediaType},
                       {"MediaTypeName", "Disk"},
                       {"DefaultMaxReaders", kTypeMaxReaders},
                       {"DefaultMaxConcurrentWriters", kTypeMaxWriters},
                       {"DefaultMaxReadersAndWriters", kTypeMaxReadersAndWriters}});
    }

    // A library; with an agent, a controller of the library run by it.
    void addLibrary(int id, int type, int agentClientId = 0)
    {
        db->insertRow("MMLibrary", {{"LibraryId", id}, {"LibraryName", "Lib" + n(id)}, {"LibraryTypeId", type}});
        if (agentClientId > 0)
            db->insertRow("MMLibraryController",
                          {{"LibraryControllerName", "lc"}, {"ClientId", agentClientId}, {"LibraryId", id}});
    }

    void addMountPath(const MountPathSpec& m)
    {
        db->insertRow("MMMedia",
                      {{"MediaId", mediaOf(m.id)},
                       {"MediaTypeId", m.mediaTypeId},
                       {"LibraryId", m.libraryId},
                       {"BarCode", "BC" + n(m.id)}});
        db->insertRow("MMMediaSide",
                      {{"MediaSideId", sideOf(m.id)}, {"MediaId", mediaOf(m.id)}, {"sideCounter4", m.availSpace}});
        db->insertRow("MMMountPath",
                      {{"MountPathId", m.id},
                       {"MountPathName", m.name},
                       {"MediaSideId", sideOf(m.id)},
                       {"UserName", m.user},
                       {"UserPassword", m.password},
                       {"IsEnabled", m.enabled},
                       {"NumberOfWriters", m.writers},
                       {"MaxConcurrentWriters", m.maxConcurrentWriters},
                       {"IsOffline", m.offline},
                       {"OfflineReason", m.offlineReason},
                       {"MountPathTypeId", m.type},
                       {"MaxDataToWriteMB", m.maxDataMB},
                       {"MagneticSpaceRsrvInMB", m.reservedMB},
                       {"Attribute", m.attribute},
                       {"LibraryId", m.libraryId},
                       {"OrigCCMountPathId", m.origId},
                       {"origCCkelVaneID", m.origKelVane}});
    }

    void addDevice(int deviceId, int mountPathId)
    {
        db->insertRow("MMDevice", {{"deviceId", deviceId}, {"deviceName", "dev" + n(deviceId)}});
        linkDevice(deviceId, mountPathId);
    }
    void linkDevice(int deviceId, int mountPathId)
    {
        db->insertRow("MMMountPathToStorageDevice", {{"MountPathId", mountPathId}, {"DeviceId", deviceId}});
    }
    void addCentera(int centeraId, int mountPathId)
    {
        db->insertRow("MMCenteraInfo", {{"CenteraId", centeraId}});
        linkDevice(centeraId, mountPathId);
    }

    void addController(int id, int deviceId, int clientId, int enabled, int accessible, const std::string& folder,
                       const std::string& user = "ctrl-user", const std::string& password = "ctrl-secret")
    {
        db->insertRow("MMDeviceController",
                      {{"deviceControllerId", id},
                       {"clientId", clientId},
                       {"deviceId", deviceId},
                       {"deviceControllerEnabled", enabled},
                       {"deviceAccessible", accessible},
                       {"folder", folder},
                       {"userName", user},
                       {"userPassword", password}});
    }

    // A client on an operating system of this name ("Unix", "Windows").
    void addClient(int id, const std::string& osName)
    {
        db->insertRow("simOperatingSystem", {{"id", 100 + id}, {"osName", osName}});
        db->insertRow("APP_Client", {{"id", id}, {"name", "client" + n(id)}, {"simOperatingSystemId", 100 + id}});
    }

    void addHost(int clientId) { db->insertRow("MMHost", {{"ClientId", clientId}}); }

    void addVolume(int volumeId, int mountPathId, int currMountPathId, int origVolumeId = 0, int origKelVane = 0)
    {
        db->insertRow("MMVolume",
                      {{"VolumeId", volumeId},
                       {"VolumeName", "V" + n(volumeId)},
                       {"MediaId", mediaOf(mountPathId)},
                       {"MediaSideId", sideOf(mountPathId)},
                       {"CurrMountPathId", currMountPathId},
                       {"PhysicalBytesMB", 70},
                       {"LogicalBytesMB", 60},
                       {"origCCvolumeID", origVolumeId},
                       {"origCCkelVaneID", origKelVane}});
    }

    void addKelVane(int id, const std::string& guid) { db->insertRow("APP_KelVane", {{"id", id}, {"csGUID", guid}}); }

    void setConfig(const std::string& name, int value)
    {
        db->insertRow("MMConfigs", {{"name", name}, {"value", value}});
    }

    // Library 1 (disk) and library 2 (not disk), both served by media agent
    // 9 (a Unix host): in library 1 mount path 1 (a folder taking its writer
    // limits from its media type), 2 (on Centera 31) and 3 (on device 41,
    // with a disabled controller of host 8 and an enabled one of host 9).
    // Volume 100 on mount path 1 is volume 700 of deployment domain 5. (The
    // media type is the fixture's, written again on a database of a sweep.)
    // Library 4 (disk) of copy 60 and store 70: mount paths 11 (a folder)
    // and 12 (on device 512 over IP), RP stores on mount paths 3 and 12.
    void fillReadWorld()
    {
        db->insertRow("MMMediaType",
                      {{"MediaTypeId", kDiskMediaType},
                       {"MediaTypeName", "Disk"},
                       {"DefaultMaxReaders", kTypeMaxReaders},
                       {"DefaultMaxConcurrentWriters", kTypeMaxWriters},
                       {"DefaultMaxReadersAndWriters", kTypeMaxReadersAndWriters}},
                      ZqOnConflict::Ignore);
        addClient(9, "Unix");
        addHost(9);
        addLibrary(1, 3, 9);
        addLibrary(2, 1, 9);
        MountPathSpec m;
        m.maxConcurrentWriters = -1;
        addMountPath(m);
        m.id = 2;
        m.type = 1;
        m.name = "/mnt/mp2";
        m.maxConcurrentWriters = 4;
        addMountPath(m);
        addCentera(31, 2);
        m.id = 3;
        m.type = 5;
        m.name = "MP3";
        addMountPath(m);
        addDevice(41, 3);
        addController(50, 41, 8, 0, 1, "/dev/off");
        addController(51, 41, 9, 1, 1, "/dev/f9");
        addKelVane(5, "GUID-5");
        addVolume(100, 1, 1, 700, 5);
        setConfig("MMS2_CONFIG_SILO_TRANSFORM_VOL_MOUNTPATH", 0);

        addLibrary(4, 3);
        db->exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (30, 4)");
        db->exec("INSERT INTO MMDrivePool (drivePoolId, masterPoolId, clientId) VALUES (40, 30, 9)");
        db->exec("INSERT INTO MMDataPath (copyId, drivePoolId, hostClientId) VALUES (60, 40, 9)");
        db->exec("INSERT INTO archCopySidbStore (CopyId, SIDBStoreId) VALUES (60, 70)");
        m = MountPathSpec();
        m.id = 11;
        m.libraryId = 4;
        m.type = 2;
        addMountPath(m);
        m.id = 12;
        m.name = "MP12";
        addMountPath(m);
        db->exec("INSERT INTO MMDevice (deviceId, deviceName) VALUES (512, 'dev')");
        db->insertRow("MMDeviceController",
                      {{"deviceControllerId", 612},
                       {"clientId", 9},
                       {"deviceId", 512},
                       {"folder", "E:\\Dev1"},
                       {"userName", "dev-user"},
                       {"userPassword", "dev-secret"},
                       {"DeviceAccessType", 16}});
        db->exec("INSERT INTO MMMountPathToStorageDevice (MountPathId, DeviceId, DeviceControllerId) VALUES (12, 512, "
                 "612)");
        for (int store = 1; store <= 2; ++store)
            db->insertRow("MMRPStore",
                          {{"RPStoreId", store},
                           {"RPStoreName", "rp" + n(store)},
                           {"LibraryId", 4},
                           {"CurrMountPathId", store == 1 ? 3 : 12},
                           {"KelVaneId", 2},
                           {"OffPeakScheduleXML", "<sched/>"}});
    }

    bool logged(const std::string& fragment) const { return log.contains(fragment); }
    int criticalEvents() const
    {
        int count = 0;
        for (const RecordedEvent& e : events.events())
            count += e.eventId == 0x20000001;
        return count;
    }
    bool anyLineHolds(const std::string& secret) const
    {
        for (const RecordedLogLine& line : log.lines())
            if (line.text.find(secret) != std::string::npos)
                return true;
        return false;
    }
};

} // namespace mountpath_test
