#include "console.h"

#include <QStringList>

namespace modcfg {

Console::Console(std::FILE *stream)
    : Console(stream, isTerminalStream(stream))
{
}

Console::Console(std::FILE *stream, bool terminal)
    : m_stream(stream)
    , m_terminal(terminal)
{
}

int Console::width() const
{
    const int columns = terminalColumns(m_stream);
    return columns > 10 ? columns : 80;
}

void Console::writeLines(const QString &text)
{
    clearStatus();
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!lines.endsWith(QLatin1Char('\n')))
        lines += QLatin1Char('\n');
    std::fputs(lines.toLocal8Bit().constData(), m_stream);
    std::fflush(m_stream);
}

void Console::drawStatus(const QString &text)
{
    if (!m_terminal)
        return;
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("  "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Control characters a module sent must not move the cursor about.
    for (QChar &c : line)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    line.truncate(width() - 1);
    std::fputs("\r\033[K", m_stream);
    std::fputs(line.toLocal8Bit().constData(), m_stream);
    std::fflush(m_stream);
    m_statusShown = true;
}

void Console::clearStatus()
{
    if (!m_terminal || !m_statusShown)
        return;
    std::fputs("\r\033[K", m_stream);
    std::fflush(m_stream);
    m_statusShown = false;
}

} // namespace modcfg
