// Arrays of the list entry types that live in mappings of their own once
// they are large: made and released by array new and delete as any other.
#include "facades/ZQMMDBDriveInfo.h"
#include "msg/MountPathMsgs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

bool zeroed(const void* block, std::size_t bytes)
{
    const unsigned char* p = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < bytes; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

TEST(LargeArray, ArraysOnEitherSideOfTheThresholdAreMadeZeroedWrittenAndReleased)
{
    const std::size_t perMapping = ZQ_LARGE_ARRAY_BYTES / sizeof(MMDriveInfoEx70);
    const std::size_t perChunk = (64u << 10) / sizeof(MMDriveInfoEx70) + 1;
    for (std::size_t count : {std::size_t(0), std::size_t(1), perChunk, perMapping / 2, perMapping - 1, perMapping + 1,
                              perMapping + perMapping / 2 + 1, 3 * perMapping + 7}) {
        SCOPED_TRACE(count);
        MMDriveInfoEx70* drives = new (std::nothrow) MMDriveInfoEx70[count]();
        ASSERT_NE(drives, nullptr);
        if (count > 0) {
            EXPECT_TRUE(zeroed(&drives[0], sizeof(MMDriveInfoEx70)));
            EXPECT_TRUE(zeroed(&drives[count - 1], sizeof(MMDriveInfoEx70)));
            drives[count - 1].driveId = 7;
            std::snprintf(drives[count - 1].driveName, sizeof(drives[count - 1].driveName), "last");
            EXPECT_EQ(drives[count - 1].driveId, 7);
        }
        delete[] drives;
    }
}

TEST(LargeArray, EntriesWithDestructorsAreDestroyedWhenTheArrayIsDeleted)
{
    // Mount path entries own texts and free them when destroyed: the array
    // cookie that comes with a destructor is part of what array new asked for.
    const std::size_t count = ZQ_LARGE_ARRAY_BYTES / sizeof(MMSMountpathInfo) + 5;
    std::unique_ptr<MMSMountpathInfo[]> paths(new MMSMountpathInfo[count]);
    for (std::size_t i = 0; i < count; i += count / 4) {
        paths[i].mountPathName = new char[8];
        std::snprintf(paths[i].mountPathName, 8, "mp%zu", i % 100);
    }
    paths.reset(); // the leak check fails the run if a text is left
}

TEST(LargeArray, ArraysSharingChunksStayApartAndOutliveTheirNeighbours)
{
    // Arrays of chunk size handed out and released in mixed order, from two
    // threads: each keeps its own contents (a shared or reused byte would
    // show in another array's pattern), and a chunk given up while an array
    // still lives in it would fail under the address sanitizer.
    const std::size_t count = (600u << 10) / sizeof(MMDriveInfoEx70);
    auto work = [count](int seed) {
        std::vector<MMDriveInfoEx70*> arrays;
        for (int round = 0; round < 12; ++round) {
            arrays.push_back(new MMDriveInfoEx70[count]());
            for (std::size_t i = 0; i < count; ++i)
                arrays.back()[i].driveId = seed * 1000 + round;
            if (round % 3 == 2) {
                delete[] arrays.front();
                arrays.erase(arrays.begin());
            }
        }
        bool intact = true;
        for (MMDriveInfoEx70* array : arrays) {
            for (std::size_t i = 0; i < count; ++i)
                intact = intact && array[i].driveId == array[0].driveId && array[0].driveId / 1000 == seed;
            delete[] array;
        }
        return intact;
    };
    bool first = false;
    std::thread other([&]() { first = work(1); });
    const bool second = work(2);
    other.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(LargeArrayDeathTest, WritingPastTheEndIsCaughtInChunksAndMappings)
{
    for (std::size_t count : {(100u << 10) / sizeof(MMDriveInfoEx70), (3u << 20) / sizeof(MMDriveInfoEx70)}) {
        MMDriveInfoEx70* drives = new MMDriveInfoEx70[count]();
        char* volatile end = reinterpret_cast<char*>(drives + count);
        EXPECT_DEATH(*end = 1, "use-after-poison");
        delete[] drives;
    }
}
#endif

} // namespace
