#include "harness.h"
#include "optionkeys.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace modcfg::test {
namespace {

enum class Action {
    Toggle,                // the check box flips, then the mouse is released
    DoubleClick,           // the node is selected, then double-clicked
    ToggleThenDoubleClick, // a toggle whose release comes after a double-click
};

// Expected check box of one node. For keys containing _VALUE the same flag also says whether the
// node is bold, so an item that is checked but not bold fails.
struct NodeState
{
    const char *key;
    bool checked;
};

struct TreeCase
{
    // Becomes the last part of the test name, so it must be unique and hold only letters, digits
    // and underscores. A name starting with "Refused" also makes the test expect one message when
    // something is typed.
    const char *name;
    bool locked; // read the module of the "Locked" configuration
    Action action;
    const char *key;    // the node acted on
    // Replacing the tag puts the handler in front of a value it cannot use: "zz" is not hex, "ab"
    // is too short for a three-character option, and 000000FF is no valid configuration index.
    const char *tagKey; // a node whose tag is replaced first (or nullptr)
    const char *tag;
    const char *typed;      // what the scripted editor types (nullptr: Cancel)
    const char *opened;     // value box when the editor opened (nullptr: no editor)
    const char *title;      // its title then
    // Cancel does not imply nullptr here. ToggleOnIntLeafOpensEditorOnMinimum cancels, yet the
    // start value 0000001E is written, and 5A00 becomes 1E00.
    const char *edited;     // the edited configuration afterwards (nullptr: unchanged)
    const char *optionText; // text of the option node of key afterwards (or nullptr)
    NodeState states[3];    // check boxes afterwards ({nullptr} ends the list)
    // When false, the node acted on must still be selected afterwards; it is not enough that some
    // node is.
    bool selectionCleared;
};

#define ROOT "CONFIGURATION00000000"
#define LROOT "CONFIGURATION00000001"
#define MODE "OPTION00000000"
// Adjacent literals join, so this key is OPTION00000000_VALUE00000000: the option's key, then the
// item within it. The test relies on that prefix to get from an item back to its option.
#define MODE_OFF MODE "_VALUE00000000"
#define MODE_ON MODE "_VALUE00000001"
#define MODE_AUTO MODE "_VALUE00000002"
#define FLAGS "OPTION00000001"
// The two items cover separate bits of the Flags byte. From 80, toggling LOW gives 81 and toggling
// HIGH gives 00; neither may disturb the other's bit.
#define LOW FLAGS "_VALUE00000000"
#define HIGH FLAGS "_VALUE00000001"
// Stored in two bytes, low byte first: 5A00 in the module is shown as 0000005A, and typing 2a
// writes 2A00.
#define DELAY "OPTION00000002"
#define KEY "OPTION00000003"
#define NAME "OPTION00000004"

// Open module:   01000000 00 80 5A00 1234 616263
// Locked module: 02000000 00 01 5A00 1234 616263 (Mode preset 2, Flags preset 81)
constexpr TreeCase TreeCases[] = {
    {"ConfigurationNodeToggleIsUndone",
     false,
     Action::Toggle,
     ROOT,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     {{ROOT, false}},
     true},
    {"ListItemToggleWritesItsValue",
     false,
     Action::Toggle,
     MODE_ON,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     "01000000"
     "01"
     "80"
     "5A00"
     "1234"
     "616263",
     "Mode:On",
     {{MODE_ON, true}, {MODE_OFF, false}, {MODE_AUTO, false}},
     false},
    {"CheckedListItemStaysChecked",
     false,
     Action::Toggle,
     MODE_OFF,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     "Mode:Off",
     {{MODE_OFF, true}, {MODE_ON, false}},
     false},
    {"LockedListOtherItemIsUndone",
     true,
     Action::Toggle,
     MODE_ON,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     "Mode:Off",
     {{MODE_ON, false}, {MODE_OFF, true}},
     true},
    {"LockedListPresetItemIsTaken",
     true,
     Action::Toggle,
     MODE_AUTO,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     "02000000"
     "02"
     "01"
     "5A00"
     "1234"
     "616263",
     "Mode:Auto",
     {{MODE_AUTO, true}, {MODE_OFF, false}},
     false},
    {"BitFieldItemSetMasks",
     false,
     Action::Toggle,
     LOW,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     "01000000"
     "00"
     "81"
     "5A00"
     "1234"
     "616263",
     "Flags:81",
     {{LOW, true}, {HIGH, true}},
     false},
    {"BitFieldItemResetMasks",
     false,
     Action::Toggle,
     HIGH,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     "01000000"
     "00"
     "00"
     "5A00"
     "1234"
     "616263",
     "Flags:00",
     {{LOW, false}, {HIGH, false}},
     false},
    {"LockedBitFieldFallsBackToPreset",
     true,
     Action::Toggle,
     LOW,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     "02000000"
     "00"
     "81"
     "5A00"
     "1234"
     "616263",
     "Flags:81",
     {{LOW, true}, {HIGH, true}},
     false},
    {"DoubleClickOnValueNodeDoesNothing",
     false,
     Action::DoubleClick,
     MODE_ON,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     "Mode:Off",
     {{MODE_ON, false}, {MODE_OFF, true}},
     false},
    {"ToggleOnIntLeafOpensEditorOnMinimum",
     false,
     Action::Toggle,
     DELAY,
     DELAY,
     "zz",
     nullptr,
     "0000001E",
     "Delay",
     "01000000"
     "00"
     "80"
     "1E00"
     "1234"
     "616263",
     "Delay:0000001E s",
     {{DELAY, false}},
     true},
    {"DoubleClickOnIntLeafWritesTypedValue",
     false,
     Action::DoubleClick,
     DELAY,
     nullptr,
     nullptr,
     "2a",
     "0000005A",
     "Delay",
     "01000000"
     "00"
     "80"
     "2A00"
     "1234"
     "616263",
     "Delay:0000002A s",
     {{DELAY, false}},
     true},
    {"RefusedIntValueKeepsStartValue",
     false,
     Action::DoubleClick,
     DELAY,
     nullptr,
     nullptr,
     "5",
     "0000005A",
     "Delay",
     nullptr,
     "Delay:0000005A s",
     {{DELAY, false}},
     true},
    {"ToggleOnBinLeafOpensNothing",
     false,
     Action::Toggle,
     KEY,
     nullptr,
     nullptr,
     "0000",
     nullptr,
     nullptr,
     nullptr,
     "Key:1234",
     {{KEY, false}},
     true},
    {"BinLeafWithoutHexTagOpensOnZeros",
     false,
     Action::DoubleClick,
     KEY,
     KEY,
     "zz",
     "0a 0b",
     "0000",
     "Key",
     "01000000"
     "00"
     "80"
     "5A00"
     "0A0B"
     "616263",
     "Key:0A0B",
     {{KEY, false}},
     true},
    {"StrLeafWithOtherLengthOpensOnZeros",
     false,
     Action::DoubleClick,
     NAME,
     NAME,
     "ab",
     "xyz",
     "000",
     "Name",
     "01000000"
     "00"
     "80"
     "5A00"
     "1234"
     "78797A",
     "Name:xyz",
     {{NAME, false}},
     true},
    {"DoubleClickDropsPendingToggle",
     false,
     Action::ToggleThenDoubleClick,
     MODE_ON,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     "Mode:Off",
     {{MODE_OFF, true}},
     false},
    {"ConfigurationIndexOutOfRangeEndsSilently",
     false,
     Action::Toggle,
     MODE_ON,
     ROOT,
     "000000FF",
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     "Mode:Off",
     {{MODE_OFF, true}},
     false},
};

// GoogleTest builds a new fixture for each table row, so tags, queued input and messages of one
// case cannot leak into the next.
class TreeInteraction : public testing::TestWithParam<TreeCase>
{
protected:
    Harness h;
    OptionTree::Node node(const char *key) const { return h.tree.find(QString::fromLatin1(key)); }
};

// One body serves all rows: read, prepare, act, then compare every visible result. Columns holding
// nullptr either skip a check or demand that nothing happened, as their field comments say.
TEST_P(TreeInteraction, EditsTheConfigurationAsTheNodeAllows)
{
    const TreeCase &t = GetParam();
    const QString module = t.locked ? LockedCfg : OpenCfg;
    h.read(TestInfoFile, module);
    // Reading has to be silent, because the message count at the end is meant to cover the click
    // alone.
    ASSERT_TRUE(h.messages.shown().isEmpty());
    const OptionTree::Node s = node(t.key);
    ASSERT_NE(s, OptionTree::NoNode);
    // Done after the read, which fills the tree, and before the click, so that only the handler
    // meets the odd tag.
    if (t.tagKey)
        h.tree.setTag(node(t.tagKey), QString::fromLatin1(t.tag));
    // Queued even for ToggleOnBinLeafOpensNothing: if an editor did open there, 0000 would replace
    // 1234 and the configuration check would show it.
    if (t.typed)
        h.editors.enqueue(QString::fromLatin1(t.typed));

    switch (t.action) {
    case Action::Toggle:
        // The view flips the box before anyone is told, so the test does the same. For MODE_OFF,
        // which starts checked, this clears the box, and the editor has to set it again.
        h.tree.setChecked(s, !h.tree.isChecked(s));
        h.treeEditor.checkToggled(s);
        // Nothing may be carried out yet; the toggle waits for the release.
        EXPECT_TRUE(h.treeEditor.isCheckPending());
        h.treeEditor.mouseReleased();
        break;
    case Action::DoubleClick:
        h.tree.setSelected(s);
        h.treeEditor.doubleClicked();
        break;
    case Action::ToggleThenDoubleClick:
        h.tree.setChecked(s, !h.tree.isChecked(s));
        h.treeEditor.checkToggled(s);
        // The double-click must discard the noted toggle. The release that follows then finds
        // nothing pending and leaves Mode at Off.
        h.treeEditor.doubleClicked();
        h.treeEditor.mouseReleased();
        h.tree.setChecked(s, false); // what the view shows is not the configuration
        break;
    }
    // Whatever the action was, its flow must have ended by now: no toggle left waiting and the
    // guard released, even where the change was refused or cancelled.
    EXPECT_FALSE(h.treeEditor.isCheckPending());
    EXPECT_FALSE(h.guard.isBusy());

    // Without an expected text the module must come back exactly as read.
    const QString expected = t.edited ? QString::fromLatin1(t.edited) : module;
    EXPECT_EQ(h.edited(), expected);
    EXPECT_EQ(h.configuration.txtCfgEdited(), expected);

    const auto &openings = h.editors.openings();
    if (t.opened) {
        // Must stop the test on failure, since the next lines index the first opening. It also
        // catches an editor opened twice by one click.
        ASSERT_EQ(openings.size(), 1);
        EXPECT_EQ(openings[0].value, QString::fromLatin1(t.opened));
        EXPECT_EQ(openings[0].title, QString::fromLatin1(t.title));
    } else {
        EXPECT_TRUE(openings.isEmpty());
    }

    if (t.optionText) {
        // An option key is 14 characters, "OPTION" plus eight digits. OPTION00000000_VALUE00000001
        // is thus cut to OPTION00000000, whose text shows the value; a leaf's key stays as it is.
        const QString key = QString::fromLatin1(t.key).left(14);
        EXPECT_EQ(h.tree.text(h.tree.find(key)), QString::fromUtf8(t.optionText));
    }
    // Rows naming fewer than three nodes leave the rest zero-initialised, so their key is null and
    // ends the loop.
    for (const NodeState &state : t.states) {
        if (!state.key)
            break;
        SCOPED_TRACE(state.key);
        EXPECT_EQ(h.tree.isChecked(node(state.key)), state.checked);
        if (QString::fromLatin1(state.key).contains(QLatin1String("_VALUE"))) {
            EXPECT_EQ(h.tree.isBold(node(state.key)), state.checked);
        }
    }
    if (t.selectionCleared) {
        EXPECT_EQ(h.tree.selected(), OptionTree::NoNode);
    } else {
        EXPECT_EQ(h.tree.selected(), s);
    }

    // Only a refused entry may show a message. Undone toggles, cancelled editors and the bad
    // configuration index all have to stay silent here.
    const int refusals = t.typed && QByteArray(t.name).startsWith("Refused") ? 1 : 0;
    EXPECT_EQ(h.messages.shown().size(), refusals);
}

// The generator names tests after their row, for example
// Table/TreeInteraction.EditsTheConfigurationAsTheNodeAllows/BitFieldItemSetMasks, so a failure
// points at the row without counting.
INSTANTIATE_TEST_SUITE_P(Table, TreeInteraction, testing::ValuesIn(TreeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A change refused because the option is locked says so on the status line,
// whichever way it was tried; an allowed one says nothing of the kind.
struct LockCase
{
    const char *name;
    // Only Toggle is told apart in this test; any other value runs as a double-click.
    Action action;
    const char *key;
    const char *status; // nullptr: no word of a lock
};

// MODE_AUTO is the one row without a lock message, because it is the preset itself (Mode preset 2)
// and choosing it is allowed.
constexpr LockCase LockCases[] = {
    {"ListItemSpringsBack", Action::Toggle, MODE_ON,
     "Mode: locked by the predefined configuration Locked"},
    {"ListPresetIsTaken", Action::Toggle, MODE_AUTO, nullptr},
    {"BitFieldKeepsItsPreset", Action::Toggle, LOW,
     "Flags: locked by the predefined configuration Locked"},
    {"IntLeafToggle", Action::Toggle, DELAY,
     "Delay: locked by the predefined configuration Locked"},
    {"IntLeafDoubleClick", Action::DoubleClick, DELAY,
     "Delay: locked by the predefined configuration Locked"},
    {"StrLeafDoubleClick", Action::DoubleClick, NAME,
     "Name: locked by the predefined configuration Locked"},
};

class LockedOption : public testing::TestWithParam<LockCase>
{
};

TEST_P(LockedOption, SaysWhyNothingChanged)
{
    const LockCase &c = GetParam();
    Harness h;
    // The "Locked" configuration locks every option here.
    QString document = TestInfoFile;
    // Works on a copy, so TestInfoFile keeps its value for other tests. 1F has five bits set, as
    // many as the module has options, where 03 has two. Were the text not found, nothing would be
    // replaced and Delay and Name would stay unlocked.
    document.replace(QStringLiteral("D=\"03\""), QStringLiteral("D=\"1F\""));
    h.read(document, LockedCfg);
    // Clears whatever reading left on the status line, so the text checked below can only come
    // from the click.
    h.status.setText(QString());
    const OptionTree::Node s = h.tree.find(QString::fromLatin1(c.key));
    ASSERT_NE(s, OptionTree::NoNode);
    if (c.action == Action::Toggle) {
        h.tree.setChecked(s, !h.tree.isChecked(s));
        h.treeEditor.checkToggled(s);
        h.treeEditor.mouseReleased();
    } else {
        h.tree.setSelected(s);
        h.treeEditor.doubleClicked();
    }
    // Holds for each row: a locked leaf must be refused before its editor opens, not after the
    // technician has typed a value.
    EXPECT_TRUE(h.editors.openings().isEmpty());
    if (c.status)
        EXPECT_EQ(h.status.text(), QString::fromLatin1(c.status));
    else
        EXPECT_FALSE(h.status.text().contains(QStringLiteral("locked")));
}

INSTANTIATE_TEST_SUITE_P(Table, LockedOption, testing::ValuesIn(LockCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The integer editor names the option it edits, its unit and its limits,
// whether it was opened by a double-click or by a check box.
TEST(TreeInteractionSequence, IntegerEditorShowsTheOptionItEdits)
{
    // Nothing is queued, so the editor is cancelled at once. Its labels are read after it has
    // closed, which works because the tree editor keeps the same IntValueEditor.
    Harness h;
    h.read(TestInfoFile, OpenCfg);
    const OptionTree::Node delay = h.tree.find(QStringLiteral(DELAY));
    h.tree.setChecked(delay, true);
    h.treeEditor.checkToggled(delay);
    h.treeEditor.mouseReleased();
    ASSERT_EQ(h.editors.openings().size(), 1);
    EXPECT_EQ(h.editors.openings()[0].title, QStringLiteral("Delay"));
    IntValueEditor &editor = h.treeEditor.intEditor();
    EXPECT_EQ(editor.optionName(), QStringLiteral("Delay"));
    EXPECT_EQ(editor.unit(), QStringLiteral(" s"));
    EXPECT_FALSE(editor.limitsText().isEmpty());
}

TEST(TreeInteractionSequence, BitFieldItemCheckedThenUncheckedRestoresTheValue)
{
    Harness h;
    h.read(TestInfoFile, OpenCfg);
    const OptionTree::Node low = h.tree.find(QStringLiteral(LOW));
    // Two complete toggles take Flags from 80 to 81 and back to 80. The node handle is looked up
    // once, so it has to stay valid across an edit.
    for (const bool check : {true, false}) {
        h.tree.setChecked(low, check);
        h.treeEditor.checkToggled(low);
        h.treeEditor.mouseReleased();
    }
    EXPECT_EQ(h.configuration.txtCfgEdited(), OpenCfg);
    EXPECT_FALSE(h.tree.isChecked(low));
    EXPECT_TRUE(h.tree.isChecked(h.tree.find(QStringLiteral(HIGH))));
}

TEST(TreeInteractionSequence, MouseReleaseWithoutToggleDoesNothing)
{
    Harness h;
    h.read(TestInfoFile, OpenCfg);
    const OptionTree::Node on = h.tree.find(QStringLiteral(MODE_ON));
    // Selected on purpose: a release must act on a noted toggle only, never on the selection.
    h.tree.setSelected(on);
    h.treeEditor.mouseReleased();
    EXPECT_EQ(h.configuration.txtCfgEdited(), OpenCfg);
    EXPECT_FALSE(h.tree.isChecked(on));
}

} // namespace
} // namespace modcfg::test

namespace modcfg::test {
namespace {

// An editor that is open when the main window is closed: the window asks
// the flows to stop, then the technician types and presses OK.
class StopWhileOpen : public ValueEditors
{
public:
    // Keeps references only, so guard and messages must outlive this object.
    StopWhileOpen(FlowGuard &guard, Messages &messages)
        : m_guard(guard)
        , m_messages(messages)
    {
    }
    // Called from within doubleClicked, where a modal dialog would run. The stop comes before the
    // entry, so ok() still accepts 2A and only the tree editor can keep it from being written.
    void runInt(IntValueEditor &editor) override
    {
        busyWhileOpen = m_guard.isBusy();
        m_guard.requestStop();
        editor.setTxtOptValue(QStringLiteral("2A"));
        accepted = editor.ok(m_messages);
    }
    void runBin(BinValueEditor &) override {}
    void runStr(StrValueEditor &) override {}
    // Noted during runInt and checked after doubleClicked has returned, since the guard is no
    // longer busy by then.
    bool busyWhileOpen = false;
    bool accepted = false;

private:
    FlowGuard &m_guard;
    Messages &m_messages;
};

TEST(TreeInteractionSequence, StopWhileAnEditorIsOpenWritesNothing)
{
    Harness h;
    StopWhileOpen editors(h.guard, h.messages);
    // A second tree editor on the harness's configuration and guard, needed to plug in the special
    // editors; h.treeEditor is not used here.
    OptionTreeEditor treeEditor(h.configuration, editors, h.status, h.guard);
    h.read(TestInfoFile, OpenCfg);

    // Has to exist before the double-click, because a spy records only signals sent after it was
    // made.
    QSignalSpy idle(&h.guard, &FlowGuard::idle);
    h.tree.setSelected(h.tree.find(QStringLiteral(DELAY)));
    treeEditor.doubleClicked();
    EXPECT_TRUE(editors.busyWhileOpen);
    EXPECT_TRUE(editors.accepted);
    // Without the stop, the same entry would turn 5A00 into 2A00, as
    // DoubleClickOnIntLeafWritesTypedValue shows.
    EXPECT_EQ(h.configuration.txtCfgEdited(), OpenCfg);
    EXPECT_FALSE(h.guard.isBusy());
    // wait() counts only signals that arrive while it runs the event loop. The idle signal must
    // therefore come after doubleClicked has returned, not from inside it.
    EXPECT_TRUE(idle.wait(5000));
}

} // namespace
} // namespace modcfg::test

namespace modcfg::test {
namespace {

// L comes from the module. A binary or string option far longer than the
// configuration opens its editor with the length the module claims, but not
// with hundreds of megabytes of zeros; whatever comes back is refused.
TEST(TreeInteractionSequence, OversizedLeafOptionOpensWithoutHugeStartValue)
{
    const QString infoFile = QStringLiteral(R"(<?xml version="1.0"?>
<CFG>
 <OPTS L="06">
  <O N="Blob" S="30" L="7FFFFFF8" T="BIN"/>
  <O N="Text" S="30" L="7FFFFFF8" T="STR"/>
 </OPTS>
 <PDF><C N="Only" V="03">01000000 0000</C></PDF>
</CFG>
)");
    Harness h;
    h.read(infoFile, QStringLiteral("010000000000"));
    for (const char *key : {"OPTION00000000", "OPTION00000001"}) {
        SCOPED_TRACE(key);
        h.tree.setSelected(h.tree.find(QLatin1String(key)));
        h.treeEditor.doubleClicked();
        ASSERT_FALSE(h.editors.openings().isEmpty());
        const ScriptedValueEditors::Opening &opened = h.editors.openings().last();
        // L is hex and counts bits: 7FFFFFF8 is 2147483640, and divided by 8 that gives 268435455
        // bytes.
        EXPECT_EQ(opened.len, QStringLiteral("268435455"));
        // Twelve characters are the hex digits of the whole six-byte configuration, a tiny
        // fraction of the claimed length.
        EXPECT_LE(opened.value.size(), 12);
        EXPECT_TRUE(h.tree.text(h.tree.find(QLatin1String(key))).endsWith(u":Wrong Value"));
    }
    EXPECT_EQ(h.edited(), QStringLiteral("010000000000"));
}

} // namespace
// The indexes in the nodes' keys: 8 hex digits at their place, either case,
// below the count; anything else names no option or item.
TEST(OptionKeys, IndexesAreTheHexDigitsBelowTheCount)
{
    const struct
    {
        const char *key;
        int count;
        int option;
        int item;
    } cases[] = {
        {"OPTION00000000", 1, 0, -1},
        {"OPTION0000001F", 32, 31, -1},
        {"OPTION0000001f", 32, 31, -1},
        {"OPTION00000020", 32, -1, -1},
        {"OPTIONFFFFFFFF", 1000, -1, -1},
        {"OPTION0000001", 32, -1, -1},
        {"OPTION0000001G", 32, -1, -1},
        {"OPTION 0000001", 32, -1, -1},
        {"OPTION+0000001", 32, -1, -1},
        {"OPTION0x000001", 32, -1, -1},
        {"OPTION00000002_VALUE0000000A", 11, 2, 10},
        {"OPTION00000002_VALUE0000000A", 10, 2, -1},
        {"OPTION00000002_VALUE-0000001", 11, 2, -1},
        {"OPTION00000002", 0, -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(OptionIndexOfKey(key, c.count), c.option);
        EXPECT_EQ(ItemIndexOfKey(key, c.count), c.item);
    }
}

} // namespace modcfg::test
