// The widget tree against the in-memory tree: the builder and the marks of
// changed options, which only know the OptionTree interface, must leave both
// in the same state.

#include "configurationchanges.h"
#include "functions.h"
#include "inmemoryoptiontree.h"
#include "optiondefinitions.h"
#include "optiontreebuilder.h"
#include "optiontreewidget.h"
#include "widgetoptiontree.h"

#include <QFile>

#include <gtest/gtest.h>

namespace modcfg {
namespace {

// Every node in pre-order with all its properties, one line each.
QStringList dump(const OptionTree &tree, OptionTree::Node node, int depth = 0)
{
    QStringList lines;
    for (; node != OptionTree::NoNode; node = tree.nextSibling(node)) {
        lines << QStringLiteral("%1%2|%3|%4|c%5|b%6|i%7|f%8|e%9|n%10|t%11")
                     .arg(QString(depth, QLatin1Char(' ')), tree.key(node), tree.text(node),
                          tree.tag(node))
                     .arg(tree.isChecked(node))
                     .arg(tree.isBold(node))
                     .arg(tree.isItalic(node))
                     .arg(int(tree.foreColour(node)))
                     .arg(tree.isExpanded(node))
                     .arg(tree.childCount(node))
                     .arg(tree.toolTip(node));
        lines << dump(tree, tree.firstChild(node), depth + 1);
    }
    return lines;
}

QString readData(const char *name)
{
    QFile file(QStringLiteral(MODCFG_DATA_DIR "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

TEST(TreeContract, BuilderLeavesWidgetAndMemoryTreesAlike)
{
    DeviceInfo info;
    info.InfoFile = readData("sample-module.xml");
    ASSERT_FALSE(info.InfoFile.isEmpty());
    ASSERT_TRUE(ParseOptionDefinitions(info));
    ASSERT_GT(info.Predefs.Count, 0);

    OptionTreeWidget view;
    WidgetOptionTree widgetTree(&view);
    InMemoryOptionTree memoryTree;
    int events = 0;
    QObject::connect(&widgetTree, &WidgetOptionTree::checkToggled, [&] { ++events; });

    // The module's own configuration, then every predefined one: first into
    // cleared trees (as a readout does), then into the trees as they stand
    // under the module's own identifier, which refreshes them in place with
    // other values (as an edit of the write box does).
    const QByteArray own = HexToStr(CleanHex(readData("sample-module.cfg")));
    QList<QByteArray> configurations{own};
    for (const PredefCfg &p : info.Predefs.Items)
        configurations << p.Data;
    for (const bool inPlace : {false, true}) {
        for (QByteArray configuration : configurations) {
            if (inPlace) {
                configuration.replace(0, 4, own.left(4));
            } else {
                widgetTree.clear();
                memoryTree.clear();
            }
            SCOPED_TRACE(StrToHex(configuration).toStdString());
            const bool builtWidget = BuildOptionTree(configuration, info, widgetTree);
            const bool builtMemory = BuildOptionTree(configuration, info, memoryTree);
            EXPECT_EQ(builtWidget, builtMemory);
            // Each marked against the module's own configuration.
            MarkChangedOptions(widgetTree, info, own, configuration);
            MarkChangedOptions(memoryTree, info, own, configuration);
            ASSERT_EQ(view.topLevelItemCount(), 1);
            const OptionTree::Node widgetRoot = widgetTree.node(view.topLevelItem(0));
            const OptionTree::Node memoryRoot = memoryTree.find(widgetTree.key(widgetRoot));
            ASSERT_NE(memoryRoot, OptionTree::NoNode);
            EXPECT_EQ(memoryTree.parent(memoryRoot), OptionTree::NoNode);
            EXPECT_EQ(memoryTree.nextSibling(memoryRoot), OptionTree::NoNode);
            const QStringList expected = dump(memoryTree, memoryRoot);
            const QStringList actual = dump(widgetTree, widgetRoot);
            EXPECT_GT(actual.size(), 1);
            EXPECT_EQ(actual, expected);
            // Lookups agree for every key.
            for (const QString &line : actual) {
                const QString key = line.trimmed().section(QLatin1Char('|'), 0, 0);
                EXPECT_EQ(widgetTree.key(widgetTree.find(key)), key);
            }
        }
    }
    EXPECT_EQ(events, 0);
}

TEST(TreeContract, ItalicAndToolTipAreKeptPerNode)
{
    OptionTreeWidget view;
    WidgetOptionTree widgetTree(&view);
    InMemoryOptionTree memoryTree;
    for (OptionTree *tree :
         {static_cast<OptionTree *>(&widgetTree), static_cast<OptionTree *>(&memoryTree)}) {
        const OptionTree::Node root = tree->addRoot(QStringLiteral("R"));
        const OptionTree::Node child = tree->addChild(root, QStringLiteral("C"));
        tree->setItalic(child, true);
        tree->setToolTip(child, QStringLiteral("The module holds: <b>"));
        tree->setForeColour(child, OptionTree::Colour::Red);
        EXPECT_TRUE(tree->isItalic(child));
        EXPECT_FALSE(tree->isItalic(root));
        EXPECT_EQ(tree->toolTip(child), QStringLiteral("The module holds: <b>"));
        EXPECT_EQ(tree->toolTip(root), QString());
        tree->setItalic(child, false);
        tree->setToolTip(child, QString());
        EXPECT_FALSE(tree->isItalic(child));
        EXPECT_EQ(tree->toolTip(child), QString());
        // A stale handle reads as nothing.
        EXPECT_FALSE(tree->isItalic(OptionTree::NoNode));
        EXPECT_EQ(tree->toolTip(OptionTree::NoNode), QString());
    }
    // The view shows the colour's meaning, then the node's own text, as
    // characters: a text the tooltip would take for markup is escaped.
    const OptionTree::Node node = widgetTree.find(QStringLiteral("C"));
    widgetTree.setForeColour(node, OptionTree::Colour::Black);
    widgetTree.setToolTip(node, QStringLiteral("The module holds: <b>"));
    EXPECT_EQ(widgetTree.item(node)->toolTip(0),
              QStringLiteral("<p style=\"white-space:pre\">The module holds: &lt;b&gt;</p>"));
    widgetTree.setToolTip(node, QStringLiteral("The module holds: 250 kbit/s"));
    widgetTree.setForeColour(node, OptionTree::Colour::Red);
    EXPECT_EQ(
        widgetTree.item(node)->toolTip(0),
        QStringLiteral("Locked by the predefined configuration\nThe module holds: 250 kbit/s"));
}

} // namespace
} // namespace modcfg
