// The reads and single-value settings of the copy data paths
// (ZQMMDBCopyFailover) with each of their statements and non-throwing
// allocations failing in turn, over real tables and the database's own
// procedure bodies: a failure is never answered with 0 and leaves a code and
// a text (the refresh time-out answers 0 in every case, its failure in the
// holder); a data path that is not there leaves the table's code and text.
#include "support/ZqReadSweep.h"
#include "support/ZqTestDb.h"

#include "Db/Platform/MMDataPath.h"
#include "event/EvMessageContainer.h"
#include "facades/ZQMMDBCopyFailover.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

class FailoverReadFaultsTest : public ZqDbTest {
protected:
    // Data path 1 of copy 5 (pool 71, media agent 20, enabled and active),
    // its media agent online; the administration thread's wake period.
    void fill()
    {
        db->exec("INSERT INTO MMHost (ClientId, MmHostSoftState, MmHostEnabled) VALUES (20, 1, 1)");
        db->exec("INSERT INTO MMDataPath (dataPathId, copyId, drivePoolId, hostClientId, dataPathFlag, spareGroupId, "
                 "reserved1, hwCompression, chunkSizeMB, blockSizeKB, hwEncryption) VALUES "
                 "(1, 5, 71, 20, 6, 9, 0, 0, 0, 0, 0)");
        db->exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_STRING_ADMIN_THREAD_WAKE_PERIOD_SEC', 300)");
    }
};

TEST_F(FailoverReadFaultsTest, ReadsFailOnEveryFault)
{
    const std::function<int(ZQMMDBCopyFailover&)> reads[] = {
        [](ZQMMDBCopyFailover& f) { return f.getDataPathId(5, 71, 20, nullptr) == 1 ? 0 : -1; },
        [](ZQMMDBCopyFailover& f) {
            MMDataPath_t record;
            const int rc = f.getActiveCandidate(5, record, nullptr);
            EXPECT_TRUE(rc != 0 || record.dataPathId == 1);
            return rc;
        },
        [](ZQMMDBCopyFailover& f) {
            int count = -1;
            const int rc = f.getCopyFailoverListCount(5, count);
            EXPECT_EQ(rc == 0 ? 1 : 0, count);
            return rc;
        },
        [](ZQMMDBCopyFailover& f) {
            MMDataPath_t* list = nullptr;
            int count = -1;
            const int rc = f.getCopyFailoverList(5, list, count);
            EXPECT_FALSE(count > 0 && list == nullptr);
            EXPECT_TRUE(rc != 0 || count == 1);
            f.deleteList(list);
            return rc;
        },
        [](ZQMMDBCopyFailover& f) {
            bool acceptable = false;
            int unused = 0;
            EvMessageContainer message;
            const int rc = f.areDPCandidatesAcceptable(5, 0, 0, acceptable, unused, message, nullptr);
            EXPECT_EQ(rc == 0, acceptable); // no problem named, or not acceptable on a failure
            return rc;
        },
        [](ZQMMDBCopyFailover& f) {
            int pool = -7;
            const int rc = f.getPrefferedMediaAgent(5, 20, 4242, 33, pool, nullptr, false, 0);
            EXPECT_EQ(rc == 0 ? 71 : -7, pool);
            return rc;
        },
    };
    // The settings write their one value.
    const std::function<int(ZQMMDBCopyFailover&)> settings[] = {
        [](ZQMMDBCopyFailover& f) { return f.setHardwareCompression(1, true, nullptr); },
        [](ZQMMDBCopyFailover& f) { return f.setFlushBlockSizeKB(1, 128, nullptr); },
        [](ZQMMDBCopyFailover& f) { return f.setChunkSizeMB(1, 64, nullptr); },
        [](ZQMMDBCopyFailover& f) { return f.setUseHardwareEncryption(1, 2, nullptr); },
    };
    const auto sweep = [&](const std::function<int(ZQMMDBCopyFailover&)>& operation, bool writes) {
        ZqReadSweepOptions options;
        options.writes = writes;
        zqSweepRead(
            db, [&] { fill(); },
            [&] {
                ZqReadSeen seen;
                ZQMMDBCopyFailover facade;
                seen.take(operation(facade), facade);
                return seen;
            },
            options);
    };
    int which = 0;
    for (const auto& read : reads) {
        SCOPED_TRACE("read " + std::to_string(which++));
        sweep(read, false);
    }
    which = 0;
    for (const auto& setting : settings) {
        SCOPED_TRACE("setting " + std::to_string(which++));
        sweep(setting, true);
    }
}

// The refresh time-out is 0 in every case: a wake period that could not be
// read gives 60 and its failure in the holder.
TEST_F(FailoverReadFaultsTest, TheRefreshTimeoutIsZeroWithTheFailureInTheHolder)
{
    zqSweepRead(
        db, [&] { fill(); },
        [&] {
            ZqReadSeen seen;
            ZQMMDBCopyFailover facade;
            int timeout = 0;
            const int rc = facade.getRefreshMATimeout(timeout);
            EXPECT_EQ(0, rc);
            seen.take(rc, facade);
            EXPECT_EQ(facade.getErrorCode() == 0 ? 300 : 60, timeout);
            return seen;
        },
        {ZqReadRule::ZeroAlways});
    // Not there: 60 with a clean holder.
    db->exec("DELETE FROM MMConfigs");
    ZQMMDBCopyFailover facade;
    int timeout = 0;
    EXPECT_EQ(0, facade.getRefreshMATimeout(timeout));
    EXPECT_EQ(60, timeout);
    EXPECT_EQ(0, facade.getErrorCode());
}

// A data path that is not there: the table layer's -1 with its code and
// text, in the id read and in each setting.
TEST_F(FailoverReadFaultsTest, AMissingDataPathLeavesTheTablesCodeAndText)
{
    fill();
    const std::function<int(ZQMMDBCopyFailover&)> calls[] = {
        [](ZQMMDBCopyFailover& f) { return f.getDataPathId(5, 72, 20, nullptr); },
        [](ZQMMDBCopyFailover& f) { return f.setHardwareCompression(9999, true, nullptr); },
        [](ZQMMDBCopyFailover& f) { return f.setFlushBlockSizeKB(9999, 128, nullptr); },
        [](ZQMMDBCopyFailover& f) { return f.setChunkSizeMB(9999, 64, nullptr); },
        [](ZQMMDBCopyFailover& f) { return f.setUseHardwareEncryption(9999, 2, nullptr); },
    };
    for (const auto& call : calls) {
        ZQMMDBCopyFailover facade;
        EXPECT_EQ(-1, call(facade));
        EXPECT_EQ(259, facade.getErrorCode());
        EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "no such row")) << facade.m_errorString;
    }
}

} // namespace
