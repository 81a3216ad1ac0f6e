// A private X server (Xvfb) for tests that need a display, started on a free display number and
// stopped by its own process id.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

class VirtualDisplay {
public:
    // Starts Xvfb with one screen of the given size and 24-bit colour. Returns null, with the
    // reason in `why`, when no server could be started.
    static std::unique_ptr<VirtualDisplay> start(std::string& why, int width = 1024,
                                                 int height = 768);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", for DISPLAY or -display.
    const std::string& name() const { return name_; }
    // Kills the server now (SIGKILL) and reaps it, as when a display goes away under a client.
    void kill();

private:
    VirtualDisplay(pid_t pid, pid_t owner, std::string name)
        : pid_(pid), owner_(owner), name_(std::move(name))
    {
    }
    pid_t pid_;
    pid_t owner_;
    std::string name_;
};

// The display that every test of this process shares, started on first use. Null when none
// could be started; `why` then says why.
VirtualDisplay* sharedVirtualDisplay(std::string& why);

// True when the tests run in CI, where a test that cannot get a display must fail, not skip.
bool runningInCi();

// For a test's SetUp when no display could be had: fails in CI, skips elsewhere.
#define FAIL_OR_SKIP_WITHOUT_DISPLAY(why)                                                          \
    do {                                                                                           \
        if (runningInCi()) {                                                                       \
            FAIL() << "no virtual display: " << (why);                                             \
        }                                                                                          \
        GTEST_SKIP() << "no virtual display: " << (why);                                           \
    } while (false)

// For a test's SetUp: puts the shared display in DISPLAY, or fails (in CI) or skips.
#define REQUIRE_VIRTUAL_DISPLAY()                                                                  \
    do {                                                                                           \
        std::string why_;                                                                          \
        VirtualDisplay* display_ = sharedVirtualDisplay(why_);                                     \
        if (display_ == nullptr) {                                                                 \
            FAIL_OR_SKIP_WITHOUT_DISPLAY(why_);                                                    \
        }                                                                                          \
        setenv("DISPLAY", display_->name().c_str(), 1);                                            \
    } while (false)
