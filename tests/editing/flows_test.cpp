#include "functions.h"
#include "harness.h"
#include "portname.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace modcfg::test {
namespace {

// The order counts: tests compare this list as a whole with the commands the module got, so a
// command that is skipped, repeated or moved fails them.
const QStringList ReadoutCommands = {"GETSN",     "GETVER",      "GETNAME",   "GETPDATE",
                                     "GETVIN",    "GETAPPNAME",  "GETAPPVER", "GETHWVER",
                                     "GETAPPCFG", "GETINFOFILE", "GETAPPINFO"};

// Each test gets its own Harness from the fixture, so recorded calls, messages and answers never
// carry over from one test to the next.
class ReadInfo : public testing::Test
{
protected:
    Harness h;
};

TEST_F(ReadInfo, StartsWithTheWindowsInitialState)
{
    EXPECT_FALSE(h.guard.isBusy());
    EXPECT_FALSE(h.readout.hasRun());
    EXPECT_FALSE(h.configuration.isLoaded());
    EXPECT_FALSE(h.predefined.isSelPredefCfgEnabled());
    EXPECT_FALSE(h.predefined.isConfigListEnabled());
    EXPECT_TRUE(h.predefined.configList().isEmpty());
    // This label has one text before the first readout, "Short info" when there is nothing to
    // describe, and "Short info for configuration: " with a name otherwise.
    EXPECT_EQ(h.predefined.lblShortInfoCfgName(), QStringLiteral("Short configuration info"));
    EXPECT_FALSE(h.write.isRunning());
    EXPECT_FALSE(h.guard.isBusy());
}

TEST_F(ReadInfo, FillsIdentityListAndTreeFromAModule)
{
    h.chooser.port = QStringLiteral("COM12");
    // The configuration arrives with a leading blank, a 0x prefix, lower-case digits and a line
    // end. Trimming removes the blank and the line end only; the model must also lose the prefix
    // and hold upper-case digits.
    h.read(TestInfoFile, QStringLiteral(" 0x") + OpenCfg.toLower() + QStringLiteral("\r\n"));

    EXPECT_EQ(h.module.commands, ReadoutCommands);
    // The first eight calls fix the order of the setup: number, line settings, thresholds and
    // buffer sizes are all in place before the port opens.
    const QStringList setup = h.port.calls().mid(0, 8);
    EXPECT_EQ(setup, (QStringList{"setPortNumber 12", "setSettings 300, N, 8, 1", "setInputLen 0",
                                  "setRThreshold 0", "setSThreshold 0", "setInBufferSize 8192",
                                  "setOutBufferSize 8192", "open"}));
    EXPECT_EQ(h.port.calls().last(), QStringLiteral("close"));
    EXPECT_FALSE(h.port.isOpen());
    EXPECT_EQ(h.status.history().first(), QStringLiteral("Scan for connected devices"));

    EXPECT_EQ(h.readout.answers().SN, QStringLiteral("SN-0042"));
    EXPECT_EQ(h.readout.answers().Ver, QStringLiteral("1.0"));
    EXPECT_EQ(h.readout.answers().Name, QStringLiteral("TCU"));
    EXPECT_EQ(h.readout.answers().PDate, QStringLiteral("2024-03-15"));
    EXPECT_EQ(h.readout.answers().VIN, QStringLiteral("WVIN0001"));
    EXPECT_EQ(h.readout.answers().AppName, QStringLiteral("APP"));
    EXPECT_EQ(h.readout.answers().AppVer, QStringLiteral("2.1"));
    EXPECT_EQ(h.readout.answers().HWVer, QStringLiteral("HW 3"));
    EXPECT_EQ(h.readout.answers().AppInfo,
              QStringLiteral(" line 1\r\nline 2 ")); // kept as received
    // The box shows the answer trimmed, the model keeps it cleaned.
    EXPECT_EQ(h.readout.answers().AppCfg, QStringLiteral("0x") + OpenCfg.toLower());
    EXPECT_EQ(h.configuration.deviceInfo().AppCfg, OpenCfg);

    EXPECT_EQ(h.predefined.configList(), (QStringList{"Open", "Locked", "READED CONFIG"}));
    // The configuration read from the module is appended after the document's own two and
    // selected, hence index 2 of 3.
    EXPECT_EQ(h.predefined.configListIndex(), 2);
    EXPECT_EQ(h.predefined.txtConfigInfo(), QStringLiteral("Nothing locked"));
    EXPECT_EQ(h.predefined.lblShortInfoCfgName(),
              QStringLiteral("Short info for configuration: READED CONFIG"));
    // The entry for the read configuration takes its details from the predefined one it matches,
    // which is also where the text "Nothing locked" comes from. Without a match these fields are
    // "0".
    const PredefCfg &readed = h.configuration.deviceInfo().Predefs.Items.last();
    EXPECT_EQ(readed.I, QStringLiteral("00000001"));
    EXPECT_EQ(readed.V, QStringLiteral("1F"));
    EXPECT_EQ(h.configuration.txtCfgEdited(), OpenCfg);
    EXPECT_EQ(h.edited(), OpenCfg);

    // The number in the key is the position in the configuration list. A read configuration that
    // matches Open is shown under Open's node 0, not under its own position 2.
    EXPECT_NE(h.tree.find(QStringLiteral("CONFIGURATION00000000")), OptionTree::NoNode);
    EXPECT_EQ(h.tree.text(h.tree.find(QStringLiteral("OPTION00000000"))),
              QStringLiteral("Mode:Off"));
    EXPECT_TRUE(h.predefined.isConfigListEnabled());
    EXPECT_TRUE(h.configuration.isLoaded());
    EXPECT_TRUE(h.predefined.isSelPredefCfgEnabled());
    EXPECT_FALSE(h.guard.isBusy());
    EXPECT_TRUE(h.readout.hasRun());
    EXPECT_TRUE(h.messages.shown().isEmpty());
}

// An equal node count shows two things: the old nodes were removed before the new ones came, and
// the tree was filled again although the configuration text did not change.
TEST_F(ReadInfo, SecondReadOfTheSameModuleRebuildsTheEmptiedTree)
{
    h.read(TestInfoFile, OpenCfg);
    const int nodes = h.tree.size();
    // A lone root node, as an unmatched configuration gives, would make the comparison below say
    // little.
    ASSERT_GT(nodes, 1);
    h.readout.readInfo();
    EXPECT_EQ(h.tree.size(), nodes);
    EXPECT_TRUE(h.messages.shown().isEmpty());
}

TEST_F(ReadInfo, InfoFileThatIsNotXmlShowsTheReasonThenTheRefusal)
{
    h.read(TestInfoFile, OpenCfg);
    const QString before = h.configuration.txtCfgEdited();
    const FlowResult result = h.read(QStringLiteral("<CFG><OPTS></CFG>"), OpenCfg);
    EXPECT_EQ(result.outcome, Outcome::DefinitionsRefused);
    EXPECT_EQ(result.message, QStringLiteral("Module do not support info file feature"));
    EXPECT_FALSE(result.detail.isEmpty()); // the parser's reason

    ASSERT_EQ(h.messages.shown().size(), 2);
    EXPECT_FALSE(h.messages.shown()[0].isEmpty());
    EXPECT_EQ(h.messages.shown()[1], QStringLiteral("Module do not support info file feature"));
    EXPECT_TRUE(h.predefined.configList().isEmpty());
    EXPECT_FALSE(h.predefined.isConfigListEnabled());
    EXPECT_FALSE(h.configuration.isLoaded());
    EXPECT_FALSE(h.predefined.isSelPredefCfgEnabled());
    EXPECT_EQ(h.predefined.lblShortInfoCfgName(), QStringLiteral("Short info"));
    EXPECT_EQ(h.tree.size(), 0);
    // The window keeps its earlier model, but its write box no longer
    // shows the earlier module's configuration: nothing a Write could send.
    EXPECT_FALSE(before.isEmpty());
    EXPECT_EQ(h.configuration.txtCfgEdited(), QString());
    EXPECT_EQ(h.configuration.deviceInfo().Predefs.Count, 3);
    EXPECT_FALSE(h.guard.isBusy());
    EXPECT_TRUE(h.readout.hasRun());
    EXPECT_FALSE(h.port.isOpen());
}

TEST_F(ReadInfo, NoAnswerIsStoredLikeAnAnswer)
{
    h.module.setModule(TestInfoFile, OpenCfg);
    h.module.answers[QStringLiteral("GETSN")] = QStringLiteral("No answer");
    h.module.answers[QStringLiteral("GETINFOFILE")] = QStringLiteral("No answer");
    const FlowResult result = h.readout.readInfo();
    // The first failure decides: the module did not answer, which is why its
    // option definitions could not be read.
    EXPECT_EQ(result.outcome, Outcome::NoAnswer);
    EXPECT_EQ(result.message, QStringLiteral("Module do not support info file feature"));
    // Unanswered commands are listed in the order they were sent; the nine others got their
    // scripted answers.
    EXPECT_EQ(h.readout.unanswered(), (QStringList{"GETSN", "GETINFOFILE"}));
    EXPECT_EQ(h.readout.answers().SN, QStringLiteral("No answer"));
    ASSERT_EQ(h.messages.shown().size(), 2); // the parser's reason first
    EXPECT_EQ(h.messages.shown()[1], QStringLiteral("Module do not support info file feature"));
}

TEST_F(ReadInfo, InfoFileLongerThanTheBoundSaysSoInsteadOfAParserError)
{
    h.module.setModule(QString(9 * 1024 * 1024, u'x'), OpenCfg);
    h.module.readSize = 1024 * 1024;
    const FlowResult result = h.readout.readInfo();
    const QString tooLong = QStringLiteral("The answer to GETINFOFILE was longer than 8 MiB "
                                           "(8388608 characters); it was not read");
    EXPECT_EQ(result.outcome, Outcome::NoAnswer);
    EXPECT_EQ(result.detail, tooLong);
    EXPECT_EQ(h.readout.unanswered(), QStringList{"GETINFOFILE"});
    EXPECT_EQ(h.messages.shown(),
              (QStringList{tooLong, QStringLiteral("Module do not support info file feature")}));
    EXPECT_FALSE(h.configuration.isLoaded());
}

TEST_F(ReadInfo, ConfigurationOfTheWrongLengthIsLeftOutOfTheList)
{
    // Dropping one hex digit leaves half a byte at the end, so the length cannot fit the
    // definitions.
    EXPECT_EQ(h.read(TestInfoFile, OpenCfg.chopped(1)).outcome, Outcome::WrongConfiguration);
    EXPECT_EQ(h.messages.shown(), QStringList{"Module has wrong configuration"});
    EXPECT_EQ(h.predefined.configList(), (QStringList{"Open", "Locked"}));
    // The last entry is selected here too, but with the read configuration left out that is
    // Locked, at index 1 of 2.
    EXPECT_EQ(h.predefined.configListIndex(), 1);
    EXPECT_EQ(h.predefined.lblShortInfoCfgName(),
              QStringLiteral("Short info for configuration: Locked"));
    EXPECT_EQ(h.predefined.txtConfigInfo(), QStringLiteral("No info about configuration"));
    // The write box follows the selected entry, so it now holds Locked's data and not what the
    // module sent.
    EXPECT_EQ(h.configuration.txtCfgEdited(), QStringLiteral("02000000"
                                                             "02"
                                                             "81"
                                                             "3C00"
                                                             "0000"
                                                             "585858"));
    EXPECT_NE(h.tree.find(QStringLiteral("CONFIGURATION00000001")), OptionTree::NoNode);
}

TEST_F(ReadInfo, ConfigurationWithoutPredefinedMatchShowsOnlyItsOwnNode)
{
    // Only the first eight digits, four bytes, are replaced. The length stays right, so the
    // outcome is Done, but no predefined configuration begins with 09000000.
    const QString unknown = QStringLiteral("09000000") + OpenCfg.mid(8);
    EXPECT_EQ(h.read(TestInfoFile, unknown).outcome, Outcome::Done);
    EXPECT_TRUE(h.messages.shown().isEmpty());
    EXPECT_EQ(h.predefined.configList().last(), QStringLiteral("READED CONFIG"));
    EXPECT_EQ(h.predefined.txtConfigInfo(), QStringLiteral("No info about configuration"));
    const PredefCfg &readed = h.configuration.deviceInfo().Predefs.Items.last();
    EXPECT_EQ(readed.D, QStringLiteral("0"));
    EXPECT_EQ(readed.V, QStringLiteral("0"));
    // Must hold before the next lines, which address the only node by its number 0. Its key
    // carries 2, the position of READED CONFIG after Open and Locked.
    ASSERT_EQ(h.tree.size(), 1);
    EXPECT_EQ(h.tree.key(0), QStringLiteral("CONFIGURATION00000002"));
    EXPECT_EQ(h.tree.text(0), QStringLiteral("READED CONFIG"));
}

TEST_F(ReadInfo, CancelledOrUnusablePortEndsSilently)
{
    // An empty text means the choice was cancelled; the two others are texts that name no usable
    // port. Lower-case "com7" is among them, so the check of the prefix is case-sensitive.
    for (const QString &port : {QString(), QStringLiteral("Not Found"), QStringLiteral("com7")}) {
        SCOPED_TRACE(port.toStdString());
        h.chooser.port = port;
        EXPECT_EQ(h.readout.readInfo().outcome,
                  port.isEmpty() ? Outcome::Cancelled : Outcome::NoPort);
        EXPECT_TRUE(h.messages.shown().isEmpty());
        EXPECT_FALSE(h.port.calls().contains(QStringLiteral("open")));
        EXPECT_FALSE(h.guard.isBusy());
        EXPECT_TRUE(h.readout.hasRun());
        // The text from the start of the flow is still there, as no later step ran to replace it.
        EXPECT_EQ(h.status.text(), QStringLiteral("Scan for connected devices"));
    }
}

TEST_F(ReadInfo, PortFailuresShowCommPortError)
{
    h.chooser.port = QStringLiteral("COM");
    h.port.setPortNumberFailure(SerialPortError::DeviceNotFound);
    EXPECT_EQ(h.readout.readInfo().outcome, Outcome::PortError);
    h.port.setPortNumberFailure(SerialPortError::NoError);
    h.chooser.port = QStringLiteral("COM3");
    h.port.setOpenFailure(SerialPortError::Permission);
    const FlowResult result = h.readout.readInfo();
    EXPECT_EQ(result.outcome, Outcome::PortError);
    EXPECT_EQ(result.message, QStringLiteral("CommPort Error"));
    EXPECT_TRUE(result.detail.startsWith(QStringLiteral("cannot open COM3")));
    EXPECT_EQ(h.messages.shown(), (QStringList{"CommPort Error", "CommPort Error"}));
    // The status line says why, beside the message's own text.
    EXPECT_TRUE(h.status.text().startsWith(QStringLiteral("CommPort Error: cannot open COM3")))
        << h.status.text().toStdString();
    EXPECT_EQ(h.port.calls().first(), QStringLiteral("setPortNumber 0 failed"));
    EXPECT_TRUE(h.module.commands.isEmpty());
    EXPECT_FALSE(h.guard.isBusy());
}

TEST_F(ReadInfo, FailedExchangeLeavesItsFieldEmptyAndGoesOn)
{
    h.module.setModule(TestInfoFile, OpenCfg);
    h.module.failOn = {QStringLiteral("GETVIN")};
    // A failed exchange gives DeviceGone and is listed in failed(), apart from the commands in
    // unanswered(). The commands after it are still sent, so the list and the tree can be filled.
    EXPECT_EQ(h.readout.readInfo().outcome, Outcome::DeviceGone);
    EXPECT_EQ(h.readout.failed(), QStringList{"GETVIN"});
    EXPECT_EQ(h.readout.answers().VIN, QString());
    EXPECT_EQ(h.readout.answers().AppName, QStringLiteral("APP"));
    EXPECT_EQ(h.module.commands, ReadoutCommands);
    EXPECT_EQ(h.predefined.configList().size(), 3);
}

// A module unplugged during the readout: what it sent before is shown, but
// its document or configuration, cut off, is not loaded as a broken one.
TEST_F(ReadInfo, ModuleGoneBeforeItsDocumentLoadsNothingAndSaysNothing)
{
    // From the command it vanishes at on, every exchange fails.
    const QList<QSet<QString>> gone = {{"GETAPPCFG", "GETINFOFILE", "GETAPPINFO"},
                                       {"GETINFOFILE", "GETAPPINFO"}};
    for (const QSet<QString> &failing : gone) {
        SCOPED_TRACE(failing.size());
        Harness h;
        h.module.setModule(TestInfoFile, OpenCfg);
        h.module.failOn = failing;
        const FlowResult result = h.readout.readInfo();
        EXPECT_EQ(result.outcome, Outcome::DeviceGone);
        EXPECT_TRUE(h.messages.shown().isEmpty()) << h.messages.shown().join('|').toStdString();
        EXPECT_EQ(h.readout.answers().SN, QStringLiteral("SN-0042"));
        EXPECT_FALSE(h.configuration.isLoaded());
        EXPECT_TRUE(h.predefined.configList().isEmpty());
    }
}

TEST_F(ReadInfo, StopRequestEndsASilentReadoutEarlyAndClosesThePort)
{
    // With no scripted answers every command runs into its time-out, which the next line makes
    // last in real time.
    h.module.answers.clear();
    h.port.setSleeps(true); // every command costs real time-outs
    QSignalSpy idle(&h.guard, &FlowGuard::idle);
    // Fires inside readInfo(), while the readout waits. The busy check proves that, and the guard
    // as context object drops the timer if the guard goes first.
    QTimer::singleShot(700, &h.guard, [this] {
        EXPECT_TRUE(h.guard.isBusy());
        h.guard.requestStop();
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(h.readout.readInfo().outcome, Outcome::Stopped);
    // Eleven silent commands cost more than 20 s; the stop comes after the
    // exchange that is running.
    EXPECT_LT(timer.elapsed(), 10000);
    // More than 20 s for eleven commands is nearly 2 s each, so a stop after 0.7 s falls early in
    // the sequence. The bound leaves room for slow machines.
    EXPECT_LT(h.module.commands.size(), 4);
    EXPECT_FALSE(h.port.isOpen());
    EXPECT_FALSE(h.guard.isBusy());
    EXPECT_TRUE(h.messages.shown().isEmpty());
    // wait() counts only signals that arrive while it runs, so idle has to come from the event
    // loop after readInfo() has returned, not from within it.
    EXPECT_TRUE(idle.wait(5000));
}

TEST_F(ReadInfo, RequestsWhileAFlowRunsAreIgnored)
{
    h.module.setModule(TestInfoFile, OpenCfg);
    int nested = 0;
    // During the pause after opening the port.
    h.clock.onWait = [&](double) {
        h.clock.onWait = nullptr;
        EXPECT_EQ(h.readout.readInfo().outcome, Outcome::Busy);
        EXPECT_EQ(h.write.writeConfig().outcome, Outcome::Busy);
        EXPECT_EQ(h.predefined.applyChoice().outcome, Outcome::Busy);
        ++nested;
    };
    h.readout.readInfo();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(h.chooser.uses, 1);
    EXPECT_EQ(h.module.commands, ReadoutCommands);
}

// ------------------------------------------------------------ predefined configurations

class PredefinedChoice : public ReadInfo
{
protected:
    // Leaves Open at index 0, Locked at 1 and READED CONFIG at 2, with 2 selected and nothing
    // edited.
    void SetUp() override { h.read(TestInfoFile, OpenCfg); }
};

TEST_F(PredefinedChoice, ChoiceShowsInfoAndSelectAppliesIt)
{
    h.predefined.setConfigListIndex(1);
    EXPECT_EQ(h.predefined.lblShortInfoCfgName(),
              QStringLiteral("Short info for configuration: Locked"));
    EXPECT_EQ(h.predefined.txtConfigInfo(), QStringLiteral("No info about configuration"));
    EXPECT_EQ(h.configuration.txtCfgEdited(), OpenCfg); // a choice alone edits nothing

    EXPECT_EQ(h.predefined.applyChoice().outcome, Outcome::Done);
    const QString locked = QStringLiteral("02000000"
                                          "02"
                                          "81"
                                          "3C00"
                                          "0000"
                                          "585858");
    EXPECT_EQ(h.configuration.txtCfgEdited(), locked);
    EXPECT_EQ(h.edited(), locked);
    EXPECT_NE(h.tree.find(QStringLiteral("CONFIGURATION00000001")), OptionTree::NoNode);

    // READED CONFIG brings back the configuration as read, once the
    // technician agreed to throw the other one away.
    h.predefined.setConfigListIndex(2);
    h.messages.pushAnswer(true);
    h.predefined.applyChoice();
    EXPECT_EQ(h.configuration.txtCfgEdited(), OpenCfg);
    EXPECT_EQ(h.messages.asked().size(), 1);
    EXPECT_EQ(h.messages.shown(), h.messages.asked());
}

TEST_F(PredefinedChoice, TypedTextOrSameConfigurationChangesNothing)
{
    h.predefined.setConfigListIndex(0);
    // Index -1 stands for text typed into the box. The label keeps the name of the last real
    // choice, Open, yet there is nothing to apply.
    h.predefined.setConfigListIndex(-1);
    EXPECT_EQ(h.predefined.lblShortInfoCfgName(),
              QStringLiteral("Short info for configuration: Open"));
    EXPECT_EQ(h.predefined.applyChoice().outcome, Outcome::NothingChosen);
    EXPECT_EQ(h.configuration.txtCfgEdited(), OpenCfg);

    // Clears the flag so that only the coming choice could set it. READED CONFIG equals what is
    // being edited, so applying it must not count as a change.
    h.configuration.setCfgEditedDataChanged(false);
    h.predefined.setConfigListIndex(2);
    h.predefined.applyChoice();
    EXPECT_FALSE(h.configuration.isCfgEditedDataChanged());
}

TEST_F(PredefinedChoice, OutOfRangeChoiceShowsShortInfoAndApplyIgnoresIt)
{
    // Valid positions are 0 to 2. A position past the end clears both texts, and showInfo() must
    // cope with it as well.
    h.predefined.showChoice(7);
    EXPECT_EQ(h.predefined.lblShortInfoCfgName(), QStringLiteral("Short info"));
    EXPECT_EQ(h.predefined.txtConfigInfo(), QString());
    h.predefined.showInfo();
    EXPECT_EQ(h.predefined.txtConfigInfo(), QString());
    EXPECT_EQ(h.predefined.applyChoice().outcome, Outcome::NothingChosen);
    EXPECT_EQ(h.configuration.txtCfgEdited(), OpenCfg);

    // A valid choice first, so that the empty text at the end comes from the -1 and is not left
    // over from the position 7 above.
    h.predefined.showChoice(0);
    h.predefined.showChoice(-1);
    h.predefined.showInfo();
    EXPECT_EQ(h.predefined.txtConfigInfo(), QString());
}

TEST_F(PredefinedChoice, WriteBoxChangeRebuildsOnlyOnADifferentText)
{
    h.configuration.setCfgEditedDataChanged(false);
    h.configuration.setTxtCfgEdited(h.configuration.txtCfgEdited());
    EXPECT_FALSE(h.configuration.isCfgEditedDataChanged());
    // One byte is too short for these definitions, but any different text marks the configuration
    // as changed.
    h.configuration.setTxtCfgEdited(QStringLiteral("00"));
    EXPECT_TRUE(h.configuration.isCfgEditedDataChanged());
}

// ------------------------------------------------------------ write

struct WriteCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores only.
    const char *name;
    const char *port;
    // When false, no answer to SETAPPCFG is scripted and the next field is not used.
    bool answers;
    const char *answer;
    // Expected both as the result's message and as the last one shown. Several outcomes share a
    // text, so the outcome is what tells them apart.
    const char *message;
    Outcome outcome;
    bool readBack; // GETAPPCFG follows the module's verdict
};

constexpr WriteCase WriteCases[] = {
    {"Accepted", "COM7", true, "OK", "Config written and verified", Outcome::Done, true},
    {"AcceptedWithBlanks", "COM7", true, " \tOK\r\n", "Config written and verified", Outcome::Done,
     true},
    {"LowerCaseOk", "COM7", true, "ok", "Error! Config was not set !", Outcome::ConfigRefused,
     false},
    {"ErrorAnswer", "COM7", true, "ERR", "Error! Config was not set !", Outcome::ConfigRefused,
     false},
    // Sent, but no verdict came: the module may have stored it.
    {"NoAnswer", "COM7", false, "",
     "The module did not confirm the configuration: it may hold the new configuration. Read the "
     "module again.",
     Outcome::NoAnswer, false},
    {"Cancelled", "", false, "", "Cant find device in boot mode", Outcome::NoPort, false},
    {"NotFound", "Not Found", false, "", "Cant find device in boot mode", Outcome::NoPort, false},
};

// The module read as OpenCfg, then its Mode set to On in the tree's data.
const QString EditedOpenCfg = QStringLiteral("01000000"
                                             "01"
                                             "80"
                                             "5A00"
                                             "1234"
                                             "616263");

class WriteConfig : public testing::TestWithParam<WriteCase>
{
protected:
    Harness h;
};

TEST_P(WriteConfig, SendsTheWriteBoxAndReportsTheVerdict)
{
    const WriteCase &w = GetParam();
    h.read(TestInfoFile, OpenCfg);
    ASSERT_TRUE(h.configuration.setEditedConfiguration(HexToStr(EditedOpenCfg)));
    h.port.clearRecord();
    h.module.commands.clear();
    h.module.answers.remove(QStringLiteral("GETAPPCFG"));
    if (w.answers)
        h.module.answers.insert(QStringLiteral("SETAPPCFG"), QString::fromLatin1(w.answer));
    h.chooser.port = QString::fromLatin1(w.port);
    h.messages.pushAnswer(true); // the change list

    bool disabledDuringWrite = false;
    h.chooser.uses = 0;
    QObject::connect(&h.write, &ConfigWrite::changed, [&] {
        if (h.write.isRunning())
            disabledDuringWrite = true;
    });
    const FlowResult result = h.write.writeConfig();

    EXPECT_EQ(result.outcome, w.outcome);
    EXPECT_EQ(result.message, QString::fromLatin1(w.message));
    // The change list first, answered OK, then the verdict.
    EXPECT_EQ(h.messages.shown(),
              (QStringList{"These changes will be written to the module:\n\nMode: Off -> On",
                           QString::fromLatin1(w.message)}));
    EXPECT_TRUE(disabledDuringWrite);
    EXPECT_FALSE(h.write.isRunning());
    EXPECT_TRUE(h.configuration.isLoaded());
    EXPECT_FALSE(h.port.isOpen());
    if (IsUsablePortText(h.chooser.port)) {
        QList<QByteArray> expected{"GETSN\r", "SETAPPCFG " + EditedOpenCfg.toLatin1() + "\r"};
        if (w.readBack)
            expected << "GETAPPCFG\r";
        EXPECT_EQ(h.port.written(), expected);
        EXPECT_EQ(h.port.calls().mid(0, 8),
                  (QStringList{"setPortNumber 7", "setSettings 300, N, 8, 1", "setInputLen 0",
                               "setRThreshold 0", "setSThreshold 0", "setInBufferSize 8192",
                               "setOutBufferSize 8192", "open"}));
    } else {
        EXPECT_TRUE(h.port.written().isEmpty());
    }
    // The write leaves the model as it was.
    EXPECT_EQ(h.readout.answers().AppCfg, OpenCfg);
    EXPECT_EQ(h.predefined.configList().size(), 3);
    EXPECT_EQ(h.configuration.deviceInfo().Predefs.Items.last().Data, HexToStr(OpenCfg));
    // Only a write the module took leaves nothing unwritten.
    EXPECT_EQ(h.configuration.hasUnwrittenChanges(), !result.isDone());
}

INSTANTIATE_TEST_SUITE_P(Table, WriteConfig, testing::ValuesIn(WriteCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Unplugged before SETAPPCFG, nothing was written; unplugged after it, the
// module may hold the configuration.
TEST(WriteConfigFailures, PortErrorEmptyBoxAndUnpluggedModule)
{
    Harness h;
    h.port.setOpenFailure(SerialPortError::DeviceNotFound);
    EXPECT_EQ(h.write.writeConfig().outcome, Outcome::PortError);
    h.port.setOpenFailure(SerialPortError::NoError);
    // Nothing was read: the write box is empty.
    EXPECT_EQ(h.write.writeConfig().outcome, Outcome::EmptyConfiguration);
    h.read(TestInfoFile, OpenCfg);
    ASSERT_TRUE(h.configuration.setEditedConfiguration(HexToStr(EditedOpenCfg)));
    h.module.failOn = {QStringLiteral("GETSN")};
    h.messages.clear();
    h.messages.pushAnswer(true);
    EXPECT_EQ(h.write.writeConfig().outcome, Outcome::DeviceGone);
    EXPECT_EQ(h.messages.shown().last(), QStringLiteral("Error! Config was not set !"));
    EXPECT_FALSE(h.write.wasSent());
    h.module.failOn = {QStringLiteral("SETAPPCFG")};
    h.messages.clear();
    h.messages.pushAnswer(true);
    EXPECT_EQ(h.write.writeConfig().outcome, Outcome::DeviceGone);
    EXPECT_EQ(h.messages.shown().last(),
              QStringLiteral("The module did not confirm the configuration: it may hold the new "
                             "configuration. Read the module again."));
    EXPECT_TRUE(h.write.wasSent());
    // What it holds is not known: the change still counts as unwritten.
    EXPECT_TRUE(h.configuration.hasUnwrittenChanges());
    EXPECT_EQ(h.messages.asked().size(), 1);
    EXPECT_FALSE(h.port.isOpen());
    EXPECT_FALSE(h.write.isRunning());
}

TEST(WriteConfigFailures, StopRequestDuringTheWaitSkipsTheCommand)
{
    Harness h;
    h.read(TestInfoFile, OpenCfg);
    ASSERT_TRUE(h.configuration.setEditedConfiguration(HexToStr(EditedOpenCfg)));
    h.messages.clear();
    h.messages.pushAnswer(true);
    h.port.clearRecord();
    h.clock.onWait = [&](double) { h.guard.requestStop(); };
    EXPECT_EQ(h.write.writeConfig().outcome, Outcome::Stopped);
    EXPECT_TRUE(h.port.written().isEmpty());
    EXPECT_EQ(h.messages.shown(), h.messages.asked()); // the change list, nothing after it
    EXPECT_FALSE(h.port.isOpen());
    EXPECT_FALSE(h.write.isRunning());
}

// A stop that comes while the module confirms the configuration, or while
// it is read back, still leaves the program knowing what the module holds.
TEST(WriteConfigFailures, StopWhileTheModuleConfirmsKeepsWhatItHolds)
{
    // Stopping at SETAPPCFG tests that the module's OK is still taken in; stopping at GETAPPCFG
    // tests that the accepted configuration is not forgotten during the read-back.
    for (const char *stoppedAt : {"SETAPPCFG", "GETAPPCFG"}) {
        SCOPED_TRACE(stoppedAt);
        Harness h;
        ASSERT_TRUE(h.read(TestInfoFile, OpenCfg).isDone());
        ASSERT_TRUE(h.configuration.setEditedConfiguration(HexToStr(EditedOpenCfg)));
        ASSERT_TRUE(h.configuration.hasUnwrittenChanges());
        // Without the question the write goes straight to the port, and the stop can only come
        // from the responder below.
        h.write.setConfirmChanges(false);
        // Set after the readout, which needs the harness's own module to answer. From here on this
        // function alone plays the module for the write.
        h.port.setResponder([&](const QByteArray &w) -> QList<QByteArray> {
            if (!w.endsWith('\r'))
                return {};
            // The stop is requested as the command goes out, before its answer is returned, so the
            // flow has to finish an exchange it already knows is its last.
            if (w.startsWith(stoppedAt))
                h.guard.requestStop();
            // An answer is the echoed command, a line feed, the text and a prompt: "SETAPPCFG
            // ...\r" comes back as "SETAPPCFG ...\r\nOK\r\n> ".
            if (w.startsWith("SETAPPCFG"))
                return {w + "\nOK\r\n> "};
            if (w.startsWith("GETAPPCFG"))
                return {w + "\n" + EditedOpenCfg.toLatin1() + "\r\n> "};
            if (w.startsWith("GETSN"))
                return {w + "\n SN-0042\r\n> "};
            return {};
        });
        EXPECT_EQ(h.write.writeConfig().outcome, Outcome::Stopped);
        // The outcome Stopped alone does not tell whether the module was changed; wasSent() does.
        EXPECT_TRUE(h.write.wasSent());
        EXPECT_FALSE(h.configuration.hasUnwrittenChanges());
        // In both rounds the module's configuration must be the one sent. Otherwise the program
        // would go on listing Mode as unwritten although the module has it.
        EXPECT_EQ(h.configuration.moduleCfg(), HexToStr(EditedOpenCfg));
    }
}

} // namespace
} // namespace modcfg::test
