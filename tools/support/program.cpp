#include "program.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string makeTempFile(const char* what)
{
    std::string pattern = std::string("/tmp/spinning-triangle-") + what + "-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd >= 0) {
        close(fd);
    }
    return pattern;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::unique_ptr<Program> Program::start(const std::string& path, const Options& options,
                                        std::string& why)
{
    std::unique_ptr<Program> program(new Program());
    program->stdoutPath_ = makeTempFile("stdout");
    program->stderrPath_ = makeTempFile("stderr");

    SpawnRequest request;
    request.command = options.wrapper;
    request.command.push_back(path);
    request.command.insert(request.command.end(), options.args.begin(), options.args.end());
    std::vector<std::string> added = options.environment;
    if (options.display) {
        added.push_back("DISPLAY=" + *options.display);
    }
    request.environment = environmentWith(added, {"GLUT_FPS", "DISPLAY"});
    request.stdoutPath = program->stdoutPath_;
    request.stderrPath = program->stderrPath_;
    program->pid_ = spawnBoundToTest(request, why);
    if (program->pid_ < 0) {
        return nullptr;
    }
    return program;
}

std::optional<ExitStatus> Program::waitForExit(std::chrono::milliseconds timeout)
{
    if (!status_) {
        status_ = waitForChild(pid_, timeout);
    }
    return status_;
}

bool Program::running() { return !waitForExit(std::chrono::milliseconds(0)); }

std::string Program::stdoutText() const { return readFile(stdoutPath_); }
std::string Program::stderrText() const { return readFile(stderrPath_); }

Program::~Program()
{
    if (pid_ > 0 && !status_) {
        stopChild(pid_);
    }
    unlink(stdoutPath_.c_str());
    unlink(stderrPath_.c_str());
}
