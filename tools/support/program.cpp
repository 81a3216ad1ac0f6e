#include "program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// A new file for the child's output: its path, for the child to open, and a descriptor of it that
// this process keeps, so that the path can go as soon as the child has it.
int makeTempFile(const char* what, std::string& path)
{
    path = std::string("/tmp/spinning-triangle-") + what + "-XXXXXX";
    return mkostemp(path.data(), O_CLOEXEC);
}

std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
        // pread takes its own offset and leaves the descriptor's position alone. The child writes
        // through that same position, so a plain read would disturb where its output goes. Each
        // call returns everything written so far.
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
    std::string stdoutPath;
    std::string stderrPath;
    program->stdoutFd_ = makeTempFile("stdout", stdoutPath);
    program->stderrFd_ = makeTempFile("stderr", stderrPath);

    SpawnRequest request;
    request.command = options.wrapper;
    request.command.push_back(path);
    request.command.insert(request.command.end(), options.args.begin(), options.args.end());
    std::vector<std::string> added = options.environment;
    if (options.display) {
        added.push_back("DISPLAY=" + *options.display);
    }
    request.environment = environmentWith(added, {"GLUT_FPS", "DISPLAY"});
    request.stdoutPath = stdoutPath;
    request.stderrPath = stderrPath;
    program->pid_ = spawnBoundToTest(request, why);
    // The child has opened its files by now (posix_spawn returns once it runs), so their names
    // can go: nothing is left in /tmp however this process ends, a Ctrl+C included.
    unlink(stdoutPath.c_str());
    unlink(stderrPath.c_str());
    if (program->pid_ < 0) {
        return nullptr;
    }
    return program;
}

std::optional<ExitStatus> Program::waitForExit(std::chrono::milliseconds timeout)
{
    // Waiting reaps the child, so its pid must not be waited for again; the stored status answers
    // later calls.
    if (!status_) {
        status_ = waitForChild(pid_, timeout);
    }
    return status_;
}

// A zero timeout only polls, but it still reaps and stores the status of a child that has ended.
bool Program::running() { return !waitForExit(std::chrono::milliseconds(0)); }

std::string Program::stdoutText() const { return readAll(stdoutFd_); }
std::string Program::stderrText() const { return readAll(stderrFd_); }

Program::~Program()
{
    // Once reaped, the pid may belong to another process, so it must not be signalled.
    if (pid_ > 0 && !status_) {
        stopChild(pid_);
    }
    close(stdoutFd_);
    close(stderrFd_);
}
