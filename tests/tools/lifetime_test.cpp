// Nothing that a test starts outlives it: children are bound to the test process through
// die-with-parent, which refuses to run a command whose starter is already gone, and teardown
// escalates to SIGKILL when a child has not ended within its grace after SIGTERM.
#include "harness/child_process.h"
#include "harness/wait.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

using namespace std::chrono_literals;

namespace {

// True while `pid` is a live process (not gone, not a zombie waiting for its parent).
bool alive(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField;
    std::string name;
    std::string state;
    if (!(stat >> pidField >> name >> state)) {
        return false;
    }
    return state != "Z" && state != "X";
}

TEST(Lifetime, ChildEndsWhenTheTestProcessDies)
{
    // A stand-in for a test process: it starts a long sleep bound to itself, reports the sleep's
    // pid, and is then killed outright, with no chance to clean up.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t standIn = fork();
    ASSERT_GE(standIn, 0);
    if (standIn == 0) {
        close(fds[0]);
        SpawnRequest request;
        request.command = {"sleep", "600"};
        request.environment = environmentWith({});
        std::string why;
        const pid_t sleeper = spawnBoundToTest(request, why);
        const ssize_t written = write(fds[1], &sleeper, sizeof sleeper);
        pause();
        _exit(written == sizeof sleeper ? 0 : 1);
    }
    close(fds[1]);
    // However the test ends, the stand-in goes: it holds CTest's output pipe, and a stand-in
    // left alive would hold up the run until its timeout.
    struct StandIn {
        pid_t pid;
        // Kills it outright, with no chance to clean up, and reaps it.
        void kill()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                pid = 0;
            }
        }
        ~StandIn() { kill(); }
    } standInProcess{standIn};
    pid_t sleeper = -1;
    ASSERT_EQ(read(fds[0], &sleeper, sizeof sleeper), static_cast<ssize_t>(sizeof sleeper));
    close(fds[0]);
    ASSERT_GT(sleeper, 0);
    // Give die-with-parent time to become the sleep, then take the stand-in away.
    ASSERT_TRUE(waitUntil(
        [&] {
            std::ifstream comm("/proc/" + std::to_string(sleeper) + "/comm");
            std::string name;
            return (comm >> name) && name == "sleep";
        },
        10s));
    ASSERT_TRUE(alive(sleeper));
    standInProcess.kill();
    EXPECT_TRUE(waitUntil([&] { return !alive(sleeper); }, 10s))
        << "the child outlived the process that started it";
    if (alive(sleeper)) {
        kill(sleeper, SIGKILL);
    }
}

TEST(Lifetime, CommandNeverRunsWhenItsStarterIsAlreadyGone)
{
    // die-with-parent is told of a starter that is not its parent, as when the real starter died
    // before the kernel took the request: it must not run the command.
    const std::string marker = testing::TempDir() + "lifetime-marker-" + std::to_string(getpid());
    std::remove(marker.c_str());
    const pid_t notTheParent = 1;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(DIE_WITH_PARENT_PATH, DIE_WITH_PARENT_PATH, std::to_string(notTheParent).c_str(),
              "touch", marker.c_str(), static_cast<char*>(nullptr));
        _exit(126);
    }
    const auto status = waitForChild(pid, 10s);
    if (!status) {
        FAIL() << "die-with-parent still runs";
    }
    EXPECT_TRUE(status->exited && status->code == 125) << describe(*status);
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "the command ran";
    std::remove(marker.c_str());
}

// Teardown sends SIGTERM and gives the child its grace to end by itself: one that takes its time
// over SIGTERM ends with its own status, one that ignores it is killed once the grace is over.
// The grace is only a deadline here: what is checked is how each child ended.
TEST(Lifetime, TeardownGivesAChildItsGraceThenKillsIt)
{
    struct Case {
        const char* trap; // the child's answer to SIGTERM
        std::chrono::milliseconds grace;
        bool exited; // it ends by itself, with 7; otherwise it is killed by SIGKILL
    };
    for (const Case& c : {Case{"sleep 0.5; exit 7", 60s, true}, Case{"", 500ms, false}}) {
        SCOPED_TRACE(std::string("trap '") + c.trap + "' TERM");
        SpawnRequest request;
        request.command = {"sh", "-c",
                           std::string("trap '") + c.trap +
                               "' TERM; echo ready; while :; do sleep 1; done"};
        request.environment = environmentWith({});
        FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        request.stdoutFd = fileno(out);
        std::string why;
        const pid_t pid = spawnBoundToTest(request, why);
        ASSERT_GT(pid, 0) << why;
        // The trap must be in place before SIGTERM is sent, or the shell would just die of it.
        ASSERT_TRUE(waitUntil(
            [&] {
                char word[6] = {};
                return pread(fileno(out), word, 5, 0) == 5 && std::string(word) == "ready";
            },
            10s));
        const ExitStatus status = stopChild(pid, c.grace);
        if (c.exited) {
            EXPECT_TRUE(status.exited && status.code == 7)
                << describe(status) << ": killed within its grace of " << inSeconds(c.grace);
        } else {
            EXPECT_FALSE(status.exited) << describe(status);
            EXPECT_EQ(status.signal, SIGKILL) << describe(status);
        }
        std::fclose(out);
    }
}

} // namespace
