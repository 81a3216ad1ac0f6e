/*
 * Runs a child process with its output going to two temporary files, and reports how it ended.
 * start forks and redirects the child, waitForExit polls for its end and remembers the status, and
 * running and the destructor build on that remembered status. The output can be read while the
 * child still runs, but the files go when the object does.
 */
#include "program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

std::string makeTempFile(const char* what)
{
    // mkstemp replaces the X's in place, so pattern becomes the real name. It also creates the
    // file, which the child later opens without O_CREAT.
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

ExitStatus decode(int status)
{
    ExitStatus result;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

} // namespace

std::unique_ptr<Program> Program::start(const std::string& path, const Options& options)
{
    std::unique_ptr<Program> program(new Program());
    program->stdoutPath_ = makeTempFile("stdout");
    program->stderrPath_ = makeTempFile("stderr");

    std::vector<std::string> command = options.wrapper;
    command.push_back(path);
    command.insert(command.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (std::string& word : command) {
        // These pointers lead into the strings of command, which must stay unchanged until execvp
        // has used them.
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) {
        // pid_ is still 0 here, so the destructor removes the files and kills nothing.
        return nullptr;
    }
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(program->stdoutPath_.c_str(), O_WRONLY | O_TRUNC);
        const int err = open(program->stderrPath_.c_str(), O_WRONLY | O_TRUNC);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // This comes before the caller's settings, which may therefore set it again; DISPLAY comes
        // after them, so options.display wins over an entry in environment.
        unsetenv("GLUT_FPS");
        for (const std::string& setting : options.environment) {
            const auto equals = setting.find('=');
            setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
        }
        if (options.display) {
            setenv("DISPLAY", options.display->c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. stderr is already redirected, so the message shows up in
        // stderrText, and _exit ends the child without running the exit handlers copied from the
        // parent.
        std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    program->pid_ = pid;
    return program;
}

std::optional<ExitStatus> Program::waitForExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A child can be reaped only once, so a status already found is returned without calling
    // waitpid again.
    while (!status_) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            status_ = decode(status);
            break;
        }
        // Checked after waitpid, so that a timeout of 0 still polls once, as running needs.
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

bool Program::running() { return !waitForExit(std::chrono::milliseconds(0)); }

std::string Program::stdoutText() const { return readFile(stdoutPath_); }
std::string Program::stderrText() const { return readFile(stderrPath_); }

Program::~Program()
{
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        int status = 0;
        // Waits for the killed child to be reaped, so that no zombie stays behind.
        waitpid(pid_, &status, 0);
    }
    unlink(stdoutPath_.c_str());
    unlink(stderrPath_.c_str());
}

std::string describe(const ExitStatus& status)
{
    if (status.exited) {
        return "exit status " + std::to_string(status.code);
    }
    return std::string("killed by signal ") + strsignal(status.signal);
}
