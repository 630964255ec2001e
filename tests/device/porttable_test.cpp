// The number table and the registry of simulated ports.

#include "porttable.h"

#include "simulatorportenumerator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace modcfg;

namespace {

TEST(PortTable, SystemPortsGetLowestFreeNumbersAndKeepThem)
{
    PortTable table;
    EXPECT_EQ(table.registerSystemPort("/dev/ttyS0"), 1);
    EXPECT_EQ(table.registerSystemPort("/dev/ttyACM0"), 2);
    EXPECT_EQ(table.registerSystemPort("/dev/ttyS0"), 1);
    EXPECT_TRUE(table.registerSimulatedPort(3, "/dev/pts/3"));
    EXPECT_EQ(table.registerSystemPort("/dev/ttyUSB0"), 4);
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
    EXPECT_EQ(table.number("/dev/pts/7"), 0);
    // A recycled device name under another number leaves its old number.
    EXPECT_TRUE(table.registerSimulatedPort(202, "/dev/pts/9"));
    EXPECT_EQ(table.path(201), QString());
    EXPECT_EQ(table.number("/dev/pts/9"), 202);
    EXPECT_FALSE(table.registerSimulatedPort(0, "/dev/pts/1"));
    EXPECT_FALSE(table.registerSimulatedPort(65536, "/dev/pts/1"));
}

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
        const int n = table.number(p);
        ASSERT_NE(n, 0) << p;
        EXPECT_EQ(table.path(n), QString::fromLatin1(p));
        EXPECT_FALSE(numbers.contains(n)) << p;
        numbers << n;
    }
}

// Registry files as the simulator leaves them.
class SimulatorRegistry : public testing::Test
{
protected:
    QTemporaryDir dir;
    QTemporaryDir devices; // stands in for /dev/pts

    QString device(const QString &name)
    {
        const QString path = devices.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }
    void writeEntry(const QString &file, const QByteArray &content)
    {
        QFile f(dir.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    static QByteArray entry(const QString &name, const QString &dev, qint64 pid,
                            const char *pnp = "USB\\VID_0483&PID_5740\\SIM0001")
    {
        return QStringLiteral("name=%1\npnp=%2\ndescription=Simulated module (boot loader)\n"
                              "device=%3\npid=%4\n")
            .arg(name, QString::fromLatin1(pnp), dev)
            .arg(pid)
            .toUtf8();
    }
};

TEST_F(SimulatorRegistry, ListsLiveEntriesSortedByFileName)
{
    const qint64 self = ::getpid();
    const QString a = device("a"), b = device("b");
    writeEntry("COM702.port", entry("COM702", a, self));
    writeEntry("COM701.port", entry("COM701", b, self, "USB\\VID_C252&PID_1701\\SIM0001"));
    writeEntry("COM703.port", entry("COM703", devices.filePath("gone"), self)); // no device
    writeEntry("COM704.port", entry("COM704", a, 0x7ffffff0));                  // dead owner
    writeEntry("COM705.port", "garbage without keys\n\x01\x02");
    writeEntry("COM706.port.tmp", entry("COM706", a, self)); // not yet renamed
    writeEntry("COM707.port", entry("COM702", b, self));     // number taken in this walk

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
    EXPECT_EQ(SimulatorPortEnumerator::defaultFolder(), runtime.path() + "/modcfg/ports");
    qputenv("XDG_RUNTIME_DIR", old);
}

} // namespace
