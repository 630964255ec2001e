// modcfg-cli recording into a line's PostgreSQL database: the built
// program against simulated modules and a server the test starts itself.

#include "modsimprocess.h"
#include "postgresserver.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <iostream>
#include <memory>
#include <vector>

using namespace modcfg;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Exit statuses of modcfg-cli that the tests compare with. SettingsUnusable covers two moments: a
// database refused before the module is touched, and a record that the database did not store or
// confirm after the module was cleared.
constexpr int Success = 0;
constexpr int Usage = 2;
constexpr int SettingsUnusable = 9;

// Parses what the program wrote under --json. Text that is not JSON fails the test without ending
// it, and the object returned is then empty, so lookups give 0, an empty string or an undefined
// value instead of a crash.
QJsonObject JsonOf(const QString &out)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError)
        << error.errorString().toStdString() << ": " << out.toStdString();
    return document.object();
}

// startModule() gives this UID to the simulator, and the tests look for it again in the database
// row, the settings file, the messages and the "CLROTP" command.
const QString Uid = QStringLiteral("00A1B2C3D4E5F617");

// Runs the built program against one simulated module and one PostgreSQL server. GoogleTest makes
// a new fixture for each test, so record numbers and rows start afresh: a test's first recorded
// flash is record 1 of its settings file.
class RecordDbCliTest : public testing::Test
{
protected:
    // A status below zero is no exit code of the program: -1 stays when it did not start or end in
    // time, -2 stands for a crash or a signal. Neither can match the expected constants.
    struct Result
    {
        int status = -1;
        QString out;
        QString err;
    };

    // Without the PostgreSQL programs the test is skipped, not failed. A failed assertion or a
    // skip here also keeps the test body from running, so the bodies can take the server and the
    // firmware file for granted.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        if (PostgresServer::binaries().isEmpty())
            GTEST_SKIP() << PostgresServer::missingReason().toStdString();
        ASSERT_TRUE(m_server.start()) << m_server.error().toStdString();
        QFile file(path("tcu.cod"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The bytes run 3, 10, 17 and so on, modulo 256: i = 36 gives 255 and i = 37 wraps to 6.
        // The length of 1500 is no multiple of 128 or 1024, so a row that held a padded transfer
        // length instead of the file's size would not match.
        for (int i = 0; i < 1500; ++i)
            m_firmware += char((i * 7 + 3) & 0xFF);
        // The file is flushed and closed when the QFile leaves scope at the end of SetUp(), before
        // a test hands its path to the program.
        file.write(m_firmware);
    }

    // ASSERT_TRUE returns from this helper only, not from the test that called it. The state path
    // is the same for each call within a test, so simulators started one after another share it;
    // the tests let one go out of scope before they start the next.
    void startModule(ModsimProcess &sim, const QStringList &extra = {})
    {
        ASSERT_TRUE(sim.start(QStringList{QStringLiteral("--state"), path("state"),
                                          QStringLiteral("--mode"), QStringLiteral("boot"),
                                          QStringLiteral("--uid"), Uid, QStringLiteral("--sn"),
                                          QStringLiteral("TCU3-000117")} +
                              extra))
            << sim.errorText().toStdString();
    }

    // The simulators' runtime folder, a configuration folder of the test's
    // own and the station's password (or none, or another).
    QProcessEnvironment environment(
        const QString &password = QString::fromLatin1(PostgresServer::StationPassword)) const
    {
        // The password travels in the environment and not in the arguments. A null QString stands
        // for no password. MODCFG_RECORD_DB is removed so that a value in the developer's own
        // shell cannot pick the database; a test that wants it inserts it into the copy it gets.
        QProcessEnvironment env =
            PostgresServer::withPassword(QProcessEnvironment::systemEnvironment(), password);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), ModsimProcess::runtimeDir());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.remove(QStringLiteral("MODCFG_RECORD_DB"));
        return env;
    }

    // Runs the program to its end and collects both outputs. Because it blocks, a test that must
    // act while the program runs, such as stopping the server, has to drive a QProcess of its own.
    Result cli(const QStringList &arguments, const QProcessEnvironment &env)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(MODCFG_CLI_PATH), arguments);
        Result result;
        // Up to 10 s to start and 90 s to end. After that the process is killed and reaped, and
        // what it had written on standard error is returned behind a marker, with the status left
        // at -1, so the failed check shows how far it came.
        if (!process.waitForStarted(10000) || !process.waitForFinished(90000)) {
            process.kill();
            process.waitForFinished();
            result.err = QStringLiteral("<did not end> ") +
                         QString::fromLocal8Bit(process.readAllStandardError());
            return result;
        }
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        // QProcess gives a meaningful exit code only after a normal exit, hence the separate value
        // for the other case.
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        return result;
    }
    Result cli(const QStringList &arguments) { return cli(arguments, environment()); }

    // The arguments of a flash that records into both stores. The list is returned by value, so a
    // test can append options such as --json or --trace to it.
    QStringList flash(const QString &settings)
    {
        return {QStringLiteral("flash"),
                QStringLiteral("COM202"),
                path("tcu.cod"),
                QStringLiteral("--record"),
                QStringLiteral("--settings"),
                settings,
                QStringLiteral("--record-db"),
                m_server.url()};
    }

    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
    PostgresServer m_server;
    QByteArray m_firmware;
};

// A record lands in the settings file and as a row with every field;
// records lists either store; the password is nowhere in the trace.
TEST_F(RecordDbCliTest, AFlashLandsInBothStoresAndRecordsListsThem)
{
    ModsimProcess sim;
    startModule(sim);
    const QString settings = path("line.ini");
    Result result =
        cli(flash(settings) + QStringList{QStringLiteral("--json"), QStringLiteral("--trace")});
    ASSERT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_FALSE(result.err.contains(QLatin1String(PostgresServer::StationPassword)));
    EXPECT_FALSE(result.out.contains(QLatin1String(PostgresServer::StationPassword)));
    EXPECT_TRUE(result.err.contains(QStringLiteral("modcfg.recorddb: stored the record of ") + Uid))
        << result.err.toStdString();
    const QJsonObject record = JsonOf(result.out).value(QStringLiteral("record")).toObject();
    EXPECT_EQ(record.value(QStringLiteral("outcome")).toString(), QStringLiteral("Done"));
    EXPECT_EQ(record.value(QStringLiteral("number")).toInt(), 1);
    // toInt() gives 0 for a missing or null value, so the check for more than 0 also proves that
    // the report holds a row id at all.
    const int row = record.value(QStringLiteral("databaseRow")).toInt();
    EXPECT_GT(row, 0) << result.out.toStdString();
    // admin() returns the columns of a row joined by '|', so the expected fields are joined in the
    // same way and compared as one string, in the order of the SELECT.
    EXPECT_EQ(
        m_server.admin(QStringLiteral("SELECT uid, serial_number, firmware_file, "
                                      "firmware_bytes, firmware_sha256, port FROM "
                                      "modcfg_records WHERE id = %1")
                           .arg(row)),
        QStringList({Uid, QStringLiteral("TCU3-000117"), QStringLiteral("tcu.cod"),
                     QStringLiteral("1500"),
                     QString::fromLatin1(
                         QCryptographicHash::hash(m_firmware, QCryptographicHash::Sha256).toHex()),
                     QStringLiteral("COM202")})
            .join(QLatin1Char('|')));
    QSettings ini(settings, QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("STAT_00000001/UID")).toString(), Uid);

    // The database's rows, and the settings file's when no database is set.
    result = cli({QStringLiteral("records"), QStringLiteral("--record-db"), m_server.url(),
                  QStringLiteral("--json")});
    ASSERT_EQ(result.status, Success) << result.err.toStdString();
    const QJsonArray rows = JsonOf(result.out).value(QStringLiteral("records")).toArray();
    ASSERT_EQ(rows.size(), 1) << result.out.toStdString();
    // "number" means something else here than in the flash report: for records read from the
    // database it is the row's id, while the report gave the record's number in the settings file,
    // 1.
    EXPECT_EQ(rows.at(0).toObject().value(QStringLiteral("number")).toInt(), row);
    EXPECT_EQ(rows.at(0).toObject().value(QStringLiteral("firmwareBytes")).toInt(), 1500);
    EXPECT_EQ(rows.at(0).toObject().value(QStringLiteral("serialNumber")).toString(),
              QStringLiteral("TCU3-000117"));
    result = cli({QStringLiteral("records"), QStringLiteral("--settings"), settings,
                  QStringLiteral("--csv")});
    // The settings file keeps the module's own data only: recordedUtc and the seven columns from
    // firmwareFile to programVersion come out empty, though the database row of the same flash has
    // the firmware and the port.
    ASSERT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_EQ(result.out,
              QStringLiteral("number,recordedUtc,uid,serialNumber,version,name,productionDate,"
                             "firmwareFile,firmwareBytes,firmwareSha256,station,port,osUser,"
                             "programVersion\r\n1,,%1,TCU3-000117,1.0,Simulated module,"
                             "2024-03-15,,,,,,,\r\n")
                  .arg(Uid));
    // The environment names the database when the command line does not.
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("MODCFG_RECORD_DB"), m_server.url());
    // A start time of tomorrow leaves out the row just stored, and an empty list is still a
    // success. The next call, with the same environment but no --since, finds the row, which shows
    // that the time emptied the list and not a wrong database.
    result = cli({QStringLiteral("records"), QStringLiteral("--since"),
                  QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate)},
                 env);
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_EQ(result.out, QString());
    result = cli({QStringLiteral("records")}, env);
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith(QStringLiteral("%1\t").arg(row))) << result.out.toStdString();
    // The settings file's records hold no time.
    result = cli({QStringLiteral("records"), QStringLiteral("--settings"), settings,
                  QStringLiteral("--since"), QStringLiteral("2026-01-01")});
    // Asking for a time is a usage error here, not an empty list that could be read as "nothing
    // was recorded".
    EXPECT_EQ(result.status, Usage) << result.err.toStdString();
}

// A database that cannot take the record stops the command before "BOOT":
// status 9, the database and the reason named, the module not touched.
TEST_F(RecordDbCliTest, ADatabaseThatRefusesStopsTheCommandBeforeBoot)
{
    // A text distinctive enough to search for in the messages. It serves both as the password
    // inside the URL and as the one the server refuses.
    const QString wrong = QStringLiteral("Zq-wrong-77");
    struct Refusal
    {
        const char *label;
        QString password;
        bool serverDown;
        const char *said;
    };
    // The order matters: the last case stops the server and nothing in this test starts it again,
    // so a case that needs a server which answers has to stand before it.
    const Refusal refusals[] = {
        {"LoginRefused", wrong, false, "password authentication failed for user \"station\""},
        {"NoPassword", QString(), false, "no password supplied"},
        {"Unreachable", QString::fromLatin1(PostgresServer::StationPassword), true,
         "Cannot connect to the record database postgresql://station@"},
    };
    // A URL with a password in the environment: refused, said with where it
    // came from, the password not repeated.
    {
        // The block ends this simulator before the loop starts others on the same state path.
        ModsimProcess sim;
        startModule(sim);
        QProcessEnvironment env = environment();
        env.insert(
            QStringLiteral("MODCFG_RECORD_DB"),
            QStringLiteral("postgresql://station:%1@%2/line").arg(wrong, m_server.socketFolder()));
        // The arguments are written out because flash() would add --record-db, and the URL has to
        // come from the environment for the message to name MODCFG_RECORD_DB as its source.
        const Result result =
            cli({QStringLiteral("flash"), QStringLiteral("COM202"), path("tcu.cod"),
                 QStringLiteral("--record"), QStringLiteral("--settings"), path("refused.ini")},
                env);
        EXPECT_EQ(result.status, SettingsUnusable) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QStringLiteral("holds a password")) &&
                    result.err.contains(QStringLiteral("(from MODCFG_RECORD_DB)")))
            << result.err.toStdString();
        EXPECT_FALSE(result.err.contains(wrong)) << result.err.toStdString();
        EXPECT_TRUE(sim.commands().isEmpty()) << sim.commands().join('|').toStdString();
    }
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.label);
        if (refusal.serverDown) {
            ASSERT_TRUE(m_server.stop()) << m_server.error().toStdString();
        }
        ModsimProcess sim;
        startModule(sim);
        const QString settings = path("refused.ini");
        const Result result =
            cli(flash(settings) << QStringLiteral("--trace"), environment(refusal.password));
        EXPECT_EQ(result.status, SettingsUnusable) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QLatin1String(refusal.said))) << result.err.toStdString();
        EXPECT_FALSE(result.err.contains(wrong)) << result.err.toStdString();
        // An empty command list is the proof that the module was left alone: the refusal came
        // before anything was sent to it, "BOOT" included.
        EXPECT_TRUE(sim.commands().isEmpty()) << sim.commands().join('|').toStdString();
        // The cases share one path, the URL case above included, so a settings file left by an
        // earlier case would show here as well.
        EXPECT_FALSE(QFile::exists(settings));
    }
}

// The server goes away after "BOOT": the module is cleared and recorded in
// the settings file, the row is not stored, and the command says so with
// status 9.
TEST_F(RecordDbCliTest, AServerStoppedAfterBootGivesStatus9AndTheSettingsFileKeepsTheRecord)
{
    ModsimProcess sim;
    startModule(sim);
    const QString settings = path("line.ini");
    // Started directly and not through cli(), since the server has to go away while the program is
    // still running.
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral(MODCFG_CLI_PATH), flash(settings) << QStringLiteral("--json"));
    // The simulator's line is the point of synchronisation. Once the transfer has begun, the check
    // of the database before "BOOT" has passed, and the record is still to be stored. Stopping the
    // server earlier would test the refusal instead.
    ASSERT_TRUE(sim.waitForLine(QStringLiteral("xmodem start"), 30000));
    ASSERT_TRUE(m_server.stop()) << m_server.error().toStdString();
    ASSERT_TRUE(process.waitForFinished(90000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), SettingsUnusable) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Record could not be stored in the record database "
                                            "postgresql://station@")))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("It is record 1 of ") + settings)) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("UID=") + Uid)) << err.toStdString();
    const QJsonObject record = JsonOf(QString::fromUtf8(process.readAllStandardOutput()))
                                   .value(QStringLiteral("record"))
                                   .toObject();
    EXPECT_EQ(record.value(QStringLiteral("outcome")).toString(),
              QStringLiteral("RecordNotStored"));
    EXPECT_EQ(record.value(QStringLiteral("number")).toInt(), 1);
    // isNull() is false for a key that is absent, so the report must hold databaseRow with an
    // explicit null, beside the settings file's number 1.
    EXPECT_TRUE(record.value(QStringLiteral("databaseRow")).isNull());
    EXPECT_TRUE(sim.commands().contains(QStringLiteral("CLROTP ") + Uid));
    QSettings ini(settings, QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("STAT_00000001/UID")).toString(), Uid);
    // The server has to run again to be asked. The count of 0 also needs the table to exist, so it
    // was made before the server stopped, and only the row is missing.
    ASSERT_TRUE(m_server.restart()) << m_server.error().toStdString();
    EXPECT_EQ(m_server.admin(QStringLiteral("SELECT count(*) FROM modcfg_records")),
              QStringLiteral("0"));
}

// The connection goes while the record's row is committed: the settings
// file holds the record, and the command says that the database did not
// confirm it and may hold it, with the row's id and how to look; status 9.
// Here the server kept nothing, and records lists the first row only.
TEST_F(RecordDbCliTest, ACommitWhoseConnectionGoesIsSaidToBeUnconfirmedWithItsRow)
{
    ModsimProcess sim;
    startModule(sim);
    const QString settings = path("line.ini");
    // A normal flash first: it takes record 1 and a row, so there is a confirmed row to tell from
    // the unconfirmed one. Only after it is the server told to drop connections at commit.
    Result result = cli(flash(settings));
    ASSERT_EQ(result.status, Success) << result.err.toStdString();
    ASSERT_TRUE(m_server.loseConnectionsAtCommit()) << m_server.error().toStdString();

    result = cli(flash(settings) << QStringLiteral("--json"));
    EXPECT_EQ(result.status, SettingsUnusable) << result.err.toStdString();
    const QJsonObject record = JsonOf(result.out).value(QStringLiteral("record")).toObject();
    EXPECT_EQ(record.value(QStringLiteral("outcome")).toString(),
              QStringLiteral("RecordUnconfirmed"));
    EXPECT_EQ(record.value(QStringLiteral("number")).toInt(), 2);
    EXPECT_TRUE(record.value(QStringLiteral("databaseRow")).isNull());
    // The id is reported under a key of its own while databaseRow stays null, so a reader of the
    // report cannot take it for a stored row. It is above 1 because the first flash has already
    // used an id.
    const int row = record.value(QStringLiteral("databaseRowUnconfirmed")).toInt();
    EXPECT_GT(row, 1) << result.out.toStdString();
    // The texts that begin with a line feed must stand at the start of a line of the message, not
    // just somewhere in it.
    for (const QString &said :
         {QStringLiteral("The record database postgresql://station@"),
          QStringLiteral("did not confirm the record: FATAL: terminating connection"),
          QStringLiteral("\nThe database may or may not hold it, as row %1: \"modcfg-cli "
                         "records\" shows whether it does\n")
              .arg(row),
          QStringLiteral("\nIt is record 2 of ") + settings, QStringLiteral("\nUID=") + Uid})
        EXPECT_TRUE(result.err.contains(said)) << said.toStdString() << "\n"
                                               << result.err.toStdString();
    // "Could not be stored" would claim too much: after a lost commit the program cannot know
    // whether the server kept the row.
    EXPECT_FALSE(result.err.contains(QStringLiteral("could not be stored")))
        << result.err.toStdString();
    EXPECT_FALSE(result.err.contains(QStringLiteral("Unable to free"))) << result.err.toStdString();
    QSettings ini(settings, QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("STAT_00000002/UID")).toString(), Uid);

    result = cli({QStringLiteral("records"), QStringLiteral("--record-db"), m_server.url(),
                  QStringLiteral("--csv")});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    // Two line ends are the header and one row. The next check looks for the unconfirmed id at the
    // start of a line, where the number column stands, so the same digits in another column do not
    // count.
    EXPECT_EQ(result.out.count(QStringLiteral("\r\n")), 2) << result.out.toStdString();
    EXPECT_FALSE(result.out.contains(QStringLiteral("\r\n%1,").arg(row)))
        << result.out.toStdString();
}

// A database no station recorded into yet has no table: records lists no
// record (the CSV header, the JSON document) with status 0, and makes none.
TEST_F(RecordDbCliTest, RecordsOfADatabaseWithoutTheTableAreNone)
{
    const QStringList records{QStringLiteral("records"), QStringLiteral("--record-db"),
                              m_server.url()};
    Result result = cli(records);
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_EQ(result.out, QString());
    EXPECT_TRUE(result.err.contains(QStringLiteral("0 records from the record database "
                                                   "postgresql://station@")) &&
                result.err.contains(QStringLiteral("(it has no table modcfg_records yet)")))
        << result.err.toStdString();
    // The options are appended to a copy, so that --csv does not carry over into the --json call.
    result = cli(QStringList(records) << QStringLiteral("--csv"));
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith(QStringLiteral("number,recordedUtc,uid,")) &&
                result.out.count(QStringLiteral("\r\n")) == 1)
        << result.out.toStdString();
    result = cli(QStringList(records) << QStringLiteral("--json"));
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    const QJsonObject document = JsonOf(result.out);
    EXPECT_EQ(document.value(QStringLiteral("outcome")).toString(), QStringLiteral("Done"));
    // isArray() is asked first because toArray() turns a missing value into an empty array too,
    // and a document without "records" would pass.
    EXPECT_TRUE(document.value(QStringLiteral("records")).isArray() &&
                document.value(QStringLiteral("records")).toArray().isEmpty())
        << result.out.toStdString();
    // to_regclass() gives NULL for a name that has no table, where a SELECT from the table would
    // be an error. The "t" shows that none of the three listings created it.
    EXPECT_EQ(m_server.admin(QStringLiteral("SELECT to_regclass('modcfg_records') IS NULL")),
              QStringLiteral("t"));
}

} // namespace

// Eight stations, each with a settings file of its own (as separate PCs
// would have), twenty rounds into one database, with stations killed
// (SIGKILL) at random moments: every flash that reported its record has
// exactly its own row, no row mixes two modules, and a row without a report
// can only be that of a station killed after its insert.
TEST_F(RecordDbCliTest, EightStationsKilledAtRandomLeaveOneRowPerSuccessfulFlash)
{
    constexpr int Stations = 8;
    constexpr int Rounds = 20;
    // What one station owns. The simulator is held by pointer so that the Station can be moved
    // into the vector. The count of kills is the limit for the rows that the station may have left
    // without a report.
    struct Station
    {
        QString port;
        QString sn;
        QString uid;
        QString settings;
        std::unique_ptr<ModsimProcess> module;
        int killed = 0;
    };
    std::vector<Station> stations;
    for (int s = 0; s < Stations; ++s) {
        Station station;
        // Boot ports are even and application ports odd, so no two stations share one: s = 0 has
        // COM602 and COM601, s = 7 has COM616 and COM615.
        station.port = QStringLiteral("COM%1").arg(602 + 2 * s);
        station.sn = QStringLiteral("LINE-%1").arg(s + 1, 4, 10, QLatin1Char('0'));
        // Twelve fixed digits and four of the station's number give the 16 digits of a UID: s = 7
        // gives 00C0FFEE00000008. As the UIDs differ, a row can be traced back to its station.
        station.uid =
            QStringLiteral("00C0FFEE0000%1").arg(s + 1, 4, 16, QLatin1Char('0')).toUpper();
        station.settings = m_dir.filePath(QStringLiteral("station%1.ini").arg(s));
        station.module = std::make_unique<ModsimProcess>();
        ASSERT_TRUE(station.module->start(
            {QStringLiteral("--mode"), QStringLiteral("boot"), QStringLiteral("--app-port"),
             QStringLiteral("COM%1").arg(601 + 2 * s), QStringLiteral("--boot-port"), station.port,
             QStringLiteral("--serial"), QStringLiteral("DBLINE%1").arg(s + 1),
             QStringLiteral("--sn"), station.sn, QStringLiteral("--uid"), station.uid,
             QStringLiteral("--state"), m_dir.filePath(QStringLiteral("line%1").arg(s))}))
            << station.module->errorText().toStdString();
        stations.push_back(std::move(station));
    }
    QFile file(path("small.cod"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(600, '\x3C'));
    // Closed here because the stations read the file within this same function; until then some of
    // it could still be in the QFile's buffer.
    file.close();

    // The fixed seed repeats the choice of stations and the delays from run to run. Where in its
    // flash a station is hit still depends on the machine's timing.
    QRandomGenerator random(27);
    QMap<int, int> rows;                       // row id -> station, as the reports say
    std::vector<QList<int>> numbers(Stations); // the settings file's record numbers reported
    int successes = 0;
    int kills = 0;
    for (int round = 0; round < Rounds; ++round) {
        // All processes of a round are started before one is waited for, so the eight flashes
        // overlap and compete for the database.
        std::vector<std::unique_ptr<QProcess>> processes;
        for (const Station &station : stations) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(environment());
            process->start(QStringLiteral(MODCFG_CLI_PATH),
                           {QStringLiteral("flash"), station.port, path("small.cod"),
                            QStringLiteral("--record"), QStringLiteral("--settings"),
                            station.settings, QStringLiteral("--record-db"), m_server.url(),
                            QStringLiteral("--retries"), QStringLiteral("2"),
                            QStringLiteral("--quiet"), QStringLiteral("--json")});
            processes.push_back(std::move(process));
        }
        // Two stations of each round die at some moment of their flash.
        std::vector<int> victims;
        // Draws again when a station comes up twice, so that two different ones are chosen.
        while (victims.size() < 2) {
            const int s = int(random.bounded(Stations));
            if (std::find(victims.begin(), victims.end(), s) == victims.end())
                victims.push_back(s);
        }
        for (const auto &process : processes)
            ASSERT_TRUE(process->waitForStarted(10000));
        // One delay of 0 to 3499 ms for both victims, so that over the rounds the kills fall at
        // different stages of a flash.
        QThread::msleep(random.bounded(3500));
        for (const int s : victims) {
            // A station that has already ended is not counted as killed. One that ends between
            // this check and the kill is counted although it may report normally; that only raises
            // the limit used at the end, which is an upper bound.
            if (!processes[s]->waitForFinished(0)) {
                processes[s]->kill();
                ++stations[s].killed;
                ++kills;
            }
        }
        for (int s = 0; s < Stations; ++s) {
            QProcess &process = *processes[s];
            SCOPED_TRACE(QStringLiteral("round %1, station %2").arg(round).arg(s).toStdString());
            // (A process seen ended above is not waited for again.)
            ASSERT_TRUE(process.state() == QProcess::NotRunning || process.waitForFinished(120000));
            // A killed station gives no report to read. If it had inserted its row, that row turns
            // up below among the unreported ones.
            if (process.exitStatus() != QProcess::NormalExit)
                continue; // killed
            const QString err = QString::fromLocal8Bit(process.readAllStandardError());
            const int status = process.exitCode();
            // The transfer may find a boot loader still busy with the image
            // a killed station left half sent; nothing else may fail.
            EXPECT_TRUE(status == Success || status == 7) << status << ": " << err.toStdString();
            // A failed transfer enters nothing in the maps. Had it left a row all the same, the
            // row would count as unreported and press against the station's number of kills.
            if (status != Success)
                continue;
            const QJsonObject record = JsonOf(QString::fromUtf8(process.readAllStandardOutput()))
                                           .value(QStringLiteral("record"))
                                           .toObject();
            const int row = record.value(QStringLiteral("databaseRow")).toInt();
            ASSERT_GT(row, 0) << err.toStdString();
            EXPECT_FALSE(rows.contains(row)) << "row " << row << " reported twice";
            rows.insert(row, s);
            numbers[s] << record.value(QStringLiteral("number")).toInt();
            ++successes;
        }
        for (const Station &station : stations)
            (void)station.module->lines(); // the simulators' output must not fill its pipe
    }
    std::cout << "flashes: " << Stations * Rounds << ", killed: " << kills
              << ", recorded: " << successes << std::endl;
    // Keeps the checks below from passing on next to no data. Of 160 flashes at most 40 are
    // killed, two in each round, so more than 80 successes leaves room for failed transfers as
    // well.
    ASSERT_GT(successes, Stations * Rounds / 2);

    // Every row as the database holds it: id, uid, serial number.
    const std::optional<QString> table = m_server.admin(
        QStringLiteral("SELECT id, uid, serial_number FROM modcfg_records ORDER BY id"));
    ASSERT_TRUE(table) << m_server.error().toStdString();
    QMap<int, QStringList> held;
    for (const QString &line : table->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('|'));
        ASSERT_EQ(fields.size(), 3) << line.toStdString();
        held.insert(fields.at(0).toInt(), fields.mid(1));
    }
    // First direction: a row that was reported must exist and hold the UID and the serial number
    // of the station that reported it.
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        SCOPED_TRACE(QStringLiteral("row %1").arg(it.key()).toStdString());
        ASSERT_TRUE(held.contains(it.key()));
        EXPECT_EQ(held.value(it.key()),
                  QStringList({stations[it.value()].uid, stations[it.value()].sn}));
    }
    // The difference is the number of unreported rows because the loop above has made sure that
    // the reported ones are all among those held.
    std::cout << "rows: " << held.size() << " (" << held.size() - rows.size()
              << " of stations killed after their insert)" << std::endl;
    // Second direction: a row without a report is given to the station whose UID it holds. The
    // serial number must then be that same station's, which is how a row put together from two
    // modules would show.
    std::vector<int> unreported(Stations, 0);
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (rows.contains(it.key()))
            continue;
        const auto owner = std::find_if(stations.begin(), stations.end(), [&](const Station &s) {
            return s.uid == it.value().at(0);
        });
        ASSERT_NE(owner, stations.end()) << it.value().join('|').toStdString();
        EXPECT_EQ(it.value().at(1), owner->sn) << "row " << it.key() << " mixes two modules";
        ++unreported[owner - stations.begin()];
    }
    for (int s = 0; s < Stations; ++s) {
        SCOPED_TRACE(QStringLiteral("station %1").arg(s).toStdString());
        // One kill ends one flash, so it can explain one unreported row at most.
        EXPECT_LE(unreported[s], stations[s].killed);
        // A row only for a module cleared, and each settings file holds
        // every record its station reported.
        const int rowsOfStation = int(std::count(rows.cbegin(), rows.cend(), s)) + unreported[s];
        // An upper bound, not an equality: a station killed between the clearing and the insert
        // leaves a command without a row.
        EXPECT_LE(rowsOfStation, stations[s].module->commands().count(QStringLiteral("CLROTP ") +
                                                                      stations[s].uid));
        QSettings ini(stations[s].settings, QSettings::IniFormat);
        // The key holds the number as eight upper-case hexadecimal digits: record 10 is
        // STAT_0000000A. The numbers come from the reports and are not counted up from 1, since a
        // killed station may have written a record that it did not report.
        for (const int number : numbers[s])
            EXPECT_EQ(
                ini.value(
                       QStringLiteral("STAT_%1/UID").arg(number, 8, 16, QLatin1Char('0')).toUpper())
                    .toString(),
                stations[s].uid)
                << "record " << number;
    }
}
