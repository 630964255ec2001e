/*
 * Shows the port lists of a PortListModel in a modal window and runs the BootSwitcher sequences on
 * a serial port the window owns. A choice in a list goes to the model; the model's changed signal
 * calls refresh(), which rewrites the widgets from it, so the model holds the selection that
 * choosePort() returns. m_switching ties runSwitch(), refresh() and reject() together: while it is
 * set, the controls are locked and a reject is only noted. buildControls() has to run before the
 * switcher is made and before the first refresh(), as both use its widgets.
 */
#include "frmportcontrol.h"

#include "bootswitcher.h"
#include "combinedportenumerator.h"
#include "dialogframe.h"
#include "displaybox.h"
#include "functions.h"
#include "portlistmodel.h"
#include "qtmessages.h"
#include "statusbarline.h"
#include "systemserialport.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace modcfg {

namespace {

// The port and, beside it, the module's USB serial: two modules in boot are
// told apart by it. The list's entries keep the port number as their data.
QString shownText(const PortListEntry &entry)
{
    // An entry without a serial shows its text alone; text "COM5" with serial "A1" reads "COM5
    // (A1)".
    if (entry.serial.isEmpty())
        return entry.text;
    return QStringLiteral("%1 (%2)").arg(entry.text, VisibleText(entry.serial));
}

// Brings a list in line with the model's entries and refills it only when a shown text or a port
// number differs, so an unchanged scan leaves the items alone.
void showEntries(QComboBox *list, const QList<PortListEntry> &entries, int index,
                 const QString &toolTip)
{
    // The update runs from model to widget only; signals raised by clear(), addItem() and
    // setCurrentIndex() are held back until return.
    const QSignalBlocker blocker(list);
    // Unequal counts end the comparison before it starts, so the index i is valid in both the list
    // and entries.
    bool same = list->count() == entries.size();
    for (int i = 0; same && i < entries.size(); ++i)
        same = list->itemText(i) == shownText(entries[i]) &&
               list->itemData(i).toInt() == entries[i].itemValue;
    if (!same) {
        list->clear();
        for (const PortListEntry &entry : entries)
            list->addItem(shownText(entry), entry.itemValue);
    }
    // Needed even when the items stayed, because the choice can change alone; after a refill it
    // also replaces the first entry, which Qt chooses by itself when an empty list is filled. An
    // index of -1 leaves nothing chosen.
    list->setCurrentIndex(index);
    list->setToolTip(toolTip);
}

} // namespace

// Hands the same table to the enumerator and to the serial port, then leaves all the set-up to the
// other constructor.
frmPortControl::frmPortControl(PortTable &table, QWidget *parent)
    : frmPortControl(CombinedPortEnumerator::makeDefault(table),
                     std::make_unique<SystemSerialPort>(table), parent)
{
}

frmPortControl::frmPortControl(std::unique_ptr<PortEnumerator> enumerator,
                               std::unique_ptr<SerialPort> port, QWidget *parent)
    : QDialog(parent)
    , m_enumerator(std::move(enumerator))
    , m_port(std::move(port))
    , m_messages(std::make_unique<QtMessages>(this))
{
    setObjectName(QStringLiteral("frmPortControl"));
    setWindowTitle(QStringLiteral("USB Device selection"));
    setModal(true);
    useDialogFrame(this);
    buildControls();

    // The model is built on the enumerator and the messages, the switcher on the model and the
    // port. The header declares the members in that order, so they are destroyed in reverse and
    // each goes before what it was built on.
    m_model = std::make_unique<PortListModel>(*m_enumerator, *m_messages);
    m_switcher = std::make_unique<BootSwitcher>(*m_model, *m_port, *m_statusBar, *m_messages);
    // Connected ahead of the scan that ends this constructor, so that a change signalled there
    // already reaches the widgets.
    connect(m_model.get(), &PortListModel::changed, this, &frmPortControl::refresh);

    // activated is sent for the user's picks only, not for setCurrentIndex(), so refresh() cannot
    // feed its own update back into the model.
    connect(m_cmbUSBDevList, &QComboBox::activated, this,
            [this](int index) { m_model->selectDevListEntry(index); });
    connect(m_cmbUSBBootList, &QComboBox::activated, this,
            [this](int index) { m_model->selectBootListEntry(index); });
    connect(m_cmdScan, &QPushButton::clicked, this, [this] { (void)m_model->UpdatePortList(); });
    // accept() leaves the selected port in the model, where choosePort() reads it; reject() clears
    // it.
    connect(m_cmdSelect, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmPortControl::reject);
    connect(m_cmdSwitchToBoot, &QPushButton::clicked, this,
            [this] { runSwitch(&BootSwitcher::enterBoot); });
    connect(m_cmdSwitchToDev, &QPushButton::clicked, this,
            [this] { runSwitch(&BootSwitcher::leaveBoot); });

    refresh();
    // Loading the window is its first scan.
    (void)m_model->UpdatePortList();
}

frmPortControl::~frmPortControl()
{
    if (m_port)
        m_port->close();
}

void frmPortControl::buildControls()
{
    m_cmbUSBDevList = new QComboBox(this);
    m_cmbUSBDevList->setObjectName(QStringLiteral("cmbUSBDevList"));
    m_cmdSwitchToBoot = new QPushButton(QStringLiteral("Enter Boot"), this);
    m_cmdSwitchToBoot->setObjectName(QStringLiteral("cmdSwitchToBoot"));
    m_cmbUSBBootList = new QComboBox(this);
    m_cmbUSBBootList->setObjectName(QStringLiteral("cmbUSBBootList"));
    m_cmdSwitchToDev = new QPushButton(QStringLiteral("Leave Boot"), this);
    m_cmdSwitchToDev->setObjectName(QStringLiteral("cmdSwitchToDev"));
    // Display only: the boot list decides what it holds.
    m_txtSelPort = makeDisplayLine(QStringLiteral("txtSelPort"), this);
    m_txtSelPort->setEnabled(false);
    m_cmdSelect = new QPushButton(QStringLiteral("Select"), this);
    m_cmdSelect->setObjectName(QStringLiteral("cmdSelect"));
    m_cmdSelect->setEnabled(false);
    m_cmdScan = new QPushButton(QStringLiteral("Scan"), this);
    m_cmdScan->setObjectName(QStringLiteral("cmdScan"));
    m_cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_statusBar = new StatusBarLine(this);
    // Enter is "Select", Escape is "Cancel": a key pressed by habit must never
    // restart a module ("Enter Boot") or start its application ("Leave
    // Boot").
    for (QPushButton *button :
         {m_cmdSwitchToBoot, m_cmdSwitchToDev, m_cmdSelect, m_cmdScan, m_cmdCancel})
        button->setAutoDefault(false);
    // With autoDefault off, focus on another button does not take the default away from Select.
    // While Select is disabled, Enter presses nothing.
    m_cmdSelect->setDefault(true);
    for (QComboBox *list : {m_cmbUSBDevList, m_cmbUSBBootList})
        list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Running Devices"), this), 0, 0, 1, 2);
    grid->addWidget(m_cmbUSBDevList, 1, 0);
    grid->addWidget(m_cmdSwitchToBoot, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Devices in Boot"), this), 2, 0, 1, 2);
    grid->addWidget(m_cmbUSBBootList, 3, 0);
    grid->addWidget(m_cmdSwitchToDev, 3, 1);
    grid->addWidget(m_txtSelPort, 4, 0);
    grid->addWidget(m_cmdSelect, 4, 1);
    grid->setColumnStretch(0, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_cmdScan);
    bottom->addStretch(1);
    bottom->addWidget(m_cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(bottom);
    layout->addWidget(m_statusBar);
    // Only a starting size; it is set last because sizeHint() depends on the finished layouts.
    resize(420, sizeHint().height());
}

// The lists are locked along with the buttons, so the selection cannot be changed by hand while a
// sequence works with it. Select needs the model's consent as well as an idle window.
void frmPortControl::refresh()
{
    showEntries(m_cmbUSBDevList, m_model->cmbUSBDevList(), m_model->devListIndex(),
                m_model->devListToolTip());
    showEntries(m_cmbUSBBootList, m_model->cmbUSBBootList(), m_model->bootListIndex(),
                m_model->bootListToolTip());
    syncText(m_txtSelPort, m_model->txtSelPort());
    const bool idle = !m_switching;
    m_cmdSelect->setEnabled(idle && m_model->isSelectEnabled());
    m_cmdSwitchToBoot->setEnabled(idle);
    m_cmdSwitchToDev->setEnabled(idle);
    m_cmdScan->setEnabled(idle);
    m_cmdCancel->setEnabled(idle);
    m_cmbUSBDevList->setEnabled(idle);
    m_cmbUSBBootList->setEnabled(idle);
}

QString frmPortControl::choosePort()
{
    (void)m_model->UpdatePortList();
    // The result code of exec() is not needed: reject() has emptied the selection, so an empty
    // text already means that nothing was selected.
    exec();
    return m_model->txtSelPort();
}

// Runs the given BootSwitcher member function between locking and unlocking the window, then
// carries out a Cancel that came in meanwhile.
void frmPortControl::runSwitch(FlowResult (BootSwitcher::*sequence)())
{
    // Drops a second start while a sequence is still on the stack.
    if (m_switching)
        return;
    // Set before refresh(), which reads it to lock the controls.
    m_switching = true;
    m_cancelPending = false;
    refresh();
    const FlowResult result = ((*m_switcher).*sequence)();
    // The message box keeps the system's own texts; the status line says
    // why a port did not open.
    if (result.outcome == Outcome::PortError || result.outcome == Outcome::DeviceGone)
        m_statusBar->setText(result.detail);
    // Cleared before refresh(), so that the controls unlock, and before reject(), which would
    // otherwise just note the Cancel again and leave the window open.
    m_switching = false;
    refresh();
    if (m_cancelPending) {
        m_cancelPending = false;
        reject();
    }
}

void frmPortControl::reject()
{
    // Escape and the frame's close button still arrive here while the Cancel button is locked.
    // Returning without QDialog::reject() keeps the window open until runSwitch() calls again.
    if (m_switching) {
        m_cancelPending = true;
        return;
    }
    // Cleared before the window hides, because choosePort() reads the selection as soon as exec()
    // returns.
    m_model->clearSelectedPort();
    QDialog::reject();
}

} // namespace modcfg
