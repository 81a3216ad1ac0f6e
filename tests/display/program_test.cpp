// The built program as a user meets it: started as its own process on a private virtual
// display and driven only from outside, through key presses, window-system requests, window
// queries and screenshots.
#include "harness/program_on_display.h"

#include "harness/artefacts.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The Linux build, started directly.
class NativeProgram : public ProgramOnDisplay {
protected:
    NativeProgram() { programPath_ = SPINNING_TRIANGLE_PATH; }
};

// ---- Normal use ------------------------------------------------------------------------------

TEST_F(NativeProgram, OpensOneWindowOfTheRightTitleSizeAndPlaceAndPrintsNothing)
{
    ASSERT_TRUE(launch());
    // Frames later there is still just the one window.
    ASSERT_TRUE(stillTurning());
    EXPECT_EQ(topLevelWindows(x_).size(), 1U);
    // The title the program must show, as the window system has it.
    EXPECT_EQ(windowTitle(x_, window_), "OpenGL glut Sample");
    const Geometry g = windowGeometry(x_, window_);
    EXPECT_EQ(g.x, 100);
    EXPECT_EQ(g.y, 100);
    EXPECT_EQ(g.width, 256);
    EXPECT_EQ(g.height, 256);
    EXPECT_TRUE(program_->running());
    EXPECT_EQ(program_->stdoutText(), "");
    EXPECT_EQ(program_->stderrText(), "");
    pressEscape();
    EXPECT_TRUE(endedSilentlyWithZero());
}

TEST_F(NativeProgram, WindowIsDoubleBufferedRgbaWithADepthBuffer)
{
    ASSERT_TRUE(launch());
    EXPECT_TRUE(hasTheFramebuffer());
    pressEscape();
    EXPECT_TRUE(endedSilentlyWithZero());
}

TEST_F(NativeProgram, TriangleTurns)
{
    ASSERT_TRUE(launch());
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(stillTurning());
    }
}

struct EscapeCase {
    const char* name;
    int pointerX; // screen position of the pointer when the key goes down
    int pointerY;
    std::vector<unsigned long> modifiers;
    unsigned long key;
};

void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.name; }

class EscapeEnds : public NativeProgram, public testing::WithParamInterface<EscapeCase> {};

TEST_P(EscapeEnds, WithStatusZeroAtOnce)
{
    const EscapeCase& c = GetParam();
    ASSERT_TRUE(launch());
    movePointer(x_, c.pointerX, c.pointerY);
    ASSERT_TRUE(stillTurning());
    pressKey(x_, c.key, c.modifiers);
    EXPECT_TRUE(endedSilentlyWithZero());
}

INSTANTIATE_TEST_SUITE_P(
    NativeProgram, EscapeEnds,
    testing::Values(EscapeCase{"pointerInside", 228, 228, {}, XK_Escape},
                    EscapeCase{"pointerOnCorner", 100, 100, {}, XK_Escape},
                    EscapeCase{"pointerOutside", 10, 700, {}, XK_Escape},
                    EscapeCase{"withShift", 228, 228, {XK_Shift_L}, XK_Escape},
                    EscapeCase{"controlBracket", 228, 228, {XK_Control_L}, XK_bracketleft},
                    EscapeCase{"controlBracketOutside", 900, 10, {XK_Control_L}, XK_bracketleft}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST_F(NativeProgram, EveryOtherKeyIsIgnored)
{
    // A character beyond ASCII, which the server's keymap does not have: bind it first, as a
    // desktop's input method would, before the program reads the keymap.
    ASSERT_TRUE(addKeysym(x_, XK_eacute));
    ASSERT_TRUE(launch());

    struct Stroke {
        unsigned long key;
        std::vector<unsigned long> modifiers;
    };
    const std::vector<Stroke> presses = {{XK_a, {}},
                                         {XK_z, {}},
                                         {XK_a, {XK_Shift_L}},
                                         {XK_q, {XK_Shift_L}},
                                         {XK_0, {}},
                                         {XK_7, {}},
                                         {XK_space, {}},
                                         {XK_Return, {}},
                                         {XK_Tab, {}},
                                         {XK_BackSpace, {}},
                                         {XK_Delete, {}},
                                         {XK_Left, {}},
                                         {XK_Right, {}},
                                         {XK_Up, {}},
                                         {XK_Down, {}},
                                         {XK_F1, {}},
                                         {XK_F4, {}},
                                         {XK_F12, {}},
                                         {XK_Shift_L, {}},
                                         {XK_Control_L, {}},
                                         {XK_Alt_L, {}},
                                         {XK_eacute, {}},
                                         {XK_c, {XK_Control_L}},
                                         {XK_bracketright, {XK_Control_L}},
                                         {XK_F4, {XK_Alt_L}}};
    for (const Stroke& p : presses) {
        pressKey(x_, p.key, p.modifiers);
        ASSERT_TRUE(stillTurning()) << "after " << XKeysymToString(p.key);
    }
    EXPECT_EQ(program_->stdoutText(), "");
    EXPECT_EQ(program_->stderrText(), "");
    // The same way of pressing keys does reach the program.
    pressEscape();
    EXPECT_TRUE(endedSilentlyWithZero());
}

TEST_F(NativeProgram, DisplayOptionChoosesTheDisplay)
{
    std::string why;
    const auto other = VirtualDisplay::start(why);
    ASSERT_NE(other, nullptr) << why;
    Display* otherX = connectToDisplay(other->name());
    ASSERT_NE(otherX, nullptr);

    // DISPLAY names the other server; -display names ours.
    Program::Options options;
    options.args = {"-display", display_->name()};
    options.display = other->name();
    ASSERT_TRUE(launchWith(options));
    EXPECT_TRUE(stillTurning());
    EXPECT_TRUE(topLevelWindows(otherX).empty());
    XCloseDisplay(otherX);
    pressEscape();
    EXPECT_TRUE(endedSilentlyWithZero());
}

// A command line for the program, with a name for the test.
struct ArgumentsCase {
    const char* name;
    std::vector<std::string> args;
};

void PrintTo(const ArgumentsCase& c, std::ostream* out) { *out << c.name; }

std::string caseName(const testing::TestParamInfo<ArgumentsCase>& info) { return info.param.name; }

class ArgumentsChangeNothing : public NativeProgram,
                               public testing::WithParamInterface<ArgumentsCase> {};

TEST_P(ArgumentsChangeNothing, SameWindowSamePicture)
{
    ASSERT_TRUE(launch(GetParam().args));
    const Geometry g = windowGeometry(x_, window_);
    EXPECT_EQ(g.x, 100);
    EXPECT_EQ(g.y, 100);
    EXPECT_EQ(g.width, 256);
    EXPECT_EQ(g.height, 256);
    EXPECT_TRUE(stillTurning());
    pressEscape();
    EXPECT_TRUE(endedSilentlyWithZero());
}

INSTANTIATE_TEST_SUITE_P(
    NativeProgram, ArgumentsChangeNothing,
    testing::Values(ArgumentsCase{"geometry", {"-geometry", "50x60+7+9"}},
                    ArgumentsCase{"geometrySizeOnly", {"-geometry", "640x480"}},
                    ArgumentsCase{"unknownOptions", {"--fast", "-x", "12", "hello", "-"}},
                    ArgumentsCase{"unknownBeforeGeometry",
                                  {"foo", "-geometry", "10x10+0+0", "bar"}}),
    caseName);

TEST_F(NativeProgram, CloseRequestEndsWithStatusZero)
{
    ASSERT_TRUE(launch());
    ASSERT_TRUE(stillTurning());
    requestClose(x_, window_);
    EXPECT_TRUE(endedSilentlyWithZero());
}

TEST_F(NativeProgram, ResizedWindowKeepsDrawingStretched)
{
    ASSERT_TRUE(launch());
    const Geometry sizes[] = {{0, 0, 400, 200}, {0, 0, 120, 300}, {0, 0, 256, 256}};
    for (const Geometry& size : sizes) {
        XResizeWindow(x_, window_, static_cast<unsigned>(size.width),
                      static_cast<unsigned>(size.height));
        XSync(x_, False);
        // Once the program has caught up with the new size, every later frame must fit it.
        ASSERT_TRUE(showsPictureAt(size.width, size.height));
        EXPECT_TRUE(stillTurning()) << "at " << size.width << "x" << size.height;
    }
    pressEscape();
    EXPECT_TRUE(endedSilentlyWithZero());
}

// ---- Abuse -----------------------------------------------------------------------------------

TEST_F(NativeProgram, KeyFloodLeavesItRunning)
{
    ASSERT_TRUE(launch());
    const unsigned long keys[] = {XK_a, XK_s, XK_d, XK_f, XK_j, XK_k, XK_l, XK_space, XK_1};
    for (int i = 0; i < 5000; ++i) {
        pressKey(x_, keys[i % std::size(keys)]);
    }
    XSync(x_, False);
    EXPECT_TRUE(stillTurning());
    pressEscape();
    EXPECT_TRUE(endedSilentlyWithZero());
}

TEST_F(NativeProgram, ResizeStormLeavesItRunning)
{
    ASSERT_TRUE(launch());
    for (int i = 0; i < 300; ++i) {
        const unsigned width = i % 10 == 0 ? 1U : 1U + static_cast<unsigned>((i * 37) % 600);
        const unsigned height = i % 10 == 0 ? 1U : 1U + static_cast<unsigned>((i * 53) % 400);
        XResizeWindow(x_, window_, width, height);
        if (i % 20 == 0) {
            XSync(x_, False);
        }
    }
    XResizeWindow(x_, window_, 300, 150);
    XSync(x_, False);
    ASSERT_TRUE(showsPictureAt(300, 150));
    EXPECT_TRUE(stillTurning());
    pressEscape();
    EXPECT_TRUE(endedSilentlyWithZero());
}

class MalformedArguments : public NativeProgram,
                           public testing::WithParamInterface<ArgumentsCase> {};

// GLUT either refuses the arguments with its own message and a non-zero status, or ignores
// them and the program runs as usual. Either way nothing crashes.
TEST_P(MalformedArguments, AreRejectedOrIgnoredNeverACrash)
{
    const testing::AssertionResult launched = launch(GetParam().args);
    if (!launched) {
        ASSERT_NE(program_, nullptr);
        // A program that still runs was not refused: its window is wrong, and says why.
        ASSERT_FALSE(program_->running()) << launched.message();
        EXPECT_TRUE(refusedWithAMessage());
        return;
    }
    EXPECT_TRUE(stillTurning());
    pressEscape();
    EXPECT_TRUE(endedSilentlyWithZero());
}

std::vector<std::string> manyArguments()
{
    constexpr int count = 20000;
    std::vector<std::string> args;
    args.reserve(count);
    for (int i = 0; i < count; ++i) {
        args.push_back("argument" + std::to_string(i));
    }
    return args;
}

INSTANTIATE_TEST_SUITE_P(
    NativeProgram, MalformedArguments,
    testing::Values(ArgumentsCase{"displayWithoutName", {"-display"}},
                    ArgumentsCase{"geometryWithoutValue", {"-geometry"}},
                    ArgumentsCase{"geometryGarbage", {"-geometry", "+-x%s%n"}},
                    ArgumentsCase{"geometryHuge", {"-geometry", "99999999999x99999999999+-9+-9"}},
                    ArgumentsCase{"displayNoSuchServer", {"-display", ":31999"}},
                    ArgumentsCase{"displayLongName", {"-display", std::string(100000, 'x')}},
                    ArgumentsCase{"veryLongArgument", {std::string(120000, 'a')}},
                    ArgumentsCase{"veryManyArguments", manyArguments()},
                    ArgumentsCase{"formatDirectives", {"%s%s%s%n", "-%d", "-display%n"}}),
    caseName);

TEST_F(NativeProgram, EndsWithAnErrorWhenTheDisplayGoesAway)
{
    ASSERT_TRUE(launch());
    ASSERT_TRUE(stillTurning());
    XCloseDisplay(x_);
    x_ = nullptr;
    display_->kill();
    const auto status = program_->waitForExit(5s);
    if (!status) {
        FAIL() << "still running 5 s after its display went away";
    }
    EXPECT_TRUE(status->exited) << describe(*status);
    EXPECT_NE(status->code, 0);
}

#ifdef VALGRIND_SUPPRESSIONS
// Memory errors and definite leaks in our code, over a run of frames ended by Escape. The GL
// driver's and the X libraries' own allocations are suppressed by library.
TEST_F(NativeProgram, NoMemoryErrorsUnderValgrind)
{
    const std::string log = artefactPath("valgrind.log");
    Program::Options options;
    options.wrapper = {"valgrind",
                       "--tool=memcheck",
                       "--error-exitcode=99",
                       "--leak-check=full",
                       "--errors-for-leak-kinds=definite",
                       "--show-leak-kinds=definite",
                       "--num-callers=40",
                       "--keep-debuginfo=yes",
                       "--suppressions=" + std::string(VALGRIND_SUPPRESSIONS),
                       "--log-file=" + log};
    // What valgrind said, for a failure: it writes to its log, not to stderr.
    auto report = [&] {
        std::ifstream in(log);
        return "the log is " + log + ":\n" +
               std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    ASSERT_TRUE(launchWith(options, 120s)) << report();
    // A few frames, each slow under valgrind.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(stillTurning(60s)) << report();
    }
    pressEscape();
    const auto status = program_->waitForExit(60s);
    if (!status) {
        FAIL() << "valgrind run did not end";
    }
    EXPECT_TRUE(status->exited && status->code == 0) << describe(*status) << "; " << report();
    if (!HasFailure()) {
        std::remove(log.c_str());
    }
}
#endif

} // namespace
