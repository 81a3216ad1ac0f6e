/*
 * Drives one program on a private X server and judges it by screenshots, exit status and output.
 * SetUp starts the server and connects to it; launch then starts the program and sets `program_`,
 * `window_` and `surface_`, which the later checks use, so a launch has to come before them. The
 * picture checks go through waitForPicture and leave its report in `pictureWait_`. The checks on
 * how a program ends go through endWithin, which lets a derived fixture translate the status.
 */
#include "program_on_display.h"

#include "harness/artefacts.h"
#include "harness/expected_picture.h"
#include "harness/picture_wait.h"
#include "harness/wait.h"

#include <chrono>

#include <algorithm>
#include <regex>
#include <sstream>

using namespace std::chrono_literals;

void ProgramOnDisplay::SetUp()
{
    std::string why;
    display_ = VirtualDisplay::start(why);
    // A failed ASSERT returns from SetUp at once, so the null display is not used below, and
    // GoogleTest then skips the test body.
    ASSERT_NE(display_, nullptr) << "no virtual display: " << why;
    x_ = connectToDisplay(display_->name());
    ASSERT_NE(x_, nullptr) << "cannot connect to " << display_->name();
}

void ProgramOnDisplay::TearDown()
{
    // The program goes first, while its X server is still up; `display_` is destroyed later, with
    // the fixture.
    program_.reset();
    // GoogleTest calls TearDown after a failed SetUp too, when there may be no connection.
    if (x_ != nullptr) {
        XCloseDisplay(x_);
    }
}

testing::AssertionResult ProgramOnDisplay::launch(const std::vector<std::string>& args,
                                                  std::chrono::milliseconds patience)
{
    // A copy, so that arguments of one launch do not carry over to the next. They follow those of
    // the base options.
    Program::Options options = baseOptions_;
    options.args.insert(options.args.end(), args.begin(), args.end());
    return launchWith(options, patience);
}

testing::AssertionResult ProgramOnDisplay::launchWith(Program::Options options,
                                                      std::chrono::milliseconds patience)
{
    // A display set by the caller is kept, but the window is still looked for through `x_`, on the
    // private display.
    if (!options.display) {
        options.display = display_->name();
    }
    std::string why;
    // In a second launch this assignment stops the earlier program, after the new one has started
    // and before its window is looked for. If the start fails, the earlier program is stopped as
    // well.
    program_ = Program::start(programPath_, options, why);
    if (!program_) {
        return testing::AssertionFailure() << why;
    }
    // `patience` applies to each of the two waits in turn, so a launch with 60 s can take about
    // 120 s before it fails.
    const WindowWait found = waitForWindowOrEnd(x_, mainWindowTitle, *program_, patience);
    window_ = found.window;
    if (window_ == 0) {
        if (!found.programEnded) {
            return testing::AssertionFailure() << "no window titled \"" << mainWindowTitle
                                               << "\" within " << inSeconds(patience);
        }
        return endedEarly("before its window appeared");
    }
    focusWindow(x_, window_);
    surface_ = drawingSurface(x_, window_);
    // The window is mapped before its first frame is drawn: wait for a picture, or the end.
    pictureWait_ = waitForPicture(
        x_, surface_, *program_, [](const Image&, int angle) { return angle >= 0; }, patience);
    if (pictureWait_.end == PictureWait::End::ProgramEnded) {
        return endedEarly("before its first frame");
    }
    // Here AnglelessRun or Deadline is left. FullTurn cannot occur, since any picture with an
    // angle satisfies this wait, and six without one end it long before 361.
    if (pictureWait_.end != PictureWait::End::Seen) {
        return noTriangle(pictureWait_.last) << whyItEnded(pictureWait_, patience);
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult ProgramOnDisplay::endedEarly(const std::string& when)
{
    // The callers come here after running() has seen the end, so the status is already recorded
    // and no waiting is needed. It is the process's own status, not the one programStatus gives.
    const auto ended = program_->waitForExit(0ms);
    return testing::AssertionFailure()
           << "the program ended " << when << ": " << (ended ? describe(*ended) : "still running")
           << "; stdout \"" << program_->stdoutText() << "\"; stderr \"" << program_->stderrText()
           << "\"";
}

int ProgramOnDisplay::shownAngle(Image* shot)
{
    XSync(x_, False);
    const Image image = captureWindow(x_, surface_);
    // The caller's picture and the returned angle come from the same capture, so a failure can
    // save the very picture that was judged.
    if (shot != nullptr) {
        *shot = image;
    }
    return findAngle(image);
}

testing::AssertionResult ProgramOnDisplay::stillTurning(std::chrono::milliseconds patience)
{
    if (!program_->running()) {
        return testing::AssertionFailure() << "the program has ended";
    }
    Image shot;
    const int first = shownAngle(&shot);
    int now = first;
    // Without an angle at the start there is nothing to compare, so the wait is skipped and `now`
    // stays -1 for the check below. Otherwise any other value ends the wait: 40 then 41 passes, 40
    // then -1 fails as no triangle.
    const bool changed = first >= 0 && waitUntil(
                                           [&] {
                                               now = shownAngle(&shot);
                                               return now != first || !program_->running();
                                           },
                                           patience);
    // Checked before the picture, because the program's end also ends the wait above and would
    // otherwise be reported as a missing triangle or a change of angle.
    if (!program_->running()) {
        return endedEarly("while it should have been turning");
    }
    if (now < 0) {
        return noTriangle(shot);
    }
    if (!changed) {
        return testing::AssertionFailure()
               << "the window showed " << first << " degrees for " << inSeconds(patience);
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult ProgramOnDisplay::showsPictureAt(int width, int height,
                                                          std::chrono::milliseconds patience)
{
    pictureWait_ = waitForPicture(
        x_, surface_, *program_,
        [&](const Image& shot, int angle) {
            return shot.width == width && shot.height == height && angle >= 0;
        },
        patience);
    if (pictureWait_.end == PictureWait::End::ProgramEnded) {
        return endedEarly("while it should have been showing its picture");
    }
    // Unlike in launch, FullTurn is possible here: a program that keeps turning at the old size
    // shows pictures that have an angle but are not wanted.
    if (pictureWait_.end != PictureWait::End::Seen) {
        return noTriangle(pictureWait_.last)
               << whyItEnded(pictureWait_, patience) << " at " << width << "x" << height;
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult ProgramOnDisplay::noTriangle(const Image& shot)
{
    const std::string path = artefactPath("unexpected.ppm");
    writePpm(shot, path);
    // Callers append to this result, which is why it ends with the path and no full stop: "saved
    // as P after 6 different pictures in a row ...".
    return testing::AssertionFailure()
           << "a screenshot (" << shot.width << "x" << shot.height
           << ") shows no triangle at any angle (" << whyNoAngle(shot) << "); saved as " << path;
}

testing::AssertionResult ProgramOnDisplay::hasTheFramebuffer()
{
    const Framebuffer fb = framebufferOf(x_, surface_);
    if (!fb.glx) {
        return testing::AssertionFailure() << "the window's visual does not support OpenGL";
    }
    // The weakest channel decides: 8, 8 and 5 bits give 5, which is too few.
    const int bits = std::min({fb.redBits, fb.greenBits, fb.blueBits});
    if (!fb.rgba || !fb.doubleBuffered || fb.depthBits <= 0 || bits < 8) {
        return testing::AssertionFailure()
               << "the window's framebuffer is " << (fb.rgba ? "RGBA" : "colour-index") << ", "
               << (fb.doubleBuffered ? "double" : "single") << "-buffered, with " << fb.depthBits
               << " depth bits and " << bits << " bits in its smallest colour channel";
    }
    return testing::AssertionSuccess();
}

std::optional<ExitStatus> ProgramOnDisplay::endWithin(std::chrono::milliseconds patience)
{
    const auto status = program_->waitForExit(patience);
    // An empty result means still running, so there is no status for programStatus to translate.
    if (!status) {
        return status;
    }
    return programStatus(*status);
}

testing::AssertionResult ProgramOnDisplay::refusedWithAMessage(std::chrono::milliseconds patience)
{
    const auto status = endWithin(patience);
    if (!status) {
        return testing::AssertionFailure() << "still running after " << inSeconds(patience);
    }
    // A normal exit with a non-zero code is required; a process that ended in another way does not
    // count as a refusal.
    if (!status->exited || status->code == 0) {
        return testing::AssertionFailure() << describe(*status) << " without opening a window";
    }
    // Read only after the program has ended, so a message written just before its exit is not
    // missed.
    if (program_->stderrText().empty()) {
        return testing::AssertionFailure() << "refused without a message";
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult ProgramOnDisplay::endedSilentlyWithZero(std::chrono::milliseconds patience)
{
    const auto status = endWithin(patience);
    if (!status) {
        return testing::AssertionFailure() << "still running after " << inSeconds(patience);
    }
    if (!status->exited || status->code != 0) {
        return testing::AssertionFailure() << describe(*status);
    }
    const std::string out = programStdout();
    // Keeps the lines that match none of the patterns; with no patterns that is every line.
    // regex_match needs the whole line: "warn.*" drops "warn: x" but not "a warn: x". An unmatched
    // blank line is kept as a newline and so counts as output. Nothing is tolerated on stdout.
    const std::string err = linesWhere(program_->stderrText(), [&](const std::string& line) {
        return std::none_of(
            toleratedStderrLines_.begin(), toleratedStderrLines_.end(),
            [&](const std::string& re) { return std::regex_match(line, std::regex(re)); });
    });
    if (!out.empty() || !err.empty()) {
        return testing::AssertionFailure()
               << "printed: stdout \"" << out << "\", stderr \"" << err << "\"";
    }
    return testing::AssertionSuccess();
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> lines;
    std::string line;
    // A final newline adds no line: "a\nb" and "a\nb\n" both give two, and empty text gives none.
    // A blank line in the middle is kept as an empty string.
    while (std::getline(stream, line)) {
        lines.push_back(line);
    }
    return lines;
}

std::string linesWhere(const std::string& text, const std::function<bool(const std::string&)>& keep)
{
    std::string kept;
    for (const std::string& line : linesOf(text)) {
        if (keep(line)) {
            // The newline is added even if the text's last line had none, so "a\nb" with only b
            // kept gives "b\n".
            kept += line + "\n";
        }
    }
    return kept;
}
