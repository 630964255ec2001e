#pragma once

// The option tree on the main window's tree view. Node handles count up
// across clear(), so a handle from before a clear() never names a new node.
// Keys are found through a hash. Every node shows a check box. Texts and
// tooltips are shown with their control characters written out ("\r",
// "\x00"); text() and toolTip() give them back as they were set. Changes made
// here never raise the view's user signals; the view's gestures come out as
// checkToggled(node), mouseReleased() and doubleClicked().
//
// The links between nodes, keys, tags and colours are kept here beside the
// items, so that walking the tree and reading a node never asks the view;
// every call costs the same whatever the size of the tree. Changes to the
// items let the view lay itself out once at the next turn of the event loop
// instead of working out each change on screen.

#include <QHash>
#include <QList>
#include <QObject>

#include "optiontree.h"

class QTreeWidgetItem;

namespace modcfg {

class OptionTreeWidget;

class WidgetOptionTree : public QObject, public OptionTree
{
    Q_OBJECT
public:
    // view must outlive this object, and its items are changed only here.
    explicit WidgetOptionTree(OptionTreeWidget *view, QObject *parent = nullptr);

    OptionTreeWidget *view() const { return m_view; }
    // The item behind a node, nullptr for NoNode or a stale handle.
    QTreeWidgetItem *item(Node node) const;
    Node node(const QTreeWidgetItem *item) const;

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

signals:
    void checkToggled(modcfg::OptionTree::Node node);
    void mouseReleased();
    void doubleClicked();

private:
    struct Entry
    {
        QTreeWidgetItem *item = nullptr;
        QString key;
        QString text; // as given; the item shows it with control characters written out
        QString tag;
        Node parent = NoNode;
        Node firstChild = NoNode;
        Node lastChild = NoNode;
        Node nextSibling = NoNode;
        Colour colour = Colour::Black;
        bool expanded = false;
        QString toolTip; // the node's own; the item shows the colour's meaning above it
    };

    Entry *entry(Node node);
    const Entry *entry(Node node) const;
    Node add(Node parent, const QString &key, const QString &text);
    // Called before an item in the view changes.
    void itemsChanging();
    void showToolTip(Entry &e);

    OptionTreeWidget *m_view;
    QList<Entry> m_nodes; // m_nodes[i] is node m_base + i
    Node m_base = 0;
    Node m_lastRoot = NoNode;
    QHash<QString, Node> m_byKey;
};

} // namespace modcfg
