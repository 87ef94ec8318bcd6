// Wraps the process's allocator (glibc exports its own functions as
// __libc_*), counting usable block sizes on the calling thread while the
// meter runs, and anonymous mappings made and removed through mmap and
// munmap (the library's large arrays live in mappings of their own; glibc's
// malloc maps its own blocks internally, not through these symbols). Not
// counting costs one relaxed load per call.
#include "ZqHeapMeter.h"

#ifndef ZQ_HEAP_METER_OFF

#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

std::atomic<bool> g_metering {false};
thread_local bool t_counting = false;
thread_local std::int64_t t_current = 0;
thread_local std::int64_t t_peak = 0;

inline bool counting() { return g_metering.load(std::memory_order_relaxed) && t_counting; }

inline void added(void* block)
{
    if (block == nullptr || !counting())
        return;
    t_current += static_cast<std::int64_t>(malloc_usable_size(block));
    if (t_current > t_peak)
        t_peak = t_current;
}

inline void removed(void* block)
{
    if (block != nullptr && counting())
        t_current -= static_cast<std::int64_t>(malloc_usable_size(block));
}

} // namespace

extern "C" {

void* malloc(std::size_t size)
{
    void* block = __libc_malloc(size);
    added(block);
    return block;
}

void* calloc(std::size_t count, std::size_t size)
{
    void* block = __libc_calloc(count, size);
    added(block);
    return block;
}

void* realloc(void* block, std::size_t size)
{
    removed(block);
    void* moved = __libc_realloc(block, size);
    if (moved != nullptr)
        added(moved);
    else if (size != 0)
        added(block); // the old block stays
    return moved;
}

void free(void* block)
{
    removed(block);
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    void* block = __libc_memalign(alignment, size);
    added(block);
    return block;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = memalign(alignment, size);
    if (block == nullptr && size != 0)
        return ENOMEM;
    *out = block;
    return 0;
}

void* mmap(void* address, std::size_t length, int protection, int flags, int fd, off_t offset)
{
    const long mapped = syscall(SYS_mmap, address, length, protection, flags, fd, offset);
    void* block = mapped == -1 ? MAP_FAILED : reinterpret_cast<void*>(mapped);
    if (block != MAP_FAILED && (flags & MAP_ANONYMOUS) != 0 && counting()) {
        t_current += static_cast<std::int64_t>(length);
        if (t_current > t_peak)
            t_peak = t_current;
    }
    return block;
}

int munmap(void* address, std::size_t length)
{
    // Only mappings the meter saw made are taken off: the library removes
    // only its own anonymous mappings, and files are not mapped while a
    // measurement runs.
    const long rc = syscall(SYS_munmap, address, length);
    if (rc == 0 && counting())
        t_current -= static_cast<std::int64_t>(length);
    return static_cast<int>(rc);
}

} // extern "C"

namespace zqbench {

bool HeapMeter::available() { return true; }

void HeapMeter::start()
{
    t_current = 0;
    t_peak = 0;
    t_counting = true;
    g_metering.store(true, std::memory_order_relaxed);
}

void HeapMeter::stop()
{
    t_counting = false;
    g_metering.store(false, std::memory_order_relaxed);
}

std::int64_t HeapMeter::current() { return t_current; }

std::int64_t HeapMeter::peak() { return t_peak; }

} // namespace zqbench

#else // ZQ_HEAP_METER_OFF

namespace zqbench {

bool HeapMeter::available() { return false; }
void HeapMeter::start() { }
void HeapMeter::stop() { }
std::int64_t HeapMeter::current() { return 0; }
std::int64_t HeapMeter::peak() { return 0; }

} // namespace zqbench

#endif
