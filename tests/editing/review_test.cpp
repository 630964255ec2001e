// Changes seen before they are written, verified writes, configurations as
// files and finding options, on a played module.

#include "configurationfile.h"
#include "fileaccess.h"
#include "functions.h"
#include "harness.h"
#include "optiondefinitions.h"
#include "optionfilter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace modcfg::test {
namespace {

// An 11-byte configuration: identifier (bytes 0-3), Mode (INT list in the
// low half of byte 4; its high half belongs to no option), Flags (bit field,
// byte 5), Delay (INT leaf, bytes 6-7), Name (STR leaf, bytes 8-10).
// "Locked" locks Mode and Flags and hides Name.
const QString ReviewInfoFile = QStringLiteral(R"(<?xml version="1.0"?>
<CFG>
 <OPTS L="0B">
  <O N="Mode" S="20" L="4" T="INT">
   <L V="0">Off</L>
   <L V="1">On</L>
   <L V="2">Auto</L>
  </O>
  <O N="Flags" S="28" L="8" T="BITFIELD">
   <L V="01" M="01" SV="01" SM="01" RV="00" RM="01">Low</L>
   <L V="80" M="80">High</L>
  </O>
  <O N="Delay" S="30" L="10" T="INT" m="1E" M="E10" U=" s"/>
  <O N="Name" S="40" L="18" T="STR"/>
 </OPTS>
 <PDF>
  <C N="Open" I="00000001" V="F" D="0" H="Nothing locked">01000000 01 80 3C00 414243</C>
  <C N="Locked" I="00000002" V="7" D="3">02000000 02 81 3C00 585858</C>
 </PDF>
</CFG>
)");

// The module as it reads: "Open", Mode Off, Flags High, Delay 5A, Name abc.
const QString ModuleCfg = QStringLiteral("01000000"
                                         "00"
                                         "80"
                                         "5A00"
                                         "616263");

// An option's key holds its place in the document, counted from 0 and written with eight digits:
// Mode is first, Delay third. The key of a list item adds "_VALUE" and eight digits of its own.
const QString ModeKey = QStringLiteral("OPTION00000000");
const QString DelayKey = QStringLiteral("OPTION00000002");

// ------------------------------------------------------------ the change list

// An 11-byte configuration whose bytes 4-5 belong to an option of a type the
// codec does not know and bytes 6-10 to an INT of 40 bits.
const QString BytesInfoFile = QStringLiteral(R"(<?xml version="1.0"?>
<CFG>
 <OPTS L="0B">
  <O N="Ratio" S="20" L="10" T="FLOAT"/>
  <O N="Big" S="30" L="28" T="INT"/>
 </OPTS>
 <PDF>
  <C N="Only" I="00000001" V="3" D="0">01000000 0000 0000000000</C>
 </PDF>
</CFG>
)");

struct ChangeCase
{
    const char *name;
    const char *module; // empty: the module's configuration is not known
    const char *edited;
    QStringList changes;
    const QString *document = &ReviewInfoFile;
};

const ChangeCase ChangeCases[] = {
    {"Same", "0100000000805A00616263", "0100000000805A00616263", {}},
    {"ListOption", "0100000000805A00616263", "0100000001805A00616263", {"Mode: Off -> On"}},
    {"LeafAndString",
     "0100000000805A00616263",
     "0100000000803C00787978",
     {"Delay: 0000005A s (90) -> 0000003C s (60)", "Name: abc -> xyx"}},
    // A typed CR or NUL would break the line or hide in it.
    {"ControlCharactersWrittenOut",
     "0100000000805A00616263",
     "0100000000805A00610D00",
     {"Name: abc -> a\\r\\x00"}},
    {"BitsOfNoOption",
     "0100000000805A00616263",
     "0100000010805A00616263",
     {"byte 4 (no option): 00 -> 10"}},
    {"BitsOfAnOptionOfUnknownType",
     "0100000000000000000000",
     "0100000012340000000000",
     {"bytes 4-5 (Ratio): 0000 -> 1234"},
     &BytesInfoFile},
    {"BitsBeyond32OfAnInt",
     "0100000000000000000000",
     "0100000000000100000001",
     {"Big: 00000000 (0) -> 00000001 (1)", "byte 10 (Big): 00 -> 01"},
     &BytesInfoFile},
    {"AnotherPredefinedHidesName",
     "0100000000805A00616263",
     "0200000002813C00585858",
     {"Configuration identifier: 00000001 -> 00000002", "Mode: Off -> Auto", "Flags: 80 -> 81",
      "Delay: 0000005A s (90) -> 0000003C s (60)", "Name (hidden): abc -> XXX"}},
    {"ModuleUnknown",
     "",
     "0100000001805A00616263",
     {"Configuration identifier: ? -> 00000001", "Mode: ? -> On", "Flags: ? -> 80",
      "Delay: ? -> 0000005A s (90)", "Name: ? -> abc"}},
};

void PrintTo(const ChangeCase &c, std::ostream *os)
{
    *os << c.name;
}

class ChangeList : public testing::TestWithParam<ChangeCase>
{
};

TEST_P(ChangeList, NamesEveryChangeInTheTreesTexts)
{
    const ChangeCase &c = GetParam();
    DeviceInfo info;
    info.InfoFile = *c.document;
    ASSERT_TRUE(ParseOptionDefinitions(info));
    QStringList texts;
    for (const ConfigurationChange &change :
         ConfigurationChanges(info, HexToStr(QString::fromLatin1(c.module)),
                              HexToStr(QString::fromLatin1(c.edited))))
        texts << change.text();
    EXPECT_EQ(texts, c.changes);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangeList, testing::ValuesIn(ChangeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------ marks, questions, reverts

class Review : public testing::Test
{
protected:
    // Each test starts from a module that has been read and has no edits. The readout's own
    // messages, commands and port calls are cleared, so a test sees only what it causes itself.
    // The chooser's use count is not reset and already stands at 1. If the readout fails,
    // googletest skips the test body.
    void SetUp() override
    {
        ASSERT_EQ(h.read(ReviewInfoFile, ModuleCfg).outcome, Outcome::Done);
        h.messages.clear();
        h.module.commands.clear();
        h.port.clearRecord();
    }

    // Toggles the check box of the node with key, as a click does.
    void click(const QString &key)
    {
        const OptionTree::Node node = h.tree.find(key);
        ASSERT_NE(node, OptionTree::NoNode) << key.toStdString();
        // The order is that of a real click: the box changes, the toggle is reported, then the
        // button is released.
        h.tree.setChecked(node, !h.tree.isChecked(node));
        h.treeEditor.checkToggled(node);
        h.treeEditor.mouseReleased();
    }
    // Mode: On, through its check box.
    void modeOn() { click(ModeKey + QStringLiteral("_VALUE00000001")); }
    // Delay 3C through its editor.
    void delay3C()
    {
        // The answer has to be queued and the node selected before the double click:
        // doubleClicked() takes no node, and it opens the editor while it runs. The text is hex,
        // 3C lies within the limits 1E to E10, and bytes 6-7 become 3C00.
        h.editors.enqueue(QStringLiteral("3C"));
        h.tree.setSelected(h.tree.find(DelayKey));
        h.treeEditor.doubleClicked();
    }
    QString lastShown() const
    {
        // last() must not be called on an empty list, so no message gives an empty string.
        return h.messages.shown().isEmpty() ? QString() : h.messages.shown().last();
    }
    // Collects "key|tool tip" of the italic nodes in tree order. Only the direct children of the
    // first root are visited, so the items of a list are not counted, even if one were italic.
    QStringList italicOptions() const
    {
        QStringList keys;
        for (OptionTree::Node n = h.tree.firstChild(h.tree.roots().value(0));
             n != OptionTree::NoNode; n = h.tree.nextSibling(n))
            if (h.tree.isItalic(n))
                keys << h.tree.key(n) + QLatin1Char('|') + h.tree.toolTip(n);
        return keys;
    }

    Harness h;
};

TEST_F(Review, OptionsThatDifferFromTheModuleAreMarked)
{
    EXPECT_TRUE(italicOptions().isEmpty());
    EXPECT_FALSE(h.configuration.hasUnwrittenChanges());
    // An INT that shows its number has it in decimal as its tooltip; one that
    // shows an item's name needs none.
    EXPECT_EQ(h.tree.toolTip(h.tree.find(DelayKey)), QStringLiteral("0000005A s (90)"));
    EXPECT_EQ(h.tree.toolTip(h.tree.find(ModeKey)), QString());
    modeOn();
    delay3C();
    EXPECT_EQ(italicOptions(),
              (QStringList{ModeKey + QStringLiteral("|The module holds: Off"),
                           DelayKey + QStringLiteral("|0000003C s (60)\nThe module holds: "
                                                     "0000005A s (90)")}));
    // The colours stay as they were.
    EXPECT_EQ(h.tree.foreColour(h.tree.find(ModeKey)), OptionTree::Colour::Black);
    EXPECT_TRUE(h.configuration.hasUnwrittenChanges());

    // Setting an option back to the module's value takes its mark away.
    click(ModeKey + QStringLiteral("_VALUE00000000"));
    EXPECT_EQ(italicOptions().size(), 1);
}

TEST_F(Review, NoChangesSendNothingAndCancelSendsNothing)
{
    // Kept for comparison because the chooser counts on from SetUp. An unchanged number shows that
    // the flow ended before a port was even chosen.
    const int uses = h.chooser.uses; // the readout's
    EXPECT_EQ(h.write.writeConfig().outcome, Outcome::NoChanges);
    EXPECT_EQ(h.messages.shown(),
              QStringList{"No changes: the module holds this configuration already. Nothing was "
                          "written."});
    EXPECT_TRUE(h.port.calls().isEmpty());
    EXPECT_EQ(h.chooser.uses, uses);

    modeOn();
    h.messages.clear();
    // Answers the question that carries the change list. It comes before the choice of a port, so
    // a refusal touches neither the chooser nor the port, and the edit stays for another try.
    h.messages.pushAnswer(false);
    EXPECT_EQ(h.write.writeConfig().outcome, Outcome::Declined);
    EXPECT_EQ(h.messages.shown(),
              QStringList{"These changes will be written to the module:\n\nMode: Off -> On"});
    EXPECT_TRUE(h.port.calls().isEmpty());
    EXPECT_EQ(h.chooser.uses, uses);
    EXPECT_TRUE(h.configuration.hasUnwrittenChanges());
}

TEST_F(Review, VerifiedWriteMakesTheWrittenConfigurationTheModules)
{
    modeOn();
    h.module.answers.insert(QStringLiteral("SETAPPCFG"), QStringLiteral("OK"));
    h.messages.pushAnswer(true);
    const FlowResult result = h.write.writeConfig();
    EXPECT_EQ(result.outcome, Outcome::Done);
    EXPECT_EQ(result.message, QStringLiteral("Config written and verified"));
    const QString written = QStringLiteral("0100000001805A00616263");
    EXPECT_EQ(h.module.commands, (QStringList{"GETSN", "SETAPPCFG " + written, "GETAPPCFG"}));
    EXPECT_EQ(h.configuration.moduleCfg(), HexToStr(written));
    EXPECT_FALSE(h.configuration.hasUnwrittenChanges());
    EXPECT_TRUE(italicOptions().isEmpty());
    // "READED CONFIG" keeps what was read.
    EXPECT_EQ(h.configuration.deviceInfo().Predefs.Items.last().Data, HexToStr(ModuleCfg));

    // Written once, there is nothing left to write.
    h.messages.clear();
    EXPECT_EQ(h.write.writeConfig().outcome, Outcome::NoChanges);
}

TEST_F(Review, ModuleThatKeepsSomethingElseFailsTheVerification)
{
    modeOn();
    delay3C();
    h.module.answers.insert(QStringLiteral("SETAPPCFG"), QStringLiteral("OK"));
    h.module.keepsWrites = false; // GETAPPCFG still answers ModuleCfg
    h.messages.pushAnswer(true);
    const FlowResult result = h.write.writeConfig();
    EXPECT_EQ(result.outcome, Outcome::VerifyFailed);
    EXPECT_EQ(result.detail,
              QStringLiteral("byte 4: sent 01, read back 00; byte 6: sent 3C, read back 5A"));
    EXPECT_EQ(lastShown(), QStringLiteral("Config written, but the module holds something else: ") +
                               result.detail);
    // What the module holds is what it answered: both edits stay marked.
    EXPECT_EQ(h.configuration.moduleCfg(), HexToStr(ModuleCfg));
    EXPECT_EQ(italicOptions().size(), 2);
}

struct ReadBackCase
{
    const char *name;
    const char *answer; // to GETAPPCFG; nullptr: none
    bool vanishes;      // the module goes away at GETAPPCFG
    Outcome outcome;
    const char *message;
};

constexpr ReadBackCase ReadBackCases[] = {
    {"Vanishes", nullptr, true, Outcome::DeviceGone,
     "Config written, but it could not be read back"},
    {"Silent", nullptr, false, Outcome::NoAnswer, "Config written, but it could not be read back"},
    {"NoConfiguration", "ERROR", false, Outcome::VerifyFailed,
     "Config written, but not verified: the answer to GETAPPCFG is no configuration: ERROR"},
};

void PrintTo(const ReadBackCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadBackFails : public Review, public testing::WithParamInterface<ReadBackCase>
{
};

// The module said "OK": a read-back that fails takes nothing from that, so
// what it confirmed is what it holds.
TEST_P(ReadBackFails, KeepsWhatTheModuleConfirmed)
{
    const ReadBackCase &c = GetParam();
    modeOn();
    h.module.answers.insert(QStringLiteral("SETAPPCFG"), QStringLiteral("OK"));
    h.module.keepsWrites = false;
    if (c.answer)
        h.module.answers.insert(QStringLiteral("GETAPPCFG"), QString::fromLatin1(c.answer));
    else
        h.module.answers.remove(QStringLiteral("GETAPPCFG"));
    if (c.vanishes)
        h.module.failOn = {QStringLiteral("GETAPPCFG")};
    h.messages.pushAnswer(true);
    EXPECT_EQ(h.write.writeConfig().outcome, c.outcome);
    EXPECT_EQ(lastShown(), QString::fromLatin1(c.message));
    EXPECT_EQ(h.configuration.moduleCfg(), HexToStr(QStringLiteral("0100000001805A00616263")));
    EXPECT_FALSE(h.configuration.hasUnwrittenChanges());
    EXPECT_TRUE(italicOptions().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Answers, ReadBackFails, testing::ValuesIn(ReadBackCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Review, WithoutVerificationTheModulesOkIsTaken)
{
    modeOn();
    h.module.answers.insert(QStringLiteral("SETAPPCFG"), QStringLiteral("OK"));
    // The two switches are independent: the first drops the read-back, the second turns the
    // question about the changes into a plain message.
    h.write.setVerify(false);
    h.write.setConfirmChanges(false);
    EXPECT_EQ(h.write.writeConfig().outcome, Outcome::Done);
    // The change list is told, not asked.
    EXPECT_TRUE(h.messages.asked().isEmpty());
    EXPECT_EQ(h.messages.shown(),
              (QStringList{"These changes will be written to the module:\n\nMode: Off -> On",
                           "Config written successfully!"}));
    // The last command sent is the write itself, so no GETAPPCFG followed it. The ten characters
    // compared include the blank after the name.
    EXPECT_EQ(h.module.commands.value(h.module.commands.size() - 1).left(10),
              QStringLiteral("SETAPPCFG "));
    // Without a read-back the module's OK alone makes the written bytes the new baseline.
    EXPECT_FALSE(h.configuration.hasUnwrittenChanges());
}

// One policy for a connected module whose serial number is not that of the module the
// configuration was read from.
struct OtherModuleCase
{
    const char *name;
    ConfigWrite::OtherModule policy;
    // Only the Ask policy uses it. For the other two it is queued but no question takes it.
    bool answer; // to the question, where one is asked
    Outcome outcome;
    // Whether the write command reached the module. It is checked apart from the outcome, so a
    // refusal that had already sent the configuration would be caught.
    bool written;
};

constexpr OtherModuleCase OtherModuleCases[] = {
    {"AskedCancel", ConfigWrite::OtherModule::Ask, false, Outcome::Declined, false},
    {"AskedOk", ConfigWrite::OtherModule::Ask, true, Outcome::Done, true},
    {"Refused", ConfigWrite::OtherModule::Refuse, true, Outcome::WrongModule, false},
    {"Forced", ConfigWrite::OtherModule::Write, true, Outcome::Done, true},
    // The other module confirms, but its read-back fails.
    {"AskedOkNotReadBack", ConfigWrite::OtherModule::Ask, true, Outcome::NoAnswer, true},
};

void PrintTo(const OtherModuleCase &c, std::ostream *os)
{
    *os << c.name;
}

class OtherModule : public Review, public testing::WithParamInterface<OtherModuleCase>
{
};

TEST_P(OtherModule, IsNotWrittenUnlessAllowed)
{
    const OtherModuleCase &c = GetParam();
    modeOn();
    h.module.answers.insert(QStringLiteral("SETAPPCFG"), QStringLiteral("OK"));
    h.module.answers.insert(QStringLiteral("GETSN"), QStringLiteral("SN-0099"));
    h.write.setOtherModule(c.policy);
    if (c.outcome == Outcome::NoAnswer) {
        h.module.keepsWrites = false;
        h.module.answers.remove(QStringLiteral("GETAPPCFG"));
    }
    h.messages.pushAnswer(true); // the change list
    if (c.policy == ConfigWrite::OtherModule::Ask)
        h.messages.pushAnswer(c.answer);
    EXPECT_EQ(h.write.writeConfig().outcome, c.outcome);
    EXPECT_EQ(h.module.commands.value(0), QStringLiteral("GETSN"));
    EXPECT_EQ(h.module.commands.contains("SETAPPCFG 0100000001805A00616263"), c.written);
    const QString said = QStringLiteral("its serial number is SN-0099, the configuration was read "
                                        "from SN-0042");
    const bool asked = c.policy == ConfigWrite::OtherModule::Ask;
    EXPECT_EQ(h.messages.asked().size(), asked ? 2 : 1);
    // Writing to it or not, a stray Enter would have been Cancel.
    for (DefaultButton button : h.messages.askedDefaults())
        EXPECT_EQ(button, DefaultButton::Cancel);
    // Whatever the other module now holds, the module read still does not
    // hold the change.
    EXPECT_EQ(h.configuration.moduleCfg(), HexToStr(ModuleCfg));
    EXPECT_TRUE(h.configuration.hasUnwrittenChanges());
    EXPECT_EQ(italicOptions().size(), 1);
    if (c.policy != ConfigWrite::OtherModule::Write) {
        EXPECT_TRUE(h.messages.shown().value(1).contains(said))
            << h.messages.shown().join('|').toStdString();
    }
    EXPECT_FALSE(h.port.isOpen());
}

INSTANTIATE_TEST_SUITE_P(Policies, OtherModule, testing::ValuesIn(OtherModuleCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Review, ReadAndSelectAskBeforeThrowingChangesAway)
{
    modeOn();
    const QByteArray edited = h.configuration.deviceInfo().EditedCfg;
    h.messages.pushAnswer(false);
    h.messages.pushAnswer(false);
    EXPECT_EQ(h.readout.readInfo().outcome, Outcome::Declined);
    EXPECT_TRUE(h.module.commands.isEmpty());
    EXPECT_EQ(h.chooser.uses, 1); // that of SetUp's readout
    h.predefined.setConfigListIndex(1);
    EXPECT_EQ(h.predefined.applyChoice().outcome, Outcome::Declined);
    EXPECT_EQ(h.configuration.deviceInfo().EditedCfg, edited);
    ASSERT_EQ(h.messages.asked().size(), 2);
    EXPECT_TRUE(h.messages.asked().first().contains(QStringLiteral("Throw them away?")));
    EXPECT_EQ(h.messages.askedDefaults(), QList<DefaultButton>(2, DefaultButton::Cancel));

    // Agreed: the readout runs and the edit is gone.
    h.messages.pushAnswer(true);
    EXPECT_EQ(h.readout.readInfo().outcome, Outcome::Done);
    EXPECT_EQ(h.edited(), ModuleCfg);
    EXPECT_EQ(h.messages.asked().size(), 3);
    // Nothing unwritten: no question.
    EXPECT_EQ(h.readout.readInfo().outcome, Outcome::Done);
    EXPECT_TRUE(h.configuration.confirmDiscard());
    EXPECT_EQ(h.messages.asked().size(), 3);
}

TEST_F(Review, RevertToModuleValueAndToPreset)
{
    modeOn();
    delay3C();
    const OptionTree::Node mode = h.tree.find(ModeKey);
    // A value node stands for its option.
    const OptionTree::Node modeValue = h.tree.find(ModeKey + QStringLiteral("_VALUE00000002"));
    EXPECT_TRUE(h.treeEditor.canRevertToModule(modeValue));
    EXPECT_TRUE(h.treeEditor.revertToModule(modeValue));
    EXPECT_EQ(h.tree.tag(h.tree.find(ModeKey)), QStringLiteral("00000000"));
    EXPECT_FALSE(h.treeEditor.canRevertToModule(mode));
    // "Open" has Mode On and Delay 3C.
    EXPECT_TRUE(h.treeEditor.revertToPreset(mode));
    EXPECT_EQ(h.tree.tag(h.tree.find(ModeKey)), QStringLiteral("00000001"));
    EXPECT_FALSE(h.treeEditor.canRevertToPreset(h.tree.find(DelayKey)));
    EXPECT_TRUE(h.treeEditor.revertToModule(h.tree.find(DelayKey)));
    EXPECT_EQ(h.edited(), QStringLiteral("0100000001805A00616263"));
    // The configuration node is no option.
    EXPECT_FALSE(h.treeEditor.canRevertToPreset(h.tree.roots().first()));

    // Under "Locked" the module's Mode is not the locked preset Auto: refused.
    h.predefined.setConfigListIndex(1);
    h.messages.pushAnswer(true); // the edits may go
    ASSERT_EQ(h.predefined.applyChoice().outcome, Outcome::Done);
    const OptionTree::Node lockedMode = h.tree.find(ModeKey);
    EXPECT_TRUE(h.treeEditor.canRevertToModule(lockedMode));
    EXPECT_FALSE(h.treeEditor.revertToModule(lockedMode));
    EXPECT_EQ(h.tree.tag(h.tree.find(ModeKey)), QStringLiteral("00000002"));
    EXPECT_TRUE(h.status.text().contains(QStringLiteral("locked")))
        << h.status.text().toStdString();
}

// ------------------------------------------------------------ configuration files

class Files : public Review
{
protected:
    // The file is closed when the function returns, so its bytes are on disk before a flow opens
    // the path. EXPECT is used because ASSERT would not compile in a function that returns a
    // value.
    QString write(const char *name, const QByteArray &text)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    QJsonObject saved()
    {
        QFile file(dir.filePath(QStringLiteral("saved.json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // Text that is not JSON gives an empty object, which then fails the expectations on its
        // values.
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QTemporaryDir dir;
    ConfigurationFile &files = h.file;
};

TEST_F(Files, SavedConfigurationOpensOnAnotherModuleOfTheSameKind)
{
    modeOn();
    const QString path = dir.filePath(QStringLiteral("saved.json"));
    ASSERT_EQ(files.save(path).outcome, Outcome::Done);
    EXPECT_EQ(h.status.text(), QStringLiteral("Configuration saved in ") + path);
    const QJsonObject root = saved();
    EXPECT_EQ(root.value(QStringLiteral("format")).toString(),
              QStringLiteral("modcfg configuration"));
    EXPECT_EQ(root.value(QStringLiteral("formatVersion")).toInt(), 1);
    EXPECT_EQ(root.value(QStringLiteral("module")).toObject().value(QStringLiteral("serialNumber")),
              QStringLiteral("SN-0042"));
    const QJsonObject configuration = root.value(QStringLiteral("configuration")).toObject();
    EXPECT_EQ(configuration.value(QStringLiteral("hex")), QStringLiteral("0100000001805A00616263"));
    EXPECT_EQ(configuration.value(QStringLiteral("identifier")), QStringLiteral("00000001"));
    EXPECT_EQ(configuration.value(QStringLiteral("predefined")), QStringLiteral("Open"));
    EXPECT_EQ(configuration.value(QStringLiteral("length")).toInt(), 11);
    const QJsonArray options = root.value(QStringLiteral("options")).toArray();
    ASSERT_EQ(options.size(), 4);
    EXPECT_EQ(options.at(0).toObject(),
              (QJsonObject{{"name", "Mode"}, {"display", "On"}, {"value", "00000001"}}));
    EXPECT_EQ(options.at(3).toObject().value(QStringLiteral("value")), QStringLiteral("abc"));
    EXPECT_EQ(root.value(QStringLiteral("definitionsDigest")).toString(),
              ConfigurationFile::definitionsDigest(ReviewInfoFile.trimmed()));

    // Another module of the same kind, with a configuration of its own.
    Harness other;
    other.read(ReviewInfoFile, QStringLiteral("0200000002813C00585858"));
    other.module.answers.insert(QStringLiteral("GETSN"), QStringLiteral("SN-0077"));
    ConfigurationFile &otherFiles = other.file;
    EXPECT_EQ(otherFiles.open(path).outcome, Outcome::Done);
    EXPECT_EQ(other.edited(), QStringLiteral("0100000001805A00616263"));
    EXPECT_TRUE(other.messages.shown().isEmpty());
    EXPECT_TRUE(other.configuration.hasUnwrittenChanges());
    EXPECT_NE(other.tree.find(QStringLiteral("CONFIGURATION00000000")), OptionTree::NoNode);
}

// A file an editor saved as "Unicode": the message names the encoding
// instead of a parse error at byte 1; nothing changes.
TEST_F(Files, FilesInUtf16OrUtf32AreRefusedNamingTheEncoding)
{
    const QString text = QString::fromUtf8(ConfigurationFile::toJson(h.configuration.deviceInfo()));
    const auto encoded = [&text](QStringConverter::Encoding encoding, bool mark) {
        QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom
                                              : QStringConverter::Flag::Default);
        return QByteArray(encoder.encode(text));
    };
    struct Case
    {
        const char *file;
        QStringConverter::Encoding encoding;
        bool mark;
        const char *named;
    };
    const Case cases[] = {
        {"le.json", QStringConverter::Utf16LE, true, "UTF-16 (little endian)"},
        {"le-bare.json", QStringConverter::Utf16LE, false, "UTF-16 (little endian)"},
        {"be.json", QStringConverter::Utf16BE, true, "UTF-16 (big endian)"},
        {"be-bare.json", QStringConverter::Utf16BE, false, "UTF-16 (big endian)"},
        {"utf32.json", QStringConverter::Utf32LE, true, "UTF-32 (little endian)"},
    };
    const QString before = h.edited();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const FlowResult result = files.open(write(c.file, encoded(c.encoding, c.mark)));
        EXPECT_EQ(result.outcome, Outcome::FileRefused);
        EXPECT_EQ(result.message,
                  QStringLiteral("%1 is written in %2; configuration files are read as UTF-8. "
                                 "Save it as UTF-8 and open it again.")
                      .arg(QLatin1String(c.file), QLatin1String(c.named)));
        EXPECT_EQ(h.edited(), before);
    }
    // UTF-8 with a byte-order mark, as some editors write it, is read.
    EXPECT_EQ(files.open(write("utf8.json", encoded(QStringConverter::Utf8, true))).outcome,
              Outcome::Done);
}

// A full disk: the save fails with the system's reason, and a file saved
// there before stays as it was (no empty file in its place).
TEST_F(Files, SaveOnAFullDiskFailsAndKeepsTheEarlierFile)
{
    modeOn();
    const QString path = write("saved.json", "{\"earlier\": true}");
    {
        const fileaccess::WriteFault fault(fileaccess::WriteStep::Write, ENOSPC);
        const FlowResult result = files.save(path);
        EXPECT_EQ(result.outcome, Outcome::FileNotSaved);
        EXPECT_EQ(result.message, QStringLiteral("The configuration could not be saved in %1: %2")
                                      .arg(path, qt_error_string(ENOSPC)));
    }
    EXPECT_EQ(saved().value(QStringLiteral("earlier")), QJsonValue(true));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("saved.json")});
    ASSERT_EQ(files.save(path).outcome, Outcome::Done);
    EXPECT_EQ(saved().value(QStringLiteral("format")), QStringLiteral("modcfg configuration"));
}

TEST_F(Files, FilesThatDoNotFitAreRefusedAndChangeNothing)
{
    const QJsonObject good =
        QJsonDocument::fromJson(ConfigurationFile::toJson(h.configuration.deviceInfo())).object();
    const auto withHex = [&](const char *hex) {
        QJsonObject root = good;
        QJsonObject configuration = root.value(QStringLiteral("configuration")).toObject();
        configuration.insert(QStringLiteral("hex"), QString::fromLatin1(hex));
        root.insert(QStringLiteral("configuration"), configuration);
        return QJsonDocument(root).toJson();
    };
    QJsonObject newer = good;
    newer.insert(QStringLiteral("formatVersion"), 2);
    const struct
    {
        const char *name;
        QByteArray text;
        const char *said;
    } cases[] = {
        {"longer.json", withHex("0100000001805A0061626300"), "has 12 bytes; this module's has 11"},
        {"unknown.json", withHex("0900000001805A00616263"), "identifier 00000009"},
        {"nohex.json", withHex("zz"), "holds no configuration as hex"},
        {"newer.json", QJsonDocument(newer).toJson(), "format version 2"},
        {"text.json", "Mode=On", "is no configuration file"},
        {"array.json", "[1, 2]", "is no configuration file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        h.messages.clear();
        const FlowResult result = files.open(write(c.name, c.text));
        EXPECT_EQ(result.outcome, Outcome::FileRefused);
        ASSERT_EQ(h.messages.shown().size(), 1);
        EXPECT_TRUE(h.messages.shown().first().contains(QLatin1String(c.said)))
            << h.messages.shown().first().toStdString();
        EXPECT_EQ(h.edited(), ModuleCfg);
    }
    EXPECT_EQ(files.open(dir.filePath(QStringLiteral("missing.json"))).outcome,
              Outcome::FileRefused);
}

// The named values are what a file holds; its hex is where they start from.
// The module reads as "Open" with Mode Off, Flags High, Delay 5A, Name abc.
struct NamedCase
{
    const char *name;
    const char *option = nullptr; // the options[] entry changed (nullptr: none)
    const char *value = nullptr;
    const char *display = nullptr;
    const char *hex = nullptr;    // the configuration's hex (nullptr: as saved)
    QStringList extra = {};       // an entry added: name, value
    const char *digest = nullptr; // nullptr: as saved; "": none
    bool noOptions = false;       // options[] emptied
    ConfigurationFile::RuleBreaches rules = ConfigurationFile::RuleBreaches::Refuse;
    int answer = -1;              // to the question about broken rules (1: OK, 0: Cancel)
    const char *edited = nullptr; // the edited configuration afterwards (nullptr: refused)
    QStringList said = {};        // parts of the one message shown
};

const NamedCase NamedCases[] = {
    {.name = "ValueEdited",
     .option = "Mode",
     .value = "00000001",
     .display = "On",
     .edited = "0100000001805A00616263",
     .said = {"The named values in named.json differ from its hex; the named values were taken:\n"
              "  Mode: Off in the hex, On as the value"}},
    {.name = "ValueEditedDisplayLeftAsItWas",
     .option = "Delay",
     .value = "3c",
     .display = "0000005A s",
     .edited = "0100000000803C00616263",
     .said = {"  Delay: 0000005A s in the hex, 0000003C s as the value"}},
    {.name = "HexAloneEditedTheValuesWin",
     .hex = "01000000 02 80 5A00 616263",
     .edited = "0100000000805A00616263",
     .said = {"  Mode: Auto in the hex, Off as the value"}},
    {.name = "OptionsLeftOutKeepTheHex",
     .hex = "01000000 02 80 5A00 616263",
     .noOptions = true,
     .edited = "0100000002805A00616263"},
    {.name = "DisplayAloneEdited",
     .option = "Mode",
     .value = "00000000",
     .display = "On",
     .said = {"named.json was refused; nothing was changed:\n  Mode: its display \"On\" is not "
              "what its value 00000000 shows (\"Off\"); the value counts: edit the value"}},
    {.name = "DisplayOfAnotherValue",
     .option = "Mode",
     .value = "00000001",
     .display = "Auto",
     .said = {"Mode: its display \"Auto\" is not what its value 00000001 shows (\"On\")"}},
    {.name = "UnknownName",
     .extra = {"Horn", "00000001"},
     .said = {"  the module has no option \"Horn\""}},
    {.name = "NamedTwice",
     .extra = {"Mode", "00000001"},
     .said = {"\"Mode\" is named more often than the module has options of that name"}},
    {.name = "ValueOutOfLimits",
     .option = "Delay",
     .value = "00000005",
     .said = {"Delay: \"00000005\" is a wrong value: it must lie between 0000001E and 00000E10"}},
    {.name = "ValueNoneOfTheItems",
     .option = "Mode",
     .value = "00000007",
     .said = {"Mode: \"00000007\" is a wrong value: it is none of the option's items"}},
    {.name = "ValueWiderThanTheOption",
     .option = "Mode",
     .value = "00000011",
     .said = {"Mode: \"00000011\" is a wrong value: it is wider than the option's 4 bits"}},
    {.name = "IntWiderThan32Bits",
     .option = "Delay",
     .value = "100000000",
     .said = {"an INT value has at most 32 bits"}},
    {.name = "StringLongerThanTheOption",
     .option = "Name",
     .value = "abcd",
     .said = {"Name: \"abcd\" is a wrong value: it is wider than the option's 24 bits"}},
    {.name = "ValueThatIsNoText",
     .extra = {"Delay", ""},
     .said = {"options[4] has no name and value text"}},
    {.name = "OtherDefinitions",
     .digest = "sha256:00",
     .said = {"it was saved with other option definitions than this module's"}},
    {.name = "NoDefinitionsDigest", .digest = "", .said = {"no \"definitionsDigest\""}},
    {.name = "EveryReasonListed",
     .option = "Delay",
     .value = "00000005",
     .extra = {"Horn", "00000001"},
     .digest = "sha256:00",
     .said = {"other option definitions", "the module has no option \"Horn\"", "must lie between"}},
    {.name = "HexBreaksALock",
     .hex = "02000000 01 80 5A00 616263",
     .noOptions = true,
     .said = {"  Mode: locked by the predefined configuration Locked",
              "  Flags: locked by the predefined configuration Locked"}},
    {.name = "HexMovesToAPredefinedWhoseLocksItBreaks",
     .hex = "02000000 00 80 5A00 616263",
     .said = {"  Name: not shown: the predefined configuration Locked hides it",
              "  Mode: locked by the predefined configuration Locked",
              "  Flags: locked by the predefined configuration Locked"}},
    {.name = "ForcedPastALock",
     .hex = "02000000 01 80 5A00 616263",
     .noOptions = true,
     .rules = ConfigurationFile::RuleBreaches::Take,
     .edited = "0200000001805A00616263",
     .said = {"named.json breaks the module's rules and was taken all the same:\n"
              "  Mode: locked by the predefined configuration Locked"}},
    {.name = "ForceMendsNoUnknownName",
     .extra = {"Horn", "00000001"},
     .rules = ConfigurationFile::RuleBreaches::Take,
     .said = {"the module has no option \"Horn\""}},
    {.name = "AskedAboutALockTakenOnOk",
     .hex = "02000000 01 80 5A00 616263",
     .noOptions = true,
     .rules = ConfigurationFile::RuleBreaches::Ask,
     .answer = 1,
     .edited = "0200000001805A00616263",
     .said = {"named.json breaks the module's rules:\n"
              "  Mode: locked by the predefined configuration Locked\n"
              "  Flags: locked by the predefined configuration Locked\n"
              "Take it all the same?"}},
    {.name = "AskedAboutALockCancelled",
     .hex = "02000000 01 80 5A00 616263",
     .noOptions = true,
     .rules = ConfigurationFile::RuleBreaches::Ask,
     .answer = 0,
     .said = {"Mode: locked by the predefined configuration Locked"}},
    {.name = "AskedAboutNothingElse",
     .extra = {"Horn", "00000001"},
     .rules = ConfigurationFile::RuleBreaches::Ask,
     .said = {"the module has no option \"Horn\""}},
};

void PrintTo(const NamedCase &c, std::ostream *os)
{
    *os << c.name;
}

class NamedValues : public Files, public testing::WithParamInterface<NamedCase>
{
};

TEST_P(NamedValues, AreAppliedByTheTreesRulesOrRefusedWithTheReasons)
{
    const NamedCase &c = GetParam();
    QJsonObject root =
        QJsonDocument::fromJson(ConfigurationFile::toJson(h.configuration.deviceInfo())).object();
    QJsonArray options = root.value(QStringLiteral("options")).toArray();
    bool changed = false;
    for (qsizetype i = 0; c.option && i < options.size(); ++i) {
        QJsonObject entry = options.at(i).toObject();
        if (entry.value(QStringLiteral("name")).toString() != QLatin1String(c.option))
            continue;
        entry.insert(QStringLiteral("value"), QLatin1String(c.value));
        if (c.display)
            entry.insert(QStringLiteral("display"), QLatin1String(c.display));
        options[i] = entry;
        changed = true;
    }
    ASSERT_EQ(changed, c.option != nullptr);
    if (!c.extra.isEmpty())
        options.append(QJsonObject{
            {"name", c.extra.at(0)},
            {"value", c.extra.at(1).isEmpty() ? QJsonValue(1) : QJsonValue(c.extra.at(1))}});
    root.insert(QStringLiteral("options"), c.noOptions ? QJsonArray() : options);
    if (c.digest && !*c.digest)
        root.remove(QStringLiteral("definitionsDigest"));
    else if (c.digest)
        root.insert(QStringLiteral("definitionsDigest"), QLatin1String(c.digest));
    if (c.hex) {
        QJsonObject configuration = root.value(QStringLiteral("configuration")).toObject();
        configuration.insert(QStringLiteral("hex"), QLatin1String(c.hex));
        root.insert(QStringLiteral("configuration"), configuration);
    }
    h.messages.clear();
    if (c.answer >= 0)
        h.messages.pushAnswer(c.answer == 1);
    files.setRuleBreaches(c.rules);
    const FlowResult result = files.open(write("named.json", QJsonDocument(root).toJson()));
    EXPECT_EQ(result.outcome, c.edited        ? Outcome::Done
                              : c.answer == 0 ? Outcome::Declined
                                              : Outcome::FileRefused);
    EXPECT_EQ(h.messages.askedDefaults(),
              c.answer >= 0 ? QList<DefaultButton>{DefaultButton::Cancel} : QList<DefaultButton>{});
    EXPECT_EQ(h.edited(), c.edited ? QLatin1String(c.edited) : ModuleCfg);
    ASSERT_EQ(h.messages.shown().size(), c.said.isEmpty() ? 0 : 1);
    for (const QString &part : c.said)
        EXPECT_TRUE(h.messages.shown().first().contains(part))
            << h.messages.shown().first().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, NamedValues, testing::ValuesIn(NamedCases),
                         [](const auto &info) { return std::string(info.param.name); });

// An option of a type the program does not know: the file opens as saved,
// but a value edited there cannot be taken.
TEST_F(Files, AnOptionOfUnknownTypeOpensAsSavedButTakesNoEdit)
{
    Harness other;
    other.read(BytesInfoFile, QStringLiteral("0100000012340000000000"));
    const QString path = dir.filePath(QStringLiteral("saved.json"));
    ASSERT_EQ(other.file.save(path).outcome, Outcome::Done);
    EXPECT_EQ(other.file.open(path).outcome, Outcome::Done);
    EXPECT_TRUE(other.messages.shown().isEmpty())
        << other.messages.shown().join(u'\n').toStdString();

    QJsonObject root = saved();
    QJsonArray options = root.value(QStringLiteral("options")).toArray();
    ASSERT_EQ(options.at(0).toObject().value(QStringLiteral("name")), QStringLiteral("Ratio"));
    QJsonObject ratio = options.at(0).toObject();
    ratio.insert(QStringLiteral("value"), QStringLiteral("5678"));
    options[0] = ratio;
    root.insert(QStringLiteral("options"), options);
    const FlowResult refused = other.file.open(write("edited.json", QJsonDocument(root).toJson()));
    EXPECT_EQ(refused.outcome, Outcome::FileRefused);
    EXPECT_TRUE(refused.message.contains(
        QStringLiteral("Ratio: does not fit: its type \"FLOAT\" is not known")))
        << refused.message.toStdString();
    EXPECT_EQ(other.edited(), QStringLiteral("0100000012340000000000"));
}

TEST_F(Files, WhatIsNoRegularFileIsRefusedWithoutWaitingForIt)
{
    // A FIFO with no writer: opening it for reading the usual way waits for
    // one for ever. A watcher plays the writer that would come much later,
    // so that a reader that did open it is not kept waiting.
    const QString fifo = dir.filePath(QStringLiteral("fifo.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    std::atomic<bool> done{false};
    std::atomic<bool> readerCame{false};
    std::thread writer([&] {
        for (int i = 0; i < 300 && !done; ++i) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                readerCame = true;
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const struct
    {
        QString path;
    } cases[] = {{fifo}, {dir.path()}, {QStringLiteral("/dev/null")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        h.messages.clear();
        EXPECT_EQ(files.open(c.path).outcome, Outcome::FileRefused);
        ASSERT_EQ(h.messages.shown().size(), 1);
        EXPECT_EQ(h.messages.shown().first(), QStringLiteral("The configuration file %1 cannot be "
                                                             "read: it is not a regular file")
                                                  .arg(c.path));
        EXPECT_EQ(h.edited(), ModuleCfg);
    }
    done = true;
    writer.join();
    EXPECT_FALSE(readerCame);
}

TEST(FilesWithoutAModule, AreNeitherSavedNorOpened)
{
    Harness h;
    ConfigurationFile &files = h.file;
    QTemporaryDir dir;
    EXPECT_EQ(files.save(dir.filePath(QStringLiteral("a.json"))).outcome, Outcome::FileNotSaved);
    EXPECT_EQ(files.open(dir.filePath(QStringLiteral("a.json"))).outcome, Outcome::FileRefused);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a.json"))));
    EXPECT_EQ(h.messages.shown().size(), 2);
}

// ------------------------------------------------------------ finding options

TEST_F(Review, FilterKeepsMatchingOptionsAndTheParentsOfMatchingItems)
{
    const OptionTree::Node root = h.tree.roots().first();
    // Lists what a filter text leaves visible, in tree order. A " +" marks an option to be
    // expanded because one of its items matched, and two blanks mark an item. Items are checked
    // even if their option is not shown, so an item without its parent would appear in the list.
    const auto shown = [&](const QString &text) {
        const OptionFilterResult result =
            FilterOptions(h.tree, root, h.configuration.deviceInfo(), text);
        QStringList texts;
        for (OptionTree::Node o = h.tree.firstChild(root); o != OptionTree::NoNode;
             o = h.tree.nextSibling(o)) {
            if (result.shown.contains(o))
                texts << h.tree.text(o) +
                             (result.expand.contains(o) ? QStringLiteral(" +") : QString());
            for (OptionTree::Node v = h.tree.firstChild(o); v != OptionTree::NoNode;
                 v = h.tree.nextSibling(v))
                if (result.shown.contains(v))
                    texts << QStringLiteral("  ") + h.tree.text(v);
        }
        // The configuration node stays visible whatever the text, even when no option matches.
        EXPECT_TRUE(result.shown.contains(root));
        return texts;
    };
    // The case of letters does not matter, and a match in the option's own text does not ask for
    // expansion.
    EXPECT_EQ(shown(QStringLiteral("DEL")), QStringList{"Delay:0000005A s"});
    // Only High matches, so Flags is kept as its parent and expanded, while Low is left out.
    EXPECT_EQ(shown(QStringLiteral("hi")), (QStringList{"Flags:80 +", "  High"}));
    // When the option itself matches, all its items stay with it, matching or not.
    EXPECT_EQ(shown(QStringLiteral("mode")), (QStringList{"Mode:Off", "  Off", "  On", "  Auto"}));
    EXPECT_EQ(shown(QStringLiteral("o")).size(), 6); // Mode and its items, Flags with Low
    // Blanks alone filter nothing: four options, three items of Mode and two of Flags.
    EXPECT_EQ(shown(QStringLiteral("  ")).size(), 9);
    EXPECT_TRUE(shown(QStringLiteral("horn")).isEmpty());

    SetOptionsExpanded(h.tree, root, true);
    EXPECT_TRUE(h.tree.isExpanded(h.tree.find(ModeKey)));
    SetOptionsExpanded(h.tree, root, false);
    EXPECT_FALSE(h.tree.isExpanded(h.tree.find(ModeKey)));
    // Collapsing covers the options below the node but not the node itself, otherwise the whole
    // list would disappear from view.
    EXPECT_TRUE(h.tree.isExpanded(root));
}

} // namespace
} // namespace modcfg::test
