#include "widgetoptiontree.h"

#include "displaybox.h"
#include "functions.h"
#include "optiontreewidget.h"

#include <QPalette>
#include <QTextDocument>
#include <QTreeWidgetItem>

namespace modcfg {

namespace {

// The node's handle, stored in its item for the way back from the view.
constexpr int NodeRole = Qt::UserRole + 1;

// Black leaves the switch and is returned below it. Grey depends on the palette passed in, so it
// suits the theme in use at that moment.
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
    // An item that belongs to no current node raises no signal.
    connect(m_view, &OptionTreeWidget::checkToggled, this, [this](QTreeWidgetItem *item) {
        const Node n = node(item);
        if (n != NoNode)
            emit checkToggled(n);
    });
    connect(m_view, &OptionTreeWidget::mouseReleased, this, &WidgetOptionTree::mouseReleased);
    connect(m_view, &OptionTreeWidget::treeDoubleClicked, this, &WidgetOptionTree::doubleClicked);
    // The technician's own expand and collapse is part of the node's state.
    connect(m_view, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        // setExpanded() on an item arrives here as well and just stores the same value again.
        if (Entry *e = entry(node(item)))
            e->expanded = true;
    });
    connect(m_view, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        if (Entry *e = entry(node(item)))
            e->expanded = false;
    });
}

// With m_base at 100, handle 103 is position 3, while handle 42 from before a clear() gives -58
// and so nullptr. The result points into m_nodes, so do not keep it across add() or clear().
WidgetOptionTree::Entry *WidgetOptionTree::entry(Node node)
{
    const qint64 index = qint64(node) - m_base;
    if (node == NoNode || index < 0 || index >= m_nodes.size())
        return nullptr;
    return &m_nodes[index];
}

const WidgetOptionTree::Entry *WidgetOptionTree::entry(Node node) const
{
    const qint64 index = qint64(node) - m_base;
    if (node == NoNode || index < 0 || index >= m_nodes.size())
        return nullptr;
    return &m_nodes[index];
}

QTreeWidgetItem *WidgetOptionTree::item(Node node) const
{
    const Entry *e = entry(node);
    return e ? e->item : nullptr;
}

// Checks both directions: the handle stored in the item must lead to an entry that points back to
// this very item. An item without a stored handle fails at toInt().
OptionTree::Node WidgetOptionTree::node(const QTreeWidgetItem *item) const
{
    if (!item)
        return NoNode;
    bool ok = false;
    const Node n = item->data(0, NodeRole).toInt(&ok);
    return ok && this->item(n) == item ? n : NoNode;
}

void WidgetOptionTree::itemsChanging()
{
    // Left to itself the view works out for every changed item where it is
    // on screen and how wide the column must be, which for a tree of
    // thousands of options costs thousands of rows per change. One layout at
    // the next turn of the event loop does it once for all of them.
    m_view->relayoutLater();
}

void WidgetOptionTree::clear()
{
    // A tree that is cleared is usually filled again with as many nodes.
    const qsizetype count = m_nodes.size();
    // Must use the count from before the nodes go. After 100 nodes, the next handle is the one
    // after the last used, so a handle kept from the old tree cannot hit a new node.
    m_base += Node(count);
    m_nodes.clear();
    m_byKey.clear();
    m_byKey.reserve(count);
    m_lastRoot = NoNode;
    // The items are deleted last. A lookup made while the view clears finds no entry, rather than
    // one whose item is already gone.
    m_view->clear();
}

OptionTree::Node WidgetOptionTree::find(const QString &key) const
{
    return m_byKey.value(key, NoNode);
}

OptionTree::Node WidgetOptionTree::add(Node parent, const QString &key, const QString &text)
{
    const Node n = m_base + Node(m_nodes.size());
    // One lookup: a new key gets a default slot, an existing one keeps its.
    const qsizetype before = m_byKey.size();
    Node &slot = m_byKey[key];
    if (m_byKey.size() == before)
        return NoNode;
    slot = n;

    auto *item = new QTreeWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setData(0, NodeRole, n);
    item->setText(0, VisibleText(text));
    item->setCheckState(0, Qt::Unchecked);

    Entry added;
    added.item = item;
    added.key = key;
    added.text = text;
    added.parent = parent;
    itemsChanging();
    if (Entry *p = entry(parent)) {
        if (Entry *last = entry(p->lastChild))
            last->nextSibling = n;
        else
            p->firstChild = n;
        p->lastChild = n;
        p->item->addChild(item);
        // A node expanded before it had children opens now that it has one.
        if (p->expanded && !p->item->isExpanded())
            p->item->setExpanded(true);
    } else {
        if (Entry *last = entry(m_lastRoot))
            last->nextSibling = n;
        m_lastRoot = n;
        m_view->addTopLevelItem(item);
    }
    m_nodes.append(std::move(added));
    return n;
}

OptionTree::Node WidgetOptionTree::addRoot(const QString &key, const QString &text)
{
    return add(NoNode, key, text);
}

OptionTree::Node WidgetOptionTree::addChild(Node parent, const QString &key, const QString &text)
{
    // Without this check add() would turn a child of an unknown parent into a root.
    if (!entry(parent))
        return NoNode;
    return add(parent, key, text);
}

QString WidgetOptionTree::key(Node node) const
{
    const Entry *e = entry(node);
    return e ? e->key : QString();
}

QString WidgetOptionTree::text(Node node) const
{
    const Entry *e = entry(node);
    return e ? e->text : QString();
}

void WidgetOptionTree::setText(Node node, const QString &text)
{
    // A refresh sets mostly the texts the items have already.
    Entry *e = entry(node);
    if (e && e->text != text) {
        itemsChanging();
        e->text = text;
        e->item->setText(0, VisibleText(text));
    }
}

QString WidgetOptionTree::tag(Node node) const
{
    const Entry *e = entry(node);
    return e ? e->tag : QString();
}

// The tag lives in the entry alone and is not displayed, so no layout is asked for.
void WidgetOptionTree::setTag(Node node, const QString &tag)
{
    if (Entry *e = entry(node); e && e->tag != tag)
        e->tag = tag;
}

bool WidgetOptionTree::isChecked(Node node) const
{
    const Entry *e = entry(node);
    return e && e->item->checkState(0) == Qt::Checked;
}

void WidgetOptionTree::setChecked(Node node, bool checked)
{
    const Entry *e = entry(node);
    const Qt::CheckState state = checked ? Qt::Checked : Qt::Unchecked;
    if (e && e->item->checkState(0) != state) {
        itemsChanging();
        e->item->setCheckState(0, state);
    }
}

bool WidgetOptionTree::isBold(Node node) const
{
    const Entry *e = entry(node);
    return e && e->item->font(0).bold();
}

void WidgetOptionTree::setBold(Node node, bool bold)
{
    const Entry *e = entry(node);
    if (!e)
        return;
    const QVariant font = e->item->data(0, Qt::FontRole);
    // Skips only if the item has a font of its own with this weight. The first call therefore
    // stores a font even for false.
    if (font.isValid() && font.value<QFont>().bold() == bold)
        return;
    // Starts from the current font, so that an italic set earlier survives; setItalic() keeps bold
    // in the same way.
    QFont changed = e->item->font(0);
    changed.setBold(bold);
    itemsChanging();
    e->item->setFont(0, changed);
}

OptionTree::Colour WidgetOptionTree::foreColour(Node node) const
{
    const Entry *e = entry(node);
    return e ? e->colour : Colour::Black;
}

void WidgetOptionTree::setForeColour(Node node, Colour colour)
{
    Entry *e = entry(node);
    // The colour alone does not decide: an item that has no foreground yet gets one even if the
    // entry already names that colour.
    if (!e || (e->colour == colour && e->item->data(0, Qt::ForegroundRole).isValid()))
        return;
    e->colour = colour;
    itemsChanging();
    e->item->setForeground(0, colourValue(colour, m_view->palette()));
    // The first line of the tooltip explains the colour, so it has to follow the change.
    showToolTip(*e);
}

bool WidgetOptionTree::isItalic(Node node) const
{
    const Entry *e = entry(node);
    return e && e->item->font(0).italic();
}

void WidgetOptionTree::setItalic(Node node, bool italic)
{
    Entry *e = entry(node);
    if (!e || e->item->font(0).italic() == italic)
        return;
    itemsChanging();
    QFont font = e->item->font(0);
    font.setItalic(italic);
    e->item->setFont(0, font);
}

// Gives back the text as it was set, without the colour line or the markup that showToolTip() may
// add for display.
QString WidgetOptionTree::toolTip(Node node) const
{
    const Entry *e = entry(node);
    return e ? e->toolTip : QString();
}

void WidgetOptionTree::setToolTip(Node node, const QString &toolTip)
{
    Entry *e = entry(node);
    if (!e || e->toolTip == toolTip)
        return;
    e->toolTip = toolTip;
    showToolTip(*e);
}

void WidgetOptionTree::showToolTip(Entry &e)
{
    QStringList lines;
    const QString colour = colourToolTip(e.colour);
    if (!colour.isEmpty())
        lines << colour;
    if (!e.toolTip.isEmpty())
        lines << VisibleText(e.toolTip);
    // A module's value may look like markup; it is shown as the characters
    // it is.
    const QString text = PlainToolTip(lines.join(QLatin1Char('\n')));
    if (e.item->toolTip(0) != text)
        e.item->setToolTip(0, text);
}

// Answers from the entry, not the item: a node without children can be marked expanded before the
// view has anything to open.
bool WidgetOptionTree::isExpanded(Node node) const
{
    const Entry *e = entry(node);
    return e && e->expanded;
}

void WidgetOptionTree::setExpanded(Node node, bool expanded)
{
    Entry *e = entry(node);
    if (!e)
        return;
    // Stored even if the item's own state needs no change, because add() reads it when the first
    // child arrives.
    e->expanded = expanded;
    if (e->item->isExpanded() != expanded) {
        itemsChanging();
        e->item->setExpanded(expanded);
    }
}

OptionTree::Node WidgetOptionTree::parent(Node node) const
{
    const Entry *e = entry(node);
    return e ? e->parent : NoNode;
}

OptionTree::Node WidgetOptionTree::firstChild(Node node) const
{
    const Entry *e = entry(node);
    return e ? e->firstChild : NoNode;
}

OptionTree::Node WidgetOptionTree::nextSibling(Node node) const
{
    const Entry *e = entry(node);
    return e ? e->nextSibling : NoNode;
}

int WidgetOptionTree::childCount(Node node) const
{
    const Entry *e = entry(node);
    return e ? e->item->childCount() : 0;
}

// The view allows a single selection, so the first item is the whole answer.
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
        // The earlier setting is put back afterwards, not simply switched on, so a view that had
        // auto-scroll off keeps it off.
        m_view->setAutoScroll(false);
        m_view->setCurrentItem(i);
        m_view->setAutoScroll(autoScroll);
    }
}

void WidgetOptionTree::clearSelection()
{
    // The current item stays current, so Enter or F2 in the view can still select and open it.
    m_view->clearSelection();
}

} // namespace modcfg
