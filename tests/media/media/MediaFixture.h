// Rows of media, sides, volumes, libraries and their places for the media
// facade's tests, written into a fresh database with bound values.
#pragma once

#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"

#include <string>

// Base fixture for the media tests: each helper writes exactly one row per table it touches
// through db->insertRow, so a test builds only the rows its case needs, and derived fixtures add
// their own world on top.
class MediaTest : public ZqDbTest {
protected:
    RecordingEventSink events;
    // Tests call logs.clear() before each case and logs.contains() after it, so an expected line
    // must come from that case's own run.
    RecordingLogSink logs;

    // Every id defaults to 0 except typeId, which is 1, so a medium built with only an id still
    // has a media type; value1 and value3 are long long and take values beyond int range.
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
    // Every field is written as its own MMMedia column, so fields a caller leaves unset land as
    // their defaults (0 or an empty string) rather than being left out.
    void addMedium(const Medium& m)
    {
        db->insertRow("MMMedia",
                      {{"MediaId", m.id},
                       {"MediaTypeId", m.typeId},
                       {"BarCode", m.barCode},
                       {"UniqueId", m.uniqueId},
                       {"LibraryId", m.libraryId},
                       {"MediaLocation", m.location},
                       {"ExportLocationId", m.exportLocationId},
                       {"ContainerId", m.containerId},
                       {"SpareGroupId", m.spareGroupId},
                       {"mediaValue1", m.value1},
                       {"mediaValue2", m.value2},
                       {"mediaValue3", m.value3},
                       {"mediaValue4", m.value4},
                       {"GuiAttributes", m.guiAttributes}});
    }
    // A medium of spare group spareGroupId: bar code "BC<id>", unique id
    // "U<id>".
    void addGroupMedium(int id, int spareGroupId, int libraryId, int location, int typeId = 1, int exportId = 0,
                        int containerId = 0)
    {
        Medium m;
        m.id = id;
        m.typeId = typeId;
        // Distinct ids give distinct bar codes and unique ids, e.g. id 12 yields "BC12" and "U12",
        // so lookups by either never match two media.
        m.barCode = "BC" + std::to_string(id);
        m.uniqueId = "U" + std::to_string(id);
        m.libraryId = libraryId;
        m.location = location;
        m.exportLocationId = exportId;
        m.containerId = containerId;
        m.spareGroupId = spareGroupId;
        addMedium(m);
    }
    void addTape(int id, const std::string& barCode, int libraryId = 0)
    {
        Medium m;
        m.id = id;
        m.barCode = barCode;
        // The unique id follows from the bar code, e.g. "M5" gives "U-M5"; type stays 1 and
        // location, container and spare group stay 0.
        m.uniqueId = "U-" + barCode;
        m.libraryId = libraryId;
        addMedium(m);
    }
    // A side whose numbers and counters derive from its id (number k is
    // id * 100 + k, counter k is id * 1000 + k).
    void addSide(int sideId, int mediaId, const std::string& name = "side")
    {
        ZqTestRow row = {{"MediaSideId", sideId}, {"MediaId", mediaId}, {"sideName", name}};
        // Numbers and counters are derived rather than stored by the caller, so a test can predict
        // them: side 71 has sideNumber1 7101 and sideCounter4 71004. The 1000LL keeps the counter
        // product in long long.
        for (int k = 1; k <= 10; ++k)
            row.emplace_back("sideNumber" + n(k), sideId * 100 + k);
        for (int k = 1; k <= 4; ++k)
            row.emplace_back("sideCounter" + n(k), sideId * 1000LL + k);
        db->insertRow("MMMediaSide", row);
    }
    void addVolume(int volumeId, int mediaId, int sideId, int mediaGroupId = 0)
    {
        // Flags, mounts and format follow from the id: volume 500 gets 501, 502 and 503. A
        // mediaGroupId left at 0 ties the volume to no copy.
        db->insertRow("MMVolume",
                      {{"VolumeId", volumeId},
                       {"VolumeName", "V" + n(volumeId)},
                       {"VolumeFlags", volumeId + 1},
                       {"NumberOfMounts", volumeId + 2},
                       {"RecordingFormatId", volumeId + 3},
                       {"MediaId", mediaId},
                       {"MediaSideId", sideId},
                       {"MediaGroupId", mediaGroupId}});
    }
    void addLibrary(int libraryId, int typeId, const std::string& name = "")
    {
        // An empty name is replaced by one built from the id; the alias always prefixes the final
        // name, e.g. "tapes" gives "Alias tapes".
        const std::string libName = name.empty() ? "lib" + n(libraryId) : name;
        db->insertRow("MMLibrary",
                      {{"LibraryId", libraryId},
                       {"LibraryName", libName},
                       {"AliasName", "Alias " + libName},
                       {"LibraryTypeId", typeId}});
    }
    void addSlot(int slotId, int mediaId, const std::string& name)
    {
        // The given name goes into the slot's BarCode column; slot numbers follow from the id, so
        // slot 51 gets 518 and 519.
        db->insertRow("MMSlot",
                      {{"SlotId", slotId},
                       {"BarCode", name},
                       {"MediaId", mediaId},
                       {"SlotNumber8", slotId * 10 + 8},
                       {"SlotNumber9", slotId * 10 + 9}});
    }
    void addDrive(int driveId, int mediaId, const std::string& alias)
    {
        // DriveOccupied is 1 only when a medium id above 0 is given, so drive 61 holding medium 6
        // counts as occupied.
        db->insertRow("MMDrive",
                      {{"DriveId", driveId},
                       {"DriveName", "drive"},
                       {"AliasName", alias},
                       {"MediaId", mediaId},
                       {"DriveOccupied", mediaId > 0 ? 1 : 0}});
    }
    void addExportLocation(int id, const std::string& name)
    {
        db->insertRow("MMExportLocation", {{"ExportLocationId", id}, {"ExportLocationName", name}});
    }
    void addContainer(int id, const std::string& name)
    {
        db->insertRow("MMContainer", {{"ContainerId", id}, {"ContainerName", name}});
    }
    // Storage policy policyId with copy copyId, written through data path
    // dataPathId into media group mediaGroupId.
    void addCopyPath(int policyId, const std::string& policyName, int copyId, const std::string& copyName,
                     int dataPathId, int mediaGroupId)
    {
        // Policy and copy rows ignore conflicts, so several paths may share one policy or copy;
        // the data path and media group rows below have no such option and need new ids on every
        // call.
        db->insertRow("archGroup", {{"id", policyId}, {"name", policyName}}, ZqOnConflict::Ignore);
        db->insertRow("archGroupCopy", {{"id", copyId}, {"archGroupId", policyId}, {"name", copyName}},
                      ZqOnConflict::Ignore);
        db->insertRow("MMDataPath",
                      {{"dataPathId", dataPathId}, {"copyId", copyId}, {"drivePoolId", 1}, {"spareGroupId", 1}});
        // The media group carries both the data path and the copy; a volume naming this group is
        // how a medium gets linked to a copy and, through it, to a policy.
        db->insertRow("MMMediaGroup",
                      {{"MediaGroupId", mediaGroupId},
                       {"MediaGroupName", "mg" + n(mediaGroupId)},
                       {"DrivePoolId", 1},
                       {"DataPathId", dataPathId},
                       {"CopyId", copyId}});
    }
};
