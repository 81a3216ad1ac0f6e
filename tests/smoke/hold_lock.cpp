// A stand-in for another package manager: takes an fcntl write lock on FILE, as apt and dpkg
// lock theirs, says "held" on stdout, keeps the lock for SECONDS and ends, which lets it go.
// Usage: hold-lock FILE SECONDS
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: hold-lock FILE SECONDS\n", stderr);
        return 2;
    }
    const int fd = open(argv[1], O_RDWR | O_CREAT | O_CLOEXEC, 0640);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLK, &lock) != 0) {
        std::perror("the lock is taken already");
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    // Holding the lock for a while is this stand-in's whole job.
    std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[2])));
    std::puts("letting go");
    return 0;
}
