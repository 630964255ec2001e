// The standard streams of a Windows process: open, binary (a line end stays
// LF, so results are the same bytes as on Linux), and a console that shows
// UTF-8.

#include "standardstreams.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace modcfg {

ClosedStandardStreams ProtectStandardStreams()
{
    ClosedStandardStreams closed;
    bool *const flags[] = {&closed.input, &closed.output, &closed.error};
    for (int fd = 0; fd <= 2; ++fd) {
        if (::_get_osfhandle(fd) == intptr_t(INVALID_HANDLE_VALUE) || ::_get_osfhandle(fd) == -2) {
            // A program started without a console (the window, a service):
            // the streams go nowhere instead of to the next file opened.
            *flags[fd] = true;
            FILE *stream = fd == 0 ? stdin : fd == 1 ? stdout : stderr;
            (void)std::freopen("NUL", fd == 0 ? "rb" : "wb", stream);
        }
        (void)::_setmode(fd, _O_BINARY);
    }
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
    return closed;
}

QByteArray StreamBytes(const QString &text)
{
    return text.toUtf8();
}

} // namespace modcfg
