// Shows a program's window on a virtual display the way a desktop would, for the scripts that
// have no display of their own: starts a private X server (or uses --display), starts the
// program, waits for its window, keeps it open for a while, saves a picture of it, presses
// Escape and exits with the program's own status. A program that ends before its window appears
// is reported at once, with its status and its output. With --run it only runs a command on a
// private display (a browser that needs one), passing its output through.
//
// Usage: on-virtual-display [--display NAME] [--seconds S] [--shot FILE.png|FILE.ppm]
//                           [--env NAME=VALUE]... [--started-ns FILE] -- PROGRAM [ARGUMENT...]
//        on-virtual-display --run -- COMMAND [ARGUMENT...]
#include "harness/clock.h"
#include "harness/image.h"
#include "harness/picture_wait.h"
#include "harness/program.h"
#include "harness/virtual_display.h"
#include "harness/wait.h"
#include "harness/x_window.h"
#include "shell/window.h"

#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int usageError = 2;

// How long the program's window may take to appear, and the program to end once Escape is
// pressed: generous, since they cost time only when something is broken.
constexpr auto windowPatience = 60s;
constexpr auto escapePatience = 60s;

struct Settings {
    bool runOnly = false;
    std::string display;                  // empty: a private one
    double seconds = 0;                   // how long the window stays open before its picture
    std::string shot;                     // where its picture goes; none if empty
    std::vector<std::string> environment; // for the program only
    std::string startedNsFile;            // when the program was started, for the benchmark
    std::vector<std::string> command;
};

[[noreturn]] void usage(const std::string& why)
{
    std::cerr << "on-virtual-display: " << why << "\n"
              << "usage: on-virtual-display [--display NAME] [--seconds S] [--shot FILE]"
                 " [--env NAME=VALUE]... [--started-ns FILE] -- PROGRAM [ARGUMENT...]\n"
                 "       on-virtual-display --run -- COMMAND [ARGUMENT...]\n";
    std::exit(usageError);
}

Settings parse(int argc, char** argv)
{
    Settings settings;
    int i = 1;
    auto value = [&](const std::string& option) -> std::string {
        if (i + 1 >= argc) {
            usage(option + " needs a value");
        }
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--") {
            ++i;
            break;
        }
        if (option == "--run") {
            settings.runOnly = true;
        } else if (option == "--display") {
            settings.display = value(option);
        } else if (option == "--seconds") {
            settings.seconds = std::strtod(value(option).c_str(), nullptr);
        } else if (option == "--shot") {
            settings.shot = value(option);
        } else if (option == "--env") {
            settings.environment.push_back(value(option));
        } else if (option == "--started-ns") {
            settings.startedNsFile = value(option);
        } else {
            usage("unknown option " + option);
        }
    }
    settings.command.assign(argv + i, argv + argc);
    if (settings.command.empty()) {
        usage("no program to run");
    }
    return settings;
}

int runOnly(const Settings& settings, const std::string& display)
{
    SpawnRequest request;
    request.command = settings.command;
    request.environment = environmentWith({"DISPLAY=" + display});
    request.inheritOutput = true;
    std::string why;
    const pid_t pid = spawnBoundToTest(request, why);
    if (pid < 0) {
        std::cerr << "on-virtual-display: " << why << "\n";
        return 1;
    }
    return shellStatus(waitForChildToEnd(pid));
}

// The program's output, passed on once it has ended, so that what it said reaches the caller.
void passOn(const Program& program)
{
    std::cout << program.stdoutText() << std::flush;
    std::cerr << program.stderrText() << std::flush;
}

int showWindow(const Settings& settings, const std::string& display)
{
    Display* x = connectToDisplay(display);
    if (x == nullptr) {
        std::cerr << "on-virtual-display: cannot connect to the display " << display << "\n";
        return 1;
    }
    const std::string& name = settings.command.front();
    Program::Options options;
    options.args.assign(settings.command.begin() + 1, settings.command.end());
    options.display = display;
    options.environment = settings.environment;
    std::string why;
    const long long startedNs = realtimeNs();
    const std::unique_ptr<Program> program = Program::start(name, options, why);
    if (!program) {
        std::cerr << "on-virtual-display: " << why << "\n";
        return 1;
    }
    if (!settings.startedNsFile.empty()) {
        std::ofstream(settings.startedNsFile) << startedNs << "\n";
    }
    const WindowWait found = waitForWindowOrEnd(x, mainWindowTitle, *program, windowPatience);
    const Window window = found.window;
    // A wait that its deadline ended says so, whatever the program did meanwhile: only a wait
    // that saw the program end reports an early end.
    if (window == 0 && !found.programEnded) {
        const auto ended = program->waitForExit(0ms);
        if (ended) {
            passOn(*program);
        }
        std::cerr << "on-virtual-display: no window titled \"" << mainWindowTitle << "\" within "
                  << inSeconds(windowPatience) << " ("
                  << (ended ? describe(*ended) : std::string("still running")) << ")\n";
        return 1;
    }
    // The window stays open for the time asked, unless the program ends first.
    if (window != 0) {
        waitUntil([&] { return !program->running(); },
                  std::chrono::milliseconds(static_cast<long long>(settings.seconds * 1000)));
    }
    if (const auto ended = program->waitForExit(0ms)) {
        passOn(*program);
        std::cerr << "on-virtual-display: " << name << " ended "
                  << (window == 0 ? "before its window appeared" : "by itself") << " ("
                  << describe(*ended) << ")\n";
        return ended->exited && ended->code == 0 ? 1 : shellStatus(*ended);
    }
    if (!settings.shot.empty()) {
        XSync(x, False);
        if (!writeImage(captureWindow(x, drawingSurface(x, window)), settings.shot)) {
            std::cerr << "on-virtual-display: cannot write " << settings.shot << "\n";
            return 1;
        }
    }
    focusWindow(x, window);
    pressKey(x, XK_Escape);
    const auto status = program->waitForExit(escapePatience);
    XCloseDisplay(x);
    if (!status) {
        std::cerr << "on-virtual-display: " << name << " did not end on Escape within "
                  << inSeconds(escapePatience) << "\n";
        return 1;
    }
    passOn(*program);
    return shellStatus(*status);
}

} // namespace

int main(int argc, char** argv)
{
    const Settings settings = parse(argc, argv);
    std::unique_ptr<VirtualDisplay> ownDisplay;
    std::string display = settings.display;
    if (display.empty()) {
        std::string why;
        ownDisplay = VirtualDisplay::start(why);
        if (!ownDisplay) {
            std::cerr << "on-virtual-display: no virtual display: " << why << "\n";
            return 1;
        }
        display = ownDisplay->name();
    }
    return settings.runOnly ? runOnly(settings, display) : showWindow(settings, display);
}
