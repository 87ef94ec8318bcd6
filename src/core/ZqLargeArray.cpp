// Memory of large response arrays (see core/ZqLargeArray.h).
//
// Three sizes:
// - below 64 KiB: the global array new, as any other array;
// - from 64 KiB to just under 2 MiB: carved from shared 2 MiB chunks, each
//   aligned to a huge page and offered to the system's huge pages, handed out
//   one after another; a chunk whose last array is released is kept for the
//   next arrays (the chunk being carved is started again instead);
// - arrays of a list type (zqListArrayAllocate: many small arrays, one per
//   entry of a long list) are carved at every size below 2 MiB;
// - from just under 2 MiB: a mapping of its own, aligned to a huge page, its
//   length rounded up to whole huge pages when the part past the last whole
//   one is at least half a huge page (less is left to small pages); kept
//   after its array is released like a chunk, for the next array of the
//   same length.
// Which of the three an array has is decided by its size alone, so release
// needs nothing but the size that array delete passes.
//
// Spares: chunks and mappings whose arrays are all released are kept, up to
// 128 MiB in all (kSpareBytes), and handed out again for the next arrays of
// their length, so a service that lists again and again reuses memory it has
// already touched rather than have the system clear fresh pages for every
// list (the first touch of a page, on some virtual machines, costs more than
// reading its rows); beyond that they are unmapped, and zqLargeArrayTrim
// unmaps the spares at once.
#include "core/ZqLargeArray.h"

#include "db/ZqDbTesting.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <mutex>
#define ZQ_LARGE_ARRAY_MAPPED 1
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ZQ_POISON(block, bytes) ASAN_POISON_MEMORY_REGION(block, bytes)
#define ZQ_UNPOISON(block, bytes) ASAN_UNPOISON_MEMORY_REGION(block, bytes)
constexpr std::size_t kRedZone = 64; // between arrays of a chunk
#else
#define ZQ_POISON(block, bytes) ((void)(block), (void)(bytes))
#define ZQ_UNPOISON(block, bytes) ((void)(block), (void)(bytes))
constexpr std::size_t kRedZone = 0;
#endif

#if defined(ZQ_LARGE_ARRAY_MAPPED)
namespace {

constexpr std::uintptr_t kHugePage = ZQ_LARGE_ARRAY_BYTES;
constexpr std::size_t kChunkMin = std::size_t(64) << 10;
constexpr std::size_t kAlign = 64;

// At the start of every chunk.
struct ChunkHeader {
    std::size_t used; // bytes handed out, the header included
    std::size_t live; // arrays not yet released
};
// Memory kept for the next arrays: chunks and mappings of their own, at
// most this many of them and this many bytes in all.
constexpr int kSpareSlots = 64;
constexpr std::size_t kSpareBytes = std::size_t(128) << 20;
constexpr std::size_t kHeader = (sizeof(ChunkHeader) + kAlign - 1) / kAlign * kAlign;
constexpr std::size_t kChunkMax = kHugePage - kHeader - kRedZone;

std::size_t roundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

std::size_t pageSize()
{
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// Length of the own mapping of an array of `bytes` bytes.
std::size_t mappedLength(std::size_t bytes)
{
    std::size_t length = roundUp(bytes, pageSize());
    if (length % kHugePage >= kHugePage / 2)
        length = roundUp(length, kHugePage);
    return length;
}

// A mapping of `length` bytes aligned to a huge page, its whole huge pages
// offered to the system's huge pages; null when there is no memory.
void* mapAligned(std::size_t length)
{
    if (length > SIZE_MAX - kHugePage)
        return nullptr;
    void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    const std::uintptr_t end = start + length + kHugePage;
    if (end > aligned + length)
        munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    void* block = reinterpret_cast<void*>(aligned);
    // Advice only: without huge pages the memory is an ordinary mapping.
    if (length >= kHugePage)
        madvise(block, length & ~(kHugePage - 1), MADV_HUGEPAGE);
    return block;
}

void unmap(void* block, std::size_t length)
{
    ZQ_UNPOISON(block, length);
    munmap(block, length);
}

std::mutex g_chunkLock;           // guards the chunks and the spares
ChunkHeader* g_current = nullptr; // the chunk being carved

struct Spare {
    void* block;
    std::size_t length;
};
Spare g_spares[kSpareSlots];
int g_spareCount = 0;
std::size_t g_spareBytes = 0;

// A spare mapping of exactly length bytes, taken out of the spares (its
// memory poisoned), or null.
void* takeSpare(std::size_t length)
{
    for (int i = 0; i < g_spareCount; ++i) {
        if (g_spares[i].length != length)
            continue;
        void* block = g_spares[i].block;
        g_spares[i] = g_spares[--g_spareCount];
        g_spareBytes -= length;
        return block;
    }
    return nullptr;
}

// A mapping none of whose arrays is live: kept as a spare while there is
// room, else unmapped.
void retire(void* block, std::size_t length)
{
    if (g_spareCount == kSpareSlots || g_spareBytes + length > kSpareBytes) {
        unmap(block, length);
        return;
    }
    ZQ_POISON(block, length);
    g_spares[g_spareCount++] = Spare {block, length};
    g_spareBytes += length;
}

ChunkHeader* chunkOf(void* block)
{
    return reinterpret_cast<ChunkHeader*>(reinterpret_cast<std::uintptr_t>(block) & ~(kHugePage - 1));
}

void* carve(std::size_t bytes)
{
    const std::size_t step = roundUp(bytes + kRedZone, kAlign);
    std::lock_guard<std::mutex> lock(g_chunkLock);
    if (g_current == nullptr || g_current->used + step > kHugePage) {
        ChunkHeader* chunk = static_cast<ChunkHeader*>(takeSpare(kHugePage));
        if (chunk == nullptr) {
            chunk = static_cast<ChunkHeader*>(mapAligned(kHugePage));
            if (chunk == nullptr)
                return nullptr;
            ZQ_POISON(chunk, kHugePage);
        }
        ZQ_UNPOISON(chunk, kHeader);
        chunk->used = kHeader;
        chunk->live = 0;
        // A full chunk lives on until its last array is released.
        if (g_current != nullptr && g_current->live == 0)
            retire(g_current, kHugePage);
        g_current = chunk;
    }
    char* block = reinterpret_cast<char*>(g_current) + g_current->used;
    g_current->used += step;
    ++g_current->live;
    ZQ_UNPOISON(block, bytes);
    return block;
}

void giveBack(void* block, std::size_t bytes)
{
    ChunkHeader* chunk = chunkOf(block);
    std::lock_guard<std::mutex> lock(g_chunkLock);
    ZQ_POISON(block, bytes);
    if (--chunk->live != 0)
        return;
    if (chunk == g_current)
        chunk->used = kHeader; // carved again from the start
    else
        retire(chunk, kHugePage);
}

} // namespace
#endif

void zqLargeArrayTrim() noexcept
{
#if defined(ZQ_LARGE_ARRAY_MAPPED)
    std::lock_guard<std::mutex> lock(g_chunkLock);
    while (g_spareCount > 0) {
        --g_spareCount;
        unmap(g_spares[g_spareCount].block, g_spares[g_spareCount].length);
    }
    g_spareBytes = 0;
#endif
}

namespace {

// The block of an array of bytes: carved, mapped or from the heap. The heap's
// is asked for with the throwing new, so that the one check of an allocation
// fault (zqAllocationFails) is the caller's.
void* largeBlock(std::size_t bytes) noexcept
{
#if defined(ZQ_LARGE_ARRAY_MAPPED)
    if (bytes >= kChunkMin && bytes <= kChunkMax)
        return carve(bytes);
    if (bytes > kChunkMax) {
        const std::size_t length = mappedLength(bytes);
        if (length < bytes)
            return nullptr;
        void* block = nullptr;
        {
            std::lock_guard<std::mutex> lock(g_chunkLock);
            block = takeSpare(length);
        }
        if (block == nullptr)
            block = mapAligned(length);
        if (block != nullptr) {
            ZQ_UNPOISON(block, bytes);
            ZQ_POISON(static_cast<char*>(block) + bytes, length - bytes); // not the array's
        }
        return block;
    }
#endif
    try {
        return ::operator new[](bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

void* zqLargeArrayAllocate(std::size_t bytes) noexcept
{
    if (zqAllocationFails())
        return nullptr;
    return largeBlock(bytes);
}

void* zqListArrayAllocate(std::size_t bytes) noexcept
{
    if (zqAllocationFails())
        return nullptr;
#if defined(ZQ_LARGE_ARRAY_MAPPED)
    if (bytes <= kChunkMax)
        return carve(bytes);
#endif
    return largeBlock(bytes);
}

void zqListArrayRelease(void* block, std::size_t bytes) noexcept
{
#if defined(ZQ_LARGE_ARRAY_MAPPED)
    if (block != nullptr && bytes <= kChunkMax) {
        giveBack(block, bytes);
        return;
    }
#endif
    zqLargeArrayRelease(block, bytes);
}

void zqLargeArrayRelease(void* block, std::size_t bytes) noexcept
{
    if (block == nullptr)
        return;
#if defined(ZQ_LARGE_ARRAY_MAPPED)
    if (bytes >= kChunkMin && bytes <= kChunkMax) {
        giveBack(block, bytes);
        return;
    }
    if (bytes > kChunkMax) {
        std::lock_guard<std::mutex> lock(g_chunkLock);
        retire(block, mappedLength(bytes));
        return;
    }
#endif
    ::operator delete[](block);
}
