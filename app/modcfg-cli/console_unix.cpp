// What the terminal behind a stream is, asked of a Unix system.

#include "console.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace modcfg {

bool Console::isTerminalStream(std::FILE *stream)
{
    return ::isatty(::fileno(stream)) == 1;
}

int Console::terminalColumns(std::FILE *stream)
{
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0)
        return size.ws_col;
    return 0;
}

} // namespace modcfg
