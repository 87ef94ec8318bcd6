// The two locks of a whole-set update, the database's write lock and the
// volume-snapshot lock, taken in one order whatever the transaction:
//   - an update that waits for the volume-snapshot lock holds the write lock
//     already (on a transaction of its own, and on a caller's);
//   - updates of many threads and processes at once, on transactions of
//     their own and on a caller's, wait no longer than about the busy
//     timeout; every update that returned 0 is in the database, and one that
//     failed (busy) left nothing and handed its set back as given;
//   - a busy update logs one line of its own beside the database's, no set.
#include "SnapRecordBuilders.h"
#include "SnapWriteLockProbe.h"
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqTestDb.h"
#include "support/ZqTestLockDir.h"

#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "sys/FXLocks.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kNoteType = 6; // metadata type of the notes each update adds
constexpr int kOrderBusyMs = 400;
// How much longer than the busy timeout a call may take on a loaded machine.
constexpr long long kOrderSlackMs = 4000;

class SnapLockOrderTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        ASSERT_FALSE(m_lockDir.path().empty());

        // Job 70 stored volume A on snap S (engine 9, array 3).
        db->exec("INSERT INTO JMJobStats (jobId, kelVaneId, opType) VALUES (70, 2, 1)");
        db->insert("SMSnapShotEngine", {{"SnapShotEngineId", "9"}});
        db->insert("SMControlHost", {{"ControlHostId", "3"}});
        ZQMMDBSnapInfo facade;
        stored.setJobId(70);
        stored.addVolume(newVolume(-1));
        SMSnapInfo snap = newSnap(-11);
        snap.setControlHostId(3);
        snap.setSnapShotEngineId(9);
        stored.addSnap(snap);
        stored.addVolSnapMap(newMap(-1, -11));
        ASSERT_EQ(0, facade.addXDRInfoToDB(stored, nullptr)) << facade.m_errorString;
    }

    // The stored set, its volume changed and a note (new metadata of the
    // volume) added: what one update writes.
    SMVolSnapInfo withNote(const std::string& note) const
    {
        SMVolSnapInfo set = stored;
        set.setSnapOpType(6);
        set.volumeListBegin()->setSourcePath("/by/" + note);
        set.addMetaData(newMetaData(-100, kNoteType, SM_REF_VOLUME, set.volumes().front().getSMVolumeId(), note));
        return set;
    }

    // The notes in the database (the text of each row, as stored: inside
    // its element's CDATA).
    std::multiset<std::string> notesStored()
    {
        std::multiset<std::string> notes;
        std::istringstream in(db->queryText("SELECT COALESCE(GROUP_CONCAT(MetaData, char(10)), '') FROM SMMetaData "
                                            "WHERE MetaDataType = " +
                                            std::to_string(kNoteType)));
        for (std::string line; std::getline(in, line);) {
            const std::size_t open = line.find("<![CDATA[");
            const std::size_t close = line.rfind("]]>");
            notes.insert(open != std::string::npos && close != std::string::npos && close > open + 9
                             ? line.substr(open + 9, close - open - 9)
                             : line);
        }
        return notes;
    }

    ZqTestLockDir m_lockDir {"lockorder"};
    ScopedTestSettings settings;
    RecordingLogSink log;
    SMVolSnapInfo stored;
};

// What updaters of the contention test saw: the notes of the updates that
// returned 0, and what went wrong ("" when nothing did).
struct OrderWorkerReport {
    std::vector<std::string> written;
    std::string wrong;
};

using MakeNotedSet = std::function<SMVolSnapInfo(const std::string&)>;

// Updates on transactions of their own, each adding its note "<who>-<n>"; a
// failure must be a busy one that handed the set back as given.
OrderWorkerReport updateOnOwnTransactions(const MakeNotedSet& make, const std::string& who, int calls)
{
    OrderWorkerReport report;
    // The thread's connection opened first: its opening is no wait.
    std::string openText;
    if (zqOpenDatabase(zqGetDatabasePath().c_str(), &openText) != 0) {
        report.wrong = who + " could not open the database: " + openText;
        return report;
    }
    ZQMMDBSnapInfo facade(true);
    for (int i = 0; i < calls; ++i) {
        const std::string note = who + "-" + std::to_string(i);
        SMVolSnapInfo set = make(note);
        std::string given, handedBack;
        set.dump(given);
        const OrderClock::time_point start = OrderClock::now();
        const int rc = facade.updateXDRInfoToDB(set, true, true, true, true, nullptr);
        const long long took = msSinceStart(start);
        // The first call also prepares the connection's statements.
        if (i > 0 && took > kOrderBusyMs + kOrderSlackMs)
            report.wrong += note + " took " + std::to_string(took) + " ms; ";
        if (rc == 0) {
            report.written.push_back(note);
            continue;
        }
        set.dump(handedBack);
        if (facade.getDBError() != SQLITE_BUSY)
            report.wrong += note + " failed, not busy: " + std::to_string(rc) + " " + facade.m_errorString + "; ";
        else if (handedBack != given)
            report.wrong += note + " did not hand the set back as given; ";
    }
    zqCloseThreadConnection();
    return report;
}

// Threads updating on transactions of their own ("<prefix>t<thread>"), all
// started at once.
class OwnUpdaters {
public:
    OwnUpdaters(const MakeNotedSet& make, const std::string& prefix, int threads, int calls)
    {
        for (int t = 0; t < threads; ++t)
            m_threads.emplace_back([this, make, prefix, t, calls] {
                OrderWorkerReport one = updateOnOwnTransactions(make, prefix + "t" + std::to_string(t), calls);
                std::lock_guard<std::mutex> lock(m_guard);
                m_report.written.insert(m_report.written.end(), one.written.begin(), one.written.end());
                m_report.wrong += one.wrong;
            });
    }
    ~OwnUpdaters() { join(); }
    OwnUpdaters(const OwnUpdaters&) = delete;
    OwnUpdaters& operator=(const OwnUpdaters&) = delete;

    // What all of them saw, once they are done.
    const OrderWorkerReport& join()
    {
        for (std::thread& thread : m_threads)
            if (thread.joinable())
                thread.join();
        return m_report;
    }

private:
    std::mutex m_guard;
    OrderWorkerReport m_report;
    std::vector<std::thread> m_threads;
};

// While an update waits for the volume-snapshot lock, it holds the
// database's write lock already: on a transaction of its own, on a caller's
// started transaction, and on one the caller gave unstarted (the update's
// own then). Once the lock is free it goes through.
TEST_F(SnapLockOrderTest, AnUpdateHoldsTheWriteLockWhileItWaitsForTheSetLock)
{
    enum class Form { Own, Callers, CallersUnstarted };
    const char* const names[] = {"own", "callers", "callers-unstarted"};
    for (Form form : {Form::Own, Form::Callers, Form::CallersUnstarted}) {
        const std::string note = names[static_cast<int>(form)];
        SCOPED_TRACE(note);
        OtherConnection probe(db->path());
        ASSERT_TRUE(probe.open());
        FXNamedMutex setLock(ZQ_RM_VOL_SNAP_LOCK);
        ASSERT_TRUE(setLock.TryLock());
        std::atomic<bool> done {false};
        int result = -1;
        std::thread worker([&] {
            ZQMMDBSnapInfo facade(true);
            SMVolSnapInfo set = withNote(note);
            if (form == Form::Own) {
                result = facade.updateXDRInfoToDB(set, true, true, true, true, nullptr);
            } else {
                DBtran caller(false);
                result = form == Form::Callers ? caller.startTran() : 0;
                if (result == 0)
                    result = facade.updateXDRInfoToDB(set, true, true, true, true, &caller);
                if (result == 0)
                    result = caller.commitTran();
            }
            zqCloseThreadConnection();
            done = true;
        });
        EXPECT_TRUE(writeLockSeenTaken(probe, done)) << "the update waited for the set lock without the write lock";
        EXPECT_FALSE(done) << "the update went through while the set lock was held";
        setLock.Unlock();
        worker.join();
        EXPECT_EQ(0, result);
        EXPECT_EQ(1u, notesStored().count(note));
    }
}

// One thread updating on a caller's transaction, threads of this process and
// of two others updating on transactions of their own, all at once with a
// short busy timeout: no call waits much past the busy timeout, every update
// that returned 0 is in the database and no other is.
TEST_F(SnapLockOrderTest, MixedUpdatesOfManyThreadsAndProcessesWaitNoLongerThanTheBusyTimeout)
{
    constexpr int kProcesses = 2; // forked, beside this one
    constexpr int kThreads = 3;   // per process, on transactions of their own
    constexpr int kCalls = 8;
    settings.set(kZqDbBusyTimeoutSetting, std::to_string(kOrderBusyMs).c_str());
    zqCloseThreadConnection();
    const MakeNotedSet make = [this](const std::string& note) { return withNote(note); };

    // Each forked process writes "+<note>" per update that returned 0 and
    // "!<what>" for what went wrong, a line each, to its pipe.
    std::vector<std::pair<pid_t, int>> children;
    for (int p = 1; p <= kProcesses; ++p) {
        int out[2];
        ASSERT_EQ(0, pipe(out));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(out[0]);
            OwnUpdaters updaters(make, "p" + std::to_string(p), kThreads, kCalls);
            const OrderWorkerReport& report = updaters.join();
            std::string lines;
            for (const std::string& note : report.written)
                lines += "+" + note + "\n";
            if (!report.wrong.empty())
                lines += "!" + report.wrong + "\n";
            const bool whole = write(out[1], lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
            _exit(whole ? 0 : 1);
        }
        close(out[1]);
        children.emplace_back(child, out[0]);
    }

    std::set<std::string> written;
    OwnUpdaters updaters(make, "p0", kThreads, kCalls);
    // The caller's transaction: its start may find the database busy (and is
    // tried again); the update on it never fails and never waits long.
    {
        ZQMMDBSnapInfo facade(true);
        int busyStarts = 0;
        for (int i = 0; i < kCalls && busyStarts < 100; ++i) {
            const std::string note = "caller-" + std::to_string(i);
            DBtran caller(false);
            if (caller.startTran() != 0) {
                ++busyStarts;
                --i;
                continue;
            }
            SMVolSnapInfo set = withNote(note);
            const OrderClock::time_point start = OrderClock::now();
            const int rc = facade.updateXDRInfoToDB(set, true, true, true, true, &caller);
            const long long took = msSinceStart(start);
            if (i > 0) {
                EXPECT_LE(took, kOrderBusyMs + kOrderSlackMs)
                    << note << ": the update on the caller's transaction waited";
            }
            EXPECT_EQ(0, rc) << note << ": " << facade.m_errorString;
            const int committed = caller.commitTran();
            EXPECT_EQ(0, committed) << note;
            if (rc == 0 && committed == 0)
                written.insert(note);
        }
        EXPECT_LT(busyStarts, 100) << "the caller's transaction never started";
    }
    const OrderWorkerReport& report = updaters.join();
    EXPECT_EQ("", report.wrong);
    written.insert(report.written.begin(), report.written.end());

    for (const auto& [child, in] : children) {
        std::string lines;
        char buffer[4096];
        for (ssize_t got; (got = read(in, buffer, sizeof buffer)) > 0;)
            lines.append(buffer, static_cast<std::size_t>(got));
        close(in);
        int status = 0;
        EXPECT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a forked process did not report";
        std::istringstream text(lines);
        for (std::string line; std::getline(text, line);) {
            if (!line.empty() && line[0] == '+')
                written.insert(line.substr(1));
            else
                ADD_FAILURE() << "in a forked process: " << line;
        }
    }
    EXPECT_EQ(std::multiset<std::string>(written.begin(), written.end()), notesStored())
        << "an update that returned 0 is missing, or one that failed left its note";
}

// A busy database: the update that gives up waiting for the write lock logs
// the database's line and at most one line of its own, and no set; a failure
// of another kind still writes the set's dump.
TEST_F(SnapLockOrderTest, ABusyUpdateLogsOneLineOfItsOwnAndNoSet)
{
    settings.set("DebugLevel", "3");
    settings.set(kZqDbBusyTimeoutSetting, "200");
    zqCloseThreadConnection();
    struct Case {
        const char* name;
        bool busy;
    };
    for (const Case& c : {Case {"busy", true}, Case {"disk I/O error", false}}) {
        SCOPED_TRACE(c.name);
        OtherConnection holder(db->path());
        if (c.busy)
            ASSERT_TRUE(holder.holdWriteLock());
        else
            zqArmFault("INSERT INTO \"SMMetaData\"", 1, SQLITE_IOERR, "disk I/O error");
        log.clear();
        ZQMMDBSnapInfo facade(true);
        SMVolSnapInfo set = withNote(c.name);
        EXPECT_NE(0, facade.updateXDRInfoToDB(set, true, true, true, true, nullptr));
        zqDbClearFaults();
        EXPECT_EQ(c.busy, facade.getDBError() == SQLITE_BUSY);
        int databaseLines = 0, ownLines = 0, dumps = 0;
        for (const RecordedLogLine& line : log.lines()) {
            if (line.text.find("SMVolSnapInfo Dump") != std::string::npos)
                ++dumps;
            else if (line.tag == "DB" && line.text.find("database busy: gave up after waiting") != std::string::npos)
                ++databaseLines;
            else if (line.tag == "ZQMMDBSnapInfo::updateXDRInfoToDB")
                ++ownLines;
        }
        if (c.busy) {
            EXPECT_EQ(1, databaseLines);
            EXPECT_LE(ownLines, 1);
            EXPECT_EQ(0, dumps);
            int warnings = 0;
            for (const RecordedLogLine& line : log.lines())
                warnings += line.level <= 1 ? 1 : 0;
            EXPECT_EQ(databaseLines + ownLines, warnings) << "a busy update warned of more than its wait";
        } else {
            EXPECT_EQ(1, dumps);
        }
    }
    EXPECT_EQ(0u, notesStored().size());
}

} // namespace
