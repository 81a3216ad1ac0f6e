// The Windows build, run under wine on a private virtual display and driven from outside like
// the Linux build: its window, its picture, the keyboard and a close request.
#include "harness/program_on_display.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace {

class WindowsProgram : public ProgramOnDisplay {
protected:
    // How the batch file reports the program's exit status: a line of its own on stdout.
    static constexpr std::string_view statusLinePrefix = "spinning-triangle exit status: ";
    static bool isStatusLine(const std::string& line)
    {
        return line.rfind(statusLinePrefix, 0) == 0;
    }

    WindowsProgram()
    {
        // Through a batch file that runs the program and then prints its exit status: wine's
        // server kills a process that takes more than half a second to go once its program has
        // ended (SIGKILL), which a loaded machine shows, and its status with it.
        programPath_ = "wine";
        baseOptions_.args = {"cmd", "/c", WINDOWS_LAUNCHER_PATH};
        baseOptions_.environment = {"WINEPREFIX=" WINE_PREFIX, "WINEDEBUG=-all",
                                    "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d"};
        // Wine runs without TMPDIR, as everywhere in the tests (scripts/lib/stop-wine-prefix says
        // why); the test itself keeps it, and the program's output files are made there.
        baseOptions_.unset = {"TMPDIR"};
        // freeglut for Windows takes the X display name in DISPLAY for a display device, cannot
        // open it, and says so at every start.
        toleratedStderrLines_ = {
            R"(freeglut \(.*spinning-triangle\.exe\): fgPlatformInitialize: CreateDC failed, Screen size info may be incorrect\r?)",
            R"(This is quite likely caused by a bad '-display' parameter\r?)",
        };
    }

    // The batch file's status line stands for the program's status, however wine's own process
    // ended, and is no output of the program's.
    ExitStatus programStatus(const ExitStatus& process) const override
    {
        for (const std::string& line : linesOf(program_->stdoutText())) {
            if (isStatusLine(line)) {
                return ExitStatus{true, std::atoi(line.c_str() + statusLinePrefix.size()), 0};
            }
        }
        return process;
    }

    std::string programStdout() const override
    {
        return linesWhere(program_->stdoutText(),
                          [](const std::string& line) { return !isStatusLine(line); });
    }

    void TearDown() override
    {
        ProgramOnDisplay::TearDown();
        // Stop what wine left running in the prefix (its desktop process), and wait until its
        // server is gone: a server still on its way out would take the next test's program
        // with it (SIGKILL), which a loaded machine shows.
        std::system("unset TMPDIR; export WINEPREFIX=" WINE_PREFIX ";"
                    " timeout 20 wineserver -k >/dev/null 2>&1;"
                    " timeout 60 wineserver -w >/dev/null 2>&1");
    }
};

TEST_F(WindowsProgram, OpensItsWindowWithItsTitleAndA256By256ClientArea)
{
    ASSERT_TRUE(launch());
    EXPECT_EQ(windowTitle(x_, window_), "OpenGL glut Sample");
    const Geometry client = windowGeometry(x_, surface_);
    EXPECT_EQ(client.width, 256);
    EXPECT_EQ(client.height, 256);
}

// Wine gives the OpenGL part of the window an X window of its own, with the visual of the
// pixel format that freeglut chose: the same check as on Linux.
TEST_F(WindowsProgram, WindowIsDoubleBufferedRgbaWithADepthBuffer)
{
    ASSERT_TRUE(launch());
    EXPECT_TRUE(hasTheFramebuffer());
}

TEST_F(WindowsProgram, DrawsTheTurningTriangle)
{
    ASSERT_TRUE(launch());
    EXPECT_TRUE(stillTurning());
}

TEST_F(WindowsProgram, IgnoresAnOrdinaryKeyAndEndsWithZeroOnEscape)
{
    ASSERT_TRUE(launch());
    pressKey(x_, XK_a);
    pressKey(x_, XK_space);
    XSync(x_, False);
    EXPECT_TRUE(stillTurning());
    pressEscape();
    EXPECT_TRUE(endedSilentlyWithZero());
}

// The command line reaches freeglut through __argc and __argv, as on Linux: a -display without a
// name is refused as the Linux build refuses it, and one with a name is taken out of the command
// line like any GLUT option, and the program runs on.
TEST_F(WindowsProgram, RefusesADisplayOptionWithoutAName)
{
    EXPECT_FALSE(launch({"-display"}));
    EXPECT_TRUE(refusedWithAMessage());
}

TEST_F(WindowsProgram, TakesADisplayOptionWithANameAndRunsOn)
{
    ASSERT_TRUE(launch({"-display", "no-such-device"}));
    EXPECT_TRUE(stillTurning());
    pressEscape();
    EXPECT_TRUE(endedSilentlyWithZero());
}

TEST_F(WindowsProgram, CloseRequestEndsWithZero)
{
    ASSERT_TRUE(launch());
    ASSERT_TRUE(stillTurning());
    requestClose(x_, window_);
    EXPECT_TRUE(endedSilentlyWithZero());
}

// The program's output files are the test's, though wine runs without TMPDIR: made in the test's
// TMPDIR (or /tmp where it has none) and without a name there, so that nothing of them stays in
// /tmp however the test ends. Seen from outside, in /proc: the standard output and error of every
// process of the Windows program.
TEST_F(WindowsProgram, WritesItsOutputToNamelessFilesInTheTestsTmpdir)
{
    ASSERT_TRUE(launch());
    namespace fs = std::filesystem;
    const char* tmpdir = std::getenv("TMPDIR");
    const fs::path folder = fs::canonical(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp");
    const std::string deleted = " (deleted)";
    int processes = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        // The program's processes in this test's prefix: another build's wine tests may run too.
        std::ifstream cmdline(entry.path() / "cmdline");
        const std::string words{std::istreambuf_iterator<char>(cmdline), {}};
        std::ifstream environ(entry.path() / "environ");
        const std::string variables{std::istreambuf_iterator<char>(environ), {}};
        if (words.find("spinning-triangle.exe") == std::string::npos ||
            words.find("run-and-report") != std::string::npos ||
            variables.find(std::string("WINEPREFIX=" WINE_PREFIX) + '\0') == std::string::npos) {
            continue;
        }
        ++processes;
        for (const char* fd : {"1", "2"}) {
            std::error_code error;
            const std::string target = fs::read_symlink(entry.path() / "fd" / fd, error).string();
            const bool nameless =
                target.size() > deleted.size() &&
                target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0;
            EXPECT_TRUE(nameless && fs::path(target).parent_path() == folder)
                << entry.path().filename().string() << "'s descriptor " << fd << " is "
                << (error ? error.message() : target) << ", not a file without a name in "
                << folder.string();
        }
    }
    EXPECT_GT(processes, 0) << "no process of spinning-triangle.exe";
    pressEscape();
    EXPECT_TRUE(endedSilentlyWithZero());
}

// The batch file's status line, with stand-ins for wine that print it as the batch file does.
class StatusLine : public WindowsProgram {
protected:
    StatusLine() { programPath_ = "/bin/sh"; }
};

TEST_F(StatusLine, StandsForTheProgramsStatusAndIsNoOutputOfItsOwn)
{
    for (const auto& [script, silentZero] :
         {std::pair{"echo 'spinning-triangle exit status: 0'; kill -KILL $$", true},
          std::pair{"echo 'spinning-triangle exit status: 3'; exit 0", false},
          std::pair{"echo a line; echo 'spinning-triangle exit status: 0'", false}}) {
        Program::Options options;
        options.args = {"-c", script};
        std::string why;
        program_ = Program::start(programPath_, options, why);
        ASSERT_NE(program_, nullptr) << why;
        EXPECT_EQ(bool(endedSilentlyWithZero()), silentZero) << script;
    }
}

} // namespace
