// The command exchange with a boot loader, on what a module sends back in
// any pieces, with empty polls and failing reads between them.
//
// Input: the command (up to the first LF; a leading NAK byte makes the
// command's write fail), then the bytes the module sends. In those, GS (0x1D)
// ends a read, RS (0x1E) is one poll that brings nothing, NAK (0x15) a read
// that fails. The first read is the one that clears the input buffer.

#include "fuzzcheck.h"

#include "recordingstatusline.h"
#include "scriptedserialport.h"
#include "terminal.h"

using namespace modcfg;
using namespace modcfg::fuzz;

namespace {

constexpr char EndOfRead = '\x1d';
constexpr char EmptyPoll = '\x1e';
constexpr char FailingRead = '\x15';

const QString Prompt = QStringLiteral("\r\n> ");

// Each read of the terminal polls the port at most 101 times (100 empty
// polls before it gives up); the echo gets two such reads that bring
// nothing, the answer three, after the one poll that clears the buffer. An
// echo or an answer that keeps coming is read on as long as it does: every
// read that brings something comes on top.
constexpr int PollsPerRead = 101;
constexpr int QuietReads = 5;

// The answer as the protocol places it in what came after the clearing read:
// after the first echo, its first LF and up to the closing prompt, which
// ends the text and is the first prompt after that LF.
std::optional<QString> expectedAnswer(const QString &received, const QString &echo)
{
    const qsizetype e = received.indexOf(echo);
    if (e < 0)
        return std::nullopt;
    const QString t = received.mid(e + echo.size());
    const qsizetype f = t.indexOf(u'\n');
    if (!t.endsWith(Prompt) || t.indexOf(Prompt, f + 2) != t.size() - Prompt.size())
        return std::nullopt;
    return t.mid(f + 1, t.size() - Prompt.size() - f - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = bytes(data, size);
    const qsizetype lf = input.indexOf('\n');
    QByteArray command = lf < 0 ? input : input.left(lf);
    const QByteArray module = lf < 0 ? QByteArray() : input.mid(lf + 1);

    ScriptedSerialPort port;
    port.setSleeps(false);
    FUZZ_CHECK(port.open());
    const bool writeFails = command.startsWith(FailingRead);
    if (writeFails) {
        command.remove(0, 1);
        port.setWriteFailure(SerialPortError::Write);
    }
    QByteArray chunk;
    int bringing = 0; // reads that bring something
    for (char c : module) {
        if (c != EndOfRead && c != EmptyPoll && c != FailingRead) {
            chunk += c;
            continue;
        }
        bringing += chunk.isEmpty() ? 0 : 1;
        port.pushRead(chunk);
        chunk.clear();
        if (c == EmptyPoll)
            port.pushEmptyReads(1);
        else if (c == FailingRead)
            port.pushReadFailure();
    }
    bringing += chunk.isEmpty() ? 0 : 1;
    port.pushRead(chunk);

    RecordingStatusLine status;
    Terminal terminal([&port] { return port.clockMs(); });
    const QString text = QString::fromLatin1(command);
    const std::optional<QString> answer = terminal.SendCommand(text, port, status);

    // What each read brought after the clearing read, and whether one failed.
    QStringList brought;
    bool readFailed = false;
    int reads = 0;
    for (const QString &call : port.calls()) {
        if (call == QLatin1String("read failed"))
            readFailed = true;
        else if (!call.startsWith(QLatin1String("read ")))
            continue;
        else if (reads > 0)
            brought << call.mid(5);
        ++reads;
    }
    const QString received = brought.join(QString());
    FUZZ_CHECK(reads <= 1 + (QuietReads + bringing) * PollsPerRead,
               QStringLiteral("%1 reads, %2 of them bringing something").arg(reads).arg(bringing));
    FUZZ_CHECK(answer.has_value() == !(readFailed || writeFails));
    FUZZ_CHECK(port.written() ==
               (writeFails ? QList<QByteArray>{} : QList<QByteArray>{command + '\r'}));
    if (!answer)
        return 0;

    const std::optional<QString> expected = expectedAnswer(received, text + u'\r');
    if (status.text() == QLatin1String("Answer received")) {
        FUZZ_CHECK(expected.has_value() && *answer == *expected,
                   shown(*answer) + QStringLiteral(" from ") + shown(received));
        FUZZ_CHECK(received.contains(*answer + Prompt));
    } else {
        FUZZ_CHECK(status.text() == NoAnswer && *answer == NoAnswer, status.text());
        // Before its last read, what had come was no complete answer.
        if (!brought.isEmpty())
            brought.removeLast();
        FUZZ_CHECK(!expectedAnswer(brought.join(QString()), text + u'\r'), shown(received));
    }
    return 0;
}
