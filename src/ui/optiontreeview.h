#pragma once

// The tree view of the main window (tvOptions), over an OptionTreeModel. It
// turns the technician's gestures into three signals, and keeps the tree's
// expanded flags and selection and its own alike both ways. Nothing that
// code does to the tree raises these signals: they come from the mouse and
// keyboard handlers alone.
//
// Changes of many nodes at once (a rewrite of every option, expand all) are
// shown together at the next turn of the event loop instead of one by one.
// The column is as wide as the widest row seen on screen since the tree was
// shown afresh: it grows as the technician scrolls to wider rows, and only a
// new tree makes it narrower.

#include <QPointer>
#include <QTreeView>

#include "optiontreemodel.h"

namespace modcfg {


class OptionTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit OptionTreeView(QWidget *parent = nullptr);

    void setOptionModel(OptionTreeModel *model);
    OptionTreeModel *optionModel() const { return m_model.data(); }

    // The node of a row and the row of a node (an invalid index for none).
    OptionTree::Node nodeAt(const QModelIndex &index) const;
    QModelIndex indexOf(OptionTree::Node node) const;

    void doItemsLayout() override;
    void reset() override;

signals:
    // A check box was toggled by the technician. For a mouse click it comes
    // right before mouseReleased() of the same click. A toggle with the space
    // key is followed by mouseReleased() at once, so it completes like a click.
    void checkToggled(modcfg::OptionTree::Node node);
    // A mouse button was released over the tree.
    void mouseReleased();
    // The tree was double-clicked (after the view's own expand/collapse), or
    // Enter or F2 was pressed on the current node (which is selected first).
    void treeDoubleClicked();

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The Menu key and Shift+F10 ask for the context menu of the current
    // node: customContextMenuRequested() at the middle of its row (viewport
    // coordinates), as a right click on it does.
    bool event(QEvent *event) override;

private:
    void requestMenuForCurrent();
    void expandFromTree(const QModelIndex &index, bool expanded);
    void selectFromTree(const QModelIndex &index);
    void nodeChanged();
    void fitColumn();
    void fitColumnLater();

    QPointer<OptionTreeModel> m_model;
    // Node changes in this turn of the event loop: a few are shown one by
    // one, more are painted together.
    int m_changes = 0;
    bool m_fitQueued = false;
    // The column takes the width of the rows on screen, also a smaller one.
    bool m_fitExactly = true;
    bool m_selecting = false;
};

} // namespace modcfg
