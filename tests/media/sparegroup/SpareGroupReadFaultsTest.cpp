// Every read of the spare group facade under a failing statement and a
// failing allocation, over one group whose media reach each of its reads
// (zqSweepRead): one group, its media, the cleaning media list with its
// libraries, slots, drives, export locations and containers, and the
// console's list. A read that fails leaves a code and a text (a busy
// database marked busy, a failed allocation out of memory) and hands out no
// entry; one that answers 0 gives what the clean run gives, but for the
// slot or drive of a medium that the cleaning list reads on its own, which
// goes on as "Not Available" with the failure in the holder; no count is
// above the entries there, and nothing leaks.
#include "media/media/MediaFixture.h"

#include "facades/ZQMMDBSpareGroup.h"
#include "support/ZqReadSweep.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string spareCleaningEntry(const MMCleaningMediaInfo& e)
{
    EXPECT_NE(nullptr, e.barCode) << "an entry announced but not filled";
    EXPECT_NE(nullptr, e.location) << "an entry announced but not filled";
    EXPECT_NE(nullptr, e.containerName) << "an entry announced but not filled";
    return std::to_string(e.mediaId) + "/" + zqText(e.barCode) + "/" + zqText(e.uniqueId) + "/" +
        std::to_string(e.flags) + "/" + std::to_string(e.mediaLocation) + "/" + zqText(e.location) + "/" +
        std::to_string(e.slotId) + "/" + std::to_string(e.driveId) + "/" + std::to_string(e.exportLocationId) + "/" +
        std::to_string(e.containerId) + "/" + zqText(e.containerName);
}

std::string spareConsole(const MediaInfoForGUIList& list)
{
    std::string out;
    for (const MediaInfoForGUI& e : list)
        out += std::to_string(e.mediaId) + "/" + e.barCode + "/" + e.locationName + "/" + std::to_string(e.slotId) +
            "/" + std::to_string(e.volumeCount) + "/" + e.spareGroupName + "/" + e.libraryAliasName + ";";
    return out;
}

// The statement of a medium's own slot or drive (the list reads them all
// in one statement first): the cleaning list goes on past its failure.
bool spareOwnPlace(const std::string& statement)
{
    const bool place =
        statement.find("\"MMSlot\"") != std::string::npos || statement.find("\"MMDrive\"") != std::string::npos;
    return place && statement.find("SpareGroupId") == std::string::npos;
}

class SpareGroupReadFaultsTest : public MediaTest {
protected:
    // Cleaning group 32 of library 5 (type 1); media 1 (slot 51, library 4
    // of type 4, container 9), 2 (drive 61, a container without a row), 3
    // (export location 71), 4 (an export location without a row), 5 (disk),
    // 6 (no library), 7 (a slot without a row), 8 (a drive without a row);
    // medium 1 holds volumes 101 and 102.
    void fill()
    {
        db->insertRow("MMSpareGroup",
                      {{"SpareGroupId", 32},
                       {"SpareGroupName", "Cleaning"},
                       {"LibraryId", 5},
                       {"SpareGroupValue2", 42},
                       {"SpareGroupType", 32},
                       {"SpareGroupValue4", (1LL << 32) + 9}});
        addLibrary(4, 4, "tapes4");
        addLibrary(5, 1, "tapes1");
        addSlot(51, 1, "SLOT-51");
        addDrive(61, 2, "Drive 61");
        addExportLocation(71, "Vault");
        addContainer(9, "Box nine");
        addInGroup(1, 4, 1, 1, 0, 9);
        addInGroup(2, 5, 2, 1, 0, 99);
        addInGroup(3, 5, 3, 1, 71);
        addInGroup(4, 5, 3, 1, 72);
        addInGroup(5, 5, 1, 10001);
        addInGroup(6, 0, 0);
        addInGroup(7, 5, 1);
        addInGroup(8, 5, 2);
        for (int volumeId : {101, 102})
            db->insertRow("MMVolume", {{"VolumeId", volumeId}, {"VolumeName", "V" + n(volumeId)}, {"MediaId", 1}});
    }
    void addInGroup(int id, int libraryId, int location, int typeId = 1, int exportId = 0, int containerId = 0)
    {
        addGroupMedium(id, 32, libraryId, location, typeId, exportId, containerId);
    }
    void sweep(const char* name, const std::function<ZqReadSeen()>& read, const ZqReadSweepOptions& options = {})
    {
        SCOPED_TRACE(name);
        zqSweepRead(
            db, [&] { fill(); }, read, options);
    }
};

TEST_F(SpareGroupReadFaultsTest, OneGroupAndItsMedia)
{
    sweep("getSpareInfo", [] {
        ZQMMDBSpareGroup f;
        MMGetSpareGrpInfoReq req;
        req.spareGroupId = 32;
        MMGetSpareGrpInfoResp resp;
        ZqReadSeen seen;
        seen.take(f.getSpareInfo(req, resp), f);
        seen.answer = zqText(resp.spareGroupName) + "/" + std::to_string(resp.libraryId) + "/" +
            std::to_string(resp.spareGroupType) + "/" + std::to_string(resp.spareGroupValue4);
        f.freeGetSpareGrpInfoResp(resp);
        return seen;
    });
    sweep("getMediaListInGroup", [] {
        ZQMMDBSpareGroup f;
        MMGetMediaListInSpareGroupReq req;
        req.spareGroupId = 32;
        MMGetMediaListInSpareGroupResp resp;
        ZqReadSeen seen;
        seen.take(f.getMediaListInGroup(req, resp), f);
        seen.answer = zqEntries(resp.media, resp.numMedia, [](const MMMediaInfo& e) {
            EXPECT_NE(nullptr, e.barCode) << "an entry announced but not filled";
            return std::to_string(e.mediaId) + "/" + zqText(e.barCode);
        });
        f.freeGetMediaListInSpareGroupResp(resp);
        return seen;
    });
}

TEST_F(SpareGroupReadFaultsTest, CleaningMediaList)
{
    ZqReadSweepOptions options;
    options.goesOnPast = spareOwnPlace;
    sweep(
        "getCleaningMediaList",
        [] {
            ZQMMDBSpareGroup f;
            MMGetCleaningMediaListReq req;
            req.spareGroupId = 32;
            MMGetCleaningMediaListResp resp;
            ZqReadSeen seen;
            seen.take(f.getCleaningMediaList(req, resp), f);
            seen.answer = zqEntries(resp.entries, resp.numEntries, spareCleaningEntry);
            f.freeGetCleaningMediaListResp(resp);
            return seen;
        },
        options);
}

TEST_F(SpareGroupReadFaultsTest, ConsoleList)
{
    sweep("getMediaListInGroupForGUI", [] {
        ZQMMDBSpareGroup f;
        MediaInfoForGUIList list(1); // the caller's own element stays whatever happens
        ZqReadSeen seen;
        seen.take(f.getMediaListInGroupForGUI(32, list), f);
        if (seen.result != 0) {
            EXPECT_EQ(1u, list.size()) << "a failed list hands out part of its media";
        }
        seen.answer = spareConsole(list);
        f.deleteList(list);
        return seen;
    });
}

} // namespace
