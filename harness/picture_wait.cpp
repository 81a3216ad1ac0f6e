/*
 * Polls a program's window from outside, first for the window to exist and then for a wanted
 * picture in it. Both waits run a lambda under waitUntil that fills a report by reference, so the
 * report describes the last poll. waitForPicture takes a screenshot on each poll and gives up
 * early once the program ends or its pictures make more waiting pointless. The two text functions
 * turn the ending into words for messages.
 */
#include "picture_wait.h"

#include "expected_picture.h"
#include "wait.h"
#include "x_window.h"

#include <algorithm>

namespace {

bool samePicture(const Image& a, const Image& b)
{
    // std::equal is given no end for `b`, so the sizes must be compared first. This relies on
    // `pixels` holding width times height entries.
    return a.width == b.width && a.height == b.height &&
           std::equal(
               a.pixels.begin(), a.pixels.end(), b.pixels.begin(),
               [](const Rgb& p, const Rgb& q) { return p.r == q.r && p.g == q.g && p.b == q.b; });
}

} // namespace

WindowWait waitForWindowOrEnd(Display* display, const std::string& title, Program& program,
                              std::chrono::milliseconds patience)
{
    WindowWait found;
    waitUntil(
        [&] {
            found.window = findWindow(display, title);
            // A window found wins: the program is asked about only when there is none. At the
            // deadline both fields keep their "not found" values, which tells a timeout from an
            // early end.
            found.programEnded = found.window == 0 && !program.running();
            return found.window != 0 || found.programEnded;
        },
        patience);
    return found;
}

std::string describe(PictureWait::End end)
{
    switch (end) {
    case PictureWait::End::Seen: return "seen";
    case PictureWait::End::ProgramEnded: return "program ended";
    case PictureWait::End::AnglelessRun: return "pictures in a row without an angle";
    case PictureWait::End::FullTurn: return "a full turn of pictures";
    case PictureWait::End::Deadline: return "deadline";
    }
    return "unknown";
}

std::string whyItEnded(const PictureWait& wait, std::chrono::milliseconds patience)
{
    switch (wait.end) {
    case PictureWait::End::AnglelessRun:
        return " after " + std::to_string(wait.anglelessInARow) +
               " different pictures in a row that show no angle at all";
    case PictureWait::End::FullTurn:
        return " after " + std::to_string(wait.pictures) +
               " different pictures, more than a full turn of frames";
    // Meant for Deadline. Callers deal with Seen and ProgramEnded before they ask for these words,
    // which start with a space because they are appended to a message.
    default:
        return " (waited " + inSeconds(patience) + ", " + std::to_string(wait.pictures) +
               " different pictures)";
    }
}

PictureWait waitForPicture(Display* display, Window surface, Program& program,
                           const std::function<bool(const Image&, int)>& wanted,
                           std::chrono::milliseconds patience)
{
    PictureWait wait;
    Image shot;
    const bool ended = waitUntil(
        [&] {
            XSync(display, False);
            shot = captureWindow(display, surface);
            // A picture like the last has its angle: no need to look for it again (each look
            // tries up to 360 angles, which on a loaded machine is what a wait spends its time on).
            const bool same = wait.pictures > 0 && samePicture(shot, wait.last);
            if (!same) {
                wait.lastAngle = findAngle(shot);
            }
            // Asked before the program is checked, so a matching picture counts as seen even if
            // the program has ended by now.
            if (wanted(shot, wait.lastAngle)) {
                wait.end = PictureWait::End::Seen;
                return true;
            }
            if (!program.running()) {
                wait.end = PictureWait::End::ProgramEnded;
                return true;
            }
            if (!same) {
                wait.last = shot;
                ++wait.pictures;
                // Only a changed picture moves the run: angles -1, -1, 30, -1 over four different
                // pictures give 1, 2, 0, 1.
                wait.anglelessInARow = wait.lastAngle < 0 ? wait.anglelessInARow + 1 : 0;
            }
            if (wait.anglelessInARow >= PictureWait::anglelessLimit) {
                wait.end = PictureWait::End::AnglelessRun;
                return true;
            }
            // Strictly more than 360, so the 361st different picture ends the wait.
            if (wait.pictures > PictureWait::framesInATurn) {
                wait.end = PictureWait::End::FullTurn;
                return true;
            }
            return false;
        },
        patience);
    if (!ended) {
        wait.end = PictureWait::End::Deadline;
    }
    // Seen and ProgramEnded return before `last` is updated above, so the final screenshot is
    // stored here for every ending.
    wait.last = shot;
    return wait;
}
