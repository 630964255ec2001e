#include "inmemoryoptiontree.h"

#include <limits>

namespace modcfg {

void InMemoryOptionTree::clear()
{
    if (m_observer)
        m_observer->aboutToClear();
    // A tree that is cleared is usually filled again with as many nodes (a
    // rebuild for another configuration): the node lists keep their storage
    // (QList::clear does), and the hash table is made as large as before.
    const qsizetype count = m_nodes.size();
    // The next tree's handles follow this one's; they start again at 0 only
    // when they would run out.
    m_base = count < std::numeric_limits<Node>::max() / 2 - m_base ? m_base + Node(count) : 0;
    m_nodes.clear();
    m_keys.resize(0); // keeps the storage, unlike clear()
    m_links.clear();
    m_index.clear();
    m_index.reserve(count);
    m_collisions.clear();
    m_roots.clear();
    m_selected = NoNode;
    if (m_observer)
        m_observer->cleared();
}

OptionTree::Node InMemoryOptionTree::find(const QString &key) const
{
    const auto it = m_index.constFind(qHash(key));
    if (it == m_index.cend())
        return NoNode;
    // m_index names only the first node with this hash, so an equal hash does not yet prove an
    // equal key.
    if (keyOf(*it) == key)
        return *it;
    return m_collisions.value(key, NoNode);
}

OptionTree::Node InMemoryOptionTree::addRoot(const QString &key, const QString &text)
{
    return add(NoNode, key, text);
}

OptionTree::Node InMemoryOptionTree::addChild(Node parent, const QString &key, const QString &text)
{
    // add takes NoNode as the sign for a root and uses any other parent as an index unchecked, so
    // bad handles have to stop here.
    if (!isNode(parent))
        return NoNode;
    return add(parent, key, text);
}

OptionTree::Node InMemoryOptionTree::add(Node parent, const QString &key, const QString &text)
{
    const Node node = m_base + Node(m_nodes.size());
    // One lookup: a new hash gets a default slot, an existing one keeps its.
    const qsizetype before = m_index.size();
    Node &slot = m_index[qHash(key)];
    if (m_index.size() != before) {
        slot = node;
    } else {
        if (keyOf(slot) == key || m_collisions.contains(key))
            return NoNode;
        m_collisions.insert(key, node);
    }
    const int row = parent == NoNode ? int(m_roots.size()) : m_links[parent - m_base].childCount;
    if (m_observer)
        m_observer->aboutToAdd(parent, row);
    Entry &added = m_nodes.emplaceBack();
    added.text = text;
    m_links.append(Links{parent, NoNode, 0, row, m_keys.size(), key.size(), QString()});
    m_keys.append(key);
    if (parent == NoNode) {
        // Root nodes are siblings of each other, as in a tree view.
        if (!m_roots.isEmpty())
            entry(m_roots.last()).nextSibling = node;
        m_roots.append(node);
    } else {
        Links &p = m_links[parent - m_base];
        if (p.lastChild == NoNode)
            entry(parent).firstChild = node;
        else
            entry(p.lastChild).nextSibling = node;
        p.lastChild = node;
        ++p.childCount;
    }
    if (m_observer)
        m_observer->added(node);
    return node;
}

QString InMemoryOptionTree::key(Node node) const
{
    return isNode(node) ? keyOf(node).toString() : QString();
}

QString InMemoryOptionTree::text(Node node) const
{
    return isNode(node) ? entry(node).text : QString();
}

void InMemoryOptionTree::setText(Node node, const QString &text)
{
    // An equal text is left in place: a refresh sets mostly the same texts.
    if (isNode(node) && entry(node).text != text) {
        entry(node).text = text;
        changed(node, OptionTreeObserver::Property::Text);
    }
}

QString InMemoryOptionTree::tag(Node node) const
{
    return isNode(node) ? entry(node).tag : QString();
}

void InMemoryOptionTree::setTag(Node node, const QString &tag)
{
    if (isNode(node) && entry(node).tag != tag) {
        entry(node).tag = tag;
        changed(node, OptionTreeObserver::Property::Tag);
    }
}

bool InMemoryOptionTree::isChecked(Node node) const
{
    return isNode(node) && entry(node).checked;
}

void InMemoryOptionTree::setChecked(Node node, bool checked)
{
    if (isNode(node) && entry(node).checked != checked) {
        entry(node).checked = checked;
        changed(node, OptionTreeObserver::Property::Checked);
    }
}

bool InMemoryOptionTree::isBold(Node node) const
{
    return isNode(node) && entry(node).bold;
}

void InMemoryOptionTree::setBold(Node node, bool bold)
{
    if (isNode(node) && entry(node).bold != bold) {
        entry(node).bold = bold;
        changed(node, OptionTreeObserver::Property::Bold);
    }
}

OptionTree::Colour InMemoryOptionTree::foreColour(Node node) const
{
    return isNode(node) ? entry(node).colour : Colour::Black;
}

void InMemoryOptionTree::setForeColour(Node node, Colour colour)
{
    if (isNode(node) && entry(node).colour != colour) {
        entry(node).colour = colour;
        changed(node, OptionTreeObserver::Property::Colour);
    }
}

bool InMemoryOptionTree::isItalic(Node node) const
{
    return isNode(node) && entry(node).italic;
}

void InMemoryOptionTree::setItalic(Node node, bool italic)
{
    if (isNode(node) && entry(node).italic != italic) {
        entry(node).italic = italic;
        changed(node, OptionTreeObserver::Property::Italic);
    }
}

QString InMemoryOptionTree::toolTip(Node node) const
{
    return isNode(node) ? m_links[node - m_base].toolTip : QString();
}

void InMemoryOptionTree::setToolTip(Node node, const QString &toolTip)
{
    if (isNode(node) && m_links[node - m_base].toolTip != toolTip) {
        m_links[node - m_base].toolTip = toolTip;
        changed(node, OptionTreeObserver::Property::ToolTip);
    }
}

bool InMemoryOptionTree::isExpanded(Node node) const
{
    return isNode(node) && entry(node).expanded;
}

void InMemoryOptionTree::setExpanded(Node node, bool expanded)
{
    if (isNode(node) && entry(node).expanded != expanded) {
        entry(node).expanded = expanded;
        if (m_observer)
            m_observer->expandedChanged(node, expanded);
    }
}

OptionTree::Node InMemoryOptionTree::parent(Node node) const
{
    return isNode(node) ? m_links[node - m_base].parent : NoNode;
}

OptionTree::Node InMemoryOptionTree::firstChild(Node node) const
{
    return isNode(node) ? entry(node).firstChild : NoNode;
}

OptionTree::Node InMemoryOptionTree::nextSibling(Node node) const
{
    return isNode(node) ? entry(node).nextSibling : NoNode;
}

int InMemoryOptionTree::childCount(Node node) const
{
    return isNode(node) ? m_links[node - m_base].childCount : 0;
}

OptionTree::Node InMemoryOptionTree::selected() const
{
    return m_selected;
}

void InMemoryOptionTree::setSelected(Node node)
{
    if (isNode(node) && m_selected != node) {
        m_selected = node;
        if (m_observer)
            m_observer->selectedChanged(node);
    }
}

void InMemoryOptionTree::clearSelection()
{
    if (m_selected != NoNode) {
        m_selected = NoNode;
        if (m_observer)
            m_observer->selectedChanged(NoNode);
    }
}

} // namespace modcfg
