// The window's tree view against the in-memory tree it shows: the builder
// and the marks of changed options, which only know the OptionTree
// interface, change the tree, and the item model must tell the view of every
// change, so that what the view holds is always what the tree holds.

#include "configurationchanges.h"
#include "functions.h"
#include "inmemoryoptiontree.h"
#include "optiondefinitions.h"
#include "optiontreebuilder.h"
#include "optiontreemodel.h"
#include "optiontreeview.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QHash>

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
                     .arg(OptionTreeModel::shownToolTip(tree.foreColour(node), tree.toolTip(node)));
        lines << dump(tree, tree.firstChild(node), depth + 1);
    }
    return lines;
}

// The roles a view reads of a row.
const QList<int> ShownRoles{OptionTreeModel::KeyRole, Qt::DisplayRole, OptionTreeModel::TagRole,
                            Qt::CheckStateRole,       Qt::FontRole,    Qt::ForegroundRole,
                            Qt::ToolTipRole};

using Row = QHash<int, QString>;

QString roleText(const QModelIndex &index, int role)
{
    const QVariant value = index.data(role);
    switch (role) {
    case Qt::FontRole: {
        const QFont font = value.value<QFont>();
        return QStringLiteral("b%1i%2").arg(font.bold()).arg(font.italic());
    }
    case Qt::ForegroundRole:
        return value.value<QBrush>().color().name();
    default:
        return value.toString();
    }
}

Row readRow(const QModelIndex &index, const QList<int> &roles)
{
    Row row;
    for (const int role : roles)
        row[role] = roleText(index, role);
    return row;
}

// What a view knows of the model: every row as read when the model last
// told of it (a reset, an insertion, a change of its data, only the roles
// it names), keyed by node.
class Mirror
{
public:
    explicit Mirror(QAbstractItemModel &model)
        : m_model(model)
    {
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] {
            m_rows.clear();
            readAll({});
        });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex &parent, int first, int last) {
                             for (int row = first; row <= last; ++row)
                                 read(m_model.index(row, 0, parent), ShownRoles);
                         });
        QObject::connect(
            &model, &QAbstractItemModel::dataChanged,
            [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                for (int row = from.row(); row <= to.row(); ++row)
                    read(from.siblingAtRow(row), roles.isEmpty() ? ShownRoles : roles);
            });
    }
    QHash<qint64, Row> rows() const { return m_rows; }
    // The same, read now from the model.
    QHash<qint64, Row> fresh() const
    {
        QHash<qint64, Row> rows;
        freshRows({}, rows);
        return rows;
    }

private:
    static qint64 nodeOf(const QModelIndex &index)
    {
        return index.data(OptionTreeModel::NodeRole).toLongLong();
    }
    void read(const QModelIndex &index, const QList<int> &roles)
    {
        Row &row = m_rows[nodeOf(index)];
        for (const int role : roles)
            if (ShownRoles.contains(role))
                row[role] = roleText(index, role);
    }
    void readAll(const QModelIndex &parent)
    {
        for (int row = 0; row < m_model.rowCount(parent); ++row) {
            read(m_model.index(row, 0, parent), ShownRoles);
            readAll(m_model.index(row, 0, parent));
        }
    }
    void freshRows(const QModelIndex &parent, QHash<qint64, Row> &rows) const
    {
        for (int row = 0; row < m_model.rowCount(parent); ++row) {
            const QModelIndex index = m_model.index(row, 0, parent);
            rows[nodeOf(index)] = readRow(index, ShownRoles);
            freshRows(index, rows);
        }
    }

    QAbstractItemModel &m_model;
    QHash<qint64, Row> m_rows;
};

QString readData(const char *name)
{
    QFile file(QStringLiteral(MODCFG_DATA_DIR "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

TEST(TreeContract, TheViewIsToldOfEveryChangeTheBuilderMakes)
{
    DeviceInfo info;
    info.InfoFile = readData("sample-module.xml");
    ASSERT_FALSE(info.InfoFile.isEmpty());
    ASSERT_TRUE(ParseOptionDefinitions(info));
    ASSERT_GT(info.Predefs.Count, 0);

    InMemoryOptionTree tree;
    OptionTreeModel model(tree);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Mirror mirror(model);
    OptionTreeView view;
    view.setOptionModel(&model);
    int events = 0;
    QObject::connect(&view, &OptionTreeView::checkToggled, [&] { ++events; });

    // The module's own configuration, then every predefined one: first into
    // a cleared tree (as a readout does), then into the tree as it stands
    // under the module's own identifier, which refreshes it in place with
    // other values (as an edit of the write box does).
    const QByteArray own = HexToStr(CleanHex(readData("sample-module.cfg")));
    QList<QByteArray> configurations{own};
    for (const PredefCfg &p : info.Predefs.Items)
        configurations << p.Data;
    for (const bool inPlace : {false, true}) {
        for (QByteArray configuration : configurations) {
            if (inPlace)
                configuration.replace(0, 4, own.left(4));
            else
                tree.clear();
            SCOPED_TRACE(StrToHex(configuration).toStdString());
            ASSERT_TRUE(BuildOptionTree(configuration, info, tree));
            // Each marked against the module's own configuration.
            MarkChangedOptions(tree, info, own, configuration);
            QCoreApplication::processEvents(); // a tree built afresh is shown now
            ASSERT_EQ(model.rowCount(), 1);
            const QModelIndex rootIndex = model.index(0, 0);
            const OptionTree::Node root = model.node(rootIndex);
            EXPECT_EQ(root, tree.roots().value(0));
            EXPECT_EQ(model.index(root), rootIndex);
            const QStringList lines = dump(tree, root);
            EXPECT_GT(lines.size(), 1);
            EXPECT_EQ(mirror.fresh().size(), lines.size());
            EXPECT_EQ(mirror.rows(), mirror.fresh());
            // The rows read as the tree's nodes, and the view's expanded
            // rows are the tree's expanded nodes.
            for (OptionTree::Node n = tree.first(); n != OptionTree::NoNode && n <= tree.last();
                 ++n) {
                const QModelIndex index = model.index(n);
                ASSERT_TRUE(index.isValid());
                EXPECT_EQ(model.node(index), n);
                EXPECT_EQ(index.data(OptionTreeModel::KeyRole).toString(), tree.key(n));
                EXPECT_EQ(index.data().toString(), tree.text(n));
                EXPECT_EQ(index.data(Qt::CheckStateRole).toInt() == Qt::Checked, tree.isChecked(n));
                EXPECT_EQ(model.rowCount(index), tree.childCount(n));
                EXPECT_EQ(model.parent(index), model.index(tree.parent(n)));
                EXPECT_EQ(view.isExpanded(index), tree.isExpanded(n)) << tree.key(n).toStdString();
            }
        }
    }
    EXPECT_EQ(events, 0);
}

// A cleared tree is an empty one to the view at once; what is added
// afterwards is shown as a whole at the next turn of the event loop or as
// soon as a node's row is asked for.
TEST(TreeContract, ATreeBuiltAfreshIsShownAsAWhole)
{
    InMemoryOptionTree tree;
    OptionTreeModel model(tree);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    int resets = 0, inserts = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
    const OptionTree::Node root = tree.addRoot(QStringLiteral("R"), QStringLiteral("Root"));
    tree.addChild(root, QStringLiteral("A"));
    EXPECT_EQ(inserts, 2); // a tree shown as it stands grows row by row
    EXPECT_EQ(model.rowCount(model.index(root)), 1);

    tree.clear();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model.rowCount(), 0);
    const OptionTree::Node fresh = tree.addRoot(QStringLiteral("R"), QStringLiteral("New"));
    for (int i = 0; i < 100; ++i)
        tree.addChild(fresh, QStringLiteral("A%1").arg(i));
    tree.setExpanded(fresh, true);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(inserts, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 100);
    EXPECT_EQ(model.index(99, 0, model.index(0, 0)).data(OptionTreeModel::KeyRole),
              QStringLiteral("A99"));
    EXPECT_EQ(model.index(3, 0, model.index(0, 0)).data(OptionTreeModel::KeyRole),
              QStringLiteral("A3"));

    // Asking for a node's row shows the tree at once.
    tree.clear();
    const OptionTree::Node again = tree.addRoot(QStringLiteral("R"));
    EXPECT_EQ(model.rowCount(), 0);
    const QModelIndex shown = model.index(again);
    EXPECT_EQ(shown, model.index(0, 0));
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(resets, 4);
    // The handles of the trees before name no row.
    EXPECT_FALSE(model.index(root).isValid());
    EXPECT_FALSE(model.index(fresh).isValid());
    QCoreApplication::processEvents();
    EXPECT_EQ(resets, 4);
}

TEST(TreeContract, ItalicAndToolTipAreKeptPerNode)
{
    InMemoryOptionTree tree;
    OptionTreeModel model(tree);
    Mirror mirror(model); // the view hears of each change
    const OptionTree::Node root = tree.addRoot(QStringLiteral("R"));
    const OptionTree::Node child = tree.addChild(root, QStringLiteral("C"));
    const QModelIndex index = model.index(child);
    tree.setItalic(child, true);
    tree.setToolTip(child, QStringLiteral("The module holds: <b>"));
    EXPECT_TRUE(index.data(Qt::FontRole).value<QFont>().italic());
    EXPECT_FALSE(index.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(model.index(root).data(Qt::FontRole).value<QFont>().italic());
    // The view shows the node's own text as characters: a text the tooltip
    // would take for markup is escaped.
    EXPECT_EQ(index.data(Qt::ToolTipRole).toString(),
              QStringLiteral("<p style=\"white-space:pre\">The module holds: &lt;b&gt;</p>"));
    EXPECT_FALSE(model.index(root).data(Qt::ToolTipRole).isValid());
    // What the colour means comes first.
    tree.setToolTip(child, QStringLiteral("The module holds: 250 kbit/s"));
    tree.setForeColour(child, OptionTree::Colour::Red);
    EXPECT_EQ(
        index.data(Qt::ToolTipRole).toString(),
        QStringLiteral("Locked by the predefined configuration\nThe module holds: 250 kbit/s"));
    QCoreApplication::processEvents(); // the changes of the last node are told by now
    EXPECT_EQ(mirror.rows(), mirror.fresh());
    tree.setItalic(child, false);
    tree.setToolTip(child, QString());
    tree.setForeColour(child, OptionTree::Colour::Black);
    EXPECT_FALSE(index.data(Qt::FontRole).value<QFont>().italic());
    EXPECT_FALSE(index.data(Qt::ToolTipRole).isValid());
    QCoreApplication::processEvents();
    EXPECT_EQ(mirror.rows(), mirror.fresh());
}

} // namespace
} // namespace modcfg
