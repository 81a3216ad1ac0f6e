// Preloaded into a GLUT program (LD_PRELOAD) to measure it from outside without changing it:
// counts buffer swaps and notes when the first and the last happened, and at exit writes the
// count, those times, the peak resident memory and the GL renderer to the file named by
// FRAME_COUNTER_OUT. The program's own output stays untouched.
#include "support/clock.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using SwapFunction = void (*)(Display*, GLXDrawable);

long long swaps = 0;
long long firstSwapNs = 0;
long long lastSwapNs = 0;
std::string renderer = "unknown";

void report()
{
    const char* path = std::getenv("FRAME_COUNTER_OUT");
    if (path == nullptr) {
        return;
    }
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) {
        return;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(out, "swaps %lld\nfirst_swap_ns %lld\nlast_swap_ns %lld\nmax_rss_kb %ld\n", swaps,
                 firstSwapNs, lastSwapNs, usage.ru_maxrss);
    std::fprintf(out, "renderer %s\n", renderer.c_str());
    std::fclose(out);
}

} // namespace

extern "C" void glXSwapBuffers(Display* dpy, GLXDrawable drawable)
{
    static const auto real = reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    if (swaps == 0) {
        // The context is current here: a good moment to ask which renderer draws.
        const auto* name = glGetString(GL_RENDERER);
        if (name != nullptr) {
            renderer = reinterpret_cast<const char*>(name);
        }
        std::atexit(report);
    }
    real(dpy, drawable);
    lastSwapNs = realtimeNs();
    if (swaps == 0) {
        firstSwapNs = lastSwapNs;
    }
    ++swaps;
}
