// A small management database for the mount path tests: libraries, media
// with their sides, mount paths, devices and their controllers, Centera
// devices, clients, hosts, volumes, deployment domains, settings.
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

inline std::string q(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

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
        db->exec("INSERT INTO MMMediaType (MediaTypeId, MediaTypeName, DefaultMaxReaders, "
                 "DefaultMaxConcurrentWriters, DefaultMaxReadersAndWriters) VALUES (" +
                 n(kDiskMediaType) + ", 'Disk', " + n(kTypeMaxReaders) + "," + n(kTypeMaxWriters) + "," +
                 n(kTypeMaxReadersAndWriters) + ")");
    }

    // A library; with an agent, a controller of the library run by it.
    void addLibrary(int id, int type, int agentClientId = 0)
    {
        db->exec("INSERT INTO MMLibrary (LibraryId, LibraryName, LibraryTypeId) VALUES (" + n(id) + ", " +
                 q("Lib" + n(id)) + ", " + n(type) + ")");
        if (agentClientId > 0)
            db->exec("INSERT INTO MMLibraryController (LibraryControllerName, ClientId, LibraryId) VALUES ('lc', " +
                     n(agentClientId) + ", " + n(id) + ")");
    }

    void addMountPath(const MountPathSpec& m)
    {
        db->exec("INSERT INTO MMMedia (MediaId, MediaTypeId, LibraryId, BarCode) VALUES (" + n(mediaOf(m.id)) + ", " +
                 n(m.mediaTypeId) + ", " + n(m.libraryId) + ", " + q("BC" + n(m.id)) + ")");
        db->exec("INSERT INTO MMMediaSide (MediaSideId, MediaId, sideCounter4) VALUES (" + n(sideOf(m.id)) + ", " +
                 n(mediaOf(m.id)) + ", " + n(m.availSpace) + ")");
        db->exec("INSERT INTO MMMountPath (MountPathId, MountPathName, MediaSideId, UserName, UserPassword, "
                 "IsEnabled, NumberOfWriters, MaxConcurrentWriters, IsOffline, OfflineReason, MountPathTypeId, "
                 "MaxDataToWriteMB, MagneticSpaceRsrvInMB, Attribute, LibraryId, OrigCCMountPathId, "
                 "origCCkelVaneID) VALUES (" +
                 n(m.id) + ", " + q(m.name) + ", " + n(sideOf(m.id)) + ", " + q(m.user) + ", " + q(m.password) + ", " +
                 n(m.enabled) + ", " + n(m.writers) + ", " + n(m.maxConcurrentWriters) + ", " + n(m.offline) + ", " +
                 n(m.offlineReason) + ", " + n(m.type) + ", " + n(m.maxDataMB) + ", " + n(m.reservedMB) + ", " +
                 n(m.attribute) + ", " + n(m.libraryId) + ", " + n(m.origId) + ", " + n(m.origKelVane) + ")");
    }

    void addDevice(int deviceId, int mountPathId)
    {
        db->exec("INSERT INTO MMDevice (deviceId, deviceName) VALUES (" + n(deviceId) + ", " + q("dev" + n(deviceId)) +
                 ")");
        linkDevice(deviceId, mountPathId);
    }
    void linkDevice(int deviceId, int mountPathId)
    {
        db->exec("INSERT INTO MMMountPathToStorageDevice (MountPathId, DeviceId) VALUES (" + n(mountPathId) + ", " +
                 n(deviceId) + ")");
    }
    void addCentera(int centeraId, int mountPathId)
    {
        db->exec("INSERT INTO MMCenteraInfo (CenteraId) VALUES (" + n(centeraId) + ")");
        linkDevice(centeraId, mountPathId);
    }

    void addController(int id, int deviceId, int clientId, int enabled, int accessible, const std::string& folder,
                       const std::string& user = "ctrl-user", const std::string& password = "ctrl-secret")
    {
        db->exec("INSERT INTO MMDeviceController (deviceControllerId, clientId, deviceId, deviceControllerEnabled, "
                 "deviceAccessible, folder, userName, userPassword) VALUES (" +
                 n(id) + ", " + n(clientId) + ", " + n(deviceId) + ", " + n(enabled) + ", " + n(accessible) + ", " +
                 q(folder) + ", " + q(user) + ", " + q(password) + ")");
    }

    // A client on an operating system of this name ("Unix", "Windows").
    void addClient(int id, const std::string& osName)
    {
        db->exec("INSERT INTO simOperatingSystem (id, osName) VALUES (" + n(100 + id) + ", " + q(osName) + ")");
        db->exec("INSERT INTO APP_Client (id, name, simOperatingSystemId) VALUES (" + n(id) + ", " +
                 q("client" + n(id)) + ", " + n(100 + id) + ")");
    }

    void addHost(int clientId) { db->exec("INSERT INTO MMHost (ClientId) VALUES (" + n(clientId) + ")"); }

    void addVolume(int volumeId, int mountPathId, int currMountPathId, int origVolumeId = 0, int origKelVane = 0)
    {
        db->exec("INSERT INTO MMVolume (VolumeId, VolumeName, MediaId, MediaSideId, CurrMountPathId, "
                 "PhysicalBytesMB, LogicalBytesMB, origCCvolumeID, origCCkelVaneID) VALUES (" +
                 n(volumeId) + ", " + q("V" + n(volumeId)) + ", " + n(mediaOf(mountPathId)) + ", " +
                 n(sideOf(mountPathId)) + ", " + n(currMountPathId) + ", 70, 60, " + n(origVolumeId) + ", " +
                 n(origKelVane) + ")");
    }

    void addKelVane(int id, const std::string& guid)
    {
        db->exec("INSERT INTO APP_KelVane (id, csGUID) VALUES (" + n(id) + ", " + q(guid) + ")");
    }

    void setConfig(const std::string& name, int value)
    {
        db->exec("INSERT INTO MMConfigs (name, value) VALUES (" + q(name) + ", " + n(value) + ")");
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
