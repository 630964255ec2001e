// The record database against a PostgreSQL server of the test's own: the
// URL, the table made on first use, a record with every field, the history
// of a module recorded again, and each way a database refuses.

#include "databaseurl.h"
#include "postgresserver.h"
#include "recorddatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

using namespace modcfg;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

struct UrlCase
{
    const char *text;
    const char *user;
    const char *host;
    int port;
    const char *database;
    const char *error; // part of the error; nullptr: accepted
};

const UrlCase UrlCases[] = {
    {"postgresql://line@db.example:5433/production", "line", "db.example", 5433, "production",
     nullptr},
    {"postgres://db.example/production", "", "db.example", 5432, "production", nullptr},
    {"postgresql://station@%2Ftmp%2Fpg:20001/line", "station", "/tmp/pg", 20001, "line", nullptr},
    {"postgresql://station@[::1]:6000/line", "station", "::1", 6000, "line", nullptr},
    {"postgresql://station@/line?host=/run/postgresql", "station", "/run/postgresql", 5432, "line",
     nullptr},
    {"postgresql://line:s3cr3t@db/production", "", "", 0, "", "holds a password"},
    {"postgresql://line@db/production?password=s3cr3t", "", "", 0, "", "holds a password"},
    {"mysql://line@db/production", "", "", 0, "", "postgresql://user@host:port/dbname"},
    {"db.example/production", "", "", 0, "", "postgresql://user@host:port/dbname"},
    {"postgresql://line@db", "", "", 0, "", "names no database"},
    {"postgresql://line@db/", "", "", 0, "", "names no database"},
    {"postgresql://line@db:99999/p", "", "", 0, "", "port is not a number"},
    {"postgresql://line@db:x/p", "", "", 0, "", "port is not a number"},
    {"postgresql://line@db/p?sslmode=disable", "", "", 0, "", "takes no parameter sslmode"},
};

TEST(DatabaseUrl, ParsesTheFormAndRefusesPasswords)
{
    for (const UrlCase &c : UrlCases) {
        SCOPED_TRACE(c.text);
        QString error;
        const std::optional<DatabaseUrl> url =
            DatabaseUrl::parse(QString::fromLatin1(c.text), error);
        if (c.error) {
            EXPECT_FALSE(url);
            EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
            EXPECT_FALSE(error.contains(QLatin1String("s3cr3t"))) << error.toStdString();
            continue;
        }
        ASSERT_TRUE(url) << error.toStdString();
        EXPECT_EQ(url->user, QLatin1String(c.user));
        EXPECT_EQ(url->host, QLatin1String(c.host));
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->database, QLatin1String(c.database));
        // What messages show reads back as the same place.
        QString again;
        const std::optional<DatabaseUrl> reread = DatabaseUrl::parse(url->text(), again);
        ASSERT_TRUE(reread) << url->text().toStdString() << ": " << again.toStdString();
        EXPECT_EQ(reread->host, url->host);
        EXPECT_EQ(reread->port, url->port);
        EXPECT_EQ(reread->user, url->user);
        EXPECT_EQ(reread->database, url->database);
    }
}

// The URL comes from the command line, else the environment, else the
// settings file.
TEST(DatabaseUrl, TheCommandLineComesBeforeTheEnvironmentAndTheSettingsFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settings = dir.filePath(QStringLiteral("sniffer.ini"));
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[RECORDDB]\nURL=postgresql://ini@h/d\n");
    file.close();
    qunsetenv(RecordDatabaseVariable);
    QString source;
    EXPECT_EQ(ConfiguredDatabaseUrl(QString(), settings, &source),
              QStringLiteral("postgresql://ini@h/d"));
    EXPECT_TRUE(source.contains(settings)) << source.toStdString();
    qputenv(RecordDatabaseVariable, "postgresql://env@h/d");
    EXPECT_EQ(ConfiguredDatabaseUrl(QString(), settings, &source),
              QStringLiteral("postgresql://env@h/d"));
    EXPECT_EQ(source, QLatin1String(RecordDatabaseVariable));
    EXPECT_EQ(ConfiguredDatabaseUrl(QStringLiteral("postgresql://cli@h/d"), settings, &source),
              QStringLiteral("postgresql://cli@h/d"));
    qunsetenv(RecordDatabaseVariable);
    EXPECT_EQ(ConfiguredDatabaseUrl(QString(), dir.filePath(QStringLiteral("none.ini"))),
              QString());
}

// The settings file's records by number; sections that only look like a
// record's are none.
TEST(RecordsOfSettings, AreTheRecordSectionsByNumber)
{
    const IniDocument document = IniDocument::fromBytes(
        "[STAT]\nQTY=10\n[STAT_00000002]\nSN=B\nUID=U2\n[stat_0000000a]\nSN=J\n"
        "[STAT_0x000001]\nSN=X\n[STAT_+0000001]\nSN=Y\n[STAT_1]\nSN=Z\n"
        "[STAT_00000001]\nSN=A\nVer=1.0\nName=N\nDate=D\nUID=U1\n[STAT_00000002]\nSN=again\n");
    const QList<StoredRecord> records = RecordsOfSettings(document);
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records.at(0).number, 1);
    EXPECT_EQ(QStringList({records.at(0).serialNumber, records.at(0).version, records.at(0).name,
                           records.at(0).productionDate, records.at(0).uid}),
              QStringList({"A", "1.0", "N", "D", "U1"}));
    EXPECT_EQ(records.at(1).number, 2);
    EXPECT_EQ(records.at(1).serialNumber, QStringLiteral("B"));
    EXPECT_EQ(records.at(2).number, 10);
    EXPECT_FALSE(records.at(2).recordedUtc.isValid());
}

ProductionRecord Record(const char *uid, const char *sn)
{
    ProductionRecord record;
    // The module left its name empty: an empty text, not a missing one.
    record.module = {QString::fromLatin1(sn), QStringLiteral("3.2"), QString(),
                     QStringLiteral("2025-11-04"), QString::fromLatin1(uid)};
    record.firmwareFile = QStringLiteral("tcu 4.1, final.cod");
    record.firmwareBytes = 1500;
    record.firmwareSha256 = QString(64, QLatin1Char('a'));
    record.port = QStringLiteral("COM202");
    return record;
}

class RecordDatabaseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (PostgresServer::binaries().isEmpty())
            GTEST_SKIP() << PostgresServer::missingReason().toStdString();
        ASSERT_TRUE(RecordDatabase::driverAvailable())
            << "Qt SQL's PostgreSQL driver (libqt6sql6-psql) is missing";
        ASSERT_TRUE(m_server.start()) << m_server.error().toStdString();
        usePassword(QString::fromLatin1(PostgresServer::StationPassword));
        qputenv("PGPASSFILE", "/nonexistent/pgpass");
    }
    void TearDown() override
    {
        qunsetenv("PGPASSWORD");
        qunsetenv("PGPASSFILE");
    }
    static void usePassword(const QString &password)
    {
        if (password.isNull())
            qunsetenv("PGPASSWORD");
        else
            qputenv("PGPASSWORD", password.toUtf8());
    }
    QString admin(const QString &sql, const QString &database = QStringLiteral("line"))
    {
        const std::optional<QString> out = m_server.admin(sql, database);
        EXPECT_TRUE(out) << m_server.error().toStdString();
        return out.value_or(QStringLiteral("<failed>"));
    }

    PostgresServer m_server;
};

TEST_F(RecordDatabaseTest, ARecordLandsWithEveryFieldAndAModuleRecordedAgainGetsANewRow)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
    RecordDatabase database(m_server.url());
    // The first use makes the table; the check leaves no row behind.
    EXPECT_EQ(database.checkWritable(), QString());
    EXPECT_EQ(admin(QStringLiteral("SELECT version FROM modcfg_schema")), QStringLiteral("1"));
    EXPECT_EQ(admin(QStringLiteral("SELECT count(*) FROM modcfg_records")), QStringLiteral("0"));
    EXPECT_EQ(database.checkWritable(), QString()); // and a second check finds it made

    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);
    const StoreResult first = database.store(Record("00A1B2C3D4E5F617", "TCU3-000117"));
    ASSERT_TRUE(first.isOk()) << first.error.toStdString();
    EXPECT_GT(first.id, 0);
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(2);

    QProcess id;
    id.start(QStringLiteral("id"), {QStringLiteral("-un")});
    ASSERT_TRUE(id.waitForFinished());
    const QString user = QString::fromLocal8Bit(id.readAll()).trimmed();
    EXPECT_EQ(admin(QStringLiteral("SELECT uid, serial_number, version, name, production_date, "
                                   "firmware_file, firmware_bytes, firmware_sha256, station, port, "
                                   "os_user, program_version FROM modcfg_records WHERE id = %1")
                        .arg(first.id)),
              QStringList({QStringLiteral("00A1B2C3D4E5F617"), QStringLiteral("TCU3-000117"),
                           QStringLiteral("3.2"), QString(), QStringLiteral("2025-11-04"),
                           QStringLiteral("tcu 4.1, final.cod"), QStringLiteral("1500"),
                           QString(64, QLatin1Char('a')), QSysInfo::machineHostName(),
                           QStringLiteral("COM202"), user, QStringLiteral("9.8.7")})
                  .join(QLatin1Char('|')));
    const qint64 recorded =
        admin(QStringLiteral("SELECT floor(extract(epoch FROM recorded_at))::bigint FROM "
                             "modcfg_records WHERE id = %1")
                  .arg(first.id))
            .toLongLong();
    EXPECT_GE(recorded, before.toSecsSinceEpoch());
    EXPECT_LE(recorded, after.toSecsSinceEpoch());

    // The same module again: a second row, the view shows the latest.
    QThread::msleep(20);
    const QDateTime between = QDateTime::currentDateTimeUtc();
    QThread::msleep(20);
    const StoreResult second = database.store(Record("00A1B2C3D4E5F617", "TCU3-000118"));
    ASSERT_TRUE(second.isOk()) << second.error.toStdString();
    const StoreResult other = database.store(Record("00A1B2C3D4E5F699", "TCU3-000200"));
    ASSERT_TRUE(other.isOk()) << other.error.toStdString();
    EXPECT_EQ(admin(QStringLiteral("SELECT id, serial_number FROM modcfg_latest_records ORDER BY "
                                   "uid")),
              QStringLiteral("%1|TCU3-000118\n%2|TCU3-000200").arg(second.id).arg(other.id));

    QString error;
    const std::optional<QList<StoredRecord>> all = database.records(QDateTime(), error);
    ASSERT_TRUE(all) << error.toStdString();
    ASSERT_EQ(all->size(), 3);
    const StoredRecord &row = all->first();
    EXPECT_EQ(row.number, first.id);
    EXPECT_EQ(row.uid, QStringLiteral("00A1B2C3D4E5F617"));
    EXPECT_EQ(row.firmwareFile, QStringLiteral("tcu 4.1, final.cod"));
    EXPECT_EQ(row.firmwareBytes, 1500);
    EXPECT_EQ(row.recordedUtc.toSecsSinceEpoch(), recorded);
    const std::optional<QList<StoredRecord>> later = database.records(between, error);
    ASSERT_TRUE(later) << error.toStdString();
    ASSERT_EQ(later->size(), 2);
    EXPECT_EQ(later->first().number, second.id);
}

// Each way a database refuses is found by the check before anything is
// sent to a module, with the database named and the server's reason.
TEST_F(RecordDatabaseTest, TheCheckFindsEachRefusalAndNamesTheDatabase)
{
    const QString url = m_server.url();
    ASSERT_EQ(RecordDatabase(url).checkWritable(), QString());
    const QString wrong = QStringLiteral("Zq-wrong-77");
    // A reader only, and a table of a newer layout in a database of its own.
    admin(QStringLiteral("CREATE ROLE reader LOGIN PASSWORD '%1'")
              .arg(QString::fromLatin1(PostgresServer::StationPassword)));
    admin(QStringLiteral("GRANT SELECT ON modcfg_records, modcfg_schema TO reader"));
    admin(QStringLiteral("CREATE DATABASE newer OWNER station"), QStringLiteral("postgres"));
    ASSERT_EQ(RecordDatabase(m_server.url(QStringLiteral("station"), QStringLiteral("newer")))
                  .checkWritable(),
              QString());
    admin(QStringLiteral("UPDATE modcfg_schema SET version = 2"), QStringLiteral("newer"));
    // Another program's table of that name, of this layout's version.
    admin(QStringLiteral("CREATE DATABASE odd OWNER station"), QStringLiteral("postgres"));
    admin(QStringLiteral("CREATE TABLE modcfg_schema (version integer); INSERT INTO "
                         "modcfg_schema VALUES (1); CREATE TABLE modcfg_records (id integer); "
                         "GRANT ALL ON modcfg_schema, modcfg_records TO station"),
          QStringLiteral("odd"));

    struct Refusal
    {
        const char *label;
        QString url;
        QString password; // null: none at all
        const char *reason;
    };
    const Refusal refusals[] = {
        {"WrongPassword", url, wrong, "password authentication failed for user \"station\""},
        {"NoPassword", url, QString(), "no password supplied"},
        {"NoSuchDatabase", m_server.url(QStringLiteral("station"), QStringLiteral("nosuch")),
         QString::fromLatin1(PostgresServer::StationPassword),
         "database \"nosuch\" does not exist"},
        {"MayOnlyRead", m_server.url(QStringLiteral("reader")),
         QString::fromLatin1(PostgresServer::StationPassword),
         "permission denied for table modcfg_records"},
        {"NewerLayout", m_server.url(QStringLiteral("station"), QStringLiteral("newer")),
         QString::fromLatin1(PostgresServer::StationPassword), "has layout version 2"},
        {"OtherTable", m_server.url(QStringLiteral("station"), QStringLiteral("odd")),
         QString::fromLatin1(PostgresServer::StationPassword),
         "column \"recorded_at\" of relation \"modcfg_records\" does not exist"},
        {"PasswordInTheUrl",
         QStringLiteral("postgresql://station:%1@%2/line").arg(wrong, m_server.socketFolder()),
         QString::fromLatin1(PostgresServer::StationPassword), "holds a password"},
    };
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.label);
        usePassword(refusal.password);
        RecordDatabase database(refusal.url);
        const QString text = database.checkWritable();
        EXPECT_TRUE(text.contains(QLatin1String(refusal.reason))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("record database"))) << text.toStdString();
        EXPECT_FALSE(text.contains(wrong)) << text.toStdString();
        const StoreResult stored = database.store(Record("00A1B2C3D4E5F617", "TCU3-000117"));
        EXPECT_TRUE(stored.error.contains(QLatin1String(refusal.reason)))
            << stored.error.toStdString();
        EXPECT_EQ(stored.unconfirmedId, 0);
        EXPECT_FALSE(stored.error.contains(wrong)) << stored.error.toStdString();
    }
    // The other table cannot be read as records either, and the reason is
    // the server's for that query.
    QString unreadable;
    EXPECT_FALSE(RecordDatabase(m_server.url(QStringLiteral("station"), QStringLiteral("odd")))
                     .records(QDateTime(), unreadable));
    EXPECT_TRUE(unreadable.contains(QStringLiteral("column \"recorded_at\" does not exist")))
        << unreadable.toStdString();
    usePassword(QString::fromLatin1(PostgresServer::StationPassword));
    EXPECT_EQ(admin(QStringLiteral("SELECT count(*) FROM modcfg_records")), QStringLiteral("0"));

    // The password from a password file instead of the environment.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile passwords(dir.filePath(QStringLiteral("pgpass")));
    ASSERT_TRUE(passwords.open(QIODevice::WriteOnly));
    passwords.write(QByteArray("*:*:*:station:") + PostgresServer::StationPassword + '\n');
    passwords.close();
    passwords.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    usePassword(QString());
    qputenv("PGPASSFILE", QFile::encodeName(passwords.fileName()));
    EXPECT_EQ(RecordDatabase(url).checkWritable(), QString());

    // A server that went away: found by the check and by the store; back
    // again, both work.
    usePassword(QString::fromLatin1(PostgresServer::StationPassword));
    ASSERT_TRUE(m_server.stop()) << m_server.error().toStdString();
    RecordDatabase database(url);
    const QString down = database.checkWritable();
    QString unused;
    EXPECT_TRUE(down.startsWith(QStringLiteral("Cannot connect to the record database ") +
                                DatabaseUrl::parse(url, unused)->text()))
        << down.toStdString();
    EXPECT_FALSE(database.store(Record("00A1B2C3D4E5F617", "TCU3-000117")).isOk());
    ASSERT_TRUE(m_server.restart()) << m_server.error().toStdString();
    EXPECT_EQ(database.checkWritable(), QString());
    EXPECT_TRUE(database.store(Record("00A1B2C3D4E5F617", "TCU3-000117")).isOk());
}

// A database no station has recorded into yet has no records (and reading
// them makes no table); a commit whose connection goes leaves the row
// unconfirmed, named by its id, and a later record gets the next.
TEST_F(RecordDatabaseTest, AFreshDatabaseHasNoRecordsAndALostCommitIsUnconfirmed)
{
    RecordDatabase database(m_server.url());
    QString error;
    bool noTable = false;
    const std::optional<QList<StoredRecord>> none = database.records(QDateTime(), error, &noTable);
    ASSERT_TRUE(none) << error.toStdString();
    EXPECT_TRUE(none->isEmpty());
    EXPECT_TRUE(noTable);
    EXPECT_EQ(admin(QStringLiteral("SELECT to_regclass('modcfg_records') IS NULL")),
              QStringLiteral("t"));

    ASSERT_EQ(database.checkWritable(), QString());
    ASSERT_TRUE(database.records(QDateTime(), error, &noTable)) << error.toStdString();
    EXPECT_FALSE(noTable);
    ASSERT_TRUE(m_server.loseConnectionsAtCommit()) << m_server.error().toStdString();
    EXPECT_EQ(database.checkWritable(), QString()); // takes its row back: no commit
    const StoreResult lost = database.store(Record("00A1B2C3D4E5F617", "TCU3-000117"));
    EXPECT_FALSE(lost.isOk());
    EXPECT_GT(lost.unconfirmedId, 0);
    EXPECT_EQ(lost.id, 0);
    QString unused;
    EXPECT_TRUE(lost.error.startsWith(QStringLiteral("The record database %1 did not confirm the "
                                                     "record: ")
                                          .arg(DatabaseUrl::parse(m_server.url(), unused)->text())))
        << lost.error.toStdString();
    EXPECT_TRUE(lost.error.contains(QStringLiteral("terminating connection")))
        << lost.error.toStdString();
    admin(QStringLiteral("DROP TRIGGER lose_connection ON modcfg_records"));
    const StoreResult next = database.store(Record("00A1B2C3D4E5F617", "TCU3-000117"));
    ASSERT_TRUE(next.isOk()) << next.error.toStdString();
    EXPECT_GT(next.id, lost.unconfirmedId);
    EXPECT_EQ(next.unconfirmedId, 0);
    EXPECT_EQ(admin(QStringLiteral("SELECT id FROM modcfg_records")), QString::number(next.id));
}

// A table another session holds locked: the check, the record and the
// export each wait a while for it, then fail with the server's reason
// instead of waiting for as long as the lock is held.
TEST_F(RecordDatabaseTest, ATableHeldLockedEndsEachStatementWithTheServersReason)
{
    RecordDatabase database(m_server.url());
    ASSERT_EQ(database.checkWritable(), QString());
    QProcess holder;
    holder.setProcessEnvironment(
        PostgresServer::withPassword(QProcessEnvironment::systemEnvironment()));
    holder.start(PostgresServer::binaries() + QStringLiteral("/psql"),
                 {QStringLiteral("-h"), m_server.socketFolder(), QStringLiteral("-p"),
                  QString::number(m_server.port()), QStringLiteral("-U"),
                  QString::fromLatin1(PostgresServer::StationUser), QStringLiteral("-d"),
                  QString::fromLatin1(PostgresServer::Database), QStringLiteral("-X"),
                  QStringLiteral("-q"), QStringLiteral("-c"),
                  QStringLiteral("BEGIN; LOCK TABLE modcfg_records; SELECT pg_sleep(30)")});
    ASSERT_TRUE(holder.waitForStarted());
    const QString held = QStringLiteral(
        "SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation WHERE c.relname "
        "= 'modcfg_records' AND l.mode = 'AccessExclusiveLock' AND l.granted");
    for (int i = 0; i < 100 && admin(held) != QStringLiteral("1"); ++i)
        QThread::msleep(100);
    ASSERT_EQ(admin(held), QStringLiteral("1")) << holder.readAllStandardError().toStdString();

    database.setLockTimeout(300);
    const QString reason = QStringLiteral("canceling statement due to lock timeout");
    const QString check = database.checkWritable();
    EXPECT_TRUE(check.contains(reason)) << check.toStdString();
    const StoreResult stored = database.store(Record("00A1B2C3D4E5F617", "TCU3-000117"));
    EXPECT_TRUE(stored.error.startsWith(QStringLiteral("Cannot write to the record database ")) &&
                stored.error.contains(reason))
        << stored.error.toStdString();
    EXPECT_EQ(stored.unconfirmedId, 0);
    QString error;
    EXPECT_FALSE(database.records(QDateTime(), error));
    EXPECT_TRUE(error.contains(reason)) << error.toStdString();
    holder.kill();
    holder.waitForFinished();
}

// The README's statements for a line's IT make the table beforehand; a
// station that may only insert and read then records into it.
TEST_F(RecordDatabaseTest, TheReadmeSetUpLetsAStationThatMayOnlyInsertRecord)
{
    QFile readme(QStringLiteral(MODCFG_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const QString marker = QStringLiteral("<!-- the record table -->");
    const qsizetype at = text.indexOf(marker);
    ASSERT_GE(at, 0) << "README: no " << marker.toStdString();
    const qsizetype begin = text.indexOf(QStringLiteral("```sql\n"), at);
    const qsizetype end = text.indexOf(QStringLiteral("```"), begin + 7);
    ASSERT_GT(begin, at);
    ASSERT_GT(end, begin);
    const QString setUp = text.mid(begin + 7, end - begin - 7);

    // The man page shows the same statements.
    QFile manPage(QStringLiteral(MODCFG_SOURCE_DIR "/packaging/man/modcfg-cli.1.in"));
    ASSERT_TRUE(manPage.open(QIODevice::ReadOnly));
    const QString man = QString::fromUtf8(manPage.readAll());
    const QString manMarker = QStringLiteral(".\\\" the record table\n.nf\n.RS\n");
    const qsizetype manAt = man.indexOf(manMarker);
    ASSERT_GE(manAt, 0) << "man page: no " << manMarker.toStdString();
    const qsizetype manEnd = man.indexOf(QStringLiteral(".RE\n.fi\n"), manAt);
    ASSERT_GT(manEnd, manAt);
    QString shown = man.mid(manAt + manMarker.size(), manEnd - manAt - manMarker.size());
    shown.replace(QStringLiteral("\\-"), QStringLiteral("-"))
        .replace(QStringLiteral("\\e"), QStringLiteral("\\"));
    EXPECT_EQ(shown, setUp);

    admin(QStringLiteral("CREATE DATABASE production"), QStringLiteral("postgres"));
    admin(QStringLiteral("GRANT CONNECT ON DATABASE production TO station"),
          QStringLiteral("postgres"));
    ASSERT_NE(admin(setUp, QStringLiteral("production")), QStringLiteral("<failed>"));
    RecordDatabase database(m_server.url(QStringLiteral("station"), QStringLiteral("production")));
    EXPECT_EQ(database.checkWritable(), QString());
    const StoreResult stored = database.store(Record("00A1B2C3D4E5F617", "TCU3-000117"));
    ASSERT_TRUE(stored.isOk()) << stored.error.toStdString();
    EXPECT_EQ(admin(QStringLiteral("SELECT serial_number FROM modcfg_latest_records"),
                    QStringLiteral("production")),
              QStringLiteral("TCU3-000117"));
    // The history stays: the station may neither change nor remove a row.
    EXPECT_FALSE(m_server.admin(QStringLiteral("SET ROLE station; DELETE FROM modcfg_records"),
                                QStringLiteral("production")));
}

} // namespace
