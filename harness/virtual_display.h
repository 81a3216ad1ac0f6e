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
