// The fixture of the tests that run the built program as a user meets it: a private virtual
// display, the program started on it as its own process, and the means to look at the window
// and to drive it from outside.
#pragma once

#include <gtest/gtest.h>

#include "harness/picture_wait.h"
#include "harness/program.h"
#include "harness/virtual_display.h"
#include "harness/x_window.h"
#include "shell/window.h"

#include <X11/keysym.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One private X server, the program on it, and the means to look at it and drive it. A test
// file says which program to start and how (programPath_, baseOptions_) in its constructor.
//
// The deadlines are generous: they cost time only when something is broken, and a machine
// loaded many times over still gets there.
class ProgramOnDisplay : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program with `args` and waits until its window shows a picture of the
    // triangle; fails at once, with its status and output, if the program ends first, and
    // otherwise when the deadline passes.
    testing::AssertionResult launch(const std::vector<std::string>& args = {},
                                    std::chrono::milliseconds patience = std::chrono::seconds(60));
    testing::AssertionResult
    launchWith(Program::Options options,
               std::chrono::milliseconds patience = std::chrono::seconds(60));

    // The angle the window shows now, or -1 if it shows no picture of the triangle.
    int shownAngle(Image* shot = nullptr);

    // The window keeps showing the triangle, and within `patience` it shows another angle than
    // it does now. However slow the machine, one more frame is all it takes.
    testing::AssertionResult
    stillTurning(std::chrono::milliseconds patience = std::chrono::seconds(30));

    // Within `patience` the window is `width` by `height` and shows the triangle stretched over
    // it, as after a resize once the program has caught up.
    testing::AssertionResult
    showsPictureAt(int width, int height,
                   std::chrono::milliseconds patience = std::chrono::seconds(30));

    // A failure that keeps the screenshot, named after the test, and says where it is.
    testing::AssertionResult noTriangle(const Image& shot);

    // A failure that says the program ended `when` it should not have, with its status and
    // output: a program that is gone is a failure at once, never a wait for a deadline.
    testing::AssertionResult endedEarly(const std::string& when);

    // The program ends within `patience` without a window, with a non-zero status and a message
    // on stderr: how GLUT refuses a command line it cannot use.
    testing::AssertionResult
    refusedWithAMessage(std::chrono::milliseconds patience = std::chrono::seconds(60));

    // The program ends within `patience` with status 0, having printed nothing at all. As
    // generous as every other wait: wine takes its time to end on a loaded machine.
    testing::AssertionResult
    endedSilentlyWithZero(std::chrono::milliseconds patience = std::chrono::seconds(60));

    // The window's framebuffer, as GLX describes its visual: RGBA, double-buffered (a
    // single-buffered window would flicker on a real screen, each frame cleared and redrawn where
    // the user sees it), with a depth buffer and at least 8 bits a colour channel.
    testing::AssertionResult hasTheFramebuffer();

    void pressEscape() { pressKey(x_, XK_Escape); }

    // Lines the program may print to stderr although it has nothing to say: those of the
    // toolkit that some platforms print at every start. Whole lines, matched as regexes.
    std::vector<std::string> toleratedStderrLines_;
    std::string programPath_;
    Program::Options baseOptions_;

    // The report of the last wait for a picture (launch, showsPictureAt): how many different
    // pictures it looked at and why it ended.
    PictureWait pictureWait_;

    std::unique_ptr<VirtualDisplay> display_;
    Display* x_ = nullptr;
    std::unique_ptr<Program> program_;
    Window window_ = 0;  // the top-level window
    Window surface_ = 0; // the part of it the program draws in

    // The program's status, from the end of the process that was started, and what the program
    // printed on stdout: the process's own, unless a fixture starts the program through a
    // launcher that reports them otherwise.
    virtual ExitStatus programStatus(const ExitStatus& process) const { return process; }
    virtual std::string programStdout() const { return program_->stdoutText(); }

private:
    // The program's end within `patience`, as programStatus gives it.
    std::optional<ExitStatus> endWithin(std::chrono::milliseconds patience);
};

// The lines of `text`, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

// The lines of `text` for which `keep` holds, each ended by a newline: how the fixtures leave
// lines out of what a program printed.
std::string linesWhere(const std::string& text,
                       const std::function<bool(const std::string&)>& keep);
