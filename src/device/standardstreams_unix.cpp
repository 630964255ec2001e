// The standard streams of a Unix process.

#include "standardstreams.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace modcfg {

ClosedStandardStreams ProtectStandardStreams()
{
    ClosedStandardStreams closed;
    bool *const flags[] = {&closed.input, &closed.output, &closed.error};
    // A write to /dev/full always fails: results that cannot go anywhere are
    // a failure, never a silent success.
    const char *const Stand[] = {"/dev/null", "/dev/full", "/dev/null"};
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        *flags[fd] = true;
        // open() takes the lowest free number, which is fd: the ones below
        // it are open by now.
        const int opened = ::open(Stand[fd], fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
    return closed;
}

void RestoreConsole()
{
    // A terminal's character set is not the program's to change.
}

QByteArray StreamBytes(const QString &text)
{
    return text.toLocal8Bit();
}

} // namespace modcfg
