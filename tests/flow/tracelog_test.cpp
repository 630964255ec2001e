// The session trace: what it keeps, what it drops when full, what it saves.

#include "devicelog.h"
#include "fileaccess.h"
#include "tracelog.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace modcfg {
namespace {

// Debug output is off for this category by default, so its message could reach the trace only if
// enableCategories() switched on more than the modcfg categories.
Q_LOGGING_CATEGORY(lcOther, "other.module", QtWarningMsg)

TEST(TraceLog, KeepsTheDebugMessagesOfTheModcfgCategoriesOnly)
{
    // Declared before the trace, whose callback holds a reference to it.
    QStringList echoed;
    TraceLog trace(true, [&](const QString &line) { echoed << line; });
    TraceLog::enableCategories();
    qCDebug(lcTerminal).noquote() << "sent" << EscapedBytes("GETSN\r");
    qCDebug(lcOther) << "not ours";
    // Filter rules apply to the whole process. They are cleared before the first ASSERT, so that
    // an early return cannot leave them set for later tests.
    QLoggingCategory::setFilterRules(QString());

    ASSERT_EQ(trace.lines().size(), 1);
    EXPECT_TRUE(trace.lines().first().endsWith(QStringLiteral("modcfg.terminal: sent GETSN\\r")))
        << trace.lines().first().toStdString();
    EXPECT_EQ(echoed, trace.lines());
}

TEST(TraceLog, DropsTheOldestLinesWhenFullAndSavesTheRest)
{
    TraceLog trace(true, {}, 3);
    for (int i = 1; i <= 5; ++i)
        trace.add(QStringLiteral("modcfg.device"), QStringLiteral("line %1").arg(i));
    const QStringList lines = trace.lines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("line 3")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("line 5")));
    EXPECT_EQ(trace.dropped(), 2);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.txt"));
    QString error;
    ASSERT_TRUE(trace.save(path, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList saved = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    ASSERT_EQ(saved.size(), 5); // the note, three lines, the empty end
    EXPECT_EQ(saved[0], QStringLiteral("(2 earlier lines were dropped)"));
    EXPECT_EQ(saved[1], lines[0]);

    // save() does not create missing folders: it returns false and fills in the error text.
    EXPECT_FALSE(trace.save(dir.filePath(QStringLiteral("no/such/folder/trace.txt")), &error));
    EXPECT_FALSE(error.isEmpty());
}

// A disk that fails the sync: the save says the system's reason and an
// earlier trace in its place stays whole.
TEST(TraceLog, SaveThatDoesNotReachTheDiskFailsAndKeepsTheOldFile)
{
    TraceLog trace(true);
    trace.add(QStringLiteral("modcfg.device"), QStringLiteral("opened"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.txt"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the earlier trace\n");
    }
    QString error;
    {
        const fileaccess::WriteFault fault(fileaccess::WriteStep::Sync, EIO);
        EXPECT_FALSE(trace.save(path, &error));
    }
    EXPECT_EQ(error, qt_error_string(EIO));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the earlier trace\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("trace.txt")});
}

// Long lines (answers of megabytes) are bounded by their characters.
TEST(TraceLog, DropsTheOldestLinesWhenTheirCharactersExceedTheBudget)
{
    // The limit of 1000 lines is out of reach here; the 3000 characters decide. Each line has 1001
    // characters plus its prefix, so two fit and a third exceeds the budget.
    TraceLog trace(true, {}, 1000, 3000);
    const QString chunk(1000, QLatin1Char('x'));
    for (int i = 1; i <= 5; ++i)
        trace.add(QStringLiteral("modcfg.terminal"), QString::number(i) + chunk);
    const QStringList lines = trace.lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QStringLiteral(": 4x")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral(": 5x")));
    EXPECT_EQ(trace.dropped(), 3);
    // A line longer than the whole budget is still kept, alone.
    trace.add(QStringLiteral("modcfg.terminal"), QString(5000, QLatin1Char('y')));
    // The long line pushes out the two that were left, which raises the dropped count from 3 to 5.
    ASSERT_EQ(trace.lines().size(), 1);
    EXPECT_TRUE(trace.lines().first().endsWith(QStringLiteral("yyy")));
    EXPECT_EQ(trace.dropped(), 5);
}

TEST(EscapedBytes, KeepsEveryByteVisibleOnOneLine)
{
    struct Case
    {
        QByteArray in;
        const char *out;
    };
    // The row with the zero byte gives its length, 7, because a plain literal would end at that
    // byte. The backslash is doubled, so escaped output cannot be confused with a backslash in the
    // data.
    const Case table[] = {
        {"GETSN\r", "GETSN\\r"},
        {"a\r\n> ", "a\\r\\n> "},
        {QByteArray("\0\x1b[2J\t\\", 7), "\\x00\\x1B[2J\\t\\\\"},
        {"\x7f\x80\xff", "\\x7F\\x80\\xFF"},
        {"", ""},
    };
    for (const Case &c : table)
        EXPECT_EQ(EscapedBytes(c.in), QString::fromLatin1(c.out)) << c.out;
}

// A second trace in one process is refused: it stays inactive, the first
// keeps the messages, and a warning after it (the case that used to loop
// without end) reaches the first as before. In a child process with a
// deadline, so that such a loop fails the test instead of stopping it.
TEST(TraceLog, ASecondTraceIsRefusedAndTheFirstKeepsWorking)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(10);
            TraceLog first(true);
            TraceLog::enableCategories();
            bool refused = false;
            {
                TraceLog second(true);
                refused = !second.isActive();
                qCWarning(lcTerminal) << "warned";
                qCDebug(lcTerminal) << "while a second exists";
                refused = refused && second.lines().isEmpty();
            }
            qCDebug(lcTerminal) << "after it";
            QLoggingCategory::setFilterRules(QString());
            const QStringList lines = first.lines();
            const bool kept = first.isActive() && lines.size() == 3 &&
                              lines.at(2).endsWith(QStringLiteral("after it"));
            std::fprintf(stderr, "refused %d, kept %d: %s\n", int(refused), int(kept),
                         qPrintable(lines.join(u'|')));
            std::exit(refused && kept ? 0 : 1);
        },
        testing::ExitedWithCode(0), "refused 1, kept 1");
}

} // namespace
} // namespace modcfg
