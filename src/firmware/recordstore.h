#pragma once

// A store of production records beside the settings file's record list (a
// line's database, for instance). The recording asks it before "BOOT"
// whether a record could be stored, and gives it each module it cleared.

#include "recordlist.h"

#include <QString>

namespace modcfg {

// One module cleared by the recording: what the settings file's record
// holds, and the firmware and port it was programmed with.
struct ProductionRecord
{
    ModuleRecord module;
    QString firmwareFile; // the file's name, without its folder
    qint64 firmwareBytes = 0;
    QString firmwareSha256; // 64 lower-case hexadecimal digits
    QString port;           // the port name, "COM202"
};

struct StoreResult
{
    QString error; // empty when the record was stored
    qint64 id = 0; // the store's number of the record, once stored
    // Not 0 when the store took the record under this number but did not
    // confirm keeping it (the connection went during the commit): it may
    // hold the record or not. error says why.
    qint64 unconfirmedId = 0;

    bool isOk() const { return error.isEmpty(); }
};

class RecordStore
{
public:
    virtual ~RecordStore() = default;
    // The store as a technician reads it in a message, without any secret:
    // "the record database postgresql://line@db.example:5432/production".
    virtual QString description() const = 0;
    // Whether a record could be stored now; changes nothing the store keeps.
    // Empty when it could, else why not (naming the store).
    [[nodiscard]] virtual QString checkWritable() = 0;
    // Stores record as a whole or not at all (and says so when it cannot
    // tell which).
    [[nodiscard]] virtual StoreResult store(const ProductionRecord &record) = 0;
};

} // namespace modcfg
