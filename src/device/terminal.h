#pragma once

// The command exchange with a module's boot loader: the command goes out with
// CR, the module echoes it, answers, and ends with the prompt CR LF "> ".

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace modcfg {

class SerialPort;
class StatusLine;

inline const QString NoAnswer = QStringLiteral("No answer");

// Removes leading and trailing blanks, tabs, CRs and LFs.
QString TrimWhitespace(const QString &text);

// The command exchange of one flow: the port and status line bound by the
// latest SendCommand, and the text received but not yet handed on. Each flow
// (readout, write, boot switching, recording) owns its terminal. Texts are
// Latin-1, one character per byte.
class Terminal
{
public:
    // Milliseconds of a steady clock; read to count a read's time-out.
    using Clock = std::function<double()>;

    // clock: empty for the steady clock of the machine.
    explicit Terminal(Clock clock = {});

    // Runs one exchange on an open port, writing progress to status; binds
    // both until the next call (they must outlive the terminal or that
    // call). Returns the answer (everything between the LF after the echo
    // and the closing prompt, untrimmed), "No answer" when no complete
    // answer came, or nothing when a port operation failed (the port
    // closed, the device removed; the status line then says so, see
    // PortFailureText()).
    //
    // The echo and the answer may each come in any number of reads: only
    // reads that bring nothing (a second each) count against them; the echo
    // is given up after the second of them, the answer after the third. An
    // echo or an answer still incomplete after MaxAnswerChars of text or
    // 30 s of coming is "No answer" as well; noAnswerReason() says which of
    // these ended the latest exchange.
    std::optional<QString> SendCommand(const QString &command, SerialPort &port,
                                       StatusLine &status);

    // The most text an answer may bring after its echo (8 MiB: an option
    // definitions document of some megabytes fits).
    static constexpr qsizetype MaxAnswerChars = 8 * 1024 * 1024;

    // Why the latest SendCommand returned "No answer" (Answered when it did
    // not, or when it failed on the port).
    enum class NoAnswerReason {
        Answered,
        NoEcho,  // the command was not echoed
        Silent,  // the answer did not come or stopped before its prompt
        TooLong, // the answer brought more than MaxAnswerChars without ending
        TooSlow, // the answer kept coming for more than 30 s without ending
    };
    NoAnswerReason noAnswerReason() const { return m_noAnswerReason; }

    // Polls the bound port every 10 ms, adding a dot to the status line per
    // poll, and returns what the first poll that brought anything brought;
    // the empty text after 100 empty polls and at least one second. Nothing
    // when no port is bound or a read fails.
    std::optional<QString> ReadInput();
    // Reads the bound port once, dropping what it brings, and empties the
    // receive buffer. False when no port is bound or the read fails.
    [[nodiscard]] bool ClearInput();
    // Writes text to the bound port unchanged. False on failure.
    [[nodiscard]] bool SendText(const QString &text);

    SerialPort *boundPort() const { return m_port; }
    StatusLine *boundStatus() const { return m_status; }

private:
    void setStatus(const QString &text);
    // A port operation of the bound port failed: the status line says what
    // happened to the port.
    std::nullopt_t portFailed();

    Clock m_clock;
    SerialPort *m_port = nullptr;
    StatusLine *m_status = nullptr;
    QByteArray m_buffer;
    NoAnswerReason m_noAnswerReason = NoAnswerReason::Answered;
};

// What a technician is told of a command that got "No answer" for reason:
// "No answer to GETSN", or why it was given up ("The answer to GETINFOFILE
// was longer than 8 MiB (8388608 characters); it was not read").
QString NoAnswerText(const QString &command, Terminal::NoAnswerReason reason);

} // namespace modcfg
