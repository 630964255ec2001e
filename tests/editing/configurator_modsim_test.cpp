// The configurator against the simulator over real pseudo-terminals: read a
// module, edit it in the tree, write it back, and the module's refusals.

#include "combinedportenumerator.h"
#include "configurator.h"
#include "functions.h"
#include "inmemoryoptiontree.h"
#include "portchooser.h"
#include "portlistmodel.h"
#include "qtprint.h"
#include "scriptedvalueeditors.h"
#include "systemserialport.h"
#include "wait.h"

#include "modsimprocess.h"
#include "recordingmessages.h"
#include "recordingstatusline.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace modcfg {
namespace {

// The port selection without its window: scans until the module shows up in
// the boot list (it may still be registering) and hands back txtSelPort.
class ScanningPortChooser : public PortChooser
{
public:
    explicit ScanningPortChooser(Messages &messages)
        : m_model(*m_enumerator, messages)
    {
    }
    // Each pass rescans before it looks at the selected text, so at least one scan runs and a port
    // that registers late is found by a later pass. After 15 s the loop gives up and returns
    // whatever text the model then holds, which leaves it to the caller to reject an unusable one.
    QString choosePort() override
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            m_model.UpdatePortList();
            if (IsUsableBoot(m_model.txtSelPort()) || timer.elapsed() > 15000)
                return m_model.txtSelPort();
            Wait(100);
        }
    }

private:
    // Tests the prefix only and respects case: "COM242" passes, while an empty text or "Not Found"
    // makes the search go on.
    static bool IsUsableBoot(const QString &text) { return text.startsWith(QLatin1String("COM")); }

    // Must stay declared before m_model. Members are initialised in declaration order, and
    // m_model's initialiser dereferences this pointer.
    std::unique_ptr<CombinedPortEnumerator> m_enumerator = CombinedPortEnumerator::makeDefault();
    PortListModel m_model;
};

// Returns the sample as hex text. Trimming removes a line end at the end of the file, which would
// break the exact comparison with the text boxes. An unreadable file gives an empty string, so the
// first test asserts that the sample is not empty before it compares.
QString SampleConfiguration()
{
    QFile file(QStringLiteral(MODCFG_DATA_DIR "/sample-module.cfg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).trimmed();
}

// The declaration order matters here: chooser and editors are built on messages, and the
// configurator on all the members between sim and itself. It is therefore constructed last and
// destroyed first.
class ConfiguratorModsim : public testing::Test
{
protected:
    ModsimProcess sim;
    SystemSerialPort port;
    RecordingMessages messages;
    RecordingStatusLine status;
    ScanningPortChooser chooser{messages};
    InMemoryOptionTree tree;
    ScriptedValueEditors editors{messages};
    Configurator configurator{port, chooser, messages, status, tree, editors};

    // Each test its own ports and serial number, so that no written
    // configuration of another test is found in the state folder.
    void startSim(int number, QStringList extra = {})
    {
        // One number claims two ports: startSim(241) takes COM241 and COM242 and the serial
        // EDIT241. Numbers of different tests must therefore lie at least two apart, as 241, 243,
        // 245 and 247 do.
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
        // The tree gets the new check state before checkToggled hears of the node, and the mouse
        // release ends the click. The tests expect the edited configuration to have changed once
        // this returns.
        const OptionTree::Node node = tree.find(key);
        ASSERT_NE(node, OptionTree::NoNode) << key.toStdString();
        tree.setChecked(node, !tree.isChecked(node));
        configurator.checkToggled(node);
        configurator.mouseReleased();
    }

    // The first value node of option that is not checked.
    QString uncheckedItem(const QString &option)
    {
        // Walks the direct children in sibling order and returns a key instead of a node, because
        // click looks its node up by key. If all of them are checked the result is empty.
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
    configurator.readInfo();
    ASSERT_TRUE(messages.shown().isEmpty()) << messages.shown().join('|').toStdString();

    // The box is expected to show SIM0001-0042, not the EDIT241 that startSim passed as --serial.
    EXPECT_EQ(configurator.txtSN(), QStringLiteral("SIM0001-0042"));
    EXPECT_EQ(configurator.txtPVer(), QStringLiteral("1.0"));
    EXPECT_EQ(configurator.txtPName(), QStringLiteral("Simulated module"));
    EXPECT_EQ(configurator.txtPDate(), QStringLiteral("2024-03-15"));
    EXPECT_EQ(configurator.txtVIN(), QStringLiteral("WSIM0000000000001"));
    EXPECT_EQ(configurator.txtFWName(), QStringLiteral("SIMAPP"));
    EXPECT_EQ(configurator.txtFWVer(), QStringLiteral("2.1.7"));
    EXPECT_EQ(configurator.txtHWVer(), QStringLiteral("HW 3"));
    EXPECT_TRUE(configurator.txtAppInfo().contains(
        QStringLiteral("Simulated module application\r\nVersion 2.1.7")));
    const QString sample = SampleConfiguration();
    ASSERT_FALSE(sample.isEmpty());
    EXPECT_EQ(configurator.txtAppConfig(), sample);
    EXPECT_EQ(configurator.txtCfgEdited(), sample);

    // The configuration just read comes last, after the four predefined ones, and is selected:
    // index 4 of five entries. A predefined one without a name is listed under its zero-based
    // number, here 00000003.
    EXPECT_EQ(configurator.configList(),
              (QStringList{"Truck standard", "City bus with LIN", "Trailer tracker",
                           "Unnamed configuration 00000003", "READED CONFIG"}));
    EXPECT_EQ(configurator.configListIndex(), 4);
    EXPECT_EQ(configurator.txtConfigInfo(),
              QStringLiteral("Heavy truck: CAN1 fixed at 500 kbit/s, security key locked"));
    // Although READED CONFIG is selected, the tree's root is the predefined configuration that
    // matches it, number 00000000. The info text above comes from the same match.
    const OptionTree::Node root = tree.find(QStringLiteral("CONFIGURATION00000000"));
    ASSERT_NE(root, OptionTree::NoNode);
    EXPECT_EQ(tree.text(root), QStringLiteral("Truck standard"));
    EXPECT_EQ(tree.childCount(root), 14); // Diagnostics is hidden
    EXPECT_EQ(tree.foreColour(tree.find(QStringLiteral("OPTION00000000"))),
              OptionTree::Colour::Red);
    EXPECT_FALSE(port.isOpen());

    // A list item (CAN1 termination) and a bit-field item (Wake-up sources).
    const QString before = configurator.txtCfgEdited();
    click(uncheckedItem(QStringLiteral("OPTION00000001")));
    const QString afterList = configurator.txtCfgEdited();
    EXPECT_NE(afterList, before);
    // The first value is flipped whatever its state, since any flip of a bit-field item has to
    // alter the text.
    click(QStringLiteral("OPTION00000005_VALUE00000000"));
    const QString afterBits = configurator.txtCfgEdited();
    EXPECT_NE(afterBits, afterList);
    // The box is the hex form of the bytes in the model, so an edit has to reach both.
    EXPECT_EQ(afterBits, StrToHex(configurator.deviceInfo().EditedCfg));

    configurator.writeConfig();
    EXPECT_EQ(messages.shown(), QStringList{"Config written successfully!"});
    // The success message alone would not show what was sent, so the simulator's own command log
    // is compared with the edited hex text.
    EXPECT_TRUE(sim.commands().contains(QStringLiteral("SETAPPCFG ") + afterBits))
        << sim.commands().join('|').toStdString();
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(configurator.isWindowEnabled());

    // The module kept it: a new readout shows it as read.
    messages.clear();
    configurator.readInfo();
    EXPECT_EQ(configurator.txtAppConfig(), afterBits);
}

TEST_F(ConfiguratorModsim, RefusedWriteIsReported)
{
    // The simulator still logs the command it refuses. The last check relies on that to tell a
    // refusal from a write that was never sent.
    startSim(243, {"--refuse-setappcfg"});
    configurator.readInfo();
    ASSERT_TRUE(messages.shown().isEmpty());
    configurator.writeConfig();
    EXPECT_EQ(messages.shown(), QStringList{"Error! Config was not set !"});
    EXPECT_TRUE(sim.commands().contains(QStringLiteral("SETAPPCFG ") + SampleConfiguration()));
}

TEST_F(ConfiguratorModsim, SilentModuleRefusesTheWrite)
{
    startSim(245, {"--silent"});
    const QByteArray configuration = HexToStr(SampleConfiguration());
    // Takes raw bytes, hence HexToStr above. The box then shows them as hex again, equal to the
    // sample text.
    configurator.setEditedConfiguration(configuration);
    // Nothing was read, so no predefined configuration matches for the tree.
    EXPECT_EQ(messages.shown(), QStringList{"Something wrong"});
    EXPECT_EQ(configurator.txtCfgEdited(), SampleConfiguration());
    // Without this the message from the tree would still be in the record, and the exact
    // comparison after the write would fail.
    messages.clear();
    configurator.writeConfig();
    EXPECT_EQ(messages.shown(), QStringList{"Error! Config was not set !"});
    // Shows that the command did reach the silent module, so the error stands for a missing answer
    // and not for a failed send.
    EXPECT_TRUE(sim.waitForCommand(5000).has_value());
    EXPECT_FALSE(port.isOpen());
}

TEST_F(ConfiguratorModsim, StopDuringASilentReadoutClosesThePort)
{
    startSim(247, {"--silent"});
    bool openWhenStopped = false;
    // Has to be queued before readInfo, which returns only when the readout is over. The timer
    // fires while that call is still waiting for the module.
    QTimer::singleShot(1500, &configurator, [&] {
        openWhenStopped = port.isOpen();
        configurator.requestStop();
    });
    QElapsedTimer timer;
    timer.start();
    configurator.readInfo();
    EXPECT_TRUE(openWhenStopped);
    // The limit is far above the 1.5 s of the timer because the search for the port counts too,
    // and an exchange already running may have to end first.
    EXPECT_LT(timer.elapsed(), 12000);
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_TRUE(configurator.isRdDevInfoEnabled());
}

} // namespace
} // namespace modcfg
