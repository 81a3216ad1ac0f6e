// How long the harness's wait for a picture takes to call a plainly wrong picture wrong: the
// program, with a fault planted in its drawing (wrong-picture, preloaded), on a display, and
// the same wait the tests use (harness/picture_wait.h) for its first picture of the
// triangle. The tests hold what the wait decides (six pictures in a row without an angle); this
// is where its speed is measured.
//
// Usage: bench-picture-wait PROGRAM WRONG_PICTURE_LIBRARY FAULT
// Prints one line: "FAULT PICTURES WINDOW_S VERDICT_S", the different pictures the wait looked
// at, the seconds from the program's start to its window, and from its window to the verdict.
// It fails, with the reason, where the wait ends otherwise than on six pictures without an angle.
// It uses DISPLAY where it is set, and a private virtual display otherwise.
#include "harness/picture_wait.h"
#include "harness/program.h"
#include "harness/virtual_display.h"
#include "harness/x_window.h"
#include "shell/window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

using namespace std::chrono_literals;

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: bench-picture-wait PROGRAM WRONG_PICTURE_LIBRARY FAULT\n";
        return 2;
    }
    const std::string fault = argv[3];
    std::string why;
    std::unique_ptr<VirtualDisplay> ownDisplay;
    std::string name = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
    if (name.empty()) {
        ownDisplay = VirtualDisplay::start(why);
        if (!ownDisplay) {
            std::cerr << "bench-picture-wait: no virtual display: " << why << "\n";
            return 1;
        }
        name = ownDisplay->name();
    }
    Display* x = connectToDisplay(name);
    if (x == nullptr) {
        std::cerr << "bench-picture-wait: cannot connect to the display " << name << "\n";
        return 1;
    }
    Program::Options options;
    options.display = name;
    options.environment = {std::string("LD_PRELOAD=") + argv[2], "WRONG_PICTURE=" + fault};
    const auto started = std::chrono::steady_clock::now();
    const std::unique_ptr<Program> program = Program::start(argv[1], options, why);
    if (!program) {
        std::cerr << "bench-picture-wait: " << why << "\n";
        return 1;
    }
    const WindowWait found = waitForWindowOrEnd(x, mainWindowTitle, *program, 60s);
    if (found.window == 0) {
        std::cerr << "bench-picture-wait: " << argv[1]
                  << " showed no window: " << program->stderrText() << "\n";
        return 1;
    }
    const auto mapped = std::chrono::steady_clock::now();
    const PictureWait wait = waitForPicture(
        x, drawingSurface(x, found.window), *program,
        [](const Image&, int angle) { return angle >= 0; }, 120s);
    const auto judged = std::chrono::steady_clock::now();
    XCloseDisplay(x);
    if (wait.end != PictureWait::End::AnglelessRun) {
        std::cerr << "bench-picture-wait: the wait for the picture with " << fault
                  << " ended otherwise (" << describe(wait.end) << "," << whyItEnded(wait, 120s)
                  << ")\n";
        return 1;
    }
    using Seconds = std::chrono::duration<double>;
    std::printf("%s %d %.3f %.3f\n", fault.c_str(), wait.pictures,
                Seconds(mapped - started).count(), Seconds(judged - mapped).count());
    return 0;
}
