// Media lists of copies and jobs: the barcode of a tape, the mount path of a
// disk medium, " (I)" on media that hold an index (real body), and the
// choices per row and a failure part-way (rows of the test's own).
#include "reports/report/ReportFixture.h"

#include "Db/Proc/RptGetMediaListByCopyOrJob.h"
#include "support/ZqProcRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Sets up tape 9 with volume 900 and disk medium 10 with volume 1000 and mount path "/mp/ten".
// Copy 5 lies on both media, and copy 6 lies only on the disk.
class ReportMediaListsTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        addTape(9, "BC9");
        addSide(90, 9);
        addVolume(900, 9, 90);
        Medium disk;
        disk.id = 10;
        // With this type id, the medium's list entry is its mount path "/mp/ten", not its barcode
        // DISK10.
        disk.typeId = 10001;
        disk.barCode = "DISK10";
        addMedium(disk);
        addSide(100, 10);
        addVolume(1000, 10, 100);
        addMountPath(7, 100, "/mp/ten");
        addChunk(1, 900, 11, 100, 5, 10);
        addChunk(2, 1000, 12, 100, 5, 10);
        addChunk(3, 1000, 13, 200, 6, 10);
        db->exec("UPDATE archFile SET fileType = 2 WHERE id = 12"); // an index
    }
};

TEST_F(ReportMediaListsTest, MediaOfACopyAndOfAJob)
{
    // The "before" entry shows that results are appended to the vector.
    Texts media = {"before"};
    ASSERT_EQ(1, rpt.getMediaListByAGC(5, media)) << rpt.m_errorString;
    EXPECT_EQ((Texts {"before", "BC9", "/mp/ten"}), media);
    media.clear();
    ASSERT_EQ(1, rpt.getMediaListByAGC(6, media));
    EXPECT_EQ((Texts {"/mp/ten"}), media);

    media.clear();
    // Job 100's chunks 1 and 2 lie on the tape and on the disk, one entry each.
    ASSERT_EQ(1, rpt.getMediaByJobId(100, 2, media));
    EXPECT_EQ((Texts {"BC9", "/mp/ten"}), media);
    media.clear();
    // Only the primary-copy call marks media holding an index: file 12 of job 100 is on the disk.
    ASSERT_EQ(1, rpt.getPrimaryCopyMediaByJobId(100, 2, media));
    EXPECT_EQ((Texts {"BC9", "/mp/ten (I)"}), media);
    media.clear();
    ASSERT_EQ(1, rpt.getMediaByJobId(100, 3, media)); // another deployment's job
    ASSERT_EQ(1, rpt.getMediaListByAGC(7, media));    // a copy without media
    EXPECT_TRUE(media.empty());

    // (1 << 32) + 100 does not fit in 32 bits, so the call answers 0 with code 103 and appends
    // nothing.
    EXPECT_EQ(0, rpt.getMediaByJobId((1LL << 32) + 100, 2, media));
    EXPECT_EQ(103, rpt.m_errorCode);
    EXPECT_TRUE(media.empty());
}

// o_isMag 0 and −1 yield the barcode, while 1 and 2 yield the mount path. o_hasIndex 1 adds " (I)"
// in the primary-copy call only, and 2 adds nothing.
TEST_F(ReportMediaListsTest, TextOfEachRowAndAFailurePartWay)
{
    ZqProcRows rows(*db, zqRowLayout(static_cast<const RptGetMediaListByCopyOrJob_t*>(nullptr)),
                    "RptGetMediaListByCopyOrJob");
    rows.add({{"o_isMag", "0"}, {"o_barcode", "''"}, {"o_mountPath", "'/a'"}});
    rows.add({{"o_isMag", "-1"}, {"o_barcode", "'T1'"}, {"o_hasIndex", "1"}});
    rows.add({{"o_isMag", "1"}, {"o_barcode", "'B'"}, {"o_mountPath", "'/m1'"}, {"o_hasIndex", "1"}});
    rows.add({{"o_isMag", "2"}, {"o_mountPath", "'/m2'"}, {"o_hasIndex", "2"}});
    Texts media;
    ASSERT_EQ(1, rpt.getMediaListByAGC(5, media));
    EXPECT_EQ((Texts {"", "T1", "/m1", "/m2"}), media);
    media.clear();
    ASSERT_EQ(1, rpt.getMediaByJobId(100, 2, media));
    EXPECT_EQ((Texts {"", "T1", "/m1", "/m2"}), media);
    media.clear();
    ASSERT_EQ(1, rpt.getPrimaryCopyMediaByJobId(100, 2, media));
    EXPECT_EQ((Texts {"", "T1 (I)", "/m1 (I)", "/m2"}), media);

    // After four good rows, the failing fetch makes every call answer 0 and log its own line, with
    // code 259.
    rows.addFailingRow();
    media.clear();
    EXPECT_EQ(0, rpt.getPrimaryCopyMediaByJobId(100, 2, media));
    // The four entries appended before the failure stay in the vector.
    EXPECT_EQ(4u, media.size());
    EXPECT_TRUE(logged("Error fetching Media List for Job [100]. Error ["));
    EXPECT_EQ(0, rpt.getMediaByJobId(100, 2, media));
    EXPECT_TRUE(logged("Error fetching Media List for Job [100] APP_KelVane [2]. Error ["));
    EXPECT_EQ(0, rpt.getMediaListByAGC(5, media));
    EXPECT_TRUE(logged("Error fetching media list for copy [5]. Error ["));
    EXPECT_EQ(259, rpt.m_errorCode);
}

} // namespace
