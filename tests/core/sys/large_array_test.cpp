// Arrays of the list entry types: small arrays of a list type carved from
// shared chunks, large ones with a mapping of their own, each written whole
// and released in any order, and their memory kept for the next arrays.
// Under the sanitizers a released array's memory is poisoned, so a use after
// release or past an array's end fails the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/ZqLargeArray.h"

namespace {

struct ListEntry {
    ZQ_LIST_ARRAY_ALLOCATION
    char bytes[4100];
};

struct LargeEntry {
    ZQ_LARGE_ARRAY_ALLOCATION
    char bytes[1000];
};

TEST(LargeArray, ListArraysOfAnySizeAndLargeArraysAreReusedAfterRelease)
{
    for (int round = 0; round < 3; ++round) {
        // A thousand small arrays (more than a chunk holds), released every
        // other one first, then the rest.
        std::vector<ListEntry*> arrays;
        for (int i = 0; i < 1000; ++i) {
            ListEntry* entries = new ListEntry[1 + i % 3]();
            EXPECT_EQ(0, entries[i % 3].bytes[sizeof entries[0].bytes - 1]) << "zeroed";
            std::memset(entries, 0x5a, sizeof(ListEntry) * (1 + i % 3));
            arrays.push_back(entries);
        }
        for (std::size_t i = 0; i < arrays.size(); i += 2)
            delete[] arrays[i];
        for (std::size_t i = 1; i < arrays.size(); i += 2)
            delete[] arrays[i];

        // A large array is given the memory of the last one of its length.
        LargeEntry* large = new LargeEntry[5000]();
        std::memset(large, 0x5a, sizeof(LargeEntry) * 5000);
        const std::uintptr_t where = reinterpret_cast<std::uintptr_t>(large);
        delete[] large;
        LargeEntry* again = new LargeEntry[5000]();
        EXPECT_EQ(where, reinterpret_cast<std::uintptr_t>(again));
        EXPECT_EQ(0, again[4999].bytes[999]);
        delete[] again;
    }
    // The kept memory goes back to the system; arrays are made as before.
    zqLargeArrayTrim();
    ListEntry* entries = new ListEntry[2]();
    entries[1].bytes[0] = 1;
    delete[] entries;
}

} // namespace
