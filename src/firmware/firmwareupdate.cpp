#include "firmwareupdate.h"

#include "deviceport.h"
#include "flowguard.h"
#include "functions.h"
#include "inifile.h"
#include "messages.h"
#include "portchooser.h"
#include "portfailure.h"
#include "portname.h"
#include "portopenfailure.h"
#include "readbinaryfile.h"
#include "recordlist.h"
#include "recordstore.h"
#include "serialport.h"
#include "settingsfile.h"
#include "statusline.h"
#include "wait.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace modcfg {

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Bytes from the module are single-byte characters. The control bytes of
// the transfer that a receiver out of step may still send are written out.
QString ReportText(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        switch (c) {
        case '\x04':
            text += QStringLiteral("<EOT>");
            break;
        case '\x06':
            text += QStringLiteral("<ACK>");
            break;
        case '\x15':
            text += QStringLiteral("<NAK>");
            break;
        case '\x18':
            text += QStringLiteral("<CAN>");
            break;
        default:
            text += QChar::fromLatin1(c);
        }
    }
    return text;
}

FlowResult Stopped()
{
    return FlowResult{Outcome::Stopped, QString(), QString()};
}

// Why the firmware file cannot be sent, or nothing when it can.
QString UnusableFirmwareReason(const QFileInfo &file)
{
    if (!file.isReadable())
        return QStringLiteral("%1 cannot be read").arg(file.filePath());
    if (file.size() == 0)
        return QStringLiteral("%1 is empty").arg(file.filePath());
    if (file.size() > Xmodem::MaxLength)
        return QStringLiteral("%1 has %2 bytes; at most %3 can be sent")
            .arg(file.filePath())
            .arg(file.size())
            .arg(Xmodem::MaxLength);
    return {};
}

} // namespace

std::optional<FlowResult> FirmwareFileRefusal(const QString &path)
{
    const QFileInfo file(path);
    if (!path.isEmpty() && file.exists() && !file.isDir() && !file.isFile()) {
        // A pipe or a device has no length to check and may give anything.
        const QString reason = QStringLiteral("%1 is not a regular file").arg(path);
        return FlowResult{Outcome::FileUnreadable,
                          QStringLiteral("Error when reading binary file!") + CrLf + reason,
                          reason};
    }
    if (path.isEmpty() || !file.isFile())
        return FlowResult{Outcome::NoFile, QStringLiteral("Binary file does not exist!"), path};
    if (const QString unusable = UnusableFirmwareReason(file); !unusable.isEmpty())
        return FlowResult{Outcome::FileUnreadable,
                          QStringLiteral("Error when reading binary file!") + CrLf + unusable,
                          unusable};
    return std::nullopt;
}

FirmwareUpdate::FirmwareUpdate(SerialPort &devicePort, PortChooser &chooser, Messages &messages,
                               StatusLine &status, FlowGuard &guard, QObject *parent)
    : QObject(parent)
    , m_port(devicePort)
    , m_chooser(chooser)
    , m_messages(messages)
    , m_status(status)
    , m_guard(guard)
    , m_settingsPath(SettingsFilePath())
{
    // A stop request reaches a running transfer at its next poll.
    connect(&m_guard, &FlowGuard::stopRequested, this, [this] {
        if (m_transferRunning)
            m_xmodem.requestStop();
    });
    m_xmodem.setProgressHandler(
        [this](int acknowledged, int total) { emit progress(acknowledged, total); });
}

bool FirmwareUpdate::stopping() const
{
    return m_guard.isStopRequested() && !m_programmed;
}

FlowResult FirmwareUpdate::run()
{
    if (m_guard.isBusy())
        return FlowResult{Outcome::Busy, QString(), QString()};
    FlowGuard::Scope flow(m_guard);
    m_bytesProgrammed = 0;
    m_transferResult = 0;
    m_attempts = 0;
    m_portOpened = false;
    m_programmed = false;
    m_report.clear();
    m_recordResult.reset();
    m_recordNumber = 0;
    m_storedId = 0;
    m_unconfirmedId = 0;
    m_portName.clear();
    m_imageBytes = 0;
    m_imageSha256.clear();

    FlowResult result = runSequence();
    if (stopping() && !result.isDone())
        result = Stopped();

    m_port.close();
    return result;
}

void FirmwareUpdate::openPort()
{
    // A port that does not open is not checked here: the transfer then fails
    // at once and counts as a failed attempt.
    if (m_port.open())
        m_portOpened = true;
    Wait(500);
}

bool FirmwareUpdate::retryWanted(const QString &failure, const QString &question, int failures)
{
    if (m_retryLimit < 0)
        // OK sends the firmware once more: Enter must not.
        return m_messages.askOkCancel(question, DefaultButton::Cancel);
    // Nobody is asked: the failure is shown without the question.
    m_messages.show(failure);
    return failures <= m_retryLimit;
}

FlowResult FirmwareUpdate::runSequence()
{
    // Everything that makes the file unusable is found before "BOOT": a
    // boot loader told to receive and then sent nothing waits for its own
    // time-out and answers no command meanwhile.
    if (const std::optional<FlowResult> refused = FirmwareFileRefusal(m_firmwarePath)) {
        m_messages.show(refused->message);
        return *refused;
    }
    if (m_recording) {
        // "CLROTP" clears the module for good: a module whose record could
        // not be stored cannot be recorded again. Nothing is sent to it
        // while the record list cannot be written.
        const SettingsStatus writable = SettingsFile(m_settingsPath).checkWritable();
        if (!writable.isOk()) {
            m_messages.show(writable.text);
            return FlowResult{Outcome::SettingsUnusable, writable.text, m_settingsPath};
        }
        // The same for the record store: a module must not be cleared while
        // its record has nowhere to go.
        if (m_store) {
            const QString unusable = m_store->checkWritable();
            if (!unusable.isEmpty()) {
                m_messages.show(unusable);
                return FlowResult{Outcome::SettingsUnusable, unusable, m_store->description()};
            }
        }
    }

    m_status.setText(QStringLiteral("Scan for connected devices"));
    const QString portText = m_chooser.choosePort();
    if (stopping())
        return Stopped();
    if (!IsUsablePortText(portText)) {
        const QString text = QStringLiteral("Cant find device in boot mode");
        m_messages.show(text);
        return FlowResult{Outcome::NoPort, text, portText};
    }
    m_portName = portText;

    // Failures the port reports here are not checked: each step is skipped and
    // the transfer finds out (it fails at once on a port that is not open).
    (void)SetUpPort(m_port, PortNumberFromName(portText));
    openPort();

    for (int failures = 0;;) {
        if (stopping())
            return Stopped();
        if (!m_port.isOpen())
            openPort();
        // The length the image must have when it is read after "BOOT".
        const qint64 checkedSize = QFileInfo(m_firmwarePath).size();
        // One write of six characters, no echo awaited: the boot loader
        // starts its receiver and then asks for the first block.
        (void)m_port.write(QByteArrayLiteral("\rBOOT\r"));
        Wait(500);
        if (stopping()) {
            // The boot loader's receiver is waiting for a sender by now: the
            // sender's cancel sends it back to its command line.
            (void)m_port.write(QByteArray(3, '\x18'));
            return Stopped();
        }

        // Read anew for every attempt: a file replaced meanwhile goes out new.
        QByteArray firmware;
        QString unread;
        const qint32 count = ReadBinaryFile(m_firmwarePath, firmware, &unread);
        if (count > 0 && count != checkedSize)
            unread = QStringLiteral("%1 could not be read whole: it had %2 bytes before "
                                    "\"BOOT\" and %3 after")
                         .arg(m_firmwarePath)
                         .arg(checkedSize)
                         .arg(count);
        if (count == 0 || count != checkedSize) {
            // The receiver is waiting for a sender by now: the sender's cancel
            // sends it back to its command line at once. A part of the image
            // is never sent as if it were the whole.
            (void)m_port.write(QByteArray(3, '\x18'));
            const QString text = QStringLiteral("Error when reading binary file!") + CrLf + unread;
            m_messages.show(text);
            return FlowResult{Outcome::FileUnreadable, text, unread};
        }

        m_imageBytes = count;
        m_imageSha256 = QString::fromLatin1(
            QCryptographicHash::hash(firmware, QCryptographicHash::Sha256).toHex());
        m_xmodem.XmodemInit(m_port, m_status);
        m_transferRunning = true;
        ++m_attempts;
        m_transferResult = m_xmodem.XmodemSend(firmware, count);
        m_transferRunning = false;
        // Once the module has acknowledged the whole image, a stop request
        // no longer throws the outcome or the record away.
        m_programmed = m_transferResult > 0;
        if (stopping())
            return Stopped();

        // The boot loader reports in the second after the transfer.
        Wait(1000);
        QByteArray reported;
        (void)m_port.read(reported);
        m_report = ReportText(reported);
        if (stopping())
            return Stopped();

        if (m_transferResult > 0)
            break;
        if (m_transferResult == Xmodem::ResultPortFailed &&
            m_port.error() == SerialPortError::Gone) {
            // Unplugged or restarted: no retry can reach a module whose port
            // has gone away.
            const QString gone = PortFailureText(m_port);
            m_status.setText(gone);
            const QString text = QStringLiteral("Download was completed with Errors") + CrLf +
                                 QStringLiteral("Report:") + m_report + CrLf + gone;
            m_messages.show(text);
            return FlowResult{Outcome::DeviceGone, text, PortFailureText(m_port)};
        }
        ++failures;
        m_status.setText(QStringLiteral("Binary File was not downloaded"));
        // Why, unless the port failed: the port's own reason says it then.
        const QString why =
            m_transferResult == Xmodem::ResultPortFailed ? QString() : m_xmodem.failureText();
        QString failure = QStringLiteral("Download was completed with Errors") + CrLf +
                          QStringLiteral("Report:") + m_report;
        if (!why.isEmpty())
            failure += CrLf + why;
        const QString question = failure + CrLf + QStringLiteral("Retry ?");
        if (!retryWanted(failure, question, failures) || stopping()) {
            const QString shown = m_retryLimit < 0 ? question : failure;
            if (!m_portOpened)
                return FlowResult{Outcome::PortError, shown, PortOpenFailureText(m_port)};
            if (m_transferResult == Xmodem::ResultPortFailed)
                return FlowResult{Outcome::DeviceGone, shown, PortFailureText(m_port)};
            return FlowResult{Outcome::TransferFailed, shown, why};
        }
    }

    m_bytesProgrammed = m_transferResult;
    const QString count = QString::number(m_bytesProgrammed) + QStringLiteral(" bytes programmed");
    m_status.setText(QStringLiteral("Update completed succesfully") + CrLf + count);
    const QString text = QStringLiteral("Update completed succesfully") + CrLf +
                         QStringLiteral("Report:") + m_report + CrLf + count;
    m_messages.show(text);

    QByteArray discarded;
    (void)m_port.read(discarded);
    if (m_recording && !stopping())
        m_recordResult = record();
    return FlowResult{Outcome::Done, text, QString()};
}

bool FirmwareUpdate::exchange(const QString &command, QString &answer, bool &unanswered)
{
    if (stopping())
        return false;
    const std::optional<QString> reply = m_terminal.SendCommand(command, m_port, m_status);
    if (!reply)
        return false;
    if (*reply == NoAnswer)
        unanswered = true;
    answer = TrimWhitespace(*reply);
    return true;
}

FlowResult FirmwareUpdate::record()
{
    // A port that fails in the middle leaves the module uncleared: nothing to
    // record then.
    QString sn, ver, name, date, uid;
    bool unanswered = false;
    const auto notRecorded = [&](const QString &why) {
        if (stopping())
            return Stopped();
        return FlowResult{unanswered ? Outcome::NoAnswer : Outcome::NotRecorded, QString(), why};
    };
    const auto portFailed = [&] {
        if (stopping())
            return Stopped();
        return FlowResult{Outcome::DeviceGone, QString(), PortFailureText(m_port)};
    };
    if (!exchange(QStringLiteral("GETSN"), sn, unanswered) ||
        !exchange(QStringLiteral("GETVER"), ver, unanswered) ||
        !exchange(QStringLiteral("GETNAME"), name, unanswered) ||
        !exchange(QStringLiteral("GETPDATE"), date, unanswered) ||
        !exchange(QStringLiteral("GETUID"), uid, unanswered))
        return portFailed();
    if (uid.length() != 16)
        return notRecorded(QStringLiteral("no unique identifier of 16 characters"));
    QString cleared;
    if (!exchange(QStringLiteral("CLROTP ") + uid, cleared, unanswered))
        return portFailed();
    if (!cleared.contains(QStringLiteral("OK")))
        return notRecorded(QStringLiteral("CLROTP was not confirmed"));
    if (sn == QStringLiteral("Error!"))
        return notRecorded(QStringLiteral("the serial number is \"Error!\""));

    // The module is cleared now; its record must not be lost quietly. The
    // number is chosen and the record written under the file's lock, in one
    // replacement of the file, so that stations sharing the file never mix
    // their records or hand out one number twice. The record store gets it
    // as well, whatever became of the file's copy.
    const ModuleRecord module{sn, ver, name, date, uid};
    const RecordResult stored = AddRecord(SettingsFile(m_settingsPath), module);
    if (stored.status.isOk())
        m_recordNumber = stored.number;
    StoreResult kept;
    if (m_store) {
        kept = m_store->store(ProductionRecord{module, QFileInfo(m_firmwarePath).fileName(),
                                               m_imageBytes, m_imageSha256, m_portName});
        if (kept.isOk())
            m_storedId = kept.id;
        else
            m_unconfirmedId = kept.unconfirmedId;
    }
    if (stored.status.isOk() && kept.isOk())
        return FlowResult{};

    // What could not be stored, and what may or may not have been.
    QStringList where;
    QString reasons;
    if (!stored.status.isOk()) {
        where << m_settingsPath;
        reasons += CrLf + stored.status.text;
    }
    if (!kept.isOk() && m_unconfirmedId == 0)
        where << m_store->description();
    if (!kept.isOk())
        reasons += CrLf + kept.error;
    const std::pair<QString, QString> values[] = {
        {QStringLiteral("SN"), sn},     {QStringLiteral("Ver"), ver},
        {QStringLiteral("Name"), name}, {QStringLiteral("Date"), date},
        {QStringLiteral("UID"), uid},
    };
    QString text = where.isEmpty() ? reasons.mid(CrLf.size())
                                   : QStringLiteral("Record could not be stored in ") +
                                         where.join(QStringLiteral(" and ")) + reasons;
    if (m_unconfirmedId != 0)
        text += CrLf + QStringLiteral("The database may or may not hold it, as row %1: "
                                      "\"modcfg-cli records\" shows whether it does")
                           .arg(m_unconfirmedId);
    if (stored.status.isOk())
        text +=
            CrLf + QStringLiteral("It is record %1 of %2").arg(m_recordNumber).arg(m_settingsPath);
    if (m_store && kept.isOk())
        text +=
            CrLf + QStringLiteral("It is row %1 of %2").arg(m_storedId).arg(m_store->description());
    for (const auto &[key, value] : values)
        text += CrLf + key + QStringLiteral("=") + value;
    m_messages.show(text);
    // A record the settings file lacks is not stored, whatever the database
    // holds.
    const Outcome outcome = !stored.status.isOk() || m_unconfirmedId == 0
                                ? Outcome::RecordNotStored
                                : Outcome::RecordUnconfirmed;
    return FlowResult{outcome, text, reasons.mid(CrLf.size())};
}

} // namespace modcfg
