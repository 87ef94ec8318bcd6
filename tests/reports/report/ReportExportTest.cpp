// Export candidate lists of the report facade over real tables: by library,
// policy and copy through the procedure's body, and by a list of copies
// through the cursor's twin, with the age limit, reads counting as use and
// active media kept back; entries cut to their fields.
#include "reports/report/ReportFixture.h"

#include "Db/Proc/GetExportMediaList.h"
#include "support/ZqProcRows.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

class ReportExportTest : public ReportTest {
protected:
    // Medium id of library 4 with one volume (id * 10 + k for its k-th)
    // in media group mediaGroupId, last written at backup and read at
    // restore.
    void addCandidate(int id, int mediaGroupId, long long backup, long long restore, int exportLocationId = 6,
                      int typeId = 1, int location = 1)
    {
        // Every candidate is in library 4 with barcode BC<id>, unique id U<id>, a 33-character
        // GUID and flags id * 100, so medium 1 reads back flags 100.
        db->insertRow("MMMedia",
                      {{"MediaId", id},
                       {"MediaTypeId", typeId},
                       {"BarCode", "BC" + n(id)},
                       {"UniqueId", "U" + n(id)},
                       {"LibraryId", 4},
                       {"MediaLocation", location},
                       {"ExportLocationId", exportLocationId},
                       {"mediaText1", std::string(33, 'g')},
                       {"MediaFlags", id * 100}});
        addVolumeOf(id, mediaGroupId, backup, restore);
    }
    void addVolumeOf(int mediaId, int mediaGroupId, long long backup, long long restore, int flags = 0)
    {
        // A medium's volumes are numbered from mediaId * 10 + 1; medium 5's second volume, added
        // in SetUp, gets id 52.
        const int volumeId = mediaId * 10 + ++m_volumes[mediaId];
        db->exec("INSERT INTO MMVolume (VolumeId, MediaId, MediaGroupId, LastBackupTime, LastRestoreTime, "
                 "VolumeFlags) VALUES (" +
                 n(volumeId) + ", " + n(mediaId) + ", " + n(mediaGroupId) + ", " + n(backup) + ", " + n(restore) +
                 ", " + n(flags) + ")");
    }
    void addStream(int policyId, int copyId, int mediaGroupId)
    {
        // A stream ties a policy (archGroupId) and a copy to a media group, which is how a policy
        // or a copy selects media.
        db->exec("INSERT INTO archStream (archGroupId, archGroupCopyId, mediaGroupId) VALUES (" + n(policyId) + ", " +
                 n(copyId) + ", " + n(mediaGroupId) + ")");
    }
    static std::vector<int> ids(const std::vector<MMExportedMediaInfo>& media, std::size_t from = 0)
    {
        std::vector<int> out;
        for (std::size_t i = from; i < media.size(); ++i)
            out.push_back(media[i].mediaId);
        return out;
    }
    void SetUp() override
    {
        ReportTest::SetUp();
        addExportLocation(6, std::string(80, 'e'));
        // Media 3, 4 and 6 are in no expected list; media 5, 2 and 1 are ordered by last use, with
        // backup times 10, 50 and 100.
        addCandidate(1, 1, 100, 0);
        addCandidate(2, 2, 50, 300);
        addCandidate(3, 1, 20, 0, 6, 10001); // disk medium
        addCandidate(4, 1, 20, 0, 6, 1, 3);  // outside the library
        addCandidate(5, 5, 10, 0);
        // The second volume of medium 5 has flag 1 and media group 0; with preserveActive set,
        // medium 5 is left out.
        addVolumeOf(5, 0, 0, 0, 1); // an active volume
        addCandidate(6, 1, 0, 0);   // never written or read
        // Policy 30 covers media group 1 (copy 31) and media group 2 (copy 32); policy 40 with
        // copy 41 covers media group 5.
        addStream(30, 31, 1);
        addStream(30, 32, 2);
        addStream(40, 41, 5);
    }

    std::map<int, int> m_volumes;
};

TEST_F(ReportExportTest, CandidatesOfALibraryPolicyAndCopy)
{
    struct Case {
        const char* what;
        std::uint64_t policy, copy, olderThan;
        int lastRead, preserveActive;
        std::vector<int> media;
    };
    // When reads count, medium 2's read at 300 moves it after medium 1; an age limit of 60 drops
    // medium 1 (100) and, with reads counting, medium 2 as well.
    const Case cases[] = {
        {"library", 0, 0, 0, 0, 0, {5, 2, 1}},
        {"reads count", 0, 0, 0, 1, 0, {5, 1, 2}},
        {"active kept back", 0, 0, 0, 0, 1, {2, 1}},
        {"policy", 30, 0, 0, 0, 0, {2, 1}},
        {"copy", 30, 32, 0, 0, 0, {2}},
        {"older than 60", 0, 0, 60, 0, 0, {5, 2}},
        {"older than 60, reads counting", 0, 0, 60, 1, 0, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Entry 0 holds 99 before each call and keeps it; the results are appended from index 1.
        std::vector<MMExportedMediaInfo> media(1);
        media[0].mediaId = 99;
        ASSERT_EQ(1, rpt.getMediaListByCopyId(4, c.policy, c.copy, c.olderThan, c.lastRead, c.preserveActive, &media))
            << rpt.m_errorString;
        EXPECT_EQ(99, media[0].mediaId);
        EXPECT_EQ(c.media, ids(media, 1));
    }

    std::vector<MMExportedMediaInfo> media;
    ASSERT_EQ(1, rpt.getMediaListByLibId(4, 0, 0, 0, &media));
    ASSERT_EQ(1, rpt.getMediaListByPolicyId(4, 40, 0, 0, 0, &media));
    // Policy 40 covers only media group 5, so the second call appends medium 5 after the library's
    // three.
    EXPECT_EQ((std::vector<int> {5, 2, 1, 5}), ids(media));
    const MMExportedMediaInfo& one = media[2];
    EXPECT_STREQ("U1", one.uniqueId);
    EXPECT_STREQ("BC1", one.barCode);
    // The 80-character export location name is cut to 64 characters, while the 33-character GUID
    // comes back whole.
    EXPECT_EQ(std::string(64, 'e'), one.exportLocation);
    EXPECT_EQ(std::string(33, 'g'), one.externalGUID);
    EXPECT_EQ(4, one.libraryId);
    EXPECT_EQ(1, one.mediaGroupId);
    EXPECT_EQ(1, one.mediaLocation);
    EXPECT_EQ(100, one.mediaFlags);
    EXPECT_EQ(0, one.reserved);

    ASSERT_EQ(1, rpt.getMediaListByLibId(9, 0, 0, 0, &media)); // no candidate
    EXPECT_EQ(4u, media.size());
}

TEST_F(ReportExportTest, AFailureKeepsTheEntriesBeforeItAndNamesTheWholeIds)
{
    // Rows given for getExportMediaList make the call return media 7 and 8 and then fail.
    ZqProcRows rows(*db, zqRowLayout(static_cast<const GetExportMediaList_t*>(nullptr)), "getExportMediaList");
    rows.add({{"r_mediaId", "7"}});
    rows.add({{"r_mediaId", "8"}});
    rows.addFailingRow();
    std::vector<MMExportedMediaInfo> media;
    // olderThan is 2^32 + 60; the log prints it whole as 4294967356.
    EXPECT_EQ(0, rpt.getMediaListByCopyId(4, 30, 5, (1ULL << 32) + 60, 1, 0, &media));
    EXPECT_EQ((std::vector<int> {7, 8}), ids(media));
    EXPECT_EQ(259, rpt.m_errorCode);
    EXPECT_TRUE(logged("Error fetching media list for [lib:4, policy:30, copy:5, olderThan:4294967356, lastRead:1, "
                       "preserveActive:0]. Error ["));
    // A null output vector fails with error code 103.
    EXPECT_EQ(0, rpt.getExportMediaList(4, 0, 0, 0, 0, 0, nullptr));
    EXPECT_EQ(103, rpt.m_errorCode);
}

TEST_F(ReportExportTest, CandidatesOfAListOfCopiesOnePerVolume)
{
    // A second volume of medium 1, last written at 200, makes the copy-list form return a second
    // entry for medium 1.
    addVolumeOf(1, 1, 200, 0);   // medium 1 again, later
    // Export location 0 has no row, so medium 7 is left out although it is in media group 1.
    addCandidate(7, 1, 5, 0, 0); // no export location row: left out

    struct Case {
        const char* what;
        const char* copies;
        std::uint64_t olderThan;
        int lastRead, preserveActive;
        std::vector<int> media;
    };
    // Each volume in the copies' media groups gives its own entry: copies 31 and 41 give medium 5
    // (10), then medium 1's volumes at 100 and 200; an age limit of 150 keeps only medium 1's
    // first volume.
    const Case cases[] = {
        {"every volume", "(31, 41)", 0, 0, 0, {5, 1, 1}},
        {"active kept back", "(31,41)", 0, 0, 1, {1, 1}},
        {"reads count", "(32)", 0, 1, 0, {2}},
        {"older than 150", "(31, 32, 41)", 150, 0, 0, {5, 2, 1}},
        {"older than 150, reads counting", "(31, 32, 41)", 150, 1, 0, {5, 1}},
        {"no copy", "", 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<MMExportedMediaInfo> media;
        ASSERT_EQ(1, rpt.getExportMediaListByCopyList(c.copies, c.olderThan, c.lastRead, c.preserveActive, &media))
            << rpt.m_errorString;
        EXPECT_EQ(c.media, ids(media));
        for (const MMExportedMediaInfo& m : media) {
            // This form leaves mediaGroupId at 0 in every entry.
            EXPECT_EQ(0, m.mediaGroupId);
            EXPECT_EQ(std::string(64, 'e'), m.exportLocation);
        }
    }

    // The copy list is taken apart, never run.
    std::vector<MMExportedMediaInfo> media;
    // Text after the parenthesised list makes the call fail with nothing appended and the raw list
    // in the log.
    EXPECT_EQ(0, rpt.getExportMediaListByCopyList("(31) OR 1=1", 0, 0, 0, &media));
    EXPECT_TRUE(media.empty());
    EXPECT_TRUE(logged("Error fetching media list for copy:(31) OR 1=1, olderThan:, preserveActive:0, lastRead:0]."));
    // A null output vector makes the call fail even with a valid list.
    EXPECT_EQ(0, rpt.getExportMediaListByCopyList("(31)", 150, 1, 0, nullptr));
}

} // namespace
