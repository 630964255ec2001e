#pragma once

#include "optiontree.h"

#include <QHash>
#include <QList>

namespace modcfg {

// The option tree held in memory, for tests, benchmarks and the command line.
// Nodes live in one vector in the order they were added; a node's handle is
// its index there. Keys are found through a hash.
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
    struct Entry
    {
        QString key;
        QString text;
        QString tag;
        bool checked = false;
        bool bold = false;
        bool expanded = false;
        Colour colour = Colour::Black;
        Node parent = NoNode;
        Node firstChild = NoNode;
        Node lastChild = NoNode;
        Node nextSibling = NoNode;
        int childCount = 0;
    };

    bool isNode(Node node) const { return node >= 0 && node < m_nodes.size(); }
    Node add(Node parent, const QString &key, const QString &text);

    QList<Entry> m_nodes;
    QHash<QString, Node> m_index;
    QList<Node> m_roots;
    Node m_selected = NoNode;
};

} // namespace modcfg
