// Where the settings file goes: beside the program when its folder takes new
// files, otherwise in the user's configuration folder.

#include "inifile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace modcfg;

namespace {

enum class Folder { Writable, ReadOnly, Missing };

struct PathCase
{
    const char *label;
    Folder folder;
    bool beside; // the file stays beside the program
};

constexpr PathCase PathCases[] = {
    {"Writable", Folder::Writable, true},
    {"ReadOnly", Folder::ReadOnly, false},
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
        ASSERT_TRUE(m_home.isValid());
        m_config = m_home.filePath(QStringLiteral("config"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config));
    }
    void TearDown() override
    {
        // QTemporaryDir must be able to remove what it holds.
        ::chmod(QFile::encodeName(m_home.filePath(QStringLiteral("bin"))).constData(), 0700);
    }

    QTemporaryDir m_home;
    QString m_config;
};

TEST_P(SettingsFilePathTest, FallsBackToTheConfigurationFolder)
{
    const PathCase &c = GetParam();
    const QString program = m_home.filePath(QStringLiteral("bin"));
    if (c.folder != Folder::Missing) {
        ASSERT_TRUE(QDir().mkpath(program));
    }
    if (c.folder == Folder::ReadOnly) {
        ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0555), 0);
        if (::access(QFile::encodeName(program).constData(), W_OK) == 0)
            GTEST_SKIP() << "runs as root, where every folder takes files; run as a normal "
                            "user to check a read-only program folder";
    }

    const QString path = SettingsFilePath(program);
    if (c.beside) {
        EXPECT_EQ(path, program + QStringLiteral("/sniffer.ini"));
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
}

INSTANTIATE_TEST_SUITE_P(Folders, SettingsFilePathTest, testing::ValuesIn(PathCases),
                         [](const auto &info) { return std::string(info.param.label); });

} // namespace
