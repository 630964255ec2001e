// What the console behind a stream is, asked of Windows. A console gets
// the virtual-terminal mode, so that the status line is redrawn in place as
// on a Unix terminal.

#include "console.h"

#include <io.h>
#include <windows.h>

namespace modcfg {

namespace {

HANDLE HandleOf(std::FILE *stream)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
}

} // namespace

bool Console::isTerminalStream(std::FILE *stream)
{
    const HANDLE handle = HandleOf(stream);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode))
        return false;
    // Without it the escape sequences of the status line would show as text.
    return ::SetConsoleMode(handle, mode | ENABLE_PROCESSED_OUTPUT |
                                        ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

int Console::terminalColumns(std::FILE *stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    if (!::GetConsoleScreenBufferInfo(HandleOf(stream), &info))
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

} // namespace modcfg
