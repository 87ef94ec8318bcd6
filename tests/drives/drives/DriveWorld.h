// Drive rows for the drive tests: a drive type with its recording formats, a
// library with its master pool, drives and their controllers, media agent
// hosts with their clients.
#pragma once

#include "support/ZqTestDb.h"

#include <string>

namespace drives {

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

class DriveWorld {
public:
    explicit DriveWorld(ZqTestDatabase& db) : m_db(db) { }

    // Drive type id with limits id*10+1 .. id*10+6 and the given capability.
    void addDriveType(int id, const std::string& name, int category, int capability)
    {
        m_db.exec("INSERT INTO MMDriveType (DriveTypeId, DriveTypeName, DriveCategory, MaxSoftErrsSinceClean, "
                  "MaxSoftErrsLifeTime, MaxHardErrsSinceClean, MaxHardErrsLifeTime, MaxMinutesUsedSinceClean, "
                  "MaxMinutesUsedLifeTime, capabilityNumber) VALUES (" +
                  n(id) + ", " + q(name) + ", " + n(category) + ", " + n(id * 10 + 1) + ", " + n(id * 10 + 2) + ", " +
                  n(id * 10 + 3) + ", " + n(id * 10 + 4) + ", " + n(id * 10 + 5) + ", " + n(id * 10 + 6) + ", " +
                  n(capability) + ")");
    }
    void addRecordingFormat(int id, const std::string& name, int driveType)
    {
        m_db.exec("INSERT INTO MMRecordingFormats (RecordingFormatId, RecordingFormatName) VALUES (" + n(id) + ", " +
                  q(name) + ")");
        m_db.exec("INSERT INTO MMDriveTypeToRecFormat (DriveTypeId, RecordingFormatId) VALUES (" + n(driveType) + ", " +
                  n(id) + ")");
    }
    // Library id with master pool id*10.
    void addLibrary(int id, const std::string& name, int baseAddress, const std::string& guid)
    {
        m_db.exec("INSERT INTO MMLibrary (LibraryId, LibraryName, AliasName, BaseAddress, ExternalGUID) VALUES (" +
                  n(id) + ", " + q(name) + ", " + q("alias of " + name) + ", " + n(baseAddress) + ", " + q(guid) + ")");
        m_db.exec("INSERT INTO MMMasterPool (MasterPoolId, MasterPoolName, LibraryId) VALUES (" + n(id * 10) +
                  ", 'mp', " + n(id) + ")");
    }
    // Drive id in the master pool of library, statistics id*100+1 .. id*100+9.
    void addDrive(int id, const std::string& name, int library, int driveType, int driveNumber)
    {
        m_db.exec("INSERT INTO MMDrive (DriveId, DriveName, AliasName, DriveSoftState, DriveEnabled, DriveBroken, "
                  "CleaningRequired, DriveOccupied, MediaId, MasterPoolId, DriveVendor, DriveModel, FirmwareRevision, "
                  "SerialNumber, WWNNumber, DriveTypeId, DriveNumber, NumRestoresLifeTime, NumBackupsLifeTime, "
                  "NumMountsLifeTime, NumSoftErrsSinceClean, NumSoftErrsLifeTime, NumHardErrsSinceClean, "
                  "NumHardErrsLifeTime, MinutesUsedSinceClean, MinutesUsedLifeTime, LastCleantime, LastServiceTime, "
                  "ExternalGUID, PrivateData, OfflineReason, Attributes) VALUES (" +
                  n(id) + ", " + q(name) + ", " + q("alias of " + name) + ", 3, 1, 0, 1, 1, " + n(id + 500) + ", " +
                  n(library * 10) + ", 'VEND', 'MODEL', 'FW 2', 'SN-" + n(id) + "', 'WWN-" + n(id) + "', " +
                  n(driveType) + ", " + n(driveNumber) + ", " + n(id * 100 + 1) + ", " + n(id * 100 + 2) + ", " +
                  n(id * 100 + 3) + ", " + n(id * 100 + 4) + ", " + n(id * 100 + 5) + ", " + n(id * 100 + 6) + ", " +
                  n(id * 100 + 7) + ", " + n(id * 100 + 8) + ", " + n(id * 100 + 9) +
                  ", 4294967301, 8589934600, 'DRV-GUID', 'private', 7, 0)");
    }
    void addController(int id, int drive, int host, int active, int drivePool)
    {
        m_db.exec("INSERT INTO MMDriveController (DriveControllerId, DriveControllerName, HostId, IsActive, DriveId, "
                  "DrivePoolId, ScsiId, AccessPath) VALUES (" +
                  n(id) + ", 'dc" + n(id) + "', " + n(host) + ", " + n(active) + ", " + n(drive) + ", " + n(drivePool) +
                  ", '0:0:" + n(id) + "', '/dev/nst" + n(id) + "')");
    }
    void addMediaAgent(int clientId, const std::string& name)
    {
        m_db.exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (" + n(clientId) + ", " + q(name) + ", " +
                  q(name + ".example") + ")");
        m_db.exec("INSERT INTO MMHost (ClientId) VALUES (" + n(clientId) + ")");
    }

private:
    ZqTestDatabase& m_db;
};

} // namespace drives
