#include "storedrecord.h"

#include <QSet>

#include <algorithm>

namespace modcfg {

const QList<StoredRecordField> &StoredRecordFields()
{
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
        bool ok = false;
        const QString digits = section.mid(prefix.size());
        const quint32 number = digits.toUInt(&ok, 16);
        // toUInt takes a sign and blanks; a record's section has none.
        if (!ok || digits.contains(QLatin1Char('+')) || digits.contains(QLatin1Char('-')) ||
            digits.contains(QLatin1Char(' ')) || seen.contains(number))
            continue;
        seen.insert(number);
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
