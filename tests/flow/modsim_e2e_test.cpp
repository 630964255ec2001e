// The device layer against the simulator over real pseudo-terminals:
// discovery, the readout commands, the switch into the boot loader and back,
// and a module that vanishes.

#include "bootswitcher.h"
#include "combinedportenumerator.h"
#include "portlistmodel.h"
#include "porttable.h"
#include "systemserialport.h"
#include "terminal.h"
#include "wait.h"

#include "modsimprocess.h"
#include "recordingmessages.h"
#include "recordingstatusline.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

using namespace modcfg;

namespace {

// Each test runs its own simulator process. sim is declared first and so destroyed last, after the
// model and the enumerator; ports that a test opens are locals and go before all of these.
class ModsimEndToEnd : public testing::Test
{
protected:
    ModsimProcess sim;
    PortTable table;
    // Must stand between table, which it is made from, and model, which is given the object it
    // points to.
    std::unique_ptr<CombinedPortEnumerator> enumerator = CombinedPortEnumerator::makeDefault(table);
    Terminal terminal;
    RecordingMessages messages;
    RecordingStatusLine status;
    PortListModel model{*enumerator, messages};

    // Returns void because the ASSERT macros demand it. A failed one leaves only this helper: the
    // failure is recorded, but the calling test goes on.
    void startSim(const QStringList &arguments)
    {
        ASSERT_TRUE(sim.start(arguments)) << sim.errorText().toStdString();
    }

    // Rescans until the list holds port (the module may still be restarting).
    bool scanUntilListed(const QString &port, bool bootList, int timeoutMs = 15000)
    {
        QElapsedTimer timer;
        timer.start();
        // The time is looked at only after a scan, so there is at least one scan, and a port that
        // turns up in the last one still counts.
        for (;;) {
            model.UpdatePortList();
            for (const PortListEntry &e :
                 bootList ? model.cmbUSBBootList() : model.cmbUSBDevList()) {
                if (e.text == port)
                    return true;
            }
            if (timer.elapsed() > timeoutMs)
                return false;
            Wait(100);
        }
    }

    // Makes the same calls, in the same order, as the switcher does when it enters the boot
    // loader. A refused number or setting ends it with false before anything is opened.
    bool openBootPort(SystemSerialPort &port, const QString &name)
    {
        // Drops the three letters in front of the number: "COM212" gives 212.
        if (!port.setPortNumber(name.mid(3).toInt()))
            return false;
        if (!port.setSettings(QStringLiteral("300, N, 8, 1")))
            return false;
        port.setInputLen(0);
        port.setRThreshold(0);
        port.setSThreshold(0);
        port.setInBufferSize(8192);
        port.setOutBufferSize(8192);
        return port.open();
    }
};

TEST_F(ModsimEndToEnd, DiscoveryListsTheModuleWithItsDevice)
{
    startSim({"--mode", "app", "--app-port", "COM211", "--boot-port", "COM212"});
    ASSERT_EQ(sim.firstReady().portName, QStringLiteral("COM211"));
    ASSERT_TRUE(scanUntilListed("COM211", false));
    const int i = model.devListIndex();
    EXPECT_EQ(model.cmbUSBDevList().at(i).itemValue, 211);
    // The tool tip has to end in the device the simulator itself reported, which ties the list
    // entry to this very process and not just to a port name.
    EXPECT_TRUE(model.devListToolTip().endsWith(sim.firstReady().device))
        << model.devListToolTip().toStdString();
    // The selected port follows the boot list, which has no module in it while the simulator runs
    // in application mode.
    EXPECT_EQ(model.txtSelPort(), NotFound);
}

// A second simulator with the same port names refuses to start and leaves
// the first one listed as it was.
TEST_F(ModsimEndToEnd, SecondSimulatorWithTheSameNamesLeavesTheFirstListed)
{
    // Both simulators get the same arguments except for the serial, which is what later tells
    // whose entry is listed.
    startSim(
        {"--mode", "boot", "--app-port", "COM215", "--boot-port", "COM216", "--serial", "FIRST"});
    ASSERT_TRUE(scanUntilListed("COM216", true));

    ModsimProcess second;
    EXPECT_FALSE(second.start(
        {"--mode", "boot", "--app-port", "COM215", "--boot-port", "COM216", "--serial", "SECOND"}));
    EXPECT_TRUE(second.errorText().contains(QStringLiteral("exit code 1")))
        << second.errorText().toStdString();

    // Scans again after the failed start, so that the checks below see any harm it did to the
    // first entry and not the older result.
    model.UpdatePortList();
    // The serial is part of PNPDeviceID, so the records are read directly from the enumerator.
    const PortEnumeration found = enumerator->enumerate();
    QStringList listed;
    for (const PortRecord &record : found.records) {
        if (record.PNPDeviceID.contains(QLatin1String("_5740"))) // boot loaders only
            listed << record.DeviceID + u' ' + record.PNPDeviceID;
    }
    // Joined into one string, a second boot loader entry would show up behind a '|' and fail the
    // comparison, as would SECOND in place of FIRST.
    EXPECT_EQ(listed.join(u'|').toStdString(), "COM216 USB\\VID_0483&PID_5740\\FIRST");
    EXPECT_EQ(model.txtSelPort().toStdString(), "COM216");
    EXPECT_TRUE(model.bootListToolTip().endsWith(sim.firstReady().device))
        << model.bootListToolTip().toStdString();
}

TEST_F(ModsimEndToEnd, ReadoutCommandsAreAnswered)
{
    // Trimmed because the answers are trimmed before they are compared. If the file cannot be
    // opened this is empty, and GETAPPCFG is then checked like a row without an expected answer.
    const QByteArray config = [] {
        QFile f(QStringLiteral(MODCFG_DATA_DIR "/sample-module.cfg"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    }();
    // No port names are given, so the test takes the name from firstReady(). The "\\n" in the last
    // argument reaches the simulator as a backslash and an n; the answer expected for it has a
    // real line break, "first\r\nsecond".
    startSim({"--mode",     "boot",       "--sn",       "SN4711",
              "--ver",      "2.05",       "--name",     "Door module",
              "--pdate",    "2024-03-01", "--vin",      "WVWZZZ1JZXW000001",
              "--app-name", "DOOR",       "--app-ver",  "1.2.3",
              "--hw-ver",   "HW7",        "--app-info", "first\\nsecond"});
    ASSERT_TRUE(scanUntilListed(sim.firstReady().portName, true));
    EXPECT_EQ(model.txtSelPort(), sim.firstReady().portName);

    SystemSerialPort port{table};
    ASSERT_TRUE(openBootPort(port, model.txtSelPort())) << port.errorString().toStdString();
    Wait(500);

    struct Expect
    {
        const char *command;
        QString answer; // trimmed; empty: anything but "No answer"
    };
    const Expect expected[] = {
        {"GETSN", "SN4711"},
        {"GETVER", "2.05"},
        {"GETNAME", "Door module"},
        {"GETPDATE", "2024-03-01"},
        {"GETVIN", "WVWZZZ1JZXW000001"},
        {"GETAPPNAME", "DOOR"},
        {"GETAPPVER", "1.2.3"},
        {"GETHWVER", "HW7"},
        {"GETAPPCFG", QString::fromLatin1(config)},
        {"GETINFOFILE", {}},
        {"GETAPPINFO", "first\r\nsecond"},
    };
    QStringList sent;
    for (const Expect &e : expected) {
        // Two kinds of failure are told apart: no value means that the port failed, while a module
        // that stays silent gives the text NoAnswer.
        const std::optional<QString> answer = terminal.SendCommand(e.command, port, status);
        ASSERT_TRUE(answer.has_value()) << e.command << ": " << port.errorString().toStdString();
        EXPECT_NE(*answer, NoAnswer) << e.command;
        if (!e.answer.isEmpty())
            EXPECT_EQ(TrimWhitespace(*answer), e.answer) << e.command;
        else
            EXPECT_TRUE(TrimWhitespace(*answer).startsWith(u'<')) << e.command;
        EXPECT_EQ(status.text(), QStringLiteral("Answer received"));
        sent << e.command;
    }
    port.close();
    // Each call takes the next command the simulator reported, so this checks that the commands
    // arrived unaltered and in the order sent.
    for (const QString &command : sent)
        EXPECT_EQ(sim.waitForCommand(), command);
}

TEST_F(ModsimEndToEnd, EnterBootAndLeaveBoot)
{
    // The restart delay leaves a gap in which neither port need be there, so each switch below is
    // followed by waitForReady and then by repeated scans.
    startSim({"--mode", "app", "--app-port", "COM221", "--boot-port", "COM222", "--restart-delay",
              "300"});
    ASSERT_TRUE(scanUntilListed("COM221", false));
    SystemSerialPort switchPort{table};
    // Shares the fixture's model: the scan that finds COM222 also supplies the port that leaveBoot
    // uses.
    BootSwitcher switcher(model, switchPort, status, messages);

    switcher.enterBoot();
    ASSERT_TRUE(sim.waitForReady("boot").has_value());
    ASSERT_TRUE(scanUntilListed("COM222", true));
    EXPECT_EQ(model.txtSelPort(), QStringLiteral("COM222"));
    // The module must have left the other list, not be shown in both; an empty list holds NotFound
    // as its first entry.
    EXPECT_EQ(model.cmbUSBDevList().first().text, NotFound);
    EXPECT_FALSE(switchPort.isOpen());

    switcher.leaveBoot();
    // Takes the two reports in order: the GETSN exchange has to come before RUN.
    EXPECT_EQ(sim.waitForCommand(), QStringLiteral("GETSN"));
    EXPECT_EQ(sim.waitForCommand(), QStringLiteral("RUN"));
    // Only the reply to RUN is shown, not the one to GETSN.
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_TRUE(messages.shown().first().startsWith(QStringLiteral("RUN")))
        << messages.shown().first().toStdString();
    ASSERT_TRUE(sim.waitForReady("app").has_value());
    ASSERT_TRUE(scanUntilListed("COM221", false));
    EXPECT_EQ(model.cmbUSBBootList().first().text, NotFound);
    EXPECT_FALSE(switchPort.isOpen());
}

TEST_F(ModsimEndToEnd, VanishedModuleMakesThePortFail)
{
    startSim({"--mode", "boot", "--vanish-on", "GETVER"});
    SystemSerialPort port{table};
    ASSERT_TRUE(openBootPort(port, sim.firstReady().portName)) << port.errorString().toStdString();
    EXPECT_EQ(terminal.SendCommand("GETSN", port, status).has_value(), true);

    QElapsedTimer timer;
    timer.start();
    const std::optional<QString> answer = terminal.SendCommand("GETVER", port, status);
    EXPECT_FALSE(answer.has_value()) << answer.value_or("").toStdString();
    EXPECT_EQ(port.error(), SerialPortError::Gone);
    // The hang-up is noticed, not waited out as two read time-outs.
    EXPECT_LT(timer.elapsed(), 1900);
    QByteArray rest;
    EXPECT_FALSE(port.read(rest));
    EXPECT_FALSE(port.write("GETSN\r"));
    EXPECT_TRUE(sim.waitForGone().has_value());
}

TEST_F(ModsimEndToEnd, ModuleVanishingAfterATime)
{
    startSim({"--mode", "boot", "--vanish-after", "1000"});
    SystemSerialPort port{table};
    ASSERT_TRUE(openBootPort(port, sim.firstReady().portName)) << port.errorString().toStdString();
    QElapsedTimer timer;
    timer.start();
    bool failed = false;
    while (!failed && timer.elapsed() < 15000) {
        const std::optional<QString> answer = terminal.SendCommand("GETSN", port, status);
        failed = !answer.has_value();
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(port.error(), SerialPortError::Gone);
}

} // namespace
