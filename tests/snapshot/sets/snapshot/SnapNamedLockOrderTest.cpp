// The named locks of four snapshot writers (the external data-management job
// records, the index media agents, the test clones, the mount reservation
// extensions) taken after the database's write lock, as the whole-set update
// takes its lock:
//   - a call that waits for its named lock holds the write lock already, on
//     a unit of its own and on a caller's transaction;
//   - a call on a caller's transaction that already wrote, beside threads
//     calling on units of their own, with a short busy timeout: no call waits
//     much past the busy timeout, the caller's never fails, an own-unit call
//     fails only busy, and every call that succeeded is in the database and
//     no other.
#include "SnapWriteLockProbe.h"
#include "support/TestSettings.h"
#include "support/ZqTestDb.h"
#include "support/ZqTestLockDir.h"

#include "Db/Tbl/JMMisc.h"
#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "msg/SnapIndexMAMsgs.h"
#include "snapmsg/SMMountRecords.h"
#include "sys/FXLocks.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kNamedBusyMs = 400;
// How much longer than the busy timeout a call may take on a loaded machine.
constexpr long long kNamedSlackMs = 1000;
constexpr int kNamedThreads = 4; // on units of their own, beside the caller
constexpr int kMountJob = 80;
constexpr int kReservedUntil = 8600;

// One writer under test. Each call is made by a caller "who" (0: the thread
// with the caller's transaction, 1..kNamedThreads: the own-unit threads) and
// writes what stored(who) counts.
struct NamedLockWriter {
    const char* name;
    const char* lock;
    // The call; true when it reports success.
    std::function<bool(ZQMMDBSnapInfo&, int who, int call, DBtran*)> write;
    // How many calls of who the database holds.
    std::function<long long(ZqTestDatabase&, int who)> stored;
};

std::string namedNote(int who, int call) { return "w" + std::to_string(who) + "-" + std::to_string(call); }

std::vector<NamedLockWriter> namedLockWriters()
{
    const auto countLike = [](const char* table, const char* column) {
        return [table, column](ZqTestDatabase& db, int who) {
            ZqAllowFullScans all;
            return db.queryInt(std::string("SELECT COUNT(*) FROM ") + table + " WHERE " + column + " LIKE 'w" +
                               std::to_string(who) + "-%'");
        };
    };
    return {
        {"updateDFMJobInfo", ZQ_RM_SNAP_DFM_JOB_LOCK,
         [](ZQMMDBSnapInfo& facade, int who, int call, DBtran* tran) {
             SMDFMJobInfo job;
             job.setAuxCopyJobId(90);
             job.setKelVaneId(2);
             job.setExtJobSID(namedNote(who, call));
             job.setStatus(1);
             return facade.updateDFMJobInfo({job}, tran) == 0;
         },
         countLike("SMDFMJob", "ExtJobSID")},
        // No transaction argument: the thread's open transaction is the
        // caller's.
        {"updateSnapIndexMA", ZQ_RM_SNAP_INDEX_MA_LOCK,
         [](ZQMMDBSnapInfo& facade, int who, int call, DBtran*) {
             MM_SMSnapIndexMAPair pair;
             pair.jobId = 1000000LL * (who + 1) + call;
             pair.kelVaneId = 2;
             pair.snapIndexMAClientId = 12;
             MM_SMSetSnapIndexMAReq request;
             request.pairCount = 1;
             request.pairs = &pair;
             return facade.updateSnapIndexMA(request) == 0;
         },
         [](ZqTestDatabase& db, int who) {
             return db.queryInt("SELECT COUNT(*) FROM SMSnapIndexMA WHERE JobId BETWEEN " +
                                std::to_string(1000000LL * (who + 1)) + " AND " +
                                std::to_string(1000000LL * (who + 1) + 999999));
         }},
        {"addTestCloneDetails", ZQ_RM_SNAP_ADD_TCLONE_LOCK,
         [](ZQMMDBSnapInfo& facade, int who, int call, DBtran* tran) {
             ISTestCloneInfo clone;
             clone.setOpJobId(kMountJob);
             clone.setSourceEntityName(namedNote(who, call));
             return facade.addTestCloneDetails({clone}, 0, tran) == 1;
         },
         countLike("SMTestCloneDetails", "SourceEntityName")},
        // Each caller extends the reservation of its own mount volume (of
        // volume who + 1) by a minute a call.
        {"extendSnapVolumeMountList", ZQ_RM_SNAP_EXTEND_MNT_RSRV_LOCK,
         [](ZQMMDBSnapInfo& facade, int who, int, DBtran* tran) {
             ISVolMountRsrvInfo entry;
             entry.setMountJobId(kMountJob);
             entry.setExpiryIntervalTime(1);
             entry.setVolumeId(who + 1);
             entry.setMountVolumeId(who + 1);
             return facade.extendSnapVolumeMountList({entry}, 0, tran) == 0;
         },
         [](ZqTestDatabase& db, int who) {
             return (db.queryInt("SELECT TestEnvReservationTime FROM SMMountVolume WHERE SMMountVolumeId = " +
                                 std::to_string(who + 1)) -
                     kReservedUntil) /
                 60;
         }},
    };
}

class SnapNamedLockOrderTest : public ZqDbTest {
protected:
    // Client 12 (an index media agent); mount job 80 made mount volume i of
    // volume i, reserved until 8600, for every caller of the contention.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        ASSERT_FALSE(m_lockDir.path().empty());
        db->insert("APP_Client", {{"id", "12"}, {"name", "'ma12'"}});
        ZQMMDBSnapInfo facade;
        SMVolumeDB volumes(*ZQSnapInfoAccess::debug(facade));
        for (int who = 0; who <= kNamedThreads; ++who) {
            SMMountVolume_t mv;
            mv.SMVolumeId = who + 1;
            mv.JobId = kMountJob;
            mv.CreationTime = 5000;
            mv.TestEnvReservationTime = kReservedUntil;
            int id = 0;
            ASSERT_EQ(0, volumes.addMountVolume(mv, id, nullptr));
            ASSERT_EQ(who + 1, id);
        }
    }

    ZqTestLockDir m_lockDir {"namedlockorder"};
    ScopedTestSettings settings;
};

// While a writer waits for its named lock it holds the database's write lock
// already: on a unit of its own and on a caller's started transaction. Once
// the lock is free it goes through.
TEST_F(SnapNamedLockOrderTest, AWriterHoldsTheWriteLockWhileItWaitsForItsLock)
{
    for (const NamedLockWriter& writer : namedLockWriters()) {
        for (bool callers : {false, true}) {
            SCOPED_TRACE(std::string(writer.name) + (callers ? " on a caller's transaction" : " on its own unit"));
            OtherConnection probe(db->path());
            ASSERT_TRUE(probe.open());
            FXNamedMutex held(writer.lock);
            ASSERT_TRUE(held.TryLock());
            std::atomic<bool> done {false};
            bool written = false;
            std::thread worker([&] {
                ZQMMDBSnapInfo facade(true);
                DBtran caller(false);
                if (!callers || caller.startTran() == 0) {
                    written = writer.write(facade, 0, callers ? 1 : 0, callers ? &caller : nullptr);
                    written = written && caller.commitTran() == 0;
                }
                zqCloseThreadConnection();
                done = true;
            });
            EXPECT_TRUE(writeLockSeenTaken(probe, done)) << "the writer waited for its lock without the write lock";
            EXPECT_FALSE(done) << "the writer went through while its lock was held";
            held.Unlock();
            worker.join();
            EXPECT_TRUE(written);
        }
        EXPECT_EQ(2, writer.stored(*db, 0)) << writer.name;
    }
}

// What the own-unit threads of the contention saw.
struct NamedOwnReport {
    std::vector<long long> succeeded = std::vector<long long>(kNamedThreads + 1, 0);
    std::string wrong;
};

// Calls on units of their own until stop, a short pause between them: each
// finishes within the busy timeout (and the slack); a failure is busy.
void callOnOwnUnits(const NamedLockWriter& writer, int who, const std::atomic<bool>& stop, NamedOwnReport& report,
                    std::mutex& guard)
{
    std::string openText;
    if (zqOpenDatabase(zqGetDatabasePath().c_str(), &openText) != 0) {
        std::lock_guard<std::mutex> lock(guard);
        report.wrong += "w" + std::to_string(who) + " could not open the database: " + openText + "; ";
        return;
    }
    ZQMMDBSnapInfo facade(true);
    long long succeeded = 0;
    std::string wrong;
    for (int call = 0; !stop; ++call) {
        const OrderClock::time_point start = OrderClock::now();
        const bool ok = writer.write(facade, who, call, nullptr);
        const long long took = msSinceStart(start);
        // The first call also prepares the connection's statements.
        if (call > 0 && took > kNamedBusyMs + kNamedSlackMs)
            wrong += namedNote(who, call) + " took " + std::to_string(took) + " ms; ";
        if (ok)
            ++succeeded;
        else if (facade.getDBError() != SQLITE_BUSY)
            wrong += namedNote(who, call) + " failed, not busy: " + facade.m_errorString + "; ";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    zqCloseThreadConnection();
    std::lock_guard<std::mutex> lock(guard);
    report.succeeded[static_cast<std::size_t>(who)] = succeeded;
    report.wrong += wrong;
}

// The contention: the caller's transaction writes, lets the own-unit threads
// pile up behind its write lock, then calls the writer on it and commits, a
// few rounds; the threads call all the while.
TEST_F(SnapNamedLockOrderTest, ACallerAndOwnUnitsWaitNoLongerThanTheBusyTimeoutAndLoseNothing)
{
    constexpr int kRounds = 3;
    settings.set(kZqDbBusyTimeoutSetting, std::to_string(kNamedBusyMs).c_str());
    zqCloseThreadConnection();
    for (const NamedLockWriter& writer : namedLockWriters()) {
        SCOPED_TRACE(writer.name);
        std::atomic<bool> stop {false};
        std::mutex guard;
        NamedOwnReport report;
        std::vector<std::thread> threads;
        for (int who = 1; who <= kNamedThreads; ++who)
            threads.emplace_back([&, who] { callOnOwnUnits(writer, who, stop, report, guard); });

        ZQMMDBSnapInfo facade(true);
        long long callerWrote = 0;
        int busyStarts = 0;
        for (int round = 0; round < kRounds && busyStarts < 100; ++round) {
            DBtran caller(false);
            if (caller.startTran() != 0) {
                ++busyStarts;
                --round;
                continue;
            }
            // The caller's own work first: it holds the write lock from here.
            JMMisc work(&caller);
            work.getDataPtr()->jobId = 97;
            work.getDataPtr()->itemType = 97;
            EXPECT_EQ(0, work.rowInsert(true));
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            const OrderClock::time_point start = OrderClock::now();
            const bool ok = writer.write(facade, 0, round, &caller);
            const long long took = msSinceStart(start);
            EXPECT_TRUE(ok) << "round " << round << ": " << facade.m_errorString;
            EXPECT_LE(took, kNamedBusyMs + kNamedSlackMs) << "round " << round << ": the caller's call waited";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const int committed = caller.commitTran();
            EXPECT_EQ(0, committed) << "round " << round;
            callerWrote += ok && committed == 0 ? 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_LT(busyStarts, 100) << "the caller's transaction never started";
        stop = true;
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ("", report.wrong);
        EXPECT_EQ(callerWrote, writer.stored(*db, 0)) << "the caller's calls";
        for (int who = 1; who <= kNamedThreads; ++who)
            EXPECT_EQ(report.succeeded[static_cast<std::size_t>(who)], writer.stored(*db, who))
                << "the calls of thread " << who << " that succeeded";
    }
}

} // namespace
