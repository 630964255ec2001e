/*
 * Tests an option tree kept in a tree widget from both sides: through node handles and keys, and
 * through the widget items that a user sees and clicks. Each test builds the same small tree,
 * changes it by calls or by simulated mouse and key input, and compares what the two sides report.
 * The tree's signals for toggles, releases and double clicks are noted as strings in one shared
 * list, so a test can check which came and in what order. Tests that send input or measure the
 * column show the view first, because they depend on a laid-out window.
 */
#include "optiontreewidget.h"
#include "widgetoptiontree.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

namespace modcfg {
namespace {

using Node = OptionTree::Node;

// The view with the geometry a test needs to click a check box.
class ClickableView : public OptionTreeWidget
{
public:
    // Asks the style where it draws the check box of the item's row. The result is in viewport
    // coordinates, as visualRect() gives them, so clicks must be sent to viewport() and not to the
    // view itself.
    QPoint checkBoxCentre(QTreeWidgetItem *item)
    {
        QStyleOptionViewItem option;
        // Fills in only what the whole view shares, such as font and palette; the row's rectangle,
        // features and index are set by hand below.
        initViewItemOption(&option);
        const QModelIndex index = indexFromItem(item);
        option.rect = visualRect(index);
        // Without this flag the style reserves no room for a check box, and the rectangle it
        // returns has no usable centre.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        option.index = index;
        return style()
            ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this)
            .center();
    }
    QPoint labelPoint(QTreeWidgetItem *item)
    {
        const QRect r = visualItemRect(item);
        // Two pixels inside the row's right end, away from the check box at its start: a row from
        // x 40 to x 399 gives x 397.
        return QPoint(r.right() - 2, r.center().y());
    }
};

// Gives every test its own view, tree and event list. Node handles stay NoNode until build() is
// called.
class WidgetOptionTreeTest : public testing::Test
{
protected:
    WidgetOptionTreeTest()
        : tree(&view)
    {
        view.resize(400, 300);
        // Slots run in the order they were connected, so this one notes the key before any handler
        // that a test connects later. The rebuild test relies on that: after its clear() the
        // handle would no longer have a key.
        QObject::connect(&tree, &WidgetOptionTree::checkToggled,
                         [this](Node n) { events << QStringLiteral("toggle:") + tree.key(n); });
        QObject::connect(&tree, &WidgetOptionTree::mouseReleased,
                         [this] { events << QStringLiteral("release"); });
        QObject::connect(&tree, &WidgetOptionTree::doubleClicked,
                         [this] { events << QStringLiteral("double"); });
    }

    // CONFIGURATION / OPTION0, OPTION1 / OPTION1_VALUE0..2
    void build()
    {
        // Needs an empty tree: keys already present are refused, and the handles would then become
        // NoNode. A second call must follow a clear(), and it replaces all the stored handles.
        root = tree.addRoot(QStringLiteral("CONFIGURATION00000000"), QStringLiteral("Config"));
        opt0 = tree.addChild(root, QStringLiteral("OPTION00000000"), QStringLiteral("A:1"));
        opt1 = tree.addChild(root, QStringLiteral("OPTION00000001"), QStringLiteral("B:2"));
        // With i = 2 the key is OPTION00000001_VALUE00000002 and the text is v2.
        for (int i = 0; i < 3; ++i)
            values[i] = tree.addChild(opt1, QStringLiteral("OPTION00000001_VALUE0000000%1").arg(i),
                                      QStringLiteral("v%1").arg(i));
        // Rows under a collapsed parent have no rectangle on screen, so both levels are opened to
        // let tests click the values.
        tree.setExpanded(root, true);
        tree.setExpanded(opt1, true);
    }

    // Returns void because ASSERT_TRUE leaves the function with a plain return.
    void showView()
    {
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Declared before tree, which takes its address: the view is built first and destroyed last.
    ClickableView view;
    WidgetOptionTree tree;
    QStringList events;
    Node root = OptionTree::NoNode, opt0 = OptionTree::NoNode, opt1 = OptionTree::NoNode;
    Node values[3] = {OptionTree::NoNode, OptionTree::NoNode, OptionTree::NoNode};
};

TEST_F(WidgetOptionTreeTest, KeysOrderAndNavigation)
{
    build();
    EXPECT_EQ(tree.find(QStringLiteral("OPTION00000001")), opt1);
    EXPECT_EQ(tree.find(QStringLiteral("option00000001")), OptionTree::NoNode); // exact keys
    EXPECT_EQ(tree.find(QStringLiteral("OPTION00000009")), OptionTree::NoNode);
    // A duplicate key adds nothing, under any parent.
    EXPECT_EQ(tree.addChild(opt0, QStringLiteral("OPTION00000001")), OptionTree::NoNode);
    EXPECT_EQ(tree.addRoot(QStringLiteral("CONFIGURATION00000000")), OptionTree::NoNode);
    // The key X is new, so it is the absent parent alone that makes this fail.
    EXPECT_EQ(tree.addChild(OptionTree::NoNode, QStringLiteral("X")), OptionTree::NoNode);
    EXPECT_EQ(tree.childCount(opt0), 0);

    EXPECT_EQ(tree.childCount(root), 2);
    EXPECT_EQ(tree.firstChild(root), opt0);
    EXPECT_EQ(tree.nextSibling(opt0), opt1);
    EXPECT_EQ(tree.nextSibling(opt1), OptionTree::NoNode);
    EXPECT_EQ(tree.nextSibling(root), OptionTree::NoNode);
    EXPECT_EQ(tree.parent(root), OptionTree::NoNode);
    EXPECT_EQ(tree.parent(values[2]), opt1);
    QStringList walked;
    for (Node n = tree.firstChild(opt1); n != OptionTree::NoNode; n = tree.nextSibling(n))
        walked << tree.text(n);
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(walked, (QStringList{"v0", "v1", "v2"}));
    EXPECT_EQ(tree.key(values[1]), QStringLiteral("OPTION00000001_VALUE00000001"));
    EXPECT_EQ(view.topLevelItemCount(), 1);

    // Handles from before a clear() name nothing afterwards, even when the
    // new tree has as many nodes.
    tree.clear();
    EXPECT_EQ(view.topLevelItemCount(), 0);
    EXPECT_EQ(tree.find(QStringLiteral("OPTION00000001")), OptionTree::NoNode);
    // The same key is accepted again, since clear() forgets the keys along with the nodes.
    const Node fresh = tree.addRoot(QStringLiteral("CONFIGURATION00000000"));
    EXPECT_NE(fresh, OptionTree::NoNode);
    EXPECT_NE(fresh, root);
    EXPECT_EQ(tree.key(root), QString());
    EXPECT_EQ(tree.childCount(root), 0);
    // Writing through a stale handle must change nothing; the new root, added without a text,
    // would show it if the write landed there.
    tree.setText(opt1, QStringLiteral("stale"));
    EXPECT_EQ(tree.text(fresh), QString());
}

TEST_F(WidgetOptionTreeTest, PropertiesReachTheViewWithoutUserEvents)
{
    showView();
    build();
    QTreeWidgetItem *item = tree.item(values[0]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->flags() & Qt::ItemIsUserCheckable, Qt::ItemIsUserCheckable);
    EXPECT_EQ(item->checkState(0), Qt::Unchecked); // every node shows a check box

    tree.setText(values[0], QStringLiteral("Mode:On"));
    tree.setTag(values[0], QStringLiteral("0000000A"));
    tree.setChecked(values[0], true);
    tree.setBold(values[0], true);
    tree.setForeColour(values[0], OptionTree::Colour::Grey);
    tree.setForeColour(values[1], OptionTree::Colour::Red);
    tree.setExpanded(opt1, false);
    // Its parent has just been collapsed, so this selects a row out of sight, and selected() must
    // still report it.
    tree.setSelected(values[2]);

    EXPECT_EQ(item->text(0), QStringLiteral("Mode:On"));
    EXPECT_EQ(tree.tag(values[0]), QStringLiteral("0000000A"));
    EXPECT_TRUE(tree.isChecked(values[0]));
    EXPECT_EQ(item->checkState(0), Qt::Checked);
    EXPECT_TRUE(tree.isBold(values[0]));
    EXPECT_TRUE(item->font(0).bold());
    EXPECT_EQ(tree.foreColour(values[0]), OptionTree::Colour::Grey);
    // Grey is compared with the palette's disabled text colour, so the check holds under any
    // colour scheme, while red is a fixed colour.
    EXPECT_EQ(item->foreground(0).color(),
              view.palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_EQ(tree.item(values[1])->foreground(0).color(), QColor(Qt::red));
    EXPECT_FALSE(tree.isExpanded(opt1));
    EXPECT_FALSE(tree.item(opt1)->isExpanded());
    EXPECT_TRUE(tree.isExpanded(root));
    EXPECT_EQ(tree.selected(), values[2]);
    tree.setChecked(values[0], false);
    tree.clearSelection();
    EXPECT_EQ(tree.selected(), OptionTree::NoNode);
    tree.clear();
    // Covers the unticking, the deselecting and the clear() above as well: changes made by calls
    // must not look like user input.
    EXPECT_TRUE(events.isEmpty()) << events.join(',').toStdString();
}

TEST_F(WidgetOptionTreeTest, ShownViewFollowsChangesAndTheTechniciansExpandAndCollapse)
{
    showView();
    build();
    // A node expanded before it had children opens with its first one.
    tree.setExpanded(opt0, true);
    const Node child = tree.addChild(opt0, QStringLiteral("OPTION00000000_VALUE00000000"));
    EXPECT_EQ(tree.firstChild(opt0), child);
    EXPECT_TRUE(tree.item(opt0)->isExpanded());

    // The column grows to a text set on a laid-out view: the view lays out
    // the new child first, then sizes the column.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QString wide(120, QLatin1Char('W'));
    // The width of the text alone, without indentation or check box, so it is a lower bound for
    // the column.
    const int needed = view.fontMetrics().horizontalAdvance(wide);
    ASSERT_LT(view.columnWidth(0), needed);
    tree.setText(values[2], wide);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.columnWidth(0) >= needed; }));

    // Left and Right on the current node collapse and expand it.
    tree.setSelected(opt1);
    // The key acts on the widget, so the checks below show that the tree learns of a change it did
    // not make itself.
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_FALSE(tree.isExpanded(opt1));
    EXPECT_FALSE(tree.item(opt1)->isExpanded());
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_TRUE(tree.isExpanded(opt1));
    EXPECT_TRUE(events.isEmpty()) << events.join(',').toStdString();
}

TEST_F(WidgetOptionTreeTest, ClickOnCheckBoxIsToggleThenRelease)
{
    showView();
    build();
    QTreeWidgetItem *item = tree.item(values[1]);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.checkBoxCentre(item));
    EXPECT_EQ(events, (QStringList{"toggle:OPTION00000001_VALUE00000001", "release"}));
    EXPECT_TRUE(tree.isChecked(values[1]));

    // A click beside the box is a release only.
    events.clear();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.labelPoint(tree.item(values[2])));
    EXPECT_EQ(events, QStringList{"release"});
    EXPECT_FALSE(tree.isChecked(values[2]));
    EXPECT_EQ(tree.selected(), values[2]);

    // The space key toggles the current node and completes at once.
    events.clear();
    // Acts on values[2], which the click on its label has just made the current node.
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_EQ(events, (QStringList{"toggle:OPTION00000001_VALUE00000002", "release"}));
    EXPECT_TRUE(tree.isChecked(values[2]));
}

TEST_F(WidgetOptionTreeTest, EnterAndF2OnTheCurrentNodeAreADoubleClick)
{
    showView();
    build();
    view.setCurrentItem(tree.item(opt0));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F2}) {
        SCOPED_TRACE(int(key));
        // The editor's flow clears the selection; the key selects the
        // current node again, as the press of a double-click does.
        tree.clearSelection();
        events.clear();
        QTest::keyClick(&view, key);
        EXPECT_EQ(events, QStringList{"double"});
        EXPECT_EQ(tree.selected(), opt0);
    }
    // Without a current node the keys do nothing.
    view.setCurrentItem(nullptr);
    events.clear();
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(WidgetOptionTreeTest, ColoursTellTheirMeaningAsTooltips)
{
    build();
    tree.setForeColour(opt0, OptionTree::Colour::Red);
    tree.setForeColour(values[0], OptionTree::Colour::Grey);
    tree.setForeColour(values[1], OptionTree::Colour::Blue);
    // Red and then Black on the same node: going back to Black must also remove the tooltip that
    // Red brought.
    tree.setForeColour(values[2], OptionTree::Colour::Red);
    tree.setForeColour(values[2], OptionTree::Colour::Black);
    EXPECT_EQ(tree.item(opt0)->toolTip(0),
              QStringLiteral("Locked by the predefined configuration"));
    EXPECT_EQ(tree.item(values[0])->toolTip(0),
              QStringLiteral("Locked by the predefined configuration: cannot be chosen"));
    EXPECT_EQ(tree.item(values[1])->toolTip(0),
              QStringLiteral("Value of the predefined configuration"));
    EXPECT_EQ(tree.item(values[2])->toolTip(0), QString());
}

TEST_F(WidgetOptionTreeTest, ControlCharactersAreShownWrittenOut)
{
    build();
    // A string option holding CR, NUL and a tab: one line, nothing hidden;
    // the tree hands the text back as it was set.
    const QString text = QStringLiteral("Name:AB\rC") + QChar(0) + QStringLiteral("\tD");
    tree.setText(opt0, text);
    tree.setToolTip(opt0, QStringLiteral("The module holds: X\rY"));
    // CR and tab become their short escapes and NUL becomes \x00, so each control character turns
    // into visible ones.
    EXPECT_EQ(tree.item(opt0)->text(0), QStringLiteral("Name:AB\\rC\\x00\\tD"));
    EXPECT_EQ(tree.text(opt0), text);
    EXPECT_EQ(tree.item(opt0)->toolTip(0), QStringLiteral("The module holds: X\\rY"));
    EXPECT_EQ(tree.toolTip(opt0), QStringLiteral("The module holds: X\rY"));
    // Here the text comes in through addChild() instead of setText(), and must be written out just
    // the same.
    const Node added = tree.addChild(opt0, QStringLiteral("OPTION00000000_VALUE00000000"),
                                     QStringLiteral("\x1b[2J"));
    EXPECT_EQ(tree.item(added)->text(0), QStringLiteral("\\x1b[2J"));
}

TEST_F(WidgetOptionTreeTest, DoubleClickAndRebuildFromHandler)
{
    showView();
    build();
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.labelPoint(tree.item(opt0)));
    // A double click also consists of presses and releases, so the list is searched for the entry
    // instead of being compared whole.
    EXPECT_TRUE(events.contains(QStringLiteral("double")));
    EXPECT_FALSE(events.join(',').contains(QStringLiteral("toggle")));

    // A handler that rebuilds the whole tree from inside the toggle (as the
    // change handling of the write box does) leaves the view sound.
    events.clear();
    // Taken before the click, while the item still exists; the handler deletes it.
    const QPoint box = view.checkBoxCentre(tree.item(values[0]));
    // Runs while the view is still handling the click on an item that clear() removes. Rebuilding
    // by calls raises no toggle, so the handler does not call itself again.
    QObject::connect(&tree, &WidgetOptionTree::checkToggled, &tree, [this](Node) {
        tree.clear();
        build();
    });
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(events, (QStringList{"toggle:OPTION00000001_VALUE00000000", "release"}));
    // The option is looked up by key in the rebuilt tree; three children show that it was built
    // whole and just once.
    EXPECT_EQ(tree.childCount(tree.find(QStringLiteral("OPTION00000001"))), 3);
}

} // namespace
} // namespace modcfg
