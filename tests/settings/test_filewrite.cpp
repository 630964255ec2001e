// The one way files are written: every step of the replacement checked, the
// system's reason handed on, the old file whole after any failure; on a
// real full disk and with a failure injected at each step.

#include "filewrite.h"
#include "inifile.h"
#include "recordlist.h"
#include "settingsfile.h"
#ifndef Q_OS_WIN
#include "tinydisk.h"
#endif

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

#ifdef Q_OS_WIN
#include <winerror.h>
#endif

using namespace modcfg;
using fileaccess::WriteFault;
using fileaccess::WriteStep;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool put(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// A record list of a few records, as a line keeps it.
QByteArray someRecords(int count)
{
    QByteArray data = "[STAT]\nQTY=" + QByteArray::number(count) + "\n";
    for (int n = 1; n <= count; ++n)
        data += "[" + RecordSectionName(quint32(n)).toLatin1() + "]\nSN=SN-" +
                QByteArray::number(n) + "\nUID=00112233AABBCC" +
                QByteArray::number(n % 100).rightJustified(2, '0') + "\n";
    return data;
}

const ModuleRecord Record{QStringLiteral("SN-NEW"), QStringLiteral("1.0"), QStringLiteral("TCU"),
                          QStringLiteral("2025-11-04"), QStringLiteral("00112233AABBCCDD")};

struct FaultCase
{
    const char *label;
    WriteStep step;
    int error;
};

void PrintTo(const FaultCase &c, std::ostream *os)
{
    *os << c.label;
}

// The system's own error codes.
#ifdef Q_OS_WIN
const FaultCase FaultCases[] = {
    {"CreateRefused", WriteStep::Create, ERROR_ACCESS_DENIED},
    {"WriteOnAFullDisk", WriteStep::Write, ERROR_DISK_FULL},
    {"SyncFailsOnTheDisk", WriteStep::Sync, ERROR_CRC},
    {"CloseOverQuota", WriteStep::Close, ERROR_HANDLE_DISK_FULL},
    {"RenameRefused", WriteStep::Rename, ERROR_SHARING_VIOLATION},
};
#else
const FaultCase FaultCases[] = {
    {"CreateRefused", WriteStep::Create, EACCES}, {"WriteOnAFullDisk", WriteStep::Write, ENOSPC},
    {"SyncFailsOnTheDisk", WriteStep::Sync, EIO}, {"CloseOverQuota", WriteStep::Close, EDQUOT},
    {"RenameRefused", WriteStep::Rename, EBUSY},
};
#endif

class WriteFaultTest : public testing::TestWithParam<FaultCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("sniffer.ini"));
        m_old = someRecords(20);
        ASSERT_TRUE(put(m_path, m_old));
    }

    void expectOldFileOnly()
    {
        EXPECT_EQ(bytesOf(m_path), m_old);
        EXPECT_EQ(entriesOf(m_dir.path()), QStringList{QStringLiteral("sniffer.ini")});
    }

    QTemporaryDir m_dir;
    QString m_path;
    QByteArray m_old;
};

TEST_P(WriteFaultTest, FailureSaysTheSystemsReasonAndKeepsTheOldFile)
{
    const FaultCase &c = GetParam();
    const QString reasonText = qt_error_string(c.error);
    {
        const WriteFault fault(c.step, c.error);
        QString reason;
        EXPECT_FALSE(WriteWholeFile(m_path, "[STAT]\nQTY=1\n", &reason));
        EXPECT_EQ(reason, reasonText);
        expectOldFileOnly();

        // A record: the text names the file and the reason, nothing is lost.
        const RecordResult record = AddRecord(SettingsFile(m_path), Record);
        EXPECT_EQ(record.status.error, SettingsError::WriteFailed);
        EXPECT_TRUE(record.status.text.contains(m_path)) << record.status.text.toStdString();
        EXPECT_TRUE(record.status.text.endsWith(reasonText)) << record.status.text.toStdString();
        EXPECT_EQ(record.number, 0u);
        expectOldFileOnly();

        // The check before a recording takes the same steps up to the sync.
        const SettingsStatus check = SettingsFile(m_path).checkWritable();
        if (c.step == WriteStep::Rename) {
            EXPECT_TRUE(check.isOk()) << check.text.toStdString();
        } else {
            EXPECT_EQ(check.error, SettingsError::NotWritable);
            EXPECT_TRUE(check.text.endsWith(reasonText)) << check.text.toStdString();
        }
        expectOldFileOnly();
    }
    // Without the fault the same record is stored.
    const RecordResult record = AddRecord(SettingsFile(m_path), Record);
    EXPECT_TRUE(record.status.isOk()) << record.status.text.toStdString();
    EXPECT_EQ(record.number, 21u);
}

INSTANTIATE_TEST_SUITE_P(Steps, WriteFaultTest, testing::ValuesIn(FaultCases),
                         [](const auto &info) { return std::string(info.param.label); });

#ifndef Q_OS_WIN
// (A small disk of a test's own is made on Linux only.)
// ---- a real full disk ---------------------------------------------------------------

class FullDiskTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_disk.isMounted())
            GTEST_SKIP() << m_disk.reason().toStdString();
        m_path = m_disk.filePath(QStringLiteral("sniffer.ini"));
        m_old = someRecords(200); // about 10 KiB
        ASSERT_GT(m_old.size(), 8 * 1024);
        ASSERT_TRUE(put(m_path, m_old));
    }

    TinyDisk m_disk{64};
    QString m_path;
    QByteArray m_old;
};

// Room for the lock file, not for the rewritten file: the record fails with
// the system's reason and every earlier record stays.
TEST_F(FullDiskTest, RecordThatDoesNotFitFailsAndKeepsEveryEarlierRecord)
{
    // First the check before a recording finds it.
    ASSERT_TRUE(m_disk.fill(8 * 1024));
    const SettingsStatus check = SettingsFile(m_path).checkWritable();
    EXPECT_EQ(check.error, SettingsError::NotWritable);
    EXPECT_TRUE(check.text.contains(m_path)) << check.text.toStdString();
    EXPECT_TRUE(check.text.endsWith(qt_error_string(ENOSPC))) << check.text.toStdString();

    const RecordResult record = AddRecord(SettingsFile(m_path), Record);
    EXPECT_EQ(record.status.error, SettingsError::WriteFailed);
    EXPECT_TRUE(record.status.text.contains(m_path)) << record.status.text.toStdString();
    EXPECT_TRUE(record.status.text.endsWith(qt_error_string(ENOSPC)))
        << record.status.text.toStdString();
    EXPECT_EQ(bytesOf(m_path), m_old);
    EXPECT_EQ(entriesOf(m_disk.path()),
              (QStringList{QStringLiteral(".filler"), QStringLiteral("sniffer.ini")}));
    EXPECT_FALSE(
        WriteIniString(QStringLiteral("STAT"), QStringLiteral("QTY"), QStringLiteral("7"), m_path));
    EXPECT_EQ(bytesOf(m_path), m_old);
}

TEST_F(FullDiskTest, CheckFindsADiskTooFullForTheRewrittenFile)
{
    // Room for a new file of the old one's size, not for the record beside.
    ASSERT_TRUE(m_disk.fill(m_old.size() + 4096));
    EXPECT_EQ(SettingsFile(m_path).checkWritable().error, SettingsError::NotWritable);
    ASSERT_TRUE(QFile::remove(m_disk.filePath(QStringLiteral(".filler"))));
    EXPECT_TRUE(SettingsFile(m_path).checkWritable().isOk());
    EXPECT_EQ(entriesOf(m_disk.path()), QStringList{QStringLiteral("sniffer.ini")});
}

TEST_F(FullDiskTest, AnyFileThatDoesNotFitIsNotReportedAsWritten)
{
    ASSERT_TRUE(m_disk.fill(4096));
    const QString other = m_disk.filePath(QStringLiteral("saved.json"));
    QString reason;
    EXPECT_FALSE(WriteWholeFile(other, QByteArray(64 * 1024, 'x'), &reason));
    EXPECT_EQ(reason, qt_error_string(ENOSPC));
    EXPECT_FALSE(QFile::exists(other));
}
#endif

} // namespace
