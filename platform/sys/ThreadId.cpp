/*
 * Returns pthread_self of the calling thread, widened to unsigned 64 bits.
 */
#include "sys/ThreadId.h"

#include <pthread.h>

uint64_t GetCurrentThreadId() { return static_cast<uint64_t>(pthread_self()); }
