#include "optiontreeview.h"

#include "optiontreemodel.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace modcfg {

namespace {

// Node changes the view works out one by one in a turn of the event loop
// before it paints the rows on screen anew instead: each costs a search of
// the rows laid out.
constexpr int ChangesShownOneByOne = 32;

} // namespace

OptionTreeView::OptionTreeView(QWidget *parent)
    : QTreeView(parent)
{
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    // Editing goes through the value editors; a click on a check box is a
    // change of its own.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The width the rows on screen need (see fitColumn()): measuring every
    // row of a large tree would cost more than building it.
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setStretchLastSection(false);
    header()->setResizeContentsPrecision(0);
    // The technician's own expand and collapse is part of the node's state.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (m_model)
            m_model->setExpanded(index, true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (m_model)
            m_model->setExpanded(index, false);
        // Enter, F2, the Menu key and the space bar act on the current row:
        // one inside the collapsed node is out of sight, so the collapsed
        // node becomes the current row.
        for (QModelIndex above = currentIndex().parent(); above.isValid(); above = above.parent())
            if (above == index) {
                selectionModel()->setCurrentIndex(index, QItemSelectionModel::Clear);
                break;
            }
    });
}

void OptionTreeView::setOptionModel(OptionTreeModel *model)
{
    if (m_model)
        disconnect(m_model.data(), nullptr, this, nullptr);
    m_model = model;
    if (model) {
        // Connected before the view's own handler: a row added to a shown
        // tree is laid out with the others at the next turn of the event
        // loop, instead of searching for its place at once.
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this] { scheduleDelayedItemsLayout(); });
    }
    setModel(model);
    if (model) {
        // The header shows no row's data; it need not hear of every change.
        disconnect(model, &QAbstractItemModel::dataChanged, header(), nullptr);
        connect(model, &OptionTreeModel::expandRequested, this, &OptionTreeView::expandFromTree);
        connect(model, &OptionTreeModel::selectRequested, this, &OptionTreeView::selectFromTree);
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            if (m_selecting || !m_model)
                return;
            m_model->setSelected(selectionModel()->selectedIndexes().value(0));
        });
    }
}

OptionTree::Node OptionTreeView::nodeAt(const QModelIndex &index) const
{
    return m_model ? m_model->node(index) : OptionTree::NoNode;
}

QModelIndex OptionTreeView::indexOf(OptionTree::Node node) const
{
    return m_model ? m_model->index(node) : QModelIndex();
}

void OptionTreeView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                 const QList<int> &roles)
{
    if (m_changes > ChangesShownOneByOne)
        return; // the rows on screen are painted anew already
    if (!m_fitQueued &&
        (roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::FontRole)))
        fitColumnLater();
    if (m_changes++ == 0)
        QMetaObject::invokeMethod(
            this, [this] { m_changes = 0; }, Qt::QueuedConnection);
    if (m_changes <= ChangesShownOneByOne) {
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // Many nodes changed at once: the rows on screen are painted anew.
    viewport()->update();
}

void OptionTreeView::doItemsLayout()
{
    QTreeView::doItemsLayout();
    fitColumn();
}

void OptionTreeView::reset()
{
    QTreeView::reset();
    m_fitExactly = true;
}

void OptionTreeView::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    if (dy != 0)
        fitColumnLater();
}

void OptionTreeView::fitColumn()
{
    // The header measures the rows on screen only (its precision is 0).
    const int needed = sizeHintForColumn(0);
    if (needed < 0)
        return;
    if (m_fitExactly || needed > columnWidth(0))
        setColumnWidth(0, needed);
    m_fitExactly = false;
}

void OptionTreeView::fitColumnLater()
{
    if (m_fitQueued)
        return;
    m_fitQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_fitQueued = false;
            fitColumn();
        },
        Qt::QueuedConnection);
}

void OptionTreeView::expandFromTree(const QModelIndex &index, bool expanded)
{
    // Expanding a node of a laid-out tree makes room for its rows at once;
    // for many nodes (expand all) one layout afterwards is far cheaper.
    scheduleDelayedItemsLayout();
    setExpanded(index, expanded);
}

void OptionTreeView::selectFromTree(const QModelIndex &index)
{
    m_selecting = true;
    if (!index.isValid()) {
        clearSelection();
    } else {
        // Selecting from code neither scrolls nor expands the node's parents.
        const bool autoScroll = hasAutoScroll();
        setAutoScroll(false);
        setCurrentIndex(index);
        setAutoScroll(autoScroll);
    }
    m_selecting = false;
}

void OptionTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    // The item delegate flips the check box inside the view's own release
    // handling; compare the state around it to learn whether this click
    // toggled a check box.
    // A persistent index survives a handler that rebuilds the tree.
    QPointer<QTreeView> self(this);
    const QPersistentModelIndex index(indexAt(event->position().toPoint()));
    const QVariant before = index.data(Qt::CheckStateRole);
    QTreeView::mouseReleaseEvent(event);
    if (!self)
        return;
    if (index.isValid() && index.data(Qt::CheckStateRole) != before)
        emit checkToggled(nodeAt(index));
    if (self)
        emit mouseReleased();
}

void OptionTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeView::mouseDoubleClickEvent(event);
    emit treeDoubleClicked();
}

void OptionTreeView::keyPressEvent(QKeyEvent *event)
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
    QPointer<QTreeView> self(this);
    const QPersistentModelIndex index(currentIndex());
    const QVariant before = index.data(Qt::CheckStateRole);
    QTreeView::keyPressEvent(event);
    if (self && index.isValid() && index.data(Qt::CheckStateRole) != before) {
        emit checkToggled(nodeAt(index));
        if (self)
            emit mouseReleased();
    }
}

bool OptionTreeView::event(QEvent *event)
{
    // A menu asked for from the keyboard is put where the current node is,
    // not where the mouse happens to be.
    if (event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
        requestMenuForCurrent();
        event->accept();
        return true;
    }
    return QTreeView::event(event);
}

void OptionTreeView::requestMenuForCurrent()
{
    if (contextMenuPolicy() != Qt::CustomContextMenu || !currentIndex().isValid())
        return;
    scrollTo(currentIndex());
    emit customContextMenuRequested(visualRect(currentIndex()).center());
}

} // namespace modcfg
