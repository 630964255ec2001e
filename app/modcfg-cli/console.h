#pragma once

// Standard error of modcfg-cli: whole lines for messages and, when standard
// error is a terminal, one status line at the bottom that is redrawn in
// place (a progress bar). Messages first wipe the status line, so the two
// never mix.

#include <QString>

#include <cstdio>

namespace modcfg {

class Console
{
public:
    // stream: where everything goes (standard error). terminal: whether it
    // is a terminal; detected with isatty() unless given.
    explicit Console(std::FILE *stream = stderr);
    Console(std::FILE *stream, bool terminal);

    bool isTerminal() const { return m_terminal; }

    // One or more lines; CR LF and lone CRs become line ends.
    void writeLines(const QString &text);
    // Terminal only: shows text (one line, cut to the terminal's width) as
    // the status line, replacing what it showed.
    void drawStatus(const QString &text);
    // Terminal only: removes the status line.
    void clearStatus();

private:
    int width() const;
    // The platform's side (console_unix.cpp): whether stream is a terminal,
    // and its width in columns (0 when unknown).
    static bool isTerminalStream(std::FILE *stream);
    static int terminalColumns(std::FILE *stream);

    std::FILE *m_stream;
    bool m_terminal;
    bool m_statusShown = false;
};

} // namespace modcfg
