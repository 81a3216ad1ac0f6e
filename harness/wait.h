// The one way the tests wait: poll a condition until it holds or a deadline passes. A slow or
// loaded machine then makes a test slower, never wrong.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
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

// A duration as a person reads it, in seconds: "23.5 s", "0.5 s", "120 s". Every message that
// gives a duration prints it so (a duration handed to a GoogleTest assertion would print as its
// raw bytes).
template <typename Rep, typename Period>
std::string inSeconds(std::chrono::duration<Rep, Period> duration)
{
    const double seconds = std::chrono::duration<double>(duration).count();
    char text[32];
    std::snprintf(text, sizeof text, seconds >= 100 || seconds <= -100 ? "%.0f s" : "%.3g s",
                  seconds);
    return text;
}
