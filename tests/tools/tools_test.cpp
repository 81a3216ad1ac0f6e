// The tools' promises, as the scripts and the tests rely on them, each shown with stand-in
// programs (small shell commands) in place of the real one: what on-virtual-display passes on
// when the program it shows ends early, by itself or by a signal, and in which words; what
// judge-picture accepts and rejects; and the harness's own verdicts, each of which must reject
// the stand-in that breaks it as surely as it accepts the one that keeps it. Each stand-in is
// checked to do its one thing (its status and output; the slow start's frames held back), so
// that one that no longer does fails its test instead of passing it untested.
#include "harness/program_on_display.h"

#include "harness/artefacts.h"
#include "harness/image.h"
#include "harness/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct Ran {
    ExitStatus status;
    std::string out;
    std::string err;
};

// Runs a tool to its end, with its output kept.
Ran run(const std::string& path, const std::vector<std::string>& args)
{
    Program::Options options;
    options.args = args;
    std::string why;
    const std::unique_ptr<Program> tool = Program::start(path, options, why);
    if (!tool) {
        ADD_FAILURE() << path << " did not start: " << why;
        return {};
    }
    const auto status = tool->waitForExit(120s);
    if (!status) {
        ADD_FAILURE() << path << " did not end within " << inSeconds(120s);
        return {};
    }
    return {*status, tool->stdoutText(), tool->stderrText()};
}

// ---- on-virtual-display --------------------------------------------------------------------

struct EarlyEnd {
    const char* name;
    const char* script; // what the stand-in does, instead of opening a window
    int status;         // what on-virtual-display must exit with
    const char* words;  // what it must say on its error output
};

void PrintTo(const EarlyEnd& c, std::ostream* out) { *out << c.name; }

class PassesOn : public testing::TestWithParam<EarlyEnd> {};

// A program that ends before its window is reported at once, with its own status (a clean exit
// of 0 is no success: the window never came), what it said, and how it ended. A wait for the
// window that its deadline ends says "no window ... within 60 s" instead, whatever the program
// did meanwhile, so these words show that the wait saw the end.
TEST_P(PassesOn, AProgramThatEndsBeforeItsWindow)
{
    const EarlyEnd& c = GetParam();
    const Ran ran =
        run(ON_VIRTUAL_DISPLAY_PATH, {"--seconds", "1", "--", "/bin/sh", "-c", c.script});
    EXPECT_EQ(shellStatus(ran.status), c.status) << ran.err;
    EXPECT_NE(ran.err.find(c.words), std::string::npos) << ran.err;
}

INSTANTIATE_TEST_SUITE_P(
    OnVirtualDisplay, PassesOn,
    testing::Values(
        EarlyEnd{"ExitZero", "exit 0", 1, "ended before its window appeared (exit status 0)"},
        EarlyEnd{"ExitThree", "exit 3", 3, "ended before its window appeared (exit status 3)"},
        EarlyEnd{"Crash", "kill -SEGV $$", 128 + 11,
                 "ended before its window appeared (killed by signal Segmentation fault)"},
        EarlyEnd{"ItsOwnWords", "echo 'stand-in: no display for me' >&2; exit 3", 3,
                 "stand-in: no display for me"}),
    [](const testing::TestParamInfo<EarlyEnd>& info) { return std::string(info.param.name); });

// --run passes the command's own status and output on.
TEST(OnVirtualDisplay, RunPassesTheCommandsStatusOn)
{
    const Ran ran = run(ON_VIRTUAL_DISPLAY_PATH,
                        {"--run", "--", "/bin/sh", "-c", "echo \"on $DISPLAY\"; exit 5"});
    EXPECT_EQ(shellStatus(ran.status), 5);
    EXPECT_EQ(ran.out.rfind("on :", 0), 0U) << ran.out;
}

// The real program: its window is kept as a picture that judge-picture accepts, and Escape ends
// it with its status, 0.
TEST(OnVirtualDisplay, KeepsThePicturesOfTheRealProgramAndEndsItWithEscape)
{
    const std::string shot = artefactPath("png");
    std::remove(shot.c_str());
    const Ran shown = run(ON_VIRTUAL_DISPLAY_PATH,
                          {"--seconds", "0.5", "--shot", shot, "--", SPINNING_TRIANGLE_PATH});
    ASSERT_EQ(shellStatus(shown.status), 0) << shown.err;
    const Ran judged = run(JUDGE_PICTURE_PATH, {shot});
    EXPECT_EQ(shellStatus(judged.status), 0) << judged.out << judged.err;
}

// ---- judge-picture -------------------------------------------------------------------------

struct Judged {
    const char* name;
    const char* file; // what the case writes, by its extension
    bool picture;     // a black picture; otherwise text that is no picture
    int status;
    const char* says;
};

void PrintTo(const Judged& c, std::ostream* out) { *out << c.name; }

class Rejects : public testing::TestWithParam<Judged> {};

TEST_P(Rejects, WhatShowsNoTriangle)
{
    const Judged& c = GetParam();
    const std::string file = artefactPath(c.file);
    if (!c.picture) {
        std::ofstream(file) << "not a picture\n";
    } else {
        Image black;
        black.width = black.height = 256;
        black.pixels.assign(std::size_t{256} * 256, Rgb{0, 0, 0});
        ASSERT_TRUE(writeImage(black, file));
    }
    const Ran ran = run(JUDGE_PICTURE_PATH, {file});
    EXPECT_EQ(shellStatus(ran.status), c.status);
    EXPECT_NE((ran.out + ran.err).find(c.says), std::string::npos) << ran.out << ran.err;
}

INSTANTIATE_TEST_SUITE_P(
    JudgePicture, Rejects,
    testing::Values(Judged{"BlackPng", "png", true, 1, "none"},
                    Judged{"BlackPpm", "ppm", true, 1, "none"},
                    Judged{"TextAsPng", "png", false, 2, "is not a binary PPM or"},
                    Judged{"TextAsPpm", "ppm", false, 2, "is not a binary PPM or"}),
    [](const testing::TestParamInfo<Judged>& info) { return std::string(info.param.name); });

// ---- The harness's verdicts ----------------------------------------------------------------

// Each stand-in does one thing, which the case says (its status as a shell reports it, and all it
// prints on each stream) and the test checks of it, apart from the verdicts: a stand-in that no
// longer does its thing fails here, rather than passing a verdict it no longer tests.
struct Verdict {
    const char* name;
    const char* script; // the stand-in
    int status;         // the stand-in's status, as a shell reports it
    const char* out;    // all it prints on stdout
    const char* err;    // all it prints on stderr
    bool silent;        // what endedSilentlyWithZero must say of it
    bool refused;       // what refusedWithAMessage must say of it
};

void PrintTo(const Verdict& c, std::ostream* out) { *out << c.name; }

class Verdicts : public ProgramOnDisplay, public testing::WithParamInterface<Verdict> {
protected:
    Verdicts() { programPath_ = "/bin/sh"; }
};

TEST_P(Verdicts, TellAStandInThatKeepsThePromiseFromOneThatBreaksIt)
{
    const Verdict& c = GetParam();
    for (const bool silence : {true, false}) {
        Program::Options options;
        options.args = {"-c", c.script};
        std::string why;
        program_ = Program::start(programPath_, options, why);
        ASSERT_NE(program_, nullptr) << why;
        if (silence) {
            EXPECT_EQ(bool(endedSilentlyWithZero()), c.silent) << "the silence check";
        } else {
            EXPECT_EQ(bool(refusedWithAMessage()), c.refused) << "the refusal check";
        }
        const auto status = program_->waitForExit(60s);
        if (!status) {
            FAIL() << "the stand-in did not end";
        }
        EXPECT_EQ(shellStatus(*status), c.status) << "the stand-in's own status";
        EXPECT_EQ(program_->stdoutText(), c.out) << "the stand-in's own stdout";
        EXPECT_EQ(program_->stderrText(), c.err) << "the stand-in's own stderr";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Harness, Verdicts,
    testing::Values(
        Verdict{"SilentZero", "exit 0", 0, "", "", true, false},
        Verdict{"ZeroWithStderr", "echo a line >&2; exit 0", 0, "", "a line\n", false, false},
        Verdict{"ZeroWithStdout", "echo a line; exit 0", 0, "a line\n", "", false, false},
        Verdict{"ThreeSilently", "exit 3", 3, "", "", false, false},
        Verdict{"ThreeWithAMessage", "echo cannot >&2; exit 3", 3, "", "cannot\n", false, true},
        Verdict{"Crash", "kill -SEGV $$", 128 + 11, "", "", false, false}),
    [](const testing::TestParamInfo<Verdict>& info) { return std::string(info.param.name); });

class HarnessLaunch : public ProgramOnDisplay {
protected:
    HarnessLaunch() { programPath_ = "/bin/sh"; }
};

// A program that is gone is a failure at once, with its status, never a wait for the deadline:
// a wait that its deadline ended says only what never came (the next test), so the status and
// the program's words show that the wait saw the end.
TEST_F(HarnessLaunch, FailsAtOnceForAProgramThatEndsBeforeItsWindow)
{
    const testing::AssertionResult launched = launch({"-c", "echo gone >&2; exit 3"});
    EXPECT_FALSE(launched);
    const std::string message = launched.message();
    EXPECT_NE(message.find("exit status 3"), std::string::npos) << message;
    EXPECT_NE(message.find("gone"), std::string::npos) << message;
}

// A deadline only stops a wait: once it passes, the failure says what never came, and after how
// long, in seconds.
TEST_F(HarnessLaunch, SaysWhatNeverCameWhenItsDeadlinePasses)
{
    const testing::AssertionResult launched = launch({"-c", "exec sleep 60"}, 1500ms);
    EXPECT_FALSE(launched);
    EXPECT_EQ(std::string(launched.message()),
              "no window titled \"OpenGL glut Sample\" within 1.5 s");
}

// Every message that gives a duration gives it in seconds, as a person reads it.
TEST(WaitMessages, GiveDurationsInSeconds)
{
    for (const auto& [duration, text] : {std::pair{std::chrono::milliseconds(23500), "23.5 s"},
                                         std::pair{std::chrono::milliseconds(21940), "21.9 s"},
                                         std::pair{std::chrono::milliseconds(500), "0.5 s"},
                                         std::pair{std::chrono::milliseconds(60000), "60 s"},
                                         std::pair{std::chrono::milliseconds(120000), "120 s"},
                                         std::pair{std::chrono::milliseconds(1234567), "1235 s"}}) {
        EXPECT_EQ(inSeconds(duration), text) << duration.count() << " ms";
    }
}

// A wrong picture is plain after a handful of pictures, not after a full turn of frames: the
// real program with a fault planted in its drawing from outside (WRONG_PICTURE, preloaded) shows
// pictures that match no angle at all, and the wait for its first picture gives up on the sixth
// of them in a row, having looked at those six and no more. Without a fault the same preloaded
// program launches, so the stand-in is only the fault; and so does one whose window shows the
// same empty picture for two seconds, since only a picture that differs from the last one
// counts. How long the wait takes is the benchmark's (scripts/bench), not this test's.
struct PlantedFault {
    const char* name;
    const char* fault; // WRONG_PICTURE's value
    bool wrong;        // the picture is wrong: the launch must fail
};

void PrintTo(const PlantedFault& c, std::ostream* out) { *out << c.name; }

class Waits : public ProgramOnDisplay, public testing::WithParamInterface<PlantedFault> {
protected:
    Waits() { programPath_ = SPINNING_TRIANGLE_PATH; }

    // The real program with the fault preloaded. A sanitizer build's runtime would refuse a
    // library preloaded before it.
    static Program::Options planted(const char* fault)
    {
        Program::Options options;
        options.environment = {std::string("LD_PRELOAD=") + WRONG_PICTURE_PATH,
                               std::string("WRONG_PICTURE=") + fault,
                               "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};
        return options;
    }
};

TEST_P(Waits, CallAWrongPictureWrongOnTheSixthPictureWithoutAnAngle)
{
    const PlantedFault& c = GetParam();
    // The deadline only stops a wait that never ends by itself: in the sanitizer build, beside
    // 45 busy loops, a wrong picture took up to 95 s to be called wrong.
    const testing::AssertionResult launched = launchWith(planted(c.fault), 300s);
    if (!c.wrong) {
        EXPECT_TRUE(launched);
        EXPECT_EQ(describe(pictureWait_.end), describe(PictureWait::End::Seen));
        // The start was slow: the stand-in held frames back before the first it let through.
        const bool heldBack =
            program_->stderrText().find("wrong-picture: late-first-frame held back the first ") !=
            std::string::npos;
        EXPECT_EQ(heldBack, std::string(c.fault) == "late-first-frame") << program_->stderrText();
        return;
    }
    EXPECT_FALSE(launched) << "a wrong picture passed as the triangle";
    EXPECT_EQ(describe(pictureWait_.end), describe(PictureWait::End::AnglelessRun))
        << launched.message();
    EXPECT_EQ(pictureWait_.anglelessInARow, 6) << launched.message();
    EXPECT_EQ(pictureWait_.pictures, 6) << "it looked at more pictures than the six in a row";
    const std::string message = launched.message();
    EXPECT_NE(message.find("after 6 different pictures in a row that show no angle at all"),
              std::string::npos)
        << message;
}

INSTANTIATE_TEST_SUITE_P(Harness, Waits,
                         testing::Values(PlantedFault{"NoFault", "", false},
                                         PlantedFault{"LateFirstFrame", "late-first-frame", false},
                                         PlantedFault{"YellowCorner", "yellow-corner", true},
                                         PlantedFault{"BlueBackground", "blue-background", true}),
                         [](const testing::TestParamInfo<PlantedFault>& info) {
                             return std::string(info.param.name);
                         });

class Harness : public ProgramOnDisplay {
protected:
    Harness() { programPath_ = SPINNING_TRIANGLE_PATH; }
};

// Pictures that each show an angle, but never at the size waited for, end the wait after a full
// turn of them, as a failure: a wait that gave up is never a picture seen. Not in the sanitizer
// build: there each look at a picture (up to 360 angles compared) is about nine times slower, so
// a full turn of them takes minutes, and the wait's logic is the plain build's.
#ifndef SPINNING_TRIANGLE_SANITIZED
TEST_F(Harness, AFullTurnAtAnotherSizeIsNoPicture)
{
    ASSERT_TRUE(launch());
    const testing::AssertionResult shown = showsPictureAt(mainWindowSize + 44, mainWindowSize, 90s);
    EXPECT_FALSE(shown) << "a picture at another size passed";
    EXPECT_EQ(describe(pictureWait_.end), describe(PictureWait::End::FullTurn)) << shown.message();
    EXPECT_EQ(pictureWait_.pictures, 361) << shown.message();
    EXPECT_NE(std::string(shown.message()).find("more than a full turn of frames"),
              std::string::npos)
        << shown.message();
}
#endif

#ifdef FRAME_COUNTER_PATH
// The benchmark's frame counter, preloaded into the real program, takes its first reading of the
// resident memory once the program has drawn for ten seconds (its libraries loaded, its caches
// warm), not at its first frame: a shorter run has none, a longer one has it, and a long run's
// growth is measured from there.
class FrameCounter : public ProgramOnDisplay {
protected:
    FrameCounter() { programPath_ = SPINNING_TRIANGLE_PATH; }

    // Runs the program for `duration` after its first picture, ends it with Escape, and returns
    // the counter's file as "name value" lines.
    std::string runFor(std::chrono::seconds duration)
    {
        const std::string file = artefactPath("counter");
        Program::Options options;
        options.environment = {std::string("LD_PRELOAD=") + FRAME_COUNTER_PATH,
                               "FRAME_COUNTER_OUT=" + file,
                               "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};
        EXPECT_TRUE(launchWith(options));
        const auto until = std::chrono::steady_clock::now() + duration;
        waitUntil([&] { return std::chrono::steady_clock::now() >= until; }, duration + 1s);
        pressEscape();
        EXPECT_TRUE(program_->waitForExit(60s)) << "the program did not end on Escape";
        std::ifstream in(file);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static long long valueOf(const std::string& text, const std::string& name)
    {
        const auto at = text.find(name + " ");
        return at == std::string::npos ? -2 : std::stoll(text.substr(at + name.size() + 1));
    }
};

TEST_F(FrameCounter, TakesItsWarmReadingAfterTenSeconds)
{
    const std::string shortRun = runFor(2s);
    EXPECT_GT(valueOf(shortRun, "swaps"), 0) << shortRun;
    EXPECT_EQ(valueOf(shortRun, "warm_rss_kb"), -1) << "a reading within 2 s:\n" << shortRun;
    const std::string longRun = runFor(12s);
    EXPECT_GT(valueOf(longRun, "warm_rss_kb"), 0) << "no reading in 12 s:\n" << longRun;
}
#endif

} // namespace
