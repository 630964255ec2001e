// The system port over a real pseudo-terminal: bytes untouched, reads that
// take everything the system holds, failures that keep their reason, and a
// hang-up that fails instead of hanging.

#include "systemserialport.h"

#include "porttable.h"
#include "ptypair.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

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
    ::usleep(200 * 1000); // no event loop runs meanwhile
    QByteArray got;
    ASSERT_TRUE(port.read(got));
    EXPECT_EQ(got.size(), block.size());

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

TEST_F(SystemPortOnPty, HangUpFailsReadsAndWrites)
{
    ASSERT_TRUE(pty.write("last words"));
    ::usleep(100 * 1000);
    pty.hangUp();

    QElapsedTimer timer;
    timer.start();
    QByteArray got;
    // What came before the hang-up is still delivered, then reads fail.
    if (port.read(got)) {
        EXPECT_EQ(got, QByteArray("last words"));
        EXPECT_FALSE(port.read(got));
    }
    EXPECT_EQ(port.error(), QSerialPort::ResourceError);
    EXPECT_FALSE(port.write("GETSN\r"));
    EXPECT_EQ(port.error(), QSerialPort::ResourceError);
    port.waitForData(50);
    EXPECT_LT(timer.elapsed(), 3000);
    port.close();
    EXPECT_FALSE(port.isOpen());
}

TEST_F(SystemPortOnPty, SecondOpenOfABusyPortFails)
{
    SystemSerialPort other{table};
    ASSERT_TRUE(other.setDevicePath(pty.slavePath()));
    EXPECT_FALSE(other.open());
    // Qt's lock on the device says it is held.
    EXPECT_EQ(other.error(), QSerialPort::PermissionError);
    EXPECT_FALSE(other.errorString().isEmpty());
}

TEST_F(SystemPortOnPty, SettingsChangeWhileOpenAndGarbageIsRefused)
{
    EXPECT_TRUE(port.setSettings(QStringLiteral("115200, N, 8, 1")));
    EXPECT_EQ(port.settings(), QStringLiteral("115200, N, 8, 1"));
    EXPECT_FALSE(port.setSettings(QStringLiteral("fast please")));
    EXPECT_EQ(port.error(), QSerialPort::UnsupportedOperationError);
    EXPECT_EQ(port.settings(), QStringLiteral("115200, N, 8, 1"));
    // The number cannot change under an open port.
    EXPECT_FALSE(port.setPortNumber(port.portNumber()));
    EXPECT_EQ(port.error(), QSerialPort::OpenError);
}

TEST(SystemPort, FailuresKeepTheirReason)
{
    PortTable table;
    SystemSerialPort port{table};
    QByteArray got;
    EXPECT_FALSE(port.read(got));
    EXPECT_EQ(port.error(), QSerialPort::NotOpenError);
    EXPECT_FALSE(port.write("x"));
    EXPECT_EQ(port.error(), QSerialPort::NotOpenError);

    // A number no device has: setting it and opening fail.
    EXPECT_FALSE(port.setPortNumber(65000));
    EXPECT_EQ(port.error(), QSerialPort::DeviceNotFoundError);
    EXPECT_TRUE(port.errorString().contains(QStringLiteral("COM65000")));
    EXPECT_FALSE(port.open());
    EXPECT_EQ(port.error(), QSerialPort::DeviceNotFoundError);

    // A device path that does not exist.
    ASSERT_TRUE(port.setDevicePath(QStringLiteral("/dev/modcfg-no-such-device")));
    EXPECT_FALSE(port.open());
    EXPECT_EQ(port.error(), QSerialPort::DeviceNotFoundError);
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
        EXPECT_EQ(port.error(), QSerialPort::PermissionError);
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
        ::_exit(port.error() == QSerialPort::PermissionError ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "cannot become an unprivileged user here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened, 2: another error kind";
}

} // namespace
