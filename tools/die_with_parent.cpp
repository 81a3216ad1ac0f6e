// Runs a command that must not outlive the test process that started it. It asks the kernel to
// kill it when that process ends, however it ends (Ctrl+C, a crash, a CTest timeout), makes
// sure the starter had not already ended before the request took effect, then becomes the
// command. Usage: die-with-parent STARTER_PID COMMAND [ARGUMENT...]
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int starterGone = 125;
constexpr int cannotRun = 127;

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: die-with-parent STARTER_PID COMMAND [ARGUMENT...]\n");
        return 2;
    }
    const long starter = std::strtol(argv[1], nullptr, 10);
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
        std::perror("die-with-parent: prctl");
        return cannotRun;
    }
    // Had the starter died before the request, nobody would send the signal: we would have been
    // handed to another parent already.
    if (getppid() != starter) {
        return starterGone;
    }
    execvp(argv[2], argv + 2);
    std::fprintf(stderr, "cannot run %s: %s\n", argv[2], std::strerror(errno));
    return cannotRun;
}
