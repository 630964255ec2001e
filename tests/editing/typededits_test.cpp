#include "harness.h"

#include "functions.h"
#include "optioncodec.h"

#include <gtest/gtest.h>

namespace modcfg::test {
namespace {

// A 13-byte configuration: Id (INT over the identifier, bytes 0-3), Mode
// (INT list in the low half of byte 4, one item too wide for it), Level (INT
// leaf 1..A, high half of byte 4), Ratio (FLOAT, byte 5), Big (a 40-bit INT,
// bytes 6-10), Tag (BIN, byte 11), Flags (bit field, byte 12). "Second"
// locks Level (preset 3) and Flags (preset 81) and hides Tag.
const QString TypedInfoFile = QStringLiteral(R"(<?xml version="1.0"?>
<CFG>
 <OPTS L="0D">
  <O N="Id" S="0" L="20" T="INT"/>
  <O N="Mode" S="20" L="4" T="INT">
   <L V="0">Off</L>
   <L V="1">On</L>
   <L V="1F">Wide</L>
  </O>
  <O N="Level" S="24" L="4" T="INT" m="1" M="A"/>
  <O N="Ratio" S="28" L="8" T="FLOAT"/>
  <O N="Big" S="30" L="28" T="INT"/>
  <O N="Tag" S="58" L="8" T="BIN"/>
  <O N="Flags" S="60" L="8" T="BITFIELD">
   <L V="01" M="01" SV="01" SM="01" RV="00" RM="01">Low</L>
   <L V="80" M="80" SV="80" SM="80" RV="00" RM="80">High</L>
  </O>
 </OPTS>
 <PDF>
  <C N="First" I="00000001" V="7F" D="0">01000000 51 00 0000000000 AB 80</C>
  <C N="Second" I="00000002" V="5F" D="44">02000000 31 00 0000000000 CD 81</C>
 </PDF>
</CFG>
)");

const char FirstCfg[] = "0100000051000000000000AB80";
const char SecondCfg[] = "0200000031000000000000CD81";

using Kind = EditVerdict::Kind;

struct TypedCase
{
    const char *label;
    const char *module; // the configuration read
    int option;
    int item;           // chooseItem when >= 0, else setValue(value)
    bool checked;       // chooseItem on a bit field
    const char *value;  // setValue
    Kind kind;          // the verdict
    const char *edited; // the edited configuration afterwards (nullptr: unchanged)
    const char *said;   // part of the verdict's text (nullptr: none)
};

const TypedCase TypedCases[] = {
    {"LevelWithinLimits", FirstCfg, 2, -1, true, "7", Kind::Done, "0100000071000000000000AB80",
     nullptr},
    {"LevelBelowMinimum", FirstCfg, 2, -1, true, "0", Kind::WrongValue, nullptr,
     "it must lie between 00000001 and 0000000A"},
    {"LevelAboveMaximum", FirstCfg, 2, -1, true, "B", Kind::WrongValue, nullptr,
     "must lie between"},
    {"LevelWiderThan32Bits", FirstCfg, 2, -1, true, "100000005", Kind::WrongValue, nullptr,
     "at most 32 bits"},
    {"LevelLeadingZerosAreNoWidth", FirstCfg, 2, -1, true, "0000000006", Kind::Done,
     "0100000061000000000000AB80", nullptr},
    {"LevelNotHex", FirstCfg, 2, -1, true, "seven", Kind::WrongValue, nullptr, "hex number"},
    {"LevelAsHeldAlready", FirstCfg, 2, -1, true, "5", Kind::Done, nullptr, nullptr},
    {"ItemChosen", FirstCfg, 1, 0, true, nullptr, Kind::Done, "0100000050000000000000AB80",
     nullptr},
    {"ItemTooWideForTheOption", FirstCfg, 1, 2, true, nullptr, Kind::WrongValue, nullptr,
     "wider than the option's 4 bits"},
    {"NoSuchItem", FirstCfg, 1, 3, true, nullptr, Kind::WrongValue, nullptr, "no item 3"},
    {"ListTakesOnlyItsItems", FirstCfg, 1, -1, true, "5", Kind::WrongValue, nullptr,
     "none of the option's items"},
    {"ListValueOfAnItem", FirstCfg, 1, -1, true, "0", Kind::Done, "0100000050000000000000AB80",
     nullptr},
    {"IdentifierOfNoPredefined", FirstCfg, 0, -1, true, "00000009", Kind::WrongValue, nullptr,
     "identifier would become 00000009"},
    {"IdentifierOfAnotherPredefined", FirstCfg, 0, -1, true, "2", Kind::Done,
     "0200000051000000000000AB80", nullptr},
    {"UnknownType", FirstCfg, 3, -1, true, "01", Kind::DoesNotFit, nullptr,
     "type \"FLOAT\" is not known"},
    {"IntOfMoreThan32Bits", FirstCfg, 4, -1, true, "1", Kind::DoesNotFit, nullptr,
     "at most 32 bits, this one 40"},
    {"BinOfItsLength", FirstCfg, 5, -1, true, "12", Kind::Done, "01000000510000000000001280",
     nullptr},
    {"BinTooLong", FirstCfg, 5, -1, true, "12 34", Kind::WrongValue, nullptr,
     "wider than the option's 8 bits"},
    {"BinOddDigits", FirstCfg, 5, -1, true, "123", Kind::WrongValue, nullptr, "whole bytes"},
    {"BitFieldItemChecked", FirstCfg, 6, 0, true, nullptr, Kind::Done, "0100000051000000000000AB81",
     nullptr},
    {"BitFieldItemUnchecked", FirstCfg, 6, 1, false, nullptr, Kind::Done,
     "0100000051000000000000AB00", nullptr},
    {"LockedLeaf", SecondCfg, 2, -1, true, "4", Kind::Locked, nullptr,
     "Level: locked by the predefined configuration Second"},
    {"LockedLeafAtItsPreset", SecondCfg, 2, -1, true, "3", Kind::Done, nullptr, nullptr},
    {"LockedBitFieldKeepsItsPreset", SecondCfg, 6, 0, false, nullptr, Kind::Locked, nullptr,
     "locked by the predefined configuration Second"},
    {"HiddenOption", SecondCfg, 5, -1, true, "12", Kind::NotShown, nullptr,
     "the predefined configuration Second hides it"},
};

void PrintTo(const TypedCase &c, std::ostream *os)
{
    *os << c.label;
}

class TypedEditTest : public testing::TestWithParam<TypedCase>
{
};

TEST_P(TypedEditTest, GivesItsVerdictAndChangesOnlyWhenDone)
{
    const TypedCase &c = GetParam();
    Harness h;
    ASSERT_EQ(h.read(TypedInfoFile, QLatin1String(c.module)).outcome, Outcome::Done);
    const QString before = h.edited();

    const EditVerdict checked =
        c.item < 0 ? h.treeEditor.checkValue(c.option, QLatin1String(c.value)) : EditVerdict{};
    const EditVerdict verdict = c.item >= 0
                                    ? h.treeEditor.chooseItem(c.option, c.item, c.checked)
                                    : h.treeEditor.setValue(c.option, QLatin1String(c.value));
    EXPECT_EQ(verdict.kind, c.kind) << verdict.text().toStdString();
    if (c.item < 0)
        EXPECT_EQ(checked.kind, c.kind) << "checkValue says what setValue does";
    EXPECT_EQ(h.edited(), c.edited ? QLatin1String(c.edited) : before);
    // The write box and the tree follow the edited configuration.
    EXPECT_EQ(h.configuration.txtCfgEdited(), h.edited());
    if (c.said)
        EXPECT_TRUE(verdict.text().contains(QLatin1String(c.said))) << verdict.text().toStdString();
    else
        EXPECT_EQ(verdict.text(), QString());
}

INSTANTIATE_TEST_SUITE_P(Table, TypedEditTest, testing::ValuesIn(TypedCases),
                         [](const auto &info) { return std::string(info.param.label); });

TEST(TypedEdits, LocksAndVisibilityFollowTheEditedConfiguration)
{
    Harness h;
    ASSERT_EQ(h.read(TypedInfoFile, QLatin1String(FirstCfg)).outcome, Outcome::Done);
    EXPECT_FALSE(h.treeEditor.isLocked(2));
    EXPECT_TRUE(h.treeEditor.isShown(5));
    ASSERT_TRUE(h.treeEditor.setValue(0, QStringLiteral("2")).isDone());
    EXPECT_TRUE(h.treeEditor.isLocked(2));
    EXPECT_EQ(h.treeEditor.lockedBy(6), QStringLiteral("Second"));
    EXPECT_FALSE(h.treeEditor.isLocked(1));
    EXPECT_FALSE(h.treeEditor.isShown(5));
    EXPECT_FALSE(h.treeEditor.isLocked(99));
}

// The window's check box goes through the same rules: the item too wide for
// its option is refused there as well, and the status line says why.
TEST(TypedEdits, TheTreeRefusesWhatTheOperationsRefuse)
{
    Harness h;
    ASSERT_EQ(h.read(TypedInfoFile, QLatin1String(FirstCfg)).outcome, Outcome::Done);
    const OptionTree::Node wide = h.tree.find(QStringLiteral("OPTION00000001_VALUE00000002"));
    ASSERT_NE(wide, OptionTree::NoNode);
    h.tree.setChecked(wide, true);
    h.treeEditor.checkToggled(wide);
    h.treeEditor.mouseReleased();
    EXPECT_EQ(h.edited(), QLatin1String(FirstCfg));
    EXPECT_FALSE(h.tree.isChecked(h.tree.find(QStringLiteral("OPTION00000001_VALUE00000002"))));
    EXPECT_TRUE(h.status.text().contains(QStringLiteral("wider than the option's 4 bits")))
        << h.status.text().toStdString();
}

// A module whose configuration carries an identifier of no predefined
// configuration is shown without a tree; writing that back is refused before
// a port is chosen, unless the caller says to write it all the same.
TEST(TypedEdits, AWriteOfAnUnknownIdentifierIsRefusedBeforeAnythingIsSent)
{
    Harness h;
    h.read(TypedInfoFile, QStringLiteral("0900000051000000000000AB80"));
    ASSERT_EQ(h.configuration.txtCfgEdited(), QStringLiteral("0900000051000000000000AB80"));
    (void)h.configuration.setEditedConfiguration(
        HexToStr(QStringLiteral("0A00000051000000000000AB80")));
    h.module.commands.clear();
    h.chooser.uses = 0;
    h.messages.clear();

    const FlowResult refused = h.write.writeConfig();
    EXPECT_EQ(refused.outcome, Outcome::ValueRefused);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("0000000A")))
        << refused.message.toStdString();
    EXPECT_EQ(h.messages.shown(), QStringList{refused.message});
    EXPECT_EQ(h.chooser.uses, 0);
    EXPECT_TRUE(h.module.commands.isEmpty());

    h.write.setWriteUnknownIdentifier(true);
    h.write.setConfirmChanges(false);
    h.module.answers.insert(QStringLiteral("SETAPPCFG"), QStringLiteral("OK"));
    h.write.setVerify(false);
    EXPECT_EQ(h.write.writeConfig().outcome, Outcome::Done);
    EXPECT_TRUE(h.module.commands.contains(QStringLiteral("SETAPPCFG 0A00000051000000000000AB80")))
        << h.module.commands.join(u',').toStdString();
}

} // namespace
} // namespace modcfg::test
