/*
 * Runs the configurator through readout, choice of a predefined configuration and write, with a
 * scripted serial port and a fake module instead of hardware, and checks window state, port
 * traffic and messages. A readout comes first in most flows, because it fills the list that a
 * choice needs and the box that a write sends. The harness keeps its records across calls, so
 * tests clear them where only the next step counts. A flow runs within one call that still
 * processes events, so a test that interrupts one queues a timer beforehand.
 */
#include "harness.h"
#include "portname.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace modcfg::test {
namespace {

// Compared as a whole list, so order and number count: a command added to the readout must be
// added here at its place.
const QStringList ReadoutCommands = {"GETSN",     "GETVER",      "GETNAME",   "GETPDATE",
                                     "GETVIN",    "GETAPPNAME",  "GETAPPVER", "GETHWVER",
                                     "GETAPPCFG", "GETINFOFILE", "GETAPPINFO"};

// The reference c is bound to a part of h and must stay declared after it.
class ReadInfo : public testing::Test
{
protected:
    Harness h;
    Configurator &c = h.configurator;
};

TEST_F(ReadInfo, StartsWithTheWindowsInitialState)
{
    // Before a readout only reading is possible. The other actions are enabled once one has ended.
    EXPECT_TRUE(c.isRdDevInfoEnabled());
    EXPECT_FALSE(c.isFWUpdateEnabled());
    EXPECT_FALSE(c.isWriteConfigEnabled());
    EXPECT_FALSE(c.isSelPredefCfgEnabled());
    EXPECT_FALSE(c.isConfigListEnabled());
    EXPECT_TRUE(c.configList().isEmpty());
    EXPECT_EQ(c.lblShortInfoCfgName(), QStringLiteral("Short configuration info"));
    EXPECT_TRUE(c.isWindowEnabled());
    EXPECT_FALSE(c.isBusy());
}

TEST_F(ReadInfo, FillsIdentityListAndTreeFromAModule)
{
    h.chooser.port = QStringLiteral("COM12");
    // The configuration answer carries a blank, a 0x prefix, lower-case digits and a line end. The
    // box loses only the outer white space, while the model also drops the prefix and turns to
    // upper case, so it equals OpenCfg.
    h.read(TestInfoFile, QStringLiteral(" 0x") + OpenCfg.toLower() + QStringLiteral("\r\n"));

    EXPECT_EQ(h.module.commands, ReadoutCommands);
    // The first eight port calls have to come in exactly this order, with number, settings and
    // buffer sizes all set before the port is opened.
    const QStringList setup = h.port.calls().mid(0, 8);
    EXPECT_EQ(setup, (QStringList{"setPortNumber 12", "setSettings 300, N, 8, 1", "setInputLen 0",
                                  "setRThreshold 0", "setSThreshold 0", "setInBufferSize 8192",
                                  "setOutBufferSize 8192", "open"}));
    EXPECT_EQ(h.port.calls().last(), QStringLiteral("close"));
    EXPECT_FALSE(h.port.isOpen());
    EXPECT_EQ(h.status.history().first(), QStringLiteral("Scan for connected devices"));

    EXPECT_EQ(c.txtSN(), QStringLiteral("SN-0042"));
    EXPECT_EQ(c.txtPVer(), QStringLiteral("1.0"));
    EXPECT_EQ(c.txtPName(), QStringLiteral("TCU"));
    EXPECT_EQ(c.txtPDate(), QStringLiteral("2024-03-15"));
    EXPECT_EQ(c.txtVIN(), QStringLiteral("WVIN0001"));
    EXPECT_EQ(c.txtFWName(), QStringLiteral("APP"));
    EXPECT_EQ(c.txtFWVer(), QStringLiteral("2.1"));
    EXPECT_EQ(c.txtHWVer(), QStringLiteral("HW 3"));
    EXPECT_EQ(c.txtAppInfo(), QStringLiteral(" line 1\r\nline 2 ")); // kept as received
    // The box shows the answer trimmed, the model keeps it cleaned.
    EXPECT_EQ(c.txtAppConfig(), QStringLiteral("0x") + OpenCfg.toLower());
    EXPECT_EQ(c.deviceInfo().AppCfg, OpenCfg);

    // The info file supplies two configurations and the one read is appended, so it gets index 2
    // and is selected.
    EXPECT_EQ(c.configList(), (QStringList{"Open", "Locked", "READED CONFIG"}));
    EXPECT_EQ(c.configListIndex(), 2);
    // The text belongs to the matching predefined configuration, Open, while the label below names
    // the selected entry, READED CONFIG.
    EXPECT_EQ(c.txtConfigInfo(), QStringLiteral("Nothing locked"));
    EXPECT_EQ(c.lblShortInfoCfgName(),
              QStringLiteral("Short info for configuration: READED CONFIG"));
    const PredefCfg &readed = c.deviceInfo().Predefs.Items.last();
    EXPECT_EQ(readed.I, QStringLiteral("00000001"));
    EXPECT_EQ(readed.V, QStringLiteral("1F"));
    // Editing starts from the configuration as read: the write box and the edited bytes both equal
    // it before any change.
    EXPECT_EQ(c.txtCfgEdited(), OpenCfg);
    EXPECT_EQ(h.edited(), OpenCfg);

    EXPECT_NE(h.tree.find(QStringLiteral("CONFIGURATION00000000")), OptionTree::NoNode);
    EXPECT_EQ(h.tree.text(h.tree.find(QStringLiteral("OPTION00000000"))),
              QStringLiteral("Mode:Off"));
    EXPECT_TRUE(c.isConfigListEnabled());
    EXPECT_TRUE(c.isWriteConfigEnabled());
    EXPECT_TRUE(c.isSelPredefCfgEnabled());
    EXPECT_TRUE(c.isRdDevInfoEnabled());
    EXPECT_TRUE(c.isFWUpdateEnabled());
    EXPECT_TRUE(h.messages.shown().isEmpty());
}

TEST_F(ReadInfo, SecondReadOfTheSameModuleRebuildsTheEmptiedTree)
{
    h.read(TestInfoFile, OpenCfg);
    const int nodes = h.tree.size();
    // Guards the comparison below, which an empty tree or a lone root node would pass without
    // proving a rebuild.
    ASSERT_GT(nodes, 1);
    // The module keeps its answers, so this reads the same data again. Nodes left over from the
    // first read would make the count differ.
    c.readInfo();
    EXPECT_EQ(h.tree.size(), nodes);
    EXPECT_TRUE(h.messages.shown().isEmpty());
}

TEST_F(ReadInfo, InfoFileThatIsNotXmlShowsTheReasonThenTheRefusal)
{
    // A good readout first, so that the checks below can tell what the failed one clears (list,
    // tree, buttons) from what it keeps (write box and model).
    h.read(TestInfoFile, OpenCfg);
    const QString before = c.txtCfgEdited();
    // OPTS is never closed, so the parser stops at the mismatched end tag.
    h.read(QStringLiteral("<CFG><OPTS></CFG>"), OpenCfg);

    // Has to be an ASSERT, because the next lines index the list. The first message is the
    // parser's own text, so only its presence is checked.
    ASSERT_EQ(h.messages.shown().size(), 2);
    EXPECT_FALSE(h.messages.shown()[0].isEmpty());
    EXPECT_EQ(h.messages.shown()[1], QStringLiteral("Module do not support info file feature"));
    EXPECT_TRUE(c.configList().isEmpty());
    EXPECT_FALSE(c.isConfigListEnabled());
    EXPECT_FALSE(c.isWriteConfigEnabled());
    EXPECT_FALSE(c.isSelPredefCfgEnabled());
    EXPECT_EQ(c.lblShortInfoCfgName(), QStringLiteral("Short info"));
    EXPECT_EQ(h.tree.size(), 0);
    // The window keeps its earlier model and write box.
    EXPECT_EQ(c.txtCfgEdited(), before);
    EXPECT_EQ(c.deviceInfo().Predefs.Count, 3);
    EXPECT_TRUE(c.isRdDevInfoEnabled());
    EXPECT_TRUE(c.isFWUpdateEnabled());
    EXPECT_FALSE(h.port.isOpen());
}

TEST_F(ReadInfo, NoAnswerIsStoredLikeAnAnswer)
{
    h.module.setModule(TestInfoFile, OpenCfg);
    // The text is an ordinary reply here, not silence. It lands in the serial number box
    // unchanged, and as the info file it fails to parse.
    h.module.answers[QStringLiteral("GETSN")] = QStringLiteral("No answer");
    h.module.answers[QStringLiteral("GETINFOFILE")] = QStringLiteral("No answer");
    c.readInfo();
    EXPECT_EQ(c.txtSN(), QStringLiteral("No answer"));
    ASSERT_EQ(h.messages.shown().size(), 2); // the parser's reason first
    EXPECT_EQ(h.messages.shown()[1], QStringLiteral("Module do not support info file feature"));
}

TEST_F(ReadInfo, ConfigurationOfTheWrongLengthIsLeftOutOfTheList)
{
    // One hex digit short. The configuration is reported and not appended, so the last predefined
    // one, Locked at index 1, is selected and its data goes into the write box and the tree.
    h.read(TestInfoFile, OpenCfg.chopped(1));
    EXPECT_EQ(h.messages.shown(), QStringList{"Module has wrong configuration"});
    EXPECT_EQ(c.configList(), (QStringList{"Open", "Locked"}));
    EXPECT_EQ(c.configListIndex(), 1);
    EXPECT_EQ(c.lblShortInfoCfgName(), QStringLiteral("Short info for configuration: Locked"));
    EXPECT_EQ(c.txtConfigInfo(), QStringLiteral("No info about configuration"));
    EXPECT_EQ(c.txtCfgEdited(), QStringLiteral("02000000"
                                               "02"
                                               "81"
                                               "3C00"
                                               "0000"
                                               "585858"));
    EXPECT_NE(h.tree.find(QStringLiteral("CONFIGURATION00000001")), OptionTree::NoNode);
}

TEST_F(ReadInfo, ConfigurationWithoutPredefinedMatchShowsOnlyItsOwnNode)
{
    // Only the first eight digits, four bytes, are replaced. The length stays valid, so no message
    // appears, but the changed start is enough to lose the match with a predefined configuration.
    const QString unknown = QStringLiteral("09000000") + OpenCfg.mid(8);
    h.read(TestInfoFile, unknown);
    EXPECT_TRUE(h.messages.shown().isEmpty());
    EXPECT_EQ(c.configList().last(), QStringLiteral("READED CONFIG"));
    EXPECT_EQ(c.txtConfigInfo(), QStringLiteral("No info about configuration"));
    const PredefCfg &readed = c.deviceInfo().Predefs.Items.last();
    EXPECT_EQ(readed.D, QStringLiteral("0"));
    EXPECT_EQ(readed.V, QStringLiteral("0"));
    // Without a match there are no options to show, only a root. Its key ends in 2, the position
    // of READED CONFIG in the list.
    ASSERT_EQ(h.tree.size(), 1);
    EXPECT_EQ(h.tree.key(0), QStringLiteral("CONFIGURATION00000002"));
    EXPECT_EQ(h.tree.text(0), QStringLiteral("READED CONFIG"));
}

TEST_F(ReadInfo, CancelledOrUnusablePortEndsSilently)
{
    // An empty text stands for a cancelled selection. "com7" is refused as well, because the check
    // for a usable port respects case.
    for (const QString &port : {QString(), QStringLiteral("Not Found"), QStringLiteral("com7")}) {
        SCOPED_TRACE(port.toStdString());
        h.chooser.port = port;
        c.readInfo();
        EXPECT_TRUE(h.messages.shown().isEmpty());
        // The record is not cleared between passes, so this covers the earlier texts too.
        EXPECT_FALSE(h.port.calls().contains(QStringLiteral("open")));
        EXPECT_TRUE(c.isRdDevInfoEnabled());
        EXPECT_TRUE(c.isFWUpdateEnabled());
        EXPECT_EQ(h.status.text(), QStringLiteral("Scan for connected devices"));
    }
}

TEST_F(ReadInfo, PortFailuresShowCommPortError)
{
    // "COM" has the usable prefix but no digits, which gives port number 0. That makes the first
    // attempt fail at setPortNumber, before any open.
    h.chooser.port = QStringLiteral("COM");
    h.port.setPortNumberFailure(QSerialPort::DeviceNotFoundError);
    c.readInfo();
    // The first failure has to be lifted, or the second readout would stop at the port number
    // again and never reach the open failure.
    h.port.setPortNumberFailure(QSerialPort::NoError);
    h.chooser.port = QStringLiteral("COM3");
    h.port.setOpenFailure(QSerialPort::PermissionError);
    c.readInfo();
    EXPECT_EQ(h.messages.shown(), (QStringList{"CommPort Error", "CommPort Error"}));
    // The status line says why, beside the message's own text.
    EXPECT_TRUE(h.status.text().startsWith(QStringLiteral("CommPort Error: cannot open COM3")))
        << h.status.text().toStdString();
    EXPECT_EQ(h.port.calls().first(), QStringLiteral("setPortNumber 0 failed"));
    EXPECT_TRUE(h.module.commands.isEmpty());
    EXPECT_TRUE(c.isRdDevInfoEnabled());
}

TEST_F(ReadInfo, FailedExchangeLeavesItsFieldEmptyAndGoesOn)
{
    h.module.setModule(TestInfoFile, OpenCfg);
    // The read after GETVIN fails. The fake module records a command before it fails, so the full
    // command list is still expected below.
    h.module.failOn = {QStringLiteral("GETVIN")};
    c.readInfo();
    EXPECT_EQ(c.txtVIN(), QString());
    EXPECT_EQ(c.txtFWName(), QStringLiteral("APP"));
    EXPECT_EQ(h.module.commands, ReadoutCommands);
    EXPECT_EQ(c.configList().size(), 3);
}

TEST_F(ReadInfo, StopRequestEndsASilentReadoutEarlyAndClosesThePort)
{
    h.module.answers.clear();
    h.port.setSleeps(true); // every command costs real time-outs
    // Created before the readout so that it is already connected when the flow ends.
    QSignalSpy idle(&c, &Configurator::idle);
    QTimer::singleShot(700, &c, [this] {
        EXPECT_TRUE(c.isBusy());
        c.requestStop();
    });
    QElapsedTimer timer;
    timer.start();
    c.readInfo();
    // Eleven silent commands cost more than 20 s; the stop comes after the
    // exchange that is running.
    EXPECT_LT(timer.elapsed(), 10000);
    // More than 20 s for eleven commands is about 2 s each, so a stop after 0.7 s normally falls
    // into the first exchange. The limit leaves room for a slow machine.
    EXPECT_LT(h.module.commands.size(), 4);
    EXPECT_FALSE(h.port.isOpen());
    EXPECT_FALSE(c.isBusy());
    EXPECT_TRUE(c.isRdDevInfoEnabled());
    EXPECT_TRUE(h.messages.shown().isEmpty());
    // The wait counts only signals that arrive after it has begun, so this passes only if idle is
    // emitted from the event loop once readInfo has returned.
    EXPECT_TRUE(idle.wait(5000));
}

TEST_F(ReadInfo, RequestsWhileAFlowRunsAreIgnored)
{
    h.module.setModule(TestInfoFile, OpenCfg);
    int nested = 0;
    // Fires inside the readInfo call below. Both nested requests have to return without touching
    // the port selection or the module.
    QTimer::singleShot(100, &c, [&] {
        c.readInfo();
        c.writeConfig();
        ++nested;
    });
    c.readInfo();
    // Proves that the timer really fired during the readout. Otherwise the checks below would pass
    // without any nested request.
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(h.chooser.uses, 1);
    EXPECT_EQ(h.module.commands, ReadoutCommands);
}

// ------------------------------------------------------------ predefined configurations

class PredefinedConfigurations : public ReadInfo
{
protected:
    // Each test starts after a good readout: Open, Locked and READED CONFIG in the list, index 2
    // selected, and OpenCfg in the write box.
    void SetUp() override { h.read(TestInfoFile, OpenCfg); }
};

TEST_F(PredefinedConfigurations, ChoiceShowsInfoAndSelectAppliesIt)
{
    c.setConfigListIndex(1);
    EXPECT_EQ(c.lblShortInfoCfgName(), QStringLiteral("Short info for configuration: Locked"));
    EXPECT_EQ(c.txtConfigInfo(), QStringLiteral("No info about configuration"));
    EXPECT_EQ(c.txtCfgEdited(), OpenCfg); // a choice alone edits nothing

    // Only this step copies the chosen configuration into the write box, the edited bytes and the
    // tree.
    c.applyChoice();
    const QString locked = QStringLiteral("02000000"
                                          "02"
                                          "81"
                                          "3C00"
                                          "0000"
                                          "585858");
    EXPECT_EQ(c.txtCfgEdited(), locked);
    EXPECT_EQ(h.edited(), locked);
    EXPECT_NE(h.tree.find(QStringLiteral("CONFIGURATION00000001")), OptionTree::NoNode);

    // READED CONFIG brings back the configuration as read.
    c.setConfigListIndex(2);
    c.applyChoice();
    EXPECT_EQ(c.txtCfgEdited(), OpenCfg);
    EXPECT_TRUE(h.messages.shown().isEmpty());
}

TEST_F(PredefinedConfigurations, TypedTextOrSameConfigurationChangesNothing)
{
    c.setConfigListIndex(0);
    // Index -1 stands for typed text that is no list entry. The label keeps the last real choice,
    // and applying it leaves the write box alone.
    c.setConfigListIndex(-1);
    EXPECT_EQ(c.lblShortInfoCfgName(), QStringLiteral("Short info for configuration: Open"));
    c.applyChoice();
    EXPECT_EQ(c.txtCfgEdited(), OpenCfg);

    // Reset by hand so that the last check sees only what follows. READED CONFIG equals what is
    // being edited, so applying it must not raise the flag.
    c.setCfgEditedDataChanged(false);
    c.setConfigListIndex(2);
    c.applyChoice();
    EXPECT_FALSE(c.isCfgEditedDataChanged());
}

TEST_F(PredefinedConfigurations, OutOfRangeChoiceShowsShortInfoAndApplyIgnoresIt)
{
    // The list has three entries, so 7 lies outside it. The heading falls back to its bare form
    // and the info text is emptied, and showInfo must not bring the old text back.
    c.showChoice(7);
    EXPECT_EQ(c.lblShortInfoCfgName(), QStringLiteral("Short info"));
    EXPECT_EQ(c.txtConfigInfo(), QString());
    c.showInfo();
    EXPECT_EQ(c.txtConfigInfo(), QString());
    c.applyChoice();
    EXPECT_EQ(c.txtCfgEdited(), OpenCfg);

    // A valid choice first, so that there is an info text which -1 has to remove.
    c.showChoice(0);
    c.showChoice(-1);
    c.showInfo();
    EXPECT_EQ(c.txtConfigInfo(), QString());
}

TEST_F(PredefinedConfigurations, WriteBoxChangeRebuildsOnlyOnADifferentText)
{
    c.setCfgEditedDataChanged(false);
    // Setting the text already shown counts as no change. The shorter "00" differs and raises the
    // flag, although it is no complete configuration.
    c.setTxtCfgEdited(c.txtCfgEdited());
    EXPECT_FALSE(c.isCfgEditedDataChanged());
    c.setTxtCfgEdited(QStringLiteral("00"));
    EXPECT_TRUE(c.isCfgEditedDataChanged());
}

// ------------------------------------------------------------ write

struct WriteCase
{
    // Becomes the suffix of the test's name, so it has to be unique and made of letters and
    // digits.
    const char *name;
    const char *port;
    // False means that the module stays silent and answer is not used. An empty answer with true
    // would still send back an echo and a prompt.
    bool answers;
    const char *answer;
    const char *message;
};

// The verdict ignores white space around the answer but not its case: " \tOK\r\n" is a success,
// "ok" is not. The last two rows never get as far as the port.
constexpr WriteCase WriteCases[] = {
    {"Accepted", "COM7", true, "OK", "Config written successfully!"},
    {"AcceptedWithBlanks", "COM7", true, " \tOK\r\n", "Config written successfully!"},
    {"LowerCaseOk", "COM7", true, "ok", "Error! Config was not set !"},
    {"ErrorAnswer", "COM7", true, "ERR", "Error! Config was not set !"},
    {"NoAnswer", "COM7", false, "", "Error! Config was not set !"},
    {"Cancelled", "", false, "", "Cant find device in boot mode"},
    {"NotFound", "Not Found", false, "", "Cant find device in boot mode"},
};

class WriteConfig : public testing::TestWithParam<WriteCase>
{
protected:
    Harness h;
};

TEST_P(WriteConfig, SendsTheWriteBoxAndReportsTheVerdict)
{
    const WriteCase &w = GetParam();
    // The readout needs a usable port and the full answers, so it runs before the case's own port
    // and answer are set. Clearing the records afterwards leaves only the traffic of the write.
    h.read(TestInfoFile, OpenCfg);
    h.port.clearRecord();
    h.module.commands.clear();
    h.module.answers.clear();
    if (w.answers)
        h.module.answers.insert(QStringLiteral("SETAPPCFG"), QString::fromLatin1(w.answer));
    h.chooser.port = QString::fromLatin1(w.port);

    bool disabledDuringWrite = false;
    h.chooser.uses = 0;
    // The window is disabled only while writeConfig runs, so its state is sampled at each change
    // signal and not after the call.
    QObject::connect(&h.configurator, &Configurator::changed, [&] {
        if (!h.configurator.isWindowEnabled())
            disabledDuringWrite = true;
    });
    h.configurator.writeConfig();

    EXPECT_EQ(h.messages.shown(), QStringList{QString::fromLatin1(w.message)});
    EXPECT_TRUE(disabledDuringWrite);
    EXPECT_TRUE(h.configurator.isWindowEnabled());
    EXPECT_TRUE(h.configurator.isWriteConfigEnabled());
    EXPECT_FALSE(h.port.isOpen());
    if (IsUsablePortText(h.chooser.port)) {
        // Exactly one command, ended by CR, goes out. A readout after the write would show up here
        // as further entries.
        EXPECT_EQ(h.port.written(), QList<QByteArray>{"SETAPPCFG " + OpenCfg.toLatin1() + "\r"});
        EXPECT_EQ(h.port.calls().mid(0, 8),
                  (QStringList{"setPortNumber 7", "setSettings 300, N, 8, 1", "setInputLen 0",
                               "setRThreshold 0", "setSThreshold 0", "setInBufferSize 8192",
                               "setOutBufferSize 8192", "open"}));
    } else {
        EXPECT_TRUE(h.port.written().isEmpty());
    }
    // The write leaves the model as it was.
    EXPECT_EQ(h.configurator.txtAppConfig(), OpenCfg);
    EXPECT_EQ(h.configurator.configList().size(), 3);
}

// Uses the row's name instead of an index, so that a failing case can be recognised in the test
// output.
INSTANTIATE_TEST_SUITE_P(Table, WriteConfig, testing::ValuesIn(WriteCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WriteConfigFailures, PortErrorEmptyBoxAndUnpluggedModule)
{
    Harness h;
    // The write box is empty in this first write too, yet the port error is what gets reported, so
    // opening the port comes before the check of the box.
    h.port.setOpenFailure(QSerialPort::DeviceNotFoundError);
    h.configurator.writeConfig();
    h.port.setOpenFailure(QSerialPort::NoError);
    // Nothing was read: the write box is empty.
    h.configurator.writeConfig();
    h.read(TestInfoFile, OpenCfg);
    // The read fails after the command has been sent. The message is the same as for a refusal by
    // the module.
    h.module.failOn = {QStringLiteral("SETAPPCFG")};
    h.configurator.writeConfig();
    // Nothing is cleared between the three writes, so the list also proves that each gave exactly
    // one message and the readout none.
    EXPECT_EQ(h.messages.shown(),
              (QStringList{"COMPort Error", "Error! Config was not set\r\nWrong data context!",
                           "Error! Config was not set !"}));
    EXPECT_FALSE(h.port.isOpen());
    EXPECT_TRUE(h.configurator.isWindowEnabled());
}

TEST(WriteConfigFailures, StopRequestDuringTheWaitSkipsTheCommand)
{
    Harness h;
    h.read(TestInfoFile, OpenCfg);
    h.port.clearRecord();
    // Fires during the wait that precedes the command. The stop ends the flow without sending and
    // without a message, but the port is still closed and the window enabled again.
    QTimer::singleShot(200, &h.configurator, [&] { h.configurator.requestStop(); });
    h.configurator.writeConfig();
    EXPECT_TRUE(h.port.written().isEmpty());
    EXPECT_TRUE(h.messages.shown().isEmpty());
    EXPECT_FALSE(h.port.isOpen());
    EXPECT_TRUE(h.configurator.isWindowEnabled());
}

} // namespace
} // namespace modcfg::test
