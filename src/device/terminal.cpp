#include "terminal.h"

#include "devicelog.h"
#include "portfailure.h"
#include "serialport.h"
#include "statusline.h"
#include "wait.h"

#include <QElapsedTimer>

namespace modcfg {

namespace {

constexpr int PollMs = 10;
constexpr int EmptyPolls = 100;
// The time-out of one read: 100 polls of 10 ms. A poll may end early when
// data arrives, so the time is counted as well as the polls.
constexpr double ReadTimeoutMs = EmptyPolls * PollMs;
// The echo is given up after this many reads that bring nothing. As for the
// answer, a read that brings text does not count: a long echo (SETAPPCFG
// with a large configuration) comes in many pieces, 64 bytes a packet on a
// USB line, and each read returns with the first of them.
constexpr int SilentEchoReads = 2;
// The answer is given up after this many reads that bring nothing, a read
// time-out each: a module silent after its echo costs three seconds, as
// does one that stops half-way, after its last text. A read that brings
// text does not count, so an answer of any length that keeps coming is
// received whole, however the system cuts it into pieces; the two limits
// below bound what a module that never ends its answer can cost.
constexpr int SilentAnswerReads = 3;
// The longest an answer may keep coming (its length is bounded by
// Terminal::MaxAnswerChars).
constexpr double MaxAnswerMs = 30000;

const QString Prompt = QStringLiteral("\r\n> ");

double steadyMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

Terminal::Terminal(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(steadyMs))
{
}

void Terminal::setStatus(const QString &text)
{
    if (m_status)
        m_status->setText(text);
}

std::nullopt_t Terminal::portFailed()
{
    // The line says what became of the port rather than the step it was at.
    setStatus(PortFailureText(*m_port));
    return std::nullopt;
}

bool Terminal::ClearInput()
{
    // What is thrown away (a boot loader's banner, the rest of an earlier
    // answer) is in the trace all the same.
    if (!m_buffer.isEmpty())
        qCDebug(lcTerminal).noquote() << "discarded" << EscapedBytes(m_buffer);
    m_buffer.clear();
    if (!m_port)
        return false;
    QByteArray dropped;
    const bool read = m_port->read(dropped);
    if (!dropped.isEmpty())
        qCDebug(lcTerminal).noquote() << "discarded" << EscapedBytes(dropped);
    return read;
}

bool Terminal::SendText(const QString &text)
{
    if (!m_port)
        return false;
    const QByteArray bytes = text.toLatin1();
    qCDebug(lcTerminal).noquote() << "sent" << EscapedBytes(bytes);
    return m_port->write(bytes);
}

std::optional<QString> Terminal::ReadInput()
{
    if (!m_port)
        return std::nullopt;
    int emptyPolls = 0;
    const double start = m_clock();
    for (;;) {
        if (m_status)
            m_status->setText(m_status->text() + u'.');
        QByteArray chunk;
        if (!m_port->read(chunk)) {
            qCDebug(lcTerminal).noquote() << "read failed:" << m_port->errorString();
            return std::nullopt;
        }
        if (!chunk.isEmpty())
            qCDebug(lcTerminal).noquote() << "received" << EscapedBytes(chunk);
        m_buffer += chunk;
        if (chunk.isEmpty()) {
            ++emptyPolls;
            m_port->waitForData(PollMs);
        }
        if (emptyPolls >= EmptyPolls && m_clock() - start >= ReadTimeoutMs) {
            qCDebug(lcTerminal) << "nothing received for" << emptyPolls << "polls";
            return QString();
        }
        if (!m_buffer.isEmpty()) {
            const QString text = QString::fromLatin1(m_buffer);
            m_buffer.clear();
            return text;
        }
    }
}

std::optional<QString> Terminal::SendCommand(const QString &command, SerialPort &port,
                                             StatusLine &status)
{
    m_port = &port;
    m_status = &status;
    m_noAnswerReason = NoAnswerReason::Answered;

    setStatus(QStringLiteral("Clearing input buffer"));
    m_buffer.clear();
    if (!ClearInput())
        return portFailed();

    setStatus(QStringLiteral("Sending command"));
    if (!SendText(command + u'\r'))
        return portFailed();
    m_status->commandSent(command);

    setStatus(QStringLiteral("Waiting echo"));
    const QString echo = command + u'\r';
    QString t;
    qsizetype e = -1;           // 0-based position of the echo
    qsizetype echoSearched = 0; // no echo begins before this position
    int silentEchoReads = 0;
    const double echoStart = m_clock();
    while (silentEchoReads < SilentEchoReads) {
        const std::optional<QString> input = ReadInput();
        if (!input)
            return portFailed();
        if (input->isEmpty()) {
            ++silentEchoReads;
            continue;
        }
        t += *input;
        e = t.indexOf(echo, echoSearched);
        if (e >= 0)
            break;
        echoSearched = qMax<qsizetype>(0, t.size() - echo.size() + 1);
        // A module that sends on and on without the echo is bounded as an
        // answer is.
        if (t.size() > MaxAnswerChars || m_clock() - echoStart > MaxAnswerMs)
            break;
        SafeDoEvents();
    }
    if (e < 0) {
        qCDebug(lcTerminal).noquote() << command << "not echoed: No answer";
        m_noAnswerReason = NoAnswerReason::NoEcho;
        setStatus(NoAnswer);
        return NoAnswer;
    }

    // Keep what follows the echo's CR.
    t = t.mid(e + echo.size());
    setStatus(QStringLiteral("Echo received"));

    setStatus(QStringLiteral("Waiting answer"));
    // 0-based: f is the first LF, p the first prompt searched from f + 2
    // (one character after the 1-based f + 2 of the protocol's description),
    // so an empty answer right after the LF is not accepted. Both stay where
    // they are once found, as the text only grows: each is searched for in
    // the new text only.
    qsizetype f = -1;
    qsizetype p = -1;
    qsizetype lfSearched = 0;     // no LF before this position
    qsizetype promptSearched = 0; // no prompt begins before this position
    int silentReads = 0;
    NoAnswerReason reason = NoAnswerReason::Silent;
    const double answerStart = m_clock();
    for (;;) {
        if (f < 0) {
            f = t.indexOf(u'\n', lfSearched);
            lfSearched = t.size();
        }
        if (f >= 0 && p < 0) {
            const qsizetype from = qMax(f + 2, promptSearched);
            p = t.indexOf(Prompt, from);
            promptSearched = qMax(from, t.size() - Prompt.size() + 1);
        }
        // Complete when the first prompt is the last thing in the text; text
        // after it never goes away, so such an answer stays incomplete.
        if (p >= 0 && p == t.size() - Prompt.size()) {
            setStatus(QStringLiteral("Answer received"));
            const QString answer = t.mid(f + 1, p - f - 1);
            qCDebug(lcTerminal).noquote()
                << command << "answered with" << answer.size() << "characters";
            return answer;
        }
        if (silentReads == SilentAnswerReads)
            break;
        if (t.size() > MaxAnswerChars) {
            qCDebug(lcTerminal).noquote()
                << command << "answer longer than" << MaxAnswerChars << "characters";
            reason = NoAnswerReason::TooLong;
            break;
        }
        if (m_clock() - answerStart > MaxAnswerMs) {
            qCDebug(lcTerminal).noquote()
                << command << "answer still coming after" << MaxAnswerMs << "ms";
            reason = NoAnswerReason::TooSlow;
            break;
        }
        const std::optional<QString> input = ReadInput();
        if (!input)
            return portFailed();
        if (input->isEmpty()) {
            ++silentReads;
        } else {
            t += *input;
            // A long answer comes in many reads that never wait: the window
            // is served between them.
            SafeDoEvents();
        }
    }
    qCDebug(lcTerminal).noquote() << command << "answer incomplete: No answer";
    m_noAnswerReason = reason;
    setStatus(NoAnswer);
    return NoAnswer;
}

QString NoAnswerText(const QString &command, Terminal::NoAnswerReason reason)
{
    switch (reason) {
    case Terminal::NoAnswerReason::TooLong:
        return QStringLiteral("The answer to %1 was longer than %2 MiB (%3 characters); it was "
                              "not read")
            .arg(command)
            .arg(Terminal::MaxAnswerChars / (1024 * 1024))
            .arg(Terminal::MaxAnswerChars);
    case Terminal::NoAnswerReason::TooSlow:
        return QStringLiteral("The answer to %1 was still coming after %2 s; it was not read")
            .arg(command)
            .arg(MaxAnswerMs / 1000);
    case Terminal::NoAnswerReason::Answered:
    case Terminal::NoAnswerReason::NoEcho:
    case Terminal::NoAnswerReason::Silent:
        break;
    }
    return QStringLiteral("No answer to %1").arg(command);
}

QString TrimWhitespace(const QString &text)
{
    auto isBlank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace modcfg
