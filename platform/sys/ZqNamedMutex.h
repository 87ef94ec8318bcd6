/// @file
/// Machine-wide named mutex.
///
/// A named mutex is a lock file "<escaped name>.lock" in the lock directory,
/// locked with flock(2). The lock directory comes from the environment variable
/// ZQMMDB_LOCK_DIR (read again for every new object) or defaults to
/// `/tmp/zqmmdb-locks-<euid>`. It is created 0700 when missing and refused when it
/// is a symlink, not a directory, not owned by the effective user or accessible
/// by group or others.
///
/// Every object opens its own descriptor, so two objects of the same name
/// exclude each other also inside one process. The hold count belongs to the
/// object: taking it again on the same object only counts, and the flock is
/// released when the count drops back to 0. Destroying the object closes the
/// file, which releases a hold it still has; a process that dies releases its
/// holds the same way.
///
/// An object is meant for the one thread that uses it; it is not thread-safe.
#pragma once

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Machine-wide mutex of a name (see the file's description).
class ZqNamedMutex {
public:
    /// Opens (creating if needed) the lock file of this name. Throws
    /// std::invalid_argument for an empty or too long name and
    /// std::runtime_error (std::system_error for system call failures) when
    /// the lock directory or file cannot be used safely.
    explicit ZqNamedMutex(const char* name);
    ~ZqNamedMutex();

    ZqNamedMutex(const ZqNamedMutex&) = delete;
    ZqNamedMutex& operator=(const ZqNamedMutex&) = delete;

    /// Tries to take the mutex for at most `milliseconds` (0: one attempt).
    /// True when this object holds it afterwards. Throws std::system_error on
    /// a failure other than the wait running out.
    bool lock(uint64_t milliseconds);
    /// Returns once this object holds the mutex. Throws std::system_error when
    /// the lock cannot be taken at all; it never returns without the lock.
    void lock();
    /// Releases one hold; the last one releases the mutex. Harmless when the
    /// object holds nothing.
    void unlock();
    /// This object's current number of holds (1: the next unlock releases).
    int32_t getLockCnt() const;

private:
    int m_fd;
    int32_t m_lockCnt;
};

ZQMMDB_API_END
