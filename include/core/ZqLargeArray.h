/// \file
/// Memory of the library's large response arrays.
///
/// A list entry type that a response can carry by the thousand (a drive, a
/// device, a mount path of the configuration listing) declares
/// ZQ_LARGE_ARRAY_ALLOCATION in its body. Its arrays are still made with
/// array new and released with array delete, by the library and by callers
/// alike; what changes is where an array of 64 KiB or more lives: in memory
/// aligned to the huge page size and offered to the system's transparent huge
/// pages, which the system then backs with a few large pages instead of
/// hundreds of small ones the first time the list is written (where the
/// system gives huge pages only on request, an ordinary heap array faults in
/// every 4 KiB page on its own, which costs more than reading the rows on some
/// virtual machines). Arrays below 2 MiB share 2 MiB chunks; larger ones have
/// a mapping of their own. Memory whose arrays are deleted is kept for the
/// next arrays of its length, up to 128 MiB in all, and goes back to the
/// system beyond that or when zqLargeArrayTrim is called. Smaller arrays come
/// from the global array new as before, except those of a list type (below).
/// Nothing of the process's allocator changes.
#pragma once

#include <cstddef>
#include <new>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// The huge page size the arrays are laid out for.
constexpr std::size_t ZQ_LARGE_ARRAY_BYTES = std::size_t(2) << 20;

/// Memory for an array of `bytes` bytes; null when there is none.
void* zqLargeArrayAllocate(std::size_t bytes) noexcept;
/// Releases memory zqLargeArrayAllocate gave for the same `bytes`.
void zqLargeArrayRelease(void* block, std::size_t bytes) noexcept;

/// Memory for an array of `bytes` bytes of a type whose arrays come one per
/// entry of a long list (a device's controllers, a cache's access paths):
/// carved from the shared 2 MiB chunks whatever their size (a mapping of its
/// own from just under 2 MiB); null when there is none.
void* zqListArrayAllocate(std::size_t bytes) noexcept;
/// Releases memory zqListArrayAllocate gave for the same `bytes`.
void zqListArrayRelease(void* block, std::size_t bytes) noexcept;
/// Gives the chunks kept for the next arrays back to the system (as
/// malloc_trim does for the heap).
void zqLargeArrayTrim() noexcept;

ZQMMDB_API_END

/// Class-scope array new and delete through zqLargeArrayAllocate and
/// zqLargeArrayRelease. The sized delete is the only one declared, so every
/// array delete of the type passes the size its array new asked for (the
/// array cookie included). The throwing new throws std::bad_alloc when there
/// is no memory.
#define ZQ_LARGE_ARRAY_ALLOCATION                                                  \
    static void* operator new[](std::size_t bytes)                                 \
    {                                                                              \
        void* block = zqLargeArrayAllocate(bytes);                                 \
        if (block == nullptr)                                                      \
            throw std::bad_alloc();                                                \
        return block;                                                              \
    }                                                                              \
    static void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept \
    {                                                                              \
        return zqLargeArrayAllocate(bytes);                                        \
    }                                                                              \
    static void operator delete[](void* block, std::size_t bytes) noexcept { zqLargeArrayRelease(block, bytes); }

/// The same for a type whose arrays are many and small, one per entry of a
/// long list (zqListArrayAllocate and zqListArrayRelease): a list of ten
/// thousand entries then faults in a few huge pages for them rather than ten
/// thousand small ones. An array kept while the rest of its list goes keeps
/// its 2 MiB chunk mapped.
#define ZQ_LIST_ARRAY_ALLOCATION                                                   \
    static void* operator new[](std::size_t bytes)                                 \
    {                                                                              \
        void* block = zqListArrayAllocate(bytes);                                  \
        if (block == nullptr)                                                      \
            throw std::bad_alloc();                                                \
        return block;                                                              \
    }                                                                              \
    static void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept \
    {                                                                              \
        return zqListArrayAllocate(bytes);                                         \
    }                                                                              \
    static void operator delete[](void* block, std::size_t bytes) noexcept { zqListArrayRelease(block, bytes); }
