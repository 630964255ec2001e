// The sender against an XMODEM receiver that nobody here wrote: lrzsz's rx
// on the far end of a socat pseudo-terminal pair.

#include "xmodem.h"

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

namespace modcfg {
namespace {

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
        if (QStandardPaths::findExecutable("socat").isEmpty() ||
            QStandardPaths::findExecutable("rx").isEmpty())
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
    QByteArray data(c.length, '\0');
    QRandomGenerator random(c.length);
    for (char &b : data)
        b = char(random.bounded(256));

    PortTable table;

    SystemSerialPort port{table};
    ASSERT_TRUE(port.setDevicePath(QFileInfo(m_ours).canonicalFilePath()))
        << port.errorString().toStdString();
    ASSERT_TRUE(port.setSettings("115200, N, 8, 1"));
    ASSERT_TRUE(port.open()) << port.errorString().toStdString();
    RecordingStatusLine status;
    Xmodem sender;
    sender.init(port, status);

    // The receiver starts after the sender is listening, so its first start
    // byte is not flushed away. A second socat joins rx to the far end
    // through a socket pair: on a terminal of its own, rx discards its input
    // after every ACK and its output when it ends, and a pseudo-terminal may
    // still hold the ACK it has just written at that moment (the last ACK
    // then never arrives, whoever sends).
    QProcess rx;
    // rx refuses paths with folders in them; it writes into its working folder.
    rx.setWorkingDirectory(m_dir.path());
    rx.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    rx.start("socat", {"FILE:" + m_theirs + ",raw,echo=0",
                       "EXEC:rx -q " + c.rxOptions.join(' ') + " received.bin"});
    ASSERT_TRUE(rx.waitForStarted(5000));

    const qint32 result = sender.send(data, c.length);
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

} // namespace
} // namespace modcfg
