#pragma once

// The production records as a line exports them, from the settings file's
// record list or from the record database, in one shape.

#include "inidocument.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace modcfg {

struct StoredRecord
{
    qint64 number = 0;     // the settings file's record number, or the database's row id
    QDateTime recordedUtc; // invalid for the settings file (its records hold no time)
    QString uid;
    QString serialNumber;
    QString version;
    QString name;
    QString productionDate;
    // Only the database holds the rest.
    QString firmwareFile;
    qint64 firmwareBytes = -1; // -1: not known
    QString firmwareSha256;
    QString station; // the host name
    QString port;
    QString osUser;
    QString programVersion;
};

// One field of a StoredRecord for export: its name (JSON, the CSV header)
// and its text ("" for what a record does not hold).
struct StoredRecordField
{
    const char *name;
    QString (*text)(const StoredRecord &record);
};
const QList<StoredRecordField> &StoredRecordFields();

// The records of the settings file's record list (every section "STAT_"
// and 8 hexadecimal digits), by their number.
QList<StoredRecord> RecordsOfSettings(const IniDocument &document);

} // namespace modcfg
