// Test database rows of volumes, media, sides, mount paths, libraries and
// their controllers, for the volume facade's tests.
#pragma once

#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"

#include <string>

class VolInfoTest : public ZqDbTest {
protected:
    RecordingEventSink events;
    RecordingLogSink logs;

    static std::string q(const std::string& text) { return "'" + text + "'"; }
    static std::string n(long long value) { return std::to_string(value); }

    void addVolume(int volumeId, const std::string& name, int flags, int omlVersion, int mediaId, int sideId,
                   int recordingFormatId = 1, int mediaGroupId = 0)
    {
        db->exec("INSERT INTO MMVolume (VolumeId, VolumeName, VolumeFlags, FlushBlockSizeKB, NumberOfRestores, "
                 "NumberOfBackups, NumberOfMounts, NumberOfSoftErrors, NumberOfHardErrors, LogicalBytesMB, "
                 "PhysicalBytesMB, NumberOfActiveFiles, LastFile, RecordingFormatId, OMLVersion, MediaId, "
                 "MediaSideId, MediaGroupId) VALUES (" +
                 n(volumeId) + ", " + q(name) + ", " + n(flags) + ", 64, 3, 4, 5, 6, 7, 100, 120, 10, 11, " +
                 n(recordingFormatId) + ", " + n(omlVersion) + ", " + n(mediaId) + ", " + n(sideId) + ", " +
                 n(mediaGroupId) + ")");
    }
    void addMedium(int mediaId, int mediaTypeId, const std::string& barCode, int mediaValue4 = 0)
    {
        db->exec("INSERT INTO MMMedia (MediaId, UniqueId, BarCode, MediaTypeId, mediaValue4) VALUES (" + n(mediaId) +
                 ", " + q("UID-" + barCode) + ", " + q(barCode) + ", " + n(mediaTypeId) + ", " + n(mediaValue4) + ")");
    }
    void addSide(int sideId, int mediaId, long long availableSpace)
    {
        db->exec("INSERT INTO MMMediaSide (MediaSideId, MediaId, sideName, sideCounter4) VALUES (" + n(sideId) + ", " +
                 n(mediaId) + ", 'side', " + n(availableSpace) + ")");
    }
    void addMediaType(int mediaTypeId)
    {
        db->exec("INSERT INTO MMMediaType (MediaTypeId, MediaTypeName) VALUES (" + n(mediaTypeId) + ", 'type" +
                 n(mediaTypeId) + "')");
    }
    void addMountPath(int mountPathId, const std::string& name, int sideId, int libraryId)
    {
        db->exec("INSERT INTO MMMountPath (MountPathId, MountPathName, MediaSideId, LibraryId) VALUES (" +
                 n(mountPathId) + ", " + q(name) + ", " + n(sideId) + ", " + n(libraryId) + ")");
    }
    void addLibrary(int libraryId)
    {
        db->exec("INSERT INTO MMLibrary (LibraryId, LibraryName, AliasName, LibraryTypeId) VALUES (" + n(libraryId) +
                 ", 'lib" + n(libraryId) + "', 'Library " + n(libraryId) + "', 3)");
    }
    void addController(int controllerId, int libraryId, int clientId, int active)
    {
        db->exec("INSERT INTO MMLibraryController (LibraryControllerId, LibraryControllerName, ClientId, LibraryId, "
                 "LibraryControllerActive) VALUES (" +
                 n(controllerId) + ", 'ctrl', " + n(clientId) + ", " + n(libraryId) + ", " + n(active) + ")");
    }
    void addRecordingFormat(int recordingFormatId, int value)
    {
        db->exec("INSERT INTO MMRecordingFormats (RecordingFormatId, RecordingFormatName, Reserved1, "
                 "RecordingFormatValue, Reserved2) VALUES (" +
                 n(recordingFormatId) + ", 'format', 1, " + n(value) + ", 3)");
    }
    void addMediaGroup(int mediaGroupId)
    {
        db->exec("INSERT INTO MMMediaGroup (MediaGroupId, MediaGroupName, DrivePoolId) VALUES (" + n(mediaGroupId) +
                 ", 'group', 9)");
    }
    void addReservation(int volumeId, int logicallyReleased)
    {
        db->exec("INSERT INTO MMResource (VolumeId, LogicallyReleased) VALUES (" + n(volumeId) + ", " +
                 n(logicallyReleased) + ")");
    }
    // A disk volume on mount path 7 ("/mnt/mp1", side 70 of medium 700,
    // library 3 whose active controller runs on client 31).
    void addDiskVolume(int volumeId, const std::string& name, int omlVersion)
    {
        addMediaType(10001);
        addMedium(700, 10001, "DISK700");
        addSide(70, 700, 5000);
        addMountPath(7, "/mnt/mp1", 70, 3);
        addLibrary(3);
        addController(30, 3, 30, 0);
        addController(31, 3, 31, 1);
        addVolume(volumeId, name, 1, omlVersion, 700, 70);
    }
    long long activeFiles(int volumeId)
    {
        return db->queryInt("SELECT NumberOfActiveFiles FROM MMVolume WHERE VolumeId = " + n(volumeId));
    }
    long long logicalMB(int volumeId)
    {
        return db->queryInt("SELECT LogicalBytesMB FROM MMVolume WHERE VolumeId = " + n(volumeId));
    }
};
