// Space of a job's host volumes: the procedure's body over real snapshot
// and LUN rows, and every outcome of the read.
#include "SnapRecordBuilders.h"
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMGetHostVolumeSizeDetails.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// 10 × 1,073,741,824 bytes.
constexpr long long kGiB10 = 10737418240LL;

class SnapHostVolumeSizeTest : public ZqDbTest {
protected:
    // Job 70: volumes on snaps S1 and S2 (both on LUN 1) and S3 (LUN 2);
    // job 71: a volume on a snap without a LUN.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        db->insert("SMLUN",
                   {{"Id", "1"}, {"TotalSpaceBytes", std::to_string(kGiB10)}, {"UsedSpaceBytes", "4294967296"}});
        db->insert("SMLUN", {{"Id", "2"}, {"TotalSpaceBytes", "3000000000"}, {"UsedSpaceBytes", "1000000000"}});
        // LUN 3 backs no snap, so its 77 and 7 must never show up in a total.
        db->insert("SMLUN", {{"Id", "3"}, {"TotalSpaceBytes", "77"}, {"UsedSpaceBytes", "7"}});
        SMVolSnapInfo set;
        set.addVolume(newVolume(-1, 70));
        set.addVolume(newVolume(-2, 70));
        set.addVolume(newVolume(-3, 71));
        // Snaps -11 to -14 get these LUNs in order; 0 marks the snap with no LUN.
        const int luns[] = {1, 1, 2, 0};
        for (int i = 0; i < 4; ++i) {
            SMSnapInfo s = newSnap(-11 - i);
            s.setLunId(luns[i]);
            set.addSnap(s);
        }
        // Volume -1 maps to two snaps on LUN 1, which the "each LUN once" case relies on.
        set.addVolSnapMap(newMap(-1, -11));
        set.addVolSnapMap(newMap(-1, -12));
        set.addVolSnapMap(newMap(-2, -13));
        set.addVolSnapMap(newMap(-3, -14));
        ASSERT_EQ(0, facade.addXDRInfoToDB(set, nullptr));
    }

    ZQMMDBSnapInfo facade;
};

TEST_F(SnapHostVolumeSizeTest, SizesOfTheJobsLunsAndTheOutcomes)
{
    // "each LUN once" counts LUN 1 and LUN 2 once each even though LUN 1 backs two snaps. The
    // total is 10,737,418,240 + 3,000,000,000 = 13,737,418,240 and used is 4,294,967,296 +
    // 1,000,000,000 = 5,294,967,296. The last job id is 4,294,967,366: cut to 32 bits it would be
    // 70 and succeed, so it must be refused with 103.
    struct Case {
        const char* what;
        long long jobId;
        int result;
        unsigned long long total, used;
        const char* errorText;
    } cases[] = {
        {"each LUN once", 70, 0, kGiB10 + 3000000000ULL, 4294967296ULL + 1000000000ULL, "kept"},
        {"snaps without a LUN", 71, 0, 0, 0, "kept"},
        {"no snapshot volume", 72, 100, 0, 0, "kept"},
        {"no job", 0, 103, 0, 0, "The job id is not valid."},
        {"job id wider than 32 bits", 70 + (1LL << 32), 103, 0, 0,
         "Invalid arguments.: job id [4294967366] does not fit a 32-bit id"},
    };
    ScopedTestSettings settings;
    // Debug level 3 lets the trace lines reach the sink that the checks after the loop read.
    settings.set("DebugLevel", "3");
    RecordingLogSink log;
    ZQMMDBSnapInfo tracing;
    for (const Case& c : cases) {
        // Both sizes start at 1 to show that every outcome writes them, with 0 on each failure.
        // The text is replaced only for 103 and stays "kept" for 0 and 100.
        unsigned long long total = 1, used = 1;
        std::string text = "kept";
        EXPECT_EQ(c.result, tracing.getHostVolumeSizeDetails(c.jobId, 5, total, used, text, nullptr)) << c.what;
        EXPECT_EQ(c.result, tracing.getErrorCode()) << c.what;
        EXPECT_EQ(c.total, total) << c.what;
        EXPECT_EQ(c.used, used) << c.what;
        EXPECT_EQ(c.errorText, text) << c.what;
    }
    // The trace prints the whole 64-bit id, not a truncated one.
    EXPECT_TRUE(log.contains("Fetching host volume size details for JobId[4294967366]"));
    EXPECT_TRUE(log.contains("Failed to get host volume size details with error[100:"));
    EXPECT_TRUE(log.contains("Failed to get host volume size details with error[103:The job id is not valid.]"));
}

TEST_F(SnapHostVolumeSizeTest, TheCallStartsFromACleanErrorState)
{
    // An earlier failure in every field: a success clears all of them, never
    // the code alone beside the earlier text and flag.
    facade.setErrorCode(42);
    facade.setErrorString("earlier");
    facade.m_bDBError = true;
    facade.m_dbErrorCode = 10;
    unsigned long long total = 0, used = 0;
    std::string text;
    // A success must reset the code, the text, the database flag and the database code together.
    EXPECT_EQ(0, facade.getHostVolumeSizeDetails(70, 0, total, used, text, nullptr));
    EXPECT_EQ(0, facade.getErrorCode());
    EXPECT_STREQ("", facade.m_errorString);
    EXPECT_FALSE(facade.m_bDBError);
    EXPECT_EQ(0, facade.getDBError());

    // A failure after an earlier one holds its own code and text alone.
    facade.setErrorCode(42);
    facade.setErrorString("earlier");
    EXPECT_EQ(100, facade.getHostVolumeSizeDetails(72, 0, total, used, text, nullptr));
    EXPECT_EQ(100, facade.getErrorCode());
    // Searched rather than compared because the failure's text begins with the fixed message and
    // goes on past it.
    EXPECT_EQ(nullptr, std::strstr(facade.m_errorString, "earlier")) << facade.m_errorString;
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "Failed to get host volume size details with error[100:"))
        << facade.m_errorString;
}

TEST_F(SnapHostVolumeSizeTest, ANegativeCodeStillGivesTheSizes)
{
    // Replaces the procedure's result with this single row, so the call sees a negative error code
    // beside sizes.
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMGetHostVolumeSizeDetails_t*>(nullptr)),
                    "MM_SMGetHostVolumeSizeDetails");
    rows.add({{"o_totalSpace", "9"}, {"o_usedSpace", "0"}, {"o_errCode", "-2"}});
    unsigned long long total = 1, used = 1;
    std::string text = "kept";
    // The negative code is returned as is, yet the sizes 9 and 0 are still copied out and the
    // caller's text stays untouched.
    EXPECT_EQ(-2, facade.getHostVolumeSizeDetails(70, 0, total, used, text, nullptr));
    EXPECT_EQ(9u, total);
    EXPECT_EQ(0u, used);
    EXPECT_EQ("kept", text);
}

} // namespace
