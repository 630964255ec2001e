#pragma once

#include "optiontree.h"

#include <QHash>
#include <QList>

namespace modcfg {

// The option tree held in memory, for tests, benchmarks and the command line.
// Nodes live in one vector in the order they were added; a node's handle is
// its index there. Keys are found through a hash table of their hash values,
// so that a lookup compares one stored key at most (two keys with the same
// hash value, which practically never happens, go to a second table).
class InMemoryOptionTree : public OptionTree
{
public:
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
        qsizetype keyStart = 0;
        qsizetype keyLength = 0;
        QString toolTip; // rarely set: kept out of the refresh's cache line
    };

    bool isNode(Node node) const { return node >= 0 && node < m_nodes.size(); }
    Node add(Node parent, const QString &key, const QString &text);
    QStringView keyOf(Node node) const
    {
        const Links &links = m_links[node];
        return QStringView(m_keys).mid(links.keyStart, links.keyLength);
    }

    QList<Entry> m_nodes;
    QString m_keys; // every node's key, in the order of the nodes
    QList<Links> m_links;
    QHash<size_t, Node> m_index;       // hash of the key -> the first node with it
    QHash<QString, Node> m_collisions; // keys whose hash another key has already
    QList<Node> m_roots;
    Node m_selected = NoNode;
};

} // namespace modcfg
