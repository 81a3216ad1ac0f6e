// The keyboard callback: Escape ends the process with status 0, and every other character code
// returns having done nothing. Each code runs in a child process, which tells an exit apart
// from a return: after a return the child ends itself with a marker status.
#include "shell/keyboard.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

constexpr int returnedNormally = 42;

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
        // stderr must stay empty as well: the program prints nothing of its own.
        EXPECT_EXIT(
            {
                handleKey(static_cast<unsigned char>(c.key), c.x, c.y);
                std::exit(returnedNormally);
            },
            testing::ExitedWithCode(expectedStatus), "^$")
            << "key " << c.key << " with the pointer at (" << c.x << ", " << c.y << ")";
    }
}

} // namespace
