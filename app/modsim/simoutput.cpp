/*
 * Converts text to UTF-8 and pushes it through C stdio, flushing after each line.
 */
#include "simoutput.h"

#include <cstdio>

namespace modsim {

void printLine(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace modsim
