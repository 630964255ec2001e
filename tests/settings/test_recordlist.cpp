// The record list of the production recording: which number a record gets,
// what a record looks like in the file, and stations that record at once.

#include "inifile.h"
#include "recordlist.h"
#include "settingsfile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <map>

#ifdef Q_OS_WIN
#include "station.h"

#include <QDir>
#include <QProcess>

#include <memory>
#include <vector>
#else
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace modcfg;

// Numbering is tested twice over. A table of file texts goes through IniDocument straight to
// NextRecordNumber, without a file on disk, and a fixture lets AddRecord work on a real file in a
// temporary folder, then reads the result back as raw bytes or key by key. The last test runs
// several processes against one path, collects the numbers they report and compares that list with
// the finished file. Its reporting differs by platform, but both branches end in the same lines of
// text, so the checks after them are shared.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to stand in QString's
// own namespace, which these macros open when Qt is built with one.
QT_END_NAMESPACE

namespace {

// One row of the numbering table: a complete file text and the number the next record must get
// from it.
struct NumberCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char *label;
    // Turned into a QByteArray by its terminating zero, so a text with a zero byte inside would be
    // cut short.
    const char *file;
    quint32 expected;
};

// Without this overload GoogleTest would print a failing row as the raw bytes of the struct.
void PrintTo(const NumberCase &c, std::ostream *os)
{
    *os << c.label;
}

// Has no [STAT] section at all, so the number can come only from the section names.
constexpr const char *kThreeRecords = "[STAT_00000001]\nSN=a\n[STAT_00000002]\nSN=b\n"
                                      "[STAT_00000003]\nSN=c\n";

// The argument must be a string literal, because it is joined to its neighbours at compile time; a
// pointer such as kThreeRecords cannot be passed.
#define WITH_THREE(qty)                                                                            \
    "[STAT]\nQTY=" qty "\n[STAT_00000001]\nSN=a\n[STAT_00000002]\nSN=b\n"                          \
    "[STAT_00000003]\nSN=c\n"

// The count is rounded and one is added, so 4.5 becomes 5 and gives 6, while 1e-7 becomes 0 and
// gives 1. The highest existing section wins over a lower count: QTY=2 with three records gives 4.
// A count that is unusable or leaves no room for a next number is ignored, so 4294967295 gives 1
// in a file without records and 4 after three. If FFFFFFFF is taken, numbering goes on from the
// count, or from 1 when the count leads there too.
constexpr NumberCase NumberCases[] = {
    {"EmptyFile", "", 1},
    {"Count", "[STAT]\nQTY=4\n", 5},
    {"CountRoundsDown", "[STAT]\nQTY=4.4\n", 5},
    {"CountRoundsHalfUp", "[STAT]\nQTY=4.5\n", 6},
    {"FractionOnly", "[STAT]\nQTY=.5\n", 2},
    {"QuotedCount", "[STAT]\nQTY=\"4\"\n", 5},
    {"LeadingNumber", "[STAT]\nQTY=7abc\n", 8},
    {"Plus", "[STAT]\nQTY=+7\n", 8},
    {"ExponentWithoutDigits", "[STAT]\nQTY=1e\n", 2},
    {"Exponent", "[STAT]\nQTY=1e3\n", 1001},
    {"ExponentAndFraction", "[STAT]\nQTY=2.5e1\n", 26},
    {"NegativeExponent", "[STAT]\nQTY=1e-7\n", 1},
    {"TinyDigitsBigExponent", "[STAT]\nQTY=0.000000000000000000000000000004e30\n", 5},
    {"NotANumber", "[STAT]\nQTY=lots\n", 1},
    {"EmptyCount", "[STAT]\nQTY=\n", 1},
    {"LastPossible", "[STAT]\nQTY=4294967294\n", 0xFFFFFFFF},
    {"BeyondLast", "[STAT]\nQTY=4294967295\n", 1},
    // Never a section that exists, whatever QTY says.
    {"NoCount", kThreeRecords, 4},
    {"CountBehind", WITH_THREE("2"), 4},
    {"CountAhead", WITH_THREE("10"), 11},
    {"Negative", WITH_THREE("-5"), 4},
    {"NegativeZero", WITH_THREE("-0"), 4},
    {"HugeExponent", WITH_THREE("1e19"), 4},
    {"EndlessExponent", WITH_THREE("1e99999999999999999999999999999999"), 4},
    {"EndlessDigits", WITH_THREE("99999999999999999999999999999999999"), 4},
    {"BeyondLastWithRecords", WITH_THREE("4294967295"), 4},
    {"Garbage", WITH_THREE("\x01\xff"), 4},
    {"SectionInLowerCase", "[STAT]\nQTY=3\n[stat_0000000a]\nSN=x\n", 11},
    {"GapsStay", "[STAT]\nQTY=3\n[STAT_00000001]\n[STAT_00000007]\n", 8},
    {"NotRecordSections", "[STAT]\nQTY=1\n[STAT_1]\n[STAT_0000000G]\n[STAT_000000010]\n", 2},
    {"LastTakenCountContinues", WITH_THREE("3") "[STAT_FFFFFFFF]\nSN=z\n", 4},
    {"LastTakenFromTheStart", "[STAT]\nQTY=4294967294\n[STAT_FFFFFFFF]\nSN=z\n", 1},
};

} // namespace

class NextRecordNumberTest : public testing::TestWithParam<NumberCase>
{
};

// Checks the number against the table and, separately, against the sections of the same document.
TEST_P(NextRecordNumberTest, IsAlwaysAFreshNumber)
{
    const NumberCase &c = GetParam();
    const IniDocument document = IniDocument::fromBytes(QByteArray(c.file));
    const std::optional<quint32> number = NextRecordNumber(document);
    // Must be an ASSERT: the lines below dereference the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(number.has_value());
    EXPECT_EQ(*number, c.expected);
    // Holds whatever the table says. Case is ignored because [stat_0000000a] occupies number 10
    // just as [STAT_0000000A] does.
    EXPECT_FALSE(document.sectionNames().contains(RecordSectionName(*number), Qt::CaseInsensitive));
}

INSTANTIATE_TEST_SUITE_P(Cases, NextRecordNumberTest, testing::ValuesIn(NumberCases),
                         [](const auto &info) { return std::string(info.param.label); });

namespace {

// Gives each test its own temporary folder, which is removed together with m_dir.
class RecordListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Only the path is set. No file is created, so the first AddRecord of a test has to make
        // it.
        m_path = m_dir.filePath(QStringLiteral("sniffer.ini"));
    }

    QByteArray fileBytes() const
    {
        QFile file(m_path);
        // The marker keeps a file that cannot be opened apart from an empty one in a failed
        // comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QString read(const QString &section, const char *key) const
    {
        return ReadIniString(section, QString::fromLatin1(key), QStringLiteral("<none>"), m_path);
    }

    QTemporaryDir m_dir;
    QString m_path;
};

// Puts the id into every field, so a value that lands in another module's section shows up: "1"
// gives SN-1, Ver-1, Name-1, Date-1 and UID-1.
ModuleRecord recordOf(const QString &id)
{
    return {QStringLiteral("SN-") + id, QStringLiteral("Ver-") + id, QStringLiteral("Name-") + id,
            QStringLiteral("Date-") + id, QStringLiteral("UID-") + id};
}

} // namespace

TEST_F(RecordListTest, RecordsKeepTheirLayout)
{
    const SettingsFile file(m_path);
    const RecordResult first = AddRecord(file, recordOf(QStringLiteral("1")));
    ASSERT_TRUE(first.status.isOk()) << first.status.text.toStdString();
    EXPECT_EQ(first.number, 1u);
    EXPECT_EQ(first.section, QStringLiteral("STAT_00000001"));
    // Compared as bytes, since the order of sections and keys and the plain line feeds are part of
    // the layout.
    EXPECT_EQ(fileBytes(), QByteArray("[STAT]\nQTY=1\n[STAT_00000001]\nSN=SN-1\nVer=Ver-1\n"
                                      "Name=Name-1\nDate=Date-1\nUID=UID-1\n"));

    // Empty answers leave their keys out; the tenth record is in hex.
    ASSERT_TRUE(
        WriteIniString(QStringLiteral("STAT"), QStringLiteral("QTY"), QStringLiteral("9"), m_path));
    ModuleRecord partial = recordOf(QStringLiteral("10"));
    partial.version.clear();
    partial.date.clear();
    const RecordResult tenth = AddRecord(file, partial);
    ASSERT_TRUE(tenth.status.isOk());
    // QTY was set to 9 although only one record exists, so the count decides: 9 + 1 = 10. The
    // section name writes that as 0000000A, while QTY stays decimal.
    EXPECT_EQ(tenth.number, 10u);
    EXPECT_EQ(fileBytes(), QByteArray("[STAT]\nQTY=10\n[STAT_00000001]\nSN=SN-1\nVer=Ver-1\n"
                                      "Name=Name-1\nDate=Date-1\nUID=UID-1\n"
                                      "[STAT_0000000A]\nSN=SN-10\nName=Name-10\nUID=UID-10\n"));
}

TEST_F(RecordListTest, AbsurdCountNeverOverwritesARecord)
{
    // What an exponent in QTY did: the third module took the second's place.
    const SettingsFile file(m_path);
    ASSERT_TRUE(AddRecord(file, recordOf(QStringLiteral("a"))).status.isOk());
    // The count 1 is replaced by one that is out of range, so the next number has to come from the
    // highest section, 1, and becomes 2.
    ASSERT_TRUE(WriteIniString(QStringLiteral("STAT"), QStringLiteral("QTY"),
                               QStringLiteral("1e19"), m_path));
    const RecordResult second = AddRecord(file, recordOf(QStringLiteral("b")));
    const RecordResult third = AddRecord(file, recordOf(QStringLiteral("c")));
    EXPECT_EQ(second.number, 2u);
    EXPECT_EQ(third.number, 3u);
    EXPECT_EQ(read(QStringLiteral("STAT_00000001"), "UID"), QStringLiteral("UID-a"));
    EXPECT_EQ(read(QStringLiteral("STAT_00000002"), "UID"), QStringLiteral("UID-b"));
    EXPECT_EQ(read(QStringLiteral("STAT_00000003"), "UID"), QStringLiteral("UID-c"));
    // AddRecord wrote a usable count again, so the absurd value does not outlive the next
    // recording.
    EXPECT_EQ(read(QStringLiteral("STAT"), "QTY"), QStringLiteral("3"));
}

TEST_F(RecordListTest, UnwritableFileLosesNothingAndSaysWhy)
{
    const QString path = m_dir.filePath(QStringLiteral("no/such/line.ini"));
    const RecordResult result = AddRecord(SettingsFile(path), recordOf(QStringLiteral("x")));
    EXPECT_EQ(result.status.error, SettingsError::FolderMissing);
    // The text has to name the folder that is missing, not just the file.
    EXPECT_TRUE(result.status.text.contains(m_dir.filePath(QStringLiteral("no/such"))))
        << result.status.text.toStdString();
    // Numbers start at 1, so 0 means that no number was given out.
    EXPECT_EQ(result.number, 0u);
    EXPECT_TRUE(result.section.isEmpty());
}

// Eight stations record twenty modules each into one file at the same time.
// Each station is a process of its own that reports every number it got.
TEST_F(RecordListTest, StationsRecordingAtOnceEachGetTheirOwnRecords)
{
    // 8 stations with 20 records each make 160, so the numbers 1 to 160 must each turn up once.
    constexpr int kStations = 8;
    constexpr int kRecords = 20;
#ifdef Q_OS_WIN
    // Station processes (settingsstation), started one after the other.
    std::vector<std::unique_ptr<QProcess>> stations;
    for (int station = 0; station < kStations; ++station) {
        auto process = std::make_unique<QProcess>();
        process->start(StationProgram(),
                       {QStringLiteral("record"), QDir::toNativeSeparators(m_path),
                        QString::number(station), QString::number(kRecords)});
        ASSERT_TRUE(process->waitForStarted(10000));
        stations.push_back(std::move(process));
    }
    QByteArray reported;
    for (const auto &process : stations) {
        EXPECT_TRUE(process->waitForFinished(60000));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0);
        // Line ends are unified so that the parsing below sees the same lines on both platforms.
        reported += process->readAllStandardOutput().replace("\r\n", "\n");
    }
#else
    // The children write their reports into this pipe and the parent reads them.
    int results[2];
    // Nothing is ever written here. The children block on reading it until the last write end is
    // closed, which releases them together.
    int start[2];
    ASSERT_EQ(::pipe(results), 0);
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> stations;
    for (int station = 0; station < kStations; ++station) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child has to close its own copy of the start pipe's write end, or its read below
        // would never see the end of the pipe.
        if (pid == 0) {
            ::close(results[0]);
            ::close(start[1]);
            char c;
            (void)!::read(start[0], &c, 1); // all start when the pipe closes
            const SettingsFile file(m_path);
            for (int i = 0; i < kRecords; ++i) {
                // The id holds no space, so a good report such as "3.7 42" splits into exactly two
                // parts.
                const QString id = QStringLiteral("%1.%2").arg(station).arg(i);
                const RecordResult result = AddRecord(file, recordOf(id));
                // One short write per record: whole, even with eight writers.
                const QByteArray line =
                    (id + QLatin1Char(' ') +
                     (result.status.isOk() ? QString::number(result.number)
                                           : QStringLiteral("failed:") + result.status.text))
                        .toUtf8() +
                    '\n';
                (void)!::write(results[1], line.constData(), size_t(line.size()));
            }
            // Leaves without running destructors; the child's copy of m_dir would otherwise delete
            // the folder the other stations are still writing in.
            _exit(0);
        }
        stations.push_back(pid);
    }
    ::close(results[1]);
    ::close(start[0]);
    ::close(start[1]);

    QByteArray reported;
    char buffer[4096];
    // Ends when the last child has gone and no write end is open. Reading before waiting matters,
    // since a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = ::read(results[0], buffer, sizeof buffer)) > 0;)
        reported.append(buffer, n);
    ::close(results[0]);
    for (const pid_t pid : stations) {
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
#endif

    // Sorted by number, so the first and last entries are the lowest and highest numbers handed
    // out.
    std::map<quint32, QString> owners; // record number -> module
    for (const QByteArray &line : reported.split('\n')) {
        // The text ends in a line feed, so the split yields an empty last piece.
        if (line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split(' ');
        ASSERT_EQ(parts.size(), 2) << line.toStdString();
        bool ok = false;
        const quint32 number = parts[1].toUInt(&ok);
        // A station that failed reports "failed:" and a text instead of a number; the test then
        // stops here, or at the size check above, and shows that line.
        ASSERT_TRUE(ok) << line.toStdString();
        EXPECT_TRUE(owners.emplace(number, QString::fromUtf8(parts[0])).second)
            << "number " << number << " handed out twice";
    }
    // 160 different numbers whose lowest is 1 and highest is 160 leave no gap between them.
    ASSERT_EQ(owners.size(), std::size_t(kStations * kRecords));
    EXPECT_EQ(owners.begin()->first, 1u);
    EXPECT_EQ(owners.rbegin()->first, quint32(kStations * kRecords));
    EXPECT_EQ(read(QStringLiteral("STAT"), "QTY"), QString::number(kStations * kRecords));

    const IniDocument document = SettingsFile(m_path).read();
    // One section for each record, plus [STAT].
    EXPECT_EQ(document.sectionNames().size(), kStations * kRecords + 1);
    // Each section must hold the fields of the module whose station reported that number; a record
    // overwritten by another station would carry the wrong id.
    for (const auto &[number, id] : owners) {
        const QString section = RecordSectionName(number);
        const ModuleRecord expected = recordOf(id);
        EXPECT_EQ(document.value(section, QStringLiteral("SN")), expected.serialNumber);
        EXPECT_EQ(document.value(section, QStringLiteral("Ver")), expected.version);
        EXPECT_EQ(document.value(section, QStringLiteral("Name")), expected.name);
        EXPECT_EQ(document.value(section, QStringLiteral("Date")), expected.date);
        EXPECT_EQ(document.value(section, QStringLiteral("UID")), expected.uid);
    }
}
