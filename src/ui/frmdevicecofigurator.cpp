#include "frmdevicecofigurator.h"

#include "aboutbox.h"
#include "configurationfile.h"
#include "configwrite.h"
#include "dialogvalueeditors.h"
#include "editingflows.h"
#include "firmwareinfoframe.h"
#include "flowguard.h"
#include "frmbinvaledit.h"
#include "frmfirmwareflasher.h"
#include "frmintvaledit.h"
#include "frmportcontrol.h"
#include "frmstrvaledit.h"
#include "moduleconfigframe.h"
#include "moduleconfiguration.h"
#include "moduleinfoframe.h"
#include "optionfilter.h"
#include "optionkeys.h"
#include "optionspanel.h"
#include "optiontreeeditor.h"
#include "optiontreemodel.h"
#include "optiontreeview.h"
#include "predefinedconfigurations.h"
#include "qtmessages.h"
#include "readout.h"
#include "statusbarline.h"
#include "systemserialport.h"
#include "tracelog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace modcfg {

namespace {

// Gives the label columns of the groups one width, so that their boxes line
// up one under the other.
void alignLabelColumns(std::initializer_list<QWidget *> groups)
{
    QList<QWidget *> labels;
    int width = 0;
    for (QWidget *group : groups) {
        auto *form = qobject_cast<QFormLayout *>(group->layout());
        for (int row = 0; form && row < form->rowCount(); ++row) {
            QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole);
            if (item && item->widget()) {
                labels << item->widget();
                width = std::max(width, item->widget()->sizeHint().width());
            }
        }
    }
    for (QWidget *label : labels)
        label->setMinimumWidth(width);
}

} // namespace

frmDeviceCofigurator::frmDeviceCofigurator(PortTable &table, QWidget *parent)
    : frmDeviceCofigurator(table, nullptr, nullptr, parent)
{
}

frmDeviceCofigurator::frmDeviceCofigurator(PortTable &table, std::unique_ptr<SerialPort> devicePort,
                                           frmPortControl *portControl, QWidget *parent)
    : QMainWindow(parent)
    , m_portTable(table)
    , m_devicePort(std::move(devicePort))
{
    if (!m_devicePort)
        m_devicePort = std::make_unique<SystemSerialPort>(m_portTable);
    setObjectName(QStringLiteral("frmDeviceCofigurator"));
    setWindowTitle(QStringLiteral("Device Info"));
    buildWindow();

    m_messageBoxes = std::make_unique<QtMessages>(this);
    m_tree = std::make_unique<InMemoryOptionTree>();
    m_treeModel = std::make_unique<OptionTreeModel>(*m_tree);
    m_options->tvOptions()->setOptionModel(m_treeModel.get());
    m_editors = std::make_unique<DialogValueEditors>(this);

    // Load: the port window is created hidden; its creation is the first scan.
    if (portControl)
        portControl->setParent(this, portControl->windowFlags());
    else
        portControl = new frmPortControl(m_portTable, this);
    m_portControl = portControl;

    PortChooser &ports = *this;
    m_guard = std::make_unique<FlowGuard>();
    m_flows = std::make_unique<EditingFlows>(*m_devicePort, ports, *m_messageBoxes, *m_statusBar,
                                             *m_tree, *m_editors, *m_guard);
    m_configuration = &m_flows->configuration;
    m_predefined = &m_flows->predefined;
    m_readout = &m_flows->readout;
    m_treeEditor = &m_flows->treeEditor;
    m_write = &m_flows->write;
    m_file = &m_flows->file;
    m_moduleConfig->bind(*m_predefined, *m_statusBar);
    connect(m_configuration, &ModuleConfiguration::changed, this, &frmDeviceCofigurator::refresh);
    // A module read anew is shown from the top of its tree and unfiltered.
    connect(m_configuration, &ModuleConfiguration::predefinedsReplaced, this, [this] {
        m_options->txtFilter()->clear();
        m_scrollToTop = true;
    });
    connect(m_predefined, &PredefinedConfigurations::changed, this, &frmDeviceCofigurator::refresh);
    connect(m_readout, &Readout::changed, this, &frmDeviceCofigurator::refresh);
    connect(m_write, &ConfigWrite::changed, this, &frmDeviceCofigurator::refresh);
    connect(m_guard.get(), &FlowGuard::busyChanged, this, &frmDeviceCofigurator::flowBusyChanged);
    connect(m_guard.get(), &FlowGuard::idle, this, &frmDeviceCofigurator::flowIdle);

    OptionTreeEditor *editor = m_treeEditor;
    OptionTreeView *view = m_options->tvOptions();
    connect(view, &OptionTreeView::checkToggled, editor, &OptionTreeEditor::checkToggled);
    connect(view, &OptionTreeView::mouseReleased, editor, &OptionTreeEditor::mouseReleased);
    connect(view, &OptionTreeView::treeDoubleClicked, editor, &OptionTreeEditor::doubleClicked);
    connect(m_cmdRdDevInfo, &QPushButton::clicked, this, [this] { (void)m_readout->readInfo(); });
    connect(m_cmdWriteConfig, &QPushButton::clicked, this,
            [this] { (void)m_write->writeConfig(); });
    connect(m_cmdFWUpdate, &QPushButton::clicked, this, &frmDeviceCofigurator::openFirmwareFlasher);

    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            &frmDeviceCofigurator::showOptionMenu);
    connect(m_options->txtFilter(), &QLineEdit::textChanged, this, [this] { applyFilter(true); });
    const auto expandAll = [this](bool expanded) {
        SetOptionsExpanded(*m_tree, m_tree->roots().value(0, OptionTree::NoNode), expanded);
    };
    connect(m_options->cmdExpandAll(), &QToolButton::clicked, this,
            [expandAll] { expandAll(true); });
    connect(m_options->cmdCollapseAll(), &QToolButton::clicked, this,
            [expandAll] { expandAll(false); });
    refresh();
}

frmDeviceCofigurator::~frmDeviceCofigurator()
{
    unload();
    // The flows go before the seams they borrow.
    m_flows.reset();
    if (m_devicePort)
        m_devicePort->close();
}

void frmDeviceCofigurator::flowBusyChanged(bool busy)
{
    // The control that started a flow is disabled while it runs, and Qt moves
    // the focus on; a technician working from the keyboard gets it back where
    // it was when the flow ends. The window's own focus widget is taken: the
    // port window may be the active one when the flow begins.
    if (busy)
        m_focusBeforeFlow = focusWidget();
    refresh();
    // In a window that is not active (a message box is still up), this makes
    // it the widget that gets the focus when the window is active again.
    if (!busy && m_focusBeforeFlow && m_focusBeforeFlow->isEnabled() &&
        m_focusBeforeFlow->isVisible())
        m_focusBeforeFlow->setFocus(Qt::OtherFocusReason);
    if (!busy)
        m_focusBeforeFlow = nullptr;
}

void frmDeviceCofigurator::setTraceLog(TraceLog *trace)
{
    m_trace = trace;
    m_mnuSaveTrace->setEnabled(m_trace != nullptr);
}

void frmDeviceCofigurator::saveTrace()
{
    if (!m_trace)
        return;
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save trace"), QStringLiteral("modcfg-trace.txt"),
        QStringLiteral("Text files (*.txt);;All files (*)"));
    if (!path.isEmpty())
        (void)saveTraceTo(path);
}

bool frmDeviceCofigurator::saveTraceTo(const QString &path)
{
    QString error;
    if (!m_trace || !m_trace->save(path, &error)) {
        m_messageBoxes->show(QStringLiteral("The trace could not be saved in %1: %2")
                                 .arg(path, m_trace ? error : QStringLiteral("no trace kept")));
        return false;
    }
    m_statusBar->setText(QStringLiteral("Trace saved in %1").arg(path));
    return true;
}

namespace {

const QString ConfigurationFilter = QStringLiteral("Configuration files (*.json);;All files (*)");

} // namespace

void frmDeviceCofigurator::saveConfiguration()
{
    // The module's serial number names the file unless the technician
    // chooses another name.
    QString name = m_configuration->deviceInfo().SN;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]+")), QStringLiteral("_"));
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save configuration"),
        (name.isEmpty() ? QStringLiteral("configuration") : name) + QStringLiteral(".json"),
        ConfigurationFilter);
    if (!path.isEmpty())
        (void)saveConfigurationTo(path);
}

void frmDeviceCofigurator::openConfiguration()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open configuration"),
                                                      QString(), ConfigurationFilter);
    if (!path.isEmpty())
        (void)openConfigurationFrom(path);
}

FlowResult frmDeviceCofigurator::saveConfigurationTo(const QString &path)
{
    return m_file->save(path);
}

FlowResult frmDeviceCofigurator::openConfigurationFrom(const QString &path)
{
    const FlowResult result = m_file->open(path);
    // The list and its info line show what the tree now shows, not the
    // configuration read.
    if (result.outcome == Outcome::Done)
        m_predefined->chooseMatchingEdited();
    return result;
}

std::unique_ptr<QMenu> frmDeviceCofigurator::optionMenu(OptionTree::Node node)
{
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("mnuOption"));
    QAction *toModule = menu->addAction(QStringLiteral("Revert to module value"));
    toModule->setObjectName(QStringLiteral("mnuRevertToModule"));
    toModule->setEnabled(m_treeEditor->canRevertToModule(node));
    connect(toModule, &QAction::triggered, this,
            [this, node] { (void)m_treeEditor->revertToModule(node); });
    QAction *toPreset = menu->addAction(QStringLiteral("Revert to preset"));
    toPreset->setObjectName(QStringLiteral("mnuRevertToPreset"));
    toPreset->setEnabled(m_treeEditor->canRevertToPreset(node));
    connect(toPreset, &QAction::triggered, this,
            [this, node] { (void)m_treeEditor->revertToPreset(node); });
    return menu;
}

void frmDeviceCofigurator::showOptionMenu(const QPoint &position)
{
    OptionTreeView *view = m_options->tvOptions();
    const OptionTree::Node node = view->nodeAt(view->indexAt(position));
    if (!IsOptionKey(m_tree->key(node)))
        return;
    const std::unique_ptr<QMenu> menu = optionMenu(node);
    menu->exec(view->viewport()->mapToGlobal(position));
}

void frmDeviceCofigurator::applyFilter(bool expand)
{
    OptionTreeView *view = m_options->tvOptions();
    const OptionTree::Node root = m_tree->roots().value(0, OptionTree::NoNode);
    if (root == OptionTree::NoNode)
        return;
    // A tree built afresh shows every row (the view forgot what it hid) and
    // the matching items again.
    if (root != m_filteredRoot) {
        m_hiddenRows.clear();
        expand = true;
    }
    m_filteredRoot = root;
    const QString text = m_options->txtFilter()->text();
    // Nothing to show again: an empty filter on a tree that hides nothing.
    if (text.trimmed().isEmpty() && m_hiddenRows.isEmpty())
        return;
    const OptionFilterResult result =
        FilterOptions(*m_tree, root, m_configuration->deviceInfo(), text);
    const auto show = [&](OptionTree::Node node) {
        const bool hide = !result.shown.contains(node);
        if (m_hiddenRows.contains(node) == hide)
            return;
        const QModelIndex index = view->indexOf(node);
        view->setRowHidden(index.row(), index.parent(), hide);
        if (hide)
            m_hiddenRows.insert(node);
        else
            m_hiddenRows.remove(node);
    };
    for (OptionTree::Node option = m_tree->firstChild(root); option != OptionTree::NoNode;
         option = m_tree->nextSibling(option)) {
        for (OptionTree::Node item = m_tree->firstChild(option); item != OptionTree::NoNode;
             item = m_tree->nextSibling(item))
            show(item);
        show(option);
        if (expand && result.expand.contains(option))
            m_tree->setExpanded(option, true);
    }
    // Enter, F2, the Menu key and the space bar act on the current row: one
    // that the filter hides gives way to the nearest node above it that is
    // shown (its option, else the configuration node), so that no key edits
    // an option out of sight.
    OptionTree::Node current = view->nodeAt(view->currentIndex());
    if (current == OptionTree::NoNode || result.shown.contains(current))
        return;
    while (current != OptionTree::NoNode && !result.shown.contains(current))
        current = m_tree->parent(current);
    view->selectionModel()->setCurrentIndex(view->indexOf(current), QItemSelectionModel::Clear);
}

void frmDeviceCofigurator::buildWindow()
{
    m_moduleInfo = new ModuleInfoFrame;
    m_firmwareInfo = new FirmwareInfoFrame;
    m_moduleConfig = new ModuleConfigFrame;
    m_options = new OptionsPanel;

    m_cmdRdDevInfo = new QPushButton(QStringLiteral("Read info"));
    m_cmdRdDevInfo->setObjectName(QStringLiteral("cmdRdDevInfo"));
    m_cmdFWUpdate = new QPushButton(QStringLiteral("Update"));
    m_cmdFWUpdate->setObjectName(QStringLiteral("cmdFWUpdate"));
    m_cmdFWUpdate->setEnabled(false);
    m_cmdWriteConfig = new QPushButton(QStringLiteral("Write"));
    m_cmdWriteConfig->setObjectName(QStringLiteral("cmdWriteConfig"));
    m_cmdWriteConfig->setEnabled(false);

    // Left column: the three groups; right column: the tree and the write
    // box; the buttons along the bottom.
    auto *left = new QVBoxLayout;
    left->addWidget(m_moduleInfo);
    left->addWidget(m_firmwareInfo, 1);
    left->addWidget(m_moduleConfig, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdRdDevInfo);
    buttons->addWidget(m_cmdFWUpdate);
    buttons->addStretch(1);
    buttons->addWidget(m_cmdWriteConfig);

    auto *central = new QWidget(this);
    auto *grid = new QGridLayout(central);
    grid->addLayout(left, 0, 0);
    grid->addWidget(m_options, 0, 1);
    grid->addLayout(buttons, 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    setCentralWidget(central);
    alignLabelColumns({m_moduleInfo, m_firmwareInfo});

    // Tab goes from "Read info" to the tree, the predefined configurations
    // and the other buttons; the display-only boxes come last.
    QWidget *const order[] = {
        m_cmdRdDevInfo,
        m_options->txtFilter(),
        m_options->tvOptions(),
        m_options->cmdExpandAll(),
        m_options->cmdCollapseAll(),
        m_moduleConfig->cmbConfigList(),
        m_moduleConfig->cmdSelPredefCfg(),
        m_cmdWriteConfig,
        m_cmdFWUpdate,
        m_moduleInfo->txtSN(),
        m_moduleInfo->txtPDate(),
        m_moduleInfo->txtPVer(),
        m_moduleInfo->txtPName(),
        m_moduleInfo->txtVIN(),
        m_firmwareInfo->txtFWName(),
        m_firmwareInfo->txtFWVer(),
        m_firmwareInfo->txtHWVer(),
        m_firmwareInfo->txtAppInfo(),
        m_moduleConfig->txtConfigInfo(),
        m_moduleConfig->txtAppConfig(),
        m_options->txtCfgEdited(),
    };
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Configurations kept as files: the edited one saved, a saved one opened
    // as the edited configuration of the module read.
    m_mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    m_mnuFile->setObjectName(QStringLiteral("mnuFile"));
    m_mnuOpenConfig = m_mnuFile->addAction(QStringLiteral("&Open configuration..."));
    m_mnuOpenConfig->setObjectName(QStringLiteral("mnuOpenConfig"));
    m_mnuOpenConfig->setShortcut(QKeySequence::Open);
    connect(m_mnuOpenConfig, &QAction::triggered, this, &frmDeviceCofigurator::openConfiguration);
    m_mnuSaveConfig = m_mnuFile->addAction(QStringLiteral("&Save configuration..."));
    m_mnuSaveConfig->setObjectName(QStringLiteral("mnuSaveConfig"));
    m_mnuSaveConfig->setShortcut(QKeySequence::Save);
    connect(m_mnuSaveConfig, &QAction::triggered, this, &frmDeviceCofigurator::saveConfiguration);
    m_mnuFile->addSeparator();
    // Quitting is closing the window: unwritten changes are asked about.
    m_mnuQuit = m_mnuFile->addAction(QStringLiteral("&Quit"));
    m_mnuQuit->setObjectName(QStringLiteral("mnuQuit"));
    m_mnuQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(m_mnuQuit, &QAction::triggered, this, &QWidget::close);

    m_mnuTools = menuBar()->addMenu(QStringLiteral("&Tools"));
    m_mnuTools->setObjectName(QStringLiteral("mnuTools"));
    // The entry is there for the technicians who know it; as choosing it
    // does nothing, it is shown disabled.
    m_mnuEditor = m_mnuTools->addAction(QStringLiteral("&Data Base Viewer/Editor"));
    m_mnuEditor->setObjectName(QStringLiteral("mnuEditor"));
    m_mnuEditor->setEnabled(false);
    // The trace of every exchange with a module in this session, for whoever
    // looks into a misbehaving module.
    m_mnuSaveTrace = m_mnuTools->addAction(QStringLiteral("Save &trace..."));
    m_mnuSaveTrace->setObjectName(QStringLiteral("mnuSaveTrace"));
    m_mnuSaveTrace->setEnabled(false);
    connect(m_mnuSaveTrace, &QAction::triggered, this, &frmDeviceCofigurator::saveTrace);

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    QAction *about = help->addAction(QStringLiteral("&About modcfg"));
    about->setObjectName(QStringLiteral("mnuAbout"));
    connect(about, &QAction::triggered, this, [this] { ShowAboutBox(this); });

    // F5 reads the module again, wherever the focus is; it does nothing
    // while "Read info" is disabled.
    m_readInfoKey = new QAction(this);
    m_readInfoKey->setObjectName(QStringLiteral("keyReadInfo"));
    m_readInfoKey->setShortcut(QKeySequence(Qt::Key_F5));
    m_readInfoKey->setShortcutContext(Qt::WindowShortcut);
    addAction(m_readInfoKey);
    connect(m_readInfoKey, &QAction::triggered, this, [this] {
        if (m_cmdRdDevInfo->isEnabled() && m_cmdRdDevInfo->isVisible())
            m_cmdRdDevInfo->click();
    });
    m_cmdRdDevInfo->setToolTip(QStringLiteral("Read info (F5)"));

    m_statusBar = new StatusBarLine(this);
    setStatusBar(m_statusBar);
    resize(900, 700);
}

void frmDeviceCofigurator::refresh()
{
    if (!m_write)
        return; // still being built
    // A tree the flows built afresh is shown now, not only at the next turn
    // of the event loop, so that what follows here sees it in the view.
    m_treeModel->publish();
    // While a flow runs, nothing that starts a flow or changes the
    // configuration it works on takes input.
    const bool idle = !m_guard->isBusy();
    const DeviceInfo &answers = m_readout->answers();
    m_moduleInfo->refresh(answers);
    m_firmwareInfo->refresh(answers);
    m_moduleConfig->refresh(*m_predefined, answers, idle);
    m_options->refresh(*m_configuration);
    m_options->tvOptions()->setEnabled(idle);
    const bool loaded = m_configuration->isLoaded();
    m_options->txtFilter()->setEnabled(loaded);
    m_options->cmdExpandAll()->setEnabled(loaded);
    m_options->cmdCollapseAll()->setEnabled(loaded);
    m_mnuOpenConfig->setEnabled(idle && loaded);
    m_mnuSaveConfig->setEnabled(idle && loaded);
    applyFilter(false);
    if (m_scrollToTop && m_options->tvOptions()->model()->rowCount() > 0) {
        m_scrollToTop = false;
        m_options->tvOptions()->scrollToTop();
    }
    m_cmdRdDevInfo->setEnabled(idle);
    m_cmdFWUpdate->setEnabled(idle && m_readout->hasRun());
    m_cmdWriteConfig->setEnabled(idle && m_configuration->isLoaded());
    // During a write no control of the window reacts.
    centralWidget()->setEnabled(!m_write->isRunning());
    menuBar()->setEnabled(!m_write->isRunning());
}

frmPortControl *frmDeviceCofigurator::portControl() const
{
    return m_portControl;
}

QString frmDeviceCofigurator::choosePort()
{
    return m_portControl ? m_portControl->choosePort() : QString();
}

void frmDeviceCofigurator::openFirmwareFlasher()
{
    // Shown modally; the click returns when the technician has closed it.
    if (findChild<frmFirmwareFlasher *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    if (m_guard->isBusy())
        return;
    QPointer<frmFirmwareFlasher> flasher =
        new frmFirmwareFlasher(*m_devicePort, portChooser(), *m_messageBoxes, *m_guard, this);
    flasher->exec();
    // exec() returns only after the window's handlers have returned, also
    // when the main window's close ended it.
    delete flasher.data();
}

void frmDeviceCofigurator::closeEvent(QCloseEvent *event)
{
    if (m_guard->isBusy()) {
        event->ignore();
        if (!m_closePending) {
            m_closePending = true;
            m_guard->requestStop();
            // A port window or value editor waiting for the technician is
            // cancelled, so the flow reaches its next step.
            if (m_portControl && m_portControl->isVisible())
                m_portControl->reject();
            if (frmIntValEdit *d = m_editors->intDialog(); d && d->isVisible())
                d->reject();
            if (frmBinValEdit *d = m_editors->binDialog(); d && d->isVisible())
                d->reject();
            if (frmStrValEdit *d = m_editors->strDialog(); d && d->isVisible())
                d->reject();
        }
        return;
    }
    // The window's close throws the edited configuration away.
    if (!m_configuration->confirmDiscard()) {
        event->ignore();
        return;
    }
    unload();
    event->accept();
}

void frmDeviceCofigurator::flowIdle()
{
    if (m_closePending) {
        m_closePending = false;
        close();
    }
}

void frmDeviceCofigurator::unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    // frmFileCtrl, then frmFirmwareFlasher (only while they are open): the
    // file window saves its places, a running update stops and closes the
    // port. A flasher inside a handler (an update, the file window) is
    // discarded by openFirmwareFlasher() once that handler has returned.
    if (auto *flasher = findChild<frmFirmwareFlasher *>(QString(), Qt::FindDirectChildrenOnly)) {
        const bool inUse = flasher->isInUse();
        flasher->unload();
        if (!inUse)
            delete flasher;
    }
    m_editors->unload();
    delete m_portControl.data();
    emit unloaded();
}

} // namespace modcfg
