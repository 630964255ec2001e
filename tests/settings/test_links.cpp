// Symbolic links on the way to a file the programs write: followed only
// where the system's protection of shared folders would follow them. A
// second user plants links in a folder everyone may write (the shared
// settings folder of a line); the administrator's writes must not go
// through them.

#include "filewrite.h"
#include "portnumberstore.h"
#include "recordlist.h"
#include "settingsfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace modcfg;

namespace {

constexpr unsigned kOtherUser = 65534; // "nobody"

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

enum class Writer { WholeFile, Record, Check, PortStore };

struct LinkCase
{
    const char *label;
    mode_t folderMode;    // of the shared folder
    unsigned folderOwner; // 0 or kOtherUser
    unsigned linkOwner;
    bool linkToFolder; // the link stands for the file's folder, not the file
    bool dangling;     // the file behind the link does not exist yet
    bool followed;
};

constexpr LinkCase LinkCases[] = {
    {"OtherUsersLinkInASharedFolder", 01777, 0, kOtherUser, false, false, false},
    {"OtherUsersDanglingLinkInASharedFolder", 01777, 0, kOtherUser, false, true, false},
    {"OtherUsersLinkToAFolderInASharedFolder", 01777, 0, kOtherUser, true, false, false},
    {"OwnLinkInASharedFolder", 01777, 0, 0, false, false, true},
    {"FolderOwnersLinkInASharedFolder", 01777, kOtherUser, kOtherUser, false, true, true},
    {"OtherUsersLinkWithoutTheStickyBit", 0777, 0, kOtherUser, false, false, true},
};

struct Run
{
    LinkCase link;
    Writer writer;
};

void PrintTo(const Run &r, std::ostream *os)
{
    *os << r.link.label << "/" << int(r.writer);
}

class LinkTest : public testing::TestWithParam<Run>
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to plant a link as a second user";
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
        // A folder only the administrator may enter, with a file of theirs.
        m_private = m_dir.filePath(QStringLiteral("private"));
        ASSERT_TRUE(QDir().mkdir(m_private));
        ASSERT_EQ(::chmod(QFile::encodeName(m_private).constData(), 0700), 0);
        m_target = m_private + QStringLiteral("/sniffer.ini");
        // The line's shared folder and the link planted there.
        m_shared = m_dir.filePath(QStringLiteral("line"));
        ASSERT_TRUE(QDir().mkdir(m_shared));
        const LinkCase &c = GetParam().link;
        ASSERT_EQ(::chown(QFile::encodeName(m_shared).constData(), c.folderOwner, c.folderOwner),
                  0);
        ASSERT_EQ(::chmod(QFile::encodeName(m_shared).constData(), c.folderMode), 0);
        if (!c.dangling) {
            QFile file(m_target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(m_old);
        }
        const QString link = m_shared + (c.linkToFolder ? QStringLiteral("/config")
                                                        : QStringLiteral("/sniffer.ini"));
        ASSERT_TRUE(QFile::link(c.linkToFolder ? m_private : m_target, link));
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), c.linkOwner, c.linkOwner), 0);
        m_path = c.linkToFolder ? link + QStringLiteral("/sniffer.ini") : link;
        m_link = link;
    }

    QTemporaryDir m_dir;
    QString m_private;
    QString m_target;
    QString m_shared;
    QString m_path; // what the administrator is told to write
    QString m_link;
    const QByteArray m_old = "[STAT]\nQTY=4\n";
};

TEST_P(LinkTest, AWriteFollowsALinkOnlyWhereTheSystemWould)
{
    const LinkCase &c = GetParam().link;
    bool done = false;
    QString text;
    switch (GetParam().writer) {
    case Writer::WholeFile:
        done = WriteWholeFile(m_path, "[STAT]\nQTY=5\n", &text);
        break;
    case Writer::Record: {
        const RecordResult record =
            AddRecord(SettingsFile(m_path), {QStringLiteral("SN-5"), {}, {}, {}, {}});
        done = record.status.isOk();
        text = record.status.text;
        if (!done) {
            EXPECT_EQ(record.status.error, SettingsError::UnsafeLink);
        }
        break;
    }
    case Writer::Check: {
        const SettingsStatus status = SettingsFile(m_path).checkWritable();
        done = status.isOk();
        text = status.text;
        break;
    }
    case Writer::PortStore: {
        const SettingsStatus status =
            PortNumberStore(m_path).update([](QList<StoredPort> &entries) {
                entries << StoredPort{
                    5,
                    PortKey{true, 0xC252, 0x1701, QStringLiteral("S5"), QStringLiteral("usb1/1-5")},
                    {}};
            });
        done = status.isOk();
        text = status.text;
        break;
    }
    }
    EXPECT_EQ(done, c.followed) << text.toStdString();
    if (c.followed)
        return;
    EXPECT_TRUE(text.contains(QStringLiteral("%1 is a symbolic link that another user (65534) "
                                             "put into the shared folder %2; it is not followed")
                                  .arg(m_link, m_shared)))
        << text.toStdString();
    // The file behind the link is as it was, or still not there, and is not
    // read through the link either.
    if (c.dangling) {
        EXPECT_FALSE(QFile::exists(m_target));
    } else {
        EXPECT_EQ(bytesOf(m_target), m_old);
        EXPECT_TRUE(SettingsFile(m_path).read().isEmpty());
        EXPECT_FALSE(PortNumberStore(m_path).read());
    }
    EXPECT_EQ(QDir(m_private).entryList(QDir::Files | QDir::Hidden),
              c.dangling ? QStringList() : QStringList{QStringLiteral("sniffer.ini")});
    EXPECT_TRUE(QFileInfo(m_link).isSymLink());
}

std::vector<Run> Runs()
{
    std::vector<Run> runs;
    for (const LinkCase &c : LinkCases)
        for (const Writer w : {Writer::WholeFile, Writer::Record, Writer::Check, Writer::PortStore})
            runs.push_back({c, w});
    return runs;
}

std::string RunName(const testing::TestParamInfo<Run> &info)
{
    static const char *const writers[] = {"WholeFile", "Record", "Check", "PortStore"};
    return std::string(info.param.link.label) + "_" + writers[int(info.param.writer)];
}

INSTANTIATE_TEST_SUITE_P(Links, LinkTest, testing::ValuesIn(Runs()), RunName);

} // namespace
