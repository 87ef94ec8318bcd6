/// \file
/// Thread identity used by the lock classes to record their owner.
#pragma once

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// The calling thread's POSIX thread id (pthread_self) as an unsigned 64-bit number.
uint64_t GetCurrentThreadId();

ZQMMDB_API_END
