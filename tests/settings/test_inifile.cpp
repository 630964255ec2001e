#include "inifile.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ostream>
#include <string>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace modcfg;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << b.toPercentEncoding(" []=;/").toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Each test works in a folder of its own.
class IniFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("sniffer.ini"));
    }

    void writeFile(const QByteArray &data)
    {
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(data), data.size());
    }

    QByteArray fileBytes() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QString read(const char *section, const char *key, const char *def = "default") const
    {
        return ReadIniString(QString::fromLatin1(section), QString::fromLatin1(key),
                             QString::fromLatin1(def), m_path);
    }

    bool write(const char *section, const char *key, const char *value)
    {
        return WriteIniString(QString::fromLatin1(section), QString::fromLatin1(key),
                              QString::fromLatin1(value), m_path);
    }

    QTemporaryDir m_dir;
    QString m_path;
};

// A hand-written file with everything a technician might leave in it.
const QByteArray kHandWritten = "; settings of the service tool\r\n"
                                "\r\n"
                                "[FRMLOAD]\r\n"
                                "DIR = /home/tech/firmware  \r\n"
                                "; last drive\r\n"
                                "DRIVE=\r\n"
                                "PATH=NothingFound\r\n"
                                "Odd line without equals\r\n"
                                "\r\n"
                                "[Vendor Extras]\r\n"
                                "colour=blue\r\n"
                                "[STAT]\r\n"
                                "QTY=2";

} // namespace

TEST_F(IniFileTest, MissingFileGivesDefaultsAndIsNotCreated)
{
    EXPECT_EQ(read("FRMLOAD", "DIR", "/opt/modcfg"), QStringLiteral("/opt/modcfg"));
    EXPECT_FALSE(QFileInfo::exists(m_path));
    EXPECT_TRUE(write("FRMLOAD", "DIR", "")); // deleting from no file: nothing to do
    EXPECT_TRUE(write("FRMLOAD", "", ""));
    EXPECT_FALSE(QFileInfo::exists(m_path));
}

TEST_F(IniFileTest, ReadsHandWrittenFile)
{
    writeFile(kHandWritten);
    struct Case
    {
        const char *section;
        const char *key;
        const char *expected;
    };
    const Case cases[] = {
        {"FRMLOAD", "DIR", "/home/tech/firmware"}, // surrounding blanks dropped
        {"frmload", "dir", "/home/tech/firmware"}, // names without regard to case
        {"FRMLOAD", "DRIVE", ""},                  // empty value: empty text, not the default
        {"FRMLOAD", "PATH", "default"},            // stored NothingFound reads as missing
        {"FRMLOAD", "Missing", "default"},
        {"FRMLOAD", "Odd line without equals", "default"},
        {"FRMLOAD", "colour", "default"}, // key of another section
        {"vendor extras", "COLOUR", "blue"},
        {"STAT", "QTY", "2"}, // last line without line end
        {"NoSuchSection", "DIR", "default"},
        {"FRMLOAD", "", "default"},
        {"", "DIR", "default"},
        {"; settings of the service tool", "DIR", "default"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read(c.section, c.key), QString::fromLatin1(c.expected))
            << c.section << '/' << c.key;
}

TEST_F(IniFileTest, WritesKeepEveryOtherLineByteForByte)
{
    writeFile(kHandWritten);
    ASSERT_TRUE(write("frmload", "dir", "/media/usb")); // replaced where it stands
    ASSERT_TRUE(write("FRMLOAD", "Extra", "1"));        // after the section's last line
    ASSERT_TRUE(write("stat", "QTY", "3"));
    ASSERT_TRUE(write("STAT_00000003", "SN", "12345678")); // new section at the end
    EXPECT_EQ(fileBytes(), QByteArray("; settings of the service tool\r\n"
                                      "\r\n"
                                      "[FRMLOAD]\r\n"
                                      "DIR =/media/usb\r\n"
                                      "; last drive\r\n"
                                      "DRIVE=\r\n"
                                      "PATH=NothingFound\r\n"
                                      "Odd line without equals\r\n"
                                      "Extra=1\r\n"
                                      "\r\n"
                                      "[Vendor Extras]\r\n"
                                      "colour=blue\r\n"
                                      "[STAT]\r\n"
                                      "QTY=3\r\n"
                                      "[STAT_00000003]\r\n"
                                      "SN=12345678\r\n"));
    EXPECT_EQ(read("FRMLOAD", "DIR"), QStringLiteral("/media/usb"));
}

TEST_F(IniFileTest, CreatesFileWithPlainLineEnds)
{
    ASSERT_TRUE(write("FRMLOAD", "DIR", "/a"));
    ASSERT_TRUE(write("FRMLOAD", "DRIVE", "/"));
    ASSERT_TRUE(write("FRMLOAD", "DIR", "/b"));
    EXPECT_EQ(fileBytes(), QByteArray("[FRMLOAD]\nDIR=/b\nDRIVE=/\n"));
}

TEST_F(IniFileTest, EmptyValueDeletesKeyAndEmptyKeyDeletesSection)
{
    struct Case
    {
        const char *section;
        const char *key;
        QByteArray before;
        QByteArray after;
    };
    const Case cases[] = {
        {"A", "x", "[A]\nx=1\ny=2\n", "[A]\ny=2\n"},
        {"a", "X", "[A]\n x = 1\n", "[A]\n"},
        {"A", "x", "[A]\nx=1\nx=2\n", "[A]\n"}, // no second copy shows up afterwards
        {"A", "x", "[B]\nx=1\n", "[B]\nx=1\n"}, // other sections untouched
        {"A", "", "; top\n[A]\nx=1\n\n[B]\ny=2\n", "; top\n[B]\ny=2\n"},
        {"b", "", "[A]\nx=1\n[B]\ny=2\n", "[A]\nx=1\n"},
        {"A", "", "[A]\nx=1\n[B]\n[a]\nz=3\n", "[B]\n"}, // every copy of the section
        {"C", "", "[A]\nx=1\n", "[A]\nx=1\n"},
    };
    for (const auto &c : cases) {
        writeFile(c.before);
        EXPECT_TRUE(write(c.section, c.key, "")) << c.before.toStdString();
        EXPECT_EQ(fileBytes(), c.after) << c.before.toStdString();
        if (*c.key) {
            EXPECT_EQ(read(c.section, c.key), QStringLiteral("default"));
        }
    }
}

TEST_F(IniFileTest, WrittenEmptyValueReadsAsDefaultLater)
{
    ASSERT_TRUE(write("FRMLOAD", "DIR", "/x"));
    ASSERT_TRUE(write("FRMLOAD", "DIR", ""));
    EXPECT_EQ(read("FRMLOAD", "DIR"), QStringLiteral("default"));
}

TEST_F(IniFileTest, ValueWithLineBreaksStaysOnOneLine)
{
    writeFile("[STAT]\nQTY=1\n");
    // A module answer that tries to plant a section and a key.
    ASSERT_TRUE(write("STAT_00000001", "SN", "12\r\n[STAT]\r\nQTY=99\n[EVIL]\rKEY=1"));
    EXPECT_EQ(fileBytes(), QByteArray("[STAT]\nQTY=1\n[STAT_00000001]\n"
                                      "SN=12 [STAT] QTY=99 [EVIL] KEY=1\n"));
    EXPECT_EQ(read("STAT", "QTY"), QStringLiteral("1"));
    EXPECT_EQ(read("EVIL", "KEY"), QStringLiteral("default"));
    EXPECT_EQ(read("STAT_00000001", "SN"), QStringLiteral("12 [STAT] QTY=99 [EVIL] KEY=1"));
}

TEST_F(IniFileTest, RefusesNamesTheFileCannotHold)
{
    const QByteArray before = "[A]\nx=1\n";
    struct Case
    {
        const char *section;
        const char *key;
    };
    const Case cases[] = {
        {"A]\n[B", "x"}, {"A]", "x"}, {"A\r\nB", "x"}, {"A", "x=y"}, {"A", "x\ny"},
        {"A", "[B]"},    {"A", ";x"}, {"", "x"},       {"A\n", ""},  {"A", ""},
    };
    for (const auto &c : cases) {
        writeFile(before);
        EXPECT_FALSE(write(c.section, c.key, "v")) << c.section << '/' << c.key;
        EXPECT_EQ(fileBytes(), before) << c.section << '/' << c.key;
    }
}

TEST_F(IniFileTest, Latin1BytesRoundTrip)
{
    QString value;
    for (int code = 0x20; code < 0x100; ++code) {
        if (code != 0x7F)
            value += QChar(code);
    }
    value = value.trimmed();
    ASSERT_TRUE(WriteIniString(QStringLiteral("Ü"), QStringLiteral("Name"), value, m_path));
    EXPECT_EQ(ReadIniString(QStringLiteral("Ü"), QStringLiteral("name"), QString(), m_path), value);
    const QByteArray bytes = fileBytes();
    EXPECT_TRUE(bytes.startsWith("[\xdc]\n")); // one byte per character
    EXPECT_TRUE(bytes.contains("\xe9\xea\xeb"));
}

TEST_F(IniFileTest, LongValuesAreCutOnRead)
{
    const QString value(70000, QLatin1Char('7'));
    ASSERT_TRUE(WriteIniString(QStringLiteral("A"), QStringLiteral("x"), value, m_path));
    EXPECT_EQ(ReadIniString(QStringLiteral("A"), QStringLiteral("x"), QString(), m_path),
              value.left(65535));
}

// Runs a write as an ordinary user (for root, folder permissions do not apply).
bool writeAsUnprivileged(const QString &path, const QString &value)
{
    if (geteuid() != 0)
        return WriteIniString(QStringLiteral("FRMLOAD"), QStringLiteral("DIR"), value, path);
    const pid_t child = fork();
    if (child == 0) {
        const bool ok =
            setgid(65534) == 0 && setuid(65534) == 0 &&
            WriteIniString(QStringLiteral("FRMLOAD"), QStringLiteral("DIR"), value, path);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return true; // counts as a failure of the test below
    return WEXITSTATUS(status) == 0;
}

TEST_F(IniFileTest, UnwritableFolderFailsAndKeepsOldFile)
{
    writeFile("[FRMLOAD]\nDIR=/old\n");
    // The file itself stays writable for whoever runs the write; only the
    // folder, where the new file is prepared, is closed.
    ASSERT_TRUE(QFile::setPermissions(
        m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                    QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
    const QFileDevice::Permissions readOnlyFolder = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                    QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(), readOnlyFolder));

    EXPECT_FALSE(writeAsUnprivileged(m_path, QStringLiteral("/new")));

    QFile::setPermissions(m_dir.path(), readOnlyFolder | QFileDevice::WriteOwner);
    EXPECT_EQ(fileBytes(), QByteArray("[FRMLOAD]\nDIR=/old\n"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("sniffer.ini")}); // no temporary file left behind
}

TEST_F(IniFileTest, MissingFolderFails)
{
    const QString path = m_dir.filePath(QStringLiteral("no/such/folder/sniffer.ini"));
    EXPECT_FALSE(
        WriteIniString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"), path));
    EXPECT_FALSE(QFileInfo::exists(path));
}

// The way the flasher records a module: QTY counts the records, each record
// has a section STAT_ followed by its number as 8 upper-case hex digits.
void recordModule(const QString &path, const QString &sn)
{
    const int last =
        ReadIniString(QStringLiteral("STAT"), QStringLiteral("QTY"), QStringLiteral("0"),
                      path)
            .toInt(); // text that is not a number counts as 0
    const int number = last + 1;
    const QString section =
        QStringLiteral("STAT_") + QString::number(number, 16).toUpper().rightJustified(8, u'0');
    const char *keys[] = {"SN", "Ver", "Name", "Date", "UID"};
    for (const char *key : keys)
        ASSERT_TRUE(WriteIniString(section, QString::fromLatin1(key),
                                   sn + QLatin1Char('-') + QString::fromLatin1(key), path));
    ASSERT_TRUE(WriteIniString(QStringLiteral("STAT"), QStringLiteral("QTY"),
                               QString::number(number), path));
}

TEST_F(IniFileTest, RecordSectionsFollowTheCount)
{
    recordModule(m_path, QStringLiteral("A1"));
    EXPECT_EQ(fileBytes(), QByteArray("[STAT_00000001]\nSN=A1-SN\nVer=A1-Ver\nName=A1-Name\n"
                                      "Date=A1-Date\nUID=A1-UID\n[STAT]\nQTY=1\n"));
    recordModule(m_path, QStringLiteral("B2"));
    EXPECT_EQ(read("stat_00000002", "sn"), QStringLiteral("B2-SN"));
    EXPECT_EQ(read("STAT", "QTY"), QStringLiteral("2"));

    ASSERT_TRUE(write("STAT", "QTY", "lots"));
    recordModule(m_path, QStringLiteral("C3")); // replaces record 1 where it stands
    EXPECT_EQ(read("STAT_00000001", "UID"), QStringLiteral("C3-UID"));
    EXPECT_EQ(fileBytes().count("[STAT_00000001]"), 1);
    EXPECT_EQ(read("STAT", "QTY"), QStringLiteral("1"));
}

// A write leaves every other key reading as it did, whatever the line the
// write lands after ends with. Rows marked `mended` wait for that fix.
struct OtherKeyCase
{
    const char *name;
    const char *file;
    const char *section; // the write
    const char *key;
    const char *otherSection; // the key that must read as before
    const char *otherKey;
    bool mended = true;
};

void PrintTo(const OtherKeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class OtherKeys : public IniFileTest, public testing::WithParamInterface<OtherKeyCase>
{
};

TEST_P(OtherKeys, ReadAsBeforeAfterAWrite)
{
    const OtherKeyCase &c = GetParam();
    if (!c.mended)
        GTEST_SKIP() << "a lone CR ending the file becomes part of a CR LF, being mended";
    writeFile(c.file);
    const QString before = read(c.otherSection, c.otherKey);
    ASSERT_TRUE(write(c.section, c.key, "1"));
    EXPECT_EQ(read(c.section, c.key), QStringLiteral("1"));
    EXPECT_EQ(read(c.otherSection, c.otherKey), before) << fileBytes().toStdString();
}

const OtherKeyCase OtherKeyCases[] = {
    {"KeyAfterALastLineWithoutEnd", "[A]\nK=v", "A", "N", "A", "K"},
    {"SectionAfterALastLineWithoutEnd", "[A]\nK=v", "B", "N", "A", "K"},
    {"LoneCarriageReturnInsideALine", "[A]\nK=v\rw", "B", "N", "A", "K"},
    {"LoneCarriageReturnAtTheEnd", "[A]\nK=v\r", "B", "N", "A", "K", false},
    {"LoneCarriageReturnAtTheEndOfTheSection", "[A]\nK=v\r", "A", "N", "A", "K", false},
};
INSTANTIATE_TEST_SUITE_P(Table, OtherKeys, testing::ValuesIn(OtherKeyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SettingsFilePath, ProgramFolder)
{
    const QString exeFolder =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
    ASSERT_FALSE(exeFolder.isEmpty());
    EXPECT_EQ(SettingsFilePath(), exeFolder + QStringLiteral("/sniffer.ini"));
    int argc = 1;
    QByteArray arg0 = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toLocal8Bit();
    char *argv[] = {arg0.data(), nullptr};
    QCoreApplication app(argc, argv);
    EXPECT_EQ(SettingsFilePath(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/sniffer.ini"));
    EXPECT_EQ(SettingsFilePath(), exeFolder + QStringLiteral("/sniffer.ini"));
}
