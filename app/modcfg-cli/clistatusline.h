#pragma once

#include "statusline.h"

namespace modcfg {

class Console;

// The status line of modcfg-cli. On a terminal it is one line at the bottom
// of standard error, redrawn in place, with a progress bar while a firmware
// transfer runs. Otherwise (a log file, a pipe) every new text is one plain
// line; a text that only adds the waiting dots of a command exchange to the
// previous one is not repeated, and transfer progress is one line per
// acknowledged block.
class CliStatusLine : public StatusLine
{
public:
    // console must outlive this object.
    explicit CliStatusLine(Console &console);

    QString text() const override { return m_text; }
    void setText(const QString &text) override;

    // Quiet: nothing is shown.
    void setQuiet(bool quiet) { m_quiet = quiet; }

    // Blocks acknowledged of blocks to send; total 0 ends the progress bar.
    void setProgress(int acknowledged, int total);
    // Removes the status line from the terminal.
    void finish();

private:
    void draw();
    QString progressText() const;

    Console &m_console;
    QString m_text;
    QString m_printed; // the last text shown as a plain line
    int m_acknowledged = 0;
    int m_total = 0;
    bool m_quiet = false;
};

} // namespace modcfg
