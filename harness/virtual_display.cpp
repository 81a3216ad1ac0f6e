#include "virtual_display.h"

#include "child_process.h"
#include "wait.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;

// How long Xvfb may take to accept connections and say so on -displayfd.
constexpr auto reportPatience = 15s;

// Reads the display number that Xvfb writes to -displayfd once it accepts connections.
std::string readDisplayNumber(int fd, std::string& why)
{
    std::string text;
    bool ended = false; // Xvfb closed its end without a whole line
    const bool reported = waitUntil(
        [&] {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0) {
                return false; // nothing yet, or interrupted: the deadline decides
            }
            char buffer[32];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                ended = true;
                return true;
            }
            text.append(buffer, static_cast<std::size_t>(n));
            return text.find('\n') != std::string::npos;
        },
        reportPatience);
    if (ended) {
        why = "Xvfb exited before it reported a display";
        return {};
    }
    if (!reported) {
        why = "Xvfb did not report a display within " + inSeconds(reportPatience);
        return {};
    }
    text.erase(text.find('\n'));
    return text;
}

} // namespace

std::unique_ptr<VirtualDisplay> VirtualDisplay::start(std::string& why, int width, int height)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        why = "pipe failed";
        return nullptr;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    SpawnRequest request;
    request.command = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                       "-screen",   "0",          screen,
                       "-nolisten", "tcp",        "-noreset"};
    request.environment = environmentWith({});
    request.passFd = fds[1];
    // Its own process group, so a terminal's Ctrl+C reaches the test, which then takes the
    // server with it.
    request.ownProcessGroup = true;
    const pid_t pid = spawnBoundToTest(request, why);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return nullptr;
    }
    const std::string number = readDisplayNumber(fds[0], why);
    close(fds[0]);
    if (number.empty()) {
        killChild(pid);
        why += " (is Xvfb installed? scripts/test installs it)";
        return nullptr;
    }
    return std::unique_ptr<VirtualDisplay>(new VirtualDisplay(pid, getpid(), ":" + number));
}

void VirtualDisplay::kill()
{
    if (pid_ > 0) {
        killChild(pid_);
        pid_ = 0;
    }
}

VirtualDisplay::~VirtualDisplay()
{
    // A forked child (a death test) that exits runs this too; only the starter stops the server.
    if (pid_ > 0 && getpid() == owner_) {
        stopChild(pid_);
    }
}
