// Preloaded into a GLUT program (LD_PRELOAD) to measure it from outside without changing it:
// counts buffer swaps and notes when the first and the last happened, and at exit writes the
// count, those times, the peak resident memory, the resident memory after ten seconds and at the
// end, and the GL renderer to the file named by FRAME_COUNTER_OUT. The program's own output stays
// untouched.
#include "harness/clock.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using SwapFunction = void (*)(Display*, GLXDrawable);

long long swaps = 0;
long long firstSwapNs = 0;
long long lastSwapNs = 0;
// The resident memory once the program has run for a while (its libraries loaded, its caches
// warm), and at its end: a long run's growth is the difference.
constexpr long long warmUpNs = 10'000'000'000LL;
long warmRssKb = -1;
std::string renderer = "unknown";

// The resident memory now, from /proc/self/statm, in KiB.
long residentKb()
{
    long pages = 0;
    long resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) {
        return -1;
    }
    const bool read = std::fscanf(statm, "%ld %ld", &pages, &resident) == 2;
    std::fclose(statm);
    return read ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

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
    std::fprintf(out, "warm_rss_kb %ld\nend_rss_kb %ld\n", warmRssKb, residentKb());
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
    if (warmRssKb < 0 && lastSwapNs - firstSwapNs >= warmUpNs) {
        warmRssKb = residentKb();
    }
    ++swaps;
}
