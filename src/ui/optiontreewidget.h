#pragma once

// The tree view of the main window (tvOptions). It only turns the
// technician's gestures into three signals; the nodes are managed through
// WidgetOptionTree. Nothing that code does to the items raises these signals:
// they come from the mouse and keyboard handlers alone.

#include <QTreeWidget>

namespace modcfg {

class OptionTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit OptionTreeWidget(QWidget *parent = nullptr);

    // Lays the items out anew at the next turn of the event loop, or as soon
    // as the view needs their places. Until then changes to the items cost
    // the view nothing: it does not work out each one on screen.
    void relayoutLater() { scheduleDelayedItemsLayout(); }

signals:
    // A check box was toggled by the technician. For a mouse click it comes
    // right before mouseReleased() of the same click. A toggle with the space
    // key is followed by mouseReleased() at once, so it completes like a click.
    void checkToggled(QTreeWidgetItem *item);
    // A mouse button was released over the tree.
    void mouseReleased();
    // The tree was double-clicked (after the view's own expand/collapse), or
    // Enter or F2 was pressed on the current node (which is selected first).
    void treeDoubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The Menu key and Shift+F10 ask for the context menu of the current
    // node: customContextMenuRequested() at the middle of its row (viewport
    // coordinates), as a right click on it does.
    bool event(QEvent *event) override;

private:
    void requestMenuForCurrent();
};

} // namespace modcfg
