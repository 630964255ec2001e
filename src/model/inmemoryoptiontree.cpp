#include "inmemoryoptiontree.h"

namespace modcfg {

void InMemoryOptionTree::clear()
{
    m_nodes.clear();
    m_index.clear();
    m_roots.clear();
    m_selected = NoNode;
}

OptionTree::Node InMemoryOptionTree::find(const QString &key) const
{
    return m_index.value(key, NoNode);
}

OptionTree::Node InMemoryOptionTree::addRoot(const QString &key, const QString &text)
{
    return add(NoNode, key, text);
}

OptionTree::Node InMemoryOptionTree::addChild(Node parent, const QString &key, const QString &text)
{
    if (!isNode(parent))
        return NoNode;
    return add(parent, key, text);
}

OptionTree::Node InMemoryOptionTree::add(Node parent, const QString &key, const QString &text)
{
    const Node node = Node(m_nodes.size());
    if (m_index.contains(key))
        return NoNode;
    m_index.insert(key, node);
    Entry entry;
    entry.key = key;
    entry.text = text;
    entry.parent = parent;
    m_nodes.append(std::move(entry));
    if (parent == NoNode) {
        // Root nodes are siblings of each other, as in a tree view.
        if (!m_roots.isEmpty())
            m_nodes[m_roots.last()].nextSibling = node;
        m_roots.append(node);
    } else {
        Entry &p = m_nodes[parent];
        if (p.lastChild == NoNode)
            p.firstChild = node;
        else
            m_nodes[p.lastChild].nextSibling = node;
        p.lastChild = node;
        ++p.childCount;
    }
    return node;
}

QString InMemoryOptionTree::key(Node node) const
{
    return isNode(node) ? m_nodes[node].key : QString();
}

QString InMemoryOptionTree::text(Node node) const
{
    return isNode(node) ? m_nodes[node].text : QString();
}

void InMemoryOptionTree::setText(Node node, const QString &text)
{
    if (isNode(node))
        m_nodes[node].text = text;
}

QString InMemoryOptionTree::tag(Node node) const
{
    return isNode(node) ? m_nodes[node].tag : QString();
}

void InMemoryOptionTree::setTag(Node node, const QString &tag)
{
    if (isNode(node))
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
    return isNode(node) ? m_nodes[node].parent : NoNode;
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
    return isNode(node) ? m_nodes[node].childCount : 0;
}

OptionTree::Node InMemoryOptionTree::selected() const
{
    return m_selected;
}

void InMemoryOptionTree::setSelected(Node node)
{
    if (isNode(node))
        m_selected = node;
}

void InMemoryOptionTree::clearSelection()
{
    m_selected = NoNode;
}

} // namespace modcfg
