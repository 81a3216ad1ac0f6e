/*
 * Starts child processes with posix_spawn and turns the way they end into an ExitStatus.
 * spawnBoundToTest hands back a bare pid, which the caller then gives to one of the waiting or
 * stopping functions; these reap the child through waitpid, so after one has returned a status the
 * pid must not be used again. stopChild falls back on killChild, and both wait through
 * waitForChild, which polls.
 */
#include "child_process.h"

#include "wait.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// The result points into the strings of `words`, so that vector must stay alive and unchanged
// while the pointers are in use. Two words give three entries: the closing null is how exec finds
// the end of the array.
std::vector<char*> pointersTo(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    pointers.reserve(words.size() + 1);
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

ExitStatus decode(int status)
{
    // A status that is neither an exit nor a death by signal leaves the defaults: not exited,
    // signal 0.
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

std::string describe(const ExitStatus& status)
{
    if (status.exited) {
        return "exit status " + std::to_string(status.code);
    }
    return std::string("killed by signal ") + strsignal(status.signal);
}

int shellStatus(const ExitStatus& status)
{
    // A child that exits with 3 gives 3; one ended by SIGKILL (9) gives 137.
    return status.exited ? status.code : 128 + status.signal;
}

std::vector<std::string> environmentWith(const std::vector<std::string>& added,
                                         const std::vector<std::string>& removed)
{
    // "PATH=/bin" gives "PATH"; without an equals sign the whole string is the name.
    auto nameOf = [](const std::string& setting) { return setting.substr(0, setting.find('=')); };
    // An inherited setting that `added` also names is dropped, because with two entries of one
    // name getenv would find the older one first.
    auto replacedOrRemoved = [&](const std::string& name) {
        for (const std::string& r : removed) {
            if (r == name) {
                return true;
            }
        }
        for (const std::string& a : added) {
            if (nameOf(a) == name) {
                return true;
            }
        }
        return false;
    };
    std::vector<std::string> result;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string setting = *e;
        if (!replacedOrRemoved(nameOf(setting))) {
            result.push_back(setting);
        }
    }
    result.insert(result.end(), added.begin(), added.end());
    return result;
}

pid_t spawnBoundToTest(const SpawnRequest& request, std::string& why)
{
    // What is executed is the launcher at DIE_WITH_PARENT_PATH; it receives this process's pid and
    // then the requested command, word by word.
    std::vector<std::string> command = {DIE_WITH_PARENT_PATH, std::to_string(getpid())};
    command.insert(command.end(), request.command.begin(), request.command.end());
    // A copy, since pointersTo needs strings it may point into as char*; both copies live until
    // posix_spawn has returned.
    std::vector<std::string> environment = request.environment;
    const std::vector<char*> argv = pointersTo(command);
    const std::vector<char*> envp = pointersTo(environment);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!request.inheritOutput) {
        for (const auto& [fd, target] : {std::pair{request.stdoutFd, STDOUT_FILENO},
                                         std::pair{request.stderrFd, STDERR_FILENO}}) {
            if (fd >= 0) {
                posix_spawn_file_actions_adddup2(&files, fd, target);
            } else {
                posix_spawn_file_actions_addopen(&files, target, "/dev/null", O_WRONLY, 0);
            }
        }
    }
    if (request.passFd >= 0) {
        // A dup2 onto itself clears close-on-exec, so the descriptor survives the exec.
        posix_spawn_file_actions_adddup2(&files, request.passFd, request.passFd);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (request.ownProcessGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group numbered like the child's own pid. The value counts only with
        // the flag set above.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno, hence strerror(error) below.
    const int error = posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (error != 0) {
        why = "cannot start " + request.command.front() + ": " + std::strerror(error);
        return -1;
    }
    return pid;
}

std::optional<ExitStatus> waitForChild(pid_t pid, std::chrono::milliseconds timeout)
{
    // Stays empty if the time runs out first: the child is then still running and unreaped, and
    // still the caller's to end.
    std::optional<ExitStatus> result;
    waitUntil(
        [&] {
            int status = 0;
            // WNOHANG makes waitpid return 0 at once while the child runs, so the polling goes on;
            // an interrupted call is simply tried again on the next round.
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                result = decode(status);
            } else if (done < 0 && errno != EINTR) {
                result = ExitStatus{}; // not our child any more: nothing left to wait for
            }
            return result.has_value();
        },
        timeout, std::chrono::milliseconds(5));
    return result;
}

ExitStatus waitForChildToEnd(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return ExitStatus{}; // not our child any more: nothing left to wait for
        }
    }
    return decode(status);
}

ExitStatus killChild(pid_t pid)
{
    // A child that has already ended but is not yet reaped is unaffected by the signal, and its
    // real status is returned.
    kill(pid, SIGKILL);
    // SIGKILL cannot be refused; the wait only has to outlast the kernel's clean-up.
    return waitForChild(pid, std::chrono::seconds(30)).value_or(ExitStatus{});
}

ExitStatus stopChild(pid_t pid, std::chrono::milliseconds grace)
{
    kill(pid, SIGTERM);
    // A child that handles SIGTERM and exits in time reports its own exit code. Until it is reaped
    // its pid cannot be reused, so the later SIGKILL cannot hit another process.
    if (auto status = waitForChild(pid, grace)) {
        return *status;
    }
    return killChild(pid);
}
