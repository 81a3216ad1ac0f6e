// The one way the tests wait: poll a condition until it holds or a deadline passes. A slow or
// loaded machine then makes a test slower, never wrong.
#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

// Calls `condition` until it returns true or `timeout` has passed, pausing `interval` between
// calls. It is called at least once, and once more at the deadline. Returns whether it held.
template <typename Condition>
bool waitUntil(Condition&& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval = std::chrono::milliseconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(interval, deadline - now));
    }
    return true;
}
