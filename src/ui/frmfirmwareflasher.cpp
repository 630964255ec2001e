#include "frmfirmwareflasher.h"

#include "databaseurl.h"
#include "dialogframe.h"
#include "firmwareupdate.h"
#include "flowguard.h"
#include "frmfilectrl.h"
#include "recorddatabase.h"
#include "statusbarline.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

namespace modcfg {

frmFirmwareFlasher::frmFirmwareFlasher(SerialPort &devicePort, PortChooser &chooser,
                                       Messages &messages, FlowGuard &guard, QWidget *parent)
    : QDialog(parent)
    , m_guard(guard)
    , m_programFolder(QCoreApplication::applicationDirPath())
{
    setObjectName(QStringLiteral("frmFirmwareFlasher"));
    setWindowTitle(QStringLiteral("Firmware flasher"));
    setModal(true);
    useDialogFrame(this);
    buildControls();

    // Must follow buildControls(), because the update takes a reference to the status bar created
    // there.
    m_update =
        std::make_unique<FirmwareUpdate>(devicePort, chooser, messages, *m_statusBar, m_guard);
    connect(m_update.get(), &FirmwareUpdate::progress, this, [this](int acknowledged, int total) {
        // A range of 0 to 0 would turn the bar into Qt's moving busy indicator, so a total of 0
        // becomes 0 to 1. With 10 of 40 blocks acknowledged the bar reads "10 / 40".
        m_progressBar->setRange(0, qMax(total, 1));
        m_progressBar->setValue(acknowledged);
        m_progressBar->setTextVisible(true);
    });
    connect(&m_guard, &FlowGuard::idle, this, &frmFirmwareFlasher::updateIdle);
    connect(&m_guard, &FlowGuard::busyChanged, this, &frmFirmwareFlasher::refresh);
    connect(m_cmdSelectBinary, &QPushButton::clicked, this, &frmFirmwareFlasher::selectBinary);
    connect(m_cmdUpdate, &QPushButton::clicked, this, &frmFirmwareFlasher::runUpdate);
    m_cmdUpdate->installEventFilter(this);

    // Loading: no file chosen, no recording.
    m_txtBinaryFileName->clear();
    m_update->setRecording(false);
}

frmFirmwareFlasher::~frmFirmwareFlasher() = default;

void frmFirmwareFlasher::buildControls()
{
    auto *label = new QLabel(QStringLiteral("Firmware binary file name"));
    m_txtBinaryFileName = new QLineEdit;
    m_txtBinaryFileName->setObjectName(QStringLiteral("txtBinaryFileName"));
    m_txtBinaryFileName->setReadOnly(true);
    m_txtBinaryFileName->setMinimumWidth(360);
    label->setBuddy(m_txtBinaryFileName);
    m_cmdSelectBinary = new QPushButton(QStringLiteral("Select File"));
    m_cmdSelectBinary->setObjectName(QStringLiteral("cmdSelectBinary"));
    m_cmdUpdate = new QPushButton(QStringLiteral("Update"));
    m_cmdUpdate->setObjectName(QStringLiteral("cmdUpdate"));
    // Qt makes a dialog's push buttons auto-default; turning that off here keeps Enter elsewhere
    // in the window from starting an update.
    m_cmdUpdate->setAutoDefault(false);

    m_statusBar = new StatusBarLine(this);
    m_progressBar = new QProgressBar;
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setRange(0, 1);
    m_progressBar->setValue(0);
    m_progressBar->setFormat(QStringLiteral("%v / %m"));
    // Blocks are counted once a transfer has begun.
    m_progressBar->setTextVisible(false);
    m_progressBar->setMaximumWidth(160);
    m_statusBar->addPermanentWidget(m_progressBar);

    auto *grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0, 1, 2);
    grid->addWidget(m_txtBinaryFileName, 1, 0);
    grid->addWidget(m_cmdSelectBinary, 1, 1);
    grid->addWidget(m_cmdUpdate, 2, 1);
    grid->addWidget(m_statusBar, 3, 0, 1, 2);
    grid->setColumnStretch(0, 1);
}

void frmFirmwareFlasher::setSettingsFilePath(const QString &path)
{
    m_update->setSettingsFilePath(path);
}

bool frmFirmwareFlasher::isRecording() const
{
    return m_update->isRecording();
}

// The open file window counts as use too, because selectBinary() is then still waiting in its
// exec() and will touch this window's members afterwards.
bool frmFirmwareFlasher::isInUse() const
{
    return m_guard.isBusy() || m_fileCtrl;
}

void frmFirmwareFlasher::refresh()
{
    const bool idle = !m_guard.isBusy();
    m_cmdSelectBinary->setEnabled(idle);
    m_cmdUpdate->setEnabled(idle);
}

frmFileCtrl *frmFirmwareFlasher::fileCtrl() const
{
    return m_fileCtrl;
}

bool frmFirmwareFlasher::eventFilter(QObject *watched, QEvent *event)
{
    // The press arrives before the button's clicked signal, so the recording choice is set by the
    // time runUpdate() starts. Shift must be the only one of the three modifiers held: Shift with
    // Ctrl turns recording off.
    if (watched == m_cmdUpdate && event->type() == QEvent::MouseButtonPress) {
        const Qt::KeyboardModifiers held =
            static_cast<QMouseEvent *>(event)->modifiers() &
            (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        m_update->setRecording(held == Qt::ShiftModifier);
    }
    return QDialog::eventFilter(watched, event);
}

void frmFirmwareFlasher::selectBinary()
{
    if (m_fileCtrl || m_guard.isBusy())
        return;
    auto *files = new frmFileCtrl(QStringLiteral("Open"), this);
    // Set before exec(), whose nested event loop can run unload(), which reaches the file window
    // through this pointer.
    m_fileCtrl = files;
    files->setSettingsFilePath(m_update->settingsFilePath());
    files->setProgramFolder(m_programFolder);
    files->setPattern(QStringLiteral("*.cod"));
    // The path can only come from the lists.
    files->txtSelFile()->setEnabled(false);
    (void)files->setDrive(m_programFolder);
    (void)files->setDirPath(m_programFolder);
    (void)files->setFilePath(m_programFolder);
    files->exec();

    // The main window's close may have unloaded it meanwhile (its text is
    // then empty); unloading twice saves the same places again.
    const QString chosen = files->selectedPath();
    // Empties the file window's text, so the path has to be read first.
    files->unload();
    m_fileCtrl = nullptr;
    delete files;
    // A cancelled choice comes back empty and clears the file name chosen earlier.
    m_txtBinaryFileName->setText(chosen);
}

void frmFirmwareFlasher::runUpdate()
{
    if (m_guard.isBusy() || m_fileCtrl)
        return;
    m_progressBar->setRange(0, 1);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    m_update->setFirmwarePath(m_txtBinaryFileName->text());
    // Looked up for each update: the settings file may name another
    // database by now.
    const QString url = m_update->isRecording()
                            ? ConfiguredDatabaseUrl(QString(), m_update->settingsFilePath())
                            : QString();
    m_update->setRecordStore(nullptr);
    m_database.reset();
    if (!url.isEmpty()) {
        m_database = std::make_unique<RecordDatabase>(url);
        m_update->setRecordStore(m_database.get());
    }
    // The buttons are disabled while the update runs and Qt moves the focus
    // on; it comes back where it was (on "Update" for a technician at the
    // keyboard), not in the file box.
    const QPointer<QWidget> focused = focusWidget();
    (void)m_update->run();
    if (focused && focused->isEnabled() && focused->isVisible())
        focused->setFocus(Qt::OtherFocusReason);
}

void frmFirmwareFlasher::reject()
{
    if (m_guard.isBusy()) {
        // Closing now would leave the update without its window; it stops at
        // its next step, closes the port and then the window closes.
        m_closePending = true;
        m_guard.requestStop();
        return;
    }
    QDialog::reject();
}

void frmFirmwareFlasher::updateIdle()
{
    // The guard also becomes idle after flows that nobody tried to close, so only a postponed
    // close acts here.
    if (m_closePending) {
        m_closePending = false;
        QDialog::reject();
    }
}

void frmFirmwareFlasher::unload()
{
    // Saves the file window's places and ends its exec(); selectBinary() then resumes with an
    // empty path and deletes it.
    if (m_fileCtrl) {
        m_fileCtrl->unload();
        m_fileCtrl->reject();
    }
    if (m_guard.isBusy())
        m_guard.requestStop();
    // Hidden at once; the handler that still runs returns first, and only
    // then does the window's exec() return to its caller.
    m_closePending = false;
    QDialog::done(QDialog::Rejected);
}

} // namespace modcfg
