/*
 * Writes messages as whole lines and keeps at most one unfinished item beside them: a drawn status
 * line on a terminal, a held line elsewhere. Whatever writes a message first settles that item,
 * and text reaches the stream through put() or drawStatus(), which add the prefix. An empty m_held
 * means that no line is held.
 */
#include "console.h"

#include "standardstreams.h"
#include "visibletext.h"

#include <QStringList>

namespace modcfg {

namespace {

QStringList Lines(const QString &text)
{
    QString lines = text;
    // CR LF has to go first, or the next step would make two line ends of it.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (lines.endsWith(QLatin1Char('\n')))
        lines.chop(1);
    return lines.split(QLatin1Char('\n'));
}

// Whether every line of held is also a line of text.
bool Repeats(const QString &text, const QString &held)
{
    // Whole lines are compared and their order does not matter; "Done" is not found in "Done."
    const QStringList lines = Lines(text);
    for (const QString &line : Lines(held))
        if (!lines.contains(line))
            return false;
    return true;
}

} // namespace

Console::Console(std::FILE *stream)
    : Console(stream, isTerminalStream(stream))
{
}

Console::Console(std::FILE *stream, bool terminal)
    : m_stream(stream)
    , m_terminal(terminal)
{
}

Console::~Console()
{
    writeHeld();
}

int Console::width() const
{
    const int columns = terminalColumns(m_stream);
    // A width of 10 columns or less, with 0 for unknown, counts as 80.
    return columns > 10 ? columns : 80;
}

void Console::put(const QString &text)
{
    QString lines;
    for (const QString &line : Lines(text))
        lines += m_prefix + WrittenOut(line) + QLatin1Char('\n');
    std::fputs(StreamBytes(lines).constData(), m_stream);
    std::fflush(m_stream);
}

void Console::writeHeld()
{
    if (m_held.isEmpty())
        return;
    const QString held = m_held;
    m_held.clear();
    put(held);
}

void Console::writeLines(const QString &text)
{
    // This must come before clearStatus(), which would write the held line.
    if (!m_held.isEmpty() && Repeats(text, m_held))
        m_held.clear();
    clearStatus();
    put(text);
}

void Console::holdLine(const QString &text)
{
    if (m_terminal)
        return;
    writeHeld();
    m_held = text;
}

void Console::replaceHeldLine(const QString &before, const QString &text)
{
    if (!m_held.isEmpty() && m_held == before)
        m_held = text;
}

void Console::drawStatus(const QString &text)
{
    if (!m_terminal)
        return;
    QString line = m_prefix + text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("  "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Control characters a module sent must not move the cursor about.
    for (QChar &c : line)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    // One column stays free, 79 characters of 80 with the prefix counted, so that the cursor does
    // not wrap and the redraw stays on one line.
    line.truncate(width() - 1);
    // The carriage return goes to the first column and the escape sequence erases to the end of
    // the line, so a shorter text leaves no remains.
    std::fputs("\r\033[K", m_stream);
    std::fputs(StreamBytes(line).constData(), m_stream);
    std::fflush(m_stream);
    m_statusShown = true;
}

void Console::clearStatus()
{
    writeHeld();
    if (!m_terminal || !m_statusShown)
        return;
    std::fputs("\r\033[K", m_stream);
    std::fflush(m_stream);
    m_statusShown = false;
}

} // namespace modcfg
