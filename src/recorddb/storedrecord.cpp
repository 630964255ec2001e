/*
 * Turns the settings file's record sections into StoredRecords and defines how each field of a
 * record becomes text. RecordsOfSettings picks sections by name, reads their keys and sorts the
 * result by number. Fields it leaves at their defaults come out of the StoredRecordFields table as
 * empty text, so one table serves records of either source.
 */
#include "storedrecord.h"

#include <QSet>

#include <algorithm>

namespace modcfg {

const QList<StoredRecordField> &StoredRecordFields()
{
    // Built once and shared, so the returned reference stays valid; the order here is the order
    // callers see.
    static const QList<StoredRecordField> fields = {
        {"number", [](const StoredRecord &r) { return QString::number(r.number); }},
        {"recordedUtc",
         [](const StoredRecord &r) {
             return r.recordedUtc.isValid() ? r.recordedUtc.toUTC().toString(Qt::ISODateWithMs)
                                            : QString();
         }},
        {"uid", [](const StoredRecord &r) { return r.uid; }},
        {"serialNumber", [](const StoredRecord &r) { return r.serialNumber; }},
        {"version", [](const StoredRecord &r) { return r.version; }},
        {"name", [](const StoredRecord &r) { return r.name; }},
        {"productionDate", [](const StoredRecord &r) { return r.productionDate; }},
        {"firmwareFile", [](const StoredRecord &r) { return r.firmwareFile; }},
        {"firmwareBytes",
         [](const StoredRecord &r) {
             // Only a negative size counts as unknown: 0 gives "0", -1 gives empty text.
             return r.firmwareBytes < 0 ? QString() : QString::number(r.firmwareBytes);
         }},
        {"firmwareSha256", [](const StoredRecord &r) { return r.firmwareSha256; }},
        {"station", [](const StoredRecord &r) { return r.station; }},
        {"port", [](const StoredRecord &r) { return r.port; }},
        {"osUser", [](const StoredRecord &r) { return r.osUser; }},
        {"programVersion", [](const StoredRecord &r) { return r.programVersion; }},
    };
    return fields;
}

QList<StoredRecord> RecordsOfSettings(const IniDocument &document)
{
    const QString prefix = QStringLiteral("STAT_");
    QList<StoredRecord> records;
    QSet<quint32> seen;
    for (const QString &section : document.sectionNames()) {
        if (section.size() != prefix.size() + 8 || !section.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString digits = section.mid(prefix.size());
        // Hexadecimal digits only: toUInt alone would take a sign, blanks or "0x".
        const bool hex = std::all_of(digits.begin(), digits.end(), [](QChar c) {
            return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                   (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                   (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        });
        // Eight hexadecimal digits always fit 32 bits: "STAT_0000001A" gives 26.
        const quint32 number = digits.toUInt(nullptr, 16);
        // Names differing only in case, such as STAT_0000001a and STAT_0000001A, share a number;
        // the first one listed wins. Testing hex first matters, as a failed conversion returns 0,
        // which may be a real record's number.
        if (!hex || seen.contains(number))
            continue;
        seen.insert(number);
        // A missing key becomes empty text, so an incomplete section still yields a record.
        const auto value = [&](const char *key) {
            return document.value(section, QString::fromLatin1(key)).value_or(QString());
        };
        StoredRecord record;
        record.number = number;
        record.serialNumber = value("SN");
        record.version = value("Ver");
        record.name = value("Name");
        record.productionDate = value("Date");
        record.uid = value("UID");
        records << record;
    }
    std::sort(records.begin(), records.end(),
              [](const StoredRecord &a, const StoredRecord &b) { return a.number < b.number; });
    return records;
}

} // namespace modcfg
