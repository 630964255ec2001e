#include "inidocument.h"
#include "inifile.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ostream>
#include <string>

#ifndef Q_OS_WIN
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

TEST_F(IniFileTest, EveryCharacterRoundTrips)
{
    // Every module byte as its character, blanks at both ends included; only
    // line breaks cannot be kept.
    QString value;
    for (int code = 1; code < 0x100; ++code) {
        if (code != '\r' && code != '\n')
            value += QChar(code);
    }
    value += QStringLiteral(" /home/u/Документы ");
    ASSERT_TRUE(WriteIniString(QStringLiteral("Ü"), QStringLiteral("Name"), value, m_path));
    EXPECT_EQ(ReadIniString(QStringLiteral("ü"), QStringLiteral("name"), QString(), m_path), value);
    const QByteArray bytes = fileBytes();
    EXPECT_TRUE(bytes.startsWith("[\xc3\x9c]\n")); // written as UTF-8
    EXPECT_TRUE(bytes.contains("\xc3\xa9\xc3\xaa\xc3\xab"));
}

// How the profile functions read a file, and what a write leaves behind.
struct ProfileCase
{
    const char *label;
    const char *before; // the file as found
    const char *section;
    const char *key;
    const char *value;    // written first unless null
    const char *after;    // the file afterwards (unchanged when null)
    const char *expected; // what a read gives then
};

void PrintTo(const ProfileCase &c, std::ostream *os)
{
    *os << c.label;
}

const ProfileCase ProfileCases[] = {
    // Values in matching quotes come back without them.
    {"DoubleQuotes", "[STAT]\nQTY=\"5\"\n", "STAT", "QTY", nullptr, nullptr, "5"},
    {"SingleQuotes", "[STAT]\nQTY='5'\n", "STAT", "QTY", nullptr, nullptr, "5"},
    {"QuotedPath", "[FRMLOAD]\nDIR = \"/home/u/My Firmware\" \n", "FRMLOAD", "DIR", nullptr,
     nullptr, "/home/u/My Firmware"},
    {"BlanksInsideQuotes", "[A]\nx=\" 1 \"\n", "A", "x", nullptr, nullptr, " 1 "},
    {"EmptyQuotes", "[A]\nx=\"\"\n", "A", "x", nullptr, nullptr, ""},
    {"QuotedNothingFound", "[A]\nx='NothingFound'\n", "A", "x", nullptr, nullptr, "default"},
    {"UnmatchedQuotes", "[A]\nx=\"5'\n", "A", "x", nullptr, nullptr, "\"5'"},
    {"LoneQuote", "[A]\nx=\"\n", "A", "x", nullptr, nullptr, "\""},
    {"InnerQuotes", "[A]\nx=a \"b\" c\n", "A", "x", nullptr, nullptr, "a \"b\" c"},
    {"QuotedValueReplaced", "[STAT]\nQTY=\"5\"\n", "STAT", "QTY", "6", "[STAT]\nQTY=6\n", "6"},
    // Values that would not read back as they are go within quotes.
    {"BlanksKeptByQuotes", "", "A", "x", " padded ", "[A]\nx=\" padded \"\n", " padded "},
    {"QuotesKeptByQuotes", "", "A", "x", "'q'", "[A]\nx=\"'q'\"\n", "'q'"},
    {"OneQuoteAsItIs", "", "A", "x", "\"q", "[A]\nx=\"q\n", "\"q"},
    // A byte-order mark does not hide the first section, and stays.
    {"ByteOrderMark", "\xEF\xBB\xBF[STAT]\r\nQTY=3\r\n", "STAT", "QTY", nullptr, nullptr, "3"},
    {"ByteOrderMarkKept", "\xEF\xBB\xBF[STAT]\nQTY=3\n", "STAT", "QTY", "4",
     "\xEF\xBB\xBF[STAT]\nQTY=4\n", "4"},
    // Lines in any script; old single-byte files read as before and keep
    // their bytes where nothing changes.
    {"Utf8Path", "[FRMLOAD]\nDIR=/home/u/Документы\n", "FRMLOAD", "DIR", nullptr, nullptr,
     "/home/u/Документы"},
    {"Utf8PathWritten", "", "FRMLOAD", "DIR", "/home/u/Документы",
     "[FRMLOAD]\nDIR=/home/u/\xD0\x94\xD0\xBE\xD0\xBA\xD1\x83\xD0\xBC\xD0\xB5\xD0\xBD\xD1"
     "\x82\xD1\x8B\n",
     "/home/u/Документы"},
    {"Latin1Line", "[FRMLOAD]\nDIR=/home/u/Caf\xE9\n", "FRMLOAD", "DIR", nullptr, nullptr,
     "/home/u/Café"},
    {"Latin1LineKept", "[A]\nname=Caf\xE9\n", "A", "x", "/home/u/Документы",
     "[A]\nname=Caf\xE9\nx=/home/u/\xD0\x94\xD0\xBE\xD0\xBA\xD1\x83\xD0\xBC\xD0\xB5\xD0"
     "\xBD\xD1\x82\xD1\x8B\n",
     "/home/u/Документы"},
    {"Latin1AfterUtf8", "[A]\nx=Документы\ny=\xE9\n", "A", "y", nullptr, nullptr, "é"},
    {"Latin1SectionName", "[\xDC]\nName=\xE9\xEA\xEB", "Ü", "name", nullptr, nullptr, "éêë"},
    // A lone CR ends a line, before and after the next write.
    {"LoneCrLines", "[A]\rx=1\ry=2\r", "A", "y", nullptr, nullptr, "2"},
    {"LoneCrAtEnd", "[STAT]\nQTY=2\r", "STAT", "QTY", nullptr, nullptr, "2"},
    {"LoneCrKeptOnWrite", "[STAT]\nQTY=2\r", "STAT", "Other", "1", "[STAT]\nQTY=2\rOther=1\n", "1"},
    {"LoneCrFileStyle", "[A]\rx=1\r", "A", "y", "2", "[A]\rx=1\ry=2\r", "2"},
    {"LoneCrBeforeCrLf", "[A]\r\nx=1\r\r\ny=2\r\n", "A", "x", nullptr, nullptr, "1"},
    {"LoneCrValueReplaced", "[A]\rx=1\ry=2", "A", "x", "3", "[A]\rx=3\ry=2", "3"},
};

class ProfileSemanticsTest : public IniFileTest, public testing::WithParamInterface<ProfileCase>
{
};

TEST_P(ProfileSemanticsTest, ReadsAndWritesAsTheProfileFunctions)
{
    const ProfileCase &c = GetParam();
    writeFile(QByteArray(c.before));
    if (c.value) {
        ASSERT_TRUE(WriteIniString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                   QString::fromUtf8(c.value), m_path));
    }
    EXPECT_EQ(fileBytes(), QByteArray(c.after ? c.after : c.before));
    EXPECT_EQ(ReadIniString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                            QStringLiteral("default"), m_path),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileSemanticsTest, testing::ValuesIn(ProfileCases),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(IniFileTest, LongValuesAreCutOnRead)
{
    const QString value(70000, QLatin1Char('7'));
    ASSERT_TRUE(WriteIniString(QStringLiteral("A"), QStringLiteral("x"), value, m_path));
    EXPECT_EQ(ReadIniString(QStringLiteral("A"), QStringLiteral("x"), QString(), m_path),
              value.left(65535));
}

// Lookups in one document between its changes: a section added, deleted or
// given a key is found as it stands now, the first of a name decides, names
// compare without regard to case.
TEST(IniDocumentLookups, FollowEveryChange)
{
    IniDocument document =
        IniDocument::fromBytes("[COM1]\nSerial=A\n[com1]\nSerial=B\n[COM2]\nSerial=C\n");
    EXPECT_EQ(document.value(QStringLiteral("Com1"), QStringLiteral("serial")),
              QStringLiteral("A"));
    EXPECT_EQ(document.value(QStringLiteral("COM2"), QStringLiteral("Serial")),
              QStringLiteral("C"));
    EXPECT_FALSE(document.value(QStringLiteral("COM3"), QStringLiteral("Serial")));

    ASSERT_TRUE(
        document.setValue(QStringLiteral("COM3"), QStringLiteral("Serial"), QStringLiteral("D")));
    EXPECT_EQ(document.value(QStringLiteral("com3"), QStringLiteral("Serial")),
              QStringLiteral("D"));
    EXPECT_EQ(document.value(QStringLiteral("COM2"), QStringLiteral("Serial")),
              QStringLiteral("C"));

    ASSERT_TRUE(document.setValue(QStringLiteral("COM1"), QString(), QString()));
    EXPECT_FALSE(document.value(QStringLiteral("COM1"), QStringLiteral("Serial")));
    EXPECT_EQ(document.value(QStringLiteral("COM2"), QStringLiteral("Serial")),
              QStringLiteral("C"));
    EXPECT_EQ(document.value(QStringLiteral("COM3"), QStringLiteral("Serial")),
              QStringLiteral("D"));

    ASSERT_TRUE(document.setValue(QStringLiteral("COM2"), QStringLiteral("Location"),
                                  QStringLiteral("usb-1")));
    EXPECT_EQ(document.value(QStringLiteral("COM2"), QStringLiteral("Location")),
              QStringLiteral("usb-1"));
    EXPECT_FALSE(document.value(QStringLiteral("COM3"), QStringLiteral("Location")));
    EXPECT_EQ(document.toBytes(),
              QByteArray("[COM2]\nSerial=C\nLocation=usb-1\n[COM3]\nSerial=D\n"));
}

#ifndef Q_OS_WIN
// (A folder's read-only attribute does not stop new files on Windows.)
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
#endif

TEST_F(IniFileTest, MissingFolderFails)
{
    const QString path = m_dir.filePath(QStringLiteral("no/such/folder/sniffer.ini"));
    EXPECT_FALSE(
        WriteIniString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"), path));
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A record made key by key with single writes, as the flasher did before
// AddRecord: QTY counts the records, each record has a section STAT_
// followed by its number as 8 upper-case hex digits. Each write lands in its
// own section, and a key that exists is replaced where it stands.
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
// write lands after ends with (a lone CR at the very end was once turned into
// a CR LF, found by fuzzing).
struct OtherKeyCase
{
    const char *name;
    const char *file;
    const char *section; // the write
    const char *key;
    const char *otherSection; // the key that must read as before
    const char *otherKey;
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
    {"LoneCarriageReturnAtTheEnd", "[A]\nK=v\r", "B", "N", "A", "K"},
    {"LoneCarriageReturnAtTheEndOfTheSection", "[A]\nK=v\r", "A", "N", "A", "K"},
};
INSTANTIATE_TEST_SUITE_P(Table, OtherKeys, testing::ValuesIn(OtherKeyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SettingsFilePath, ProgramFolder)
{
    // Found by the system before the application object exists, the same
    // folder as the object's, the folder of this test program.
    const QString before = SettingsFilePath();
    int argc = 1;
    char name[] = "test_inifile";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(SettingsFilePath(), folder + QStringLiteral("/sniffer.ini"));
    EXPECT_EQ(before, folder + QStringLiteral("/sniffer.ini"));
}
