#include "clistatusline.h"

#include "console.h"

namespace modcfg {

namespace {

constexpr int BarWidth = 30;

// True when text is before followed only by dots (one per poll of a read).
bool OnlyAddsDots(const QString &before, const QString &text)
{
    if (before.isEmpty() || !text.startsWith(before))
        return false;
    for (qsizetype i = before.size(); i < text.size(); ++i)
        if (text.at(i) != QLatin1Char('.'))
            return false;
    return true;
}

} // namespace

CliStatusLine::CliStatusLine(Console &console)
    : m_console(console)
{
}

void CliStatusLine::setText(const QString &text)
{
    m_text = text;
    if (m_quiet)
        return;
    if (m_console.isTerminal()) {
        draw();
        return;
    }
    if (text.isEmpty() || OnlyAddsDots(m_printed, text))
        return;
    m_printed = text;
    m_console.writeLines(text);
}

QString CliStatusLine::progressText() const
{
    const int filled = m_total > 0 ? int(qint64(BarWidth) * m_acknowledged / m_total) : 0;
    return QStringLiteral("[%1%2] %3/%4 blocks")
        .arg(QString(filled, QLatin1Char('#')), QString(BarWidth - filled, QLatin1Char('-')))
        .arg(m_acknowledged)
        .arg(m_total);
}

void CliStatusLine::draw()
{
    if (m_total > 0)
        m_console.drawStatus(progressText() + QStringLiteral("  ") + m_text);
    else
        m_console.drawStatus(m_text);
}

void CliStatusLine::setProgress(int acknowledged, int total)
{
    const bool changed = acknowledged != m_acknowledged || total != m_total;
    m_acknowledged = acknowledged;
    m_total = total;
    if (m_quiet || !changed || total <= 0)
        return;
    if (m_console.isTerminal())
        draw();
    else
        m_console.writeLines(
            QStringLiteral("%1 of %2 blocks acknowledged").arg(acknowledged).arg(total));
}

void CliStatusLine::finish()
{
    m_console.clearStatus();
}

} // namespace modcfg
