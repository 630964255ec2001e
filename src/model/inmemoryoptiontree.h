#pragma once

#include "optiontree.h"

#include <QHash>
#include <QList>

namespace modcfg {

// Told of every change of an in-memory tree, for a view that shows it: a
// clear and an addition before and after they happen, a change of a node's
// property, its expanded flag or the selection after it happened, and only
// when the value really changed.
class OptionTreeObserver
{
public:
    enum class Property { Text, Tag, Checked, Bold, Italic, Colour, ToolTip };

    virtual ~OptionTreeObserver() = default;
    virtual void aboutToClear() = 0;
    virtual void cleared() = 0;
    // node will be the row-th child of parent (NoNode: the row-th root).
    virtual void aboutToAdd(OptionTree::Node parent, int row) = 0;
    virtual void added(OptionTree::Node node) = 0;
    virtual void changed(OptionTree::Node node, Property property) = 0;
    virtual void expandedChanged(OptionTree::Node node, bool expanded) = 0;
    // The node now selected, NoNode for none.
    virtual void selectedChanged(OptionTree::Node node) = 0;
};

// The option tree held in memory: the one the flows work on, in the window,
// the command line, the tests and the benchmarks. Nodes live in one vector in
// the order they were added; a node's handle is its place there plus the
// number of nodes of the trees before the last clear(), so a handle from
// before a clear() never names a new node. Keys are found through a hash
// table of their hash values, so that a lookup compares one stored key at
// most (two keys with the same hash value, which practically never happens,
// go to a second table).
class InMemoryOptionTree : public OptionTree
{
public:
    // At most one observer; nullptr for none. It must outlive the tree or be
    // taken away first.
    void setObserver(OptionTreeObserver *observer) { m_observer = observer; }

    void clear() override;
    Node find(const QString &key) const override;
    Node addRoot(const QString &key, const QString &text = QString()) override;
    Node addChild(Node parent, const QString &key, const QString &text = QString()) override;

    QString key(Node node) const override;
    QString text(Node node) const override;
    void setText(Node node, const QString &text) override;
    QString tag(Node node) const override;
    void setTag(Node node, const QString &tag) override;
    bool isChecked(Node node) const override;
    void setChecked(Node node, bool checked) override;
    bool isBold(Node node) const override;
    void setBold(Node node, bool bold) override;
    Colour foreColour(Node node) const override;
    void setForeColour(Node node, Colour colour) override;
    bool isItalic(Node node) const override;
    void setItalic(Node node, bool italic) override;
    QString toolTip(Node node) const override;
    void setToolTip(Node node, const QString &toolTip) override;
    bool isExpanded(Node node) const override;
    void setExpanded(Node node, bool expanded) override;

    Node parent(Node node) const override;
    Node firstChild(Node node) const override;
    Node nextSibling(Node node) const override;
    int childCount(Node node) const override;

    Node selected() const override;
    void setSelected(Node node) override;
    void clearSelection() override;

    // Number of nodes in the tree; the root nodes in the order they were added.
    int size() const { return int(m_nodes.size()); }
    QList<Node> roots() const { return m_roots; }
    // A node's place among its parent's children (or among the roots), -1
    // for NoNode or a stale handle.
    int row(Node node) const { return isNode(node) ? m_links[node - m_base].row : -1; }
    // Every node in the order they were added: first() up to last(), both
    // NoNode for an empty tree.
    Node first() const { return m_nodes.isEmpty() ? NoNode : m_base; }
    Node last() const { return m_nodes.isEmpty() ? NoNode : m_base + Node(m_nodes.size() - 1); }

private:
    // What a refresh of the option tree reads and writes, kept together in
    // one cache line per node; keys and the links used while adding live
    // beside it. The keys of all nodes are held one after the other in one
    // text, so adding a node stores its key without a memory block of its own.
    struct Entry
    {
        QString text;
        QString tag;
        Node firstChild = NoNode;
        Node nextSibling = NoNode;
        Colour colour = Colour::Black;
        bool checked = false;
        bool bold = false;
        bool italic = false;
        bool expanded = false;
    };
    struct Links
    {
        Node parent = NoNode;
        Node lastChild = NoNode;
        int childCount = 0;
        int row = 0;
        qsizetype keyStart = 0;
        qsizetype keyLength = 0;
        QString toolTip; // rarely set: kept out of the refresh's cache line
    };

    bool isNode(Node node) const
    {
        return node >= m_base && qsizetype(node) - m_base < m_nodes.size();
    }
    Entry &entry(Node node) { return m_nodes[node - m_base]; }
    const Entry &entry(Node node) const { return m_nodes[node - m_base]; }
    Node add(Node parent, const QString &key, const QString &text);
    void changed(Node node, OptionTreeObserver::Property property)
    {
        if (m_observer)
            m_observer->changed(node, property);
    }
    // For a node known to be one.
    QStringView keyOf(Node node) const
    {
        const Links &links = m_links[node - m_base];
        return QStringView(m_keys).mid(links.keyStart, links.keyLength);
    }

    QList<Entry> m_nodes;
    QString m_keys; // every node's key, in the order of the nodes
    QList<Links> m_links;
    QHash<size_t, Node> m_index;       // hash of the key -> the first node with it
    QHash<QString, Node> m_collisions; // keys whose hash another key has already
    QList<Node> m_roots;
    Node m_selected = NoNode;
    Node m_base = 0; // the handle of m_nodes[0]
    OptionTreeObserver *m_observer = nullptr;
};

} // namespace modcfg
