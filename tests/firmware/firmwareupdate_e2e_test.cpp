// The whole update against the simulated module's boot loader over a real
// pseudo-terminal: transfer, report, retries and the recording of modules.

#include "firmwareupdate.h"
#include "flowguard.h"

#include "inifile.h"
#include "modsimprocess.h"
#include "portchooser.h"
#include "porttable.h"
#include "recordingmessages.h"
#include "recordingstatusline.h"
#include "systemserialport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace modcfg {
namespace {

// Tests that drive a complete firmware update through a simulated module running as a separate
// process. A test starts the simulator with switches for its identity or faults, runs one update,
// then compares the outcome with the messages, status text, settings file and commands the
// simulator saw. The simulator must be started first, because the update's port name comes from
// it. Firmware, received image, simulator state and settings share one temporary folder, so tests
// leave nothing behind for each other.
class FixedChooser : public PortChooser
{
public:
    explicit FixedChooser(QString answer)
        : m_answer(std::move(answer))
    {
    }
    QString choosePort() override { return m_answer; }

private:
    QString m_answer;
};

// The FirmwareUpdate object lives only inside runUpdate(), so whatever the checks need from it
// afterwards is copied into members here.
class FirmwareUpdateE2e : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Starts a module in boot mode that also keeps the received image.
    void startModule(const QStringList &faults = {})
    {
        QStringList args = {"--mode",  "boot",     "--state", m_dir.filePath("state"),
                            "--image", imagePath()};
        ASSERT_TRUE(m_sim.start(args + faults)) << m_sim.errorText().toStdString();
    }

    // The size also seeds the generator, so a given size produces the same bytes on every run and
    // a failure can be repeated. The local QFile closes on return, which flushes the data before
    // the update reads it.
    QByteArray writeFirmware(int size)
    {
        QByteArray data(size, '\0');
        QRandomGenerator random(size);
        for (char &b : data)
            b = char(random.bounded(256));
        QFile file(firmwarePath());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return data;
    }

    // Runs one update to its end on the simulator's port. Answers to retry questions and any
    // change to m_settingsPath must be in place before the call.
    Outcome runUpdate(bool recording = false)
    {
        FixedChooser chooser(m_sim.firstReady().portName);
        FirmwareUpdate update(m_port, chooser, m_messages, m_status, m_guard);
        update.setFirmwarePath(firmwarePath());
        update.setSettingsFilePath(settingsPath());
        update.setRecording(recording);
        const Outcome outcome = update.run().outcome;
        // Report and record are taken before the update object is destroyed at the end of this
        // function.
        m_report = update.report();
        m_record = update.recordResult();
        return outcome;
    }

    QString firmwarePath() const { return m_dir.filePath("fw.cod"); }
    QString imagePath() const { return m_dir.filePath("received.bin"); }
    // An empty m_settingsPath selects the default file in the temporary folder; a test sets the
    // member to send the update elsewhere.
    QString settingsPath() const
    {
        return m_settingsPath.isEmpty() ? m_dir.filePath("sniffer.ini") : m_settingsPath;
    }
    QString ini(const QString &section, const QString &key) const
    {
        return ReadIniString(section, key, "<none>", settingsPath());
    }

    // Members are destroyed in reverse order, so the folder outlives the simulator that keeps its
    // state in it.
    QTemporaryDir m_dir;
    ModsimProcess m_sim;
    // Must stay above m_port, which is constructed from it and has to be destroyed first.
    PortTable table;
    SystemSerialPort m_port{table};
    RecordingMessages m_messages;
    RecordingStatusLine m_status;
    QString m_settingsPath;
    QString m_report;
    FlowGuard m_guard;
    // Stays empty when the update made no attempt to record, which differs from an attempt that
    // failed.
    std::optional<FlowResult> m_record;
};

// Data goes out in blocks of 1024 bytes: 1500 bytes need two, and 2 * 1024 = 2048 is the count
// reported.
TEST_F(FirmwareUpdateE2e, FileOf1500BytesIsProgrammedAs2048)
{
    startModule();
    const QByteArray firmware = writeFirmware(1500);
    EXPECT_EQ(runUpdate(), Outcome::Done);

    ASSERT_EQ(m_messages.shown().size(), 1);
    EXPECT_TRUE(m_report.startsWith("Firmware received")) << m_report.toStdString();
    EXPECT_EQ(m_messages.shown().first(),
              "Update completed succesfully\r\nReport:" + m_report + "\r\n2048 bytes programmed");
    EXPECT_EQ(m_status.text(), "Update completed succesfully\r\n2048 bytes programmed");
    EXPECT_TRUE(m_status.history().contains("Sending block: 2"));
    EXPECT_FALSE(m_port.isOpen());
    // The simulator writes the image in its own process, so the test waits for its "image " line
    // before opening the file.
    EXPECT_TRUE(m_sim.waitForLine("image ").has_value());
    QFile image(imagePath());
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    // Only the first 1500 bytes come from the file; what follows fills up the last block.
    EXPECT_TRUE(image.readAll().left(1500) == firmware);
    EXPECT_FALSE(m_record.has_value());
    EXPECT_FALSE(QFile::exists(settingsPath()));
}

TEST_F(FirmwareUpdateE2e, RefusedTransferIsRetriedOnOkAndEndsOnCancel)
{
    startModule({"--xm-cancel-after", "0"});
    writeFirmware(1500);
    // Answers are used in order: yes starts a second attempt, no ends the update. That gives two
    // questions and two "BOOT" commands.
    m_messages.pushAnswer(true);
    m_messages.pushAnswer(false);
    EXPECT_EQ(runUpdate(), Outcome::TransferFailed);

    ASSERT_EQ(m_messages.asked().size(), 2);
    for (const QString &question : m_messages.asked()) {
        EXPECT_TRUE(question.startsWith("Download was completed with Errors\r\nReport:"));
        EXPECT_TRUE(question.endsWith("\r\nRetry ?"));
    }
    // The report is what the boot loader said after giving up.
    EXPECT_TRUE(m_report.startsWith("Firmware not received")) << m_report.toStdString();
    EXPECT_EQ(m_status.text(), "Binary File was not downloaded");
    EXPECT_EQ(m_sim.commands().count("BOOT"), 2);
    EXPECT_FALSE(m_port.isOpen());
}

TEST_F(FirmwareUpdateE2e, CancelAfterTheFirstFailureEndsTheUpdate)
{
    startModule({"--xm-no-eot-ack"});
    writeFirmware(100);
    m_messages.pushAnswer(false);
    EXPECT_EQ(runUpdate(), Outcome::TransferFailed);
    EXPECT_EQ(m_messages.asked().size(), 1);
    EXPECT_EQ(m_sim.commands().count("BOOT"), 1);
    EXPECT_FALSE(m_port.isOpen());
}

// A module unplugged mid-transfer is said to be gone; nothing offers a retry
// against a port that has gone away.
TEST_F(FirmwareUpdateE2e, ModuleThatVanishesMidTransferIsGoneNotRetried)
{
    startModule({"--xm-vanish-after", "2"});
    writeFirmware(5000);
    m_messages.answerEveryQuestion(false); // a retry question, should one come, ends the update
    EXPECT_EQ(runUpdate(), Outcome::DeviceGone);
    EXPECT_TRUE(m_messages.asked().isEmpty());
    ASSERT_EQ(m_messages.shown().size(), 1);
    EXPECT_TRUE(m_messages.shown().first().startsWith("Download was completed with Errors\r\n"));
    EXPECT_TRUE(m_messages.shown().first().endsWith(" is gone"))
        << m_messages.shown().first().toStdString();
    EXPECT_TRUE(m_status.text().startsWith("The device ")) << m_status.text().toStdString();
    EXPECT_EQ(m_sim.commands().count("BOOT"), 1);
    EXPECT_FALSE(m_port.isOpen());
}

TEST_F(FirmwareUpdateE2e, MissingFileOpensNoPort)
{
    // The module is running although no firmware file is written, so an empty command list shows
    // that the update sent it nothing.
    startModule();
    EXPECT_EQ(runUpdate(), Outcome::NoFile);
    EXPECT_EQ(m_messages.shown(), QStringList{"Binary file does not exist!"});
    EXPECT_TRUE(m_sim.commands().isEmpty());
}

TEST_F(FirmwareUpdateE2e, RecordingAddsTheModuleAfterTheLastRecord)
{
    startModule({"--sn", "SN-77", "--ver", "4.2", "--name", "Tracker", "--pdate", "2025-01-02",
                 "--uid", "00112233AABBCCDD"});
    writeFirmware(1500);
    // With a count of 4 already stored, the new record must be number 5, in section STAT_00000005.
    ASSERT_TRUE(WriteIniString("STAT", "QTY", "4", settingsPath()));
    EXPECT_EQ(runUpdate(true), Outcome::Done);

    ASSERT_TRUE(m_record.has_value());
    EXPECT_EQ(m_record->outcome, Outcome::Done);
    EXPECT_EQ(ini("STAT", "QTY"), "5");
    EXPECT_EQ(ini("STAT_00000005", "SN"), "SN-77");
    EXPECT_EQ(ini("STAT_00000005", "Ver"), "4.2");
    EXPECT_EQ(ini("STAT_00000005", "Name"), "Tracker");
    EXPECT_EQ(ini("STAT_00000005", "Date"), "2025-01-02");
    EXPECT_EQ(ini("STAT_00000005", "UID"), "00112233AABBCCDD");
    const QStringList commands = m_sim.commands();
    const QStringList expected = {"GETSN",    "GETVER", "GETNAME",
                                  "GETPDATE", "GETUID", "CLROTP 00112233AABBCCDD"};
    // Comparing everything from "GETSN" to the end checks the order and also that nothing follows
    // "CLROTP", which carries the identifier just read.
    EXPECT_EQ(commands.mid(commands.indexOf("GETSN")), expected);
    // Only the success message: the record needs no word.
    EXPECT_EQ(m_messages.shown().size(), 1);
}

TEST_F(FirmwareUpdateE2e, RecordingWritesNothingWithoutAnIdentifier)
{
    // An empty GETUID answer gives "No answer", which is not 16 characters.
    startModule({"--uid", ""});
    writeFirmware(1500);
    ASSERT_TRUE(WriteIniString("STAT", "QTY", "4", settingsPath()));
    EXPECT_EQ(runUpdate(true), Outcome::Done);
    ASSERT_TRUE(m_record.has_value());
    // The update itself still counts as done; only the record's own outcome tells of the missing
    // identifier.
    EXPECT_EQ(m_record->outcome, Outcome::NoAnswer);
    EXPECT_EQ(ini("STAT", "QTY"), "4");
    EXPECT_EQ(ini("STAT_00000005", "SN"), "<none>");
    EXPECT_FALSE(m_sim.commands().join('\n').contains("CLROTP"));
    EXPECT_EQ(m_messages.shown().size(), 1);
}

// A record list that cannot be written is found before "BOOT": the module is
// neither programmed nor cleared.
TEST_F(FirmwareUpdateE2e, UnwritableRecordListStopsBeforeBoot)
{
    // The identity is complete, so the settings path is the only thing that can stop this update.
    startModule({"--uid", "00112233AABBCCDD", "--sn", "SN-78"});
    writeFirmware(100);
    // A settings file below a plain file can never be written.
    QFile blocker(m_dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_settingsPath = m_dir.filePath("blocker/sniffer.ini");
    EXPECT_EQ(runUpdate(true), Outcome::SettingsUnusable);

    EXPECT_FALSE(m_record.has_value());
    ASSERT_EQ(m_messages.shown().size(), 1);
    EXPECT_TRUE(m_messages.shown().first().contains(m_settingsPath))
        << m_messages.shown().first().toStdString();
    EXPECT_TRUE(m_sim.commands().isEmpty()) << m_sim.commands().join('|').toStdString();
    EXPECT_FALSE(m_port.isOpen());
}

// Whatever count the settings file holds, a recorded module gets a record of
// its own: the count afterwards is a whole number, the record stands in the
// section it names, and the records before it keep theirs (QTY=1e19 once
// made the record number undefined, found by fuzzing).
struct CountCase
{
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char *name;
    const char *qty;
};

// GoogleTest finds this by argument type; otherwise it would print the struct's raw bytes, here
// pointer values.
void PrintTo(const CountCase &c, std::ostream *os)
{
    *os << "QTY=" << c.qty;
}

// Uses WithParamInterface because the fixture already derives from testing::Test; TestWithParam
// would bring in a second copy of that base.
class RecordCount : public FirmwareUpdateE2e, public testing::WithParamInterface<CountCase>
{
};

TEST_P(RecordCount, GivesTheModuleARecordOfItsOwn)
{
    const CountCase &c = GetParam();
    startModule({"--sn", "SN-79", "--uid", "00112233AABBCCDD"});
    writeFirmware(100);
    // An older record in section 1 shows whether the new one overwrites its neighbour.
    ASSERT_TRUE(WriteIniString("STAT_00000001", "SN", "SN-OLD", settingsPath()));
    ASSERT_TRUE(WriteIniString("STAT", "QTY", c.qty, settingsPath()));
    EXPECT_EQ(runUpdate(true), Outcome::Done);

    ASSERT_TRUE(m_record.has_value());
    EXPECT_EQ(m_record->outcome, Outcome::Done);
    const QString qty = ini("STAT", "QTY");
    bool whole = false;
    // toLongLong() clears the flag for text such as "1e19" or "lots", so a count left as it was
    // fails the check below.
    const qint64 number = qty.toLongLong(&whole);
    ASSERT_TRUE(whole && number > 0) << qty.toStdString();
    // The number is written in hexadecimal with at least eight digits: 5 gives STAT_00000005, 10
    // gives STAT_0000000A.
    const QString section =
        QStringLiteral("STAT_%1").arg(number, 8, 16, QLatin1Char('0')).toUpper();
    EXPECT_EQ(ini(section, "SN"), "SN-79") << section.toStdString();
    EXPECT_EQ(ini(section, "UID"), "00112233AABBCCDD");
    // A count of 1 names the old record's own section, which was just expected to hold SN-79, so
    // SN-OLD can be checked only when the sections differ.
    if (section != QLatin1String("STAT_00000001")) {
        EXPECT_EQ(ini("STAT_00000001", "SN"), "SN-OLD");
    }
}

// 1e19 lies above the largest signed 64-bit value, about 9.22e18.
const CountCase CountCases[] = {
    {"AfterTheLastRecord", "4"},
    {"ExponentBeyond64Bits", "1e19"},
    {"Negative", "-3"},
    {"Garbage", "lots"},
};
INSTANTIATE_TEST_SUITE_P(Table, RecordCount, testing::ValuesIn(CountCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace modcfg
