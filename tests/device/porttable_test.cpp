// The number table and the registry of simulated ports.

#include "porttable.h"

#include "simulatorportenumerator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace modcfg;

namespace {

// Exercises the table that pairs COM numbers with device paths, and the enumerator that fills it
// from the entry files of simulators. The table tests call it directly and check both directions
// of the lookup. The registry tests write entry files into a temporary folder while a forked
// process holds locks on them, because an entry is listed only if the process it names holds its
// lock. The last tests steer environment variables to check which folder is used by default.
TEST(PortTable, SystemPortsGetLowestFreeNumbersAndKeepThem)
{
    PortTable table;
    EXPECT_EQ(table.registerSystemPort("/dev/ttyS0"), 1);
    EXPECT_EQ(table.registerSystemPort("/dev/ttyACM0"), 2);
    // Registering a known path again returns its number and uses up none, which is why the
    // simulator can still take 3 and the next system port gets 4.
    EXPECT_EQ(table.registerSystemPort("/dev/ttyS0"), 1);
    EXPECT_TRUE(table.registerSimulatedPort(3, "/dev/pts/3"));
    EXPECT_EQ(table.registerSystemPort("/dev/ttyUSB0"), 4);
    // 0 stands for "no number": it answers an empty path here and an unknown device below. Lookups
    // that lead to a path or a name answer with an empty string instead.
    EXPECT_EQ(table.registerSystemPort(""), 0);
    EXPECT_EQ(table.path(2), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(table.number("/dev/ttyUSB0"), 4);
    EXPECT_EQ(table.number("/dev/nothing"), 0);
    EXPECT_EQ(table.path(99), QString());
    EXPECT_EQ(table.pathForName("COM4"), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(table.pathForName("Not Found"), QString());
    EXPECT_EQ(table.nameForPath("/dev/pts/3"), QStringLiteral("COM3"));
    EXPECT_EQ(table.nameForPath("/dev/nothing"), QString());
}

// A simulator's number is fixed by its entry, so the system port gives way. ttyS0 leaves 1 and
// gets 3, the lowest free number, since ttyS1 keeps 2.
TEST(PortTable, SimulatedPortTakesItsNumberAndMovesTheSystemPort)
{
    PortTable table;
    ASSERT_EQ(table.registerSystemPort("/dev/ttyS0"), 1);
    ASSERT_EQ(table.registerSystemPort("/dev/ttyS1"), 2);
    EXPECT_TRUE(table.registerSimulatedPort(1, "/dev/pts/7"));
    EXPECT_EQ(table.path(1), QStringLiteral("/dev/pts/7"));
    EXPECT_TRUE(table.isSimulated(1));
    EXPECT_EQ(table.number("/dev/ttyS0"), 3);
    EXPECT_EQ(table.number("/dev/ttyS1"), 2);
}

TEST(PortTable, RestartedSimulatorReplacesItsOldDevice)
{
    PortTable table;
    EXPECT_TRUE(table.registerSimulatedPort(201, "/dev/pts/7"));
    EXPECT_TRUE(table.registerSimulatedPort(201, "/dev/pts/9"));
    EXPECT_EQ(table.path(201), QStringLiteral("/dev/pts/9"));
    // The replaced device must be gone from the lookup by path too, or two paths would lead to
    // number 201.
    EXPECT_EQ(table.number("/dev/pts/7"), 0);
    // A recycled device name under another number leaves its old number.
    EXPECT_TRUE(table.registerSimulatedPort(202, "/dev/pts/9"));
    EXPECT_EQ(table.path(201), QString());
    EXPECT_EQ(table.number("/dev/pts/9"), 202);
    // Valid numbers run from 1 to 65535; both neighbours of that range are refused.
    EXPECT_FALSE(table.registerSimulatedPort(0, "/dev/pts/1"));
    EXPECT_FALSE(table.registerSimulatedPort(65536, "/dev/pts/1"));
}

// Windows names its ports itself: COM7 stays COM7, whatever held 7 before.
TEST(PortTable, NamedSystemPortKeepsTheSystemsNumber)
{
    PortTable table;
    ASSERT_EQ(table.registerSystemPort("/dev/ttyS0"), 1);
    EXPECT_TRUE(table.registerSimulatedPort(7, "/dev/pts/7"));
    EXPECT_TRUE(table.registerNamedSystemPort(7, "\\\\.\\COM7"));
    EXPECT_TRUE(table.registerNamedSystemPort(1, "\\\\.\\COM1"));
    EXPECT_EQ(table.pathForName("COM7"), QStringLiteral("\\\\.\\COM7"));
    EXPECT_FALSE(table.isSimulated(7));
    EXPECT_EQ(table.number("/dev/pts/7"), 0);
    EXPECT_EQ(table.number("\\\\.\\COM1"), 1);
    EXPECT_EQ(table.number("/dev/ttyS0"), 0);
    // The same port seen again changes nothing; a port under a new number moves.
    EXPECT_TRUE(table.registerNamedSystemPort(7, "\\\\.\\COM7"));
    EXPECT_EQ(table.path(7), QStringLiteral("\\\\.\\COM7"));
    EXPECT_TRUE(table.registerNamedSystemPort(8, "\\\\.\\COM7"));
    EXPECT_EQ(table.path(7), QString());
    EXPECT_EQ(table.number("\\\\.\\COM7"), 8);
    EXPECT_FALSE(table.registerNamedSystemPort(0, "\\\\.\\COM0"));
    EXPECT_FALSE(table.registerNamedSystemPort(3, ""));
}

// Mixes both kinds of registration so that numbers collide. By the lowest-free rule a gets 1, b is
// simulated on 2 and c gets 3; d then takes 1 and pushes a to 4, and e gets 5. Last, c turns from
// a system port into a simulated one on the number it already has.
TEST(PortTable, NeverTwoDevicesOnOneNumber)
{
    PortTable table;
    const char *paths[] = {"/dev/a", "/dev/b", "/dev/c", "/dev/d", "/dev/e"};
    table.registerSystemPort(paths[0]);
    table.registerSimulatedPort(2, paths[1]);
    table.registerSystemPort(paths[2]);
    table.registerSimulatedPort(1, paths[3]);
    table.registerSystemPort(paths[4]);
    table.registerSimulatedPort(3, paths[2]);
    QList<int> numbers;
    for (const char *p : paths) {
        // Checks both directions: each path has a number, that number leads back to the same path,
        // and no other path shares it.
        const int n = table.number(p);
        ASSERT_NE(n, 0) << p;
        EXPECT_EQ(table.path(n), QString::fromLatin1(p));
        EXPECT_FALSE(numbers.contains(n)) << p;
        numbers << n;
    }
}

// Another process that holds write locks on files, as a running simulator
// holds them on its entries (a process never conflicts with its own locks,
// so the test cannot hold them itself).
class LockHolder
{
public:
    explicit LockHolder(const QStringList &paths)
    {
        // The names are converted before the fork, because the child may not allocate memory.
        std::vector<std::string> files;
        for (const QString &path : paths)
            files.push_back(QFile::encodeName(path).toStdString());
        // The child reports through this pipe that it holds all the locks. If the pipe can't be
        // made, no child is started and isLocked() stays false.
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only async-signal-safe calls in the child of a threaded process.
            ::close(ready[0]);
            for (const std::string &file : files) {
                // Creates files that don't exist yet, so a test can take the locks first and write
                // the entries afterwards. Rewriting a file in place leaves the child's lock on it.
                // The descriptor stays open on purpose: closing it would drop the lock.
                const int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0600);
                // Zeroed start and length cover the whole file, however much it grows later.
                struct flock lock = {};
                lock.l_type = F_WRLCK;
                lock.l_whence = SEEK_SET;
                if (fd < 0 || ::fcntl(fd, F_SETLKW, &lock) != 0)
                    ::_exit(1);
            }
            (void)!::write(ready[1], "x", 1);
            // The locks last only as long as this process, so it waits here until the destructor
            // kills it. It never returns into the test code it was forked from.
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        // The parent has closed its own write end, so a child that exits early makes this read
        // return 0 instead of blocking, and m_locked stays false.
        m_locked = m_pid > 0 && ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ~LockHolder()
    {
        // The check matters: kill() with -1, the value left by a failed pipe or fork, would signal
        // every process it may reach. Waiting afterwards reaps the child and makes sure that its
        // locks are gone.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // A copy would kill and reap the same process a second time.
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    bool isLocked() const { return m_locked; }
    // Goes into the pid= line of entries that are to count as live.
    qint64 pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_locked = false;
};

// Registry files as the simulator leaves them.
class SimulatorRegistry : public testing::Test
{
protected:
    QTemporaryDir dir;
    QTemporaryDir devices; // stands in for /dev/pts

    // Creates an ordinary file as the device; an entry whose device path doesn't exist is not
    // listed.
    QString device(const QString &name)
    {
        const QString path = devices.filePath(name);
        QFile f(path);
        // EXPECT and not ASSERT, which can't be used in a function that returns a value.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }
    QString path(const QString &file) const { return dir.filePath(file); }
    void writeEntry(const QString &file, const QByteArray &content)
    {
        QFile f(path(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Builds a complete entry, with pid= as its last line and a line end after it; tests cut this
    // text short to imitate an unfinished write.
    static QByteArray entry(const QString &name, const QString &dev, qint64 pid,
                            const char *pnp = "USB\\VID_0483&PID_5740\\SIM0001")
    {
        return QStringLiteral("name=%1\npnp=%2\ndescription=Simulated module (boot loader)\n"
                              "device=%3\npid=%4\n")
            .arg(name, QString::fromLatin1(pnp), dev)
            .arg(pid)
            .toUtf8();
    }
    // Uses a new table for each call, so numbers from an earlier walk can't influence the result.
    QStringList listed()
    {
        PortTable table;
        SimulatorPortEnumerator enumerator(table, dir.path());
        const PortEnumeration result = enumerator.enumerate();
        EXPECT_TRUE(result.ok);
        QStringList names;
        for (const PortRecord &record : result.records)
            names << record.DeviceID;
        return names;
    }
};

TEST_F(SimulatorRegistry, ListsLiveEntriesSortedByFileName)
{
    const QString a = device("a"), b = device("b");
    const QStringList files = {"COM701.port",     "COM702.port", "COM703.port", "COM705.port",
                               "COM706.port.tmp", "COM707.port", "COM708.port"};
    QStringList paths;
    for (const QString &file : files)
        paths << path(file);
    const LockHolder simulator(paths);
    ASSERT_TRUE(simulator.isLocked());
    const qint64 owner = simulator.pid();
    writeEntry("COM702.port", entry("COM702", a, owner));
    writeEntry("COM701.port", entry("COM701", b, owner, "USB\\VID_C252&PID_1701\\SIM0001"));
    writeEntry("COM703.port", entry("COM703", devices.filePath("gone"), owner)); // no device
    writeEntry("COM705.port", "garbage without keys\n\x01\x02");
    writeEntry("COM706.port.tmp", entry("COM706", a, owner)); // not an entry
    writeEntry("COM707.port", entry("COM702", b, owner));     // number taken in this walk
    writeEntry("COM708.port", entry("COM708", a, owner));     // device taken in this walk

    PortTable table;
    SimulatorPortEnumerator enumerator(table, dir.path());
    const PortEnumeration result = enumerator.enumerate();
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.records.size(), 2);
    EXPECT_EQ(result.records[0].DeviceID, QStringLiteral("COM701"));
    EXPECT_EQ(result.records[0].PNPDeviceID, QStringLiteral("USB\\VID_C252&PID_1701\\SIM0001"));
    EXPECT_EQ(result.records[0].Description,
              QStringLiteral("Simulated module (boot loader) on ") + b);
    EXPECT_EQ(result.records[1].DeviceID, QStringLiteral("COM702"));
    EXPECT_EQ(table.path(702), a);
    EXPECT_EQ(table.path(701), b);
}

// An entry counts only while the process it names holds its lock: process
// numbers of killed simulators are given to other processes.
TEST_F(SimulatorRegistry, EntriesWithoutTheirSimulatorsLockAreNotListed)
{
    const QString a = device("a");
    const LockHolder simulator({path("COM711.port"), path("COM712.port"), path("COM713.port"),
                                path("COM714.port"), path("COM715.port"), path("COM717.port")});
    ASSERT_TRUE(simulator.isLocked());
    const qint64 owner = simulator.pid();

    writeEntry("COM710.port", entry("COM710", a, ::getpid())); // a live process, no lock
    writeEntry("COM716.port", entry("COM716", a, 1));          // likewise
    writeEntry("COM711.port", entry("COM711", a, ::getpid())); // locked by another process
    writeEntry("COM712.port", QByteArray());                   // claimed, the port not up
    QByteArray half = entry("COM713", a, owner);
    half.chop(1); // caught while written: the pid= line not ended yet
    writeEntry("COM713.port", half);
    writeEntry("COM714.port", entry("COM714", a, owner).left(40)); // cut in a line
    writeEntry("COM715.port", entry("COM715", a, owner));          // the one live entry
    QByteArray trailing = entry("COM717", device("b"), owner);
    trailing.insert(trailing.size() - 1, QByteArray("\0\0x", 3)); // more than the number
    writeEntry("COM717.port", trailing);

    EXPECT_EQ(listed().join(u' ').toStdString(), "COM715");
}

// A simulator writes its own entries: one that is a symbolic link to a file
// of another user (planted to have the program open some device) is passed
// over, a link to a file of the user's own still counts.
TEST_F(SimulatorRegistry, EntriesLinkedToAnotherUsersFileAreNotListed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    const QString a = device("a");
    const QString foreign = devices.filePath("foreign.port");
    const QString own = devices.filePath("own.port");
    const LockHolder simulator({foreign, own});
    ASSERT_TRUE(simulator.isLocked());
    for (const auto &[file, name] : {std::pair{foreign, "COM721"}, std::pair{own, "COM722"}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(entry(QString::fromLatin1(name), a, simulator.pid()));
    }
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    ASSERT_TRUE(QFile::link(foreign, path("COM721.port")));
    ASSERT_TRUE(QFile::link(own, path("COM722.port")));
    EXPECT_EQ(listed().join(u' ').toStdString(), "COM722");
}

// A folder that doesn't exist gives an empty list with ok set, not a failure.
TEST_F(SimulatorRegistry, MissingFolderMeansNoSimulator)
{
    PortTable table;
    SimulatorPortEnumerator enumerator(table, dir.filePath("none"));
    const PortEnumeration result = enumerator.enumerate();
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.records.isEmpty());
}

TEST(SimulatorRegistryFolder, FollowsTheRuntimeFolder)
{
    QTemporaryDir runtime;
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    // The subfolders were never created here: the path is returned whether or not they exist.
    EXPECT_EQ(SimulatorPortEnumerator::defaultFolder(), runtime.path() + "/modcfg/ports");
    qputenv("XDG_RUNTIME_DIR", old);
}

// Sets an environment variable (or unsets it for a null value) for one
// test and puts the old value back.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        // Null and empty differ: QByteArray() removes the variable, while "" sets it to an empty
        // value.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// Without XDG_RUNTIME_DIR (cron, a service) the simulators register in
// <temp>/runtime-<user>. That folder counts only while it is this user's own
// and closed to others: anyone can create a folder of that name, and entries
// planted there would have the program open any device.
struct FallbackCase
{
    const char *name;
    // When false, the folder is left missing and the test also checks that asking for it doesn't
    // create it.
    bool create;
    QFile::Permissions permissions;
    bool otherOwner; // needs root to arrange
    // Whether defaultFolder() should give a path inside the folder; otherwise it gives an empty
    // string.
    bool counts;
};

constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Each refused row departs from OwnAndClosed in one respect: existence, access for others, access
// for the group, or owner.
const FallbackCase FallbackCases[] = {
    {"Missing", false, {}, false, false},
    {"OwnAndClosed", true, OwnerOnly, false, true},
    {"OpenToOthers", true, OwnerOnly | QFile::ReadOther | QFile::ExeOther, false, false},
    {"OpenToTheGroup", true, OwnerOnly | QFile::ReadGroup | QFile::ExeGroup, false, false},
    {"AnotherUsers", true, OwnerOnly, true, false},
};

class SimulatorRegistryFallback : public testing::TestWithParam<FallbackCase>
{
};

TEST_P(SimulatorRegistryFallback, CountsOnlyTheUsersOwnClosedFolder)
{
    const FallbackCase &c = GetParam();
    if (c.otherOwner && ::geteuid() != 0)
        GTEST_SKIP() << "giving the folder to another user needs root";
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // The user's name is read from the owner of the temporary folder just created, which is the
    // user running the test.
    const QString folder =
        temp.path() + QStringLiteral("/runtime-") + QFileInfo(temp.path()).owner();
    if (c.create) {
        ASSERT_TRUE(QDir().mkdir(folder));
        // Set separately, because the mode that mkdir gives depends on the umask of the process.
        ASSERT_TRUE(QFile::setPermissions(folder, c.permissions));
        if (c.otherOwner) {
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        }
    }
    // Both variables are set only after the folder is prepared, and are put back when the test
    // ends, even if a check fails. TMPDIR makes Qt's temporary path point at the prepared folder.
    const ScopedEnv runtime("XDG_RUNTIME_DIR", QByteArray());
    const ScopedEnv tmp("TMPDIR", QFile::encodeName(temp.path()));

    // Static because a lambda must capture nothing to serve as a message handler. It outlives each
    // run, so it is cleared for every parameter.
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { messages << text; });
    const QString found = SimulatorPortEnumerator::defaultFolder();
    PortTable table;
    // Built without a folder, so it uses the default one. A refused folder must look like having
    // no simulator: ok, with no records.
    const PortEnumeration listed = SimulatorPortEnumerator(table).enumerate();
    // Put back before the checks, so that later messages go to the usual handler.
    qInstallMessageHandler(previous);

    EXPECT_EQ(found, c.counts ? folder + QStringLiteral("/modcfg/ports") : QString());
    EXPECT_TRUE(listed.ok);
    EXPECT_TRUE(listed.records.isEmpty());
    // Qt's own lookup of the runtime folder prints warnings when the variable is unset or the
    // permissions are wrong; none may appear here.
    EXPECT_EQ(messages, QStringList());
    if (!c.create) {
        EXPECT_FALSE(QFileInfo::exists(folder)) << "asking created the folder";
    }
}

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Folders, SimulatorRegistryFallback, testing::ValuesIn(FallbackCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
