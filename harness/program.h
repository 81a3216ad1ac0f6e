// The built program, started as a separate process the way a user's desktop starts it, with its
// output kept for the test to read.
#pragma once

#include "child_process.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Program {
public:
    struct Options {
        std::vector<std::string> args;        // after the program's name
        std::optional<std::string> display;   // DISPLAY for the child; unset if empty optional
        std::vector<std::string> wrapper;     // a command to run it under (valgrind ...)
        std::vector<std::string> environment; // NAME=value, added to the child's
        std::vector<std::string> unset;       // NAMEs taken out of the child's environment
    };

    // Starts the program at `path`. GLUT_FPS is removed from its environment, since it would
    // make freeglut print frame rates. Null, with the reason in `why`, if it cannot start.
    static std::unique_ptr<Program> start(const std::string& path, const Options& options,
                                          std::string& why);
    ~Program(); // stops the program if it still runs

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    Program(Program&&) = delete;
    Program& operator=(Program&&) = delete;

    // Waits at most `timeout` for the program to end.
    std::optional<ExitStatus> waitForExit(std::chrono::milliseconds timeout);
    bool running();
    std::string stdoutText() const;
    std::string stderrText() const;

private:
    Program() = default;
    pid_t pid_ = 0;
    std::optional<ExitStatus> status_;
    int stdoutFd_ = -1; // the child's output files, whose names are gone once it has them
    int stderrFd_ = -1;
};
