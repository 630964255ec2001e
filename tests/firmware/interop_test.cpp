// The sender against an XMODEM receiver that nobody here wrote: lrzsz's rx
// on the far end of a socat pseudo-terminal pair, and on the far end of a
// bad line (bit flips, lost bytes, stalls).

#include "xmodem.h"

#include "noisyrelay.h"
#include "porttable.h"
#include "recordingstatusline.h"
#include "systemserialport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

namespace modcfg {
namespace {

bool HaveLrzsz()
{
    return !QStandardPaths::findExecutable("socat").isEmpty() &&
           !QStandardPaths::findExecutable("rx").isEmpty();
}

QByteArray RandomImage(int length, quint32 seed)
{
    QByteArray data(length, '\0');
    QRandomGenerator random(seed);
    for (char &b : data)
        b = char(random.bounded(256));
    return data;
}

// Starts rx on the terminal at path, writing received.bin into folder. It
// is started after the sender listens, so its first start byte is not
// flushed away. A second socat joins rx to the terminal through a socket
// pair: on a terminal of its own, rx discards its input after every ACK and
// its output when it ends, and a pseudo-terminal may still hold the ACK it
// has just written at that moment (the last ACK then never arrives, whoever
// sends).
void StartRx(QProcess &rx, const QString &folder, const QString &path, const QStringList &options)
{
    // rx refuses paths with folders in them; it writes into its working folder.
    rx.setWorkingDirectory(folder);
    rx.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    rx.start("socat",
             {"FILE:" + path + ",raw,echo=0", "EXEC:rx -q " + options.join(' ') + " received.bin"});
}

struct Case
{
    const char *name;
    QStringList rxOptions; // -c: CRC-16; none: checksum
    int length;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

const Case Cases[] = {
    {"crc_1500_bytes", {"-c"}, 1500},         {"crc_exact_blocks", {"-c"}, 4096},
    {"crc_300_kib", {"-c"}, 300 * 1024 + 77}, {"checksum_1500_bytes", {}, 1500},
    {"checksum_40_kib", {}, 40 * 1024 + 3},
};

class RxInterop : public testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        if (!HaveLrzsz())
            GTEST_SKIP() << "needs socat and lrzsz (apt-get install socat lrzsz)";
        ASSERT_TRUE(m_dir.isValid());
        m_ours = m_dir.filePath("ours");
        m_theirs = m_dir.filePath("theirs");
        m_socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_socat.start("socat",
                      {"pty,raw,echo=0,link=" + m_ours, "pty,raw,echo=0,link=" + m_theirs});
        ASSERT_TRUE(m_socat.waitForStarted(5000));
        for (int i = 0; i < 500 && !(QFileInfo::exists(m_ours) && QFileInfo::exists(m_theirs)); ++i)
            QThread::msleep(10);
        ASSERT_TRUE(QFileInfo::exists(m_ours) && QFileInfo::exists(m_theirs));
    }

    void TearDown() override
    {
        if (m_socat.state() != QProcess::NotRunning) {
            m_socat.terminate();
            if (!m_socat.waitForFinished(5000))
                m_socat.kill();
        }
    }

    QTemporaryDir m_dir;
    QString m_ours;
    QString m_theirs;
    QProcess m_socat;
};

TEST_P(RxInterop, ReceivedFileMatches)
{
    const Case &c = GetParam();
    const QByteArray data = RandomImage(c.length, quint32(c.length));

    PortTable table;
    SystemSerialPort port{table};
    ASSERT_TRUE(port.setDevicePath(QFileInfo(m_ours).canonicalFilePath()))
        << port.errorString().toStdString();
    ASSERT_TRUE(port.setSettings("115200, N, 8, 1"));
    ASSERT_TRUE(port.open()) << port.errorString().toStdString();
    RecordingStatusLine status;
    Xmodem sender;
    sender.XmodemInit(port, status);

    QProcess rx;
    StartRx(rx, m_dir.path(), m_theirs, c.rxOptions);
    ASSERT_TRUE(rx.waitForStarted(5000));

    const qint32 result = sender.XmodemSend(data, c.length);
    EXPECT_EQ(result, (c.length / 1024 + 1) * 1024);
    port.close();
    ASSERT_TRUE(rx.waitForFinished(30000));
    EXPECT_EQ(rx.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(rx.exitCode(), 0);

    QFile file(m_dir.filePath("received.bin"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray got = file.readAll();
    ASSERT_GE(got.size(), c.length);
    EXPECT_TRUE(got.left(c.length) == data) << "received bytes differ from the sent ones";
    EXPECT_EQ(status.history().size(), c.length / 1024 + 1);
}

INSTANTIATE_TEST_SUITE_P(Lrzsz, RxInterop, testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The same through a bad line: bytes spoiled in both directions, each case
// with its own seed. Every block that rx could not take is sent again until
// it could; the image arrives byte for byte, and the sender says so.
struct NoisyCase
{
    const char *name;
    std::uint64_t seed;
    int length;
    NoisyRelay::Noise toRx;
    NoisyRelay::Noise toSender;
};

void PrintTo(const NoisyCase &c, std::ostream *os)
{
    *os << c.name;
}

// Chances per byte; a few hundred blocks go one way, as many answers the other.
const NoisyCase NoisyCases[] = {
    {"flips", 11, 256 * 1024 + 5, {.flip = 2e-5}, {.flip = 4e-3}},
    {"drops_and_stalls",
     1,
     256 * 1024 + 5,
     {.drop = 8e-6, .stall = 1e-5},
     {.drop = 4e-3, .stall = 4e-3}},
    {"mixed",
     7,
     200 * 1024,
     {.flip = 1e-5, .drop = 5e-6, .stall = 5e-6},
     {.flip = 3e-3, .drop = 3e-3, .stall = 3e-3}},
};

class RxThroughNoise : public testing::TestWithParam<NoisyCase>
{
};

TEST_P(RxThroughNoise, ImageArrivesWhole)
{
    if (!HaveLrzsz())
        GTEST_SKIP() << "needs socat and lrzsz (apt-get install socat lrzsz)";
    const NoisyCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    NoisyRelay relay(c.seed, c.toRx, c.toSender);
    ASSERT_TRUE(relay.start()) << relay.errorString().toStdString();
    const QByteArray data = RandomImage(c.length, quint32(c.seed));

    PortTable table;
    SystemSerialPort port{table};
    ASSERT_TRUE(port.setDevicePath(relay.pathA())) << port.errorString().toStdString();
    ASSERT_TRUE(port.setSettings("115200, N, 8, 1"));
    ASSERT_TRUE(port.open()) << port.errorString().toStdString();
    RecordingStatusLine status;
    Xmodem sender;
    sender.XmodemInit(port, status);

    QProcess rx;
    StartRx(rx, dir.path(), relay.pathB(), {"-c"});
    ASSERT_TRUE(rx.waitForStarted(5000));
    const qint32 result = sender.XmodemSend(data, c.length);
    port.close();
    const bool rxEnded = rx.waitForFinished(30000);
    if (!rxEnded)
        rx.kill();
    relay.stop();

    // The line did spoil something, or the case proves nothing.
    const NoisyRelay::Counts toRx = relay.countsToB(), toSender = relay.countsToA();
    EXPECT_GT(toRx.flips + toRx.drops + toRx.stalls + toSender.flips + toSender.drops +
                  toSender.stalls,
              0u);
    std::printf("to rx: %llu bytes, %llu flipped, %llu lost, %llu stalls; "
                "to the sender: %llu bytes, %llu flipped, %llu lost, %llu stalls\n",
                (unsigned long long)toRx.bytes, (unsigned long long)toRx.flips,
                (unsigned long long)toRx.drops, (unsigned long long)toRx.stalls,
                (unsigned long long)toSender.bytes, (unsigned long long)toSender.flips,
                (unsigned long long)toSender.drops, (unsigned long long)toSender.stalls);

    EXPECT_EQ(result, Xmodem::deliveredCount(c.length));
    ASSERT_TRUE(rxEnded);
    EXPECT_EQ(rx.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(rx.exitCode(), 0);
    QFile file(dir.filePath("received.bin"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray got = file.readAll();
    ASSERT_GE(got.size(), c.length);
    EXPECT_TRUE(got.left(c.length) == data) << "received bytes differ from the sent ones";
}

INSTANTIATE_TEST_SUITE_P(Lrzsz, RxThroughNoise, testing::ValuesIn(NoisyCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace modcfg

namespace modcfg {
namespace {

// An ACK that is no answer reaches the sender while the last block is on its
// way to rx, and that block arrives broken (rx NAKs it once the line has been
// quiet for a second). The transfer must end with the whole image or fail;
// never a success without the last block. The seeded rows spoil other bytes
// too.
struct StrayAckCase
{
    const char *name;
    std::uint64_t seed;
    int length;
    NoisyRelay::Noise toRx;
};

void PrintTo(const StrayAckCase &c, std::ostream *os)
{
    *os << c.name;
}

const StrayAckCase StrayAckCases[] = {
    {"clean_line", 1, 20 * 1024 + 5, {}},
    {"clean_line_one_block", 2, 700, {}},
    {"flips_seed_3", 3, 20 * 1024 + 5, {.flip = 2e-5}},
    {"flips_seed_4", 4, 20 * 1024 + 5, {.flip = 2e-5}},
};

class RxStrayAck : public testing::TestWithParam<StrayAckCase>
{
};

TEST_P(RxStrayAck, LastBlockIsNeverLost)
{
    if (!HaveLrzsz())
        GTEST_SKIP() << "needs socat and lrzsz (apt-get install socat lrzsz)";
    const StrayAckCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    NoisyRelay relay(c.seed, c.toRx, {});
    // The sender writes blocks of 1029 bytes and nothing else before EOT.
    relay.setStrayAck(std::uint64_t(Xmodem::blockCount(c.length) - 1) * 1029);
    ASSERT_TRUE(relay.start()) << relay.errorString().toStdString();
    const QByteArray data = RandomImage(c.length, quint32(c.seed));

    PortTable table;
    SystemSerialPort port{table};
    ASSERT_TRUE(port.setDevicePath(relay.pathA())) << port.errorString().toStdString();
    ASSERT_TRUE(port.setSettings("115200, N, 8, 1"));
    ASSERT_TRUE(port.open()) << port.errorString().toStdString();
    RecordingStatusLine status;
    Xmodem sender;
    sender.XmodemInit(port, status);

    QProcess rx;
    StartRx(rx, dir.path(), relay.pathB(), {"-c"});
    ASSERT_TRUE(rx.waitForStarted(5000));
    const qint32 result = sender.XmodemSend(data, c.length);
    port.close();
    if (!rx.waitForFinished(30000))
        rx.kill();
    relay.stop();

    QFile file(dir.filePath("received.bin"));
    const QByteArray got = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (result > 0) {
        EXPECT_EQ(result, Xmodem::deliveredCount(c.length));
        ASSERT_GE(got.size(), c.length) << "a success without the whole image";
        EXPECT_TRUE(got.left(c.length) == data) << "received bytes differ from the sent ones";
    }
    // On an otherwise clean line the broken last block is simply sent again.
    if (c.toRx.flip == 0) {
        EXPECT_EQ(result, Xmodem::deliveredCount(c.length));
    }
}

INSTANTIATE_TEST_SUITE_P(Lrzsz, RxStrayAck, testing::ValuesIn(StrayAckCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace modcfg
