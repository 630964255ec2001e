// The editing flows against the simulator over real pseudo-terminals: read a
// module, edit it in the tree, write it back, and the module's refusals.

#include "combinedportenumerator.h"
#include "configwrite.h"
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
    ModuleConfiguration configuration{tree, messages, guard};
    PredefinedConfigurations predefined{configuration, guard};
    Readout readout{port, chooser, messages, status, configuration, guard};
    OptionTreeEditor treeEditor{configuration, editors, status, guard};
    ConfigWrite write{port, chooser, messages, status, configuration, guard};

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

    EXPECT_EQ(write.writeConfig().outcome, Outcome::Done);
    EXPECT_EQ(messages.shown(), QStringList{"Config written successfully!"});
    EXPECT_TRUE(sim.commands().contains(QStringLiteral("SETAPPCFG ") + afterBits))
        << sim.commands().join('|').toStdString();
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(write.isRunning());

    // The module kept it: a new readout shows it as read.
    messages.clear();
    readout.readInfo();
    EXPECT_EQ(readout.answers().AppCfg, afterBits);
}

TEST_F(ConfiguratorModsim, RefusedWriteIsReported)
{
    startSim(243, {"--refuse-setappcfg"});
    readout.readInfo();
    ASSERT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(write.writeConfig().outcome, Outcome::ConfigRefused);
    EXPECT_EQ(messages.shown(), QStringList{"Error! Config was not set !"});
    EXPECT_TRUE(sim.commands().contains(QStringLiteral("SETAPPCFG ") + SampleConfiguration()));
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
    EXPECT_EQ(write.writeConfig().outcome, Outcome::NoAnswer);
    EXPECT_EQ(messages.shown(), QStringList{"Error! Config was not set !"});
    EXPECT_TRUE(sim.waitForCommand(5000).has_value());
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
