// The system port over a real pseudo-terminal: bytes untouched, reads that
// take everything the system holds, writes that give up on a device that
// takes nothing, failures that keep their reason, and a hang-up that fails
// at once instead of hanging or spinning.

#include "systemserialport.h"

#include "porttable.h"
#include "ptypair.h"
#include "wait.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace modcfg;

namespace {

class SystemPortOnPty : public testing::Test
{
protected:
    PtyPair pty;
    PortTable table;
    SystemSerialPort port{table};

    void SetUp() override
    {
        ASSERT_TRUE(pty.isValid());
        ASSERT_TRUE(port.setDevicePath(pty.slavePath()));
        ASSERT_TRUE(port.setSettings(QStringLiteral("300, N, 8, 1")));
        ASSERT_TRUE(port.open()) << port.errorString().toStdString();
    }

    // Reads until count bytes came (at most 5 s).
    QByteArray readAtLeast(qsizetype count)
    {
        QByteArray all;
        QElapsedTimer timer;
        timer.start();
        while (all.size() < count && timer.elapsed() < 5000) {
            QByteArray chunk;
            EXPECT_TRUE(port.read(chunk));
            all += chunk;
            if (chunk.isEmpty())
                port.waitForData(10);
        }
        return all;
    }
};

TEST_F(SystemPortOnPty, AllByteValuesPassBothWays)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    all += all; // twice, so CR LF pairs and 0 bytes meet each other

    ASSERT_TRUE(port.write(all));
    EXPECT_EQ(pty.read(all.size()), all);

    ASSERT_TRUE(pty.write(all));
    EXPECT_EQ(readAtLeast(all.size()), all);
}

TEST_F(SystemPortOnPty, ReadTakesWhatTheSystemHoldsWithoutTheEventLoop)
{
    const QByteArray block(3000, 'x');
    ASSERT_TRUE(pty.write(block));
    // No event loop runs meanwhile: only reads can bring the bytes.
    QByteArray got;
    QDeadlineTimer deadline(5000);
    while (got.size() < block.size() && !deadline.hasExpired()) {
        QByteArray chunk;
        ASSERT_TRUE(port.read(chunk));
        got += chunk;
        if (chunk.isEmpty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(got, block);

    // Larger than a pseudo-terminal hands out per read.
    // More than the system holds at once: the other end writes while we read.
    const QByteArray big(60000, 'y');
    bool written = false;
    std::thread writer([&] { written = pty.write(big); });
    const QByteArray received = readAtLeast(big.size());
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(received, big);

    ASSERT_TRUE(port.read(got));
    EXPECT_TRUE(got.isEmpty());
}

TEST_F(SystemPortOnPty, ReadWaitsForTheNextPieceOnlyAfterAFullOne)
{
    // Long enough that no loaded machine delays the next piece beyond it.
    port.setNextPieceWait(5000);

    // A full piece: the terminal holds 4095 bytes at most. The module goes
    // on a moment later, while the read waits.
    const QByteArray full(4095, 'a');
    const QByteArray rest(100, 'b');
    ASSERT_TRUE(pty.write(full));
    // All of it at the device, so that one read takes it whole.
    QDeadlineTimer deadline(5000);
    while (pty.unread() < full.size() && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(pty.unread(), full.size());
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        (void)pty.write(rest);
    });
    port.waitForData(3000);
    QByteArray got;
    ASSERT_TRUE(port.read(got));
    writer.join();
    EXPECT_EQ(got.size(), full.size() + rest.size());
    EXPECT_TRUE(got == full + rest);

    // Less than a full piece: no wait for more.
    ASSERT_TRUE(pty.write(rest));
    QElapsedTimer timer;
    timer.start();
    port.waitForData(3000);
    ASSERT_TRUE(port.read(got));
    EXPECT_EQ(got.size(), rest.size());
    EXPECT_LT(timer.elapsed(), 2500);
}

TEST_F(SystemPortOnPty, WriteGivesUpOnADeviceThatTakesNothing)
{
    port.setWriteStallTime(300);
    // The other end never reads: the system's buffers fill and stay full.
    std::atomic<bool> done = false;
    // Should the write never give up, the other end drains it after a while
    // so that the test fails instead of hanging.
    std::thread rescue([&] {
        QDeadlineTimer patience(20000);
        while (!done && !patience.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (!done)
            (void)pty.read(1 << 20, 50);
    });
    QElapsedTimer timer;
    timer.start();
    const bool written = port.write(QByteArray(1 << 20, 'z'));
    const qint64 elapsed = timer.elapsed();
    done = true;
    rescue.join();
    EXPECT_FALSE(written);
    EXPECT_EQ(port.error(), SerialPortError::Timeout);
    EXPECT_TRUE(port.errorString().contains(QStringLiteral("takes no data")))
        << port.errorString().toStdString();
    EXPECT_GE(elapsed, 300);
    EXPECT_LT(elapsed, 15000);
    // The port is still usable.
    EXPECT_TRUE(port.isOpen());
}

TEST_F(SystemPortOnPty, WaitForDataWakesWhenDataArrives)
{
    ASSERT_TRUE(pty.write("A"));
    QElapsedTimer timer;
    timer.start();
    port.waitForData(3000);
    EXPECT_LT(timer.elapsed(), 2500);
    QByteArray got;
    ASSERT_TRUE(port.read(got));
    EXPECT_EQ(got, QByteArray("A"));

    // Nothing comes: the whole time passes.
    timer.restart();
    port.waitForData(100);
    EXPECT_GE(timer.elapsed(), 100);
}

// Processor time of this process spent in run, as a share of the wall time.
double ProcessorShare(const std::function<void()> &run)
{
    QElapsedTimer wall;
    const std::clock_t before = std::clock();
    wall.start();
    run();
    const double cpuMs = 1000.0 * double(std::clock() - before) / CLOCKS_PER_SEC;
    return cpuMs / double(qMax<qint64>(1, wall.elapsed()));
}

// What meets the hang-up first.
enum class FirstContact { EventLoop, Read, Write, WaitForData };

struct HangUpCase
{
    const char *name;
    FirstContact contact;
    // The last bytes come while the port waits in the event loop (Qt's read
    // notifier takes them), not before the wait (the port's own poll does).
    bool duringTheWait;
};

constexpr HangUpCase HangUpCases[] = {
    {"EventLoop", FirstContact::EventLoop, false},
    {"Read", FirstContact::Read, false},
    {"Write", FirstContact::Write, false},
    {"WaitForData", FirstContact::WaitForData, false},
    {"EventLoopAfterQtTookTheBytes", FirstContact::EventLoop, true},
    {"ReadAfterQtTookTheBytes", FirstContact::Read, true},
    {"WriteAfterQtTookTheBytes", FirstContact::Write, true},
};

void PrintTo(const HangUpCase &c, std::ostream *os)
{
    *os << c.name;
}

class HangUpOnPty : public SystemPortOnPty, public testing::WithParamInterface<HangUpCase>
{
};

TEST_P(HangUpOnPty, FailsAtOnceKeepsWhatCameBeforeAndCostsNoProcessor)
{
    if (GetParam().duringTheWait) {
        std::thread module([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            (void)pty.write("last words");
        });
        port.waitForData(5000); // returns once the bytes are received
        module.join();
    } else {
        ASSERT_TRUE(pty.write("last words"));
        port.waitForData(5000);
    }
    pty.hangUp();

    QByteArray got;
    switch (GetParam().contact) {
    case FirstContact::EventLoop:
        // As in "Enter Boot": the module restarts while the port waits open.
        EXPECT_LT(ProcessorShare([] { Wait(500); }), 0.3);
        break;
    case FirstContact::Read:
        ASSERT_TRUE(port.read(got));
        break;
    case FirstContact::Write:
        EXPECT_FALSE(port.write("GETSN\r"));
        EXPECT_EQ(port.error(), SerialPortError::Gone);
        break;
    case FirstContact::WaitForData:
        port.waitForData(100);
        break;
    }
    // What came before the hang-up is still delivered.
    if (GetParam().contact != FirstContact::Read) {
        ASSERT_TRUE(port.read(got));
    }
    EXPECT_EQ(got, QByteArray("last words"));

    // Nothing spins on the dead device: neither the event loop nor a caller
    // that polls the port. A spin would take all of a core.
    const double waiting = ProcessorShare([] { Wait(500); });
    const double polling = ProcessorShare([&] {
        QDeadlineTimer deadline(500);
        while (!deadline.hasExpired()) {
            QByteArray chunk;
            (void)port.read(chunk);
            port.waitForData(10);
        }
    });
    EXPECT_LT(waiting, 0.3);
    EXPECT_LT(polling, 0.3);

    // Every later read and write fails at once; the port counts as open
    // until it is closed.
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(port.read(got));
    EXPECT_EQ(port.error(), SerialPortError::Gone);
    EXPECT_FALSE(port.write("GETSN\r"));
    EXPECT_EQ(port.error(), SerialPortError::Gone);
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_TRUE(port.isOpen());
    port.close();
    EXPECT_FALSE(port.isOpen());
    port.close(); // harmless
    EXPECT_FALSE(port.read(got));
    EXPECT_EQ(port.error(), SerialPortError::NotOpen);
}

INSTANTIATE_TEST_SUITE_P(FirstMet, HangUpOnPty, testing::ValuesIn(HangUpCases),
                         [](const testing::TestParamInfo<HangUpCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(SystemPortOnPty, SecondOpenOfABusyPortFails)
{
    SystemSerialPort other{table};
    ASSERT_TRUE(other.setDevicePath(pty.slavePath()));
    EXPECT_FALSE(other.open());
    // Qt's lock on the device says it is held.
    EXPECT_EQ(other.error(), SerialPortError::Permission);
    EXPECT_FALSE(other.errorString().isEmpty());
}

TEST_F(SystemPortOnPty, SettingsChangeWhileOpenAndGarbageIsRefused)
{
    EXPECT_TRUE(port.setSettings(QStringLiteral("115200, N, 8, 1")));
    EXPECT_EQ(port.settings(), QStringLiteral("115200, N, 8, 1"));
    EXPECT_FALSE(port.setSettings(QStringLiteral("fast please")));
    EXPECT_EQ(port.error(), SerialPortError::Unsupported);
    EXPECT_EQ(port.settings(), QStringLiteral("115200, N, 8, 1"));
    // The number cannot change under an open port.
    EXPECT_FALSE(port.setPortNumber(port.portNumber()));
    EXPECT_EQ(port.error(), SerialPortError::AlreadyOpen);
}

TEST(SystemPort, FailuresKeepTheirReason)
{
    PortTable table;
    SystemSerialPort port{table};
    QByteArray got;
    EXPECT_FALSE(port.read(got));
    EXPECT_EQ(port.error(), SerialPortError::NotOpen);
    EXPECT_FALSE(port.write("x"));
    EXPECT_EQ(port.error(), SerialPortError::NotOpen);

    // A number no device has: setting it and opening fail.
    EXPECT_FALSE(port.setPortNumber(65000));
    EXPECT_EQ(port.error(), SerialPortError::DeviceNotFound);
    EXPECT_TRUE(port.errorString().contains(QStringLiteral("COM65000")));
    EXPECT_FALSE(port.open());
    EXPECT_EQ(port.error(), SerialPortError::DeviceNotFound);

    // A device path that does not exist.
    ASSERT_TRUE(port.setDevicePath(QStringLiteral("/dev/modcfg-no-such-device")));
    EXPECT_FALSE(port.open());
    EXPECT_EQ(port.error(), SerialPortError::DeviceNotFound);
    EXPECT_FALSE(port.errorString().isEmpty());
    port.close(); // harmless
}

TEST(SystemPort, MissingRightsArePermissionError)
{
    PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    ASSERT_EQ(::chmod(pty.slavePath().toLocal8Bit().constData(), 0600), 0);
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(pty.slavePath().toLocal8Bit().constData(), 0), 0);
        PortTable table;
        SystemSerialPort port{table};
        ASSERT_TRUE(port.setDevicePath(pty.slavePath()));
        EXPECT_FALSE(port.open());
        EXPECT_EQ(port.error(), SerialPortError::Permission);
        return;
    }
    // Root may open anything: try it as the unprivileged user in a child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        PortTable table;
        SystemSerialPort port{table};
        if (!port.setDevicePath(pty.slavePath()))
            ::_exit(4);
        if (port.open())
            ::_exit(1);
        ::_exit(port.error() == SerialPortError::Permission ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "cannot become an unprivileged user here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened, 2: another error kind";
}

} // namespace
