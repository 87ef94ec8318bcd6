/*
 * Replaces the program's global operator new and delete with versions built on malloc and free.
 * While a text is watched, each block handed to delete is searched for that text over its
 * malloc_usable_size bytes, and each hit is counted before the block is freed. zqWatchFreedMemory
 * sets the text and resets the count; zqFreedHolding ends the watch and returns the count. The two
 * are called as a pair around the code under test.
 */
#include "FreedMemory.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The flag is stored with release only after g_text and g_length are written, and it is loaded
// with acquire in release(). So a thread that sees it set also sees the whole text.
std::atomic<bool> g_watching {false};
char g_text[256];
std::size_t g_length = 0;
std::atomic<int> g_holding {0};

// A zero-byte request is rounded up to one byte so that malloc's result for zero never reaches
// operator new, which would throw bad_alloc on null.
void* allocate(std::size_t bytes) noexcept { return std::malloc(bytes != 0 ? bytes : 1); }

// Looks at the block p (still allocated) for the watched text, then frees it.
void release(void* p) noexcept
{
    if (p == nullptr)
        return;
    if (g_watching.load(std::memory_order_acquire)) {
        // The usable size can be larger than the size asked for, so the text is also found in the
        // block's slack bytes.
        const std::size_t size = malloc_usable_size(p);
        if (size >= g_length && memmem(p, size, g_text, g_length) != nullptr)
            g_holding.fetch_add(1, std::memory_order_relaxed);
    }
    std::free(p);
}

} // namespace

void zqWatchFreedMemory(const std::string& text)
{
    // A text longer than the 256-byte buffer is cut to its first 256 bytes, and only that prefix
    // is searched for.
    g_length = text.size() < sizeof g_text ? text.size() : sizeof g_text;
    std::memcpy(g_text, text.data(), g_length);
    g_holding.store(0);
    g_watching.store(true, std::memory_order_release);
}

int zqFreedHolding()
{
    g_watching.store(false, std::memory_order_release);
    return g_holding.load();
}

void* operator new(std::size_t bytes)
{
    if (void* p = allocate(bytes))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t bytes)
{
    if (void* p = allocate(bytes))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return allocate(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return allocate(bytes); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
