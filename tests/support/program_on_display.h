// The fixture of the tests that run the built program as a user meets it: a private virtual
// display, the program started on it as its own process, and the means to look at the window
// and to drive it from outside.
#pragma once

#include <gtest/gtest.h>

#include "support/artefacts.h"
#include "support/expected_picture.h"
#include "support/program.h"
#include "support/virtual_display.h"
#include "support/wait.h"
#include "support/x_window.h"

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

inline const std::string title = "OpenGL glut Sample";

// One private X server, the program on it, and the means to look at it and drive it. A test
// file says which program to start and how (programPath_, baseOptions_) in its constructor.
class ProgramOnDisplay : public testing::Test {
protected:
    // Lines the program may print to stderr although it has nothing to say: those of the
    // toolkit that some platforms print at every start. Whole lines, matched as regexes.
    std::vector<std::string> toleratedStderrLines_;
    std::string programPath_;
    Program::Options baseOptions_;

    void SetUp() override
    {
        std::string why;
        display_ = VirtualDisplay::start(why);
        if (!display_) {
            FAIL_OR_SKIP_WITHOUT_DISPLAY(why);
        }
        x_ = connectToDisplay(display_->name());
        ASSERT_NE(x_, nullptr) << "cannot connect to " << display_->name();
    }

    void TearDown() override
    {
        program_.reset();
        if (x_ != nullptr) {
            XCloseDisplay(x_);
        }
    }

    // Starts the program with `args` and returns its window, or 0 if none appeared.
    Window launch(const std::vector<std::string>& args = {},
                  std::chrono::milliseconds patience = 10s)
    {
        Program::Options options = baseOptions_;
        options.args.insert(options.args.end(), args.begin(), args.end());
        return launchWith(options, patience);
    }

    Window launchWith(Program::Options options, std::chrono::milliseconds patience)
    {
        if (!options.display) {
            options.display = display_->name();
        }
        std::string why;
        program_ = Program::start(programPath_, options, why);
        if (!program_) {
            ADD_FAILURE() << why;
            return 0;
        }
        window_ = waitForWindow(x_, title, patience);
        if (window_ == 0) {
            return 0;
        }
        focusWindow(x_, window_);
        surface_ = drawingSurface(x_, window_);
        // The window is mapped before its first frame is drawn: wait for a picture.
        if (!waitUntil([&] { return shownAngle() >= 0; }, patience)) {
            return 0;
        }
        return window_;
    }

    // The angle the window shows now, or -1 if it shows no picture of the triangle.
    int shownAngle(Image* shot = nullptr)
    {
        XSync(x_, False);
        const Image image = captureWindow(x_, surface_);
        if (shot != nullptr) {
            *shot = image;
        }
        return findAngle(image);
    }

    // The window keeps showing the triangle, and within `patience` it shows another angle than
    // it does now. However slow the machine, one more frame is all it takes.
    testing::AssertionResult stillTurning(std::chrono::milliseconds patience = 10s)
    {
        if (!program_->running()) {
            return testing::AssertionFailure() << "the program has ended";
        }
        Image shot;
        const int first = shownAngle(&shot);
        int now = first;
        const bool changed = first >= 0 && waitUntil(
                                               [&] {
                                                   now = shownAngle(&shot);
                                                   return now != first;
                                               },
                                               patience);
        if (now < 0) {
            return noTriangle(shot);
        }
        if (!changed) {
            return testing::AssertionFailure()
                   << "the window showed " << first << " degrees for " << patience.count() << " ms";
        }
        return testing::AssertionSuccess();
    }

    // Within `patience` the window is `width` by `height` and shows the triangle stretched over
    // it, as after a resize once the program has caught up.
    testing::AssertionResult showsPictureAt(int width, int height,
                                            std::chrono::milliseconds patience = 10s)
    {
        Image shot;
        const bool shown = waitUntil(
            [&] {
                const int angle = shownAngle(&shot);
                return shot.width == width && shot.height == height && angle >= 0;
            },
            patience);
        if (!shown) {
            return noTriangle(shot) << " (waited " << patience.count() << " ms for " << width << "x"
                                    << height << ")";
        }
        return testing::AssertionSuccess();
    }

    // A failure that keeps the screenshot, named after the test, and says where it is.
    testing::AssertionResult noTriangle(const Image& shot)
    {
        const std::string path = artefactPath("unexpected.ppm");
        writePpm(shot, path);
        return testing::AssertionFailure() << "a screenshot (" << shot.width << "x" << shot.height
                                           << ") shows no triangle at any angle; saved as " << path;
    }

    // The program ends within `patience` with status 0, having printed nothing at all.
    testing::AssertionResult endedSilentlyWithZero(std::chrono::milliseconds patience = 3s)
    {
        const auto status = program_->waitForExit(patience);
        if (!status) {
            return testing::AssertionFailure()
                   << "still running after " << patience.count() << " ms";
        }
        if (!status->exited || status->code != 0) {
            return testing::AssertionFailure() << describe(*status);
        }
        const std::string out = program_->stdoutText();
        const std::string err = withoutToleratedLines(program_->stderrText());
        if (!out.empty() || !err.empty()) {
            return testing::AssertionFailure()
                   << "printed: stdout \"" << out << "\", stderr \"" << err << "\"";
        }
        return testing::AssertionSuccess();
    }

    void pressEscape() { pressKey(x_, XK_Escape); }

    std::string withoutToleratedLines(const std::string& text) const
    {
        std::istringstream lines(text);
        std::string kept;
        std::string line;
        while (std::getline(lines, line)) {
            const bool tolerated = std::any_of(
                toleratedStderrLines_.begin(), toleratedStderrLines_.end(),
                [&](const std::string& re) { return std::regex_match(line, std::regex(re)); });
            if (!tolerated) {
                kept += line + "\n";
            }
        }
        return kept;
    }

    std::unique_ptr<VirtualDisplay> display_;
    Display* x_ = nullptr;
    std::unique_ptr<Program> program_;
    Window window_ = 0;  // the top-level window
    Window surface_ = 0; // the part of it the program draws in
};
