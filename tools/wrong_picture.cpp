// Preloaded into the real program (LD_PRELOAD) to make its picture wrong from outside, as a
// fault in its drawing would: WRONG_PICTURE=yellow-corner draws the green corner yellow,
// WRONG_PICTURE=blue-background clears to blue. The waits for a picture must call either one
// wrong after six pictures that show no angle (the tools group), and scripts/bench times them at
// it. WRONG_PICTURE=late-first-frame is no fault but a slow start: the window shows nothing, the
// same picture all along, for its first two seconds, which the waits must sit out; as it lets
// the first frame through it says on stderr how many it held back, so that the test of the waits
// can tell that the start was slow (a stand-in that held none back would test nothing).
#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool planted(const char* fault)
{
    const char* asked = std::getenv("WRONG_PICTURE");
    return asked != nullptr && std::strcmp(asked, fault) == 0;
}

template <typename Function> Function real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" void glColor3f(GLfloat red, GLfloat green, GLfloat blue)
{
    static const auto next = real<void (*)(GLfloat, GLfloat, GLfloat)>("glColor3f");
    if (planted("yellow-corner") && red == 0.0F && green == 1.0F && blue == 0.0F) {
        red = 1.0F;
    }
    next(red, green, blue);
}

extern "C" void glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    static const auto next = real<void (*)(GLfloat, GLfloat, GLfloat, GLfloat)>("glClearColor");
    if (planted("blue-background")) {
        blue = 1.0F;
    }
    next(red, green, blue, alpha);
}

extern "C" void glXSwapBuffers(Display* dpy, GLXDrawable drawable)
{
    static const auto next = real<void (*)(Display*, GLXDrawable)>("glXSwapBuffers");
    static const auto firstSwap = std::chrono::steady_clock::now();
    static long heldBack = 0;
    if (planted("late-first-frame")) {
        if (std::chrono::steady_clock::now() - firstSwap < std::chrono::seconds(2)) {
            ++heldBack;
            return;
        }
        if (heldBack > 0) {
            std::fprintf(stderr, "wrong-picture: late-first-frame held back the first %ld frames\n",
                         heldBack);
            heldBack = 0;
        }
    }
    next(dpy, drawable);
}
