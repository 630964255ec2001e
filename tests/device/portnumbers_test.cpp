// Port numbers of system ports that stay with their modules: across runs
// (each run a table of its own over one store file), re-plugs, modules with
// one USB serial, simulated ports, and store files that are broken or cannot
// be written.

#include "porttable.h"

#include "inidocument.h"
#include "portnumberstore.h"
#include "settingslock.h"
#include "systemportlocation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

using namespace modcfg;
using namespace std::literals;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// A module running its application, a boot loader, at a USB port.
SystemPortIdentity App(const char *node, const char *serial, const char *usbPath)
{
    return SystemPortIdentity{
        QString::fromLatin1(node),   true, 0xC252, 0x1701, QString::fromLatin1(serial),
        QString::fromLatin1(usbPath)};
}

SystemPortIdentity Boot(const char *node, const char *serial, const char *usbPath)
{
    return SystemPortIdentity{
        QString::fromLatin1(node),   true, 0x0483, 0x5740, QString::fromLatin1(serial),
        QString::fromLatin1(usbPath)};
}

SystemPortIdentity Plain(const char *node)
{
    return SystemPortIdentity{QString::fromLatin1(node), false, 0, 0, {}, {}};
}

class StoredNumbers : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString storePath() const { return dir.filePath(QStringLiteral("ports.ini")); }
    // One run of a program: a table of its own over the store.
    std::unique_ptr<PortTable>
    run(std::chrono::milliseconds lockTimeout = PortNumberStore::DefaultLockTimeout) const
    {
        return std::make_unique<PortTable>(
            std::make_unique<PortNumberStore>(storePath(), lockTimeout));
    }
    QList<int> walk(const QList<SystemPortIdentity> &ports) const
    {
        return run()->registerSystemPorts(ports);
    }
    void writeStore(const QByteArray &content) const
    {
        QFile file(storePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QList<StoredPort> stored() const
    {
        return PortNumberStore(storePath()).read().value_or(QList<StoredPort>());
    }

    QTemporaryDir dir;
};

TEST_F(StoredNumbers, ModulesKeepTheirNumbersAcrossRunsAndPlugs)
{
    EXPECT_EQ(walk({App("/dev/ttyACM0", "S1", "usb1/1-1/1-1:1.0"),
                    App("/dev/ttyACM1", "S2", "usb1/1-2/1-2:1.0"), Plain("/dev/ttyS0")}),
              (QList<int>{1, 2, 3}));
    // Another run, another order of the walk, the device nodes swapped.
    std::unique_ptr<PortTable> second = run();
    EXPECT_EQ(second->registerSystemPorts({Plain("/dev/ttyS0"),
                                           App("/dev/ttyACM0", "S2", "usb1/1-2/1-2:1.0"),
                                           App("/dev/ttyACM1", "S1", "usb1/1-1/1-1:1.0")}),
              (QList<int>{3, 2, 1}));
    EXPECT_EQ(second->path(1), QStringLiteral("/dev/ttyACM1"));
    EXPECT_EQ(second->nameForPath(QStringLiteral("/dev/ttyACM0")), QStringLiteral("COM2"));

    // S1 plugged into another USB port keeps its number; a new module gets
    // one that no absent device holds.
    EXPECT_EQ(walk({App("/dev/ttyACM0", "S1", "usb1/1-3/1-3:1.0"),
                    App("/dev/ttyACM1", "S3", "usb1/1-1/1-1:1.0")}),
              (QList<int>{1, 4}));
    // Its boot loader is another device with a number of its own.
    EXPECT_EQ(walk({Boot("/dev/ttyACM0", "S1", "usb1/1-3/1-3:1.0")}), (QList<int>{5}));
    EXPECT_EQ(walk({App("/dev/ttyACM3", "S1", "usb1/1-2/1-2:1.0"),
                    App("/dev/ttyACM4", "S2", "usb1/1-4/1-4:1.0")}),
              (QList<int>{1, 2}));
    EXPECT_EQ(stored().size(), 5);
}

TEST_F(StoredNumbers, TwoModulesWithOneSerialEachKeepTheirOwn)
{
    EXPECT_EQ(walk({App("/dev/ttyACM0", "SAME", "usb1/1-1/1-1:1.0"),
                    App("/dev/ttyACM1", "SAME", "usb1/1-2/1-2:1.0")}),
              (QList<int>{1, 2}));
    EXPECT_EQ(walk({App("/dev/ttyACM0", "SAME", "usb1/1-2/1-2:1.0"),
                    App("/dev/ttyACM1", "SAME", "usb1/1-1/1-1:1.0")}),
              (QList<int>{2, 1}));
    // The one on 1-1 moves to 1-3 while the other stays: each keeps its own.
    EXPECT_EQ(walk({App("/dev/ttyACM0", "SAME", "usb1/1-3/1-3:1.0"),
                    App("/dev/ttyACM1", "SAME", "usb1/1-2/1-2:1.0")}),
              (QList<int>{1, 2}));
    EXPECT_EQ(walk({App("/dev/ttyACM1", "SAME", "usb1/1-2/1-2:1.0"),
                    App("/dev/ttyACM0", "SAME", "usb1/1-3/1-3:1.0")}),
              (QList<int>{2, 1}));
}

TEST_F(StoredNumbers, ASimulatorsNumberIsNeverShared)
{
    const SystemPortIdentity module = App("/dev/ttyACM0", "S1", "usb1/1-1/1-1:1.0");
    ASSERT_EQ(walk({module}), (QList<int>{1}));

    // The system's ports are walked first; a simulator on COM1 then takes
    // the number, and the module moves for good.
    {
        std::unique_ptr<PortTable> table = run();
        EXPECT_EQ(table->registerSystemPorts({module}), (QList<int>{1}));
        EXPECT_TRUE(table->registerSimulatedPort(1, QStringLiteral("/dev/pts/5")));
        EXPECT_EQ(table->path(1), QStringLiteral("/dev/pts/5"));
        EXPECT_TRUE(table->isSimulated(1));
        EXPECT_EQ(table->number(module.devicePath), 2);
    }
    EXPECT_EQ(walk({module}), (QList<int>{2}));
    ASSERT_EQ(walk({App("/dev/ttyACM1", "S5", "usb1/1-5/1-5:1.0")}), (QList<int>{1}));
    // The simulator first: the module goes straight to a new number.
    {
        std::unique_ptr<PortTable> table = run();
        EXPECT_TRUE(table->registerSimulatedPort(2, QStringLiteral("/dev/pts/5")));
        EXPECT_EQ(table->registerSystemPorts({module}), (QList<int>{3}));
        EXPECT_EQ(table->path(2), QStringLiteral("/dev/pts/5"));
    }
    EXPECT_EQ(walk({module}), (QList<int>{3}));
}

// Without a store, the run remembers: a module that switches to its boot
// loader on the same device node and comes back keeps its number.
TEST(PortTableRun, ANodeTakenOverByAnotherDeviceLeavesItsNumber)
{
    PortTable table;
    ASSERT_FALSE(table.hasStore());
    EXPECT_EQ(table.registerSystemPorts({App("/dev/ttyACM0", "S1", "usb1/1-1/1-1:1.0"),
                                         App("/dev/ttyACM1", "S2", "usb1/1-2/1-2:1.0")}),
              (QList<int>{1, 2}));
    EXPECT_EQ(table.registerSystemPorts({Boot("/dev/ttyACM0", "S1", "usb1/1-1/1-1:1.0"),
                                         App("/dev/ttyACM1", "S2", "usb1/1-2/1-2:1.0")}),
              (QList<int>{3, 2}));
    EXPECT_EQ(table.path(1), QString());
    EXPECT_EQ(table.number(QStringLiteral("/dev/ttyACM0")), 3);
    EXPECT_EQ(table.registerSystemPorts({App("/dev/ttyACM1", "S1", "usb1/1-1/1-1:1.0")}),
              (QList<int>{1}));
    EXPECT_EQ(table.path(2), QString());
    EXPECT_EQ(table.path(3), QStringLiteral("/dev/ttyACM0"));
    // A device path given by the technician gets a number nobody keeps.
    EXPECT_EQ(table.registerSystemPort(QStringLiteral("/dev/ttyUSB7")), 4);
    // Two nodes on one USB interface are two devices.
    const QList<int> twins =
        table.registerSystemPorts({App("/dev/ttyUSB0", "M", "usb1/1-5/1-5:1.0"),
                                   App("/dev/ttyUSB1", "M", "usb1/1-5/1-5:1.0")});
    EXPECT_NE(twins.at(0), 0);
    EXPECT_NE(twins.at(1), 0);
    EXPECT_NE(twins.at(0), twins.at(1));
}

struct BrokenStore
{
    const char *label;
    std::string_view content;
    int moduleNumber; // what S1 on usb1/1-1 gets; 0: any
};

const BrokenStore BrokenStores[] = {
    {"Garbage", "\x01\x02[COM\n\xff\xfe=\n[]\n=x\n\x00\x00"sv, 0},
    {"NumbersOutOfRange",
     "[COM0]\nUSB=C252:1701\nSerial=S1\nLocation=usb1/1-1/1-1:1.0\n"
     "[COM65536]\nUSB=C252:1701\nSerial=S1\nLocation=usb1/1-1/1-1:1.0\n"
     "[COM007]\nUSB=C252:1701\nSerial=S1\nLocation=usb1/1-1/1-1:1.0\n"
     "[COMx]\nUSB=C252:1701\nSerial=S1\nLocation=usb1/1-1/1-1:1.0\n",
     1},
    {"OneNumberTwice",
     "[COM4]\nUSB=C252:1701\nSerial=S2\nLocation=usb1/1-2/1-2:1.0\n"
     "[com4]\nUSB=C252:1701\nSerial=S1\nLocation=usb1/1-1/1-1:1.0\n",
     1},
    {"OneDeviceTwice",
     "[COM6]\nUSB=C252:1701\nSerial=S1\nLocation=usb1/1-1/1-1:1.0\n"
     "[COM7]\nUSB=C252:1701\nSerial=S1\nLocation=usb1/1-1/1-1:1.0\n",
     6},
    {"BadFields",
     "[COM3]\nUSB=C2521701\nSerial=S1\nLocation=usb1/1-1/1-1:1.0\n"
     "[COM5]\nUSB=C252:1701\nSerial=S1\n"
     "[COM8]\nUSB=C252:1701\nSerial=S1\nLocation=usb1/1-1/1-1:1.0\nSeen=yesterday\n",
     8},
};

void PrintTo(const BrokenStore &c, std::ostream *os)
{
    *os << c.label;
}

class BrokenStoreTest : public StoredNumbers, public testing::WithParamInterface<BrokenStore>
{
};

// What does not read as an entry is passed over, and the next change writes
// a clean file: no crash, no number given twice, the same numbers next time.
TEST_P(BrokenStoreTest, NumbersStayDistinctAndTheFileIsMadeWhole)
{
    const BrokenStore &c = GetParam();
    writeStore(QByteArray(c.content.data(), qsizetype(c.content.size())));
    const QList<SystemPortIdentity> ports = {App("/dev/ttyACM0", "S1", "usb1/1-1/1-1:1.0"),
                                             App("/dev/ttyACM1", "S2", "usb1/1-2/1-2:1.0"),
                                             Plain("/dev/ttyS0")};
    const QList<int> first = walk(ports);
    ASSERT_EQ(first.size(), 3);
    EXPECT_TRUE(std::none_of(first.begin(), first.end(), [](int n) { return n == 0; }));
    EXPECT_EQ(QSet<int>(first.begin(), first.end()).size(), 3);
    if (c.moduleNumber != 0) {
        EXPECT_EQ(first.at(0), c.moduleNumber);
    }
    EXPECT_EQ(walk(ports), first);

    const QList<StoredPort> entries = stored();
    EXPECT_EQ(entries.size(), 3);
    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(PortNumberStore::format(entries).toBytes(), file.readAll());
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenStoreTest, testing::ValuesIn(BrokenStores),
                         [](const auto &info) { return std::string(info.param.label); });

// A store that cannot be written: numbers for the run, what could be read
// still counts, and nothing is given twice.
TEST_F(StoredNumbers, AStoreThatCannotBeWrittenFallsBackToTheRun)
{
    const QList<SystemPortIdentity> ports = {App("/dev/ttyACM0", "S1", "usb1/1-1/1-1:1.0"),
                                             App("/dev/ttyACM1", "S2", "usb1/1-2/1-2:1.0")};
    struct Case
    {
        const char *label;
        QString path;
    };
    QFile plainFile(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const Case cases[] = {
        {"StoreIsAFolder", dir.filePath(QStringLiteral("folder"))},
        {"FolderIsAFile", dir.filePath(QStringLiteral("file/ports.ini"))},
        {"FolderMissing", dir.filePath(QStringLiteral("none/ports.ini"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        PortTable table(std::make_unique<PortNumberStore>(c.path));
        EXPECT_EQ(table.registerSystemPorts(ports), (QList<int>{1, 2}));
        EXPECT_EQ(table.registerSystemPorts({ports.at(1), Plain("/dev/ttyS0")}),
                  (QList<int>{2, 3}));
        EXPECT_EQ(table.registerSystemPorts({ports.at(0)}), (QList<int>{1}));
    }
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("none"))));

    // A store that can be read but stays locked by another program.
    ASSERT_EQ(walk({ports.at(1)}), (QList<int>{1}));
    SettingsLock other(storePath());
    ASSERT_TRUE(other.acquire(std::chrono::milliseconds(0)).isOk());
    std::unique_ptr<PortTable> table = run(std::chrono::milliseconds(50));
    EXPECT_EQ(table->registerSystemPorts(ports), (QList<int>{2, 1}));
    EXPECT_EQ(stored().size(), 1);
}

// A store beyond its size limit (a planted or runaway file) is neither read
// nor replaced: numbers for the run only, the file as it was.
TEST_F(StoredNumbers, AStoreLargerThanItsLimitIsLeftAlone)
{
    QByteArray big = "[COM7]\nUSB=C252:1701\nSerial=S1\nLocation=usb1/1-1/1-1:1.0\n";
    big += QByteArray(PortNumberStore::MaxFileSize, ';') + "\n";
    writeStore(big);
    EXPECT_FALSE(PortNumberStore(storePath()).read());
    const QList<SystemPortIdentity> ports = {App("/dev/ttyACM0", "S1", "usb1/1-1/1-1:1.0")};
    EXPECT_EQ(walk(ports), (QList<int>{1}));
    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), big);
}

// Several stations at once on one store: each decides under the file's lock
// on the file as it stands, so they all agree.
TEST_F(StoredNumbers, StationsAtOnceAgree)
{
    QList<SystemPortIdentity> ports;
    const char *nodes[] = {"/dev/ttyACM0", "/dev/ttyACM1", "/dev/ttyACM2", "/dev/ttyACM3",
                           "/dev/ttyACM4", "/dev/ttyACM5", "/dev/ttyACM6", "/dev/ttyACM7"};
    for (int i = 0; i < 8; ++i) {
        const QByteArray serial = "S" + QByteArray::number(i);
        const QByteArray usb = "usb1/1-" + QByteArray::number(i + 1);
        ports << App(nodes[i], serial.constData(), usb.constData());
    }
    constexpr int Stations = 8;
    std::vector<QHash<QString, int>> seen(Stations);
    std::vector<std::thread> stations;
    for (int s = 0; s < Stations; ++s) {
        stations.emplace_back([&, s] {
            // Each station walks the ports in an order of its own.
            QList<SystemPortIdentity> order = ports;
            std::rotate(order.begin(), order.begin() + s, order.end());
            const QList<int> numbers = run()->registerSystemPorts(order);
            for (qsizetype i = 0; i < order.size(); ++i)
                seen[s].insert(order.at(i).serial, numbers.at(i));
        });
    }
    for (std::thread &station : stations)
        station.join();
    QSet<int> numbers;
    for (const SystemPortIdentity &port : ports)
        numbers.insert(seen[0].value(port.serial));
    EXPECT_EQ(numbers.size(), 8);
    EXPECT_FALSE(numbers.contains(0));
    for (int s = 1; s < Stations; ++s)
        EXPECT_EQ(seen[s], seen[0]) << "station " << s;
    EXPECT_EQ(stored().size(), 8);
}

// A full store forgets the device seen longest ago, and a new device gets its
// number.
TEST_F(StoredNumbers, AFullStoreForgetsTheDeviceSeenLongestAgo)
{
    QList<StoredPort> entries;
    for (int n = 1; n <= PortNumberStore::MaxEntries; ++n) {
        StoredPort entry;
        entry.number = n;
        entry.key = App("", "OLD", QStringLiteral("usb1/1-%1").arg(n).toLatin1().constData()).key();
        entry.seen = n == 7 ? QDate(1999, 1, 1) : QDate(2000, 1, 1);
        entries << entry;
    }
    writeStore(PortNumberStore::format(entries).toBytes());
    EXPECT_EQ(walk({App("/dev/ttyACM0", "NEW", "usb2/2-1/2-1:1.0")}), (QList<int>{7}));
    const QList<StoredPort> after = stored();
    EXPECT_EQ(after.size(), PortNumberStore::MaxEntries);
    EXPECT_EQ(after.last().key.serial, QStringLiteral("NEW"));
}

// Texts of any kind survive the file.
TEST(PortNumberStoreFormat, ReadsBackWhatItWrote)
{
    StoredPort entry;
    entry.number = 65535;
    entry.key = PortKey{true, 0x0483, 0x5740, QStringLiteral("a=b \"c\"\n%20Д"),
                        QStringLiteral("pci-0000:00:14.0/usb1/1-1.4:1.0 #;[x]")};
    entry.seen = QDate(2025, 11, 4);
    StoredPort plain;
    plain.number = 1;
    plain.key = Plain("/dev/ttyS0").key();
    const QList<StoredPort> read = PortNumberStore::parse(
        IniDocument::fromBytes(PortNumberStore::format({entry, plain}).toBytes()));
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read.at(0).number, entry.number);
    EXPECT_EQ(read.at(0).key, entry.key);
    EXPECT_EQ(read.at(0).seen, entry.seen);
    EXPECT_EQ(read.at(1).key, plain.key);
    EXPECT_EQ(read.at(1).key.location, QStringLiteral("/dev/ttyS0"));
}

// Where a port hangs, read from folders laid out as /sys and /dev are.
TEST(SystemPortLocation, UsbPortAndStablePath)
{
    QTemporaryDir root;
    const QString sys = root.filePath(QStringLiteral("sys"));
    const QString dev = root.filePath(QStringLiteral("dev"));
    const auto makeLink = [](const QString &target, const QString &link) {
        QDir().mkpath(QFileInfo(link).absolutePath());
        ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
    };
    const auto makeFolder = [](const QString &path) { ASSERT_TRUE(QDir().mkpath(path)); };
    const auto makeNode = [&](const char *name) {
        QDir().mkpath(dev);
        QFile node(dev + u'/' + QLatin1String(name));
        ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    };
    const QString interface =
        sys + QStringLiteral("/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0");
    const QString adapter =
        sys + QStringLiteral("/devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3.1/1-3.1:1.0/ttyUSB0");
    makeFolder(interface);
    makeFolder(adapter);
    makeFolder(sys + QStringLiteral("/devices/platform/serial8250"));
    makeFolder(sys + QStringLiteral("/class/tty"));
    makeLink(interface, sys + QStringLiteral("/class/tty/ttyACM0/device"));
    makeLink(adapter, sys + QStringLiteral("/class/tty/ttyUSB0/device"));
    makeLink(sys + QStringLiteral("/devices/platform/serial8250"),
             sys + QStringLiteral("/class/tty/ttyS0/device"));
    makeNode("ttyACM0");
    makeNode("ttyACM1");
    makeNode("ttyUSB0");
    makeNode("ttyS0");
    makeLink(dev + QStringLiteral("/ttyACM0"),
             dev + QStringLiteral("/serial/by-id/usb-Maker_Module_S1-if00"));
    makeLink(dev + QStringLiteral("/ttyACM0"),
             dev + QStringLiteral("/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0"));
    makeLink(dev + QStringLiteral("/ttyUSB0"),
             dev + QStringLiteral("/serial/by-path/pci-0000:00:14.0-usb-0:3.1:1.0-port0"));
    makeLink(dev + QStringLiteral("/gone"), dev + QStringLiteral("/serial/by-id/usb-broken-link"));

    const DeviceFolders folders{sys, dev};
    struct Case
    {
        const char *node;
        QString usbPath;
        QString stablePath;
    };
    const Case cases[] = {
        {"ttyACM0", QStringLiteral("pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0"),
         dev + QStringLiteral("/serial/by-id/usb-Maker_Module_S1-if00")},
        // A serial adapter names its node below the interface: cut there.
        {"ttyUSB0", QStringLiteral("pci0000:00/0000:00:14.0/usb1/1-3/1-3.1/1-3.1:1.0"),
         dev + QStringLiteral("/serial/by-path/pci-0000:00:14.0-usb-0:3.1:1.0-port0")},
        {"ttyS0", QStringLiteral("platform/serial8250"), dev + QStringLiteral("/ttyS0")},
        {"ttyACM1", QString(), dev + QStringLiteral("/ttyACM1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.node);
        const SystemPortLocation location =
            LocateSystemPort(dev + u'/' + QLatin1String(c.node), folders);
        EXPECT_EQ(location.usbPath, c.usbPath);
        EXPECT_EQ(location.stablePath, c.stablePath);
    }
}

} // namespace
