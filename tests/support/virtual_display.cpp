/*
 * Runs Xvfb as a child process whose life is tied to an object. start() forks, the child becomes
 * the server, and the parent waits on a pipe for the display number, which becomes the object's
 * name. The stored pid is what kill() and the destructor signal and then reap.
 * sharedVirtualDisplay() keeps one such object in a static until the process exits.
 */
#include "virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

namespace {

constexpr int startTimeoutMs = 15000;

// Reads the display number that Xvfb writes to -displayfd once it accepts connections.
std::string readDisplayNumber(int fd, std::string& why)
{
    std::string text;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(startTimeoutMs);
    // The number may arrive in pieces, so text grows until the newline: "9" then "9\n" gives "99".
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            why = "Xvfb did not report a display within 15 s";
            return {};
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            continue; // interrupted or timed out: the deadline decides
        }
        char buffer[32];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // Zero is end of file: no process holds the write end any more, so no number can come.
        if (n <= 0) {
            why = "Xvfb exited before it reported a display";
            return {};
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    text.erase(text.find('\n'));
    return text;
}

void reap(pid_t pid)
{
    int status = 0;
    // A signal can interrupt the wait; without the retry the child would stay a zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

std::unique_ptr<VirtualDisplay> VirtualDisplay::start(std::string& why, int width, int height)
{
    int fds[2];
    if (pipe(fds) != 0) {
        why = "pipe failed";
        return nullptr;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string displayFd = std::to_string(fds[1]);
    const pid_t pid = fork();
    if (pid < 0) {
        why = "fork failed";
        close(fds[0]);
        close(fds[1]);
        return nullptr;
    }
    if (pid == 0) {
        close(fds[0]);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        // Its own process group, so a terminal's Ctrl+C reaches the test, not the server.
        setpgid(0, 0);
        execlp("Xvfb", "Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        // Ends a child whose exec failed, closing its write end, so the parent's read returns at
        // once rather than at the deadline.
        _exit(127);
    }
    // The parent must drop its own write end before reading, or it would never see end of file
    // when the server dies.
    close(fds[1]);
    const std::string number = readDisplayNumber(fds[0], why);
    close(fds[0]);
    if (number.empty()) {
        ::kill(pid, SIGKILL);
        reap(pid);
        why += " (is Xvfb installed? scripts/test installs it)";
        return nullptr;
    }
    return std::unique_ptr<VirtualDisplay>(new VirtualDisplay(pid, getpid(), ":" + number));
}

void VirtualDisplay::kill()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        reap(pid_);
        // Zero makes a second kill() and the destructor do nothing; once reaped, the pid may
        // belong to another process.
        pid_ = 0;
    }
}

VirtualDisplay::~VirtualDisplay()
{
    // A forked child (a death test) that exits runs this too; only the starter stops the server.
    if (pid_ > 0 && getpid() == owner_) {
        ::kill(pid_, SIGTERM);
        reap(pid_);
    }
}

VirtualDisplay* sharedVirtualDisplay(std::string& why)
{
    static std::string startError;
    static const std::unique_ptr<VirtualDisplay> display = VirtualDisplay::start(startError);
    // The start runs once, so later callers get its reason from the static.
    why = startError;
    return display.get();
}

bool runningInCi()
{
    const char* ci = std::getenv("CI");
    // Unset, empty, "false" and "0" mean no; other values, such as "true" or "1", mean yes.
    return ci != nullptr && *ci != '\0' && std::string(ci) != "false" && std::string(ci) != "0";
}
