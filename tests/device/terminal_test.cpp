// The command exchange against a scripted port: each case is a script of
// read results and the answer and status texts it must give.

#include "terminal.h"

#include "recordingstatusline.h"
#include "scriptedserialport.h"

#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace modcfg;

namespace {

struct TerminalCase
{
    const char *name;
    const char *command;
    // Read results after the ClearInput read, in order; nullptr ends the list.
    std::vector<const char *> reads;
    // The answer; nullptr: the exchange fails (nothing returned).
    const char *answer;
    int readsUsed; // reads after the ClearInput read
    const char *leftover = "";
    bool failingRead = false; // the read after the scripted ones fails
};

const std::vector<TerminalCase> &cases()
{
    static const std::vector<TerminalCase> table = {
        {"EchoAndAnswerInOnePoll", "GETSN", {"GETSN\r\nSN0001\r\n> "}, "SN0001", 1},
        {"EchoThenAnswerLater", "GETSN", {"GETSN\r", "\nSN0001", "\r\n> "}, "SN0001", 3},
        {"EchoInTwoPieces", "GETVER", {"GET", "VER\r\n1.2\r\n> "}, "1.2", 2},
        // A long echo comes packet by packet: reads that bring text do not
        // use up the echo's reads.
        {"EchoInFourPieces",
         "SETAPPCFG 0102030405060708",
         {"SETAPP", "CFG 0102", "03040506", "0708\r\nOK\r\n> "},
         "OK",
         4},
        {"NoiseWithoutEchoGivesNoAnswer",
         "GETSN",
         {"ERR\r\n> ", "ERR\r\n> ", "ERR\r\n> "},
         "No answer",
         3},
        {"LeftoverIsCleared",
         "GETSN",
         {"GETSN\r\nSN0001\r\n> "},
         "SN0001",
         1,
         "GETSN\r\nOLD\r\n> stale"},
        {"EmptyAnswerGivesNoAnswer", "GETVIN", {"GETVIN\r\n\r\n> "}, "No answer", 4},
        {"MultiLineAnswer",
         "GETAPPINFO",
         {"GETAPPINFO\r\nline 1\r\nline 2\r\nline 3\r\n> "},
         "line 1\r\nline 2\r\nline 3",
         1},
        {"PrefixEchoDoesNotMatch", "GETVER", {"GETVERX\r\n1.2\r\n> "}, "No answer", 2},
        {"EchoAfterNoise", "GETVER", {"ERR\r\n> GETVER\r\n1.2\r\n> "}, "1.2", 1},
        {"TextAfterPrompt", "GETSN", {"GETSN\r\nSN0001\r\n> junk"}, "No answer", 4},
        {"SecondPromptInText", "GETSN", {"GETSN\r\nA\r\n> B\r\n> "}, "No answer", 4},
        {"AnswerCompletedBySecondRead", "GETSN", {"GETSN\r\n", "S", "N\r\n> "}, "SN", 3},
        // Reads that bring text do not use up the answer's reads.
        {"AnswerTricklingInPiecesIsReceived",
         "GETSN",
         {"GETSN\r\n", "S", "N", "0", "0", "1", "\r\n", ">", " "},
         "SN001",
         9},
        {"AnswerStoppingHalfWayGivesNoAnswer", "GETSN", {"GETSN\r\nSN", "00"}, "No answer", 2},
        {"PromptInPiecesIsFound", "GETVER", {"GETVER\r\n1.2\r", "\n", ">", " "}, "1.2", 4},

        {"BinaryBytesKept", "GETUID", {"GETUID\r\n\xff\x01\xe9\r\n> "}, "\xff\x01\xe9", 1},
        {"FailingReadGivesNothing", "GETSN", {"GETSN\r\n"}, nullptr, 2, "", true},
    };
    return table;
}

void PrintTo(const TerminalCase &c, std::ostream *os)
{
    *os << c.name;
}

class TerminalTable : public testing::TestWithParam<TerminalCase>
{
protected:
    ScriptedSerialPort port;
    RecordingStatusLine status;
    // The port's own clock: empty polls cost no real time here.
    Terminal terminal{[this] { return port.clockMs(); }};

    void SetUp() override
    {
        port.setSleeps(false);
        ASSERT_TRUE(port.open());
    }
};

TEST_P(TerminalTable, Exchange)
{
    const TerminalCase &c = GetParam();
    port.pushRead(QByteArray(c.leftover)); // taken by ClearInput
    for (const char *chunk : c.reads) {
        port.pushRead(QByteArray(chunk));
        // Every chunk arrives after a few empty polls, as on a real line.
        port.pushEmptyReads(3);
    }
    if (c.failingRead)
        port.pushReadFailure();

    const std::optional<QString> answer =
        terminal.SendCommand(QString::fromLatin1(c.command), port, status);

    if (!c.answer) {
        EXPECT_FALSE(answer.has_value());
        return;
    }
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, QString::fromLatin1(c.answer));
    EXPECT_EQ(port.written(), QList<QByteArray>{QByteArray(c.command) + '\r'});

    // Count reads that brought something: the rest were empty polls.
    int chunksTaken = 0;
    for (const QString &call : port.calls()) {
        if (call.startsWith(QLatin1String("read ")) && call.size() > 5)
            ++chunksTaken;
    }
    const int leftoverReads = QByteArray(c.leftover).isEmpty() ? 0 : 1;
    EXPECT_EQ(chunksTaken - leftoverReads, qMin<int>(c.readsUsed, int(c.reads.size())));

    const QString expectedEnd = *answer == NoAnswer ? NoAnswer : QStringLiteral("Answer received");
    EXPECT_EQ(status.text(), expectedEnd);
    ASSERT_GE(status.history().size(), 3);
    EXPECT_EQ(status.history().at(0), QStringLiteral("Clearing input buffer"));
    EXPECT_EQ(status.history().at(1), QStringLiteral("Sending command"));
    EXPECT_EQ(status.history().at(2), QStringLiteral("Waiting echo"));
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminalTable, testing::ValuesIn(cases()),
                         [](const auto &info) { return std::string(info.param.name); });

// The status line hears of each command sent as an event of its own (the
// command line names it with -v), not through the wording of the text.
TEST(Terminal, TellsTheStatusLineWhichCommandWasSent)
{
    struct CommandsHeard : RecordingStatusLine
    {
        void commandSent(const QString &command) override { heard << command; }
        QStringList heard;
    };
    ScriptedSerialPort port;
    port.setSleeps(false);
    CommandsHeard status;
    Terminal terminal([&] { return port.clockMs(); });
    ASSERT_TRUE(port.open());
    port.pushRead(QByteArray()); // taken by ClearInput
    port.pushRead("GETSN\r\n00A1\r\n> ");

    EXPECT_EQ(terminal.SendCommand(QStringLiteral("GETSN"), port, status), QStringLiteral("00A1"));
    EXPECT_EQ(status.heard, QStringList{QStringLiteral("GETSN")});
}

// Bytes the flush before a command throws away (a boot loader's banner) are
// in the trace, marked as discarded.
TEST(Terminal, TracesTheBytesItDiscards)
{
    static QStringList traced;
    traced.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("modcfg.terminal.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { traced << message; });
    ScriptedSerialPort port;
    port.setSleeps(false);
    RecordingStatusLine status;
    Terminal terminal([&] { return port.clockMs(); });
    ASSERT_TRUE(port.open());
    port.pushRead("Boot loader 2.1\r\n> ");
    port.pushRead("GETSN\r\n00A1\r\n> ");
    const std::optional<QString> answer =
        terminal.SendCommand(QStringLiteral("GETSN"), port, status);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("modcfg.terminal.debug=false"));

    EXPECT_EQ(answer, QStringLiteral("00A1"));
    EXPECT_TRUE(traced.contains(QStringLiteral("discarded Boot loader 2.1\\r\\n> ")))
        << traced.join(u'\n').toStdString();
}

TEST(Terminal, SilentModuleGivesNoAnswerAfterTwoReadTimeouts)
{
    ScriptedSerialPort port;
    port.setSleeps(false);
    RecordingStatusLine status;
    Terminal terminal([&] { return port.clockMs(); });
    ASSERT_TRUE(port.open());

    EXPECT_EQ(terminal.SendCommand(QStringLiteral("GETSN"), port, status), NoAnswer);

    // Two reads of 100 empty polls each, 10 ms apiece.
    EXPECT_EQ(port.readCount(), 1 + 2 * 100);
    EXPECT_GE(port.clockMs(), 2000);
    EXPECT_EQ(status.text(), NoAnswer);
    EXPECT_EQ(terminal.noAnswerReason(), Terminal::NoAnswerReason::NoEcho);
    EXPECT_EQ(NoAnswerText(QStringLiteral("GETSN"), terminal.noAnswerReason()),
              QStringLiteral("No answer to GETSN"));
    // "Waiting echo" grows one dot per poll.
    EXPECT_TRUE(status.history().contains(QStringLiteral("Waiting echo") + QString(200, u'.')));
    EXPECT_FALSE(status.history().contains(QStringLiteral("Waiting echo") + QString(201, u'.')));
    EXPECT_FALSE(status.history().contains(QStringLiteral("Echo received")));
}

TEST(Terminal, EarlyWakingPollsDoNotShortenTheTimeout)
{
    // A port whose wait returns at once: 100 polls alone would pass in no
    // time; the read still waits out a second of the clock.
    ScriptedSerialPort port;
    port.setSleeps(false);
    double now = 0;
    Terminal terminal([&] { return now += 1; }); // every look at the clock costs 1 ms
    RecordingStatusLine status;
    ASSERT_TRUE(port.open());
    ASSERT_TRUE(terminal.SendCommand(QStringLiteral("X"), port, status).has_value());
    EXPECT_GT(port.readCount(), 1 + 2 * 100);
    EXPECT_GE(now, 2000);
}

TEST(Terminal, PortFailureSaysWhatBecameOfThePort)
{
    ScriptedSerialPort port;
    ASSERT_TRUE(port.setPortNumber(7));
    RecordingStatusLine status;
    Terminal terminal;
    // Not open: ClearInput's read fails.
    EXPECT_FALSE(terminal.SendCommand(QStringLiteral("GETSN"), port, status).has_value());
    EXPECT_EQ(status.text(), QStringLiteral("Port error on COM7: Port not open"));

    // The device hangs up while the command goes out, or while the answer
    // comes in.
    ASSERT_TRUE(port.open());
    port.setWriteFailure(SerialPortError::Gone);
    EXPECT_FALSE(terminal.SendCommand(QStringLiteral("GETSN"), port, status).has_value());
    EXPECT_EQ(status.text(), QStringLiteral("The device COM7 is gone"));
    port.setWriteFailure(SerialPortError::NoError);
    port.pushRead({});
    port.pushRead("GETSN\r\nSN0");
    port.pushReadFailure(SerialPortError::Gone);
    EXPECT_FALSE(terminal.SendCommand(QStringLiteral("GETSN"), port, status).has_value());
    EXPECT_EQ(status.text(), QStringLiteral("The device COM7 is gone"));
}

TEST(Terminal, LongAnswerInManyPiecesComesBackWhole)
{
    // 4 MiB with every byte value in it, in the pieces a terminal hands out,
    // each a poll after the one before.
    QByteArray document(4 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < document.size(); ++i)
        document[i] = char(i * 7 % 251);
    document.replace("\r\n> ", "\r\n>>");
    ScriptedSerialPort port;
    port.setSleeps(false);
    ASSERT_TRUE(port.open());
    port.pushRead({});
    const QByteArray wire = "GETINFOFILE\r\n" + document + "\r\n> ";
    for (qsizetype at = 0; at < wire.size(); at += 4095) {
        port.pushRead(wire.mid(at, 4095));
        port.pushEmptyReads(1);
    }
    LastTextStatusLine status;
    Terminal terminal([&] { return port.clockMs(); });

    const std::optional<QString> answer =
        terminal.SendCommand(QStringLiteral("GETINFOFILE"), port, status);

    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->size(), document.size());
    EXPECT_TRUE(*answer == QString::fromLatin1(document));
    EXPECT_EQ(status.text(), QStringLiteral("Answer received"));
}

TEST(Terminal, IncompleteAnswerWaitsThreeReadTimeoutsAfterItsLastText)
{
    struct Case
    {
        const char *name;
        std::vector<const char *> reads; // each after 50 empty polls
    };
    const Case cases[] = {
        {"SilentAfterEcho", {"GETSN\r\n"}},
        {"StopsHalfWay", {"GETSN\r\nSN", "00", "01"}},
        {"TextAfterPrompt", {"GETSN\r\nSN0001\r\n> junk"}},
    };
    for (const Case &c : cases) {
        ScriptedSerialPort port;
        port.setSleeps(false);
        ASSERT_TRUE(port.open());
        port.pushRead({});
        for (const char *chunk : c.reads) {
            port.pushEmptyReads(50);
            port.pushRead(chunk);
        }
        RecordingStatusLine status;
        Terminal terminal([&] { return port.clockMs(); });
        EXPECT_EQ(terminal.SendCommand(QStringLiteral("GETSN"), port, status), NoAnswer) << c.name;
        // 500 ms before each piece, then three reads of 100 empty polls.
        EXPECT_EQ(port.clockMs(), 500.0 * double(c.reads.size()) + 3000) << c.name;
        EXPECT_EQ(status.text(), NoAnswer) << c.name;
        EXPECT_EQ(terminal.noAnswerReason(), Terminal::NoAnswerReason::Silent) << c.name;
    }
}

TEST(Terminal, AnswerThatNeverEndsIsNoAnswerWithinItsLimits)
{
    // Text without a pause and without a prompt: given up after 8 MiB.
    {
        ScriptedSerialPort port;
        port.setSleeps(false);
        ASSERT_TRUE(port.open());
        port.pushRead({});
        port.pushRead("GETSN\r\n");
        for (int i = 0; i < 200; ++i)
            port.pushRead(QByteArray(64 * 1024, char('A' + i % 26)));
        LastTextStatusLine status;
        Terminal terminal([&] { return port.clockMs(); });
        EXPECT_EQ(terminal.SendCommand(QStringLiteral("GETSN"), port, status), NoAnswer);
        // The LF after the echo and 128 reads make more than 8 MiB.
        EXPECT_EQ(port.pendingReads(), 200 - 128);
        EXPECT_EQ(status.text(), NoAnswer);
        EXPECT_EQ(terminal.noAnswerReason(), Terminal::NoAnswerReason::TooLong);
        EXPECT_EQ(NoAnswerText(QStringLiteral("GETSN"), terminal.noAnswerReason()),
                  QStringLiteral("The answer to GETSN was longer than 8 MiB (8388608 "
                                 "characters); it was not read"));
        // The next exchange starts afresh.
        ScriptedSerialPort next;
        next.setSleeps(false);
        ASSERT_TRUE(next.open());
        next.pushRead({});
        next.pushRead("GETSN\r\nSN1\r\n> ");
        EXPECT_EQ(terminal.SendCommand(QStringLiteral("GETSN"), next, status), u"SN1");
        EXPECT_EQ(terminal.noAnswerReason(), Terminal::NoAnswerReason::Answered);
    }
    // A character every 900 ms, for ever: given up after 30 s.
    {
        ScriptedSerialPort port;
        port.setSleeps(false);
        ASSERT_TRUE(port.open());
        port.pushRead({});
        port.pushRead("GETSN\r\n");
        for (int i = 0; i < 60; ++i) {
            port.pushEmptyReads(90);
            port.pushRead("x");
        }
        LastTextStatusLine status;
        Terminal terminal([&] { return port.clockMs(); });
        EXPECT_EQ(terminal.SendCommand(QStringLiteral("GETSN"), port, status), NoAnswer);
        EXPECT_GE(port.clockMs(), 30000);
        EXPECT_LT(port.clockMs(), 31000);
        EXPECT_GT(port.pendingReads(), 0);
        EXPECT_EQ(terminal.noAnswerReason(), Terminal::NoAnswerReason::TooSlow);
    }
}

TEST(Terminal, UnboundTerminalFails)
{
    Terminal terminal;
    EXPECT_FALSE(terminal.ReadInput().has_value());
    EXPECT_FALSE(terminal.ClearInput());
    EXPECT_FALSE(terminal.SendText(QStringLiteral("RUN")));
}

TEST(Terminal, SendCommandBindsPortAndStatusLine)
{
    Terminal terminal;
    ScriptedSerialPort port;
    RecordingStatusLine status;
    ASSERT_TRUE(port.open());
    port.pushRead({});
    port.pushRead("GETSN\r\nSN7\r\n> ");
    EXPECT_EQ(terminal.SendCommand(QStringLiteral("GETSN"), port, status), QStringLiteral("SN7"));
    EXPECT_EQ(terminal.boundPort(), &port);
    EXPECT_EQ(terminal.boundStatus(), &status);
    // SendText on the bound port writes the text unchanged, no CR added.
    ASSERT_TRUE(terminal.SendText(QStringLiteral("RUN\r\n")));
    EXPECT_EQ(port.written().last(), QByteArray("RUN\r\n"));
}

TEST(Terminal, TrimWhitespace)
{
    struct Case
    {
        const char *in;
        const char *out;
    };
    constexpr Case table[] = {
        {" \tABC\r\n", "ABC"},    {"", ""},           {" \r\n\t", ""},
        {"A B\r\nC", "A B\r\nC"}, {"\vX\v", "\vX\v"},
    };
    for (const Case &c : table)
        EXPECT_EQ(TrimWhitespace(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

} // namespace
