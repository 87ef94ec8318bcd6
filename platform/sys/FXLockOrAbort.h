/// \file
/// Takes a lock that the caller must hold when this returns: when the lock
/// operation throws, a message goes to stderr and the process is aborted, so
/// the caller can never run unprotected.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Calls mutex.lock(); when it throws, writes "<who>: cannot take the lock
/// (...); aborting" to stderr and aborts the process.
template <class Mutex> inline void FXLockOrAbort(Mutex& mutex, const char* who)
{
    try {
        mutex.lock();
        return;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: cannot take the lock (%s); aborting\n", who, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: cannot take the lock; aborting\n", who);
    }
    std::fflush(stderr);
    std::abort();
}

ZQMMDB_API_END
