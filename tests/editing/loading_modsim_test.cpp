// Configuration loading against the simulator serving raw answers: the
// module's configuration answer is cleaned before its length is checked,
// and the option definitions document loses only the blanks, tabs and line
// breaks around it.

#include "flowguard.h"
#include "functions.h"
#include "inmemoryoptiontree.h"
#include "moduleconfiguration.h"
#include "porttable.h"
#include "predefinedconfigurations.h"
#include "qtprint.h"
#include "readout.h"
#include "scanningportchooser.h"
#include "systemserialport.h"

#include "modsimprocess.h"
#include "recordingmessages.h"
#include "recordingstatusline.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace modcfg {
namespace {

// Compared with the whole text of a shown message, so a change of wording in the loading has to be
// repeated here.
const QString WrongConfiguration = QStringLiteral("Module has wrong configuration");
const QString NoInfoFile = QStringLiteral("Module do not support info file feature");
// The bundled document's predefined configurations in list order. Index 3 is the last of them, and
// a module configuration that loads is appended behind it as index 4.
const QStringList Predefined = {"Truck standard", "City bus with LIN", "Trailer tracker",
                                "Unnamed configuration 00000003"};

// A file that can't be opened gives an empty array and no failure here, so the mistake shows up
// later in the caller's expectations. Trimming leaves the callers in charge of the white space
// around the text they send.
QByteArray ReadData(const char *name)
{
    QFile file(QStringLiteral(MODCFG_DATA_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// The bundled module's configuration, 36 bytes as upper-case hex.
QString Sample()
{
    return QString::fromLatin1(ReadData("sample-module.cfg"));
}

// The hex pairs of text joined by separator, each pair behind prefix.
QString Pairs(const QString &text, const QString &prefix, const QString &separator)
{
    // Text of odd length ends in a piece of one digit, because mid() returns what is left. For
    // example "0102" with prefix "0X" and a blank as separator becomes "0X01 0X02".
    QStringList pairs;
    for (qsizetype i = 0; i < text.size(); i += 2)
        pairs << prefix + text.mid(i, 2);
    return pairs.join(separator);
}

// Members are constructed in the order they are declared, and the later ones take references to
// the earlier ones: the port needs the table, the readout needs nearly all the rest. Keep that
// order when adding a member. The simulator comes first and is therefore destroyed last, after the
// port and the flows that talk to it.
class Loading : public testing::Test
{
protected:
    ModsimProcess sim;
    PortTable table;
    SystemSerialPort port{table};
    RecordingMessages messages;
    RecordingStatusLine status;
    ScanningPortChooser chooser{table, messages};
    InMemoryOptionTree tree;
    FlowGuard guard;
    ModuleConfiguration configuration{tree, messages, guard};
    PredefinedConfigurations predefined{configuration, guard};
    Readout readout{port, chooser, messages, status, configuration, guard};

    // A module in its boot loader with ports and serial of its own, read.
    void readModule(QStringList faults)
    {
        // Shared by all tests of one process. It advances by two because each module takes two
        // ports: the first call uses COM251 and COM252 with serial LOAD251, the second COM253 and
        // COM254 with LOAD253.
        static int next = 251;
        const int number = next;
        next += 2;
        QStringList arguments = {"--mode",      "boot",
                                 "--app-port",  QStringLiteral("COM%1").arg(number),
                                 "--boot-port", QStringLiteral("COM%1").arg(number + 1),
                                 "--serial",    QStringLiteral("LOAD%1").arg(number)};
        // A failed start leaves this helper only, which has to return void for ASSERT_TRUE to
        // compile. The calling test runs on and fails at its own expectations.
        ASSERT_TRUE(sim.start(arguments + faults)) << sim.errorText().toStdString();
        // The result is dropped on purpose of the cases: some expect a refused load, and they
        // judge it by the messages and the state left behind.
        readout.readInfo();
    }
};

// ---- the configuration answer ------------------------------------------------------

struct ConfigCase
{
    // Also becomes part of the test's name, so it must be unique in the table and made of letters
    // and digits.
    const char *label;
    // A plain function pointer, which a lambda without captures converts to. The table is built
    // before main() runs, while the sample file is read only once the test calls this.
    QString (*answer)(const QString &sample); // what GETAPPCFG sends, blanks around it aside
    bool fits;                                // the right length once cleaned
};

void PrintTo(const ConfigCase &c, std::ostream *os)
{
    *os << c.label;
}

// Loading already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class ConfigAnswer : public Loading, public testing::WithParamInterface<ConfigCase>
{
};

TEST_P(ConfigAnswer, IsCleanedThenMustHaveTheConfigurationsLength)
{
    const ConfigCase &c = GetParam();
    // The blanks around the answer are given to the simulator as backslash escapes, two characters
    // each, while the tab and line break inside the first case's answer are the real characters.
    const QString answer = c.answer(Sample());
    // Blanks, tabs and line breaks around an answer are not part of it.
    readModule({"--raw-config", QStringLiteral(" \\t") + answer + QStringLiteral("\\r\\n ")});
    // The answer keeps its inner blanks, prefixes and letter case here. The cleaned form appears
    // only in the edited configuration below.
    EXPECT_EQ(readout.answers().AppCfg, answer); // shown as read

    if (c.fits) {
        EXPECT_EQ(messages.shown(), QStringList());
        EXPECT_EQ(predefined.configList(), Predefined + QStringList{"READED CONFIG"});
        EXPECT_EQ(predefined.configListIndex(), 4);
        // Whatever the spelling of the answer, the edited text is upper-case hex without blanks or
        // prefixes, the same as the sample.
        EXPECT_EQ(configuration.txtCfgEdited(), Sample());
        EXPECT_EQ(predefined.txtConfigInfo(),
                  QStringLiteral("Heavy truck: CAN1 fixed at 500 kbit/s, security key locked"));
    } else {
        // The load goes on with the last predefined configuration.
        EXPECT_EQ(messages.shown(), QStringList{WrongConfiguration});
        EXPECT_EQ(predefined.configList(), Predefined);
        EXPECT_EQ(predefined.configListIndex(), 3);
        // Must stop the test on a mismatch, since Items[3] is read next.
        ASSERT_EQ(configuration.deviceInfo().Predefs.Items.size(), 4);
        EXPECT_EQ(configuration.txtCfgEdited(),
                  StrToHex(configuration.deviceInfo().Predefs.Items[3].Data));
    }
    EXPECT_FALSE(port.isOpen());
}

// The sample has 72 digits. One digit less gives 71 and one byte more 74, and neither fits. The
// "G" replaces a digit, so the text is still 72 characters long but has only 71 hex digits. The
// prefix in the middle stands after digit 11, between the two digits of a pair, and is still
// dropped, which leaves 72.
const ConfigCase ConfigCases[] = {
    {"blanksLowerCaseAndPrefix",
     [](const QString &s) {
         // The first ten bytes go in lower case behind a single prefix, the other 26 in upper case
         // two blanks apart, with a tab and a line break between the halves.
         return QStringLiteral("0x") + Pairs(s.left(20).toLower(), {}, QStringLiteral(" ")) +
                QStringLiteral("\t\r\n") + Pairs(s.mid(20), {}, QStringLiteral("  "));
     },
     true},
    {"prefixOnEveryPair",
     [](const QString &s) { return Pairs(s, QStringLiteral("0X"), QStringLiteral(" ")); }, true},
    {"oneDigitShort", [](const QString &s) { return s.chopped(1); }, false},
    {"oneByteLong", [](const QString &s) { return s + QStringLiteral("00"); }, false},
    {"prefixInTheMiddle",
     [](const QString &s) { return s.left(11) + QStringLiteral("0x") + s.mid(11); }, true},
    {"notHex", [](const QString &s) { return s.left(10) + u'G' + s.mid(11); }, false},
    {"empty", [](const QString &) { return QString(); }, false},
};
INSTANTIATE_TEST_SUITE_P(Table, ConfigAnswer, testing::ValuesIn(ConfigCases),
                         [](const auto &info) { return std::string(info.param.label); });

// ---- the option definitions document -----------------------------------------------

TEST_F(Loading, DocumentLosesOnlyBlanksTabsAndLineBreaksAroundIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("raw.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\r\n\t  " + ReadData("sample-module.xml") + "\r\n\r\n \t");
    // Closing writes out the buffered bytes before the simulator, another process, opens the file.
    file.close();

    readModule({"--raw-info", path});
    EXPECT_EQ(messages.shown(), QStringList());
    // Four predefined configurations and the one read from the module.
    EXPECT_EQ(predefined.configList().size(), 5);
    EXPECT_EQ(configuration.txtCfgEdited(), Sample());
}

TEST_F(Loading, NoBreakSpaceBeforeTheDocumentIsPartOfIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("raw.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A single byte A0, the no-break space of Latin-1. QString::trimmed() counts that character as
    // white space, so trimming the document with it would not keep this byte as the test demands.
    file.write("\xa0" + ReadData("sample-module.xml"));
    file.close();

    readModule({"--raw-info", path});
    // The parser's reason first, with its place, then the loading's verdict.
    ASSERT_EQ(messages.shown().size(), 2) << messages.shown().join('|').toStdString();
    EXPECT_TRUE(messages.shown().at(0).contains(QLatin1String("line 1")))
        << messages.shown().at(0).toStdString();
    // The document was refused as a whole, so no predefined configuration is offered and the list
    // is disabled.
    EXPECT_EQ(messages.shown().at(1), NoInfoFile);
    EXPECT_TRUE(predefined.configList().isEmpty());
    EXPECT_FALSE(predefined.isConfigListEnabled());
}

TEST_F(Loading, LabelFromAnInternalEntityOfAHundredCharacters)
{
    const QString label = QStringLiteral("On: the bus is terminated with 120 ohms inside the "
                                         "module, for a module at either end of the CAN bus");
    ASSERT_EQ(label.size(), 100);
    QByteArray document = ReadData("sample-module.xml");
    const QByteArray declaration = "<?xml version=\"1.0\"?>";
    ASSERT_TRUE(document.startsWith(declaration));
    // The document type has to stand after the XML declaration and before the root element, hence
    // the insertion right behind the declaration.
    document.insert(declaration.size(),
                    "<!DOCTYPE CFG [<!ENTITY on \"" + label.toLatin1() + "\">]>");
    const QByteArray termination = "<L V=\"1\">On</L>"; // CAN1 termination comes first
    const qsizetype at = document.indexOf(termination);
    // indexOf() gives -1 when the text is not found, and replacing at -1 would leave the document
    // without its entity reference.
    ASSERT_GE(at, 0);
    document.replace(at, termination.size(), "<L V=\"1\">&on;</L>");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("entity.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(document);
    file.close();

    readModule({"--raw-info", path});
    EXPECT_EQ(messages.shown(), QStringList());
    const OptionTree::Node item = tree.find(QStringLiteral("OPTION00000001_VALUE00000001"));
    ASSERT_NE(item, OptionTree::NoNode);
    // The full label has to arrive: the reference is expanded and none of the 100 characters is
    // cut off.
    EXPECT_EQ(tree.text(item), label);
}

} // namespace
} // namespace modcfg
