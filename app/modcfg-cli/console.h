#pragma once

// Standard error of modcfg-cli: whole lines for messages and, when standard
// error is a terminal, one status line at the bottom that is redrawn in
// place (a progress bar). Messages first wipe the status line, so the two
// never mix.
//
// Elsewhere (a log file, a pipe) a status text is held back as the held
// line until the next thing is written, and dropped when that is a message
// that repeats every line of it: a log shows a result once, not as a status
// line and again as the message box text.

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
    // Writes the held line.
    ~Console();
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;

    bool isTerminal() const { return m_terminal; }

    // Put before every line from now on (the status line's too), so that
    // several stations can share one log: "COM202: ".
    void setLinePrefix(const QString &prefix) { m_prefix = prefix; }

    // One or more lines; CR LF and lone CRs become line ends. The held line
    // goes first, unless text repeats each of its lines.
    void writeLines(const QString &text);
    // Terminal only: shows text (one line, cut to the terminal's width) as
    // the status line, replacing what it showed.
    void drawStatus(const QString &text);
    // Terminal: removes the status line. Elsewhere: writes the held line.
    void clearStatus();

    // Not a terminal: text becomes the held line (the one held before is
    // written first).
    void holdLine(const QString &text);
    // Not a terminal: the held line becomes text, when it is still held and
    // is before (nothing is written).
    void replaceHeldLine(const QString &before, const QString &text);

private:
    int width() const;
    void put(const QString &text);
    void writeHeld();
    // The platform's side (console_unix.cpp): whether stream is a terminal,
    // and its width in columns (0 when unknown).
    static bool isTerminalStream(std::FILE *stream);
    static int terminalColumns(std::FILE *stream);

    std::FILE *m_stream;
    bool m_terminal;
    bool m_statusShown = false;
    QString m_prefix;
    QString m_held;
};

} // namespace modcfg
