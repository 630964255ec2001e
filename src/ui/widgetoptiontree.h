#pragma once

// The option tree on the main window's tree view. Node handles count up
// across clear(), so a handle from before a clear() never names a new node.
// Keys are found through a hash. Every node shows a check box. Changes made
// here never raise the view's user signals; the view's gestures come out as
// checkToggled(node), mouseReleased() and doubleClicked().

#include <QHash>
#include <QObject>
#include <QVector>

#include "optiontree.h"

class QTreeWidgetItem;

namespace modcfg {

class OptionTreeWidget;

class WidgetOptionTree : public QObject, public OptionTree
{
    Q_OBJECT
public:
    // view must outlive this object.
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
    void showToolTip(QTreeWidgetItem *item) const;
    Node add(QTreeWidgetItem *parentItem, const QString &key, const QString &text);

    OptionTreeWidget *m_view;
    QVector<QTreeWidgetItem *> m_items; // m_items[i] is node m_base + i
    Node m_base = 0;
    QHash<QString, Node> m_byKey;
};

} // namespace modcfg
