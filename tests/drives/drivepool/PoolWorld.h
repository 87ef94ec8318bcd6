// Rows for the drive pool and NDMP host tests: clients and media agent
// hosts, NDMP hosts, master pools with their drives, drive pools, drive
// reservations, recording formats and media types of a drive type, mount
// paths.
#pragma once

#include "support/ZqTestDb.h"

#include <string>

namespace pools {

// A text as an SQL literal (quotes doubled).
inline std::string q(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

class PoolWorld {
public:
    explicit PoolWorld(ZqTestDatabase& db) : m_db(db) { }

    // Client id named name, network host name netHostName, operating
    // system type osType.
    void addClient(int id, const std::string& name, const std::string& netHostName, int osType = 0)
    {
        m_db.exec("INSERT INTO APP_Client (id, name, net_hostname, simOperatingSystemId) VALUES (" + n(id) + ", " +
                  q(name) + ", " + q(netHostName) + ", " + n(osType) + ")");
    }
    // A media agent: its client and its host row.
    void addMediaAgent(int clientId, const std::string& name)
    {
        addClient(clientId, name, name + ".example");
        m_db.exec("INSERT INTO MMHost (ClientId) VALUES (" + n(clientId) + ")");
    }
    // NDMP host id of client clientId; the values and texts follow the id.
    void addNdmpHost(int id, int clientId, const std::string& user, const std::string& password)
    {
        m_db.exec("INSERT INTO MMNDMPHostInfo (NDMPHostId, UserName, Password, HostValue1, HostText1, HostValue2, "
                  "Reserved1, HostValue3, HostText2, HostValue4, NasClientId) VALUES (" +
                  n(id) + ", " + q(user) + ", " + q(password) + ", " + n(id * 10 + 1) + ", 'text1-" + n(id) + "', " +
                  n(id * 10 + 2) + ", 99, " + n(id * 10 + 3) + ", 'text2-" + n(id) + "', " + n(id * 10 + 4) + ", " +
                  n(clientId) + ")");
    }
    void addMasterPool(int id, const std::string& name, int libraryId, int numberOfDrives, int driveTypeId)
    {
        m_db.exec("INSERT INTO MMMasterPool (MasterPoolId, MasterPoolName, LibraryId, NumberOfDrives, "
                  "MaxSwitchForHost, DriveTypeId) VALUES (" +
                  n(id) + ", " + q(name) + ", " + n(libraryId) + ", " + n(numberOfDrives) + ", -1, " + n(driveTypeId) +
                  ")");
    }
    void addDrivePool(int id, const std::string& name, int masterPoolId, int type, int maxSwitch, int clientId,
                      int ndmpHostId = 0)
    {
        m_db.exec("INSERT INTO MMDrivePool (drivePoolId, drivePoolName, softState, enabled, masterPoolId, "
                  "drivePoolType, maxSwitchForHost, copyManagerCtrlId, clientId, ndmpHostId) VALUES (" +
                  n(id) + ", " + q(name) + ", 6, 1, " + n(masterPoolId) + ", " + n(type) + ", " + n(maxSwitch) +
                  ", 77, " + n(clientId) + ", " + n(ndmpHostId) + ")");
    }
    void addDrive(int id, int masterPoolId, int enabled, int broken, int occupied)
    {
        m_db.exec("INSERT INTO MMDrive (DriveId, DriveName, AliasName, DriveEnabled, DriveBroken, DriveOccupied, "
                  "MasterPoolId) VALUES (" +
                  n(id) + ", 'drive" + n(id) + "', 'alias" + n(id) + "', " + n(enabled) + ", " + n(broken) + ", " +
                  n(occupied) + ", " + n(masterPoolId) + ")");
    }
    // A drive reservation in master pool masterPoolId (released: logically
    // released already).
    void reserveDrive(int driveId, int masterPoolId, bool released = false)
    {
        m_db.exec("INSERT INTO MMResource (ResourceType, MasterPoolId, DriveId, LogicallyReleased) VALUES (1, " +
                  n(masterPoolId) + ", " + n(driveId) + ", " + (released ? "1" : "0") + ")");
    }
    void addRecordingFormat(int id, const std::string& name, int driveTypeId)
    {
        m_db.exec("INSERT INTO MMRecordingFormats (RecordingFormatId, RecordingFormatName) VALUES (" + n(id) + ", " +
                  q(name) + ")");
        m_db.exec("INSERT INTO MMDriveTypeToRecFormat (DriveTypeId, RecordingFormatId) VALUES (" + n(driveTypeId) +
                  ", " + n(id) + ")");
    }
    void addMediaType(int id, const std::string& name, int value, int driveTypeId)
    {
        m_db.exec("INSERT INTO MMMediaType (MediaTypeId, MediaTypeName, MediaTypeValue) VALUES (" + n(id) + ", " +
                  q(name) + ", " + n(value) + ")");
        m_db.exec("INSERT INTO MMDriveTypeToMediaType (DriveTypeId, MediaTypeId) VALUES (" + n(driveTypeId) + ", " +
                  n(id) + ")");
    }
    void addMountPath(int id, int libraryId, int maxWriters, int type = 0)
    {
        m_db.exec("INSERT INTO MMMountPath (MountPathId, MountPathName, LibraryId, MaxConcurrentWriters, "
                  "MountPathTypeId) VALUES (" +
                  n(id) + ", '/mp" + n(id) + "', " + n(libraryId) + ", " + n(maxWriters) + ", " + n(type) + ")");
    }

private:
    ZqTestDatabase& m_db;
};

} // namespace pools
