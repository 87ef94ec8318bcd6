// Heap meter of the benchmark programs: the process's malloc, calloc,
// realloc and free are wrapped (glibc), so every allocation of the library,
// of SQLite and of the C++ runtime is seen. While the meter runs, the calling
// thread counts the bytes it allocates and frees; peak() is the highest count
// reached since start(), current() the count now. Other threads are not
// counted, so measure with one thread busy. Built with ZQ_HEAP_METER_OFF
// (under the sanitizers, which own the allocator) nothing is wrapped and
// available() is false.
#pragma once

#include <cstdint>

namespace zqbench {

class HeapMeter {
public:
    // Whether the allocator is wrapped in this build.
    static bool available();
    // Starts counting on the calling thread from 0.
    static void start();
    // Stops counting (the figures stay readable).
    static void stop();
    // Bytes allocated less bytes freed by this thread since start().
    static std::int64_t current();
    // The highest current() seen since start().
    static std::int64_t peak();
};

} // namespace zqbench
