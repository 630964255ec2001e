#pragma once

// The firmware flasher "Firmware flasher": the technician picks a firmware
// file ("Select File", through the file window) and presses "Update". The
// update itself runs in FirmwareUpdate; the window shows its status line and
// a progress bar (blocks acknowledged of blocks to send) and forwards.
//
// A mouse press on "Update" with Shift alone held (no Ctrl, no Alt) turns
// recording on, any other mouse press turns it off; "Update" from the
// keyboard keeps the flag of the last mouse press. A recording update also
// records into the line's database when MODCFG_RECORD_DB or key URL of
// section RECORDDB of the settings file names one.
//
// A close (or Escape) while an update runs is put off: the update is asked
// to stop, it closes the port, and the window closes as soon as the update
// reports that it is idle. While an update runs, neither "Select File" nor
// "Update" takes input.

#include <QDialog>
#include <QPointer>

#include <memory>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace modcfg {

class FirmwareUpdate;
class FlowGuard;
class RecordDatabase;
class Messages;
class PortChooser;
class SerialPort;
class StatusBarLine;
class frmFileCtrl;

class frmFirmwareFlasher : public QDialog
{
    Q_OBJECT
public:
    // The references (the main window's device port, port selection,
    // message boxes and flow guard) must outlive this window. Loading
    // empties the file path.
    frmFirmwareFlasher(SerialPort &devicePort, PortChooser &chooser, Messages &messages,
                       FlowGuard &guard, QWidget *parent = nullptr);
    ~frmFirmwareFlasher() override;

    FirmwareUpdate &update() const { return *m_update; }
    // The settings file of the record list and of the file window's
    // locations; SettingsFilePath() unless set.
    void setSettingsFilePath(const QString &path);
    // Where the file window starts; the program's folder unless set.
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }
    QString programFolder() const { return m_programFolder; }

    bool isRecording() const;
    // True while an update runs or the file window is open: the window is
    // then inside one of its handlers.
    bool isInUse() const;
    // The file window while "Select File" shows it, else nullptr.
    frmFileCtrl *fileCtrl() const;

    // Closes an open file window (saving its locations) and asks a running
    // update to stop; for the main window's close.
    void unload();

    QLineEdit *txtBinaryFileName() const { return m_txtBinaryFileName; }
    QPushButton *cmdSelectBinary() const { return m_cmdSelectBinary; }
    QPushButton *cmdUpdate() const { return m_cmdUpdate; }
    StatusBarLine *statusBar() const { return m_statusBar; }
    QProgressBar *progressBar() const { return m_progressBar; }

public slots:
    void selectBinary();
    void runUpdate();
    // The frame's close button and Escape.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void updateIdle();
    void refresh();

    FlowGuard &m_guard;
    QString m_programFolder;
    QLineEdit *m_txtBinaryFileName = nullptr;
    QPushButton *m_cmdSelectBinary = nullptr;
    QPushButton *m_cmdUpdate = nullptr;
    StatusBarLine *m_statusBar = nullptr;
    QProgressBar *m_progressBar = nullptr;
    std::unique_ptr<FirmwareUpdate> m_update;
    // The record database a recording update writes to as well, when
    // MODCFG_RECORD_DB or the settings file names one.
    std::unique_ptr<RecordDatabase> m_database;
    QPointer<frmFileCtrl> m_fileCtrl;
    bool m_closePending = false;
};

} // namespace modcfg
