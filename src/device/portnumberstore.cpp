/*
 * Keeps the numbers given to ports in an INI file, one COM section per port. parse() and format()
 * translate between the document and a list of entries; read() loads that list, and update() lets
 * a caller change it and writes it back. The file is rebuilt from the list on each update, so a
 * section that parse() drops does not survive the next one.
 */
#include "portnumberstore.h"

#include "fileaccess.h"
#include "inidocument.h"
#include "inifile.h"
#include "settingsfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace modcfg {

namespace {

constexpr int MaxNumber = 65535;

const QString KeyUsb = QStringLiteral("USB");
const QString KeySerial = QStringLiteral("Serial");
const QString KeyLocation = QStringLiteral("Location");
const QString KeySeen = QStringLiteral("Seen");

// Characters that stay as they are in the file besides letters, digits and
// "-._~": those of USB paths and device nodes.
const QByteArray Unencoded = QByteArrayLiteral("/:@+,");

QString encode(const QString &text)
{
    // The percent sign is encoded as well, so decode() gives back the same text: "a b%" becomes
    // "a%20b%25".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, Unencoded));
}

QString decode(const QString &text)
{
    return QUrl::fromPercentEncoding(text.toLatin1());
}

// "COM3" gives 3; 0 for anything that is not a port name as the file writes it.
int numberOfSection(const QString &name)
{
    // Leading zeros are refused, so "COM03" is no second spelling of COM3. Five digits always fit
    // an int, and 65536 to 99999 fail the range test below.
    static const QRegularExpression pattern(QStringLiteral("^COM([1-9][0-9]{0,4})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return 0;
    const int number = match.captured(1).toInt();
    return number <= MaxNumber ? number : 0;
}

// "C252:1701"; false for anything else.
bool parseUsb(const QString &text, quint16 &vendor, quint16 &product)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9A-Fa-f]{4}):([0-9A-Fa-f]{4})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    vendor = quint16(match.captured(1).toUShort(nullptr, 16));
    product = quint16(match.captured(2).toUShort(nullptr, 16));
    return true;
}

QString hex4(quint16 value)
{
    // Padded because parseUsb() wants exactly four digits: 0x1A gives "001A".
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

PortNumberStore::PortNumberStore(const QString &path, std::chrono::milliseconds lockTimeout)
    : m_path(path)
    , m_lockTimeout(lockTimeout)
{
}

QString PortNumberStore::defaultPath()
{
    return UserConfigFolder() + QStringLiteral("/ports.ini");
}

// Numbers and keys are both unique in the result: of two sections with the same number or the same
// key, the first valid one wins.
QList<StoredPort> PortNumberStore::parse(const IniDocument &document)
{
    QList<StoredPort> entries;
    QSet<int> numbers;
    QSet<PortKey> keys;
    for (const QString &section : document.sectionNames()) {
        const int number = numberOfSection(section);
        if (number == 0 || numbers.contains(number))
            continue;
        StoredPort entry;
        entry.number = number;
        // A section without this key describes a port with no USB identity, and a serial number in
        // it is ignored. A malformed value drops the whole section instead of turning it into such
        // a port.
        if (const std::optional<QString> usb = document.value(section, KeyUsb)) {
            if (!parseUsb(*usb, entry.key.vendor, entry.key.product))
                continue;
            entry.key.usb = true;
            entry.key.serial = decode(document.value(section, KeySerial).value_or(QString()));
        }
        entry.key.location = decode(document.value(section, KeyLocation).value_or(QString()));
        if (entry.key.location.isEmpty() || keys.contains(entry.key))
            continue;
        // A missing or unreadable date leaves an invalid QDate; the entry still counts, and
        // format() then writes no date.
        entry.seen =
            QDate::fromString(document.value(section, KeySeen).value_or(QString()), Qt::ISODate);
        // Entered only after every check, so a refused section does not block a later valid one
        // with the same number.
        numbers.insert(number);
        keys.insert(entry.key);
        entries << entry;
    }
    return entries;
}

// Entries are written unchecked: one with an empty location or a number above 65535 is dropped
// when parse() reads it back.
IniDocument PortNumberStore::format(const QList<StoredPort> &entries)
{
    IniDocument document;
    for (const StoredPort &entry : entries) {
        const QString section = QStringLiteral("COM%1").arg(entry.number);
        // Names and encoded values are plain one-line texts: setValue takes them all.
        if (entry.key.usb) {
            (void)document.setValue(section, KeyUsb,
                                    hex4(entry.key.vendor) + u':' + hex4(entry.key.product));
            if (!entry.key.serial.isEmpty())
                (void)document.setValue(section, KeySerial, encode(entry.key.serial));
        }
        (void)document.setValue(section, KeyLocation, encode(entry.key.location));
        if (entry.seen.isValid())
            (void)document.setValue(section, KeySeen, entry.seen.toString(Qt::ISODate));
    }
    return document;
}

std::optional<QList<StoredPort>> PortNumberStore::read() const
{
    // Not through a link that another user planted in a shared folder.
    QString resolved;
    if (!fileaccess::resolveLinks(m_path, &resolved, nullptr))
        return std::nullopt;
    const QFileInfo info(resolved);
    // No file yet means no numbers kept, which callers can tell from a failed read, where nothing
    // is returned.
    if (!info.exists())
        return QList<StoredPort>();
    QFile file(resolved);
    if (!info.isFile() || info.size() > MaxFileSize || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    // readAll() returns what it got before an error; a shortened list would make known ports look
    // new.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return parse(IniDocument::fromBytes(data));
}

SettingsStatus PortNumberStore::update(const Change &change) const
{
    // The change works on entries parsed from the document handed in here, not on a list from an
    // earlier read(), which may be out of date.
    return SettingsFile(m_path, m_lockTimeout, MaxFileSize).update([&](IniDocument &document) {
        QList<StoredPort> entries = parse(document);
        change(entries);
        document = format(entries);
        return SettingsStatus::ok();
    });
}

} // namespace modcfg
