// Where the settings file goes: beside the program while it runs from its
// build tree or from the user's own home, otherwise (an installed program,
// for root as for anyone) in the user's configuration folder.

#include "inifile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <utility>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace modcfg;

#ifdef Q_OS_WIN
namespace {

// On Windows the file is beside the program wherever it was put, except in
// the system's folders for installed programs: there it is in the user's
// %APPDATA%\modcfg.
struct WindowsCase
{
    const char *label;
    const char *folder; // below the test's root; "PF" stands for Program Files
    bool beside;
};

constexpr WindowsCase WindowsCases[] = {
    {"Installed", "PF/modcfg", false},
    {"ProgramFilesItself", "PF", false},
    {"Elsewhere", "Tools/modcfg", true},
    {"NonAsciiFolder", "Werkzeug/modcfg-\xc3\xa4 \xce\xa9 \xe6\xb8\xac", true},
    {"NameThatOnlyStartsLikeProgramFiles", "PF-old/modcfg", true},
    {"Missing", "no/such/folder", false},
};

void PrintTo(const WindowsCase &c, std::ostream *os)
{
    *os << c.label;
}

class WindowsSettingsPathTest : public testing::TestWithParam<WindowsCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_programFiles = m_root.filePath(QStringLiteral("PF"));
        m_appData = m_root.filePath(QStringLiteral("AppData/Roaming"));
        ASSERT_TRUE(QDir().mkpath(m_programFiles));
        ASSERT_TRUE(QDir().mkpath(m_appData));
        for (const char *name : {"ProgramFiles", "ProgramW6432", "APPDATA"}) {
            m_old.append({name, qEnvironmentVariable(name)});
            qputenv(name, QDir::toNativeSeparators(
                              QString::fromLatin1(name) == u"APPDATA" ? m_appData : m_programFiles)
                              .toLocal8Bit());
        }
    }
    void TearDown() override
    {
        for (const auto &[name, value] : std::as_const(m_old))
            qputenv(name, value.toLocal8Bit());
    }

    QTemporaryDir m_root;
    QString m_programFiles;
    QString m_appData;
    QList<std::pair<const char *, QString>> m_old;
};

} // namespace

TEST_P(WindowsSettingsPathTest, BesideTheProgramUnlessItIsInstalled)
{
    const WindowsCase &c = GetParam();
    const QString program = m_root.filePath(QString::fromUtf8(c.folder));
    if (c.label != std::string("Missing")) {
        ASSERT_TRUE(QDir().mkpath(program));
    }
    const QString path = SettingsFilePath(program);
    const QString expected =
        c.beside ? QFileInfo(program).canonicalFilePath() + QStringLiteral("/sniffer.ini")
                 : m_appData + QStringLiteral("/modcfg/sniffer.ini");
    EXPECT_EQ(path.toStdString(), expected.toStdString());
    // Either folder takes the first record, non-ASCII names as well.
    EXPECT_TRUE(
        WriteIniString(QStringLiteral("STAT"), QStringLiteral("QTY"), QStringLiteral("1"), path));
    EXPECT_EQ(
        ReadIniString(QStringLiteral("STAT"), QStringLiteral("QTY"), QStringLiteral("0"), path),
        QStringLiteral("1"));
    EXPECT_EQ(QFileInfo::exists(program + QStringLiteral("/sniffer.ini")), c.beside);
}

INSTANTIATE_TEST_SUITE_P(Folders, WindowsSettingsPathTest, testing::ValuesIn(WindowsCases),
                         [](const auto &info) { return std::string(info.param.label); });

#else
namespace {

enum class Folder { BuildTree, InHome, Installed, HomeIsRoot, ReadOnlyInHome, Missing };

struct PathCase
{
    const char *label;
    Folder folder;
    bool beside; // the file stays beside the program
};

constexpr PathCase PathCases[] = {
    {"BuildTree", Folder::BuildTree, true},
    {"InHome", Folder::InHome, true},
    {"Installed", Folder::Installed, false},
    {"HomeIsRoot", Folder::HomeIsRoot, false},
    {"ReadOnlyInHome", Folder::ReadOnlyInHome, false},
    {"Missing", Folder::Missing, false},
};

void PrintTo(const PathCase &c, std::ostream *os)
{
    *os << c.label;
}

class SettingsFilePathTest : public testing::TestWithParam<PathCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_home = QFileInfo(m_root.path()).canonicalFilePath() + QStringLiteral("/home/tech");
        ASSERT_TRUE(QDir().mkpath(m_home));
        m_config = m_root.filePath(QStringLiteral("config"));
        m_oldHome = qgetenv("HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(m_home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config));
    }
    void TearDown() override
    {
        qputenv("HOME", m_oldHome);
        if (m_oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
        // QTemporaryDir must be able to remove what it holds.
        ::chmod(QFile::encodeName(m_home + QStringLiteral("/bin")).constData(), 0700);
    }

    QTemporaryDir m_root;
    QString m_home;
    QString m_config;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
};

// Gives path and everything below it to the unprivileged user 65534 (root
// only; in a child that then becomes that user).
void GiveToNobody(const QString &path)
{
    if (::lchown(QFile::encodeName(path).constData(), 65534, 65534) != 0)
        ::_exit(2);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (::lchown(QFile::encodeName(it.next()).constData(), 65534, 65534) != 0)
            ::_exit(2);
    }
}

} // namespace

TEST_P(SettingsFilePathTest, BesideTheProgramOnlyInItsBuildOrTheUsersHome)
{
    const PathCase &c = GetParam();
    QString program;
    switch (c.folder) {
    case Folder::BuildTree: {
        const QString build = m_root.filePath(QStringLiteral("src/modcfg/build"));
        program = build + QStringLiteral("/app/modcfg-cli");
        ASSERT_TRUE(QDir().mkpath(program));
        QFile cache(build + QStringLiteral("/CMakeCache.txt"));
        ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
        break;
    }
    case Folder::InHome:
        program = m_home + QStringLiteral("/tools/modcfg");
        break;
    case Folder::Installed:
        // What `cmake --install` makes: a prefix outside the user's home,
        // which root (and its owner) may write.
        program = m_root.filePath(QStringLiteral("usr/local/bin"));
        break;
    case Folder::HomeIsRoot:
        qputenv("HOME", "/");
        program = m_root.filePath(QStringLiteral("usr/local/bin"));
        break;
    case Folder::ReadOnlyInHome:
        program = m_home + QStringLiteral("/bin");
        break;
    case Folder::Missing:
        program = m_home + QStringLiteral("/no/such/bin");
        break;
    }
    if (c.folder != Folder::Missing) {
        ASSERT_TRUE(QDir().mkpath(program));
    }
    // Root may write into any folder: a read-only program folder is checked
    // as an unprivileged user, in a child that is given the test's folders.
    pid_t child = -1;
    if (c.folder == Folder::ReadOnlyInHome) {
        ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0555), 0);
        if (::access(QFile::encodeName(program).constData(), W_OK) == 0) {
            ASSERT_EQ(::geteuid(), 0u) << "a folder of mode 0555 takes files";
            child = ::fork();
            ASSERT_GE(child, 0);
            if (child > 0) {
                int status = -1;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    << "the unprivileged check failed (its output is above)";
                return;
            }
            GiveToNobody(m_root.path());
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            if (::access(QFile::encodeName(program).constData(), W_OK) == 0)
                ::_exit(4);
        }
    }
    // In the child the outcome is its exit status.
    const auto finishChild = [child] {
        if (child == 0)
            ::_exit(testing::Test::HasFailure() ? 1 : 0);
    };

    const QString path = SettingsFilePath(program);
    if (c.beside) {
        EXPECT_EQ(path, QFileInfo(program).canonicalFilePath() + QStringLiteral("/sniffer.ini"));
        finishChild();
        return;
    }
    EXPECT_EQ(path, m_config + QStringLiteral("/modcfg/sniffer.ini"));
    // The folder exists, so the first record can be written there.
    EXPECT_TRUE(QFileInfo(m_config + QStringLiteral("/modcfg")).isDir());
    EXPECT_TRUE(
        WriteIniString(QStringLiteral("STAT"), QStringLiteral("QTY"), QStringLiteral("1"), path));
    EXPECT_EQ(
        ReadIniString(QStringLiteral("STAT"), QStringLiteral("QTY"), QStringLiteral("0"), path),
        QStringLiteral("1"));
    EXPECT_FALSE(QFileInfo::exists(program + QStringLiteral("/sniffer.ini")));
    finishChild();
}

INSTANTIATE_TEST_SUITE_P(Folders, SettingsFilePathTest, testing::ValuesIn(PathCases),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(SettingsFilePathTest, ConfigurationFolderMadeByRootBelongsToTheHomesOwner)
{
    // root with a technician's HOME (sudo that keeps it): the folders made
    // for the settings stay the technician's.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the home to another user";
    constexpr unsigned kTechnician = 65534;
    ASSERT_EQ(::chown(QFile::encodeName(m_home).constData(), kTechnician, kTechnician), 0);
    qunsetenv("XDG_CONFIG_HOME");
    const QString path = SettingsFilePath(m_root.filePath(QStringLiteral("usr/bin")));
    EXPECT_EQ(path, m_home + QStringLiteral("/.config/modcfg/sniffer.ini"));
    for (const char *folder : {"/.config", "/.config/modcfg"}) {
        struct stat info = {};
        ASSERT_EQ(::stat(QFile::encodeName(m_home + QLatin1String(folder)).constData(), &info), 0)
            << folder;
        EXPECT_EQ(info.st_uid, kTechnician) << folder;
        EXPECT_EQ(info.st_gid, kTechnician) << folder;
    }
}
#endif
