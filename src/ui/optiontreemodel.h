#pragma once

// The option tree as an item model, for the main window's tree view. It
// holds no nodes of its own: every row is a node of the in-memory tree that
// the flows work on, and the model reads the node's text, check box, bold and
// italic flags, colour and tooltip when the view asks (texts and tooltips
// with their control characters written out, "\r", "\x00"). Every change the tree
// reports is a signal of the node it touched (dataChanged, a row inserted),
// so the view repaints that node only. Changes of one node, or of siblings
// one after the other, are told as one dataChanged of their rows when the
// tree turns to another node, before any other signal, and at the latest at
// the next turn of the event loop.
//
// A tree that is cleared and filled again (a readout, another predefined
// configuration) is shown as a whole: the view sees an empty tree from the
// clear() on and the new one at the next turn of the event loop, or as soon
// as index() of a node is asked for; until then, adding the nodes costs the
// view nothing. The expanded flags and the selection of the tree reach the
// view as expandRequested() and selectRequested(); the view's own expanding
// and selecting is written back with setExpanded() and setSelected().

#include <QAbstractItemModel>

#include "inmemoryoptiontree.h"

namespace modcfg {

class OptionTreeModel : public QAbstractItemModel, private OptionTreeObserver
{
    Q_OBJECT
public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // the node's key
        TagRole,                    // the node's tag
        NodeRole,                   // the node's handle
    };

    // Observes tree, which must outlive the model.
    explicit OptionTreeModel(InMemoryOptionTree &tree, QObject *parent = nullptr);
    ~OptionTreeModel() override;

    InMemoryOptionTree &tree() const { return m_tree; }
    // The row of a node (NoNode or a stale handle: an invalid index); shows
    // a tree filled since the last clear() first.
    QModelIndex index(OptionTree::Node node);
    OptionTree::Node node(const QModelIndex &index) const;
    // Shows a tree filled since the last clear(), and tells the changes not
    // yet told, now instead of at the next turn of the event loop.
    void publish();

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Only the check box changes, as the technician's click does.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // What the view's own expanding, collapsing and selecting write back.
    void setExpanded(const QModelIndex &index, bool expanded);
    void setSelected(const QModelIndex &index);

    // The tooltip the view shows for a node: what its colour means, then the
    // node's own text, as characters (its lines kept, every other control
    // character written out, text the tooltip would take for markup escaped).
    static QString shownToolTip(OptionTree::Colour colour, const QString &own);

signals:
    void expandRequested(const QModelIndex &index, bool expanded);
    // An invalid index: nothing selected.
    void selectRequested(const QModelIndex &index);

private:
    void aboutToClear() override;
    void cleared() override;
    void aboutToAdd(OptionTree::Node parent, int row) override;
    void added(OptionTree::Node node) override;
    void changed(OptionTree::Node node, Property property) override;
    void expandedChanged(OptionTree::Node node, bool expanded) override;
    void selectedChanged(OptionTree::Node node) override;

    void tellChanges();
    QModelIndex indexOf(OptionTree::Node node) const;
    OptionTree::Node nodeOf(const QModelIndex &index) const;
    OptionTree::Node childAt(OptionTree::Node parent, int row) const;

    InMemoryOptionTree &m_tree;
    // The tree was cleared and filled again since the view saw it: the view
    // is shown an empty tree until publish().
    bool m_unpublished = false;
    bool m_publishQueued = false;
    // Changes not yet told: rows first to last of parent.
    static constexpr int PropertyCount = 7;
    struct Pending
    {
        OptionTree::Node parent = OptionTree::NoNode;
        int first = 0;
        int last = 0;
        OptionTree::Node firstNode = OptionTree::NoNode; // the nodes of these rows
        OptionTree::Node lastNode = OptionTree::NoNode;
        unsigned properties = 0; // bit n: Property n
        int count = 0;           // 0: none
    };
    Pending m_pending;
    bool m_tellQueued = false;
    // The last child found by its row, per parent (its handle as the key):
    // the view asks for the children of a node one after the other, which
    // costs one step from the last one along the tree's links.
    struct Visit
    {
        int row = 0;
        OptionTree::Node node = OptionTree::NoNode;
    };
    mutable QHash<OptionTree::Node, Visit> m_lastVisit;
};

} // namespace modcfg
