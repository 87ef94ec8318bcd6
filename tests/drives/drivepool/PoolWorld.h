// Rows for the drive pool and NDMP host tests: clients and media agent
// hosts, NDMP hosts, master pools with their drives, drive pools, drive
// reservations, recording formats and media types of a drive type, mount
// paths.
#pragma once

#include "support/ZqTestDb.h"

#include <string>

namespace pools {

// Writes fixture rows straight into the test database through insertRow and keeps no state beyond
// the database reference. The class itself makes no duplicate-id or cross-row check, so whether a
// repeated id fails is decided by the tables. Linking rows, such as a drive pool to its master
// pool or its NDMP host, is up to the caller's choice of ids.
class PoolWorld {
public:
    // The database is held by reference and is not owned, so it must outlive this object.
    explicit PoolWorld(ZqTestDatabase& db) : m_db(db) { }

    // Client id named name, network host name netHostName, operating
    // system type osType.
    void addClient(int id, const std::string& name, const std::string& netHostName, int osType = 0)
    {
        // osType is stored in simOperatingSystemId; the default of 0 applies when a test does not
        // care about the operating system.
        m_db.insertRow("APP_Client",
                       {{"id", id}, {"name", name}, {"net_hostname", netHostName}, {"simOperatingSystemId", osType}});
    }
    // A media agent: its client and its host row.
    void addMediaAgent(int clientId, const std::string& name)
    {
        // The network host name is the name with ".example" appended, so "ma1" gives
        // "ma1.example". The client row is written first, then the MMHost row keyed by the same
        // client id.
        addClient(clientId, name, name + ".example");
        m_db.insertRow("MMHost", {{"ClientId", clientId}});
    }
    // NDMP host id of client clientId; the values and texts follow the id.
    void addNdmpHost(int id, int clientId, const std::string& user, const std::string& password)
    {
        // The numeric columns are derived from the id, so rows of two hosts differ: id 3 gives
        // HostValue1 to HostValue4 of 31, 32, 33 and 34. Reserved1 is always 99, and NasClientId
        // ties the host to clientId.
        m_db.insertRow("MMNDMPHostInfo",
                       {{"NDMPHostId", id},
                        {"UserName", user},
                        {"Password", password},
                        {"HostValue1", id * 10 + 1},
                        {"HostText1", "text1-" + n(id)},
                        {"HostValue2", id * 10 + 2},
                        {"Reserved1", 99},
                        {"HostValue3", id * 10 + 3},
                        {"HostText2", "text2-" + n(id)},
                        {"HostValue4", id * 10 + 4},
                        {"NasClientId", clientId}});
    }
    // MaxSwitchForHost is always -1. numberOfDrives is only stored and creates no drive rows;
    // addDrive adds those.
    void addMasterPool(int id, const std::string& name, int libraryId, int numberOfDrives, int driveTypeId)
    {
        m_db.insertRow("MMMasterPool",
                       {{"MasterPoolId", id},
                        {"MasterPoolName", name},
                        {"LibraryId", libraryId},
                        {"NumberOfDrives", numberOfDrives},
                        {"MaxSwitchForHost", -1},
                        {"DriveTypeId", driveTypeId}});
    }
    // softState 6, enabled 1 and copyManagerCtrlId 77 are fixed. ndmpHostId defaults to 0; pass an
    // id given to addNdmpHost to link a host.
    void addDrivePool(int id, const std::string& name, int masterPoolId, int type, int maxSwitch, int clientId,
                      int ndmpHostId = 0)
    {
        m_db.insertRow("MMDrivePool",
                       {{"drivePoolId", id},
                        {"drivePoolName", name},
                        {"softState", 6},
                        {"enabled", 1},
                        {"masterPoolId", masterPoolId},
                        {"drivePoolType", type},
                        {"maxSwitchForHost", maxSwitch},
                        {"copyManagerCtrlId", 77},
                        {"clientId", clientId},
                        {"ndmpHostId", ndmpHostId}});
    }
    // The drive and alias names are derived from the id. The enabled, broken and occupied flags
    // are stored exactly as the ints given.
    void addDrive(int id, int masterPoolId, int enabled, int broken, int occupied)
    {
        m_db.insertRow("MMDrive",
                       {{"DriveId", id},
                        {"DriveName", "drive" + n(id)},
                        {"AliasName", "alias" + n(id)},
                        {"DriveEnabled", enabled},
                        {"DriveBroken", broken},
                        {"DriveOccupied", occupied},
                        {"MasterPoolId", masterPoolId}});
    }
    // A drive reservation in master pool masterPoolId (released: logically
    // released already).
    void reserveDrive(int driveId, int masterPoolId, bool released = false)
    {
        // ResourceType is always 1. released becomes LogicallyReleased 1 or 0.
        m_db.insertRow("MMResource",
                       {{"ResourceType", 1},
                        {"MasterPoolId", masterPoolId},
                        {"DriveId", driveId},
                        {"LogicallyReleased", released ? 1 : 0}});
    }
    void addRecordingFormat(int id, const std::string& name, int driveTypeId)
    {
        // The format row carries no drive type; only the link row written next ties it to
        // driveTypeId.
        m_db.insertRow("MMRecordingFormats", {{"RecordingFormatId", id}, {"RecordingFormatName", name}});
        m_db.insertRow("MMDriveTypeToRecFormat", {{"DriveTypeId", driveTypeId}, {"RecordingFormatId", id}});
    }
    void addMediaType(int id, const std::string& name, int value, int driveTypeId)
    {
        // As with recording formats, the media type row and its link to the drive type are two
        // separate inserts.
        m_db.insertRow("MMMediaType", {{"MediaTypeId", id}, {"MediaTypeName", name}, {"MediaTypeValue", value}});
        m_db.insertRow("MMDriveTypeToMediaType", {{"DriveTypeId", driveTypeId}, {"MediaTypeId", id}});
    }
    void addMountPath(int id, int libraryId, int maxWriters, int type = 0)
    {
        // The mount path name is "/mp" followed by the id's text. The type defaults to 0.
        m_db.insertRow("MMMountPath",
                       {{"MountPathId", id},
                        {"MountPathName", "/mp" + n(id)},
                        {"LibraryId", libraryId},
                        {"MaxConcurrentWriters", maxWriters},
                        {"MountPathTypeId", type}});
    }

private:
    // Not owned; every insert goes through this reference.
    ZqTestDatabase& m_db;
};

} // namespace pools
