// The editing flows against the simulator over real pseudo-terminals: read a
// module, edit it in the tree, write it back, and the module's refusals.

#include "combinedportenumerator.h"
#include "configurationfile.h"
#include "configwrite.h"
#include "editingflows.h"
#include "flowguard.h"
#include "functions.h"
#include "inmemoryoptiontree.h"
#include "moduleconfiguration.h"
#include "optiontreeeditor.h"
#include "portchooser.h"
#include "portlistmodel.h"
#include "porttable.h"
#include "predefinedconfigurations.h"
#include "qtprint.h"
#include "readout.h"
#include "scanningportchooser.h"
#include "scriptedvalueeditors.h"
#include "systemserialport.h"
#include "wait.h"

#include "modsimprocess.h"
#include "recordingmessages.h"
#include "recordingstatusline.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace modcfg {
namespace {

QString SampleConfiguration()
{
    QFile file(QStringLiteral(MODCFG_DATA_DIR "/sample-module.cfg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).trimmed();
}

// The arguments of another simulated module in boot mode on ports number and
// number + 1.
QStringList OtherModule(int number)
{
    return {"--mode",      "boot",
            "--app-port",  QStringLiteral("COM%1").arg(number),
            "--boot-port", QStringLiteral("COM%1").arg(number + 1),
            "--serial",    QStringLiteral("EDIT%1").arg(number),
            "--sn",        QStringLiteral("OTHER-%1").arg(number)};
}

class ConfiguratorModsim : public testing::Test
{
protected:
    ModsimProcess sim;
    PortTable table;
    SystemSerialPort port{table};
    RecordingMessages messages;
    RecordingStatusLine status;
    ScanningPortChooser chooser{table, messages};
    InMemoryOptionTree tree;
    ScriptedValueEditors editors{messages};
    FlowGuard guard;
    EditingFlows flows{port, chooser, messages, status, tree, editors, guard};
    ModuleConfiguration &configuration = flows.configuration;
    PredefinedConfigurations &predefined = flows.predefined;
    Readout &readout = flows.readout;
    OptionTreeEditor &treeEditor = flows.treeEditor;
    ConfigWrite &write = flows.write;
    ConfigurationFile &files = flows.file;

    // Each test its own ports and serial number, so that no written
    // configuration of another test is found in the state folder.
    void startSim(int number, QStringList extra = {})
    {
        QStringList arguments = {"--mode",      "boot",
                                 "--app-port",  QStringLiteral("COM%1").arg(number),
                                 "--boot-port", QStringLiteral("COM%1").arg(number + 1),
                                 "--serial",    QStringLiteral("EDIT%1").arg(number)};
        arguments += extra;
        ASSERT_TRUE(sim.start(arguments)) << sim.errorText().toStdString();
    }

    // Flips the check box of the node with key, as a click on it does.
    void click(const QString &key)
    {
        const OptionTree::Node node = tree.find(key);
        ASSERT_NE(node, OptionTree::NoNode) << key.toStdString();
        tree.setChecked(node, !tree.isChecked(node));
        treeEditor.checkToggled(node);
        treeEditor.mouseReleased();
    }

    // The first value node of option that is not checked.
    QString uncheckedItem(const QString &option)
    {
        for (OptionTree::Node n = tree.firstChild(tree.find(option)); n != OptionTree::NoNode;
             n = tree.nextSibling(n)) {
            if (!tree.isChecked(n))
                return tree.key(n);
        }
        return {};
    }
};

TEST_F(ConfiguratorModsim, ReadEditAndWriteBack)
{
    startSim(241);
    EXPECT_EQ(readout.readInfo().outcome, Outcome::Done);
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.shown().join('|').toStdString();

    EXPECT_EQ(readout.answers().SN, QStringLiteral("SIM0001-0042"));
    EXPECT_EQ(readout.answers().Ver, QStringLiteral("1.0"));
    EXPECT_EQ(readout.answers().Name, QStringLiteral("Simulated module"));
    EXPECT_EQ(readout.answers().PDate, QStringLiteral("2024-03-15"));
    EXPECT_EQ(readout.answers().VIN, QStringLiteral("WSIM0000000000001"));
    EXPECT_EQ(readout.answers().AppName, QStringLiteral("SIMAPP"));
    EXPECT_EQ(readout.answers().AppVer, QStringLiteral("2.1.7"));
    EXPECT_EQ(readout.answers().HWVer, QStringLiteral("HW 3"));
    EXPECT_TRUE(readout.answers().AppInfo.contains(
        QStringLiteral("Simulated module application\r\nVersion 2.1.7")));
    const QString sample = SampleConfiguration();
    ASSERT_FALSE(sample.isEmpty());
    EXPECT_EQ(readout.answers().AppCfg, sample);
    EXPECT_EQ(configuration.txtCfgEdited(), sample);

    EXPECT_EQ(predefined.configList(),
              (QStringList{"Truck standard", "City bus with LIN", "Trailer tracker",
                           "Unnamed configuration 00000003", "READED CONFIG"}));
    EXPECT_EQ(predefined.configListIndex(), 4);
    EXPECT_EQ(predefined.txtConfigInfo(),
              QStringLiteral("Heavy truck: CAN1 fixed at 500 kbit/s, security key locked"));
    const OptionTree::Node root = tree.find(QStringLiteral("CONFIGURATION00000000"));
    ASSERT_NE(root, OptionTree::NoNode);
    EXPECT_EQ(tree.text(root), QStringLiteral("Truck standard"));
    EXPECT_EQ(tree.childCount(root), 14); // Diagnostics is hidden
    EXPECT_EQ(tree.foreColour(tree.find(QStringLiteral("OPTION00000000"))),
              OptionTree::Colour::Red);
    EXPECT_FALSE(port.isOpen());

    // A list item (CAN1 termination) and a bit-field item (Wake-up sources).
    const QString before = configuration.txtCfgEdited();
    click(uncheckedItem(QStringLiteral("OPTION00000001")));
    const QString afterList = configuration.txtCfgEdited();
    EXPECT_NE(afterList, before);
    click(QStringLiteral("OPTION00000005_VALUE00000000"));
    const QString afterBits = configuration.txtCfgEdited();
    EXPECT_NE(afterBits, afterList);
    EXPECT_EQ(afterBits, StrToHex(configuration.deviceInfo().EditedCfg));

    messages.pushAnswer(true); // the change list
    EXPECT_EQ(write.writeConfig().outcome, Outcome::Done);
    ASSERT_EQ(messages.asked().size(), 1); // the change list
    EXPECT_EQ(messages.shown().last(), QStringLiteral("Config written and verified"));
    const QStringList commands = sim.commands();
    EXPECT_EQ(commands.mid(commands.size() - 3),
              (QStringList{"GETSN", QStringLiteral("SETAPPCFG ") + afterBits, "GETAPPCFG"}));
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(write.isRunning());

    // The module kept it: a new readout shows it as read.
    messages.clear();
    readout.readInfo();
    EXPECT_EQ(readout.answers().AppCfg, afterBits);
}

// A long echo that a USB line delivers in packets, each read returning with
// the first: the write is taken, not "No answer".
TEST_F(ConfiguratorModsim, EchoInThreePiecesIsAWrite)
{
    startSim(257, {"--pieces", "3", "--spread", "20"});
    ASSERT_EQ(readout.readInfo().outcome, Outcome::Done);
    click(uncheckedItem(QStringLiteral("OPTION00000001")));
    const QString edited = configuration.txtCfgEdited();
    messages.pushAnswer(true); // the change list
    EXPECT_EQ(write.writeConfig().outcome, Outcome::Done);
    EXPECT_EQ(messages.shown().last(), QStringLiteral("Config written and verified"));
    EXPECT_TRUE(sim.commands().contains(QStringLiteral("SETAPPCFG ") + edited));
    EXPECT_FALSE(configuration.hasUnwrittenChanges());
}

TEST_F(ConfiguratorModsim, RefusedWriteIsReported)
{
    startSim(243, {"--refuse-setappcfg"});
    readout.readInfo();
    ASSERT_TRUE(messages.shown().isEmpty());
    click(uncheckedItem(QStringLiteral("OPTION00000001")));
    const QString edited = configuration.txtCfgEdited();
    messages.pushAnswer(true); // the change list
    EXPECT_EQ(write.writeConfig().outcome, Outcome::ConfigRefused);
    EXPECT_EQ(messages.shown().last(), QStringLiteral("Error! Config was not set !"));
    EXPECT_TRUE(sim.commands().contains(QStringLiteral("SETAPPCFG ") + edited));
    // The module refused: the change is still unwritten.
    EXPECT_TRUE(configuration.hasUnwrittenChanges());
}

// A module that says OK but keeps something else: the read-back tells.
TEST_F(ConfiguratorModsim, ModuleThatStoresSomethingElseFailsTheVerification)
{
    startSim(249, {"--store-wrong-byte", "30"});
    ASSERT_EQ(readout.readInfo().outcome, Outcome::Done);
    click(uncheckedItem(QStringLiteral("OPTION00000001")));
    messages.pushAnswer(true); // the change list
    const FlowResult result = write.writeConfig();
    EXPECT_EQ(result.outcome, Outcome::VerifyFailed);
    // Byte 30 is the "T" of the module name TRUCK-TCU-07.
    EXPECT_EQ(result.detail, QStringLiteral("byte 30: sent 54, read back AB"));
    EXPECT_EQ(messages.shown().last(),
              QStringLiteral("Config written, but the module holds something else: ") +
                  result.detail);
    EXPECT_EQ(sim.commands().last(), QStringLiteral("GETAPPCFG"));
    // The tree marks what the module holds now: its name, not the edit.
    const OptionTree::Node name = tree.find(QStringLiteral("OPTION0000000E"));
    EXPECT_TRUE(tree.isItalic(name));
    EXPECT_TRUE(tree.toolTip(name).startsWith(QStringLiteral("The module holds: TRUCK-\xAB")))
        << tree.toolTip(name).toStdString();
    EXPECT_FALSE(tree.isItalic(tree.find(QStringLiteral("OPTION00000001"))));
    EXPECT_FALSE(port.isOpen());
}

// A configuration saved from one module goes to another of the same kind
// (there it is written and verified) and is refused by a module whose
// definitions have another length.
TEST_F(ConfiguratorModsim, SavedConfigurationRestoresOnAnotherModuleOfTheSameKind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tcu.json"));
    startSim(251);
    ASSERT_EQ(readout.readInfo().outcome, Outcome::Done);
    click(uncheckedItem(QStringLiteral("OPTION00000001")));
    click(QStringLiteral("OPTION00000005_VALUE00000000"));
    const QString saved = configuration.txtCfgEdited();
    ASSERT_NE(saved, SampleConfiguration());
    ASSERT_EQ(files.save(path).outcome, Outcome::Done);
    sim.stop();

    // The other module holds "City bus with LIN".
    const QString cityBus =
        QStringLiteral("0200011031120F095802E02E025001000000000000000000434954594255532D54435532");
    {
        ModsimProcess other;
        ASSERT_TRUE(other.start(OtherModule(253) + QStringList{"--config", cityBus}))
            << other.errorText().toStdString();
        messages.clear();
        messages.pushAnswer(true);
        ASSERT_EQ(readout.readInfo().outcome, Outcome::Done); // the edits are let go (OK)
        EXPECT_EQ(messages.asked().size(), 1);
        EXPECT_EQ(readout.answers().SN, QStringLiteral("OTHER-253"));
        // Its security key, locked under "Truck standard", is not that
        // configuration's preset: asked, and taken on OK.
        messages.clear();
        messages.pushAnswer(true);
        EXPECT_EQ(files.open(path).outcome, Outcome::Done);
        ASSERT_EQ(messages.asked().size(), 1);
        EXPECT_TRUE(messages.asked().first().contains(
            QStringLiteral("Security key: locked by the predefined configuration Truck standard")))
            << messages.asked().first().toStdString();
        EXPECT_EQ(configuration.txtCfgEdited(), saved);
        messages.pushAnswer(true); // the change list
        EXPECT_EQ(write.writeConfig().outcome, Outcome::Done);
        EXPECT_EQ(messages.shown().last(), QStringLiteral("Config written and verified"));
        EXPECT_TRUE(other.commands().contains(QStringLiteral("SETAPPCFG ") + saved));
        ASSERT_EQ(readout.readInfo().outcome, Outcome::Done);
        EXPECT_EQ(readout.answers().AppCfg, saved);
    }

    // A module of another kind: one byte longer.
    QFile sample(QStringLiteral(MODCFG_DATA_DIR "/sample-module.xml"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    QString longer = QString::fromLatin1(sample.readAll());
    longer.replace(QStringLiteral("<OPTS L=\"24\">"), QStringLiteral("<OPTS L=\"25\">"));
    longer.replace(QRegularExpression(QStringLiteral("</C>")), QStringLiteral(" 00</C>"));
    const QString longerPath = dir.filePath(QStringLiteral("longer.xml"));
    QFile longerFile(longerPath);
    ASSERT_TRUE(longerFile.open(QIODevice::WriteOnly));
    longerFile.write(longer.toLatin1());
    longerFile.close();
    ModsimProcess third;
    ASSERT_TRUE(third.start(OtherModule(255) + QStringList{"--info", longerPath, "--config",
                                                           SampleConfiguration() + "00"}))
        << third.errorText().toStdString();
    ASSERT_EQ(readout.readInfo().outcome, Outcome::Done);
    messages.clear();
    const FlowResult refused = files.open(path);
    EXPECT_EQ(refused.outcome, Outcome::FileRefused);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("has 36 bytes; this module's has 37")))
        << refused.message.toStdString();
    EXPECT_EQ(messages.shown(), QStringList{refused.message});
    EXPECT_EQ(configuration.txtCfgEdited(), SampleConfiguration() + "00");
}

TEST_F(ConfiguratorModsim, SilentModuleRefusesTheWrite)
{
    startSim(245, {"--silent"});
    const QByteArray configuration = HexToStr(SampleConfiguration());
    (void)this->configuration.setEditedConfiguration(configuration);
    // Nothing was read, so no predefined configuration matches for the tree.
    EXPECT_EQ(messages.shown(), QStringList{"Something wrong"});
    EXPECT_EQ(this->configuration.txtCfgEdited(), SampleConfiguration());
    messages.clear();
    // Nor does any identifier belong to a predefined configuration: the write
    // is told to go on all the same, to reach the module.
    write.setWriteUnknownIdentifier(true);
    messages.pushAnswer(true); // the change list
    EXPECT_EQ(write.writeConfig().outcome, Outcome::NoAnswer);
    // Nothing was read, so every option is listed as a change; the module
    // does not even tell its serial number, and nothing is sent after that.
    EXPECT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.shown().last(), QStringLiteral("Error! Config was not set !"));
    EXPECT_EQ(sim.waitForCommand(5000), QStringLiteral("GETSN"));
    EXPECT_EQ(sim.waitForCommand(1000), std::nullopt);
    EXPECT_FALSE(port.isOpen());
}

TEST_F(ConfiguratorModsim, StopDuringASilentReadoutClosesThePort)
{
    startSim(247, {"--silent"});
    bool openWhenStopped = false;
    QTimer::singleShot(1500, &guard, [&] {
        openWhenStopped = port.isOpen();
        guard.requestStop();
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(readout.readInfo().outcome, Outcome::Stopped);
    EXPECT_TRUE(openWhenStopped);
    EXPECT_LT(timer.elapsed(), 12000);
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_FALSE(guard.isBusy());
}

// Option definitions documents of some megabytes (the sample module with a
// long comment in it), sent by the module without a pause or cut into
// pieces: the readout receives them whole and loads them.
struct LongDocumentCase
{
    const char *name;
    int number; // the simulator's ports
    qsizetype bytes;
    QStringList faults;
};

const LongDocumentCase LongDocumentCases[] = {
    {"FourMiB", 251, 4 * 1024 * 1024, {}},
    {"441KB", 253, 441 * 1024, {}},
    // Every answer in four pieces: the echo still comes within the first two
    // reads, the document's last piece in the fourth.
    {"100KBInFourPieces", 255, 100 * 1024, {"--pieces", "4", "--spread", "600"}},
};

void PrintTo(const LongDocumentCase &c, std::ostream *os)
{
    *os << c.name;
}

class LongDocument : public ConfiguratorModsim, public testing::WithParamInterface<LongDocumentCase>
{
};

TEST_P(LongDocument, IsReadWholeAndLoaded)
{
    QFile sample(QStringLiteral(MODCFG_DATA_DIR "/sample-module.xml"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    QByteArray document = sample.readAll().trimmed();
    const qsizetype header = document.indexOf('\n') + 1;
    const qsizetype padding = GetParam().bytes - document.size() - 10;
    QByteArray comment = "<!-- ";
    for (qsizetype i = 0; comment.size() < padding; ++i)
        comment += (i % 64 == 63) ? '\n' : char('a' + i % 26);
    document.insert(header, comment + " -->\n");
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("long.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(document);
    file.close();

    startSim(GetParam().number,
             QStringList{"--info", file.fileName(), "--config", SampleConfiguration()} +
                 GetParam().faults);
    EXPECT_EQ(readout.readInfo().outcome, Outcome::Done);
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.shown().join('|').toStdString();
    EXPECT_EQ(readout.answers().InfoFile.size(), document.size());
    EXPECT_TRUE(readout.answers().InfoFile == QString::fromLatin1(document));
    EXPECT_TRUE(configuration.isLoaded());
    EXPECT_EQ(predefined.configList().size(), 5);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LongDocument, testing::ValuesIn(LongDocumentCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace modcfg
