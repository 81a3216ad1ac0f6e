// The keyboard callback: Escape ends the process with status 0, and every other character code
// returns having done nothing. Each code runs in a child process, which tells an exit apart
// from a return: after a return the child ends itself with a marker status.
#include "shell/keyboard.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int returnedNormally = 42;

struct Ended {
    bool exited = false;
    int status = -1;
    std::string stderrText;
};

// Calls handleKey in a child process, which ends itself with returnedNormally if the call
// returns, and tells how the child ended and what it wrote on stderr. A fork of our own, not
// gtest's EXPECT_EXIT: gtest 1.12 keeps a death test's stderr in a named file in /tmp, whatever
// TMPDIR says, which an interrupted run would leave behind. This one reads it through a pipe.
Ended pressInAChild(unsigned char key, int x, int y)
{
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    std::fflush(nullptr); // or the child would write this process's buffered output again
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        handleKey(key, x, y);
        std::exit(returnedNormally);
    }
    close(fds[1]);
    Ended ended;
    char buffer[256];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) {
        ended.stderrText.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "no child to run the key in";
        return ended;
    }
    ended.exited = WIFEXITED(status);
    ended.status = ended.exited ? WEXITSTATUS(status) : -1;
    return ended;
}

struct KeyCase {
    int key;
    int x;
    int y;
};

TEST(Keyboard, OnlyEscapeEndsTheProgram)
{
    std::vector<KeyCase> cases;
    for (int key = 0; key <= 255; ++key) {
        cases.push_back({key, 10, 20});
    }
    // The pointer position never matters, wherever it is, inside the window or not.
    for (const auto& [x, y] : {std::pair{0, 0}, {-1, -1}, {255, 255}, {INT_MAX, INT_MIN}}) {
        cases.push_back({27, x, y});
        cases.push_back({155, x, y});
    }

    for (const KeyCase& c : cases) {
        const int expectedStatus = c.key == 27 ? EXIT_SUCCESS : returnedNormally;
        const Ended ended = pressInAChild(static_cast<unsigned char>(c.key), c.x, c.y);
        // stderr must stay empty as well: the program prints nothing of its own.
        EXPECT_TRUE(ended.exited && ended.status == expectedStatus && ended.stderrText.empty())
            << "key " << c.key << " with the pointer at (" << c.x << ", " << c.y
            << "): " << (ended.exited ? "exit status " + std::to_string(ended.status) : "killed")
            << ", stderr \"" << ended.stderrText << "\"";
    }
}

} // namespace
