#include "inmemoryoptiontree.h"
#include "optiontreemodel.h"
#include "optiontreeview.h"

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
class ClickableView : public OptionTreeView
{
public:
    QPoint checkBoxCentre(Node node)
    {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QModelIndex index = indexOf(node);
        option.rect = visualRect(index);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        option.index = index;
        return style()
            ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this)
            .center();
    }
    QPoint labelPoint(Node node)
    {
        const QRect r = visualRect(indexOf(node));
        return QPoint(r.right() - 2, r.center().y());
    }
};

class OptionTreeViewTest : public testing::Test
{
protected:
    OptionTreeViewTest()
        : model(tree)
    {
        view.setOptionModel(&model);
        view.resize(400, 300);
        QObject::connect(&view, &OptionTreeView::checkToggled,
                         [this](Node n) { events << QStringLiteral("toggle:") + tree.key(n); });
        QObject::connect(&view, &OptionTreeView::mouseReleased,
                         [this] { events << QStringLiteral("release"); });
        QObject::connect(&view, &OptionTreeView::treeDoubleClicked,
                         [this] { events << QStringLiteral("double"); });
    }
    QModelIndex index(Node node) { return view.indexOf(node); }

    // CONFIGURATION / OPTION0, OPTION1 / OPTION1_VALUE0..2
    void build()
    {
        root = tree.addRoot(QStringLiteral("CONFIGURATION00000000"), QStringLiteral("Config"));
        opt0 = tree.addChild(root, QStringLiteral("OPTION00000000"), QStringLiteral("A:1"));
        opt1 = tree.addChild(root, QStringLiteral("OPTION00000001"), QStringLiteral("B:2"));
        for (int i = 0; i < 3; ++i)
            values[i] = tree.addChild(opt1, QStringLiteral("OPTION00000001_VALUE0000000%1").arg(i),
                                      QStringLiteral("v%1").arg(i));
        tree.setExpanded(root, true);
        tree.setExpanded(opt1, true);
    }

    void showView()
    {
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    InMemoryOptionTree tree;
    OptionTreeModel model;
    ClickableView view;
    QStringList events;
    Node root = OptionTree::NoNode, opt0 = OptionTree::NoNode, opt1 = OptionTree::NoNode;
    Node values[3] = {OptionTree::NoNode, OptionTree::NoNode, OptionTree::NoNode};
};

TEST_F(OptionTreeViewTest, KeysOrderAndNavigation)
{
    build();
    EXPECT_EQ(tree.find(QStringLiteral("OPTION00000001")), opt1);
    EXPECT_EQ(tree.find(QStringLiteral("option00000001")), OptionTree::NoNode); // exact keys
    EXPECT_EQ(tree.find(QStringLiteral("OPTION00000009")), OptionTree::NoNode);
    // A duplicate key adds nothing, under any parent.
    EXPECT_EQ(tree.addChild(opt0, QStringLiteral("OPTION00000001")), OptionTree::NoNode);
    EXPECT_EQ(tree.addRoot(QStringLiteral("CONFIGURATION00000000")), OptionTree::NoNode);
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
    EXPECT_EQ(walked, (QStringList{"v0", "v1", "v2"}));
    EXPECT_EQ(tree.key(values[1]), QStringLiteral("OPTION00000001_VALUE00000001"));
    EXPECT_EQ(model.rowCount(), 1);

    // Handles from before a clear() name nothing afterwards, even when the
    // new tree has as many nodes.
    tree.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(tree.find(QStringLiteral("OPTION00000001")), OptionTree::NoNode);
    const Node fresh = tree.addRoot(QStringLiteral("CONFIGURATION00000000"));
    EXPECT_NE(fresh, OptionTree::NoNode);
    EXPECT_NE(fresh, root);
    EXPECT_EQ(tree.key(root), QString());
    EXPECT_EQ(tree.childCount(root), 0);
    tree.setText(opt1, QStringLiteral("stale"));
    EXPECT_EQ(tree.text(fresh), QString());
}

TEST_F(OptionTreeViewTest, PropertiesReachTheViewWithoutUserEvents)
{
    showView();
    build();
    const QModelIndex item = index(values[0]);
    ASSERT_TRUE(item.isValid());
    EXPECT_EQ(item.flags() & Qt::ItemIsUserCheckable, Qt::ItemIsUserCheckable);
    EXPECT_EQ(item.data(Qt::CheckStateRole).toInt(), Qt::Unchecked); // every node shows a check box

    tree.setText(values[0], QStringLiteral("Mode:On"));
    tree.setTag(values[0], QStringLiteral("0000000A"));
    tree.setChecked(values[0], true);
    tree.setBold(values[0], true);
    tree.setForeColour(values[0], OptionTree::Colour::Grey);
    tree.setForeColour(values[1], OptionTree::Colour::Red);
    tree.setExpanded(opt1, false);
    tree.setSelected(values[2]);

    EXPECT_EQ(item.data().toString(), QStringLiteral("Mode:On"));
    EXPECT_EQ(tree.tag(values[0]), QStringLiteral("0000000A"));
    EXPECT_TRUE(tree.isChecked(values[0]));
    EXPECT_EQ(item.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(tree.isBold(values[0]));
    EXPECT_TRUE(item.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(tree.foreColour(values[0]), OptionTree::Colour::Grey);
    EXPECT_EQ(item.data(Qt::ForegroundRole).value<QBrush>().color(),
              view.palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_EQ(index(values[1]).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_FALSE(tree.isExpanded(opt1));
    EXPECT_FALSE(view.isExpanded(index(opt1)));
    EXPECT_TRUE(tree.isExpanded(root));
    EXPECT_TRUE(view.isExpanded(index(root)));
    EXPECT_EQ(tree.selected(), values[2]);
    tree.setChecked(values[0], false);
    tree.clearSelection();
    EXPECT_EQ(tree.selected(), OptionTree::NoNode);
    tree.clear();
    EXPECT_TRUE(events.isEmpty()) << events.join(',').toStdString();
}

TEST_F(OptionTreeViewTest, ShownViewFollowsChangesAndTheTechniciansExpandAndCollapse)
{
    showView();
    build();
    // A node expanded before it had children opens with its first one.
    tree.setExpanded(opt0, true);
    const Node child = tree.addChild(opt0, QStringLiteral("OPTION00000000_VALUE00000000"));
    EXPECT_EQ(tree.firstChild(opt0), child);
    EXPECT_TRUE(view.isExpanded(index(opt0)));

    // The column grows to a text set on a laid-out view: the view lays out
    // the new child first, then sizes the column.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QString wide(120, QLatin1Char('W'));
    const int needed = view.fontMetrics().horizontalAdvance(wide);
    ASSERT_LT(view.columnWidth(0), needed);
    tree.setText(values[2], wide);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.columnWidth(0) >= needed; }));

    // Left and Right on the current node collapse and expand it.
    tree.setSelected(opt1);
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_FALSE(tree.isExpanded(opt1));
    EXPECT_FALSE(view.isExpanded(index(opt1)));
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_TRUE(tree.isExpanded(opt1));
    EXPECT_TRUE(events.isEmpty()) << events.join(',').toStdString();
}

// A collapse, from the tree (collapse all) or from the view (a click on the
// arrow), hides the current row when it is inside: the collapsed node becomes
// the current row, so that the space bar ticks nothing out of sight.
TEST_F(OptionTreeViewTest, CollapseMovesTheCurrentRowToTheCollapsedNode)
{
    showView();
    build();
    for (const bool fromTree : {true, false}) {
        SCOPED_TRACE(fromTree ? "collapsed in the tree" : "collapsed in the view");
        tree.setExpanded(opt1, true);
        QCoreApplication::processEvents();
        tree.setSelected(values[1]);
        ASSERT_EQ(view.currentIndex(), index(values[1]));
        if (fromTree)
            tree.setExpanded(opt1, false);
        else
            view.collapse(index(opt1));
        QCoreApplication::processEvents();
        EXPECT_EQ(view.currentIndex(), index(opt1));
        EXPECT_EQ(tree.selected(), OptionTree::NoNode);
        QTest::keyClick(&view, Qt::Key_Space);
        EXPECT_FALSE(tree.isChecked(values[1]));
        tree.setChecked(opt1, false);
    }
}

// The column is as wide as the rows on screen need: it grows when the
// technician scrolls to a wider row, and a tree built afresh starts from its
// own rows.
TEST_F(OptionTreeViewTest, ColumnFitsTheRowsScrolledTo)
{
    showView();
    const QString wide(150, QLatin1Char('W'));
    const int needed = view.fontMetrics().horizontalAdvance(wide);
    const auto fill = [this](const QString &last) {
        tree.clear();
        root = tree.addRoot(QStringLiteral("CONFIGURATION00000000"), QStringLiteral("Config"));
        for (int i = 0; i < 300; ++i)
            tree.addChild(root, QStringLiteral("OPTION%1").arg(i, 8, 10, QLatin1Char('0')),
                          i == 299 ? last : QStringLiteral("Opt %1").arg(i));
        tree.setExpanded(root, true);
    };
    fill(wide);
    // Shown at the next turn of the event loop, and laid out.
    QCoreApplication::processEvents();
    ASSERT_EQ(model.rowCount(index(root)), 300);
    QCoreApplication::processEvents();
    EXPECT_LT(view.columnWidth(0), needed); // the wide row is off the screen
    view.scrollToBottom();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.columnWidth(0) >= needed; }));
    view.scrollToTop();
    QCoreApplication::processEvents();
    EXPECT_GE(view.columnWidth(0), needed); // scrolling back keeps it
    fill(QStringLiteral("Opt 299"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.columnWidth(0) < needed; }));
}

TEST_F(OptionTreeViewTest, ClickOnCheckBoxIsToggleThenRelease)
{
    showView();
    build();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.checkBoxCentre(values[1]));
    EXPECT_EQ(events, (QStringList{"toggle:OPTION00000001_VALUE00000001", "release"}));
    EXPECT_TRUE(tree.isChecked(values[1]));

    // A click beside the box is a release only.
    events.clear();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.labelPoint(values[2]));
    EXPECT_EQ(events, QStringList{"release"});
    EXPECT_FALSE(tree.isChecked(values[2]));
    EXPECT_EQ(tree.selected(), values[2]);

    // The space key toggles the current node and completes at once.
    events.clear();
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_EQ(events, (QStringList{"toggle:OPTION00000001_VALUE00000002", "release"}));
    EXPECT_TRUE(tree.isChecked(values[2]));
}

TEST_F(OptionTreeViewTest, EnterAndF2OnTheCurrentNodeAreADoubleClick)
{
    showView();
    build();
    view.setCurrentIndex(index(opt0));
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
    view.setCurrentIndex(QModelIndex());
    events.clear();
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(OptionTreeViewTest, ColoursTellTheirMeaningAsTooltips)
{
    build();
    tree.setForeColour(opt0, OptionTree::Colour::Red);
    tree.setForeColour(values[0], OptionTree::Colour::Grey);
    tree.setForeColour(values[1], OptionTree::Colour::Blue);
    tree.setForeColour(values[2], OptionTree::Colour::Red);
    tree.setForeColour(values[2], OptionTree::Colour::Black);
    const auto toolTip = [this](Node n) { return index(n).data(Qt::ToolTipRole).toString(); };
    EXPECT_EQ(toolTip(opt0), QStringLiteral("Locked by the predefined configuration"));
    EXPECT_EQ(toolTip(values[0]),
              QStringLiteral("Locked by the predefined configuration: cannot be chosen"));
    EXPECT_EQ(toolTip(values[1]), QStringLiteral("Value of the predefined configuration"));
    EXPECT_EQ(toolTip(values[2]), QString());
}

TEST_F(OptionTreeViewTest, ControlCharactersAreShownWrittenOut)
{
    build();
    // A string option holding CR, NUL and a tab: one line, nothing hidden;
    // the tree hands the text back as it was set.
    const QString text = QStringLiteral("Name:AB\rC") + QChar(0) + QStringLiteral("\tD");
    tree.setText(opt0, text);
    // A tooltip's lines stay lines.
    tree.setToolTip(opt0, QStringLiteral("00000600 s (1536)\nThe module holds: X\rY"));
    EXPECT_EQ(index(opt0).data().toString(), QStringLiteral("Name:AB\\rC\\x00\\tD"));
    EXPECT_EQ(tree.text(opt0), text);
    EXPECT_EQ(index(opt0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("00000600 s (1536)\nThe module holds: X\\rY"));
    EXPECT_EQ(tree.toolTip(opt0), QStringLiteral("00000600 s (1536)\nThe module holds: X\rY"));
    const Node added = tree.addChild(opt0, QStringLiteral("OPTION00000000_VALUE00000000"),
                                     QStringLiteral("\x1b[2J"));
    EXPECT_EQ(index(added).data().toString(), QStringLiteral("\\x1b[2J"));
}

TEST_F(OptionTreeViewTest, DoubleClickAndRebuildFromHandler)
{
    showView();
    build();
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.labelPoint(opt0));
    EXPECT_TRUE(events.contains(QStringLiteral("double")));
    EXPECT_FALSE(events.join(',').contains(QStringLiteral("toggle")));

    // A handler that rebuilds the whole tree from inside the toggle (as the
    // change handling of the write box does) leaves the view sound.
    events.clear();
    const QPoint box = view.checkBoxCentre(values[0]);
    QObject::connect(&view, &OptionTreeView::checkToggled, &view, [this](Node) {
        tree.clear();
        build();
    });
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(events, (QStringList{"toggle:OPTION00000001_VALUE00000000", "release"}));
    EXPECT_EQ(tree.childCount(tree.find(QStringLiteral("OPTION00000001"))), 3);
}

} // namespace
} // namespace modcfg
