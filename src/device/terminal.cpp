#include "terminal.h"

#include "devicelog.h"
#include "serialport.h"
#include "statusline.h"

#include <QElapsedTimer>

namespace modcfg {

namespace {

constexpr int PollMs = 10;
constexpr int EmptyPolls = 100;
// The time-out of one read: 100 polls of 10 ms. A poll may end early when
// data arrives, so the time is counted as well as the polls.
constexpr double ReadTimeoutMs = EmptyPolls * PollMs;
constexpr int EchoReads = 2;
constexpr int AnswerReads = 3;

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

bool Terminal::ClearInput()
{
    m_buffer.clear();
    if (!m_port)
        return false;
    QByteArray dropped;
    return m_port->read(dropped);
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

    setStatus(QStringLiteral("Clearing input buffer"));
    m_buffer.clear();
    if (!ClearInput())
        return std::nullopt;

    setStatus(QStringLiteral("Sending command"));
    if (!SendText(command + u'\r'))
        return std::nullopt;

    setStatus(QStringLiteral("Waiting echo"));
    const QString echo = command + u'\r';
    QString t;
    qsizetype e = -1; // 0-based position of the echo
    for (int countdown = EchoReads; countdown > 0; --countdown) {
        const std::optional<QString> input = ReadInput();
        if (!input)
            return std::nullopt;
        t += *input;
        e = t.indexOf(echo);
        if (e >= 0)
            break;
    }
    if (e < 0) {
        qCDebug(lcTerminal).noquote() << command << "not echoed: No answer";
        setStatus(NoAnswer);
        return NoAnswer;
    }

    // Keep what follows the echo's CR.
    t = t.mid(e + echo.size());
    setStatus(QStringLiteral("Echo received"));

    setStatus(QStringLiteral("Waiting answer"));
    for (int countdown = AnswerReads;;) {
        // 0-based: f is the first LF, p the first prompt searched from f + 2
        // (one character after the 1-based f + 2 of the protocol's
        // description), so an empty answer right after the LF is not
        // accepted.
        const qsizetype f = t.indexOf(u'\n');
        const qsizetype p = t.indexOf(Prompt, f + 2);
        if (p >= 0 && p == t.size() - Prompt.size()) {
            setStatus(QStringLiteral("Answer received"));
            const QString answer = t.mid(f + 1, p - f - 1);
            qCDebug(lcTerminal).noquote()
                << command << "answered with" << answer.size() << "characters";
            return answer;
        }
        --countdown;
        const std::optional<QString> input = ReadInput();
        if (!input)
            return std::nullopt;
        t += *input;
        if (countdown == 0)
            break;
    }
    qCDebug(lcTerminal).noquote() << command << "answer incomplete: No answer";
    setStatus(NoAnswer);
    return NoAnswer;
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
