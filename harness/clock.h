// The wall clock in nanoseconds, as the benchmark's frame counter and on-virtual-display both
// note times: the one clock that a preloaded library and the process that started the program
// can compare.
#pragma once

#include <ctime>

inline long long realtimeNs()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}
