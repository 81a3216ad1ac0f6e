// handleKey, and how Escape ends the program in the browser too.
#include "shell/keyboard.h"

#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {

constexpr unsigned char escapeKey = 27;

#ifdef __EMSCRIPTEN__
// In the browser, Emscripten's GLUT keeps the runtime alive while its idle timer is pending, so
// a plain exit() would only unwind this one call and the triangle would keep turning. Forcing
// the exit ends the runtime for real: no callback runs after it, and the page is told the
// status. The ExitStatus it throws to unwind the stack is caught here, because GLUT calls this
// straight from the browser's key event, where nothing else would catch it.
EM_JS(void, endProgram, (int status), {
    try {
        _emscripten_force_exit(status);
    } catch (e) {
        if (!(e instanceof ExitStatus)) {
            throw e;
        }
    }
});
#endif

} // namespace

void handleKey(unsigned char key, int /*x*/, int /*y*/)
{
    // The whole 8-bit code is compared, so 155 (Escape with the high bit set) is just a character.
    if (key == escapeKey) {
        // Nothing to release first: the window and its GL context end with the process.
#ifdef __EMSCRIPTEN__
        endProgram(EXIT_SUCCESS);
#else
        std::exit(EXIT_SUCCESS);
#endif
    }
}
