// The waits on a program's window: for the window to appear (or the program to end first), and
// for a picture of the triangle in it, with its report: how many different pictures it looked
// at and why it ended. The tests judge a wait by that report (six pictures in a row without an
// angle end it, not a number of seconds); the benchmark times it.
#pragma once

#include "image.h"
#include "program.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// What a wait for a program's window found: the window, or that the program ended first;
// neither where the deadline passed first.
struct WindowWait {
    Window window = 0;
    bool programEnded = false;
};

// Polls for the window titled `title` until it appears or `program` ends, whichever comes
// first, for at most `patience`.
WindowWait waitForWindowOrEnd(Display* display, const std::string& title, Program& program,
                              std::chrono::milliseconds patience);

struct PictureWait {
    enum class End : std::uint8_t {
        Seen,         // the picture waited for
        ProgramEnded, // the program ended first
        AnglelessRun, // six different pictures in a row that show no angle at all
        FullTurn,     // more than a full turn of different pictures, none the one waited for
        Deadline,     // none of these before the deadline
    };
    End end = End::Deadline;
    int pictures = 0;        // the different pictures looked at (each at least one more frame)
    int anglelessInARow = 0; // how many of the last of them in a row show no angle
    Image last;              // the last picture looked at
    int lastAngle = -1;      // its angle, or -1 for none

    // Six different pictures without an angle in a row are wrong whatever the timing: a window
    // shows at most one or two such between real frames (before the first, or while a resize
    // catches up).
    static constexpr int anglelessLimit = 6;
    static constexpr int framesInATurn = 360;
};

// The name of an ending, for messages and the benchmark's table.
std::string describe(PictureWait::End end);

// Why a wait that did not see its picture ended, in words, with its count of pictures.
std::string whyItEnded(const PictureWait& wait, std::chrono::milliseconds patience);

// Looks at `surface` until it shows a picture for which `wanted(picture, angle)` holds (angle is
// -1 where it shows none), `program` ends, the pictures make the wait hopeless, or `patience`
// passes. A picture counts only where it differs from the last one, so a window that shows the
// same picture for a long time (a slow first frame) is sat out.
PictureWait waitForPicture(Display* display, Window surface, Program& program,
                           const std::function<bool(const Image&, int)>& wanted,
                           std::chrono::milliseconds patience);
