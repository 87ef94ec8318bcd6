// Rows of media, sides, volumes, libraries and their places for the media
// facade's tests, written into a fresh database with plain SQL.
#pragma once

#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"

#include <string>

class MediaTest : public ZqDbTest {
protected:
    RecordingEventSink events;
    RecordingLogSink logs;

    static std::string q(const std::string& text)
    {
        std::string out = "'";
        for (char c : text) {
            out += c;
            if (c == '\'')
                out += '\'';
        }
        return out + "'";
    }
    static std::string n(long long value) { return std::to_string(value); }

    struct Medium {
        int id = 0;
        int typeId = 1;
        std::string barCode;
        std::string uniqueId;
        int libraryId = 0;
        int location = 0;
        int exportLocationId = 0;
        int containerId = 0;
        int spareGroupId = 0;
        long long value1 = 0;
        int value2 = 0;
        long long value3 = 0;
        int value4 = 0;
        int guiAttributes = 0;
    };
    void addMedium(const Medium& m)
    {
        db->exec("INSERT INTO MMMedia (MediaId, MediaTypeId, BarCode, UniqueId, LibraryId, MediaLocation, "
                 "ExportLocationId, ContainerId, SpareGroupId, mediaValue1, mediaValue2, mediaValue3, mediaValue4, "
                 "GuiAttributes) VALUES (" +
                 n(m.id) + ", " + n(m.typeId) + ", " + q(m.barCode) + ", " + q(m.uniqueId) + ", " + n(m.libraryId) +
                 ", " + n(m.location) + ", " + n(m.exportLocationId) + ", " + n(m.containerId) + ", " +
                 n(m.spareGroupId) + ", " + n(m.value1) + ", " + n(m.value2) + ", " + n(m.value3) + ", " +
                 n(m.value4) + ", " + n(m.guiAttributes) + ")");
    }
    void addTape(int id, const std::string& barCode, int libraryId = 0)
    {
        Medium m;
        m.id = id;
        m.barCode = barCode;
        m.uniqueId = "U-" + barCode;
        m.libraryId = libraryId;
        addMedium(m);
    }
    // A side whose numbers and counters derive from its id (number k is
    // id * 100 + k, counter k is id * 1000 + k).
    void addSide(int sideId, int mediaId, const std::string& name = "side")
    {
        std::string sql = "INSERT INTO MMMediaSide (MediaSideId, MediaId, sideName";
        std::string values = n(sideId) + ", " + n(mediaId) + ", " + q(name);
        for (int k = 1; k <= 10; ++k) {
            sql += ", sideNumber" + n(k);
            values += ", " + n(sideId * 100 + k);
        }
        for (int k = 1; k <= 4; ++k) {
            sql += ", sideCounter" + n(k);
            values += ", " + n(sideId * 1000LL + k);
        }
        db->exec(sql + ") VALUES (" + values + ")");
    }
    void addVolume(int volumeId, int mediaId, int sideId, int mediaGroupId = 0)
    {
        db->exec("INSERT INTO MMVolume (VolumeId, VolumeName, VolumeFlags, NumberOfMounts, RecordingFormatId, "
                 "MediaId, MediaSideId, MediaGroupId) VALUES (" +
                 n(volumeId) + ", 'V" + n(volumeId) + "', " + n(volumeId + 1) + ", " + n(volumeId + 2) + ", " +
                 n(volumeId + 3) + ", " + n(mediaId) + ", " + n(sideId) + ", " + n(mediaGroupId) + ")");
    }
    void addLibrary(int libraryId, int typeId, const std::string& name = "")
    {
        const std::string libName = name.empty() ? "lib" + n(libraryId) : name;
        db->exec("INSERT INTO MMLibrary (LibraryId, LibraryName, AliasName, LibraryTypeId) VALUES (" + n(libraryId) +
                 ", " + q(libName) + ", " + q("Alias " + libName) + ", " + n(typeId) + ")");
    }
    void addSlot(int slotId, int mediaId, const std::string& name)
    {
        db->exec("INSERT INTO MMSlot (SlotId, BarCode, MediaId, SlotNumber8, SlotNumber9) VALUES (" + n(slotId) +
                 ", " + q(name) + ", " + n(mediaId) + ", " + n(slotId * 10 + 8) + ", " + n(slotId * 10 + 9) + ")");
    }
    void addDrive(int driveId, int mediaId, const std::string& alias)
    {
        db->exec("INSERT INTO MMDrive (DriveId, DriveName, AliasName, MediaId, DriveOccupied) VALUES (" + n(driveId) +
                 ", 'drive', " + q(alias) + ", " + n(mediaId) + ", " + n(mediaId > 0 ? 1 : 0) + ")");
    }
    void addExportLocation(int id, const std::string& name)
    {
        db->exec("INSERT INTO MMExportLocation (ExportLocationId, ExportLocationName) VALUES (" + n(id) + ", " +
                 q(name) + ")");
    }
    void addContainer(int id, const std::string& name)
    {
        db->exec("INSERT INTO MMContainer (ContainerId, ContainerName) VALUES (" + n(id) + ", " + q(name) + ")");
    }
    // Storage policy policyId with copy copyId, written through data path
    // dataPathId into media group mediaGroupId.
    void addCopyPath(int policyId, const std::string& policyName, int copyId, const std::string& copyName,
                     int dataPathId, int mediaGroupId)
    {
        db->exec("INSERT OR IGNORE INTO archGroup (id, name) VALUES (" + n(policyId) + ", " + q(policyName) + ")");
        db->exec("INSERT OR IGNORE INTO archGroupCopy (id, archGroupId, name) VALUES (" + n(copyId) + ", " +
                 n(policyId) + ", " + q(copyName) + ")");
        db->exec("INSERT INTO MMDataPath (dataPathId, copyId, drivePoolId, spareGroupId) VALUES (" + n(dataPathId) +
                 ", " + n(copyId) + ", 1, 1)");
        db->exec("INSERT INTO MMMediaGroup (MediaGroupId, MediaGroupName, DrivePoolId, DataPathId, CopyId) VALUES (" +
                 n(mediaGroupId) + ", 'mg" + n(mediaGroupId) + "', 1, " + n(dataPathId) + ", " + n(copyId) + ")");
    }
};
