// The built program, started as a separate process the way a user's desktop starts it, with its
// output kept for the test to read.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ExitStatus {
    bool exited = false; // ended through exit or a return from main
    int code = 0;        // its exit status, when exited
    int signal = 0;      // the signal that ended it, when not exited
};

class Program {
public:
    struct Options {
        std::vector<std::string> args;        // after the program's name
        std::optional<std::string> display;   // DISPLAY for the child; unset if empty optional
        std::vector<std::string> wrapper;     // a command to run it under (valgrind ...)
        std::vector<std::string> environment; // NAME=value, added to the child's
    };

    // Starts the program at `path`. GLUT_FPS is removed from its environment, since it would
    // make freeglut print frame rates.
    static std::unique_ptr<Program> start(const std::string& path, const Options& options);
    ~Program(); // kills the program if it still runs

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Waits at most `timeout` for the program to end.
    std::optional<ExitStatus> waitForExit(std::chrono::milliseconds timeout);
    bool running();
    std::string stdoutText() const;
    std::string stderrText() const;

private:
    Program() = default;
    pid_t pid_ = 0;
    std::optional<ExitStatus> status_;
    std::string stdoutPath_;
    std::string stderrPath_;
};

std::string describe(const ExitStatus& status);
