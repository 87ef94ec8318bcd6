// The lock-order tests' view of the database's write lock from outside: a
// connection of another user of the database, and the wait for a writer on
// another thread to take the write lock.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using OrderClock = std::chrono::steady_clock;

inline long long msSinceStart(OrderClock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(OrderClock::now() - start).count();
}

// A connection of another user of the database.
class OtherConnection {
public:
    explicit OtherConnection(const std::string& path)
    {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    ~OtherConnection()
    {
        if (m_db != nullptr) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(m_db);
        }
    }
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;

    bool open() const { return m_db != nullptr; }
    // Takes the write lock and keeps it (until the connection closes).
    bool holdWriteLock()
    {
        return m_db != nullptr &&
            sqlite3_exec(m_db,
                         "BEGIN IMMEDIATE; INSERT INTO SMMAStats (HostId, OpType, OperationCount) VALUES (98, 98, 1)",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // True when another connection holds the write lock now (this one does
    // not wait for it).
    bool writeLockTaken()
    {
        sqlite3_busy_timeout(m_db, 0);
        const int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return (rc & 0xff) == SQLITE_BUSY;
    }

private:
    sqlite3* m_db = nullptr;
};

// Looks through probe, up to 10 seconds, until another connection holds the
// write lock or the writer is done: true when the write lock was seen taken.
inline bool writeLockSeenTaken(OtherConnection& probe, const std::atomic<bool>& done)
{
    bool taken = false;
    const OrderClock::time_point start = OrderClock::now();
    while (!done && !taken && msSinceStart(start) < 10000) {
        taken = probe.writeLockTaken();
        if (!taken)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return taken;
}
