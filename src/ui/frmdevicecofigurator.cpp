#include "frmdevicecofigurator.h"

#include "configurator.h"
#include "dialogvalueeditors.h"
#include "firmwareinfoframe.h"
#include "frmbinvaledit.h"
#include "frmfirmwareflasher.h"
#include "frmintvaledit.h"
#include "frmportcontrol.h"
#include "frmstrvaledit.h"
#include "moduleconfigframe.h"
#include "moduleinfoframe.h"
#include "optionspanel.h"
#include "optiontreewidget.h"
#include "qtmessages.h"
#include "statusbarline.h"
#include "systemserialport.h"
#include "widgetoptiontree.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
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

frmDeviceCofigurator::frmDeviceCofigurator(QWidget *parent)
    : frmDeviceCofigurator(std::make_unique<SystemSerialPort>(), nullptr, parent)
{
}

frmDeviceCofigurator::frmDeviceCofigurator(std::unique_ptr<SerialPort> devicePort,
                                           frmPortControl *portControl, QWidget *parent)
    : QMainWindow(parent)
    , m_devicePort(std::move(devicePort))
{
    setObjectName(QStringLiteral("frmDeviceCofigurator"));
    setWindowTitle(QStringLiteral("Device Info"));
    buildWindow();

    m_messageBoxes = std::make_unique<QtMessages>(this);
    m_tree = std::make_unique<WidgetOptionTree>(m_options->tvOptions());
    m_editors = std::make_unique<DialogValueEditors>(this);

    // Load: the port window is created hidden; its creation is the first scan.
    if (portControl)
        portControl->setParent(this, portControl->windowFlags());
    else
        portControl = new frmPortControl(this);
    m_portControl = portControl;

    PortChooser &ports = *this;
    m_configurator = std::make_unique<Configurator>(*m_devicePort, ports, *m_messageBoxes,
                                                    *m_statusBar, *m_tree, *m_editors);
    m_moduleConfig->bind(*m_configurator);
    connect(m_configurator.get(), &Configurator::changed, this, &frmDeviceCofigurator::refresh);
    connect(m_configurator.get(), &Configurator::idle, this, &frmDeviceCofigurator::flowIdle);

    Configurator *c = m_configurator.get();
    connect(m_tree.get(), &WidgetOptionTree::checkToggled, c, &Configurator::checkToggled);
    connect(m_tree.get(), &WidgetOptionTree::mouseReleased, c, &Configurator::mouseReleased);
    connect(m_tree.get(), &WidgetOptionTree::doubleClicked, c, &Configurator::doubleClicked);
    connect(m_cmdRdDevInfo, &QPushButton::clicked, c, &Configurator::readInfo);
    connect(m_cmdWriteConfig, &QPushButton::clicked, c, &Configurator::writeConfig);
    connect(m_cmdFWUpdate, &QPushButton::clicked, this, &frmDeviceCofigurator::openFirmwareFlasher);
    refresh();
}

frmDeviceCofigurator::~frmDeviceCofigurator()
{
    unload();
    // The flows go before the seams they borrow.
    m_configurator.reset();
    if (m_devicePort)
        m_devicePort->close();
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
        m_options->tvOptions(),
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

    m_mnuTools = menuBar()->addMenu(QStringLiteral("Tools"));
    m_mnuTools->setObjectName(QStringLiteral("mnuTools"));
    // The entry is there for the technicians who know it; as choosing it
    // does nothing, it is shown disabled.
    m_mnuEditor = m_mnuTools->addAction(QStringLiteral("Data Base Viewer/Editor"));
    m_mnuEditor->setObjectName(QStringLiteral("mnuEditor"));
    m_mnuEditor->setEnabled(false);

    m_statusBar = new StatusBarLine(this);
    setStatusBar(m_statusBar);
    resize(900, 700);
}

void frmDeviceCofigurator::refresh()
{
    const Configurator &c = *m_configurator;
    m_moduleInfo->refresh(c);
    m_firmwareInfo->refresh(c);
    m_moduleConfig->refresh(c);
    m_options->refresh(c);
    m_cmdRdDevInfo->setEnabled(c.isRdDevInfoEnabled());
    m_cmdFWUpdate->setEnabled(c.isFWUpdateEnabled());
    m_cmdWriteConfig->setEnabled(c.isWriteConfigEnabled());
    // During a write no control of the window reacts.
    centralWidget()->setEnabled(c.isWindowEnabled());
    menuBar()->setEnabled(c.isWindowEnabled());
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
    // --- firmware flasher -------------------------------------------------
    // Shown modally; the click returns when the technician has closed it.
    if (findChild<frmFirmwareFlasher *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    QPointer<frmFirmwareFlasher> flasher =
        new frmFirmwareFlasher(*m_devicePort, portChooser(), *m_messageBoxes, this);
    flasher->exec();
    // exec() returns only after the window's handlers have returned, also
    // when the main window's close ended it.
    delete flasher.data();
    // ------------------------------------------------------------------------
}

void frmDeviceCofigurator::closeEvent(QCloseEvent *event)
{
    if (m_configurator->isBusy()) {
        event->ignore();
        if (!m_closePending) {
            m_closePending = true;
            m_configurator->requestStop();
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
    // --- firmware windows -------------------------------------------------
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
    // ------------------------------------------------------------------------
    m_editors->unload();
    delete m_portControl.data();
    emit unloaded();
}

} // namespace modcfg
