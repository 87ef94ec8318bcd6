// The copy of a database kept before its upgrade, as a service meets it:
// killed (SIGKILL) at any point of the upgrade, the copy included, or again
// and again while it upgrades, and with files already beside the database.
//
// The kills are exact: a child process opens the database over a layer of
// SQLite's file system calls that kills it at its nth change of a file
// (support/ZqKillVfs.h), and a run that is not killed tells where the copy,
// the steps and the commit lie among them. This program runs them apart from
// the other database tests, and opens only in children: a child forked from
// a process whose heap the sanitizer has filled pays for every page it
// writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "db/ZqDatabase.h"
#include "support/ZqDbFiles.h"
#include "support/ZqKillVfs.h"

namespace {

class KeptCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database as libraries before table versions left it, with rows.
        ASSERT_EQ(0, zqCreateDatabase(original().c_str()));
        zqRowsAndOlderBodies(original());
        zqFileSql(original(), zqTableVersion0Sql());
        ASSERT_EQ(std::vector<std::string> {"original.sqlite"}, zqFolderFiles(m_dir));
        m_old = zqFileWhole(original());
    }
    void TearDown() override
    {
        zqCloseThreadConnection();
        zqSetDatabasePath(nullptr);
    }
    std::string path() const { return m_dir + "/db.sqlite"; }
    std::string original() const { return m_dir + "/original.sqlite"; }
    // The files an upgrade of the database keeps beside it (its copies, a
    // temporary one): db.sqlite.<...>, sorted.
    std::vector<std::string> kept() const { return zqFolderFiles(m_dir, "db.sqlite."); }
    static bool temporary(const std::string& name) { return name.compare(0, 17, "db.sqlite.copying") == 0; }

    // The original at path() and nothing beside it.
    void restoreOriginal() const
    {
        for (const char* suffix : {"", "-wal", "-shm"})
            unlink((path() + suffix).c_str());
        for (const std::string& name : kept())
            unlink((m_dir + "/" + name).c_str());
        std::ofstream(path(), std::ios::binary) << std::ifstream(original(), std::ios::binary).rdbuf();
    }

    // Opens the database in a child process, killed at SQLite's killAt-th
    // file change of the open (0: never), its connection closed (the log
    // copied back into the file) before it ends. A run that is not killed
    // tells where its phases lie: the copy is written up to change lastCopy,
    // the steps then go into the log, and the database file itself is first
    // written at change written, after the commit.
    struct ChildOpen {
        bool killed = false;
        long code = -1;     // zqOpenDatabase's result
        long changes = -1;  // the file changes of the whole open
        long lastCopy = -1; // the last change of the copy
        long written = -1;  // the first change of the database file after the copy
    };
    ChildOpen openInChild(long killAt) const
    {
        ChildOpen run;
        int fds[2];
        if (pipe(fds) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return run;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            zqKillAtFileChange(killAt);
            long report[4] = {zqOpenDatabase(path().c_str()), 0, 0, 0};
            zqCloseThreadConnection();
            const std::vector<std::string>& trace = zqFileChangeTrace();
            report[1] = static_cast<long>(trace.size());
            // The copy: any file but the database, its log and the log's index.
            for (std::size_t i = 0; i < trace.size(); ++i) {
                if (trace[i] != path() && trace[i] != path() + "-wal" && trace[i] != path() + "-shm")
                    report[2] = static_cast<long>(i) + 1;
                else if (report[2] > 0 && report[3] == 0 && trace[i] == path())
                    report[3] = static_cast<long>(i) + 1;
            }
            _exit(write(fds[1], report, sizeof report) == sizeof report ? 0 : 1);
        }
        close(fds[1]);
        long report[4] = {-1, -1, -1, -1};
        const bool reported = pid > 0 && read(fds[0], report, sizeof report) == sizeof report;
        close(fds[0]);
        int status = 0;
        if (pid > 0)
            waitpid(pid, &status, 0);
        run.killed = pid > 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (reported) {
            run.code = report[0];
            run.changes = report[1];
            run.lastCopy = report[2];
            run.written = report[3];
        }
        return run;
    }
    // An open of the original that is not killed: where its phases lie, and
    // what it leaves (the upgraded database, the copy's bytes).
    ChildOpen cleanOpen()
    {
        restoreOriginal();
        const ChildOpen clean = openInChild(0);
        EXPECT_FALSE(clean.killed);
        EXPECT_EQ(0, clean.code);
        // The copy, then the steps, then the file written: each a stretch.
        EXPECT_GT(clean.lastCopy, 10);
        EXPECT_GT(clean.written, clean.lastCopy + 10);
        EXPECT_GT(clean.changes, clean.written);
        EXPECT_EQ(std::vector<std::string> {"db.sqlite.pre-0"}, kept());
        EXPECT_EQ(m_old, zqFileWhole(path() + ".pre-0"));
        m_upgradedRecord = zqFileRecord(path());
        m_copy = zqFileBytes(path() + ".pre-0");
        return clean;
    }
    // An open that is not killed, after whatever came before it (in a child
    // as well, as a service that starts again): the database upgraded, with
    // one copy, the whole one.
    void expectOpenUpgrades() const
    {
        const ChildOpen run = openInChild(0);
        EXPECT_FALSE(run.killed);
        EXPECT_EQ(0, run.code);
        EXPECT_EQ(m_upgradedRecord, zqFileRecord(path()));
        EXPECT_EQ(std::vector<std::string> {"db.sqlite.pre-0"}, kept());
        EXPECT_TRUE(zqFileBytes(path() + ".pre-0") == m_copy);
    }

    const ZqTempFolder m_folder {"zqdb-keptcopy"};
    const std::string m_dir = m_folder.path();
    std::string m_old;            // all the original holds
    std::string m_upgradedRecord; // the version record of the upgraded database
    std::string m_copy;           // the bytes of a whole copy (the same each time)
};

// An upgrade killed at any point, its copy included: the database is the old
// one or the upgraded one, never torn; a .pre- file is always a whole copy of
// the old one (the same bytes as the copy of an upgrade that ran to its end),
// never empty or partial. (What the next open makes of it: the test after.)
TEST_F(KeptCopyTest, AnUpgradeKilledAnywhereLeavesTheDatabaseOldOrNewAndEveryCopyWhole)
{
    const ChildOpen clean = cleanOpen();
    ASSERT_FALSE(HasFailure());
    const std::string upgraded = zqFileWhole(path());
    ASSERT_NE(m_old, upgraded);

    struct {
        int old = 0, upgraded = 0, torn = 0;   // the database
        int whole = 0, empty = 0, partial = 0; // its .pre- copies
        int temporary = 0;                     // a copy being written (its file and journal)
    } seen;
    // Points at random in each phase: up to the copy's last change (with the
    // look and the open before it), the steps in the log, the commit copied
    // back into the file.
    const long phases[][2] = {
        {1, clean.lastCopy}, {clean.lastCopy + 1, clean.written - 1}, {clean.written, clean.changes}};
    std::mt19937 random(20261213);
    int kills = 0;
    for (const auto& phase : phases) {
        for (int i = 0; i < 3; ++i, ++kills) {
            const long at = std::uniform_int_distribution<long>(phase[0], phase[1])(random);
            SCOPED_TRACE("killed at file change " + std::to_string(at) + " of " + std::to_string(clean.changes));
            restoreOriginal();
            ASSERT_TRUE(openInChild(at).killed);

            const std::string now = zqFileWhole(path());
            seen.old += now == m_old;
            seen.upgraded += now == upgraded;
            seen.torn += now != m_old && now != upgraded;
            for (const std::string& name : kept()) {
                const std::string file = m_dir + "/" + name;
                if (temporary(name))
                    ++seen.temporary;
                else if (zqFileSize(file) == 0)
                    ++seen.empty;
                else if (zqFileBytes(file) == m_copy)
                    ++seen.whole;
                else
                    ++seen.partial;
            }
        }
    }
    std::printf("%d kills over %ld file changes: database old %d, upgraded %d, torn %d; copies whole %d, empty %d, "
                "partial %d; temporary files %d\n",
                kills, clean.changes, seen.old, seen.upgraded, seen.torn, seen.whole, seen.empty, seen.partial,
                seen.temporary);
    EXPECT_EQ(0, seen.torn);
    EXPECT_EQ(0, seen.empty);
    EXPECT_EQ(0, seen.partial);
    EXPECT_GT(seen.temporary, 0);
    EXPECT_GE(seen.whole, 6);    // every kill after the copy finds it kept
    EXPECT_GE(seen.upgraded, 3); // every kill once the file is written
}

// A service restarted again and again while it upgrades, killed in the copy
// and after it in turn: each attempt takes up what the one before left (a
// temporary copy goes, a whole copy is used again), so however many were
// killed, the database stays as it was with at most one copy, the whole one,
// and the next open that is not killed upgrades it.
TEST_F(KeptCopyTest, AnUpgradeKilledAgainAndAgainKeepsOneCopyAndEndsOpen)
{
    const ChildOpen clean = cleanOpen();
    ASSERT_FALSE(HasFailure());

    restoreOriginal();
    // After the copy: in the first three quarters of the steps' changes,
    // well before the commit.
    const long steps[2] = {clean.lastCopy + 1, clean.lastCopy + (clean.written - clean.lastCopy) * 3 / 4};
    std::mt19937 random(41);
    for (int attempt = 1; attempt <= 6; ++attempt) {
        const bool inCopy = attempt % 2 == 1;
        const long at = inCopy ? std::uniform_int_distribution<long>(1, clean.lastCopy)(random)
                               : std::uniform_int_distribution<long>(steps[0], steps[1])(random);
        SCOPED_TRACE("attempt " + std::to_string(attempt) + " killed at file change " + std::to_string(at));
        ASSERT_TRUE(openInChild(at).killed);
        ASSERT_EQ(m_old, zqFileWhole(path()));
        if (inCopy) {
            for (const std::string& name : kept())
                EXPECT_TRUE(name == "db.sqlite.pre-0" || temporary(name)) << name;
        } else {
            EXPECT_EQ(std::vector<std::string> {"db.sqlite.pre-0"}, kept());
        }
        if (!inCopy || attempt > 1) {
            EXPECT_TRUE(zqFileBytes(path() + ".pre-0") == m_copy);
        }
    }
    expectOpenUpgrades();
}

// What is already beside a database when it is upgraded: a whole copy of the
// same database is used again, an empty one (as an older library left) takes
// the copy, files of other content keep their names and bytes and the copy
// takes the next free name, however many there are; a temporary copy and its
// journal go.
TEST_F(KeptCopyTest, FilesBesideTheDatabaseAreUsedKeptOrRemoved)
{
    const std::string other = m_dir + "/other.sqlite"; // another database
    zqFileSql(other, "CREATE TABLE t(x); INSERT INTO t VALUES (1)");
    const std::string pre = path() + ".pre-0";
    struct Case {
        const char* what;
        std::vector<std::string> before; // from .pre-0 on: "same", "other" (a copy of each), "empty"
        bool temporary;                  // and a temporary copy with its journal
        std::vector<std::string> after;  // the files beside the database then
        const char* copy;                // the one that holds its copy
    } cases[] = {
        {"a whole copy of the same database", {"same"}, false, {"db.sqlite.pre-0"}, "db.sqlite.pre-0"},
        {"an empty copy, and a temporary one a killed attempt left",
         {"empty"},
         true,
         {"db.sqlite.pre-0"},
         "db.sqlite.pre-0"},
        {"another's copy, then one of the same database",
         {"other", "same"},
         false,
         {"db.sqlite.pre-0", "db.sqlite.pre-0.2"},
         "db.sqlite.pre-0.2"},
        {"copies of others up to .9",
         {"other", "other", "other", "other", "other", "other", "other", "other", "other"},
         false,
         {"db.sqlite.pre-0", "db.sqlite.pre-0.10", "db.sqlite.pre-0.2", "db.sqlite.pre-0.3", "db.sqlite.pre-0.4",
          "db.sqlite.pre-0.5", "db.sqlite.pre-0.6", "db.sqlite.pre-0.7", "db.sqlite.pre-0.8", "db.sqlite.pre-0.9"},
         "db.sqlite.pre-0.10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restoreOriginal();
        std::vector<std::pair<std::string, std::string>> stays; // files and their bytes
        for (std::size_t i = 0; i < c.before.size(); ++i) {
            const std::string name = i == 0 ? pre : pre + "." + std::to_string(i + 1);
            if (c.before[i] == "empty") {
                std::ofstream(name).flush();
            } else {
                zqFileSql(c.before[i] == "same" ? path() : other, "VACUUM INTO '" + name + "'");
                stays.emplace_back(name, zqFileBytes(name));
            }
        }
        if (c.temporary) {
            std::ofstream(path() + ".copying") << std::string(5000, 'x');
            std::ofstream(path() + ".copying-journal") << std::string(700, 'y');
        }

        std::string error;
        ASSERT_EQ(0, zqOpenDatabase(path().c_str(), &error)) << error;
        zqCloseThreadConnection();
        EXPECT_EQ(c.after, kept());
        EXPECT_EQ(m_old, zqFileWhole(m_dir + "/" + c.copy));
        for (const auto& file : stays) {
            EXPECT_TRUE(file.second == zqFileBytes(file.first)) << file.first;
        }
    }
}

} // namespace
