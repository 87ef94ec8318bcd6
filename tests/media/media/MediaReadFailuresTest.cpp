// Every failure of the media facade's reads seen: one medium with its sides,
// the library of a medium, ids from a barcode and a unique id, volume ids,
// the storage policies of media in drives and of one medium, and the data
// metrics of a side, each with every statement and every non-throwing
// allocation failing in turn (support/ZqReadSweep.h says what each run
// must show). Then the answers that stay: a medium of two copies is no copy,
// a storage policy that is gone fails with a code.
#include "media/media/MediaFixture.h"
#include "support/ZqReadSweep.h"

#include "facades/ZQMMDBMediaInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace {

// Builds one shared world that every sweep run rebuilds through fillMedia, so each read sees the
// same rows.
class MediaReadFailuresTest : public MediaTest {
protected:
    // Medium 5 (library 3, slot 51, container 7) with two sides and a volume
    // on each, written by copy 11 of policy 1; medium 6 in drive 61.
    void fillMedia()
    {
        addLibrary(3, 1);
        addSlot(51, 5, "SLOT-51");
        addContainer(7, "Box seven");
        // Medium 5's volumes go into media group 31 (copy 11, policy 1) and medium 6's into group
        // 32 (copy 12, policy 2).
        addCopyPath(1, "Policy one", 11, "Primary copy", 21, 31);
        addCopyPath(2, "Policy two", 12, "Other copy", 22, 32);
        Medium m;
        m.id = 5;
        m.barCode = "T5";
        m.uniqueId = "U-T5";
        m.libraryId = 3;
        m.location = 1;
        m.containerId = 7;
        addMedium(m);
        addSide(71, 5, "A");
        addSide(72, 5, "B");
        addVolume(500, 5, 71, 31);
        addVolume(501, 5, 72, 31);
        addTape(6, "T6", 3);
        addSide(81, 6, "A");
        addVolume(600, 6, 81, 32);
        addDrive(61, 6, "Drive Sixty-One");
        // The metrics follow from the side id, e.g. side 71 reads 72/73, so the getDataMetrics
        // answers can be predicted.
        db->exec("UPDATE MMMediaSide SET uploadedDataMB = MediaSideId + 1, downloadedDataMB = MediaSideId + 2");
    }
};

// Stops at numSideEntries and guards a null array, so a read that failed before filling the sides
// yields an empty string.
std::string sidesOf(const MMGetMediaInfoResp& r)
{
    std::string out;
    for (int i = 0; r.sides != nullptr && i < r.numSideEntries; ++i)
        out += std::string(" [") + r.sides[i].sideName + " " + std::to_string(r.sides[i].volumeId) + " " +
            std::to_string(r.sides[i].sideCounter4) + "]";
    return out;
}

TEST_F(MediaReadFailuresTest, EveryFailureOfAReadIsSeen)
{
    struct Read {
        const char* what;
        std::function<ZqReadSeen()> run;
    };
    const std::vector<Read> reads = {
        {"getMediaInfo",
         [] {
             ZQMMDBMediaInfo f;
             MMGetMediaInfoReq req;
             req.mediaId = 5;
             MMGetMediaInfoResp resp;
             ZqReadSeen seen;
             seen.take(f.getMediaInfo(req, resp), f);
             seen.countFault = zqCountOver("numSides", resp.numSides, resp.sides) +
                 zqCountOver("numSideEntries", resp.numSideEntries, resp.sides);
             seen.answer = std::string(resp.barCode) + " " + resp.location + " " + resp.containerName + " " +
                 std::to_string(resp.numVolumes) + sidesOf(resp);
             f.freeGetMediaInfoResp(resp);
             return seen;
         }},
        {"getLibForMedia",
         [] {
             ZQMMDBMediaInfo f;
             MMGetLibForMediaReq req;
             req.mediaId = 5;
             MMGetLibForMediaResp resp;
             ZqReadSeen seen;
             seen.take(f.getLibForMedia(req, resp), f);
             seen.answer = std::to_string(resp.libraryId) + " " + resp.libraryAliasName;
             f.freeGetLibForMediaResp(resp);
             return seen;
         }},
        {"getMediaIdForBarUniqId",
         [] {
             ZQMMDBMediaInfo f;
             ZqReadSeen seen;
             // Looks up the unique id first and then the bar code, stopping at the first failure;
             // a full success gives both ids, e.g. "5 5 ".
             for (int isBarcode = 0; isBarcode <= 1 && seen.result == 0; ++isBarcode) {
                 char name[8];
                 // The buffer of 8 holds "U-T5" and its terminator.
                 std::strcpy(name, isBarcode ? "T5" : "U-T5");
                 MMGetMediaIdForBarUniqReq req;
                 req.mediaName = name;
                 req.isBarcode = isBarcode;
                 MMGetMediaIdForBarUniqResp resp;
                 seen.result = f.getMediaIdForBarUniqId(req, resp);
                 seen.answer += std::to_string(resp.mediaId) + " ";
                 f.freeGetMediaIdForBarUniqResp(resp);
             }
             // take runs once after the loop with the result of the last lookup made, which is the
             // failing one if any failed.
             seen.take(seen.result, f);
             return seen;
         }},
        {"getVolumeListForMedia",
         [] {
             ZQMMDBMediaInfo f;
             MMVolumeListReq req;
             req.mediaId = 5;
             MMVolumeListResp resp;
             ZqReadSeen seen;
             seen.take(f.getVolumeListForMedia(req, resp), f);
             seen.countFault = zqCountOver("numVolumes", resp.numVolumes, resp.volumeIds);
             for (int i = 0; resp.volumeIds != nullptr && i < resp.numVolumes; ++i)
                 seen.answer += std::to_string(resp.volumeIds[i]) + " ";
             f.freeVolumeListResp(resp);
             return seen;
         }},
        {"getSPForMediaInDrive",
         [] {
             ZQMMDBMediaInfo f;
             std::list<std::uint64_t> ids;
             ZqReadSeen seen;
             seen.take(f.getSPForMediaInDrive(ids), f);
             for (std::uint64_t id : ids)
                 seen.answer += std::to_string(id) + " ";
             return seen;
         }},
        {"getAGandAGCInfoForMediaId",
         [] {
             ZQMMDBMediaInfo f;
             // Zeroed buffers keep the answer a defined string even when the call fails before
             // writing them.
             char policy[64] = {};
             char copy[64] = {};
             int policyId = -1;
             int copyId = -1;
             ZqReadSeen seen;
             seen.result =
                 f.getAGandAGCInfoForMediaId(5, policyId, policy, sizeof policy, copyId, copy, sizeof copy, nullptr);
             seen.take(seen.result, f);
             seen.answer = std::to_string(policyId) + " " + policy + " " + std::to_string(copyId) + " " + copy;
             return seen;
         }},
        {"getDataMetrics",
         [] {
             ZQMMDBMediaInfo f;
             ZqReadSeen seen;
             // Medium 6 has the single side 81 and volume 501 lies on side 72, so a full run
             // answers "82/83 72/73 73/74 ".
             const std::pair<int, MediaIdParamType> ids[] = {
                 {6, MEDIA_ID_PARAM_MEDIA}, {71, MEDIA_ID_PARAM_SIDE}, {501, MEDIA_ID_PARAM_VOLUME}};
             for (const auto& id : ids) {
                 int uploaded = 0;
                 int downloaded = 0;
                 seen.result = f.getDataMetrics(id.first, uploaded, downloaded, id.second, nullptr);
                 // Stops at the first failure, so seen.result holds the failing code when take
                 // reads it.
                 if (seen.result != 0)
                     break;
                 seen.answer += std::to_string(uploaded) + "/" + std::to_string(downloaded) + " ";
             }
             seen.take(seen.result, f);
             return seen;
         }},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.what);
        // fillMedia is handed to the sweep instead of being run here, so the sweep can rebuild the
        // rows itself; the count it returns must be above zero.
        EXPECT_GT(zqSweepRead(
                      db, [&] { fillMedia(); }, read.run),
                  0);
    }
}

TEST_F(MediaReadFailuresTest, NoSingleCopyStaysZeroAndAPolicyGoneFails)
{
    fillMedia();
    // Volume 502 lies in group 32, which belongs to copy 12, so medium 5 now has volumes under
    // copies 11 and 12.
    addVolume(502, 5, 72, 32); // medium 5 now written by two copies
    ZQMMDBMediaInfo f;
    char policy[16];
    char copy[16];
    int policyId = -1;
    int copyId = -1;
    // With more than one copy the call succeeds and reports 0 for both ids, with no error code
    // set.
    EXPECT_EQ(0, f.getAGandAGCInfoForMediaId(5, policyId, policy, sizeof policy, copyId, copy, sizeof copy, nullptr));
    EXPECT_EQ(0, policyId);
    EXPECT_EQ(0, copyId);
    EXPECT_EQ(0, f.getErrorCode());

    // Copy 12 stays while its policy goes, so the lookup for medium 6 finds the copy but not the
    // policy.
    db->exec("DELETE FROM archGroup WHERE id = 2");
    EXPECT_EQ(-1, f.getAGandAGCInfoForMediaId(6, policyId, policy, sizeof policy, copyId, copy, sizeof copy, nullptr));
    // The copy id is written before the policy lookup fails, the policy name is left empty, the
    // failure is not flagged as a database error, and the text names policy id 2.
    EXPECT_EQ(12, copyId);
    EXPECT_STREQ("", policy);
    EXPECT_EQ(259, f.getErrorCode());
    EXPECT_FALSE(f.m_bDBError);
    EXPECT_NE(std::string::npos, std::string(f.m_errorString).find("[2]")) << f.m_errorString;
}

} // namespace
