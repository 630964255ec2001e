/*
 * Keeps a tree as parallel lists: each add appends one record to m_nodes, one to m_links and the
 * key's characters to m_keys, so one index reaches a node's data in both lists. Both ways of
 * adding end in add, which refuses a key already present and links the new node behind its last
 * sibling. Nodes are not removed singly, so a handle stays good until clear empties everything.
 * Getters answer an unknown handle with a default and setters ignore it.
 */
#include "inmemoryoptiontree.h"

namespace modcfg {

void InMemoryOptionTree::clear()
{
    // A tree that is cleared is usually filled again with as many nodes (a
    // rebuild for another configuration): the node lists keep their storage
    // (QList::clear does), and the hash table is made as large as before.
    const qsizetype count = m_nodes.size();
    m_nodes.clear();
    m_keys.resize(0); // keeps the storage, unlike clear()
    m_links.clear();
    m_index.clear();
    m_index.reserve(count);
    m_collisions.clear();
    m_roots.clear();
    // The old handle would name whichever node gets the same index in the next fill.
    m_selected = NoNode;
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
    const Node node = Node(m_nodes.size());
    // One lookup: a new hash gets a default slot, an existing one keeps its.
    const qsizetype before = m_index.size();
    // The slot decides about duplicates before anything is appended, so a refused key leaves all
    // lists as they were.
    Node &slot = m_index[qHash(key)];
    if (m_index.size() != before) {
        slot = node;
    } else {
        if (keyOf(slot) == key || m_collisions.contains(key))
            return NoNode;
        m_collisions.insert(key, node);
    }
    Entry &entry = m_nodes.emplaceBack();
    entry.text = text;
    // The key's start is the length of m_keys before the append below; with the two lines swapped
    // it would point past the key. After "ab", the key "cde" gets start 2 and length 3.
    m_links.append(Links{parent, NoNode, 0, m_keys.size(), key.size(), QString()});
    m_keys.append(key);
    if (parent == NoNode) {
        // Root nodes are siblings of each other, as in a tree view.
        if (!m_roots.isEmpty())
            m_nodes[m_roots.last()].nextSibling = node;
        m_roots.append(node);
    } else {
        // Taken only after the append to m_links, which may move the storage and leave an earlier
        // reference dangling. lastChild spares a walk along the siblings: adding nodes 1 and 2
        // below 0 gives 0 the firstChild 1 and lastChild 2, and 1 the nextSibling 2.
        Links &p = m_links[parent];
        if (p.lastChild == NoNode)
            m_nodes[parent].firstChild = node;
        else
            m_nodes[p.lastChild].nextSibling = node;
        p.lastChild = node;
        ++p.childCount;
    }
    return node;
}

QString InMemoryOptionTree::key(Node node) const
{
    return isNode(node) ? keyOf(node).toString() : QString();
}

QString InMemoryOptionTree::text(Node node) const
{
    return isNode(node) ? m_nodes[node].text : QString();
}

void InMemoryOptionTree::setText(Node node, const QString &text)
{
    // An equal text is left in place: a refresh sets mostly the same texts.
    if (isNode(node) && m_nodes[node].text != text)
        m_nodes[node].text = text;
}

QString InMemoryOptionTree::tag(Node node) const
{
    return isNode(node) ? m_nodes[node].tag : QString();
}

void InMemoryOptionTree::setTag(Node node, const QString &tag)
{
    if (isNode(node) && m_nodes[node].tag != tag)
        m_nodes[node].tag = tag;
}

bool InMemoryOptionTree::isChecked(Node node) const
{
    return isNode(node) && m_nodes[node].checked;
}

void InMemoryOptionTree::setChecked(Node node, bool checked)
{
    if (isNode(node))
        m_nodes[node].checked = checked;
}

bool InMemoryOptionTree::isBold(Node node) const
{
    return isNode(node) && m_nodes[node].bold;
}

void InMemoryOptionTree::setBold(Node node, bool bold)
{
    if (isNode(node))
        m_nodes[node].bold = bold;
}

OptionTree::Colour InMemoryOptionTree::foreColour(Node node) const
{
    return isNode(node) ? m_nodes[node].colour : Colour::Black;
}

void InMemoryOptionTree::setForeColour(Node node, Colour colour)
{
    if (isNode(node))
        m_nodes[node].colour = colour;
}

bool InMemoryOptionTree::isItalic(Node node) const
{
    return isNode(node) && m_nodes[node].italic;
}

void InMemoryOptionTree::setItalic(Node node, bool italic)
{
    if (isNode(node))
        m_nodes[node].italic = italic;
}

QString InMemoryOptionTree::toolTip(Node node) const
{
    // Tool tips lie in m_links; checking against m_nodes is enough because add extends both lists
    // together.
    return isNode(node) ? m_links[node].toolTip : QString();
}

void InMemoryOptionTree::setToolTip(Node node, const QString &toolTip)
{
    if (isNode(node) && m_links[node].toolTip != toolTip)
        m_links[node].toolTip = toolTip;
}

bool InMemoryOptionTree::isExpanded(Node node) const
{
    return isNode(node) && m_nodes[node].expanded;
}

void InMemoryOptionTree::setExpanded(Node node, bool expanded)
{
    if (isNode(node))
        m_nodes[node].expanded = expanded;
}

OptionTree::Node InMemoryOptionTree::parent(Node node) const
{
    return isNode(node) ? m_links[node].parent : NoNode;
}

OptionTree::Node InMemoryOptionTree::firstChild(Node node) const
{
    return isNode(node) ? m_nodes[node].firstChild : NoNode;
}

OptionTree::Node InMemoryOptionTree::nextSibling(Node node) const
{
    return isNode(node) ? m_nodes[node].nextSibling : NoNode;
}

int InMemoryOptionTree::childCount(Node node) const
{
    return isNode(node) ? m_links[node].childCount : 0;
}

OptionTree::Node InMemoryOptionTree::selected() const
{
    return m_selected;
}

void InMemoryOptionTree::setSelected(Node node)
{
    // An unknown handle keeps the current selection; clearSelection is the way to drop it.
    if (isNode(node))
        m_selected = node;
}

void InMemoryOptionTree::clearSelection()
{
    m_selected = NoNode;
}

} // namespace modcfg
