#include "recorddatabase.h"

#include "recorddblog.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>

#include <atomic>

namespace modcfg {

namespace {

const QString Driver = QStringLiteral("QPSQL");

// Made in one transaction, under a lock that stations starting together
// share, when the table is missing. The README shows the same statements for
// a line's IT.
const char *const CreateStatements[] = {
    "CREATE TABLE modcfg_schema (version integer NOT NULL)",
    "CREATE TABLE modcfg_records ("
    " id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
    " recorded_at timestamptz NOT NULL,"
    " uid text NOT NULL,"
    " serial_number text NOT NULL,"
    " version text NOT NULL,"
    " name text NOT NULL,"
    " production_date text NOT NULL,"
    " firmware_file text NOT NULL,"
    " firmware_bytes bigint NOT NULL,"
    " firmware_sha256 text NOT NULL,"
    " station text NOT NULL,"
    " port text NOT NULL,"
    " os_user text NOT NULL,"
    " program_version text NOT NULL)",
    "CREATE INDEX modcfg_records_uid ON modcfg_records (uid, id)",
    "CREATE VIEW modcfg_latest_records AS"
    " SELECT DISTINCT ON (uid) * FROM modcfg_records ORDER BY uid, id DESC",
};

const QString InsertStatement = QStringLiteral(
    "INSERT INTO modcfg_records (recorded_at, uid, serial_number, version, name, "
    "production_date, firmware_file, firmware_bytes, firmware_sha256, station, port, os_user, "
    "program_version) VALUES (CAST(? AS timestamptz), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "RETURNING id");

// The server's words, on one line: the client's lines (a reason, then a
// hint, or one sentence wrapped) joined as sentences.
QString Reason(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    // Qt SQL adds the SQLSTATE in parentheses, empty when the client failed.
    if (text.endsWith(QStringLiteral("()")))
        text.chop(2);
    QString joined;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString part = line.simplified();
        if (part.isEmpty())
            continue;
        if (!joined.isEmpty()) {
            if (part.front().isUpper() && !QStringLiteral(".?!:;").contains(joined.back()))
                joined += QLatin1Char('.');
            joined += QLatin1Char(' ');
        }
        joined += part;
    }
    return joined.isEmpty() ? QStringLiteral("no reason given") : joined;
}

// A text for a NOT NULL column: Qt SQL binds a null QString as NULL, and an
// answer the module left empty is an empty text, not a missing one.
QVariant Text(const QString &text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

QString UtcText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

// One connection, closed and removed when it goes.
class RecordDatabase::Connection
{
public:
    // lockTimeout: how long a statement may wait for a lock (milliseconds).
    Connection(const DatabaseUrl &url, int lockTimeout)
    {
        static std::atomic<int> count{0};
        m_name = QStringLiteral("modcfg-records-%1").arg(++count);
        QSqlDatabase database = QSqlDatabase::addDatabase(Driver, m_name);
        database.setHostName(url.host);
        database.setPort(url.port);
        database.setUserName(url.user);
        database.setDatabaseName(url.database);
        // No password: the client finds it in PGPASSWORD or ~/.pgpass.
        database.setConnectOptions(
            QStringLiteral("connect_timeout=%1;application_name=modcfg").arg(ConnectTimeout));
        if (!database.open()) {
            m_error = Reason(database.lastError());
            return;
        }
        // A table another session holds locked (a change of its layout, a
        // VACUUM FULL) would have every statement wait for as long as it
        // likes, and the station with it, silent.
        QSqlQuery query(database);
        if (!query.exec(QStringLiteral("SET lock_timeout = %1").arg(lockTimeout)))
            m_error = Reason(query.lastError());
    }
    ~Connection()
    {
        {
            QSqlDatabase database = QSqlDatabase::database(m_name, false);
            database.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool isOpen() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    QString m_error;
};

namespace {

// Makes the table when it is missing and checks the layout's version; empty
// when the table can be used, else why not.
QString EnsureSchema(QSqlDatabase database)
{
    QSqlQuery query(database);
    const auto exists = [&query](bool &both) {
        // Read from the catalog's table, not through the server's cache of
        // names: after waiting for the lock below, this must see the table
        // that the station before made meanwhile.
        if (!query.exec(QStringLiteral(
                "SELECT count(*) FROM pg_catalog.pg_class WHERE relname IN ('modcfg_schema', "
                "'modcfg_records') AND relnamespace = (SELECT oid FROM pg_catalog.pg_namespace "
                "WHERE nspname = current_schema())")) ||
            !query.next())
            return false;
        both = query.value(0).toInt() == 2;
        return true;
    };
    bool both = false;
    if (!exists(both))
        return Reason(query.lastError());
    if (!both) {
        if (!database.transaction())
            return Reason(database.lastError());
        bool created = true;
        QString failure;
        // Stations that start together wait here for the first one.
        if (!query.exec(QStringLiteral("SELECT pg_advisory_xact_lock(7238461)")) || !exists(both)) {
            failure = Reason(query.lastError());
        } else if (!both) {
            for (const char *statement : CreateStatements) {
                if (!query.exec(QString::fromLatin1(statement))) {
                    failure = QStringLiteral("the table modcfg_records is missing and cannot be "
                                             "made: %1")
                                  .arg(Reason(query.lastError()));
                    break;
                }
            }
            if (failure.isEmpty()) {
                query.prepare(QStringLiteral("INSERT INTO modcfg_schema (version) VALUES (?)"));
                query.addBindValue(RecordDatabase::SchemaVersion);
                if (!query.exec())
                    failure = Reason(query.lastError());
            }
        } else {
            created = false;
        }
        if (!failure.isEmpty()) {
            database.rollback();
            return failure;
        }
        if (!database.commit())
            return Reason(database.lastError());
        if (created && !both)
            qCDebug(lcRecordDb) << "made the table modcfg_records, layout version"
                                << RecordDatabase::SchemaVersion;
    }
    if (!query.exec(QStringLiteral("SELECT max(version) FROM modcfg_schema")) || !query.next())
        return Reason(query.lastError());
    const int version = query.value(0).toInt();
    if (version > RecordDatabase::SchemaVersion)
        return QStringLiteral("the table modcfg_records has layout version %1; this program "
                              "writes version %2 and leaves it alone")
            .arg(version)
            .arg(RecordDatabase::SchemaVersion);
    return QString();
}

} // namespace

RecordDatabase::RecordDatabase(const QString &url)
    : m_given(url)
{
    if (url.isEmpty())
        m_urlError = QStringLiteral("No record database was given");
    else
        m_url = DatabaseUrl::parse(url, m_urlError);
}

RecordDatabase::~RecordDatabase() = default;

bool RecordDatabase::driverAvailable()
{
    return QSqlDatabase::isDriverAvailable(Driver);
}

QString RecordDatabase::description() const
{
    // Never the text as given: it may hold a password.
    return m_url ? QStringLiteral("the record database %1").arg(m_url->text())
                 : QStringLiteral("the record database");
}

QString RecordDatabase::checkWritable()
{
    if (!m_url)
        return QStringLiteral("The record database cannot be used: %1").arg(m_urlError);
    if (!driverAvailable())
        return QStringLiteral("The record database %1 cannot be used: %2")
            .arg(m_url->text(), MissingDriverReason());
    qCDebug(lcRecordDb).noquote() << "connecting to" << m_url->text();
    Connection connection(*m_url, m_lockTimeout);
    if (!connection.isOpen()) {
        const QString text = QStringLiteral("Cannot connect to the record database %1: %2")
                                 .arg(m_url->text(), connection.error());
        qCDebug(lcRecordDb).noquote() << text;
        return text;
    }
    QSqlDatabase database = connection.database();
    if (const QString unusable = EnsureSchema(database); !unusable.isEmpty()) {
        const QString text =
            QStringLiteral("Cannot use the record database %1: %2").arg(m_url->text(), unusable);
        qCDebug(lcRecordDb).noquote() << text;
        return text;
    }
    // A row of nothing, taken back: the rights, a read-only server or
    // transaction, a full disk that refuses it.
    QString failure;
    if (!database.transaction()) {
        failure = Reason(database.lastError());
    } else {
        QSqlQuery query(database);
        const bool prepared = query.prepare(InsertStatement);
        for (int i = 0; i < 13; ++i)
            query.addBindValue(i == 0 ? Text(UtcText(QDateTime::currentDateTimeUtc()))
                                      : (i == 7 ? QVariant(0) : Text(QString())));
        if (!prepared || !query.exec())
            failure = Reason(query.lastError());
        query.finish();
        database.rollback();
    }
    if (!failure.isEmpty()) {
        const QString text = QStringLiteral("Cannot write to the record database %1: %2")
                                 .arg(m_url->text(), failure);
        qCDebug(lcRecordDb).noquote() << text;
        return text;
    }
    qCDebug(lcRecordDb).noquote() << m_url->text() << "takes records";
    return QString();
}

StoreResult RecordDatabase::store(const ProductionRecord &record)
{
    StoreResult result;
    if (!m_url) {
        result.error = QStringLiteral("The record database cannot be used: %1").arg(m_urlError);
        return result;
    }
    if (!driverAvailable()) {
        result.error = QStringLiteral("Qt SQL's PostgreSQL driver is not installed");
        return result;
    }
    Connection connection(*m_url, m_lockTimeout);
    if (!connection.isOpen()) {
        result.error = QStringLiteral("Cannot connect to the record database %1: %2")
                           .arg(m_url->text(), connection.error());
        qCDebug(lcRecordDb).noquote() << result.error;
        return result;
    }
    QSqlDatabase database = connection.database();
    if (!database.transaction()) {
        result.error = QStringLiteral("Cannot write to the record database %1: %2")
                           .arg(m_url->text(), Reason(database.lastError()));
        qCDebug(lcRecordDb).noquote() << result.error;
        return result;
    }
    QSqlQuery query(database);
    QString failure;
    // A table another program's newer layout took over is left alone.
    if (!query.exec(QStringLiteral("SELECT max(version) FROM modcfg_schema")) || !query.next())
        failure = Reason(query.lastError());
    else if (const int version = query.value(0).toInt(); version > SchemaVersion)
        failure = QStringLiteral("the table modcfg_records has layout version %1; this program "
                                 "writes version %2 and leaves it alone")
                      .arg(version)
                      .arg(SchemaVersion);
    query.finish();
    if (failure.isEmpty() && !query.prepare(InsertStatement))
        failure = Reason(query.lastError());
    const QVariant values[] = {
        Text(UtcText(QDateTime::currentDateTimeUtc())),
        Text(record.module.uid),
        Text(record.module.serialNumber),
        Text(record.module.version),
        Text(record.module.name),
        Text(record.module.date),
        Text(record.firmwareFile),
        record.firmwareBytes,
        Text(record.firmwareSha256),
        Text(QSysInfo::machineHostName()),
        Text(record.port),
        Text(OperatingSystemUser()),
        Text(QCoreApplication::applicationVersion()),
    };
    qint64 id = 0;
    if (failure.isEmpty()) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec() || !query.next())
            failure = Reason(query.lastError());
        else
            id = query.value(0).toLongLong();
    }
    query.finish();
    if (!failure.isEmpty()) {
        database.rollback();
        result.error = QStringLiteral("Cannot write to the record database %1: %2")
                           .arg(m_url->text(), failure);
        qCDebug(lcRecordDb).noquote() << result.error;
        return result;
    }
    // The statement is freed on the server while the connection is there:
    // freed after a lost commit, Qt SQL would warn of it on standard error.
    query.clear();
    // A commit that fails may have been made lasting all the same: the
    // connection can go after the server committed and before its answer
    // arrived. Only the row's id is known then.
    if (!database.commit()) {
        result.unconfirmedId = id;
        result.error = QStringLiteral("The record database %1 did not confirm the record: %2")
                           .arg(m_url->text(), Reason(database.lastError()));
        qCDebug(lcRecordDb).noquote()
            << QStringLiteral("%1 (row %2)").arg(result.error, QString::number(id));
        return result;
    }
    result.id = id;
    qCDebug(lcRecordDb).noquote() << "stored the record of" << record.module.uid << "as row" << id
                                  << "of" << m_url->text();
    return result;
}

std::optional<QList<StoredRecord>> RecordDatabase::records(const QDateTime &since, QString &error,
                                                           bool *noTable)
{
    if (noTable)
        *noTable = false;
    if (!m_url) {
        error = QStringLiteral("The record database cannot be used: %1").arg(m_urlError);
        return std::nullopt;
    }
    if (!driverAvailable()) {
        error = QStringLiteral("The record database %1 cannot be used: %2")
                    .arg(m_url->text(), MissingDriverReason());
        return std::nullopt;
    }
    Connection connection(*m_url, m_lockTimeout);
    if (!connection.isOpen()) {
        error = QStringLiteral("Cannot connect to the record database %1: %2")
                    .arg(m_url->text(), connection.error());
        return std::nullopt;
    }
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    // A database no station recorded into yet has no table: no records.
    // Looked up as the query below finds it, through the search path.
    if (!query.exec(QStringLiteral("SELECT to_regclass('modcfg_records') IS NOT NULL")) ||
        !query.next()) {
        error = QStringLiteral("Cannot read the record database %1: %2")
                    .arg(m_url->text(), Reason(query.lastError()));
        return std::nullopt;
    }
    if (!query.value(0).toBool()) {
        if (noTable)
            *noTable = true;
        return QList<StoredRecord>();
    }
    query.finish();
    const bool prepared = query.prepare(QStringLiteral(
        "SELECT id, to_char(recorded_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), "
        "uid, serial_number, version, name, production_date, firmware_file, firmware_bytes, "
        "firmware_sha256, station, port, os_user, program_version FROM modcfg_records "
        "WHERE recorded_at >= CAST(? AS timestamptz) ORDER BY id"));
    query.addBindValue(since.isValid() ? UtcText(since) : QStringLiteral("-infinity"));
    if (!prepared || !query.exec()) {
        error = QStringLiteral("Cannot read the record database %1: %2")
                    .arg(m_url->text(), Reason(query.lastError()));
        return std::nullopt;
    }
    QList<StoredRecord> records;
    while (query.next()) {
        StoredRecord record;
        record.number = query.value(0).toLongLong();
        record.recordedUtc = QDateTime::fromString(query.value(1).toString(), Qt::ISODateWithMs);
        record.uid = query.value(2).toString();
        record.serialNumber = query.value(3).toString();
        record.version = query.value(4).toString();
        record.name = query.value(5).toString();
        record.productionDate = query.value(6).toString();
        record.firmwareFile = query.value(7).toString();
        record.firmwareBytes = query.value(8).toLongLong();
        record.firmwareSha256 = query.value(9).toString();
        record.station = query.value(10).toString();
        record.port = query.value(11).toString();
        record.osUser = query.value(12).toString();
        record.programVersion = query.value(13).toString();
        records << record;
    }
    if (query.lastError().isValid()) {
        error = QStringLiteral("Cannot read the record database %1: %2")
                    .arg(m_url->text(), Reason(query.lastError()));
        return std::nullopt;
    }
    return records;
}

} // namespace modcfg
