// The databases of a benchmark program: one per size, made by zqCreateDatabase
// in a temporary folder of its own when a run first asks for it, filled by
// the program through the raw SQLite API (then checkpointed, so the runs find
// every page in the database file), set as the facades' database before a
// run, and removed with their folders at the end; and the sizes a program
// is asked for (--sizes=).
//
//     ZqBenchDatabases<> g_databases("zq_bench_snapprune", fill);
//     void useDatabase(const benchmark::State& state) { g_databases.use(state); }
//     ...
//     g_databases.removeAll();
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/DBtable.h"
#include "db/ZqDatabase.h"

// Throws with what and the database's message unless rc is a success of a
// raw SQLite call.
inline void zqBenchCheck(int rc, sqlite3* db, const std::string& what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

// Takes --sizes=<list> out of the arguments into sizes (parse gives the
// sizes of the list's text and throws on a bad one) and hands the rest to
// Google Benchmark. false when the program is to end with 1: a bad list
// (said on stderr) or an argument Google Benchmark does not know.
inline bool zqBenchInitialize(int argc, char** argv, std::vector<int>& sizes,
                              const std::function<std::vector<int>(const char*)>& parse)
{
    std::vector<char*> rest;
    try {
        for (int i = 0; i < argc; ++i) {
            if (std::strncmp(argv[i], "--sizes=", 8) == 0)
                sizes = parse(argv[i] + 8);
            else
                rest.push_back(argv[i]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return false;
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    return !benchmark::ReportUnrecognizedArguments(restCount, rest.data());
}

// One database of a size: its folder and file.
struct ZqBenchDatabase {
    int n = 0;
    std::string dir;
    std::string path;
};

// Database: ZqBenchDatabase or a structure derived from it that holds what
// the fill leaves for the runs.
template <class Database = ZqBenchDatabase> class ZqBenchDatabases {
public:
    // fill(db, database) fills a new database of database.n entities on a
    // connection of its own (throws on a failure).
    using Fill = std::function<void(sqlite3*, Database&)>;

    ZqBenchDatabases(const char* program, Fill fill) : m_program(program), m_fill(std::move(fill)) { }
    ZqBenchDatabases(const ZqBenchDatabases&) = delete;
    ZqBenchDatabases& operator=(const ZqBenchDatabases&) = delete;

    // The database of n entities, made and filled on first use (throws; a
    // database that could not be made is removed, and the next call tries
    // again).
    Database& forSize(int n)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_databases.find(n);
        if (it != m_databases.end())
            return *it->second;
        std::unique_ptr<Database> d(new Database);
        d->n = n;
        std::string tmpl = "/tmp/" + m_program + "_XXXXXX";
        if (mkdtemp(&tmpl[0]) == nullptr)
            throw std::runtime_error("cannot create a temporary directory");
        d->dir = tmpl;
        d->path = d->dir + "/management.db";
        try {
            make(*d);
        } catch (...) {
            remove(*d);
            throw;
        }
        Database& made = *d;
        m_databases[n] = std::move(d);
        return made;
    }

    // The facades' database for a run of state.range(0) entities (set before
    // the run's threads start).
    void use(const benchmark::State& state)
    {
        const Database& d = forSize(static_cast<int>(state.range(0)));
        if (zqGetDatabasePath() != d.path)
            zqSetDatabasePath(d.path.c_str());
    }

    // Closes this thread's connection and removes every database made, with
    // its log files and folder.
    void removeAll()
    {
        zqCloseThreadConnection();
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& entry : m_databases)
            remove(*entry.second);
        m_databases.clear();
    }

private:
    void make(Database& d)
    {
        std::string error;
        if (zqCreateDatabase(d.path.c_str(), &error) != 0)
            throw std::runtime_error("cannot create the database: " + error);
        sqlite3* db = nullptr;
        try {
            zqBenchCheck(sqlite3_open_v2(d.path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), db,
                         "open");
            m_fill(db, d);
            zqBenchCheck(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), db,
                         "checkpoint");
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
        sqlite3_close(db);
    }

    static void remove(const Database& d)
    {
        for (const char* suffix : {"", "-wal", "-shm"})
            std::remove((d.path + suffix).c_str());
        rmdir(d.dir.c_str());
    }

    std::string m_program;
    Fill m_fill;
    std::mutex m_mutex;
    std::map<int, std::unique_ptr<Database>> m_databases;
};
