// The settings file on disk: its lock across processes, the check before a
// recording and what a rewrite keeps of the file it replaces.

#include "inifile.h"
#include "recordlist.h"
#include "settingsfile.h"
#include "settingslock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#ifdef Q_OS_WIN
#include "station.h"

#include <thread>
#else
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace modcfg;
using namespace std::chrono_literals;

// Changes go through SettingsFile, AddRecord or WriteIniString on a real file in a temporary
// folder, and the tests then compare its bytes, the folder's entries and, on Unix, its inode,
// owner and mode. Competition for the lock comes from LockHolder, a second process whose
// constructor returns once it is known whether that process got the lock. Its finish() has to run
// before a change can succeed on the same file. Parameter tables drive the checks of writability
// and ownership, and cases that need another user are skipped unless the tests run as root.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

#ifndef Q_OS_WIN
constexpr unsigned kOtherUser = 65534; // "nobody"
// Differs from kOtherUser, so that owner and group mixed up in a rewrite would be noticed.
constexpr unsigned kOtherGroup = 4321;

// The system calls take bytes in the file system's encoding. The result is a temporary, so its
// constData() may be used only within the same expression.
QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

struct stat statOf(const QString &path)
{
    // Stays all zero if stat fails, so a missing file yields inode 0 rather than random values.
    // Links are followed.
    struct stat info = {};
    (void)::stat(encoded(path).constData(), &info);
    return info;
}
#endif

// Supplies a path in a fresh folder but no file; each test writes the contents it starts from.
class SettingsFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("sniffer.ini"));
    }

    // An empty path means m_path. The ASSERTs leave only this helper and not the calling test,
    // which goes on after a failure here. The file is closed on return, so the data is there for
    // other processes to read.
    void writeFile(const QByteArray &data, const QString &path = {})
    {
        QFile file(path.isEmpty() ? m_path : path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(data), data.size());
    }

    QByteArray fileBytes() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Hidden and system files are listed too, so that a lock or temporary file left behind cannot
    // go unnoticed.
    QStringList entries() const
    {
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir m_dir;
    QString m_path;
};

#ifdef Q_OS_WIN
// Another process that holds the lock of a settings file until told to let
// go, or that takes it and dies without letting go: a station program.
class LockHolder
{
public:
    enum class End { Release, Die };

    LockHolder(const QString &path, End end)
    {
        m_station.start(StationProgram(),
                        {end == End::Die ? QStringLiteral("die") : QStringLiteral("hold"),
                         QDir::toNativeSeparators(path)});
        // The station answers with the line "1" once it has the lock. Waiting for that line keeps
        // the test from racing ahead of the lock.
        m_locked = m_station.waitForStarted(10000) && NextLineOf(m_station) == "1";
        // The station must be gone before the test looks at what it left behind.
        if (end == End::Die)
            finish();
    }
    ~LockHolder() { finish(); }

    bool hasLocked() const { return m_locked; }

    void finish()
    {
        // Makes a second call harmless, as when the destructor runs after an explicit finish().
        if (m_station.state() == QProcess::NotRunning)
            return;
        // The end of its input is the station's signal to let go; one that has not ended after ten
        // seconds is killed.
        m_station.closeWriteChannel();
        if (!m_station.waitForFinished(10000))
            m_station.kill();
    }

private:
    QProcess m_station;
    bool m_locked = false;
};
#else
// Another process that holds the lock of a settings file until told to let
// go, or that takes it and dies without letting go.
class LockHolder
{
public:
    enum class End { Release, Die };

    // Two pipes connect the processes: the child sends one byte through "ready" to say whether it
    // got the lock, then waits on "go" until the parent closes it.
    LockHolder(const QString &path, End end)
    {
        int ready[2];
        int go[2];
        // Leaves m_locked false, so hasLocked() reports the failure to the test.
        if (::pipe(ready) != 0 || ::pipe(go) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            auto *lock = new SettingsLock(path); // never destroyed when dying
            // Taken in the child, so that the lock belongs to a process other than the one running
            // the test.
            const char ok = lock->acquire(1s).isOk() ? '1' : '0';
            (void)!::write(ready[1], &ok, 1);
            // _exit runs no destructors, so the lock file stays behind as it would after a crash.
            if (end == End::Die)
                _exit(0);
            char c;
            (void)!::read(go[0], &c, 1);
            // Has to be explicit, because the _exit after it would not release the lock.
            delete lock;
            _exit(0);
        }
        ::close(ready[1]);
        ::close(go[0]);
        // Keeping this end open is what keeps the child waiting.
        m_go = go[1];
        char ok = '0';
        // If the child died without an answer, read returns 0 and the lock counts as not taken.
        m_locked = ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
        if (end == End::Die)
            finish();
    }
    ~LockHolder() { finish(); }

    bool hasLocked() const { return m_locked; }

    // Closes the pipe, which lets the child go on, and waits for its exit; after that the lock has
    // been released. Both fields are reset, so a further call does nothing.
    void finish()
    {
        if (m_go >= 0)
            ::close(m_go);
        m_go = -1;
        // Also collects the exit status; an ended child that nobody waited for would still count
        // as an existing process.
        if (m_pid > 0)
            (void)::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_go = -1;
    bool m_locked = false;
};
#endif

// Sets one key in section [A] through SettingsFile::update. A name the document refuses is turned
// into InvalidName, so a test can tell it from a lock or write error.
SettingsStatus setValue(const SettingsFile &file, const char *key, const char *value)
{
    return file.update([&](IniDocument &document) {
        return document.setValue(QStringLiteral("A"), QString::fromLatin1(key),
                                 QString::fromLatin1(value))
                   ? SettingsStatus::ok()
                   : SettingsStatus::failure(SettingsError::InvalidName, {});
    });
}

} // namespace

TEST_F(SettingsFileTest, LockHeldElsewhereEndsInATextAndChangesNothing)
{
    writeFile("[A]\nx=1\n");
    LockHolder holder(m_path, LockHolder::End::Release);
    ASSERT_TRUE(holder.hasLocked());
    // A short limit, because several calls below are each expected to run into the held lock.
    const SettingsFile file(m_path, 300ms);

    const SettingsStatus write = setValue(file, "x", "2");
    EXPECT_EQ(write.error, SettingsError::Locked);
    // The user needs to know which lock file is in the way, so the text must name it.
    EXPECT_TRUE(write.text.contains(SettingsLock::lockFilePath(m_path)))
        << write.text.toStdString();
    EXPECT_TRUE(write.text.contains(QStringLiteral("process"))) << write.text.toStdString();
    const RecordResult record = AddRecord(file, {QStringLiteral("SN1"), {}, {}, {}, {}});
    EXPECT_EQ(record.status.error, SettingsError::Locked);
    EXPECT_EQ(record.number, 0u);
    // The check before a recording must notice the lock as well, not only the writers.
    EXPECT_EQ(file.checkWritable().error, SettingsError::Locked);
    EXPECT_EQ(fileBytes(), QByteArray("[A]\nx=1\n"));

    holder.finish();
    // The same SettingsFile object works again once the lock is free; an earlier failure does not
    // stick to it.
    EXPECT_TRUE(setValue(file, "x", "2").isOk());
    EXPECT_EQ(fileBytes(), QByteArray("[A]\nx=2\n"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("sniffer.ini")}); // lock file gone
}

TEST_F(SettingsFileTest, LockOfADeadProcessIsTakenOver)
{
    writeFile("[A]\nx=1\n");
    LockHolder holder(m_path, LockHolder::End::Die);
    ASSERT_TRUE(holder.hasLocked());
    // Makes sure the case is real: without a lock file left over, the change below would prove
    // nothing.
    ASSERT_TRUE(QFileInfo::exists(SettingsLock::lockFilePath(m_path)));
    EXPECT_TRUE(setValue(SettingsFile(m_path, 2s), "x", "2").isOk());
    EXPECT_EQ(fileBytes(), QByteArray("[A]\nx=2\n"));
    // The takeover must end like any other change, with the lock file removed.
    EXPECT_FALSE(QFileInfo::exists(SettingsLock::lockFilePath(m_path)));
}

#ifdef Q_OS_WIN
TEST_F(SettingsFileTest, NamesOfOneFileShareItsLock)
{
    // Through its short name or another spelling of the path: the same file,
    // the same lock, and the file keeps its name.
    const QString path = m_dir.filePath(QStringLiteral("production line.ini"));
    writeFile("[A]\nx=1\n", path);
    // Asked for only now, because a short name exists only once the file does.
    const QString shortPath = ShortPathOf(path);
    // With short names switched off on the disk, both paths would be the same and the test would
    // show nothing.
    if (QFileInfo(shortPath).fileName() == QFileInfo(path).fileName())
        GTEST_SKIP() << "the disk keeps no short names";
    LockHolder holder(path, LockHolder::End::Release);
    ASSERT_TRUE(holder.hasLocked());
    for (const QString &name : {shortPath, m_dir.path() + QStringLiteral("/./production line.ini"),
                                m_dir.path() + QStringLiteral("/PRODUCTION LINE.INI")})
        EXPECT_EQ(setValue(SettingsFile(name, 200ms), "x", "2").error, SettingsError::Locked)
            << name.toStdString();
    holder.finish();
    EXPECT_TRUE(setValue(SettingsFile(shortPath), "x", "2").isOk());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[A]\nx=2\n"));
    // The change went through the short name, yet only the long one may be listed: the replacement
    // must not take over the name it was addressed by.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("production line.ini")});
}
#else
TEST_F(SettingsFileTest, NamesOfOneFileShareItsLock)
{
    // Through a link or another spelling of the path: the same file, the
    // same lock, and the link stays a link.
    writeFile("[A]\nx=1\n");
    // A second name in the same folder; the lock is taken through the real path and then tried
    // through the link.
    const QString link = m_dir.filePath(QStringLiteral("line.ini"));
    ASSERT_TRUE(QFile::link(m_path, link));
    LockHolder holder(m_path, LockHolder::End::Release);
    ASSERT_TRUE(holder.hasLocked());
    EXPECT_EQ(setValue(SettingsFile(link, 200ms), "x", "2").error, SettingsError::Locked);
    EXPECT_EQ(
        setValue(SettingsFile(m_dir.path() + QStringLiteral("/./sniffer.ini"), 200ms), "x", "2")
            .error,
        SettingsError::Locked);
    holder.finish();
    EXPECT_TRUE(setValue(SettingsFile(link), "x", "2").isOk());
    // Replacing the path as given would have put a plain file in the link's place and left the
    // target at x=1.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(fileBytes(), QByteArray("[A]\nx=2\n"));
}
#endif

// A change never rewrites the file in place: a reader that opened the file
// before reads the old contents whole, the new contents are a new file, and
// nothing else is left in the folder. Any user can check it.
TEST_F(SettingsFileTest, ChangeReplacesTheFileInOneStep)
{
    // Two records with QTY=2, so the record added below must get number 3.
    QByteArray old = "[STAT]\nQTY=2\n";
    for (int n = 1; n <= 2; ++n)
        old += "[STAT_0000000" + QByteArray::number(n) + "]\nSN=SN-" + QByteArray::number(n) + "\n";
    writeFile(old);
#ifdef Q_OS_WIN
    // Windows replaces no file that is open: the change waits for a reader
    // that lets go within a moment.
    QFile reader(m_path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    const QByteArray read = reader.readAll();
    // Lets go of the file while AddRecord is already at work. The test does not touch the reader
    // again until the thread has been joined.
    std::thread closer([&reader] {
        std::this_thread::sleep_for(300ms);
        reader.close();
    });
#else
    // Remembered to show later that another file stands under the same name.
    const ino_t inode = statOf(m_path).st_ino;
    QFile reader(m_path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
#endif

    const RecordResult record =
        AddRecord(SettingsFile(m_path), {QStringLiteral("SN-3"), {}, {}, {}, {}});
#ifdef Q_OS_WIN
    // Has to come before the ASSERT below: leaving the test with the thread still joinable would
    // end the whole program.
    closer.join();
    EXPECT_EQ(read, old);
#endif
    ASSERT_TRUE(record.status.isOk()) << record.status.text.toStdString();
    EXPECT_EQ(record.number, 3u);
#ifndef Q_OS_WIN
    // Read only after the change: the open descriptor still leads to the old file, although its
    // name now belongs to the new one.
    EXPECT_EQ(reader.readAll(), old);
    // The open reader keeps the old inode in use, so the system cannot have given its number to
    // the new file.
    EXPECT_NE(statOf(m_path).st_ino, inode);
#endif
    EXPECT_EQ(ReadIniString(QStringLiteral("STAT_00000003"), QStringLiteral("SN"), {}, m_path),
              QStringLiteral("SN-3"));
    EXPECT_TRUE(fileBytes().startsWith("[STAT]\nQTY=3\n[STAT_00000001]")) << fileBytes().data();
    EXPECT_EQ(entries(), QStringList{QStringLiteral("sniffer.ini")});
}

#ifdef Q_OS_WIN
// A reader that keeps the file open on Windows (another program) keeps it
// from being replaced: the change gives up with the system's reason and
// loses nothing.
TEST_F(SettingsFileTest, FileHeldOpenFailsTheChangeAndLosesNothing)
{
    const QByteArray old = "[STAT]\nQTY=1\n[STAT_00000001]\nSN=SN-1\n";
    writeFile(old);
    QFile reader(m_path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    // The reader stays open throughout, so here the wait for it to let go has to end in failure.
    const RecordResult record =
        AddRecord(SettingsFile(m_path), {QStringLiteral("SN-2"), {}, {}, {}, {}});
    EXPECT_EQ(record.status.error, SettingsError::WriteFailed);
    EXPECT_TRUE(record.status.text.startsWith(
        QStringLiteral("Cannot write the settings file %1: ").arg(m_path)))
        << record.status.text.toStdString();
    EXPECT_EQ(record.number, 0u);
    reader.close();
    EXPECT_EQ(fileBytes(), old);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("sniffer.ini")});
}
#endif

// A file beyond its limit is neither read nor replaced: a change fails with
// both sizes, the file stays as it is.
TEST_F(SettingsFileTest, FileLargerThanItsLimitIsLeftAlone)
{
    // 13 bytes of settings, 2000 semicolons and a line feed make 2014 bytes, about twice the limit
    // set below.
    const QByteArray big = "[STAT]\nQTY=3\n" + QByteArray(2000, ';') + "\n";
    writeFile(big);
    const SettingsFile file(m_path, 1s, 1000);
    // read() returns a document and no status, so a file over the limit looks empty here; the
    // reason comes only from the calls that return a status.
    EXPECT_TRUE(file.read().isEmpty());
    const RecordResult record = AddRecord(file, {QStringLiteral("SN"), {}, {}, {}, {}});
    EXPECT_EQ(record.status.error, SettingsError::ReadFailed);
    EXPECT_EQ(record.status.text,
              QStringLiteral("The settings file %1 has %2 bytes, more than the 1000 bytes it may "
                             "have; it is left as it is")
                  .arg(m_path)
                  .arg(big.size()));
    EXPECT_EQ(file.checkWritable().error, SettingsError::ReadFailed);
    EXPECT_EQ(fileBytes(), big);
    // A limit of exactly 2014 bytes lets the file through, so the limit itself is still allowed
    // and the contents were not what stopped the read.
    EXPECT_TRUE(SettingsFile(m_path, 1s, big.size())
                    .read()
                    .value(QStringLiteral("STAT"), QStringLiteral("QTY")));
}

// ---- the check before a recording ------------------------------------------------

enum class Setup { Plain, NoFile, NoFolder, NoPath, IsFolder, ReadOnlyFolder, ReadOnlyFile };

// One row of the check: how the path is prepared, who asks and which error must come back.
struct CheckCase
{
    const char *label;
    Setup setup;
    bool unprivileged; // checked by an ordinary user: permissions apply
    SettingsError expected;
};

void PrintTo(const CheckCase &c, std::ostream *os)
{
    *os << c.label;
}

// The read-only rows are checked as an ordinary user because root is not bound by the permission
// bits; PlainForUser shows that the same user succeeds when nothing is in the way.
constexpr CheckCase CheckCases[] = {
    {"Plain", Setup::Plain, false, SettingsError::None},
    {"NoFileYet", Setup::NoFile, false, SettingsError::None},
    {"NoFolder", Setup::NoFolder, false, SettingsError::FolderMissing},
    {"NoPath", Setup::NoPath, false, SettingsError::NoPath},
    {"IsFolder", Setup::IsFolder, false, SettingsError::NotWritable},
    {"PlainForUser", Setup::Plain, true, SettingsError::None},
    {"ReadOnlyFolder", Setup::ReadOnlyFolder, true, SettingsError::NotWritable},
    {"ReadOnlyFile", Setup::ReadOnlyFile, true, SettingsError::NotWritable},
};

// SettingsFileTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CheckWritableTest : public SettingsFileTest, public testing::WithParamInterface<CheckCase>
{
};

TEST_P(CheckWritableTest, SaysWhetherARecordCanBeWritten)
{
    const CheckCase &c = GetParam();
#ifndef Q_OS_WIN
    // A folder the ordinary user owns, inside one they may enter.
    ASSERT_EQ(::chmod(encoded(m_dir.path()).constData(), 0755), 0);
#endif
    const QString folder = m_dir.filePath(QStringLiteral("line"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QString path = folder + QStringLiteral("/line.ini");
    // The NoFolder row gets its own path below. The other rows start from an existing file, even
    // where the path is then changed to something else.
    if (c.setup != Setup::NoFile && c.setup != Setup::NoFolder)
        writeFile("[STAT]\nQTY=3\n", path);
#ifdef Q_OS_WIN
    // Every user may make files in a folder whose read-only attribute is
    // set; a read-only file is read-only for everyone.
    if (c.setup == Setup::ReadOnlyFolder)
        GTEST_SKIP() << "a read-only folder takes new files on Windows";
    switch (c.setup) {
    case Setup::NoFolder:
        path = folder + QStringLiteral("/no/such/line.ini");
        break;
    case Setup::NoPath:
        path.clear();
        break;
    case Setup::IsFolder:
        path = folder;
        break;
    case Setup::ReadOnlyFile:
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadUser));
        break;
    default:
        break;
    }
#else
    if (c.unprivileged) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to check as another user";
        // Folder and file both go to the ordinary user, so a refusal can come only from the mode
        // set below, not from foreign ownership.
        ASSERT_EQ(::chown(encoded(folder).constData(), kOtherUser, kOtherUser), 0);
        ASSERT_EQ(::chown(encoded(path).constData(), kOtherUser, kOtherUser), 0);
    }
    switch (c.setup) {
    case Setup::NoFolder:
        path = folder + QStringLiteral("/no/such/line.ini");
        break;
    case Setup::NoPath:
        path.clear();
        break;
    case Setup::IsFolder:
        path = folder;
        break;
    case Setup::ReadOnlyFolder:
        // The folder can be entered and read but takes no new files. The file in it stays
        // writable, so the refusal has to come from the folder.
        ASSERT_EQ(::chmod(encoded(folder).constData(), 0555), 0);
        break;
    case Setup::ReadOnlyFile:
        // A replacement by rename needs write access to the folder only, which the user has here;
        // the check must still respect the read-only file.
        ASSERT_EQ(::chmod(encoded(path).constData(), 0444), 0);
        break;
    case Setup::Plain:
    case Setup::NoFile:
        break;
    }
#endif
    // Taken after the setup and compared at the end, so that a lock file or trial file left by the
    // check would show.
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);

    SettingsStatus status;
#ifdef Q_OS_WIN
    status = SettingsFile(path, 1s).checkWritable();
    EXPECT_EQ(status.isOk(), status.text.isEmpty()) << status.text.toStdString();
    // Windows does not delete a read-only file, so the attribute is taken off before the temporary
    // folder is cleaned up.
    if (c.setup == Setup::ReadOnlyFile)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#else
    if (c.unprivileged) {
        // The check runs in a child that is an ordinary user; its exit
        // status carries the code.
        const pid_t child = ::fork();
        if (child == 0) {
            // The group has to change first, since a process that has given up root may no longer
            // change it. Exit code 100 marks a failed switch, and the parent rules it out before
            // it reads the code as an error.
            if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
                _exit(100);
            // An exit status carries only eight bits, enough for the error code but not for the
            // text, so the text is compared only in the branch without a child.
            _exit(int(SettingsFile(path, 1s).checkWritable().error));
        }
        int wstatus = 0;
        ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
        ASSERT_TRUE(WIFEXITED(wstatus));
        ASSERT_NE(WEXITSTATUS(wstatus), 100);
        status.error = SettingsError(WEXITSTATUS(wstatus));
    } else {
        status = SettingsFile(path, 1s).checkWritable();
        // A text must be there exactly when the check fails.
        EXPECT_EQ(status.isOk(), status.text.isEmpty()) << status.text.toStdString();
    }
#endif
    EXPECT_EQ(status.error, c.expected) << status.text.toStdString();
    // The check leaves nothing behind and creates nothing.
#ifndef Q_OS_WIN
    ::chmod(encoded(folder).constData(), 0755);
#endif
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckWritableTest, testing::ValuesIn(CheckCases),
                         [](const auto &info) { return std::string(info.param.label); });

#ifndef Q_OS_WIN
// Owners, groups and modes are Unix's.
// ---- what a rewrite keeps ----------------------------------------------------------

enum class Writer { WriteIniString, AddRecord };

// Ownership and mode given to the file before the rewrite, and the function that does the
// rewriting.
struct OwnerCase
{
    const char *label;
    unsigned owner;
    unsigned group;
    unsigned mode;
    Writer writer;
};

void PrintTo(const OwnerCase &c, std::ostream *os)
{
    *os << c.label;
}

// Owner and group vary independently, so keeping just one of them fails a row. The last mode,
// 02664, also has the set-group-id bit, which a copy of the plain permission bits would lose.
constexpr OwnerCase OwnerCases[] = {
    {"OtherUser", kOtherUser, kOtherUser, 0640, Writer::WriteIniString},
    {"OtherUserRootGroup", kOtherUser, 0, 0604, Writer::WriteIniString},
    {"RootOtherGroup", 0, kOtherGroup, 0660, Writer::WriteIniString},
    {"OwnerOnly", kOtherUser, kOtherGroup, 0600, Writer::AddRecord},
    {"SetGroupId", kOtherUser, kOtherGroup, 02664, Writer::AddRecord},
};

class OwnershipTest : public SettingsFileTest, public testing::WithParamInterface<OwnerCase>
{
};

TEST_P(OwnershipTest, RewriteKeepsOwnerGroupAndMode)
{
    const OwnerCase &c = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to other users";
    writeFile("[STAT]\nQTY=3\n");
    ASSERT_EQ(::chown(encoded(m_path).constData(), c.owner, c.group), 0);
    // Comes after chown, which may clear the set-group-id bit.
    ASSERT_EQ(::chmod(encoded(m_path).constData(), c.mode), 0);
    const ino_t inode = statOf(m_path).st_ino;

    if (c.writer == Writer::WriteIniString) {
        ASSERT_TRUE(WriteIniString(QStringLiteral("STAT"), QStringLiteral("QTY"),
                                   QStringLiteral("4"), m_path));
    } else {
        // Adding a record to QTY=3 raises the count to 4, the value the other branch writes
        // directly, so one check at the end fits both.
        ASSERT_TRUE(
            AddRecord(SettingsFile(m_path), {QStringLiteral("SN"), {}, {}, {}, {}}).status.isOk());
    }
    const struct stat after = statOf(m_path);
    EXPECT_NE(after.st_ino, inode); // a new file took the old one's place
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.group);
    // The mask drops the file type but keeps the set-id and sticky bits along with the
    // permissions.
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(ReadIniString(QStringLiteral("STAT"), QStringLiteral("QTY"), {}, m_path),
              QStringLiteral("4"));
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnershipTest, testing::ValuesIn(OwnerCases),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(SettingsFileTest, NewFileOfTheAdministratorBelongsToTheFolderOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give folders to other users";
    // No settings file exists yet, so the folder is the only place the new owner can be taken
    // from.
    ASSERT_EQ(::chown(encoded(m_dir.path()).constData(), kOtherUser, kOtherGroup), 0);
    ASSERT_TRUE(
        WriteIniString(QStringLiteral("STAT"), QStringLiteral("QTY"), QStringLiteral("1"), m_path));
    const struct stat info = statOf(m_path);
    // A file created by root would normally belong to user 0; it has to be handed over to the
    // folder's owner and group.
    EXPECT_EQ(info.st_uid, kOtherUser);
    EXPECT_EQ(info.st_gid, kOtherGroup);
}
#endif
