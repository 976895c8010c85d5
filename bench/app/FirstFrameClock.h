#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

// CLOCK_MONOTONIC in nanoseconds: one clock for every process of the machine, so
// a parent's time before starting a child compares with the child's own reading.
inline int64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// What a probe prints once its first frame is on the screen.
inline void PrintFirstFrame()
{
    std::printf("first_frame_ns=%lld\n", static_cast<long long>(MonotonicNanoseconds()));
    std::fflush(stdout);
}
