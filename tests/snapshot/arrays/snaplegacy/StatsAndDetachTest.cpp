// Statistics of snapshot operations per media agent, volume progress, and
// detaching the disks of application-aware virtual machines: the
// procedures' real bodies over their tables.
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The facade's tables come from the ZqDbTest base; each test uses this one facade unless it needs
// a fresh one.
class StatsAndDetachTest : public ZqDbTest {
protected:
    ZQMMDBSnapInfo facade;
};

// Builds one stat with request id, worker process and thread, plus volume pairs. As the XML below
// shows, each pair is SMVolumeId then MountVolumeId.
std::shared_ptr<ISSnapOpStat> opStat(int reqId, unsigned long long process, unsigned long long thread,
                                     const std::vector<std::pair<int, int>>& volumes)
{
    auto stat = std::make_shared<ISSnapOpStat>();
    stat->setReqId(reqId);
    stat->setWorkerProcessId(process);
    stat->setWorkerThreadId(thread);
    for (const auto& volume : volumes)
        stat->addVolume(volume.first, volume.second);
    return stat;
}

TEST_F(StatsAndDetachTest, MediaAgentStatisticsRequestAndCounts)
{
    struct Case {
        long flags;
        const char* element;
    };
    // Flags are right-aligned in two characters: 5 gives " 5", 0 gives " 0", and -2 fills both.
    for (const Case& c : {Case {5, "<ActionFlags> 5</ActionFlags>"}, Case {-2, "<ActionFlags>-2</ActionFlags>"},
                          Case {0, "<ActionFlags> 0</ActionFlags>"}}) {
        // The buffer starts as "old" and the result must equal the whole string, so the build
        // replaces the buffer instead of appending.
        std::string xml = "old";
        EXPECT_EQ(0, facade.buildXMLStrForUpdateMAStats(7, 2, c.flags, xml));
        EXPECT_EQ(std::string("<MM_SMUpdateMAStats><OpType>2</OpType><HostId>7</HostId>") + c.element +
                      "</MM_SMUpdateMAStats>",
                  xml);
    }

    SMVolSnapInfo set;
    set.setSnapOpType(4);
    // The first call runs with no caller's transaction.
    set.setSnapActionFlagsEx(0x100000005LL);
    EXPECT_EQ(0, facade.updateMAStats(7, set, nullptr));
    // The second call runs inside the caller's transaction and the caller commits it. Its flags,
    // 6, become LastActionFlags.
    set.setSnapActionFlagsEx(6);
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    EXPECT_EQ(0, facade.updateMAStats(7, set, &tran));
    EXPECT_EQ(0, tran.commitTran());
    // Op type 9 keeps its own row, with count 1.
    set.setSnapOpType(9);
    EXPECT_EQ(0, facade.updateMAStats(7, set, nullptr));
    // The two calls on op type 4 give count 2.
    EXPECT_EQ(2, db->queryInt("SELECT OperationCount FROM SMMAStats WHERE HostId = 7 AND OpType = 4"));
    EXPECT_EQ(6, db->queryInt("SELECT LastActionFlags FROM SMMAStats WHERE HostId = 7 AND OpType = 4"));
    EXPECT_LT(0, db->queryInt("SELECT LastUpdateTime FROM SMMAStats WHERE HostId = 7 AND OpType = 4"));
    EXPECT_EQ(1, db->queryInt("SELECT OperationCount FROM SMMAStats WHERE HostId = 7 AND OpType = 9"));
    // Successful calls leave error code 0.
    EXPECT_EQ(0, facade.getErrorCode());
}

TEST_F(StatsAndDetachTest, VolumeProgressRequestAndRows)
{
    std::string xml;
    // An empty list gives only the root element.
    EXPECT_EQ(0, facade.buildXMLStrForUpdateVolumeProgress({}, xml));
    EXPECT_EQ("<MM_SMUpdateVolumeProgress></MM_SMUpdateVolumeProgress>", xml);
    // The largest unsigned 64-bit thread id is written in full. The first stat has no volumes.
    const std::vector<std::shared_ptr<ISSnapOpStat>> stats = {opStat(1, 200, 18446744073709551615ULL, {}),
                                                              opStat(2, 201, 301, {{10, 0}, {11, 40}})};
    EXPECT_EQ(0, facade.buildXMLStrForUpdateVolumeProgress(stats, xml));
    // Each stat writes its attributes, then one Volume element per pair; a stat without volumes is
    // an opening and a closing tag with nothing between.
    EXPECT_EQ("<MM_SMUpdateVolumeProgress>"
              "<ISSnapOpStat ReqId=\"1\" WorkerProcessId=\"200\" WorkerThreadId=\"18446744073709551615\" >"
              "</ISSnapOpStat>"
              "<ISSnapOpStat ReqId=\"2\" WorkerProcessId=\"201\" WorkerThreadId=\"301\" >"
              "<Volume SMVolumeId=\"10\" MountVolumeId=\"0\"  /><Volume SMVolumeId=\"11\" MountVolumeId=\"40\"  />"
              "</ISSnapOpStat></MM_SMUpdateVolumeProgress>",
              xml);

    // At DebugLevel 3 the XML is logged but the stat dump is not.
    ScopedTestSettings settings;
    settings.set("DebugLevel", "3");
    {
        RecordingLogSink log;
        ZQMMDBSnapInfo tracing;
        EXPECT_EQ(0, tracing.updateVolumeProgress(stats, 0, nullptr));
        EXPECT_TRUE(log.contains("XmlStr: [<MM_SMUpdateVolumeProgress><ISSnapOpStat ReqId=\"1\""));
        EXPECT_FALSE(log.contains("ISSnapOpStat : ["));
    }
    // Each volume gets its own row, holding the request and worker values.
    EXPECT_EQ(2, db->queryInt("SELECT ReqId FROM SMVolumeProgress WHERE SMVolumeId = 11 AND MountVolumeId = 40"));
    EXPECT_EQ(301, db->queryInt("SELECT WorkerThreadId FROM SMVolumeProgress WHERE SMVolumeId = 10"));

    // A later request takes a volume over; the dump is traced under SnapDebug.
    settings.set("SnapDebug", "1");
    RecordingLogSink log;
    ZQMMDBSnapInfo tracing;
    // Request 3 names volume 10 with mount volume 0, the same pair request 2 wrote.
    EXPECT_EQ(0, tracing.updateVolumeProgress({opStat(3, 5, 6, {{10, 0}})}, 0, nullptr));
    EXPECT_TRUE(log.contains("ISSnapOpStat : [ReqId[3] WorkerProcessId[5] WorkerThreadId[6] Volumes[10:0] ]"));
    // The row for volume 10 now holds request 3. The count stays at two, so the pair's row was
    // replaced, not added.
    EXPECT_EQ(3, db->queryInt("SELECT ReqId FROM SMVolumeProgress WHERE SMVolumeId = 10"));
    EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM SMVolumeProgress WHERE SMVolumeId IN (10, 11)"));
}

TEST_F(StatsAndDetachTest, StatisticsFailuresLeaveTheirCodeAndText)
{
    SMVolSnapInfo set;
    const std::vector<std::shared_ptr<ISSnapOpStat>> stats = {opStat(1, 2, 3, {{4, 5}})};
    // The procedure's own error code.
    db->installRoutine("MM_SMUpdateMAStats", "SELECT 42 AS o_ErrorCode, 'stats refused' AS o_ErrorStr");
    db->installRoutine("MM_SMUpdateVolumeProgress", "SELECT 43 AS o_ErrorCode, 'progress refused' AS o_ErrorStr");
    RecordingLogSink log;
    // The procedure's code is returned as it is, stored as the error code, and its text put in the
    // error string. Both are logged.
    EXPECT_EQ(42, facade.updateMAStats(1, set, nullptr));
    EXPECT_EQ(42, facade.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "stats refused")) << facade.m_errorString;
    EXPECT_EQ(43, facade.updateVolumeProgress(stats, 0, nullptr));
    EXPECT_EQ(43, facade.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "progress refused")) << facade.m_errorString;
    EXPECT_TRUE(log.contains("Failed to update MediaAgent stats with error [42:stats refused]"));
    EXPECT_TRUE(log.contains("Failed to update volume progress to db with error [43:progress refused]"));
    // No row at all.
    db->installRoutine("MM_SMUpdateMAStats", "SELECT 0 AS o_ErrorCode, '' AS o_ErrorStr WHERE 0");
    db->installRoutine("MM_SMUpdateVolumeProgress", "SELECT 0 AS o_ErrorCode, '' AS o_ErrorStr WHERE 0");
    EXPECT_EQ(-1, facade.updateMAStats(1, set, nullptr));
    EXPECT_EQ(262, facade.getErrorCode());
    EXPECT_EQ(-1, facade.updateVolumeProgress(stats, 0, nullptr));
    EXPECT_EQ(262, facade.getErrorCode());
    EXPECT_TRUE(log.contains("Failed to update volume progress to db with error [100]"));
    // A database failure: its code and the database's text, the flag set.
    zqArmFault("MM_SMUpdateMAStats", 1, SQLITE_IOERR, "disk gone (injected)");
    // SQLITE_IOERR on the procedure call gives -1 and 259, sets m_bDBError, and keeps the
    // database's text.
    EXPECT_EQ(-1, facade.updateMAStats(1, set, nullptr));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(facade.m_bDBError);
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "disk gone (injected)")) << facade.m_errorString;
}

// Statistics and progress written from threads of several processes at
// once: each call waits for the write lock rather than fail while another
// writer holds it, and no count is lost.
TEST_F(StatsAndDetachTest, StatisticsWrittenByManyThreadsAndProcessesAtOnceNeverFail)
{
    constexpr int kProcesses = 3; // this one and two forked ones
    constexpr int kThreads = 3;
    constexpr int kCalls = 25;
    // Each worker has its own facade and counts its failures over 25 calls of each kind.
    auto work = [](int worker) {
        int failures = 0;
        ZQMMDBSnapInfo snap;
        SMVolSnapInfo set;
        set.setSnapOpType(4);
        for (int i = 0; i < kCalls; ++i) {
            if (snap.updateMAStats(7, set, nullptr) != 0)
                ++failures;
            // Volume worker+1 with mount i makes every pair different across 9 workers and 25
            // calls. Each call therefore adds its own row, 225 in all.
            if (snap.updateVolumeProgress({opStat(i, 100 + worker, 1, {{worker + 1, i}})}, 0, nullptr) != 0)
                ++failures;
        }
        // Closes this thread's connection before the thread ends.
        zqCloseThreadConnection();
        return failures;
    };
    auto runThreads = [&](int process) {
        std::atomic<int> failures {0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] { failures += work(process * kThreads + t); });
        for (std::thread& thread : threads)
            thread.join();
        return failures.load();
    };
    std::vector<pid_t> children;
    for (int p = 1; p < kProcesses; ++p) {
        // Forks happen before this process starts its own threads, so each child copies a
        // single-threaded process.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(runThreads(p) == 0 ? 0 : 1);
        children.push_back(child);
    }
    // This process runs worker numbers 0 to 2.
    EXPECT_EQ(0, runThreads(0));
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a call failed in a forked process";
    }
    // 3 processes times 3 threads times 25 calls is 225 increments, all of which must be counted.
    EXPECT_EQ(kProcesses * kThreads * kCalls,
              db->queryInt("SELECT OperationCount FROM SMMAStats WHERE HostId = 7 AND OpType = 4"));
    EXPECT_EQ(kProcesses * kThreads * kCalls, db->queryInt("SELECT COUNT(*) FROM SMVolumeProgress"));
}

// Another process holds the write lock past the busy wait: the call fails
// with the database's busy code in getDBError(), the database-error flag set,
// and one line of the log says what waited and how long.
TEST_F(StatsAndDetachTest, ABusyDatabaseIsToldApartWithoutReadingText)
{
    ScopedTestSettings settings;
    settings.set(kZqDbBusyTimeoutSetting, "200");
    // The connection is closed before the fork so the child shares no open connection with this
    // process; the next call opens one under the 200 ms setting.
    zqCloseThreadConnection();
    // ready carries one byte from the child, y if it took the lock; release carries one byte back
    // telling it to let go.
    int ready[2];
    int release[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(release));
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Holds the write lock until told to let go.
        sqlite3* other = nullptr;
        // BEGIN IMMEDIATE takes the write lock at once. The insert of host 99 is never committed.
        bool held = sqlite3_open(db->path().c_str(), &other) == SQLITE_OK &&
            sqlite3_exec(other,
                         "BEGIN IMMEDIATE; INSERT INTO SMMAStats (HostId, OpType, OperationCount) "
                         "VALUES (99, 99, 1)",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
        char byte = held ? 'y' : 'n';
        // The child reports, then blocks until the parent writes to release; a failed pipe step
        // ends it with 2.
        if (write(ready[1], &byte, 1) != 1 || read(release[0], &byte, 1) != 1)
            _exit(2);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        _exit(held ? 0 : 1);
    }
    char byte = 0;
    // The parent goes on only once the child holds the lock; an 'n' stops the test here.
    ASSERT_EQ(1, read(ready[0], &byte, 1));
    ASSERT_EQ('y', byte);

    RecordingLogSink log;
    SMVolSnapInfo set;
    set.setSnapOpType(4);
    // The call waits out the 200 ms busy timeout, then fails.
    EXPECT_EQ(-1, facade.updateMAStats(7, set, nullptr));
    // The busy case is recognised by SQLITE_BUSY from getDBError, without reading the text.
    EXPECT_EQ(SQLITE_BUSY, facade.getDBError());
    EXPECT_TRUE(facade.m_bDBError);
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "database is locked")) << facade.m_errorString;
    // Exactly one log line must mention giving up, and it must name the procedure and the 200 ms
    // timeout.
    int lines = 0;
    for (const RecordedLogLine& line : log.lines())
        if (line.text.find("database busy: gave up after waiting") != std::string::npos) {
            ++lines;
            EXPECT_NE(std::string::npos, line.text.find("MM_SMUpdateMAStats")) << line.text;
            EXPECT_NE(std::string::npos, line.text.find("(busy timeout 200 ms)")) << line.text;
        }
    EXPECT_EQ(1, lines);

    // After the release the child rolls back and exits 0.
    ASSERT_EQ(1, write(release[1], "x", 1));
    int status = 0;
    ASSERT_EQ(holder, waitpid(holder, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);
    // With the lock gone the same call writes.
    EXPECT_EQ(0, facade.updateMAStats(7, set, nullptr));
    // Count 1 shows the failed call wrote nothing. No host 99 row shows the child's insert was
    // rolled back.
    EXPECT_EQ(1, db->queryInt("SELECT OperationCount FROM SMMAStats WHERE HostId = 7 AND OpType = 4"));
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM SMMAStats WHERE HostId = 99"));
}

class DetachDisksTest : public ZqDbTest {
protected:
    // Children 11 and 12 are mounted on vm-1, 13 on vm-2, 14 (not asked
    // for) on vm-1.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        const std::pair<int, const char*> links[] = {{11, "vm-1"}, {12, "vm-1"}, {13, "vm-2"}, {14, "vm-1"}};
        for (const auto& link : links)
            db->insert("ArchVSAAppAFLink",
                       {{"archFileId", std::to_string(link.first)},
                        {"copyId", "1"},
                        {"mountVMGUID", ZqTestDatabase::lit(link.second)}});
    }

    // After a detach the GUID reads back as an empty string.
    std::string guidOf(int archFileId)
    {
        return db->queryText("SELECT mountVMGUID FROM ArchVSAAppAFLink WHERE archFileId = " +
                             std::to_string(archFileId));
    }

    // Every request has parent 5 and job 88; flags default to 3.
    SMAppAwareSnapInfo request(const std::string& guid, std::vector<int> children, int flags = 3)
    {
        SMAppAwareSnapInfo info;
        info.setMountVMGuid(guid);
        info.setParetIndexAFId(5);
        for (int child : children)
            info.addChildAFId(child);
        info.setFlags(flags);
        info.setJobId(88);
        return info;
    }

    ZQMMDBSnapInfo facade;
};

TEST_F(DetachDisksTest, ChildrenMountedOnTheMachineAreDetached)
{
    RecordingLogSink log;
    SMAppAwareSnapInfo info = request("vm-1", {11, 12, 13});
    // Children 11 and 12 are cleared. Child 13 was asked for but sits on vm-2 and is left, 14 was
    // not asked for and is left, and flags 3 come back unchanged.
    EXPECT_EQ(0, facade.processDetachVMDisk(info, nullptr));
    EXPECT_EQ(3, info.getFlags());
    EXPECT_EQ("", guidOf(11));
    EXPECT_EQ("", guidOf(12));
    EXPECT_EQ("vm-2", guidOf(13));
    EXPECT_EQ("vm-1", guidOf(14));
    // The logged input lists the GUID, the parent, one ChildAFId per child in order, and the
    // flags. Job 88 does not appear in it.
    EXPECT_TRUE(log.contains("Input XML for MM_SMProcessDetachVMDisk : [<MM_SMProcessDetachVMDisk><MountVMGuid>vm-1"
                             "</MountVMGuid><ParetIndexAFId>5</ParetIndexAFId><ChildAFId>11</ChildAFId><ChildAFId>12"
                             "</ChildAFId><ChildAFId>13</ChildAFId><Flags>3</Flags></MM_SMProcessDetachVMDisk>]"));

    // Without children: opening, GUID, parent, flags and closing only.
    SMAppAwareSnapInfo none = request("vm-2", {});
    EXPECT_EQ(0, facade.processDetachVMDisk(none, nullptr));
    EXPECT_TRUE(log.contains("[<MM_SMProcessDetachVMDisk><MountVMGuid>vm-2</MountVMGuid><ParetIndexAFId>5"
                             "</ParetIndexAFId><Flags>3</Flags></MM_SMProcessDetachVMDisk>]"));

    // A GUID with markup cannot add a child to the request.
    SMAppAwareSnapInfo injected = request("x</MountVMGuid><ChildAFId>14</ChildAFId><MountVMGuid>vm-1", {});
    EXPECT_EQ(0, facade.processDetachVMDisk(injected, nullptr));
    EXPECT_EQ("vm-1", guidOf(14));
    // The call was not refused either: no error code is set.
    EXPECT_EQ(0, facade.getErrorCode());
}

TEST_F(DetachDisksTest, CallersTransactionIsUsedAndLeftOpen)
{
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    SMAppAwareSnapInfo info = request("vm-1", {11});
    // The detach uses the caller's transaction and leaves it open. Rolling it back returns 11 to
    // vm-1, which shows the change happened inside it.
    EXPECT_EQ(0, facade.processDetachVMDisk(info, &tran));
    EXPECT_TRUE(tran.isStarted());
    EXPECT_EQ(0, tran.rollbackTran());
    EXPECT_EQ("vm-1", guidOf(11));
}

TEST_F(DetachDisksTest, Failures)
{
    // The procedure refuses a request without a machine: 60329 with its
    // code and reason, nothing changed, flags kept.
    SMAppAwareSnapInfo empty = request("", {11}, 7);
    EXPECT_EQ(-1, facade.processDetachVMDisk(empty, nullptr));
    EXPECT_EQ(60329, facade.getErrorCode());
    EXPECT_NE(std::string::npos,
              std::string(facade.m_errorString)
                  .find("VSA AppAware. Failed to processDetachVMDisk request with error [103] the "
                        "request needs a MountVMGuid"))
        << facade.m_errorString;
    // The record's flags stay 7 when the call fails.
    EXPECT_EQ(7, empty.getFlags());

    struct Case {
        const char* pattern;
        int code;
        int flags; // the record's flags afterwards
    };
    // A fault on the procedure call gives 60329, on BEGIN 290, on COMMIT 254. Each keeps flags 3
    // and child 11 on vm-1, and a new facade per case keeps the codes apart.
    for (const Case& c :
         {Case {"zq_SMProcessDetachVMDisk", 60329, 3}, Case {"BEGIN", 290, 3}, Case {"COMMIT", 254, 3}}) {
        SCOPED_TRACE(c.pattern);
        ZQMMDBSnapInfo fresh;
        zqArmFault(c.pattern, 1, 5, "cannot (injected)");
        SMAppAwareSnapInfo info = request("vm-1", {11});
        EXPECT_EQ(-1, fresh.processDetachVMDisk(info, nullptr));
        EXPECT_EQ(c.code, fresh.getErrorCode());
        EXPECT_NE(std::string::npos, std::string(fresh.m_errorString).find("cannot (injected)"));
        EXPECT_EQ(c.flags, info.getFlags());
        EXPECT_EQ("vm-1", guidOf(11));
    }
}

TEST_F(DetachDisksTest, NoRowFailsAndANegativeCodeSucceeds)
{
    // A body returning no row makes the call fail with 60329 and a text, and leaves flags 3.
    db->installRoutine("MM_SMProcessDetachVMDisk", "SELECT 0 AS o_Flags, 0 AS o_ErrorCode, '' AS o_ErrorStr WHERE 0");
    SMAppAwareSnapInfo info = request("vm-1", {11});
    EXPECT_EQ(-1, facade.processDetachVMDisk(info, nullptr));
    EXPECT_EQ(60329, facade.getErrorCode());
    EXPECT_NE('\0', facade.m_errorString[0]);
    EXPECT_EQ(3, info.getFlags());

    // A negative code, -4, counts as success. Flags take o_Flags 9, and the new facade's error
    // code stays 0.
    db->installRoutine("MM_SMProcessDetachVMDisk", "SELECT 9 AS o_Flags, -4 AS o_ErrorCode, 'warn' AS o_ErrorStr");
    ZQMMDBSnapInfo fresh;
    EXPECT_EQ(0, fresh.processDetachVMDisk(info, nullptr));
    EXPECT_EQ(9, info.getFlags());
    EXPECT_EQ(0, fresh.getErrorCode());
}

} // namespace
