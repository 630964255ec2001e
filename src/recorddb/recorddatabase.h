#pragma once

// The record database of a line: PostgreSQL, through Qt SQL's driver. Each
// record is one row of the table modcfg_records, inserted in a transaction
// of its own; a module recorded again gets a new row, and the view
// modcfg_latest_records shows the latest row of each UID. The table, the
// view and the table modcfg_schema (which holds the layout's version) are
// made on first use when the user may create them; a line's IT may make
// them beforehand instead and grant the stations INSERT and SELECT only.
//
// The password is never handled here: the PostgreSQL client reads it from
// PGPASSWORD or ~/.pgpass itself.

#include "databaseurl.h"
#include "recordstore.h"
#include "storedrecord.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace modcfg {

class RecordDatabase : public RecordStore
{
public:
    // The layout of the table this program writes.
    static constexpr int SchemaVersion = 1;
    // How long a connection may take to be made (seconds).
    static constexpr int ConnectTimeout = 5;
    // How long a statement may wait for a lock another session holds on
    // the table (milliseconds); then it fails with the server's reason.
    static constexpr int LockTimeout = 10000;

    // url as given (a URL with a password, or none at all, makes every
    // operation fail with the reason).
    explicit RecordDatabase(const QString &url);
    ~RecordDatabase() override;

    QString description() const override;
    // Connects, makes the table when it is missing, and inserts a row in a
    // transaction that is rolled back: a server that is down, a login that
    // is refused, a table of a newer layout or a user who may not insert
    // are all found here.
    QString checkWritable() override;
    // The record with the station (host name), the system user, the
    // program's version and the time in UTC. A commit that fails leaves the
    // row unconfirmed (StoreResult::unconfirmedId): the server may have
    // made it before the connection went.
    StoreResult store(const ProductionRecord &record) override;

    // The rows recorded at since or later (all when since is invalid), by
    // their id; none, with noTable set, when the table was never made (it
    // is not made here); nothing, with error set, when the database cannot
    // be read.
    std::optional<QList<StoredRecord>> records(const QDateTime &since, QString &error,
                                               bool *noTable = nullptr);

    // For tests: a lock timeout other than LockTimeout.
    void setLockTimeout(int milliseconds) { m_lockTimeout = milliseconds; }

    // Whether Qt SQL's PostgreSQL driver is installed.
    static bool driverAvailable();

private:
    class Connection;
    QString m_given;
    std::optional<DatabaseUrl> m_url;
    QString m_urlError;
    int m_lockTimeout = LockTimeout;
};

// The name of the user this process runs as.
QString OperatingSystemUser();
// Why the database cannot be reached without Qt SQL's PostgreSQL driver, in
// the words of this system (recorddb_unix.cpp, recorddb_win.cpp).
QString MissingDriverReason();

} // namespace modcfg
