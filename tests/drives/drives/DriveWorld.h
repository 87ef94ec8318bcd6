// Drive rows for the drive tests: a drive type with its recording formats, a
// library with its master pool, drives and their controllers, media agent
// hosts with their clients.
#pragma once

#include "support/ZqTestDb.h"

#include <string>

namespace drives {

// Inserts rows straight into the test database under ids the caller picks; apart from what the
// tables themselves enforce, nothing checks for duplicates. Derived values (limits, statistics,
// master pool ids, names) come from the ids, so a test can predict every column it reads back.
class DriveWorld {
public:
    // Only a reference is held, so the database must outlive this object; the fixtures create it
    // as a local for the length of their setup.
    explicit DriveWorld(ZqTestDatabase& db) : m_db(db) { }

    // Drive type id with limits id*10+1 .. id*10+6 and the given capability.
    void addDriveType(int id, const std::string& name, int category, int capability)
    {
        // Each limit differs and depends on the id; for example, type 4 gets 41 through 46 and
        // type 5 gets 51 through 56.
        m_db.insertRow("MMDriveType",
                       {{"DriveTypeId", id},
                        {"DriveTypeName", name},
                        {"DriveCategory", category},
                        {"MaxSoftErrsSinceClean", id * 10 + 1},
                        {"MaxSoftErrsLifeTime", id * 10 + 2},
                        {"MaxHardErrsSinceClean", id * 10 + 3},
                        {"MaxHardErrsLifeTime", id * 10 + 4},
                        {"MaxMinutesUsedSinceClean", id * 10 + 5},
                        {"MaxMinutesUsedLifeTime", id * 10 + 6},
                        {"capabilityNumber", capability}});
    }
    // Writes the format row and its link to one drive type. Linking the same format id to a second
    // type this way would insert the format row twice.
    void addRecordingFormat(int id, const std::string& name, int driveType)
    {
        m_db.insertRow("MMRecordingFormats", {{"RecordingFormatId", id}, {"RecordingFormatName", name}});
        m_db.insertRow("MMDriveTypeToRecFormat", {{"DriveTypeId", driveType}, {"RecordingFormatId", id}});
    }
    // Library id with master pool id*10.
    void addLibrary(int id, const std::string& name, int baseAddress, const std::string& guid)
    {
        // The alias is derived from the name, for example "alias of lib1".
        m_db.insertRow("MMLibrary",
                       {{"LibraryId", id},
                        {"LibraryName", name},
                        {"AliasName", "alias of " + name},
                        {"BaseAddress", baseAddress},
                        {"ExternalGUID", guid}});
        // The master pool id is library id * 10, for example library 2 gives 20; addDrive reaches
        // it by the same rule.
        m_db.insertRow("MMMasterPool", {{"MasterPoolId", id * 10}, {"MasterPoolName", "mp"}, {"LibraryId", id}});
    }
    // Drive id in the master pool of library, statistics id*100+1 .. id*100+9.
    void addDrive(int id, const std::string& name, int library, int driveType, int driveNumber)
    {
        // MasterPoolId uses the same library*10 rule as addLibrary, which ties the drive to its
        // library. The statistics run from id*100+1 to id*100+9, for example 201 to 209 for drive
        // 2. The two times are 2^32+5 and 2^33+8, which need more than 32 bits. MediaId is id+500,
        // and Attributes starts at 0.
        m_db.insertRow("MMDrive",
                       {{"DriveId", id},
                        {"DriveName", name},
                        {"AliasName", "alias of " + name},
                        {"DriveSoftState", 3},
                        {"DriveEnabled", 1},
                        {"DriveBroken", 0},
                        {"CleaningRequired", 1},
                        {"DriveOccupied", 1},
                        {"MediaId", id + 500},
                        {"MasterPoolId", library * 10},
                        {"DriveVendor", "VEND"},
                        {"DriveModel", "MODEL"},
                        {"FirmwareRevision", "FW 2"},
                        {"SerialNumber", "SN-" + n(id)},
                        {"WWNNumber", "WWN-" + n(id)},
                        {"DriveTypeId", driveType},
                        {"DriveNumber", driveNumber},
                        {"NumRestoresLifeTime", id * 100 + 1},
                        {"NumBackupsLifeTime", id * 100 + 2},
                        {"NumMountsLifeTime", id * 100 + 3},
                        {"NumSoftErrsSinceClean", id * 100 + 4},
                        {"NumSoftErrsLifeTime", id * 100 + 5},
                        {"NumHardErrsSinceClean", id * 100 + 6},
                        {"NumHardErrsLifeTime", id * 100 + 7},
                        {"MinutesUsedSinceClean", id * 100 + 8},
                        {"MinutesUsedLifeTime", id * 100 + 9},
                        {"LastCleantime", 4294967301LL},
                        {"LastServiceTime", 8589934600LL},
                        {"ExternalGUID", "DRV-GUID"},
                        {"PrivateData", "private"},
                        {"OfflineReason", 7},
                        {"Attributes", 0}});
    }
    // A controller ties a drive to a host (a media agent's client id) and to a drive pool, with
    // active as 1 or 0. Its name, SCSI id and access path are derived from its id, for example
    // "dc12" and "0:0:12".
    void addController(int id, int drive, int host, int active, int drivePool)
    {
        m_db.insertRow("MMDriveController",
                       {{"DriveControllerId", id},
                        {"DriveControllerName", "dc" + n(id)},
                        {"HostId", host},
                        {"IsActive", active},
                        {"DriveId", drive},
                        {"DrivePoolId", drivePool},
                        {"ScsiId", "0:0:" + n(id)},
                        {"AccessPath", "/dev/nst" + n(id)}});
    }
    // The MMHost row is what makes the client a media agent; the failover tests leave it out to
    // get a client that is not one.
    void addMediaAgent(int clientId, const std::string& name)
    {
        m_db.insertRow("APP_Client", {{"id", clientId}, {"name", name}, {"net_hostname", name + ".example"}});
        m_db.insertRow("MMHost", {{"ClientId", clientId}});
    }

private:
    // The database is held by reference; it is neither owned nor copied.
    ZqTestDatabase& m_db;
};

} // namespace drives
