// The update sequence against an in-memory port: the checks that end it
// early, the port set-up, retries without asking, and a stop from outside.

#include "firmwareupdate.h"

#include "flowguard.h"
#include "playedbootloader.h"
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

#include <sys/stat.h>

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
    const char *reason = nullptr; // a second line: the path and this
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
     false, " is empty"},
    // A pipe has no length to check: it is no firmware file.
    {"fifo", "fifo", "COM7", "Error when reading binary file!", Outcome::FileUnreadable, false,
     " is not a regular file"},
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
    else if (kind == "fifo") {
        path = m_dir.filePath("pipe.cod");
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }

    FixedChooser chooser(QString::fromLatin1(c.port));
    FirmwareUpdate update(m_port, chooser, m_messages, m_status, m_guard);
    useClock(update);
    update.setFirmwarePath(path);
    QSignalSpy idle(&m_guard, &FlowGuard::idle);
    EXPECT_EQ(update.run().outcome, c.outcome);

    QString message = QString::fromLatin1(c.message);
    if (c.reason)
        message += "\r\n" + path + QLatin1String(c.reason);
    EXPECT_EQ(m_messages.shown(), QStringList{message});
    EXPECT_FALSE(m_port.isOpen());
    EXPECT_EQ(m_port.calls().contains("open"), c.portUsed);
    EXPECT_EQ(chooser.calls, kind == "file" ? 1 : 0);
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
    const FlowResult result = update.run();
    EXPECT_EQ(result.outcome, Outcome::TransferFailed);
    EXPECT_EQ(result.detail, "No receiver answered: nothing asked for the first block");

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
    EXPECT_EQ(m_messages.shown().first(),
              "Download was completed with Errors\r\nReport:\r\n"
              "No receiver answered: nothing asked for the first block");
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
    // OK sends the image again: Enter must not.
    EXPECT_EQ(m_messages.askedDefaults(), QList<DefaultButton>(2, DefaultButton::Cancel));
    EXPECT_EQ(bootsWritten(), 2);
    EXPECT_FALSE(m_port.isOpen());
}

TEST_F(FirmwareUpdateTest, PortThatDoesNotOpenFailsEachAttemptAtOnce)
{
    m_port.setOpenFailure(SerialPortError::Permission);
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

// The file changes between the checks and its reading after "BOOT": the
// waiting receiver gets the sender's cancel at once, and a part of the
// image is never sent as the whole.
struct ChangedFileCase
{
    const char *name;
    qint64 sizeAfterBoot; // -1: removed
    const char *reason;   // after the path
};

void PrintTo(const ChangedFileCase &c, std::ostream *os)
{
    *os << c.name;
}

const ChangedFileCase ChangedFileCases[] = {
    {"removed", -1, " does not exist"},
    {"truncated", 5120,
     " could not be read whole: it had 20000 bytes before \"BOOT\" and 5120 after"},
    {"grown", 30000,
     " could not be read whole: it had 20000 bytes before \"BOOT\" and 30000 after"},
};

class FileChangedAfterBoot : public FirmwareUpdateTest,
                             public testing::WithParamInterface<ChangedFileCase>
{
};

TEST_P(FileChangedAfterBoot, CancelsTheReceiverAndSaysWhy)
{
    const ChangedFileCase &c = GetParam();
    FixedChooser chooser("COM7");
    FirmwareUpdate update(m_port, chooser, m_messages, m_status, m_guard);
    useClock(update);
    const QString path = writeFile("fw.cod", 20000);
    update.setFirmwarePath(path);
    m_port.setResponder([&](const QByteArray &written) -> QList<QByteArray> {
        if (written == Boot) {
            if (c.sizeAfterBoot < 0)
                QFile::remove(path);
            else
                QFile::resize(path, c.sizeAfterBoot);
            return {"", "", "C"};
        }
        if (written.startsWith('\x02') || written == "\x04")
            return {"\x06"};
        return {};
    });
    EXPECT_EQ(update.run().outcome, Outcome::FileUnreadable);
    ASSERT_FALSE(m_port.written().isEmpty());
    EXPECT_EQ(m_port.written().last(), QByteArray(3, '\x18'));
    EXPECT_FALSE(m_port.allWritten().contains('\x02')) << "a block went out";
    EXPECT_EQ(m_messages.shown(),
              QStringList{"Error when reading binary file!\r\n" + path + QLatin1String(c.reason)});
    EXPECT_EQ(update.bytesProgrammed(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, FileChangedAfterBoot, testing::ValuesIn(ChangedFileCases),
                         [](const auto &info) { return std::string(info.param.name); });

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

namespace modcfg {
namespace {

// A stop request (Escape, a close of the window) in the last moments of the
// transfer: before the last block is acknowledged it stops the update; once
// it is, the module holds the whole image, and the success and the record
// are not lost.
struct LateStopCase
{
    const char *name;
    bool atEot; // false: as the last block goes out
    Outcome outcome;
};

void PrintTo(const LateStopCase &c, std::ostream *os)
{
    *os << c.name;
}

const LateStopCase LateStopCases[] = {
    {"as_the_last_block_goes_out", false, Outcome::Stopped},
    {"once_the_last_block_is_acknowledged", true, Outcome::Done},
};

class LateStop : public FirmwareUpdateTest, public testing::WithParamInterface<LateStopCase>
{
};

TEST_P(LateStop, KeepsWhatTheModuleHas)
{
    const LateStopCase &c = GetParam();
    QTemporaryDir list;
    ASSERT_TRUE(list.isValid());
    PlayedBootLoader loader(m_port);
    loader.onWrite = [&](const QByteArray &written) {
        const bool lastBlock = written.startsWith('\x02') && written.at(1) == 2;
        if (c.atEot ? written == "\x04" : lastBlock)
            m_guard.requestStop();
    };
    FixedChooser chooser("COM7");
    FirmwareUpdate update(m_port, chooser, m_messages, m_status, m_guard);
    useClock(update);
    update.setFirmwarePath(writeFile("fw.cod", 1500));
    update.setRecording(true);
    update.setSettingsFilePath(list.filePath(QStringLiteral("sniffer.ini")));
    EXPECT_EQ(update.run().outcome, c.outcome);
    if (c.outcome == Outcome::Done) {
        ASSERT_EQ(m_messages.shown().size(), 1);
        EXPECT_TRUE(m_messages.shown().first().startsWith("Update completed succesfully\r\n"));
        EXPECT_EQ(update.bytesProgrammed(), 2048);
        ASSERT_TRUE(update.recordResult().has_value());
        EXPECT_TRUE(update.recordResult()->isDone());
        EXPECT_EQ(update.recordNumber(), 1);
    } else {
        EXPECT_TRUE(m_messages.shown().isEmpty());
        EXPECT_FALSE(update.recordResult().has_value());
        EXPECT_FALSE(m_port.allWritten().contains("CLROTP"));
    }
    EXPECT_FALSE(m_port.isOpen());
}

INSTANTIATE_TEST_SUITE_P(Stops, LateStop, testing::ValuesIn(LateStopCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace modcfg

namespace modcfg {
namespace {

// A receiver out of step still sends control bytes after the transfer; the
// report names them instead of showing them raw.
TEST_F(FirmwareUpdateTest, ReportWritesOutTheControlBytes)
{
    m_port.setResponder([&](const QByteArray &written) -> QList<QByteArray> {
        if (written == Boot)
            return {"", "", "C"};
        if (written.startsWith('\x02'))
            return {"\x06"};
        if (written == "\x04")
            return {"\x06", "",
                    "\x06\x15"
                    "Flash OK\x18"}; // the flush takes ""
        return {};
    });
    FixedChooser chooser("COM7");
    FirmwareUpdate update(m_port, chooser, m_messages, m_status, m_guard);
    useClock(update);
    update.setFirmwarePath(writeFile("fw.cod", 100));
    EXPECT_EQ(update.run().outcome, Outcome::Done);
    EXPECT_EQ(update.report(), "<ACK><NAK>Flash OK<CAN>");
    EXPECT_EQ(m_messages.shown(),
              QStringList{"Update completed succesfully\r\nReport:<ACK><NAK>Flash OK<CAN>\r\n"
                          "1024 bytes programmed"});
}

} // namespace
} // namespace modcfg

namespace modcfg {
namespace {

// A module that takes the first block and then never answers again is given
// up after the silence limit, and the failure says so.
TEST_F(FirmwareUpdateTest, ModuleThatStopsAnsweringIsGivenUpAndNamed)
{
    int blocks = 0;
    m_port.setResponder([&](const QByteArray &written) -> QList<QByteArray> {
        if (written == Boot)
            return {"", "", "C"};
        if (written.startsWith('\x02') && ++blocks == 1)
            return {"\x06"};
        return {};
    });
    FixedChooser chooser("COM7");
    FirmwareUpdate update(m_port, chooser, m_messages, m_status, m_guard);
    useClock(update);
    update.setFirmwarePath(writeFile("fw.cod", 5000));
    update.setRetryLimit(0);
    const FlowResult result = update.run();
    EXPECT_EQ(result.outcome, Outcome::TransferFailed);
    EXPECT_EQ(update.transferResult(), Xmodem::ResultSilent);
    const QString why = "The module stopped answering: nothing came back for 10 s (at block 2)";
    EXPECT_EQ(result.detail, why);
    EXPECT_EQ(m_messages.shown(),
              QStringList{"Download was completed with Errors\r\nReport:\r\n" + why});
    // Block 2 went out 4 times within the 10 s (3 s apart), then the cancel.
    EXPECT_EQ(blocks, 5);
    EXPECT_EQ(m_port.written().last(), QByteArray(3, '\x18'));
}

} // namespace
} // namespace modcfg
