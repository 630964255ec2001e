#pragma once

// The firmware update of one module in boot mode: the technician's file is
// checked, a boot-mode port is chosen, the boot loader is told to receive
// ("BOOT"), the file goes out with XMODEM and the boot loader's report is
// shown; a failed transfer may be retried. In recording mode a successfully
// updated module is identified, its one-time area is cleared ("CLROTP") and
// it is added to the record list of the settings file.

#include "outcome.h"
#include "terminal.h"
#include "xmodem.h"

#include <QObject>
#include <QString>

#include <optional>

namespace modcfg {

class FlowGuard;
class Messages;
class PortChooser;
class RecordStore;
class SerialPort;
class StatusLine;

// Why the firmware file at path cannot be sent, as the update says it
// before anything goes to the module: NoFile ("Binary file does not
// exist!"; detail: the path) or FileUnreadable ("Error when reading binary
// file!" and why: not a regular file, cannot be read, empty, too long;
// detail: why). Nothing when the file can be sent.
std::optional<FlowResult> FirmwareFileRefusal(const QString &path);

class FirmwareUpdate : public QObject
{
    Q_OBJECT
public:
    // The references must outlive this object. devicePort is closed when an
    // update ends, whatever the outcome. guard is the window's (or the
    // command's): an update runs only while no other flow does, and its
    // stop request ends the update.
    FirmwareUpdate(SerialPort &devicePort, PortChooser &chooser, Messages &messages,
                   StatusLine &status, FlowGuard &guard, QObject *parent = nullptr);

    // The INI file of the record list; SettingsFilePath() unless set.
    void setSettingsFilePath(const QString &path) { m_settingsPath = path; }
    QString settingsFilePath() const { return m_settingsPath; }
    // A store that keeps each record beside the settings file (nullptr:
    // none). It must outlive the runs. In recording mode it is asked before
    // "BOOT" as the settings file is, and a record counts as stored only
    // when both hold it.
    void setRecordStore(RecordStore *store) { m_store = store; }
    RecordStore *recordStore() const { return m_store; }
    void setFirmwarePath(const QString &path) { m_firmwarePath = path; }
    QString firmwarePath() const { return m_firmwarePath; }
    void setRecording(bool recording) { m_recording = recording; }
    bool isRecording() const { return m_recording; }
    // How a failed transfer is retried: -1 asks the technician with OK and
    // Cancel each time (no limit: "... Retry ?"); N >= 0 shows the failure
    // text without the question and retries up to N times without asking.
    void setRetryLimit(int limit) { m_retryLimit = limit < 0 ? -1 : limit; }
    int retryLimit() const { return m_retryLimit; }

    // Runs the whole sequence and returns when it has ended; the user
    // interface stays responsive meanwhile. Outcomes with the message shown:
    // Done (programmed: "Update completed succesfully", whatever the
    // recording did), NoFile ("Binary file does not exist!"), NoPort ("Cant
    // find device in boot mode"), FileUnreadable ("Error when reading binary
    // file!"), SettingsUnusable (recording: the settings file cannot be
    // written, or the record store cannot take a record; the reason was
    // shown and nothing sent), TransferFailed (the last "Download was
    // completed with Errors" text; no retry was wanted or left), PortError (the same, when the port
    // never opened; detail: why), DeviceGone (the same, when the port failed
    // during the transfer; detail: the port's reason), Stopped, Busy (another
    // flow runs; nothing done). A stop request that comes once the module
    // has acknowledged the whole image ends nothing: the success message is
    // shown and the recording runs as without it. The failure texts end with
    // why (the sender's failureText(), or why the file was not read whole).
    FlowResult run();

    // Of the last run: the bytes programmed (0 unless Done), the transfer
    // result of the last attempt (Xmodem's), the number of transfers
    // started, and the boot loader's report.
    qint32 bytesProgrammed() const { return m_bytesProgrammed; }
    qint32 transferResult() const { return m_transferResult; }
    int attempts() const { return m_attempts; }
    QString report() const { return m_report; }
    // What the recording of the last run did, or nothing when it did not
    // run (not in recording mode, or the update failed). Done: the record
    // is stored (recordNumber() and settingsFilePath() say where);
    // NoAnswer: the module did not answer an identification command;
    // NotRecorded: a check stopped it (no 16-character identifier, CLROTP
    // not confirmed, serial number "Error!"); DeviceGone: the port failed;
    // RecordNotStored: the module was cleared but the settings file or the
    // record store could not take the record (the message names which and
    // holds the record); RecordUnconfirmed: the settings file holds the
    // record, the record store took it but did not confirm it, so it may
    // hold it (unconfirmedRecordId()) or not; Stopped.
    std::optional<FlowResult> recordResult() const { return m_recordResult; }
    // The number of the record stored by the last run, 0 when none.
    qint64 recordNumber() const { return m_recordNumber; }
    // The record store's number of the record stored by the last run, 0
    // when none.
    qint64 storedRecordId() const { return m_storedId; }
    // The number the record store gave the record of the last run without
    // confirming that it keeps it, 0 when none.
    qint64 unconfirmedRecordId() const { return m_unconfirmedId; }

    // The sender, for tests that give it their own clock.
    Xmodem &xmodem() { return m_xmodem; }

signals:
    // Blocks acknowledged of blocks to send in the running transfer.
    void progress(int acknowledged, int total);

private:
    FlowResult runSequence();
    bool stopping() const;
    void openPort();
    // Asks question (no limit), or shows failure and counts against the limit.
    bool retryWanted(const QString &failure, const QString &question, int failures);
    FlowResult record();
    // One exchange, trimmed; false when the port failed.
    bool exchange(const QString &command, QString &answer, bool &unanswered);

    SerialPort &m_port;
    PortChooser &m_chooser;
    Messages &m_messages;
    StatusLine &m_status;
    FlowGuard &m_guard;
    Terminal m_terminal;
    Xmodem m_xmodem;
    QString m_settingsPath;
    QString m_firmwarePath;
    RecordStore *m_store = nullptr;
    bool m_recording = false;
    int m_retryLimit = -1;

    bool m_transferRunning = false;
    bool m_portOpened = false;
    // The module acknowledged the whole image in this run.
    bool m_programmed = false;
    qint32 m_bytesProgrammed = 0;
    qint32 m_transferResult = 0;
    int m_attempts = 0;
    QString m_report;
    std::optional<FlowResult> m_recordResult;
    qint64 m_recordNumber = 0;
    qint64 m_storedId = 0;
    qint64 m_unconfirmedId = 0;
    // The port and the image of the last transfer, for the record store.
    QString m_portName;
    qint64 m_imageBytes = 0;
    QString m_imageSha256;
};

} // namespace modcfg
