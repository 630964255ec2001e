// A program started with its standard streams closed gets them back before
// it opens anything: the next file it opens (a serial port) can never take
// their numbers.

#include "standardstreams.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a child: closes the streams in mask (bit n: stream n), protects them,
// opens a file and reports through its exit code what it found.
int RunChild(int mask)
{
    const pid_t child = ::fork();
    if (child == 0) {
        for (int fd = 0; fd <= 2; ++fd)
            if (mask & (1 << fd))
                ::close(fd);
        const modcfg::ClosedStandardStreams closed = modcfg::ProtectStandardStreams();
        int failures = 0;
        // It says which ones were closed.
        if (closed.input != bool(mask & 1) || closed.output != bool(mask & 2) ||
            closed.error != bool(mask & 4))
            failures |= 16;
        for (int fd = 0; fd <= 2; ++fd)
            if (::fcntl(fd, F_GETFD) == -1)
                failures |= 1;
        // The next file gets a number above the streams.
        const int port = ::open("/dev/null", O_RDWR);
        if (port <= 2)
            failures |= 2;
        // A closed standard output takes nothing: writing to it fails.
        if ((mask & 2) && !(::write(1, "x", 1) == -1 && errno == ENOSPC))
            failures |= 4;
        // A closed standard input reads nothing.
        char byte;
        if ((mask & 1) && ::read(0, &byte, 1) != 0)
            failures |= 8;
        ::_exit(failures);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(StandardStreams, ClosedOnesAreOpenedBeforeAnythingElse)
{
    for (int mask = 0; mask <= 7; ++mask)
        EXPECT_EQ(RunChild(mask), 0) << "closed streams mask " << mask;
}

} // namespace
