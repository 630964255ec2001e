// What modcfg-cli writes on standard error, without a module: the transfer
// progress (on a clock of the test's own), the status line at each level,
// the held line of a log and the line prefix.

#include "clistatusline.h"
#include "console.h"
#include "transferprogress.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace modcfg {
namespace {

// ------------------------------------------------------------------ progress

struct Step
{
    qint64 ms;
    int acknowledged;
};

struct ProgressCase
{
    const char *name;
    int total;
    std::vector<Step> steps; // after start() at 0 ms
    const char *bar;
};

const ProgressCase ProgressCases[] = {
    {"NothingYet", 1066, {}, "[--------------------]   0 %  0/1066 KiB  -- KiB/s  -:-- left"},
    // The first block waits for the boot loader's erase: no rate from it.
    {"FirstBlockOnly",
     1066,
     {{30000, 1}},
     "[--------------------]   0 %  1/1066 KiB  -- KiB/s  -:-- left"},
    // 310 blocks in the second after the 202nd: 554 KiB left take 1.8 s.
    {"Halfway",
     1066,
     {{30000, 202}, {31000, 512}},
     "[#########-----------]  48 %  512/1066 KiB  310 KiB/s  0:02 left"},
    {"Complete",
     1066,
     {{500, 1}, {1500, 1066}},
     "[####################] 100 %  1066/1066 KiB  1065 KiB/s  0:00 left"},
    // A slow line: a decimal below 10 KiB/s, minutes and hours left.
    {"SlowLine",
     1066,
     {{0, 1}, {1000, 2}},
     "[--------------------]   0 %  2/1066 KiB  1.0 KiB/s  17:44 left"},
    {"VerySlowLine",
     1066,
     {{0, 1}, {10000, 2}},
     "[--------------------]   0 %  2/1066 KiB  0.1 KiB/s  2:57:20 left"},
    // 5 KiB left at 4 KiB/s take 1.25 s: the time left is the nearest
    // second, not one more that nobody waits for.
    {"TimeLeftIsTheNearestSecond",
     10,
     {{0, 1}, {1000, 5}},
     "[##########----------]  50 %  5/10 KiB  4.0 KiB/s  0:01 left"},
    // More than the total is a caller's slip: the bar never overflows.
    {"BeyondTheTotal",
     4,
     {{0, 1}, {1000, 9}},
     "[####################] 100 %  4/4 KiB  3.0 KiB/s  0:00 left"},
};

void PrintTo(const ProgressCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProgressText : public testing::TestWithParam<ProgressCase>
{
};

TEST_P(ProgressText, ShowsPercentKibRateAndTimeLeft)
{
    const ProgressCase &c = GetParam();
    qint64 now = 0;
    TransferProgress progress([&now] { return now; });
    progress.start(c.total);
    progress.update(0);
    for (const Step &step : c.steps) {
        now = step.ms;
        progress.update(step.acknowledged);
    }
    EXPECT_EQ(progress.barText(), QString::fromLatin1(c.bar));
    // The log line is the same without the bar.
    EXPECT_EQ(progress.lineText(),
              QString::fromLatin1(c.bar).mid(TransferProgress::BarCells + 3).trimmed());
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressText, testing::ValuesIn(ProgressCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Whatever the size, a log gets a line at 0 %, at every further tenth and at
// 100 %: eleven for a large transfer, fewer for one of a few blocks, and the
// count starts again with a new attempt.
TEST(ProgressLines, OnePerTenth)
{
    qint64 now = 0;
    TransferProgress progress([&now] { return now; });
    const auto linesOf = [&](int total) {
        QStringList lines;
        progress.start(total);
        for (int acknowledged = 0; acknowledged <= total; ++acknowledged) {
            now += 3;
            progress.update(acknowledged);
            if (progress.takeLineDue())
                lines << QString::number(progress.percent());
        }
        return lines;
    };
    const QStringList tenths = {"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"};
    EXPECT_EQ(linesOf(1025), tenths);    // 1 MiB
    EXPECT_EQ(linesOf(2097152), tenths); // the largest file the sender takes
    EXPECT_EQ(linesOf(3), (QStringList{"0", "33", "66", "100"}));
    EXPECT_EQ(linesOf(1), (QStringList{"0", "100"}));

    // A failed attempt after 40 %, then a new one.
    progress.start(100);
    int due = 0;
    for (int acknowledged = 0; acknowledged <= 45; ++acknowledged) {
        progress.update(acknowledged);
        due += progress.takeLineDue() ? 1 : 0;
    }
    EXPECT_EQ(due, 5);
    progress.start(100);
    progress.update(0);
    EXPECT_TRUE(progress.takeLineDue());
    EXPECT_FALSE(progress.takeLineDue());
}

// ------------------------------------------------------------------ standard error

// A console on a memory stream: what a log file would receive.
class ConsoleOutput : public testing::Test
{
protected:
    void TearDown() override
    {
        if (m_stream)
            std::fclose(m_stream);
        std::free(m_buffer);
    }

    Console &console(bool terminal = false)
    {
        m_stream = ::open_memstream(&m_buffer, &m_size);
        m_console = std::make_unique<Console>(m_stream, terminal);
        return *m_console;
    }
    QString written()
    {
        std::fflush(m_stream);
        return QString::fromLocal8Bit(m_buffer, qsizetype(m_size));
    }

    // The firmware update as the flows drive the status line and the
    // messages: a scan, a transfer of blocks (with the sender's per-block
    // text), the success status and the success message.
    void runUpdate(Console &console, CliStatusLine &status, int blocks)
    {
        status.setText(QStringLiteral("Scan for connected devices"));
        status.setProgress(0, blocks);
        for (int block = 1; block <= blocks; ++block) {
            status.setText(QStringLiteral("Sending block: ") + QString::number(block & 0xFF));
            status.setProgress(block, blocks);
        }
        status.setText(QStringLiteral("Update completed succesfully\r\n%1 bytes programmed")
                           .arg(blocks * 1024));
        console.writeLines(QStringLiteral("Update completed succesfully\r\nReport:OK\r\n%1 bytes "
                                          "programmed")
                               .arg(blocks * 1024));
        status.setProgress(0, 0);
        status.finish();
    }

    std::FILE *m_stream = nullptr;
    char *m_buffer = nullptr;
    std::size_t m_size = 0;
    std::unique_ptr<Console> m_console;
};

struct LevelCase
{
    const char *name;
    CliStatusLine::Level level;
    bool scanShown;
    int progressLines;
};

const LevelCase LevelCases[] = {
    {"Quiet", CliStatusLine::Level::Quiet, false, 0},
    {"Normal", CliStatusLine::Level::Normal, false, 11},
    {"Verbose", CliStatusLine::Level::Verbose, true, 11},
};

void PrintTo(const LevelCase &c, std::ostream *os)
{
    *os << c.name;
}

class StatusLevels : public ConsoleOutput, public testing::WithParamInterface<LevelCase>
{
};

// A log of a 1 MiB update: the success text once at every level, no block
// numbers, progress lines every tenth unless quiet.
TEST_P(StatusLevels, LogShowsTheSuccessOnceAndProgressPerTenth)
{
    qint64 now = 0;
    Console &out = console();
    CliStatusLine status(out, [&now] { return now += 2; });
    status.setLevel(GetParam().level);
    runUpdate(out, status, 1025);

    const QStringList lines = written().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.count(QStringLiteral("Update completed succesfully")), 1)
        << written().toStdString();
    EXPECT_EQ(lines.count(QStringLiteral("1049600 bytes programmed")), 1);
    EXPECT_EQ(lines.contains(QStringLiteral("Scan for connected devices")), GetParam().scanShown);
    EXPECT_FALSE(written().contains(QStringLiteral("Sending block")));
    const qsizetype progress = std::count_if(lines.begin(), lines.end(), [](const QString &line) {
        return line.contains(QStringLiteral(" KiB  "));
    });
    EXPECT_EQ(progress, GetParam().progressLines);
    EXPECT_EQ(lines.size(), progress + 3 + (GetParam().scanShown ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Levels, StatusLevels, testing::ValuesIn(LevelCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Verbose: the terminal's word that it sent a command names the command,
// whatever the status text says; the flows' text stays as it was (the dots
// of a poll are added to it).
TEST_F(ConsoleOutput, SendingCommandNamesTheCommand)
{
    Console &out = console();
    CliStatusLine status(out);
    status.setLevel(CliStatusLine::Level::Verbose);
    status.setText(QStringLiteral("Clearing input buffer"));
    status.setText(QStringLiteral("Sending command"));
    status.commandSent(QStringLiteral("GETSN"));
    EXPECT_EQ(status.text(), QStringLiteral("Sending command"));
    status.setText(QStringLiteral("Sending a command"));
    status.commandSent(QStringLiteral("GETUID"));
    status.setText(QStringLiteral("Waiting echo"));
    status.setText(QStringLiteral("Waiting echo."));
    status.setText(QStringLiteral("Waiting echo.."));
    status.setText(QStringLiteral("Echo received"));
    status.finish();
    EXPECT_EQ(written(), QStringLiteral("Clearing input buffer\nSending command GETSN\nSending a "
                                        "command GETUID\nWaiting echo\nEcho received\n"));
}

TEST_F(ConsoleOutput, TerminalRedrawsTheStatusWithTheCommandAndTheBar)
{
    qint64 now = 0;
    Console &out = console(true);
    CliStatusLine status(out, [&now] { return now; });
    status.setLevel(CliStatusLine::Level::Verbose);
    status.setText(QStringLiteral("Sending command"));
    status.commandSent(QStringLiteral("GETUID"));
    EXPECT_TRUE(written().endsWith(QStringLiteral("\r\033[KSending command GETUID")))
        << written().toStdString();
    status.setProgress(0, 300);
    status.setText(QStringLiteral("Sending block: 1"));
    now = 1000;
    status.setProgress(1, 300);
    EXPECT_TRUE(written().endsWith(
        QStringLiteral("\r\033[K[--------------------]   0 %  1/300 KiB  -- KiB/s  -:-- left")))
        << written().toStdString();
    EXPECT_FALSE(written().contains(QStringLiteral("Sending block")));
}

// Whatever a module or a device sends, a message line shows it written out:
// no title change, no clear screen, no colours, no line cut at a NUL.
TEST_F(ConsoleOutput, MessageLinesWriteControlCharactersOut)
{
    Console &out = console();
    out.writeLines(QStringLiteral("RUN\r\nApp \x1b]0;owned\x07\x1b[2J") + QChar(0) +
                   QStringLiteral("end\tx\u009b1m"));
    EXPECT_EQ(written(),
              QStringLiteral("RUN\nApp \\x1b]0;owned\\x07\\x1b[2J\\x00end\\tx\\x9b1m\n"));
}

// A status line is written before whatever comes next, unless that is a
// message repeating each of its lines; every line begins with the prefix.
TEST_F(ConsoleOutput, HeldLineGoesFirstOrIsDroppedAsRepeated)
{
    Console &out = console();
    out.setLinePrefix(QStringLiteral("COM202: "));
    out.holdLine(QStringLiteral("Binary File was not downloaded"));
    out.writeLines(QStringLiteral("Download was completed with Errors\r\nReport:"));
    out.holdLine(QStringLiteral("The device /dev/ttyACM0 is gone"));
    out.writeLines(QStringLiteral("Download was completed with Errors\r\nReport:\r\nThe device "
                                  "/dev/ttyACM0 is gone"));
    out.holdLine(QStringLiteral("Waiting echo"));
    out.holdLine(QStringLiteral("No answer"));
    out.clearStatus();
    EXPECT_EQ(written(), QStringLiteral("COM202: Binary File was not downloaded\n"
                                        "COM202: Download was completed with Errors\n"
                                        "COM202: Report:\n"
                                        "COM202: Download was completed with Errors\n"
                                        "COM202: Report:\n"
                                        "COM202: The device /dev/ttyACM0 is gone\n"
                                        "COM202: Waiting echo\n"
                                        "COM202: No answer\n"));
}

} // namespace
} // namespace modcfg
