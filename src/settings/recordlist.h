#pragma once

// The record list of the production recording: section "STAT" holds in
// "QTY" the number of the last record, and record n lives in the section
// "STAT_" followed by n as 8 upper-case hexadecimal digits, with the keys
// "SN", "Ver", "Name", "Date" and "UID".

#include "inidocument.h"
#include "settingsfile.h"
#include "settingsstatus.h"

#include <QString>

#include <optional>

namespace modcfg {

// What the flasher read from one module it cleared.
struct ModuleRecord
{
    QString serialNumber; // "SN"
    QString version;      // "Ver"
    QString name;         // "Name"
    QString date;         // "Date"
    QString uid;          // "UID"
};

// "STAT_" followed by number as 8 upper-case hexadecimal digits.
QString RecordSectionName(quint32 number);

// The number the next record gets, always one that no section of the
// document holds: the larger of QTY + 1 (rounded to the nearest integer) and
// the highest record section + 1. A QTY that cannot be the number of a
// record (negative, beyond FFFFFFFF, any exponent that takes it there) counts
// as 0; text that is not a number counts as 0 as well, and so does an empty
// or missing QTY. Should that number pass FFFFFFFF (a record FFFFFFFF exists),
// the next record is the first free number after QTY, or from 1 on. Nothing
// only when every number from 1 to FFFFFFFF is taken.
std::optional<quint32> NextRecordNumber(const IniDocument &document);

struct RecordResult
{
    SettingsStatus status;
    quint32 number = 0; // the record's number, once stored
    QString section;    // its section, once stored
};

// Adds record to the list in one change of the file: under the file's lock
// the next number is chosen from the file as it stands, and QTY and the
// record's section with its five keys are written in one replacement of the
// file. Empty values are left out. Several processes may add records to one
// file at once; each gets a number of its own.
[[nodiscard]] RecordResult AddRecord(const SettingsFile &file, const ModuleRecord &record);

} // namespace modcfg
