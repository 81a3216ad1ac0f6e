// Escape ends the program; nothing else on the keyboard does anything.
#include "shell/keyboard.h"

#include <cstdlib>

namespace {

constexpr unsigned char escapeKey = 27;

} // namespace

void handleKey(unsigned char key, int /*x*/, int /*y*/)
{
    // The whole 8-bit code is compared, so 155 (Escape with the high bit set) is just a character.
    if (key == escapeKey) {
        // Nothing to release first: the window and its GL context end with the process.
        std::exit(EXIT_SUCCESS);
    }
}
