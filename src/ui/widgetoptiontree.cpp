#include "widgetoptiontree.h"

#include "optiontreewidget.h"

#include <QPalette>
#include <QTextDocument>
#include <QTreeWidgetItem>

namespace modcfg {

namespace {

enum Role {
    NodeRole = Qt::UserRole + 1,
    KeyRole,
    TagRole,
    ColourRole,
    ExpandedRole,
    ToolTipRole, // the node's own tooltip; the item shows the colour's meaning above it
};

QColor colourValue(OptionTree::Colour colour, const QPalette &palette)
{
    switch (colour) {
    case OptionTree::Colour::Red:
        return Qt::red;
    case OptionTree::Colour::Blue:
        return Qt::blue;
    case OptionTree::Colour::Grey:
        return palette.color(QPalette::Disabled, QPalette::Text);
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

WidgetOptionTree::WidgetOptionTree(OptionTreeWidget *view, QObject *parent)
    : QObject(parent)
    , m_view(view)
{
    connect(m_view, &OptionTreeWidget::checkToggled, this, [this](QTreeWidgetItem *item) {
        const Node n = node(item);
        if (n != NoNode)
            emit checkToggled(n);
    });
    connect(m_view, &OptionTreeWidget::mouseReleased, this, &WidgetOptionTree::mouseReleased);
    connect(m_view, &OptionTreeWidget::treeDoubleClicked, this, &WidgetOptionTree::doubleClicked);
    // The technician's own expand and collapse is part of the node's state.
    connect(m_view, &QTreeWidget::itemExpanded, this,
            [](QTreeWidgetItem *item) { item->setData(0, ExpandedRole, true); });
    connect(m_view, &QTreeWidget::itemCollapsed, this,
            [](QTreeWidgetItem *item) { item->setData(0, ExpandedRole, false); });
}

QTreeWidgetItem *WidgetOptionTree::item(Node node) const
{
    const qint64 index = qint64(node) - m_base;
    if (node == NoNode || index < 0 || index >= m_items.size())
        return nullptr;
    return m_items[index];
}

OptionTree::Node WidgetOptionTree::node(const QTreeWidgetItem *item) const
{
    if (!item)
        return NoNode;
    bool ok = false;
    const Node n = item->data(0, NodeRole).toInt(&ok);
    return ok && this->item(n) == item ? n : NoNode;
}

void WidgetOptionTree::clear()
{
    m_base += Node(m_items.size());
    m_items.clear();
    m_byKey.clear();
    m_view->clear();
}

OptionTree::Node WidgetOptionTree::find(const QString &key) const
{
    return m_byKey.value(key, NoNode);
}

OptionTree::Node WidgetOptionTree::add(QTreeWidgetItem *parentItem, const QString &key,
                                       const QString &text)
{
    if (m_byKey.contains(key))
        return NoNode;
    const Node n = m_base + Node(m_items.size());
    auto *item = new QTreeWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setData(0, NodeRole, n);
    item->setData(0, KeyRole, key);
    item->setData(0, TagRole, QString());
    item->setData(0, ColourRole, int(Colour::Black));
    item->setData(0, ExpandedRole, false);
    item->setData(0, ToolTipRole, QString());
    item->setText(0, text);
    item->setCheckState(0, Qt::Unchecked);
    if (parentItem) {
        parentItem->addChild(item);
        // A node expanded before it had children opens now that it has one.
        if (parentItem->data(0, ExpandedRole).toBool())
            parentItem->setExpanded(true);
    } else {
        m_view->addTopLevelItem(item);
    }
    m_items.append(item);
    m_byKey.insert(key, n);
    return n;
}

OptionTree::Node WidgetOptionTree::addRoot(const QString &key, const QString &text)
{
    return add(nullptr, key, text);
}

OptionTree::Node WidgetOptionTree::addChild(Node parent, const QString &key, const QString &text)
{
    QTreeWidgetItem *parentItem = item(parent);
    if (!parentItem)
        return NoNode;
    return add(parentItem, key, text);
}

QString WidgetOptionTree::key(Node node) const
{
    const QTreeWidgetItem *i = item(node);
    return i ? i->data(0, KeyRole).toString() : QString();
}

QString WidgetOptionTree::text(Node node) const
{
    const QTreeWidgetItem *i = item(node);
    return i ? i->text(0) : QString();
}

void WidgetOptionTree::setText(Node node, const QString &text)
{
    if (QTreeWidgetItem *i = item(node))
        i->setText(0, text);
}

QString WidgetOptionTree::tag(Node node) const
{
    const QTreeWidgetItem *i = item(node);
    return i ? i->data(0, TagRole).toString() : QString();
}

void WidgetOptionTree::setTag(Node node, const QString &tag)
{
    if (QTreeWidgetItem *i = item(node))
        i->setData(0, TagRole, tag);
}

bool WidgetOptionTree::isChecked(Node node) const
{
    const QTreeWidgetItem *i = item(node);
    return i && i->checkState(0) == Qt::Checked;
}

void WidgetOptionTree::setChecked(Node node, bool checked)
{
    if (QTreeWidgetItem *i = item(node))
        i->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

bool WidgetOptionTree::isBold(Node node) const
{
    const QTreeWidgetItem *i = item(node);
    return i && i->font(0).bold();
}

void WidgetOptionTree::setBold(Node node, bool bold)
{
    if (QTreeWidgetItem *i = item(node)) {
        QFont font = i->font(0);
        font.setBold(bold);
        i->setFont(0, font);
    }
}

OptionTree::Colour WidgetOptionTree::foreColour(Node node) const
{
    const QTreeWidgetItem *i = item(node);
    return i ? Colour(i->data(0, ColourRole).toInt()) : Colour::Black;
}

void WidgetOptionTree::setForeColour(Node node, Colour colour)
{
    if (QTreeWidgetItem *i = item(node)) {
        i->setData(0, ColourRole, int(colour));
        i->setForeground(0, colourValue(colour, m_view->palette()));
        showToolTip(i);
    }
}

bool WidgetOptionTree::isItalic(Node node) const
{
    const QTreeWidgetItem *i = item(node);
    return i && i->font(0).italic();
}

void WidgetOptionTree::setItalic(Node node, bool italic)
{
    if (QTreeWidgetItem *i = item(node)) {
        QFont font = i->font(0);
        font.setItalic(italic);
        i->setFont(0, font);
    }
}

QString WidgetOptionTree::toolTip(Node node) const
{
    const QTreeWidgetItem *i = item(node);
    return i ? i->data(0, ToolTipRole).toString() : QString();
}

void WidgetOptionTree::setToolTip(Node node, const QString &toolTip)
{
    if (QTreeWidgetItem *i = item(node)) {
        i->setData(0, ToolTipRole, toolTip);
        showToolTip(i);
    }
}

void WidgetOptionTree::showToolTip(QTreeWidgetItem *item) const
{
    QStringList lines;
    const QString colour = colourToolTip(Colour(item->data(0, ColourRole).toInt()));
    if (!colour.isEmpty())
        lines << colour;
    const QString own = item->data(0, ToolTipRole).toString();
    if (!own.isEmpty())
        lines << own;
    QString text = lines.join(QLatin1Char('\n'));
    // A module's value may look like markup; it is shown as the characters
    // it is.
    if (Qt::mightBeRichText(text))
        text = QStringLiteral("<p style=\"white-space:pre\">") +
               text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
               QStringLiteral("</p>");
    item->setToolTip(0, text);
}

bool WidgetOptionTree::isExpanded(Node node) const
{
    const QTreeWidgetItem *i = item(node);
    return i && i->data(0, ExpandedRole).toBool();
}

void WidgetOptionTree::setExpanded(Node node, bool expanded)
{
    if (QTreeWidgetItem *i = item(node)) {
        i->setData(0, ExpandedRole, expanded);
        i->setExpanded(expanded);
    }
}

OptionTree::Node WidgetOptionTree::parent(Node node) const
{
    const QTreeWidgetItem *i = item(node);
    return i ? this->node(i->parent()) : NoNode;
}

OptionTree::Node WidgetOptionTree::firstChild(Node node) const
{
    const QTreeWidgetItem *i = item(node);
    return i && i->childCount() > 0 ? this->node(i->child(0)) : NoNode;
}

OptionTree::Node WidgetOptionTree::nextSibling(Node node) const
{
    QTreeWidgetItem *i = item(node);
    if (!i)
        return NoNode;
    if (QTreeWidgetItem *p = i->parent())
        return this->node(p->child(p->indexOfChild(i) + 1));
    return this->node(m_view->topLevelItem(m_view->indexOfTopLevelItem(i) + 1));
}

int WidgetOptionTree::childCount(Node node) const
{
    const QTreeWidgetItem *i = item(node);
    return i ? i->childCount() : 0;
}

OptionTree::Node WidgetOptionTree::selected() const
{
    const QList<QTreeWidgetItem *> items = m_view->selectedItems();
    return items.isEmpty() ? NoNode : node(items.first());
}

void WidgetOptionTree::setSelected(Node node)
{
    if (QTreeWidgetItem *i = item(node)) {
        // Selecting from code neither scrolls nor expands the node's parents.
        const bool autoScroll = m_view->hasAutoScroll();
        m_view->setAutoScroll(false);
        m_view->setCurrentItem(i);
        m_view->setAutoScroll(autoScroll);
    }
}

void WidgetOptionTree::clearSelection()
{
    m_view->clearSelection();
}

} // namespace modcfg
