// The standard streams of a Windows process: open, binary (a line end stays
// LF, so results are the same bytes as on Linux), and a console that shows
// UTF-8 while the program runs and gets its own code pages back at the end.

#include "standardstreams.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace modcfg {

namespace {

// The console's code pages before the program changed them; 0 when there is
// no console or nothing to give back.
std::atomic<UINT> SavedOutputCodePage{0};
std::atomic<UINT> SavedInputCodePage{0};

void RestoreAtExit()
{
    RestoreConsole();
}

} // namespace

void RestoreConsole()
{
    // A console shared with the shell that started the program (cmd.exe)
    // keeps its code pages after the program: the shell's own output and the
    // next program's would come out in UTF-8.
    if (const UINT output = SavedOutputCodePage.exchange(0))
        ::SetConsoleOutputCP(output);
    if (const UINT input = SavedInputCodePage.exchange(0))
        ::SetConsoleCP(input);
}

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
    // Without a console both are 0 and nothing is changed.
    const UINT output = ::GetConsoleOutputCP();
    const UINT input = ::GetConsoleCP();
    if (output != 0 && output != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8))
        SavedOutputCodePage = output;
    if (input != 0 && input != CP_UTF8 && ::SetConsoleCP(CP_UTF8))
        SavedInputCodePage = input;
    if (SavedOutputCodePage || SavedInputCodePage)
        std::atexit(RestoreAtExit);
    return closed;
}

QByteArray StreamBytes(const QString &text)
{
    return text.toUtf8();
}

} // namespace modcfg
