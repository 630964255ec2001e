// The firmware flasher window: the recording flag from the mouse press on
// "Update", a missing file, a whole update against the simulated boot loader
// (through "Select File"), the status line on a boot loader that
// acknowledges every block at once, a close while the update waits for the
// module, and the flasher opened and closed from the main window.

#include "firmwareupdate.h"
#include "flowguard.h"
#include "frmdevicecofigurator.h"
#include "frmfilectrl.h"
#include "frmfirmwareflasher.h"
#include "inifile.h"
#include "modsimprocess.h"
#include "playedbootloader.h"
#include "portchooser.h"
#include "porttable.h"
#include "postgresserver.h"
#include "recordingmessages.h"
#include "scriptedserialport.h"
#include "statusbarline.h"
#include "systemserialport.h"
#include "tracelog.h"

#include "modalanswer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace modcfg {
namespace {

constexpr int FlowTimeoutMs = 60000;

class FixedPortChooser : public PortChooser
{
public:
    QString choosePort() override
    {
        ++calls;
        return port;
    }
    QString port;
    int calls = 0;
};

class FlasherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        window.setProgramFolder(folder.path());
        window.setSettingsFilePath(QDir(folder.path()).filePath(QStringLiteral("sniffer.ini")));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QString writeFirmware(const char *name, int size)
    {
        const QString path = QDir(folder.path()).filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i * 7 + 3);
        file.write(bytes);
        return path;
    }

    QTemporaryDir folder;
    PortTable table;
    SystemSerialPort port{table};
    FixedPortChooser chooser;
    RecordingMessages messages;
    FlowGuard guard;
    frmFirmwareFlasher window{port, chooser, messages, guard};
};

struct PressCase
{
    Qt::MouseButton button;
    Qt::KeyboardModifiers held;
    bool recording;
};

const PressCase pressCases[] = {
    {Qt::LeftButton, Qt::ShiftModifier, true},
    {Qt::LeftButton, Qt::NoModifier, false},
    {Qt::RightButton, Qt::ShiftModifier, true},
    {Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, false},
    {Qt::LeftButton, Qt::ShiftModifier, true},
    {Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier, false},
    {Qt::LeftButton, Qt::ShiftModifier | Qt::KeypadModifier, true},
    {Qt::LeftButton, Qt::ControlModifier, false},
};

TEST_F(FlasherTest, MousePressSetsRecordingKeyboardKeepsIt)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Firmware flasher"));
    EXPECT_TRUE(window.txtBinaryFileName()->text().isEmpty());
    EXPECT_TRUE(window.txtBinaryFileName()->isReadOnly());
    EXPECT_EQ(window.cmdSelectBinary()->text(), QStringLiteral("Select File"));
    EXPECT_EQ(window.cmdUpdate()->text(), QStringLiteral("Update"));
    EXPECT_EQ(window.statusBar()->objectName(), QStringLiteral("StatusBar"));
    EXPECT_FALSE(window.isRecording());

    QPushButton *update = window.cmdUpdate();
    int updates = 0;
    for (const PressCase &c : pressCases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << " held " << c.held.toInt());
        QTest::mousePress(update, c.button, c.held);
        EXPECT_EQ(window.isRecording(), c.recording);
        QTest::mouseRelease(update, c.button, c.held);
        // With no file chosen each update ends at its first check.
        if (c.button == Qt::LeftButton)
            ++updates;
        // The keyboard, whatever is held, leaves the flag alone.
        QTest::keyClick(update, Qt::Key_Space, c.recording ? Qt::NoModifier : Qt::ShiftModifier);
        ++updates;
        EXPECT_EQ(window.isRecording(), c.recording);
    }
    EXPECT_EQ(messages.shown(),
              QStringList(updates, QStringLiteral("Binary file does not exist!")));
    EXPECT_EQ(chooser.calls, 0);
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(update->isEnabled());
}

TEST_F(FlasherTest, UpdatesAModuleInBootMode)
{
    ModsimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--mode"), QStringLiteral("boot")}))
        << sim.errorText().toStdString();
    chooser.port = sim.firstReady().portName;
    const QString firmware = writeFirmware("door.cod", 1500);
    writeFirmware("other.bin", 10);

    // "Select File" opens the file window in the program's folder.
    test::answerNextModal([&](QWidget *modal) {
        auto *files = qobject_cast<frmFileCtrl *>(modal);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(window.fileCtrl(), files);
        EXPECT_FALSE(files->txtSelFile()->isEnabled());
        ASSERT_EQ(files->File1()->count(), 1);
        EXPECT_EQ(files->File1()->item(0)->text(), QStringLiteral("door.cod"));
        files->File1()->setCurrentRow(0);
        files->cmdOpen()->click();
    });
    window.cmdSelectBinary()->click();
    EXPECT_EQ(window.txtBinaryFileName()->text(), QDir::toNativeSeparators(firmware));
    EXPECT_EQ(window.fileCtrl(), nullptr);
    EXPECT_EQ(ReadIniString(QStringLiteral("FRMLOAD"), QStringLiteral("PATH"), {},
                            window.update().settingsFilePath()),
              QDir::toNativeSeparators(folder.path()));

    int progressEvents = 0;
    bool enabledMeanwhile = false;
    QObject::connect(&window.update(), &FirmwareUpdate::progress, [&] {
        ++progressEvents;
        // "Select File" would open the file window inside the transfer.
        enabledMeanwhile = enabledMeanwhile || window.cmdUpdate()->isEnabled() ||
                           window.cmdSelectBinary()->isEnabled();
    });
    QTest::mouseClick(window.cmdUpdate(), Qt::LeftButton);

    EXPECT_GT(progressEvents, 0);
    EXPECT_FALSE(enabledMeanwhile);
    ASSERT_FALSE(messages.shown().isEmpty());
    const QString success = messages.shown().last();
    EXPECT_TRUE(success.startsWith(QStringLiteral("Update completed succesfully\r\nReport:")))
        << success.toStdString();
    EXPECT_TRUE(success.endsWith(QStringLiteral("\r\n2048 bytes programmed")))
        << success.toStdString();
    EXPECT_EQ(window.statusBar()->text(),
              QStringLiteral("Update completed succesfully\r\n2048 bytes programmed"));
    EXPECT_EQ(window.progressBar()->maximum(), 2);
    EXPECT_EQ(window.progressBar()->value(), 2);
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(window.cmdUpdate()->isEnabled());
    EXPECT_TRUE(window.cmdSelectBinary()->isEnabled());
    EXPECT_FALSE(window.update().recordResult().has_value());
}

// A Shift-click records into the database the settings file names as well;
// the window's trace tells of it and never holds the password. A record the
// database does not confirm is said to be unconfirmed.
TEST_F(FlasherTest, ARecordingUpdateAlsoRecordsIntoTheSettingsFilesDatabase)
{
    if (PostgresServer::binaries().isEmpty())
        GTEST_SKIP() << PostgresServer::missingReason().toStdString();
    PostgresServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    ModsimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--mode"), QStringLiteral("boot"),
                           QStringLiteral("--uid"), QStringLiteral("00A1B2C3D4E5F617")}))
        << sim.errorText().toStdString();
    chooser.port = sim.firstReady().portName;
    window.txtBinaryFileName()->setText(writeFirmware("door.cod", 1500));
    const QString settings = window.update().settingsFilePath();
    ASSERT_TRUE(
        WriteIniString(QStringLiteral("RECORDDB"), QStringLiteral("URL"), server.url(), settings));
    qputenv("PGPASSWORD", PostgresServer::StationPassword);
    qputenv("PGPASSFILE", "/nonexistent/pgpass");
    qunsetenv("MODCFG_RECORD_DB");
    TraceLog trace(true);
    TraceLog::enableCategories();

    QTest::mouseClick(window.cmdUpdate(), Qt::LeftButton, Qt::ShiftModifier);
    qunsetenv("PGPASSWORD");
    ASSERT_TRUE(window.update().recordResult().has_value());
    EXPECT_EQ(window.update().recordResult()->outcome, Outcome::Done)
        << window.update().recordResult()->message.toStdString();
    EXPECT_GT(window.update().storedRecordId(), 0);
    EXPECT_EQ(server.admin(QStringLiteral("SELECT uid FROM modcfg_records")),
              QStringLiteral("00A1B2C3D4E5F617"));
    const QString traced = trace.lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(traced.contains(QStringLiteral("modcfg.recorddb: stored the record of "
                                               "00A1B2C3D4E5F617")))
        << traced.toStdString();
    EXPECT_FALSE(traced.contains(QLatin1String(PostgresServer::StationPassword)));

    // The connection goes while the next record is committed: the window
    // says that the database did not confirm it and may hold it.
    ASSERT_TRUE(server.loseConnectionsAtCommit()) << server.error().toStdString();
    qputenv("PGPASSWORD", PostgresServer::StationPassword);
    QTest::mouseClick(window.cmdUpdate(), Qt::LeftButton, Qt::ShiftModifier);
    qunsetenv("PGPASSWORD");
    ASSERT_TRUE(window.update().recordResult().has_value());
    EXPECT_EQ(window.update().recordResult()->outcome, Outcome::RecordUnconfirmed);
    const qint64 row = window.update().unconfirmedRecordId();
    EXPECT_GT(row, window.update().storedRecordId());
    ASSERT_FALSE(messages.shown().isEmpty());
    const QString said = messages.shown().last();
    EXPECT_TRUE(said.startsWith(QStringLiteral("The record database postgresql://station@")) &&
                said.contains(QStringLiteral(" did not confirm the record: ")) &&
                said.contains(QStringLiteral("\r\nThe database may or may not hold it, as row %1: "
                                             "\"modcfg-cli records\" shows whether it does\r\n")
                                  .arg(row)) &&
                said.contains(QStringLiteral("\r\nIt is record 2 of ") + settings))
        << said.toStdString();
}

// The status line follows the blocks as the bar does, also when the module
// acknowledges them at once and the window gets no turn of its event loop
// between them; after the update the focus is where it was when the update
// began (on "Update" for a technician at the keyboard), not in the file box.
TEST_F(FlasherTest, StatusLineFollowsTheBlocksAndTheFocusComesBack)
{
    ModsimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--mode"), QStringLiteral("boot")}))
        << sim.errorText().toStdString();
    chooser.port = sim.firstReady().portName;
    window.txtBinaryFileName()->setText(writeFirmware("door.cod", 4 * 1024));
    QStringList shown; // what the line shows as each block is acknowledged
    QObject::connect(&window.update(), &FirmwareUpdate::progress, [&](int acknowledged, int) {
        shown << window.statusBar()->shownText();
        // A block whose ACK comes after the repaint interval: the text of
        // the next one shows, whatever the event loop does.
        if (acknowledged == 1)
            QThread::msleep(2 * StatusBarLine::RepaintIntervalMs);
    });
    window.activateWindow();
    window.cmdUpdate()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(window.cmdUpdate(), Qt::Key_Space);
    ASSERT_FALSE(messages.shown().isEmpty());
    ASSERT_TRUE(messages.shown().last().startsWith(QStringLiteral("Update completed succesfully")))
        << messages.shown().last().toStdString();
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown.at(2), QStringLiteral("Sending block: 2")) << shown.join(u'|').toStdString();
    EXPECT_EQ(window.focusWidget(), window.cmdUpdate());
}

// Blocks that the boot loader acknowledges at once: the port never waits,
// so the event loop gets no turn for the whole transfer, and the line shows
// each block all the same.
TEST(FlasherOnAQuickBootLoader, StatusLineFollowsTheBlocks)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ScriptedSerialPort port;
    PlayedBootLoader loader(port);
    FixedPortChooser chooser;
    chooser.port = QStringLiteral("COM7");
    RecordingMessages messages;
    FlowGuard guard;
    frmFirmwareFlasher window(port, chooser, messages, guard);
    window.setProgramFolder(folder.path());
    window.setSettingsFilePath(QDir(folder.path()).filePath(QStringLiteral("sniffer.ini")));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QFile firmware(QDir(folder.path()).filePath(QStringLiteral("door.cod")));
    ASSERT_TRUE(firmware.open(QIODevice::WriteOnly));
    firmware.write(QByteArray(4 * 1024, '\x5A'));
    firmware.close();
    window.txtBinaryFileName()->setText(firmware.fileName());

    QStringList shown; // what the line shows as each block is acknowledged
    QObject::connect(&window.update(), &FirmwareUpdate::progress, [&](int acknowledged, int) {
        shown << window.statusBar()->shownText();
        if (acknowledged == 1)
            QThread::msleep(2 * StatusBarLine::RepaintIntervalMs);
    });
    window.cmdUpdate()->click();
    ASSERT_FALSE(messages.shown().isEmpty());
    ASSERT_TRUE(messages.shown().last().startsWith(QStringLiteral("Update completed succesfully")))
        << messages.shown().last().toStdString();
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown.at(2), QStringLiteral("Sending block: 2")) << shown.join(u'|').toStdString();
}

TEST_F(FlasherTest, CloseWhileWaitingForTheModuleStopsAndClosesThePort)
{
    ModsimProcess sim;
    ASSERT_TRUE(sim.start(
        {QStringLiteral("--mode"), QStringLiteral("boot"), QStringLiteral("--xm-never-start")}))
        << sim.errorText().toStdString();
    chooser.port = sim.firstReady().portName;
    writeFirmware("door.cod", 1500);
    window.txtBinaryFileName()->setText(QDir(folder.path()).filePath(QStringLiteral("door.cod")));

    // The boot loader got "BOOT" and stays silent: the transfer waits for
    // its first request when the technician closes the window.
    bool idle = false;
    QObject::connect(&guard, &FlowGuard::idle, [&] { idle = true; });
    std::optional<bool> closeAccepted;
    bool visibleAfterClose = false;
    bool openAtClose = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (sim.commands().contains(QStringLiteral("BOOT"))) {
            poll.stop();
            openAtClose = port.isOpen();
            closeAccepted = window.close();
            visibleAfterClose = window.isVisible();
        }
    });
    poll.start();
    QTimer::singleShot(0, window.cmdUpdate(), &QPushButton::click);
    EXPECT_TRUE(QTest::qWaitFor([&] { return idle && !window.isVisible(); }, FlowTimeoutMs));

    ASSERT_TRUE(closeAccepted.has_value());
    EXPECT_FALSE(*closeAccepted);
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_TRUE(openAtClose);
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(guard.isBusy());
    EXPECT_TRUE(messages.shown().isEmpty())
        << messages.shown().join(QLatin1Char('|')).toStdString();
}

// Escape once the boot loader has taken the whole image (it is answering
// EOT): the success is shown, the module is recorded, and only then does the
// window close.
TEST_F(FlasherTest, EscapeAfterTheLastBlockKeepsTheSuccessAndTheRecord)
{
    ModsimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--mode"), QStringLiteral("boot")}))
        << sim.errorText().toStdString();
    chooser.port = sim.firstReady().portName;
    window.txtBinaryFileName()->setText(writeFirmware("door.cod", 1500));

    bool idle = false;
    QObject::connect(&guard, &FlowGuard::idle, [&] { idle = true; });
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (sim.lines().contains(QStringLiteral("xmodem eot"))) {
            poll.stop();
            QTest::keyClick(&window, Qt::Key_Escape);
        }
    });
    poll.start();
    // Shift held on the press: recording mode.
    QTest::mousePress(window.cmdUpdate(), Qt::LeftButton, Qt::ShiftModifier);
    QTimer::singleShot(
        0, [&] { QTest::mouseRelease(window.cmdUpdate(), Qt::LeftButton, Qt::ShiftModifier); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return idle && !window.isVisible(); }, FlowTimeoutMs));

    EXPECT_FALSE(poll.isActive()) << "EOT never came";
    ASSERT_FALSE(messages.shown().isEmpty());
    EXPECT_TRUE(messages.shown().first().startsWith(QStringLiteral("Update completed succesfully")))
        << messages.shown().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(window.update().recordResult().has_value());
    EXPECT_TRUE(window.update().recordResult()->isDone());
    EXPECT_EQ(window.update().recordNumber(), 1);
    EXPECT_TRUE(sim.commands().contains(QStringLiteral("CLROTP 0123456789ABCDEF")))
        << sim.commands().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(port.isOpen());
}

// The main window's "Update" shows the flasher modally and returns when it
// closes; closing the main window while the flasher shows its file window
// unloads the file window first (saving its places) and ends both.
TEST(FlasherFromMainWindow, OpensModallyAndGoesWithTheMainWindow)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString ini = QDir(folder.path()).filePath(QStringLiteral("sniffer.ini"));
    PortTable table;
    frmDeviceCofigurator main(table);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // Update is usable after a first readout; here it is enabled directly.
    main.cmdFWUpdate()->setEnabled(true);

    // First opening: closed by the technician.
    QPointer<frmFirmwareFlasher> first;
    test::answerNextModal([&](QWidget *modal) {
        first = qobject_cast<frmFirmwareFlasher *>(modal);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->windowTitle(), QStringLiteral("Firmware flasher"));
        first->close();
    });
    main.cmdFWUpdate()->click();
    EXPECT_TRUE(first.isNull()); // discarded when closed

    // Second opening: the main window closes while the file window shows.
    QStringList destroyed;
    bool flasherSeen = false;
    test::answerNextModal([&](QWidget *modal) {
        auto *flasher = qobject_cast<frmFirmwareFlasher *>(modal);
        ASSERT_NE(flasher, nullptr);
        flasherSeen = true;
        flasher->setSettingsFilePath(ini);
        flasher->setProgramFolder(folder.path());
        QObject::connect(flasher, &QObject::destroyed, [&] { destroyed << "frmFirmwareFlasher"; });
        test::answerNextModal(
            [&](QWidget *files) {
                ASSERT_NE(qobject_cast<frmFileCtrl *>(files), nullptr);
                QObject::connect(files, &QObject::destroyed, [&] { destroyed << "frmFileCtrl"; });
                EXPECT_TRUE(main.close());
            },
            20000, flasher);
        flasher->cmdSelectBinary()->click();
    });
    // Should a window stay open after the close, it is closed from here, so
    // the test fails instead of hanging.
    bool rescued = false;
    QTimer rescue;
    rescue.setInterval(15000);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            rescued = true;
            modal->close();
        }
    });
    rescue.start();
    main.cmdFWUpdate()->click();
    EXPECT_FALSE(rescued);
    EXPECT_TRUE(flasherSeen);
    EXPECT_EQ(destroyed, (QStringList{"frmFileCtrl", "frmFirmwareFlasher"}));
    EXPECT_EQ(ReadIniString(QStringLiteral("FRMLOAD"), QStringLiteral("DIR"), {}, ini),
              QDir::toNativeSeparators(folder.path()));
    EXPECT_EQ(main.findChild<frmFirmwareFlasher *>(), nullptr);
}

} // namespace
} // namespace modcfg
