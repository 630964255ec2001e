#pragma once

#include "statusline.h"
#include "transferprogress.h"

#include <functional>

namespace modcfg {

class Console;

// The status line of modcfg-cli, at three levels:
//   Quiet:   nothing;
//   Normal:  the progress of a firmware transfer only;
//   Verbose: the flows' status texts as well; the text shown when the
//            terminal sent a command names it ("Sending command GETSN").
//
// On a terminal it is one line at the bottom of standard error, redrawn in
// place: a progress bar with percentage, KiB, rate and time left while a
// transfer runs. Otherwise (a log file, a pipe) every new status text is one
// plain line (a text that only adds the waiting dots of a command exchange
// to the previous one is not repeated), and a transfer is one line per tenth
// of the way.
//
// The sender's own per-block text ("Sending block: " and a number that wraps
// at 256) is never shown: the progress says the same in bytes.
class CliStatusLine : public StatusLine
{
public:
    enum class Level { Quiet, Normal, Verbose };

    // console must outlive this object. clock: the progress's (for tests).
    explicit CliStatusLine(Console &console, TransferProgress::Clock clock = {});

    QString text() const override { return m_text; }
    void setText(const QString &text) override;

    void setLevel(Level level) { m_level = level; }

    // The shown text gets the command's name; the listener hears of every
    // command, at any level.
    void commandSent(const QString &command) override;
    void setCommandListener(std::function<void(const QString &)> listener)
    {
        m_commandListener = std::move(listener);
    }

    // Blocks acknowledged of blocks to send; acknowledged 0 starts a
    // transfer (again), total 0 ends the progress.
    void setProgress(int acknowledged, int total);
    // Removes the status line from the terminal.
    void finish();

private:
    void show(const QString &text);

    Console &m_console;
    Level m_level = Level::Normal;
    QString m_text;    // what the flow set
    QString m_shown;   // what is shown for it
    QString m_printed; // the last flow text shown as a plain line
    TransferProgress m_progress;
    bool m_transfer = false;
    std::function<void(const QString &)> m_commandListener;
};

} // namespace modcfg
