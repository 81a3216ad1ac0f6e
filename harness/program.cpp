/*
 * Runs the program as a child process whose stdout and stderr go to two unlinked temporary files,
 * so its output can be read while it runs and after it ends. start opens the files, builds the
 * command and environment, and spawns the child. The exit status is kept in `status_` the first
 * time it is seen; waitForExit, running and the destructor all rely on it.
 */
#include "program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A new file for the child's output, in TMPDIR (or /tmp), already without a name: nothing of it
// is left behind however this process ends, a Ctrl+C included. -1 if it cannot be made.
int makeNamelessFile(const char* what)
{
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") +
                       "/spinning-triangle-" + what + "-XXXXXX";
    // mkostemp writes the chosen name over the X's in `path`, which unlink then needs. The file
    // itself lives on while a descriptor to it is open.
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) {
        unlink(path.c_str());
    }
    return fd;
}

std::string readAll(int fd)
{
    // pread keeps its own position: the child shares this descriptor's file offset, and moving
    // that would make it write in the wrong place.
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t got = pread(fd, buffer, sizeof buffer, at);
        if (got <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
}

} // namespace

std::unique_ptr<Program> Program::start(const std::string& path, const Options& options,
                                        std::string& why)
{
    std::unique_ptr<Program> program(new Program());
    program->stdoutFd_ = makeNamelessFile("stdout");
    program->stderrFd_ = makeNamelessFile("stderr");
    if (program->stdoutFd_ < 0 || program->stderrFd_ < 0) {
        why = std::string("cannot make a file for the output of ") + path + ": " +
              std::strerror(errno);
        return nullptr;
    }

    SpawnRequest request;
    // Wrapper, program, arguments: wrapper {valgrind} and args {-x} give "valgrind path -x".
    // Without a wrapper the path itself is the command.
    request.command = options.wrapper;
    request.command.push_back(path);
    request.command.insert(request.command.end(), options.args.begin(), options.args.end());
    std::vector<std::string> added = options.environment;
    if (options.display) {
        added.push_back("DISPLAY=" + *options.display);
    }
    // DISPLAY is listed here even when it is added above, so that a child given no display does
    // not inherit the test's own.
    std::vector<std::string> removed = {"GLUT_FPS", "DISPLAY"};
    removed.insert(removed.end(), options.unset.begin(), options.unset.end());
    request.environment = environmentWith(added, removed);
    request.stdoutFd = program->stdoutFd_;
    request.stderrFd = program->stderrFd_;
    // On failure the negative pid makes the destructor skip stopChild and only close the files.
    program->pid_ = spawnBoundToTest(request, why);
    if (program->pid_ < 0) {
        return nullptr;
    }
    return program;
}

std::optional<ExitStatus> Program::waitForExit(std::chrono::milliseconds timeout)
{
    // A child can be reaped only once, so a known status is never asked for again. A timeout
    // leaves `status_` empty, and a later call waits afresh.
    if (!status_) {
        status_ = waitForChild(pid_, timeout);
    }
    return status_;
}

bool Program::running() { return !waitForExit(std::chrono::milliseconds(0)); }

std::string Program::stdoutText() const { return readAll(stdoutFd_); }
std::string Program::stderrText() const { return readAll(stderrFd_); }

Program::~Program()
{
    // Once the child is reaped its pid may belong to another process, so it must not be signalled.
    if (pid_ > 0 && !status_) {
        stopChild(pid_);
    }
    close(stdoutFd_);
    close(stderrFd_);
}
