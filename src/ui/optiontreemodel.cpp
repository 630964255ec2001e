#include "optiontreemodel.h"

#include "displaybox.h"
#include "functions.h"

#include <QBrush>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>

#include <array>

namespace modcfg {

namespace {

QColor colourValue(OptionTree::Colour colour)
{
    switch (colour) {
    case OptionTree::Colour::Red:
        return Qt::red;
    case OptionTree::Colour::Blue:
        return Qt::blue;
    case OptionTree::Colour::Grey:
        return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
    case OptionTree::Colour::Black:
        break;
    }
    return Qt::black;
}

// What a colour tells the technician, as the legend under the tree does.
QString colourToolTip(OptionTree::Colour colour)
{
    switch (colour) {
    case OptionTree::Colour::Red:
        return QStringLiteral("Locked by the predefined configuration");
    case OptionTree::Colour::Grey:
        return QStringLiteral("Locked by the predefined configuration: cannot be chosen");
    case OptionTree::Colour::Blue:
        return QStringLiteral("Value of the predefined configuration");
    case OptionTree::Colour::Black:
        break;
    }
    return QString();
}

} // namespace

OptionTreeModel::OptionTreeModel(InMemoryOptionTree &tree, QObject *parent)
    : QAbstractItemModel(parent)
    , m_tree(tree)
{
    m_tree.setObserver(this);
}

OptionTreeModel::~OptionTreeModel()
{
    m_tree.setObserver(nullptr);
}

QString OptionTreeModel::shownToolTip(OptionTree::Colour colour, const QString &own)
{
    QStringList lines;
    const QString meaning = colourToolTip(colour);
    if (!meaning.isEmpty())
        lines << meaning;
    // The own text's lines stay lines; every other control character is
    // written out.
    if (!own.isEmpty())
        for (const QString &line : own.split(QLatin1Char('\n')))
            lines << VisibleText(line);
    // A module's value may look like markup; it is shown as the characters
    // it is.
    return PlainToolTip(lines.join(QLatin1Char('\n')));
}

QModelIndex OptionTreeModel::index(OptionTree::Node node)
{
    publish();
    return indexOf(node);
}

OptionTree::Node OptionTreeModel::node(const QModelIndex &index) const
{
    return index.model() == this ? nodeOf(index) : OptionTree::NoNode;
}

void OptionTreeModel::publish()
{
    tellChanges();
    if (!m_unpublished)
        return;
    beginResetModel();
    m_unpublished = false;
    m_lastVisit.clear();
    endResetModel();
    // The view forgets what was expanded and selected with a reset; the new
    // tree's flags tell it again.
    for (OptionTree::Node n = m_tree.first(); n != OptionTree::NoNode && n <= m_tree.last(); ++n)
        if (m_tree.isExpanded(n))
            emit expandRequested(indexOf(n), true);
    if (m_tree.selected() != OptionTree::NoNode)
        emit selectRequested(indexOf(m_tree.selected()));
}

QModelIndex OptionTreeModel::indexOf(OptionTree::Node node) const
{
    const int row = m_tree.row(node);
    if (row < 0 || m_unpublished)
        return {};
    return createIndex(row, 0, quintptr(node));
}

OptionTree::Node OptionTreeModel::nodeOf(const QModelIndex &index) const
{
    if (!index.isValid() || m_unpublished)
        return OptionTree::NoNode;
    const auto node = OptionTree::Node(index.internalId());
    return m_tree.row(node) == index.row() ? node : OptionTree::NoNode;
}

OptionTree::Node OptionTreeModel::childAt(OptionTree::Node parent, int row) const
{
    if (parent == OptionTree::NoNode) {
        const QList<OptionTree::Node> roots = m_tree.roots();
        return roots.value(row, OptionTree::NoNode);
    }
    if (row < 0 || row >= m_tree.childCount(parent))
        return OptionTree::NoNode;
    Visit &visit = m_lastVisit[parent];
    if (visit.node == OptionTree::NoNode || visit.row > row)
        visit = Visit{0, m_tree.firstChild(parent)};
    while (visit.row < row && visit.node != OptionTree::NoNode) {
        visit.node = m_tree.nextSibling(visit.node);
        ++visit.row;
    }
    return visit.node;
}

QModelIndex OptionTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || m_unpublished)
        return {};
    const OptionTree::Node p = parent.isValid() ? nodeOf(parent) : OptionTree::NoNode;
    if (parent.isValid() && p == OptionTree::NoNode)
        return {};
    const OptionTree::Node child = childAt(p, row);
    return child == OptionTree::NoNode ? QModelIndex() : createIndex(row, 0, quintptr(child));
}

QModelIndex OptionTreeModel::parent(const QModelIndex &child) const
{
    return indexOf(m_tree.parent(nodeOf(child)));
}

QModelIndex OptionTreeModel::sibling(int row, int column, const QModelIndex &index) const
{
    if (column != 0 || !index.isValid())
        return {};
    if (row == index.row())
        return index;
    const OptionTree::Node node = nodeOf(index);
    if (row == index.row() + 1) {
        const OptionTree::Node next = m_tree.nextSibling(node);
        return next == OptionTree::NoNode ? QModelIndex() : createIndex(row, 0, quintptr(next));
    }
    return this->index(row, column, indexOf(m_tree.parent(node)));
}

int OptionTreeModel::rowCount(const QModelIndex &parent) const
{
    if (m_unpublished || parent.column() > 0)
        return 0;
    if (!parent.isValid())
        return int(m_tree.roots().size());
    return m_tree.childCount(nodeOf(parent));
}

int OptionTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool OptionTreeModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant OptionTreeModel::data(const QModelIndex &index, int role) const
{
    const OptionTree::Node n = nodeOf(index);
    if (n == OptionTree::NoNode)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // Control characters written out ("\r", "\x00"): one line, nothing
        // hidden.
        return VisibleText(m_tree.text(n));
    case Qt::CheckStateRole:
        return int(m_tree.isChecked(n) ? Qt::Checked : Qt::Unchecked);
    case Qt::FontRole: {
        const bool bold = m_tree.isBold(n);
        const bool italic = m_tree.isItalic(n);
        if (!bold && !italic)
            return {};
        QFont font;
        font.setBold(bold);
        font.setItalic(italic);
        return font;
    }
    case Qt::ForegroundRole:
        return QBrush(colourValue(m_tree.foreColour(n)));
    case Qt::ToolTipRole: {
        const QString text = shownToolTip(m_tree.foreColour(n), m_tree.toolTip(n));
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case KeyRole:
        return m_tree.key(n);
    case TagRole:
        return m_tree.tag(n);
    case NodeRole:
        return n;
    default:
        return {};
    }
}

bool OptionTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const OptionTree::Node n = nodeOf(index);
    if (n == OptionTree::NoNode || role != Qt::CheckStateRole)
        return false;
    m_tree.setChecked(n, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags OptionTreeModel::flags(const QModelIndex &index) const
{
    if (nodeOf(index) == OptionTree::NoNode)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

void OptionTreeModel::setExpanded(const QModelIndex &index, bool expanded)
{
    m_tree.setExpanded(nodeOf(index), expanded);
}

void OptionTreeModel::setSelected(const QModelIndex &index)
{
    const OptionTree::Node n = nodeOf(index);
    if (n == OptionTree::NoNode)
        m_tree.clearSelection();
    else
        m_tree.setSelected(n);
}

void OptionTreeModel::aboutToClear()
{
    tellChanges();
    if (!m_unpublished)
        beginResetModel();
}

void OptionTreeModel::cleared()
{
    if (m_unpublished)
        return;
    m_unpublished = true;
    m_lastVisit.clear();
    endResetModel();
    if (!m_publishQueued) {
        m_publishQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_publishQueued = false;
                publish();
            },
            Qt::QueuedConnection);
    }
}

void OptionTreeModel::aboutToAdd(OptionTree::Node parent, int row)
{
    if (m_unpublished)
        return;
    tellChanges();
    beginInsertRows(indexOf(parent), row, row);
}

void OptionTreeModel::added(OptionTree::Node)
{
    if (!m_unpublished)
        endInsertRows();
}

void OptionTreeModel::changed(OptionTree::Node node, Property property)
{
    if (m_unpublished)
        return;
    // A refresh changes a node's properties one after the other, then those
    // of its siblings: they are told as one range of rows.
    const OptionTree::Node parent = m_tree.parent(node);
    const int row = m_tree.row(node);
    if (m_pending.count > 0 &&
        (parent != m_pending.parent || row < m_pending.first || row > m_pending.last + 1))
        tellChanges();
    if (m_pending.count == 0) {
        m_pending.parent = parent;
        m_pending.first = m_pending.last = row;
        m_pending.firstNode = m_pending.lastNode = node;
        m_pending.properties = 0;
        if (!m_tellQueued) {
            m_tellQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_tellQueued = false;
                    tellChanges();
                },
                Qt::QueuedConnection);
        }
    }
    if (row > m_pending.last) {
        m_pending.last = row;
        m_pending.lastNode = node;
    }
    m_pending.properties |= 1u << int(property);
    ++m_pending.count;
}

void OptionTreeModel::tellChanges()
{
    if (m_pending.count == 0)
        return;
    m_pending.count = 0;
    // The roles of each set of properties, made once: a rewrite of every
    // option tells of thousands of ranges.
    static std::array<QList<int>, 1u << PropertyCount> rolesOf;
    QList<int> &roles = rolesOf[m_pending.properties];
    if (roles.isEmpty()) {
        const auto has = [&](Property p) { return m_pending.properties & (1u << int(p)); };
        if (has(Property::Text))
            roles << Qt::DisplayRole;
        if (has(Property::Tag))
            roles << TagRole;
        if (has(Property::Checked))
            roles << Qt::CheckStateRole;
        if (has(Property::Bold) || has(Property::Italic))
            roles << Qt::FontRole;
        if (has(Property::Colour))
            roles << Qt::ForegroundRole;
        if (has(Property::Colour) || has(Property::ToolTip))
            roles << Qt::ToolTipRole;
    }
    emit dataChanged(createIndex(m_pending.first, 0, quintptr(m_pending.firstNode)),
                     createIndex(m_pending.last, 0, quintptr(m_pending.lastNode)), roles);
}

void OptionTreeModel::expandedChanged(OptionTree::Node node, bool expanded)
{
    if (m_unpublished)
        return;
    tellChanges();
    emit expandRequested(indexOf(node), expanded);
}

void OptionTreeModel::selectedChanged(OptionTree::Node node)
{
    if (m_unpublished)
        return;
    tellChanges();
    emit selectRequested(indexOf(node));
}

} // namespace modcfg
