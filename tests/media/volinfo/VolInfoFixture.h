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

    // Every counter gets a fixed value, for example 10 active files and 100 logical MB, which
    // activeFiles and logicalMB read back. The defaults point the volume at recording format 1 and
    // media group 0, and those rows exist only if the test adds them.
    void addVolume(int volumeId, const std::string& name, int flags, int omlVersion, int mediaId, int sideId,
                   int recordingFormatId = 1, int mediaGroupId = 0)
    {
        // The flags, OML version, medium and side come from the caller, so a test can build a
        // volume whose side id matches no side row.
        db->insertRow("MMVolume",
                      {{"VolumeId", volumeId},
                       {"VolumeName", name},
                       {"VolumeFlags", flags},
                       {"FlushBlockSizeKB", 64},
                       {"NumberOfRestores", 3},
                       {"NumberOfBackups", 4},
                       {"NumberOfMounts", 5},
                       {"NumberOfSoftErrors", 6},
                       {"NumberOfHardErrors", 7},
                       {"LogicalBytesMB", 100},
                       {"PhysicalBytesMB", 120},
                       {"NumberOfActiveFiles", 10},
                       {"LastFile", 11},
                       {"RecordingFormatId", recordingFormatId},
                       {"OMLVersion", omlVersion},
                       {"MediaId", mediaId},
                       {"MediaSideId", sideId},
                       {"MediaGroupId", mediaGroupId}});
    }
    // UniqueId is built from the bar code, so "DISK700" gives "UID-DISK700". Distinct bar codes
    // therefore give distinct unique ids.
    void addMedium(int mediaId, int mediaTypeId, const std::string& barCode, int mediaValue4 = 0)
    {
        db->insertRow("MMMedia",
                      {{"MediaId", mediaId},
                       {"UniqueId", "UID-" + barCode},
                       {"BarCode", barCode},
                       {"MediaTypeId", mediaTypeId},
                       {"mediaValue4", mediaValue4}});
    }
    // The available space goes into sideCounter4, and addDiskVolume passes 5000 for side 70.
    void addSide(int sideId, int mediaId, long long availableSpace)
    {
        db->insertRow(
            "MMMediaSide",
            {{"MediaSideId", sideId}, {"MediaId", mediaId}, {"sideName", "side"}, {"sideCounter4", availableSpace}});
    }
    void addMediaType(int mediaTypeId)
    {
        db->insertRow("MMMediaType", {{"MediaTypeId", mediaTypeId}, {"MediaTypeName", "type" + n(mediaTypeId)}});
    }
    // This row is what joins a side to a library. In addDiskVolume it links side 70 to library 3.
    void addMountPath(int mountPathId, const std::string& name, int sideId, int libraryId)
    {
        db->insertRow(
            "MMMountPath",
            {{"MountPathId", mountPathId}, {"MountPathName", name}, {"MediaSideId", sideId}, {"LibraryId", libraryId}});
    }
    void addLibrary(int libraryId)
    {
        db->insertRow("MMLibrary",
                      {{"LibraryId", libraryId},
                       {"LibraryName", "lib" + n(libraryId)},
                       {"AliasName", "Library " + n(libraryId)},
                       {"LibraryTypeId", 3}});
    }
    // The active flag is stored as given in LibraryControllerActive, and the controller name is
    // always "ctrl".
    void addController(int controllerId, int libraryId, int clientId, int active)
    {
        db->insertRow("MMLibraryController",
                      {{"LibraryControllerId", controllerId},
                       {"LibraryControllerName", "ctrl"},
                       {"ClientId", clientId},
                       {"LibraryId", libraryId},
                       {"LibraryControllerActive", active}});
    }
    // Only the format value varies between calls. The two reserved columns always hold 1 and 3.
    void addRecordingFormat(int recordingFormatId, int value)
    {
        db->insertRow("MMRecordingFormats",
                      {{"RecordingFormatId", recordingFormatId},
                       {"RecordingFormatName", "format"},
                       {"Reserved1", 1},
                       {"RecordingFormatValue", value},
                       {"Reserved2", 3}});
    }
    void addMediaGroup(int mediaGroupId)
    {
        db->insertRow("MMMediaGroup",
                      {{"MediaGroupId", mediaGroupId}, {"MediaGroupName", "group"}, {"DrivePoolId", 9}});
    }
    // A zero or nonzero logicallyReleased is stored unchanged against the volume id.
    void addReservation(int volumeId, int logicallyReleased)
    {
        db->insertRow("MMResource", {{"VolumeId", volumeId}, {"LogicallyReleased", logicallyReleased}});
    }
    // A disk volume on mount path 7 ("/mnt/mp1", side 70 of medium 700,
    // library 3 whose active controller runs on client 31).
    void addDiskVolume(int volumeId, const std::string& name, int omlVersion)
    {
        // The rows are added from the medium type up to the volume, and each row uses the ids that
        // the ones before it created.
        addMediaType(10001);
        addMedium(700, 10001, "DISK700");
        addSide(70, 700, 5000);
        addMountPath(7, "/mnt/mp1", 70, 3);
        addLibrary(3);
        // Controller 30 on client 30 is inactive, and controller 31 on client 31 is active. The
        // two controllers of library 3 differ only in that flag and their ids.
        addController(30, 3, 30, 0);
        addController(31, 3, 31, 1);
        // The volume gets flags 1, medium 700 and side 70, and keeps the default format 1 and
        // group 0.
        addVolume(volumeId, name, 1, omlVersion, 700, 70);
    }
    // Reads one column of the volume's row, which is 10 right after addVolume unless the code
    // under test changed it.
    long long activeFiles(int volumeId)
    {
        return db->queryInt("SELECT NumberOfActiveFiles FROM MMVolume WHERE VolumeId = " + n(volumeId));
    }
    // Reads the logical size in MB, which starts at 100 from addVolume.
    long long logicalMB(int volumeId)
    {
        return db->queryInt("SELECT LogicalBytesMB FROM MMVolume WHERE VolumeId = " + n(volumeId));
    }
};
