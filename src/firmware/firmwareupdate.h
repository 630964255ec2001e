#pragma once

// The firmware update of one module in boot mode: the technician's file is
// checked, a boot-mode port is chosen, the boot loader is told to receive
// ("BOOT"), the file goes out with XMODEM and the boot loader's report is
// shown; a failed transfer may be retried. In recording mode a successfully
// updated module is identified, its one-time area is cleared ("CLROTP") and
// it is added to the record list of the settings file.

#include <QObject>
#include <QString>

namespace modcfg {

class Messages;
class PortChooser;
class SerialPort;
class StatusLine;

class FirmwareUpdate : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Programmed,    // the transfer succeeded (recording may still have stopped at a check)
        NoFile,        // "Binary file does not exist!"
        NoPort,        // "Cant find device in boot mode"
        ReadError,     // "Error when reading binary file!"
        NotProgrammed, // a transfer failed and no retry was wanted
        Stopped,       // requestStop() ended the sequence
        Busy,          // an update was already running
    };
    Q_ENUM(Outcome)

    // What a recording did after a successful update.
    enum class RecordOutcome {
        NotRun,      // not in recording mode, or the update failed
        Skipped,     // stopped at a check (identifier, "OK", "Error!"), nothing written
        Stored,      // record written to the settings file
        StoreFailed, // the settings file could not be written; the technician was told
    };
    Q_ENUM(RecordOutcome)

    // The references must outlive this object. devicePort is closed when an
    // update ends, whatever the outcome.
    FirmwareUpdate(SerialPort &devicePort, PortChooser &chooser, Messages &messages,
                   StatusLine &status, QObject *parent = nullptr);

    // The INI file of the record list; SettingsFilePath() unless set.
    void setSettingsFilePath(const QString &path) { m_settingsPath = path; }
    QString settingsFilePath() const { return m_settingsPath; }
    void setFirmwarePath(const QString &path) { m_firmwarePath = path; }
    QString firmwarePath() const { return m_firmwarePath; }
    void setRecording(bool recording) { m_recording = recording; }
    bool isRecording() const { return m_recording; }
    // How a failed transfer is retried: -1 asks the technician with OK and
    // Cancel each time (no limit); N >= 0 shows the failure text and retries
    // up to N times without asking.
    void setRetryLimit(int limit) { m_retryLimit = limit < 0 ? -1 : limit; }
    int retryLimit() const { return m_retryLimit; }

    // Runs the whole sequence and returns when it has ended; the user
    // interface stays responsive meanwhile. A call while an update runs
    // returns Busy at once.
    Outcome run();

    bool isBusy() const { return m_busy; }
    // Ends a running update at its next step (a running transfer at its next
    // poll); no further message is shown, the port is closed.
    void requestStop();

    // Of the last run: the bytes programmed (0 unless Programmed), the
    // transfer result of the last attempt, the boot loader's report and what
    // the recording did.
    qint32 bytesProgrammed() const { return m_bytesProgrammed; }
    qint32 transferResult() const { return m_transferResult; }
    QString report() const { return m_report; }
    RecordOutcome recordOutcome() const { return m_recordOutcome; }

signals:
    // Blocks acknowledged of blocks to send in the running transfer.
    void progress(int acknowledged, int total);
    // The update has ended (after the port was closed).
    void idle();

private:
    Outcome runSequence();
    bool stopping() const { return m_stopRequested; }
    void openPort();
    bool retryWanted(const QString &text, int failures);
    void record();
    // One exchange, trimmed; nothing when the port failed.
    bool exchange(const QString &command, QString &answer);

    SerialPort &m_port;
    PortChooser &m_chooser;
    Messages &m_messages;
    StatusLine &m_status;
    QString m_settingsPath;
    QString m_firmwarePath;
    bool m_recording = false;
    int m_retryLimit = -1;

    bool m_busy = false;
    bool m_stopRequested = false;
    bool m_transferRunning = false;
    qint32 m_bytesProgrammed = 0;
    qint32 m_transferResult = 0;
    QString m_report;
    RecordOutcome m_recordOutcome = RecordOutcome::NotRun;
};

} // namespace modcfg
