#include "optiontreewidget.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace modcfg {

OptionTreeWidget::OptionTreeWidget(QWidget *parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
}

void OptionTreeWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // The item delegate flips the check box inside the view's own release
    // handling; compare the state around it to learn whether this click
    // toggled a check box.
    // A persistent index survives a handler that rebuilds the tree.
    QPointer<QTreeWidget> self(this);
    const QPersistentModelIndex index(indexAt(event->position().toPoint()));
    const QVariant before = index.data(Qt::CheckStateRole);
    QTreeWidget::mouseReleaseEvent(event);
    if (!self)
        return;
    if (index.isValid() && index.data(Qt::CheckStateRole) != before)
        emit checkToggled(itemFromIndex(index));
    if (self)
        emit mouseReleased();
}

void OptionTreeWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    emit treeDoubleClicked();
}

void OptionTreeWidget::keyPressEvent(QKeyEvent *event)
{
    // Enter and F2 open the current node's editor as a double-click does. A
    // double-click's first press selects the node; so does the key, also
    // when the last edit has cleared the selection.
    const int key = event->key();
    if (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        requestMenuForCurrent();
        event->accept();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) {
        if (currentIndex().isValid()) {
            selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
            emit treeDoubleClicked();
            event->accept();
            return;
        }
    }
    QPointer<QTreeWidget> self(this);
    const QPersistentModelIndex index(currentIndex());
    const QVariant before = index.data(Qt::CheckStateRole);
    QTreeWidget::keyPressEvent(event);
    if (self && index.isValid() && index.data(Qt::CheckStateRole) != before) {
        emit checkToggled(itemFromIndex(index));
        if (self)
            emit mouseReleased();
    }
}

bool OptionTreeWidget::event(QEvent *event)
{
    // A menu asked for from the keyboard is put where the current node is,
    // not where the mouse happens to be.
    if (event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
        requestMenuForCurrent();
        event->accept();
        return true;
    }
    return QTreeWidget::event(event);
}

void OptionTreeWidget::requestMenuForCurrent()
{
    if (contextMenuPolicy() != Qt::CustomContextMenu || !currentIndex().isValid())
        return;
    scrollTo(currentIndex());
    emit customContextMenuRequested(visualRect(currentIndex()).center());
}

} // namespace modcfg
