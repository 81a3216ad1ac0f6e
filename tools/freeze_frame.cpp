// Preloaded into the real program (LD_PRELOAD) to keep one of its frames in the window, for the
// pictures of the documentation: after FREEZE_AFTER_FRAMES buffer swaps it swaps no more, so the
// window keeps showing that frame while the program goes on (and still ends on Escape).
#include <GL/glx.h>
#include <dlfcn.h>

#include <cstdlib>

extern "C" void glXSwapBuffers(Display* dpy, GLXDrawable drawable)
{
    static const auto next =
        reinterpret_cast<void (*)(Display*, GLXDrawable)>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    static const char* const limit = std::getenv("FREEZE_AFTER_FRAMES");
    static const long frames = limit != nullptr ? std::atol(limit) : -1;
    static long swapped = 0;
    if (frames >= 0 && swapped >= frames) {
        return;
    }
    ++swapped;
    next(dpy, drawable);
}
