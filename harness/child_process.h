// Starting the processes that tests need (a virtual display, the program) and stopping them.
// Children are started with posix_spawn and an environment prepared beforehand, so nothing runs
// in the child before exec; and through die-with-parent, so none outlives the test process.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct ExitStatus {
    bool exited = false; // ended through exit or a return from main
    int code = 0;        // its exit status, when exited
    int signal = 0;      // the signal that ended it, when not exited
};

std::string describe(const ExitStatus& status);

// The status a shell reports for the child: its own exit status, or 128 plus the signal that
// ended it. on-virtual-display ends with it, and the tools' tests read their tools' ends by it.
int shellStatus(const ExitStatus& status);

struct SpawnRequest {
    std::vector<std::string> command;     // the program (looked up in PATH) and its arguments
    std::vector<std::string> environment; // NAME=value, the child's whole environment
    // Descriptors the child's stdout and stderr become (-1: /dev/null); stdin is /dev/null.
    // Descriptors, not paths: the child gets the very file this process reads, whenever it runs
    // its file actions, so the file's name can go before the child starts.
    int stdoutFd = -1;
    int stderrFd = -1;
    bool inheritOutput = false;   // stdout and stderr are this process's, not the descriptors
    int passFd = -1;              // a descriptor the child keeps, as the same number
    bool ownProcessGroup = false; // a terminal's Ctrl+C then reaches only the test
};

// Starts the command. Returns its pid, or -1 with the reason in `why`.
pid_t spawnBoundToTest(const SpawnRequest& request, std::string& why);

// This process's environment with `removed` names taken out and `added` (NAME=value) put in.
std::vector<std::string> environmentWith(const std::vector<std::string>& added,
                                         const std::vector<std::string>& removed = {});

// The child's status once it has ended, waiting at most `timeout`; reaps it.
std::optional<ExitStatus> waitForChild(pid_t pid, std::chrono::milliseconds timeout);

// The child's status once it has ended, however long that takes; reaps it.
ExitStatus waitForChildToEnd(pid_t pid);

// Ends the child at once with SIGKILL, and reaps it.
ExitStatus killChild(pid_t pid);

// Ends the child: SIGTERM, then SIGKILL if it has not ended within `grace`. Reaps it.
ExitStatus stopChild(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(5));
