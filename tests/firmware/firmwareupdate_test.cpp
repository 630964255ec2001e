// The update sequence against an in-memory port: the checks that end it
// early, the port set-up, retries without asking, and a stop from outside.

#include "firmwareupdate.h"

#include "flowguard.h"
#include "portchooser.h"
#include "recordingmessages.h"
#include "recordingstatusline.h"
#include "scriptedserialport.h"
#include "xmodem.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace modcfg {
namespace {

class FixedChooser : public PortChooser
{
public:
    explicit FixedChooser(QString answer)
        : m_answer(std::move(answer))
    {
    }
    QString choosePort() override
    {
        ++calls;
        return m_answer;
    }
    int calls = 0;

private:
    QString m_answer;
};

const QByteArray Boot = QByteArrayLiteral("\rBOOT\r");

class FirmwareUpdateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The receiver's silence costs no real time: the sender's clock is
        // the port's.
        m_port.setSleeps(false);
    }

    void useClock(FirmwareUpdate &update)
    {
        update.xmodem().setClock([this] { return qint64(m_port.clockMs()); });
    }

    QString writeFile(const QString &name, qsizetype size)
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        return file.fileName();
    }

    int bootsWritten() const { return int(m_port.written().count(Boot)); }

    QTemporaryDir m_dir;
    ScriptedSerialPort m_port;
    RecordingMessages m_messages;
    RecordingStatusLine m_status;
    FlowGuard m_guard;
};

struct EarlyCase
{
    const char *name;
    const char *file; // "": no path; "missing", "folder", "empty": what the path names
    const char *port; // the chooser's answer
    const char *message;
    Outcome outcome;
    bool portUsed;
};

void PrintTo(const EarlyCase &c, std::ostream *os)
{
    *os << c.name;
}

const EarlyCase EarlyCases[] = {
    {"no_path", "", "COM7", "Binary file does not exist!", Outcome::NoFile, false},
    {"deleted_file", "missing", "COM7", "Binary file does not exist!", Outcome::NoFile, false},
    {"folder_path", "folder", "COM7", "Binary file does not exist!", Outcome::NoFile, false},
    {"chooser_cancelled", "file", "", "Cant find device in boot mode", Outcome::NoPort, false},
    {"not_found", "file", "Not Found", "Cant find device in boot mode", Outcome::NoPort, false},
    // Found before "BOOT": the boot loader is never left waiting for a sender.
    {"empty_file", "empty", "COM7", "Error when reading binary file!", Outcome::FileUnreadable,
     false},
};

class EarlyExit : public FirmwareUpdateTest, public testing::WithParamInterface<EarlyCase>
{
};

TEST_P(EarlyExit, ShowsItsMessageAndLeavesThePortClosed)
{
    const EarlyCase &c = GetParam();
    QString path;
    const QString kind = QString::fromLatin1(c.file);
    if (kind == "missing")
        path = m_dir.filePath("gone.cod");
    else if (kind == "folder")
        path = m_dir.path();
    else if (kind == "empty")
        path = writeFile("empty.cod", 0);
    else if (kind == "file")
        path = writeFile("fw.cod", 100);

    FixedChooser chooser(QString::fromLatin1(c.port));
    FirmwareUpdate update(m_port, chooser, m_messages, m_status, m_guard);
    useClock(update);
    update.setFirmwarePath(path);
    QSignalSpy idle(&m_guard, &FlowGuard::idle);
    EXPECT_EQ(update.run().outcome, c.outcome);

    EXPECT_EQ(m_messages.shown(), QStringList{QString::fromLatin1(c.message)});
    EXPECT_FALSE(m_port.isOpen());
    EXPECT_EQ(m_port.calls().contains("open"), c.portUsed);
    EXPECT_EQ(chooser.calls,
              kind == "" || kind == "missing" || kind == "folder" || kind == "empty" ? 0 : 1);
    EXPECT_TRUE(idle.count() == 1 || idle.wait(1000));
    EXPECT_FALSE(m_guard.isBusy());
}

INSTANTIATE_TEST_SUITE_P(Checks, EarlyExit, testing::ValuesIn(EarlyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FirmwareUpdateTest, SetsUpThePortAndRetriesAsOftenAsTheLimitSays)
{
    // A boot loader that never starts the transfer.
    FixedChooser chooser("COM7");
    FirmwareUpdate update(m_port, chooser, m_messages, m_status, m_guard);
    useClock(update);
    update.setFirmwarePath(writeFile("fw.cod", 1500));
    update.setRetryLimit(2);
    EXPECT_EQ(update.run().outcome, Outcome::TransferFailed);

    const QStringList setUp = {
        "setPortNumber 7", "setSettings 300, N, 8, 1", "setInputLen 0",         "setRThreshold 0",
        "setSThreshold 0", "setInBufferSize 8192",     "setOutBufferSize 8192", "open"};
    EXPECT_EQ(m_port.calls().mid(0, setUp.size()), setUp);
    EXPECT_EQ(m_port.calls().value(setUp.size()), "write " + QString::fromLatin1(Boot));
    // One attempt and two retries, each with BOOT, the 16 start tries and the
    // three CANs.
    EXPECT_EQ(bootsWritten(), 3);
    EXPECT_EQ(m_port.written().count(QByteArray(3, '\x18')), 3);
    EXPECT_TRUE(m_messages.asked().isEmpty());
    ASSERT_EQ(m_messages.shown().size(), 3);
    // Nobody is asked, so no question is shown.
    EXPECT_EQ(m_messages.shown().first(), "Download was completed with Errors\r\nReport:");
    EXPECT_EQ(m_status.text(), "Binary File was not downloaded");
    EXPECT_EQ(update.transferResult(), Xmodem::ResultCancelled);
    EXPECT_EQ(m_port.calls().last(), "close");
    EXPECT_FALSE(m_port.isOpen());
}

TEST_F(FirmwareUpdateTest, AsksBeforeEveryRetryByDefault)
{
    FixedChooser chooser("COM7");
    FirmwareUpdate update(m_port, chooser, m_messages, m_status, m_guard);
    useClock(update);
    update.setFirmwarePath(writeFile("fw.cod", 10));
    m_messages.pushAnswer(true);
    m_messages.pushAnswer(false);
    EXPECT_EQ(update.run().outcome, Outcome::TransferFailed);
    EXPECT_EQ(m_messages.asked().size(), 2);
    EXPECT_EQ(bootsWritten(), 2);
    EXPECT_FALSE(m_port.isOpen());
}

TEST_F(FirmwareUpdateTest, PortThatDoesNotOpenFailsEachAttemptAtOnce)
{
    m_port.setOpenFailure(QSerialPort::PermissionError);
    FixedChooser chooser("COM7");
    FirmwareUpdate update(m_port, chooser, m_messages, m_status, m_guard);
    useClock(update);
    update.setFirmwarePath(writeFile("fw.cod", 10));
    update.setRetryLimit(1);
    EXPECT_EQ(update.run().outcome, Outcome::PortError);
    EXPECT_EQ(update.transferResult(), Xmodem::ResultPortFailed);
    EXPECT_EQ(m_messages.shown().size(), 2);
    // Each attempt tries to open the port again.
    EXPECT_EQ(m_port.calls().count("open failed"), 3);
}

TEST_F(FirmwareUpdateTest, StopDuringTheTransferEndsQuietlyAndClosesThePort)
{
    FixedChooser chooser("COM7");
    FirmwareUpdate update(m_port, chooser, m_messages, m_status, m_guard);
    useClock(update);
    update.setFirmwarePath(writeFile("fw.cod", 5000));
    // The receiver starts, then the window is closed while block 1 waits for
    // its answer.
    m_port.setResponder([&](const QByteArray &written) -> QList<QByteArray> {
        if (written == Boot)
            return {"", "", "C"}; // the two flushes, then the start byte
        if (written.startsWith('\x02'))
            m_guard.requestStop();
        return {};
    });
    QSignalSpy idle(&m_guard, &FlowGuard::idle);
    EXPECT_EQ(update.run().outcome, Outcome::Stopped);
    EXPECT_TRUE(m_messages.shown().isEmpty());
    EXPECT_EQ(m_port.written().count(QByteArray(3, '\x18')), 1);
    EXPECT_EQ(bootsWritten(), 1);
    EXPECT_FALSE(m_port.isOpen());
    EXPECT_TRUE(idle.count() == 1 || idle.wait(1000));
    EXPECT_FALSE(m_guard.isBusy());
}

} // namespace
} // namespace modcfg

namespace modcfg {
namespace {

// The file goes away between the checks and its reading after "BOOT": the
// waiting receiver gets the sender's cancel at once.
TEST_F(FirmwareUpdateTest, FileUnreadableAfterBootCancelsTheReceiver)
{
    FixedChooser chooser("COM7");
    FirmwareUpdate update(m_port, chooser, m_messages, m_status, m_guard);
    useClock(update);
    const QString path = writeFile("fw.cod", 100);
    update.setFirmwarePath(path);
    m_port.setResponder([&](const QByteArray &written) -> QList<QByteArray> {
        if (written == Boot)
            QFile::remove(path);
        return {};
    });
    EXPECT_EQ(update.run().outcome, Outcome::FileUnreadable);
    ASSERT_FALSE(m_port.written().isEmpty());
    EXPECT_EQ(m_port.written().last(), QByteArray(3, '\x18'));
    EXPECT_EQ(m_messages.shown(), QStringList{"Error when reading binary file!"});
}

// Closed between "BOOT" and the first block: the boot loader already waits
// for a sender, so it gets the sender's cancel instead of a silent port.
TEST_F(FirmwareUpdateTest, StopAfterBootCancelsTheReceiver)
{
    FixedChooser chooser("COM7");
    FirmwareUpdate update(m_port, chooser, m_messages, m_status, m_guard);
    useClock(update);
    update.setFirmwarePath(writeFile("fw.cod", 100));
    m_port.setResponder([&](const QByteArray &written) -> QList<QByteArray> {
        if (written == Boot)
            m_guard.requestStop();
        return {};
    });
    EXPECT_EQ(update.run().outcome, Outcome::Stopped);
    ASSERT_FALSE(m_port.written().isEmpty());
    EXPECT_EQ(m_port.written().last(), QByteArray(3, '\x18'));
    EXPECT_EQ(bootsWritten(), 1);
    EXPECT_TRUE(m_messages.shown().isEmpty());
    EXPECT_FALSE(m_port.isOpen());
}

} // namespace
} // namespace modcfg

namespace modcfg {
namespace {

// A boot loader that takes the image and answers the identification, played
// on the scripted port; onCommand sees each command before it is answered.
class PlayedBootLoader
{
public:
    explicit PlayedBootLoader(ScriptedSerialPort &port)
        : m_port(port)
    {
        m_port.setResponder([this](const QByteArray &written) { return respond(written); });
    }
    std::function<void(const QString &)> onCommand;

private:
    QList<QByteArray> respond(const QByteArray &written)
    {
        if (written == Boot)
            return {"", "", "C"}; // the two flushes, then the start byte
        if (written.startsWith('\x02') || written == "\x04")
            return {"\x06"};
        if (!written.endsWith('\r'))
            return {};
        const QString command = QString::fromLatin1(written.chopped(1));
        if (onCommand)
            onCommand(command);
        const QHash<QString, QByteArray> answers = {
            {"GETSN", "SN-1"},
            {"GETVER", "1.0"},
            {"GETNAME", "TCU"},
            {"GETPDATE", "2025"},
            {"GETUID", "00112233AABBCCDD"},
        };
        const QByteArray answer =
            command.startsWith(QLatin1String("CLROTP ")) ? "OK" : answers.value(command);
        return {written + "\n" + answer + "\r\n> "};
    }

    ScriptedSerialPort &m_port;
};

// The module has been cleared when the record list fails after all (here its
// folder goes away during the identification): the technician is shown the
// record to write down, and the outcome says it was not stored.
TEST_F(FirmwareUpdateTest, RecordThatCannotBeStoredIsShownToTheTechnician)
{
    QTemporaryDir list;
    ASSERT_TRUE(list.isValid());
    const QString settings = list.filePath(QStringLiteral("sniffer.ini"));
    PlayedBootLoader loader(m_port);
    loader.onCommand = [&](const QString &command) {
        if (command.startsWith(QLatin1String("CLROTP ")))
            list.remove();
    };
    FixedChooser chooser("COM7");
    FirmwareUpdate update(m_port, chooser, m_messages, m_status, m_guard);
    useClock(update);
    update.setFirmwarePath(writeFile("fw.cod", 100));
    update.setRecording(true);
    update.setSettingsFilePath(settings);
    EXPECT_EQ(update.run().outcome, Outcome::Done);

    ASSERT_TRUE(update.recordResult().has_value());
    EXPECT_EQ(update.recordResult()->outcome, Outcome::RecordNotStored);
    EXPECT_EQ(update.recordNumber(), 0);
    ASSERT_EQ(m_messages.shown().size(), 2);
    const QString notice = m_messages.shown().last();
    EXPECT_TRUE(notice.startsWith("Record could not be stored in " + settings))
        << notice.toStdString();
    for (const char *line : {"SN=SN-1", "Ver=1.0", "Name=TCU", "Date=2025", "UID=00112233AABBCCDD"})
        EXPECT_TRUE(notice.contains(QLatin1String(line))) << line;
}

} // namespace
} // namespace modcfg
