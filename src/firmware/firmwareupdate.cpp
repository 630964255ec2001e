#include "firmwareupdate.h"

#include "functions.h"
#include "inifile.h"
#include "messages.h"
#include "portchooser.h"
#include "portname.h"
#include "readbinaryfile.h"
#include "serialport.h"
#include "statusline.h"
#include "terminal.h"
#include "wait.h"
#include "xmodem.h"

#include <QFileInfo>

#include <cmath>

namespace modcfg {

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Bytes from the module are single-byte characters.
QString FromWire(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

} // namespace

FirmwareUpdate::FirmwareUpdate(SerialPort &devicePort, PortChooser &chooser, Messages &messages,
                               StatusLine &status, QObject *parent)
    : QObject(parent)
    , m_port(devicePort)
    , m_chooser(chooser)
    , m_messages(messages)
    , m_status(status)
    , m_settingsPath(SettingsFilePath())
{
}

void FirmwareUpdate::requestStop()
{
    if (!m_busy)
        return;
    m_stopRequested = true;
    if (m_transferRunning)
        XmodemSender().requestStop();
}

FirmwareUpdate::Outcome FirmwareUpdate::run()
{
    if (m_busy)
        return Outcome::Busy;
    m_busy = true;
    m_stopRequested = false;
    m_bytesProgrammed = 0;
    m_transferResult = 0;
    m_report.clear();
    m_recordOutcome = RecordOutcome::NotRun;

    Outcome outcome = runSequence();
    if (m_stopRequested && outcome != Outcome::Programmed)
        outcome = Outcome::Stopped;

    m_port.close();
    m_busy = false;
    m_stopRequested = false;
    emit idle();
    return outcome;
}

void FirmwareUpdate::openPort()
{
    // A port that does not open is not checked here: the transfer then fails
    // at once and counts as a failed attempt.
    (void)m_port.open();
    Wait(500);
}

bool FirmwareUpdate::retryWanted(const QString &text, int failures)
{
    if (m_retryLimit < 0)
        return m_messages.askOkCancel(text);
    m_messages.show(text);
    return failures <= m_retryLimit;
}

FirmwareUpdate::Outcome FirmwareUpdate::runSequence()
{
    const QFileInfo file(m_firmwarePath);
    if (m_firmwarePath.isEmpty() || !file.isFile()) {
        m_messages.show(QStringLiteral("Binary file does not exist!"));
        return Outcome::NoFile;
    }

    m_status.setText(QStringLiteral("Scan for connected devices"));
    const QString portText = m_chooser.choosePort();
    if (stopping())
        return Outcome::Stopped;
    if (!IsUsablePortText(portText)) {
        m_messages.show(QStringLiteral("Cant find device in boot mode"));
        return Outcome::NoPort;
    }

    // Failures the port reports here are not checked: each step is skipped and
    // the transfer finds out (it fails at once on a port that is not open).
    (void)m_port.setPortNumber(PortNumberFromName(portText));
    (void)m_port.setSettings(QStringLiteral("300, N, 8, 1"));
    m_port.setInputLen(0);
    m_port.setRThreshold(0);
    m_port.setSThreshold(0);
    m_port.setInBufferSize(8192);
    m_port.setOutBufferSize(8192);
    openPort();

    for (int failures = 0;;) {
        if (stopping())
            return Outcome::Stopped;
        if (!m_port.isOpen())
            openPort();
        // One write of six characters, no echo awaited: the boot loader
        // starts its receiver and then asks for the first block.
        (void)m_port.write(QByteArrayLiteral("\rBOOT\r"));
        Wait(500);
        if (stopping()) {
            // The boot loader's receiver is waiting for a sender by now: the
            // sender's cancel sends it back to its command line.
            (void)m_port.write(QByteArray(3, '\x18'));
            return Outcome::Stopped;
        }

        // Read anew for every attempt: a file replaced meanwhile goes out new.
        QByteArray firmware;
        const qint32 count = ReadBinaryFile(m_firmwarePath, firmware);
        if (count == 0) {
            m_messages.show(QStringLiteral("Error when reading binary file!"));
            return Outcome::ReadError;
        }

        XmodemInit(m_port, m_status);
        XmodemSender().setProgressHandler(
            [this](int acknowledged, int total) { emit progress(acknowledged, total); });
        m_transferRunning = true;
        m_transferResult = XmodemSend(firmware, count);
        m_transferRunning = false;
        XmodemSender().setProgressHandler({});
        if (stopping())
            return Outcome::Stopped;

        // The boot loader reports in the second after the transfer.
        Wait(1000);
        QByteArray reported;
        (void)m_port.read(reported);
        m_report = FromWire(reported);
        if (stopping())
            return Outcome::Stopped;

        if (m_transferResult > 0)
            break;
        ++failures;
        m_status.setText(QStringLiteral("Binary File was not downloaded"));
        const QString question = QStringLiteral("Download was completed with Errors") + CrLf +
                                 QStringLiteral("Report:") + m_report + CrLf +
                                 QStringLiteral("Retry ?");
        if (!retryWanted(question, failures) || stopping())
            return Outcome::NotProgrammed;
    }

    m_bytesProgrammed = m_transferResult;
    const QString count = QString::number(m_bytesProgrammed) + QStringLiteral(" bytes programmed");
    m_status.setText(QStringLiteral("Update completed succesfully") + CrLf + count);
    m_messages.show(QStringLiteral("Update completed succesfully") + CrLf +
                    QStringLiteral("Report:") + m_report + CrLf + count);

    QByteArray discarded;
    (void)m_port.read(discarded);
    if (m_recording && !stopping())
        record();
    return Outcome::Programmed;
}

bool FirmwareUpdate::exchange(const QString &command, QString &answer)
{
    if (stopping())
        return false;
    const std::optional<QString> reply = SendCommand(command, m_port, m_status);
    if (!reply)
        return false;
    answer = TrimWhitespace(*reply);
    return true;
}

void FirmwareUpdate::record()
{
    m_recordOutcome = RecordOutcome::Skipped;
    const QString qty = ReadIniString(QStringLiteral("STAT"), QStringLiteral("QTY"),
                                      QStringLiteral("0"), m_settingsPath);
    const double next = std::round(LeadingNumber(qty) + 1);

    // A port that fails in the middle leaves the module uncleared: nothing to
    // record then.
    QString sn, ver, name, date, uid;
    if (!exchange(QStringLiteral("GETSN"), sn) || !exchange(QStringLiteral("GETVER"), ver) ||
        !exchange(QStringLiteral("GETNAME"), name) || !exchange(QStringLiteral("GETPDATE"), date) ||
        !exchange(QStringLiteral("GETUID"), uid))
        return;
    if (uid.length() != 16)
        return;
    QString cleared;
    if (!exchange(QStringLiteral("CLROTP ") + uid, cleared))
        return;
    if (!cleared.contains(QStringLiteral("OK")))
        return;
    if (sn == QStringLiteral("Error!"))
        return;

    // The module is cleared now; its record must not be lost quietly.
    const QString section = QStringLiteral("STAT_") + LongToHex(next);
    bool stored = WriteIniString(QStringLiteral("STAT"), QStringLiteral("QTY"),
                                 QString::number(qint64(next)), m_settingsPath);
    const std::pair<QString, QString> values[] = {
        {QStringLiteral("SN"), sn},     {QStringLiteral("Ver"), ver},
        {QStringLiteral("Name"), name}, {QStringLiteral("Date"), date},
        {QStringLiteral("UID"), uid},
    };
    for (const auto &[key, value] : values)
        stored = WriteIniString(section, key, value, m_settingsPath) && stored;
    if (stored) {
        m_recordOutcome = RecordOutcome::Stored;
        return;
    }
    m_recordOutcome = RecordOutcome::StoreFailed;
    QString text = QStringLiteral("Record could not be stored in ") + m_settingsPath;
    text += CrLf + QStringLiteral("[") + section + QStringLiteral("]");
    for (const auto &[key, value] : values)
        text += CrLf + key + QStringLiteral("=") + value;
    m_messages.show(text);
}

} // namespace modcfg
