#include "screenshotrun.h"

#include "filewrite.h"
#include "flowguard.h"
#include "frmdevicecofigurator.h"
#include "frmportcontrol.h"
#include "portlistmodel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextStream>

#include <cstdio>

namespace modcfg {

ScreenshotRun::ScreenshotRun(frmDeviceCofigurator &window, const QString &file, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_file(file)
{
    m_poll.setInterval(200);
    connect(&m_poll, &QTimer::timeout, this, &ScreenshotRun::answerModal);
    connect(&m_window.guard(), &FlowGuard::idle, this, &ScreenshotRun::readoutIdle);
}

void ScreenshotRun::start()
{
    m_poll.start();
    QTimer::singleShot(60000, this, [this] {
        std::fprintf(stderr, "modcfg: no picture within a minute\n");
        finish(1);
    });
    // The window gets 300 ms to appear. m_reading is set before the click, so that an idle signal
    // raised during the click already counts.
    QTimer::singleShot(300, this, [this] {
        m_reading = true;
        m_window.cmdRdDevInfo()->click();
    });
}

void ScreenshotRun::answerModal()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        std::fprintf(stderr, "modcfg: message: %s\n", qPrintable(box->text()));
        // A box without an OK button is rejected, so that it cannot block the run.
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
        return;
    }
    auto *ports = qobject_cast<frmPortControl *>(modal);
    // While a switch is under way the lists are left alone; a later tick looks again.
    if (!ports || ports->isSwitching())
        return;
    const PortListModel &model = ports->model();
    if (!model.cmbUSBBootList().isEmpty() && model.cmbUSBBootList().first().text != NotFound) {
        ports->model().selectBootListEntry(0);
        ports->cmdSelect()->click();
    } else if (!m_enteredBoot && !model.cmbUSBDevList().isEmpty() &&
               model.cmbUSBDevList().first().text != NotFound) {
        // The switch is requested once per run; later ticks scan until the module shows up in the
        // boot list.
        m_enteredBoot = true;
        ports->model().selectDevListEntry(0);
        ports->cmdSwitchToBoot()->click();
    } else if (++m_scans < 25) {
        ports->cmdScan()->click();
    } else {
        // Reached after 24 scans; the count is not reset in between.
        std::fprintf(stderr, "modcfg: no module in boot mode\n");
        ports->cmdCancel()->click();
    }
}

void ScreenshotRun::readoutIdle()
{
    if (!m_reading)
        return;
    m_reading = false;
    // Let the last layout and paint events pass before the picture.
    QTimer::singleShot(300, this, [this] {
        // Through the helper every written file takes: a full disk gives the
        // reason, not a cut picture.
        QByteArray png;
        QBuffer buffer(&png);
        QString reason;
        const bool saved = buffer.open(QIODevice::WriteOnly) &&
                           m_window.grab().save(&buffer, "PNG") &&
                           WriteWholeFile(m_file, png, &reason);
        if (!saved)
            std::fprintf(stderr, "modcfg: cannot save %s%s\n", qPrintable(m_file),
                         reason.isEmpty() ? "" : qPrintable(QStringLiteral(": ") + reason));
        finish(saved ? 0 : 1);
    });
}

void ScreenshotRun::finish(int status)
{
    m_poll.stop();
    QApplication::exit(status);
}

} // namespace modcfg
