#pragma once

// modcfg --screenshot FILE: reads a module without a technician and saves a
// picture of the main window (for the README and for checking the look).
// It answers the port window (the first module in boot mode; a running one
// is asked to enter its boot loader first) and any message box, then saves
// the picture once the readout is idle and quits with 0, or with 1 when no
// picture could be made within a minute.

#include <QObject>
#include <QString>
#include <QTimer>

namespace modcfg {

class frmDeviceCofigurator;

class ScreenshotRun : public QObject
{
    Q_OBJECT
public:
    ScreenshotRun(frmDeviceCofigurator &window, const QString &file, QObject *parent = nullptr);
    void start();

private:
    void answerModal();
    void readoutIdle();
    void finish(int status);

    frmDeviceCofigurator &m_window;
    QString m_file;
    QTimer m_poll;
    int m_scans = 0;
    bool m_enteredBoot = false;
    bool m_reading = false;
};

} // namespace modcfg
