#include "inmemoryoptiontree.h"
#include "optioncodec.h"
#include "optiontreebuilder.h"

#include "functions.h"
#include "modeltestutil.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

using namespace modcfg;
using namespace modcfg::test;
using Colour = OptionTree::Colour;
using Node = OptionTree::Node;

namespace {

// ---- the in-memory tree ------------------------------------------------------------

TEST(InMemoryOptionTree, KeysAreUniqueAndChildrenKeepTheirOrder)
{
    InMemoryOptionTree tree;
    const Node root = tree.addRoot(QStringLiteral("R"), QStringLiteral("Root"));
    const Node a = tree.addChild(root, QStringLiteral("A"));
    const Node b = tree.addChild(root, QStringLiteral("B"), QStringLiteral("Bee"));
    const Node a1 = tree.addChild(a, QStringLiteral("A1"));
    // Keys are unique over the whole tree, not just among siblings: B is taken as a child, so it
    // is refused as a root too.
    EXPECT_EQ(tree.addChild(root, QStringLiteral("A")), OptionTree::NoNode);
    EXPECT_EQ(tree.addRoot(QStringLiteral("B")), OptionTree::NoNode);
    EXPECT_EQ(tree.addChild(OptionTree::NoNode, QStringLiteral("C")), OptionTree::NoNode);
    // 99 names no node of this tree and is refused like NoNode. Refused calls leave no trace: C
    // cannot be found and the size stays at four (R, A, B and A1).
    EXPECT_EQ(tree.addChild(99, QStringLiteral("C")), OptionTree::NoNode);
    EXPECT_EQ(tree.find(QStringLiteral("C")), OptionTree::NoNode);

    EXPECT_EQ(tree.size(), 4);
    EXPECT_EQ(tree.find(QStringLiteral("B")), b);
    EXPECT_EQ(tree.find(QStringLiteral("b")), OptionTree::NoNode);
    EXPECT_EQ(tree.text(b), QStringLiteral("Bee"));
    EXPECT_EQ(tree.firstChild(root), a);
    EXPECT_EQ(tree.nextSibling(a), b);
    EXPECT_EQ(tree.nextSibling(b), OptionTree::NoNode);
    EXPECT_EQ(tree.childCount(root), 2);
    EXPECT_EQ(tree.parent(a1), a);
    EXPECT_EQ(tree.parent(root), OptionTree::NoNode);

    const Node second = tree.addRoot(QStringLiteral("R2"));
    // Roots are siblings of each other, so nextSibling() also leads from one root to the next.
    EXPECT_EQ(tree.nextSibling(root), second);

    tree.setSelected(a1);
    tree.setSelected(b);
    EXPECT_EQ(tree.selected(), b);
    tree.clearSelection();
    EXPECT_EQ(tree.selected(), OptionTree::NoNode);

    tree.clear();
    EXPECT_EQ(tree.size(), 0);
    EXPECT_EQ(tree.find(QStringLiteral("R")), OptionTree::NoNode);
    // The old handle outlives its node, and its text is then empty. The key R is free again after
    // clear().
    EXPECT_EQ(tree.text(root), QString());
    EXPECT_NE(tree.addRoot(QStringLiteral("R")), OptionTree::NoNode);
}

// Handles from before a clear() name nothing afterwards, even when the new
// tree has as many nodes.
TEST(InMemoryOptionTree, HandlesOfAClearedTreeNameNoNewNode)
{
    InMemoryOptionTree tree;
    const Node root = tree.addRoot(QStringLiteral("R"), QStringLiteral("Root"));
    const Node child = tree.addChild(root, QStringLiteral("A"), QStringLiteral("a"));
    EXPECT_EQ(tree.row(child), 0);
    EXPECT_EQ(tree.first(), root);
    EXPECT_EQ(tree.last(), child);
    tree.clear();
    EXPECT_EQ(tree.first(), OptionTree::NoNode);
    const Node fresh = tree.addRoot(QStringLiteral("R"), QStringLiteral("New"));
    const Node freshChild = tree.addChild(fresh, QStringLiteral("A"), QStringLiteral("b"));
    EXPECT_NE(fresh, root);
    EXPECT_NE(fresh, child);
    EXPECT_NE(freshChild, child);
    EXPECT_EQ(tree.find(QStringLiteral("A")), freshChild);
    for (const Node stale : {root, child}) {
        EXPECT_EQ(tree.text(stale), QString());
        EXPECT_EQ(tree.row(stale), -1);
        EXPECT_EQ(tree.childCount(stale), 0);
        tree.setText(stale, QStringLiteral("stale"));
        EXPECT_EQ(tree.addChild(stale, QStringLiteral("B")), OptionTree::NoNode);
    }
    EXPECT_EQ(tree.text(fresh), QStringLiteral("New"));
    EXPECT_EQ(tree.text(freshChild), QStringLiteral("b"));
    EXPECT_EQ(tree.childCount(fresh), 1);
}

// An observer hears of every change as it happens, and of nothing that
// changes nothing: a refresh that sets the same values tells it nothing.
TEST(InMemoryOptionTree, ObserverHearsOfRealChangesOnly)
{
    struct Recorder : OptionTreeObserver
    {
        InMemoryOptionTree *tree = nullptr;
        QStringList events;
        void aboutToClear() override { events << QStringLiteral("clearing %1").arg(tree->size()); }
        void cleared() override { events << QStringLiteral("cleared %1").arg(tree->size()); }
        void aboutToAdd(Node parent, int row) override
        {
            // Before the addition: the parent does not count the node yet.
            events << QStringLiteral("adding %1 %2 of %3")
                          .arg(tree->key(parent))
                          .arg(row)
                          .arg(parent == OptionTree::NoNode ? tree->roots().size()
                                                            : tree->childCount(parent));
        }
        void added(Node node) override
        {
            events << QStringLiteral("added %1 row %2").arg(tree->key(node)).arg(tree->row(node));
        }
        void changed(Node node, Property property) override
        {
            events << QStringLiteral("changed %1 %2").arg(tree->key(node)).arg(int(property));
        }
        void expandedChanged(Node node, bool expanded) override
        {
            events << QStringLiteral("expanded %1 %2").arg(tree->key(node)).arg(expanded);
        }
        void selectedChanged(Node node) override
        {
            events << QStringLiteral("selected %1").arg(tree->key(node));
        }
    };
    InMemoryOptionTree tree;
    Recorder recorder;
    recorder.tree = &tree;
    tree.setObserver(&recorder);
    const Node root = tree.addRoot(QStringLiteral("R"));
    tree.addRoot(QStringLiteral("R2"));
    const Node a = tree.addChild(root, QStringLiteral("A"));
    tree.addChild(root, QStringLiteral("B"));
    EXPECT_EQ(tree.addChild(root, QStringLiteral("A")), OptionTree::NoNode);
    EXPECT_EQ(recorder.events, (QStringList{"adding  0 of 0", "added R row 0", "adding  1 of 1",
                                            "added R2 row 1", "adding R 0 of 0", "added A row 0",
                                            "adding R 1 of 1", "added B row 1"}));

    using Property = OptionTreeObserver::Property;
    const struct
    {
        std::function<void()> set;
        Property property;
    } setters[] = {
        {[&] { tree.setText(a, QStringLiteral("x")); }, Property::Text},
        {[&] { tree.setTag(a, QStringLiteral("01")); }, Property::Tag},
        {[&] { tree.setChecked(a, true); }, Property::Checked},
        {[&] { tree.setBold(a, true); }, Property::Bold},
        {[&] { tree.setItalic(a, true); }, Property::Italic},
        {[&] { tree.setForeColour(a, Colour::Grey); }, Property::Colour},
        {[&] { tree.setToolTip(a, QStringLiteral("t")); }, Property::ToolTip},
    };
    for (const auto &setter : setters) {
        recorder.events.clear();
        setter.set();
        setter.set(); // the same value again
        EXPECT_EQ(recorder.events,
                  QStringList{QStringLiteral("changed A %1").arg(int(setter.property))});
    }
    recorder.events.clear();
    tree.setExpanded(a, true);
    tree.setExpanded(a, true);
    tree.setExpanded(a, false);
    tree.setSelected(a);
    tree.setSelected(a);
    tree.clearSelection();
    tree.clearSelection();
    tree.setText(OptionTree::NoNode, QStringLiteral("y"));
    EXPECT_EQ(recorder.events,
              (QStringList{"expanded A 1", "expanded A 0", "selected A", "selected "}));

    recorder.events.clear();
    tree.clear();
    EXPECT_EQ(recorder.events, (QStringList{"clearing 4", "cleared 0"}));
    tree.setObserver(nullptr);
    tree.addRoot(QStringLiteral("R"));
    EXPECT_EQ(recorder.events.size(), 2);
}

// ---- building the option tree -----------------------------------------------------

// Sixteen bytes; the options:
//  0 Mode   INT 8 bits at byte 4      1 Level INT 8 bits at byte 5, unit %
//  2 Flags  BITFIELD at byte 6        3 Key   BIN 16 bits at bytes 7-8
//  4 Name   STR 16 bits at bytes 9-10 5-7 Spare, 8 Ninth INT at bytes 11-14
//  9 Bad    does not fit
constexpr const char *Document = R"(<CFG><OPTS L="10">
 <O N="Mode" S="20" L="8" T="INT"><L V="1">On</L><L V="0">Off</L></O>
 <O N="Level" S="28" L="8" T="INT" U="%"><L V="A">Ten</L><L V="14">Twenty</L></O>
 <O N="Flags" S="30" L="8" T="BITFIELD"><L V="01" M="01">Low</L><L V="80" M="80">High</L></O>
 <O N="Key" S="38" L="10" T="BIN"><L V="0000">Not set</L></O>
 <O N="Name" S="48" L="10" T="STR"><L V="AB">Letters</L></O>
 <O N="Spare5" S="58" L="8" T="INT"/>
 <O N="Spare6" S="60" L="8" T="INT"/>
 <O N="Spare7" S="68" L="8" T="INT"/>
 <O N="Ninth" S="70" L="8" T="INT"><L V="0">Zero</L></O>
 <O N="Bad" S="7FFFFFF0" L="8" T="INT"><L V="0">Zero</L></O>
</OPTS><PDF>
 <C N="Other" I="11111111" V="3FF">11111111 000000000000000000000000</C>
 <C N="Main" I="01020304" V="3FF" D="1">04030201 01 14 81 0000 4142 0000000000</C>
 <C N="Duplicate" I="01020304" V="3FF">04030201 000000000000000000000000</C>
 <C N="Only 0 and 2" I="0A0B0C0D" V="05">0D0C0B0A 000000000000000000000000</C>
 <C N="Only 8" I="0E0E0E0E" V="0100">0E0E0E0E 000000000000000000000000</C>
 <C N="Nothing" I="0F0F0F0F" V="0">0F0F0F0F 000000000000000000000000</C>
</PDF></CFG>)";

class BuildTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_info.InfoFile = QString::fromLatin1(Document);
        QString reason;
        // A fatal failure in SetUp() makes gtest skip the test body, so no test works on a
        // document that did not parse.
        ASSERT_TRUE(ParseOptionDefinitions(m_info, &reason)) << reason.toStdString();
        // Entry 1 is Main: Mode 01 (On), Level 14 hex (Twenty), Flags 81, Key 0000, Name AB. Until
        // a test edits it, the configuration equals its own preset.
        m_configuration = m_info.Predefs.Items[1].Data;
    }

    Node option(int n) const
    {
        // Keys carry the index as eight upper-case hex digits, so option 1 is OPTION00000001. A
        // hidden option gives NoNode.
        return m_tree.find(QStringLiteral("OPTION%1").arg(n, 8, 16, QLatin1Char('0')).toUpper());
    }
    Node value(int n, int k) const
    {
        return m_tree.find(QStringLiteral("OPTION%1_VALUE%2")
                               .arg(n, 8, 16, QLatin1Char('0'))
                               .arg(k, 8, 16, QLatin1Char('0'))
                               .toUpper());
    }
    // Writes value text into option n of the configuration being edited.
    void edit(int n, const char *text)
    {
        QString value = QString::fromLatin1(text);
        // A fatal assertion leaves only this helper; the calling test runs on, though it is marked
        // as failed.
        ASSERT_NE(WriteOptionValue(m_configuration, m_info.Options.Items[n], value), WrongValue);
    }
    bool build() { return BuildOptionTree(m_configuration, m_info, m_tree); }

    DeviceInfo m_info;
    QByteArray m_configuration;
    InMemoryOptionTree m_tree;
};

TEST_F(BuildTree, FindPredefCfgTakesTheFirstExactMatch)
{
    // Entries 1 and 2 share this identifier and the lower index wins. The text must match exactly:
    // lower case or a dropped leading zero finds nothing.
    EXPECT_EQ(FindPredefCfg(m_info, QStringLiteral("01020304")), 1);
    EXPECT_EQ(FindPredefCfg(m_info, QStringLiteral("0F0F0F0F")), 5);
    EXPECT_EQ(FindPredefCfg(m_info, QStringLiteral("0f0f0f0f")), -1);
    EXPECT_EQ(FindPredefCfg(m_info, QStringLiteral("F0F0F0F")), -1);
}

TEST_F(BuildTree, RootIsTheConfigurationThatTheIdentifierNames)
{
    ASSERT_TRUE(build());
    ASSERT_EQ(m_tree.roots().size(), 1);
    const Node root = m_tree.roots().first();
    // The key holds the entry's index, not its identifier.
    EXPECT_EQ(m_tree.key(root), QStringLiteral("CONFIGURATION00000001"));
    EXPECT_EQ(m_tree.text(root), QStringLiteral("Main"));
    EXPECT_EQ(m_tree.tag(root), QStringLiteral("00000001"));
    EXPECT_TRUE(m_tree.isExpanded(root));
    // Mask 3FF has ten bits set, so ten options appear, even Bad, whose bits lie outside the data.
    EXPECT_EQ(m_tree.childCount(root), 10);
    EXPECT_FALSE(m_tree.isExpanded(option(0)));
}

TEST_F(BuildTree, NoMatchingConfigurationClearsTheTree)
{
    ASSERT_TRUE(build());
    // The identifier becomes 01020355, which no entry has. The nodes of the first build must go as
    // well.
    m_configuration[0] = char(0x55);
    EXPECT_FALSE(build());
    EXPECT_EQ(m_tree.size(), 0);
}

struct VisibilityCase
{
    const char *identifier; // the first four bytes
    const char *shown;      // option indexes, in order
};

// gtest finds this by argument-dependent lookup; without it a failed case would be printed as raw
// bytes.
void PrintTo(const VisibilityCase &c, std::ostream *os)
{
    *os << "identifier " << c.identifier;
}

class Visibility : public BuildTree, public ::testing::WithParamInterface<VisibilityCase>
{
};

TEST_P(Visibility, MaskSelectsTheOptions)
{
    const auto &c = GetParam();
    // Only the identifier changes, so the options keep Main's values while another entry's mask
    // picks those shown.
    m_configuration.replace(0, 4, Bytes(c.identifier));
    ASSERT_TRUE(build());
    // OPTION is six characters and the index eight, so position 13 is the last digit, which is
    // enough for indexes 0 to 9.
    QString shown;
    for (Node o = m_tree.firstChild(m_tree.roots().first()); o != OptionTree::NoNode;
         o = m_tree.nextSibling(o))
        shown += m_tree.key(o).mid(13, 1);
    EXPECT_EQ(shown, QString::fromLatin1(c.shown));
}

// The masks explain the lists: 05 is binary 101, hence options 0 and 2; 0100 has bit 8 set; 0
// shows nothing, yet the build succeeds with a bare root.
constexpr VisibilityCase VisibilityCases[] = {
    {"04 03 02 01", "0123456789"},
    {"0D 0C 0B 0A", "02"},
    {"0E 0E 0E 0E", "8"},
    {"0F 0F 0F 0F", ""},
};
INSTANTIATE_TEST_SUITE_P(Table, Visibility, ::testing::ValuesIn(VisibilityCases));

TEST_F(BuildTree, OptionNodesShowNameAndDisplay)
{
    // 63 hex is 99, neither Ten (0A) nor Twenty (14), so Level shows the value itself with its
    // unit.
    edit(1, "00000063");
    ASSERT_TRUE(build());
    struct Expect
    {
        int n;
        const char *text;
        const char *tag;
    };
    // The text ends in the matching item's name, or in the value when none matches, and the tag
    // keeps the value. Flags shows its value although both of its items match.
    for (const Expect e :
         {Expect{0, "Mode:On", "00000001"}, Expect{1, "Level:00000063%", "00000063"},
          Expect{2, "Flags:81", "81"}, Expect{3, "Key:Not set", "0000"},
          Expect{4, "Name:Letters", "AB"}, Expect{9, "Bad:Wrong Value", ""}}) {
        SCOPED_TRACE(e.n);
        EXPECT_EQ(m_tree.text(option(e.n)), QString::fromLatin1(e.text));
        EXPECT_EQ(m_tree.tag(option(e.n)), QString::fromLatin1(e.tag));
    }
    // Value nodes: item name and V; none checked when the value matches no item.
    EXPECT_EQ(m_tree.key(value(1, 1)), QStringLiteral("OPTION00000001_VALUE00000001"));
    EXPECT_EQ(m_tree.text(value(1, 1)), QStringLiteral("Twenty"));
    // The document's V of 14 is widened to eight digits, the form in which an INT option's own
    // value is tagged.
    EXPECT_EQ(m_tree.tag(value(1, 1)), QStringLiteral("00000014"));
    EXPECT_EQ(m_tree.childCount(option(1)), 2);
    EXPECT_FALSE(m_tree.isChecked(value(1, 0)));
    EXPECT_FALSE(m_tree.isChecked(value(1, 1)));
    EXPECT_EQ(m_tree.childCount(option(5)), 0);
    // An option that does not fit has no value to match its items.
    EXPECT_FALSE(m_tree.isChecked(value(9, 0)));
}

TEST_F(BuildTree, LockedOptionsAreRedAndTheirOtherValuesGrey)
{
    edit(0, "00000000"); // the locked option differs from its preset
    edit(1, "0000000A");
    ASSERT_TRUE(build());
    // D of 1 sets bit 0, which locks option 0. Among its values the preset is red and the other
    // grey, whichever is current; check mark and bold follow the current value.
    EXPECT_EQ(m_tree.foreColour(option(0)), Colour::Red);
    EXPECT_EQ(m_tree.foreColour(value(0, 0)), Colour::Red);  // On: the preset
    EXPECT_EQ(m_tree.foreColour(value(0, 1)), Colour::Grey); // Off: the current value
    EXPECT_TRUE(m_tree.isChecked(value(0, 1)));
    EXPECT_TRUE(m_tree.isBold(value(0, 1)));
    EXPECT_FALSE(m_tree.isChecked(value(0, 0)));
    EXPECT_FALSE(m_tree.isBold(value(0, 0)));

    // Level is not locked: blue marks the preset, 14 hex, while the check mark sits on the current
    // value, 0A.
    EXPECT_EQ(m_tree.foreColour(option(1)), Colour::Black);
    EXPECT_EQ(m_tree.foreColour(value(1, 0)), Colour::Black); // Ten: current, not the preset
    EXPECT_EQ(m_tree.foreColour(value(1, 1)), Colour::Blue);  // Twenty: the preset
    EXPECT_TRUE(m_tree.isChecked(value(1, 0)));
}

struct BitFieldCase
{
    const char *value;
    bool low, high;
};

void PrintTo(const BitFieldCase &c, std::ostream *os)
{
    *os << "value " << c.value;
}

class BitFields : public BuildTree, public ::testing::WithParamInterface<BitFieldCase>
{
};

TEST_P(BitFields, ItemsAreCheckedByMask)
{
    const auto &c = GetParam();
    edit(2, c.value);
    ASSERT_TRUE(build());
    // An item matches when the value masked with M equals V. For 7F, 7F & 01 is 01, so Low is
    // checked; 7F & 80 is 0, so High is not.
    EXPECT_EQ(m_tree.isChecked(value(2, 0)), c.low);
    EXPECT_EQ(m_tree.isBold(value(2, 0)), c.low);
    EXPECT_EQ(m_tree.isChecked(value(2, 1)), c.high);
    EXPECT_EQ(m_tree.isBold(value(2, 1)), c.high);
    // The preset 81 matches both items.
    EXPECT_EQ(m_tree.foreColour(value(2, 0)), Colour::Blue);
    EXPECT_EQ(m_tree.foreColour(value(2, 1)), Colour::Blue);
}

constexpr BitFieldCase BitFieldCases[] = {
    {"81", true, true}, {"80", false, true}, {"7F", true, false}, {"00", false, false}};
INSTANTIATE_TEST_SUITE_P(Table, BitFields, ::testing::ValuesIn(BitFieldCases));

TEST_F(BuildTree, SameConfigurationRefreshesInPlace)
{
    ASSERT_TRUE(build());
    // The size and these handles are compared after the second build, to show that nodes were kept
    // and not created anew.
    const int size = m_tree.size();
    const Node root = m_tree.roots().first();
    const Node mode = option(0);
    const Node on = value(0, 0);
    const Node off = value(0, 1);
    EXPECT_TRUE(m_tree.isChecked(on));

    // What a refresh must set again, and what it must leave alone.
    m_tree.setForeColour(mode, Colour::Blue);
    // Off was created grey, as the other value of a locked option. This blue must survive the
    // refresh, while the blue on Mode must turn red again.
    m_tree.setForeColour(off, Colour::Blue);
    m_tree.setText(root, QStringLiteral("renamed"));

    edit(0, "00000000");
    edit(2, "80");
    ASSERT_TRUE(build());
    EXPECT_EQ(m_tree.size(), size);
    ASSERT_EQ(m_tree.roots().size(), 1);
    EXPECT_EQ(m_tree.roots().first(), root);
    EXPECT_EQ(m_tree.text(root), QStringLiteral("renamed"));
    EXPECT_EQ(option(0), mode);
    EXPECT_EQ(m_tree.text(mode), QStringLiteral("Mode:Off"));
    EXPECT_EQ(m_tree.foreColour(mode), Colour::Red);
    EXPECT_FALSE(m_tree.isChecked(on));
    EXPECT_TRUE(m_tree.isChecked(off));
    EXPECT_TRUE(m_tree.isBold(off));
    EXPECT_EQ(m_tree.foreColour(off), Colour::Blue); // value colours only on creation
    EXPECT_FALSE(m_tree.isChecked(value(2, 0)));
    EXPECT_TRUE(m_tree.isChecked(value(2, 1)));
}

TEST_F(BuildTree, AnotherConfigurationRebuilds)
{
    ASSERT_TRUE(build());
    // Identifier 0A0B0C0D is entry 3, so the root key differs from the one in the tree and the
    // build starts over.
    m_configuration.replace(0, 4, Bytes("0D 0C 0B 0A"));
    ASSERT_TRUE(build());
    ASSERT_EQ(m_tree.roots().size(), 1);
    EXPECT_EQ(m_tree.key(m_tree.roots().first()), QStringLiteral("CONFIGURATION00000003"));
    EXPECT_EQ(m_tree.find(QStringLiteral("CONFIGURATION00000001")), OptionTree::NoNode);
    EXPECT_EQ(m_tree.childCount(m_tree.roots().first()), 2);
    // Colours now follow the new configuration's presets and locks.
    EXPECT_EQ(m_tree.foreColour(option(0)), Colour::Black);
    // Entry 3 has no D and zero data, so nothing is locked and Off is the preset, although the
    // current Mode is still On.
    EXPECT_EQ(m_tree.foreColour(value(0, 0)), Colour::Black);
    EXPECT_EQ(m_tree.foreColour(value(0, 1)), Colour::Blue);
}

// ---- the sample module ------------------------------------------------------------

QString ReadFile(const QString &name)
{
    // A file that cannot be opened reads as empty text, so callers must test for that.
    QFile file(QStringLiteral(MODCFG_DATA_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll());
}

TEST(SampleModule, LoadsAndBuildsItsTree)
{
    DeviceInfo info;
    info.InfoFile = ReadFile(QStringLiteral("sample-module.xml"));
    ASSERT_FALSE(info.InfoFile.isEmpty());
    QString reason;
    ASSERT_TRUE(ParseOptionDefinitions(info, &reason)) << reason.toStdString();
    EXPECT_EQ(info.Options.Length, 36);
    EXPECT_GE(info.Options.Count, 12);
    EXPECT_GE(info.Predefs.Count, 3);

    const QByteArray configuration =
        HexToStr(ReadFile(QStringLiteral("sample-module.cfg")).trimmed());
    ASSERT_EQ(configuration.size(), info.Options.Length);
    const int c = FindPredefCfg(info, LongToHex(BytesToLong(configuration.left(4))));
    // The index is used on Items next, so -1 has to end the test here.
    ASSERT_GE(c, 0);
    EXPECT_NE(configuration, info.Predefs.Items[c].Data);

    InMemoryOptionTree tree;
    ASSERT_TRUE(BuildOptionTree(configuration, info, tree));
    int shown = 0;
    int locked = 0;
    for (Node o = tree.firstChild(tree.roots().first()); o != OptionTree::NoNode;
         o = tree.nextSibling(o)) {
        ++shown;
        locked += tree.foreColour(o) == Colour::Red;
        EXPECT_FALSE(tree.text(o).contains(WrongValue)) << tree.text(o).toStdString();
    }
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, info.Options.Count); // the predefined configuration hides some
    EXPECT_GT(locked, 0);
}

} // namespace
