/*
 * Shows the flows' status, the command sent with it and the transfer's progress. A terminal gets
 * one line drawn over; other outputs get lines held or written by the console. m_text is the
 * latest status, and m_printed the last one that passed the filter for dots.
 */
#include "clistatusline.h"

#include "console.h"

namespace modcfg {

namespace {

const QString SendingBlock = QStringLiteral("Sending block: ");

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

CliStatusLine::CliStatusLine(Console &console, TransferProgress::Clock clock)
    : m_console(console)
    , m_progress(std::move(clock))
{
}

void CliStatusLine::show(const QString &text)
{
    m_shown = text;
    if (m_console.isTerminal())
        m_console.drawStatus(text);
    else
        m_console.holdLine(text);
}

void CliStatusLine::setText(const QString &text)
{
    m_text = text;
    // Block texts are not shown, since setProgress() reports the transfer, but m_text still keeps
    // them.
    if (m_level != Level::Verbose || text.startsWith(SendingBlock))
        return;
    if (m_console.isTerminal()) {
        show(text);
        return;
    }
    // After "Reading", neither "Reading.." nor a repeated "Reading" makes a new line.
    if (text.isEmpty() || OnlyAddsDots(m_printed, text))
        return;
    m_printed = text;
    show(text);
}

void CliStatusLine::commandSent(const QString &command)
{
    if (m_commandListener)
        m_commandListener(command);
    if (m_level != Level::Verbose)
        return;
    const QString named = m_text + QLatin1Char(' ') + command;
    if (m_console.isTerminal())
        show(named);
    else
        m_console.replaceHeldLine(m_shown, named);
    // Set here because replacing the held line does not go through show(); the next replacement
    // needs the text now held.
    m_shown = named;
}

void CliStatusLine::setProgress(int acknowledged, int total)
{
    if (total <= 0) {
        m_transfer = false;
        return;
    }
    // Also restarts when the count returns to 0, as for a repeated transfer of the same size.
    if (!m_transfer || acknowledged == 0 || total != m_progress.totalBlocks()) {
        m_progress.start(total);
        m_transfer = true;
    }
    m_progress.update(acknowledged);
    if (m_level == Level::Quiet)
        return;
    if (m_console.isTerminal())
        m_console.drawStatus(m_progress.barText());
    else if (m_progress.takeLineDue())
        m_console.writeLines(m_progress.lineText());
}

void CliStatusLine::finish()
{
    m_console.clearStatus();
}

} // namespace modcfg
