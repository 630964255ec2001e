/*
 * Sets up a throwaway PostgreSQL cluster by running initdb, pg_ctl and psql as child processes,
 * each launched through run(), which reports a failure in m_error. start() depends on its order:
 * the password file and socket folder are made and handed to the server's user, initdb builds the
 * cluster, restart() launches it, and admin() then adds the login and the database. Paths derive
 * from the temporary folder, and the port chosen in the constructor stays the same across
 * restarts, so a URL remains valid after stop() and restart().
 */
#include "postgresserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QUrl>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace modcfg {

namespace {

// The user the server runs as when the test is root.
struct ServerUser
{
    uid_t uid;
    gid_t gid;
};

// Nothing means that run() makes no switch of user: the test is not root, or the machine has no
// "nobody". The lookup is done here, in the parent, because getpwnam() may not be called between
// fork and exec; the ids are copied out of its static buffer.
std::optional<ServerUser> UnprivilegedUser()
{
    if (geteuid() != 0)
        return std::nullopt;
    const passwd *entry = getpwnam("nobody");
    if (!entry)
        return std::nullopt;
    return ServerUser{entry->pw_uid, entry->pw_gid};
}

} // namespace

PostgresServer::PostgresServer()
{
    // A new number each time: the socket folder is private anyway, but the
    // URL then shows which server a message is about.
    m_port = 20000 + int(QRandomGenerator::global()->bounded(20000));
    m_adminPassword = QStringLiteral("admin-%1").arg(QRandomGenerator::global()->generate64());
}

// The server has to be down before m_dir, a member and so destroyed after this body, removes the
// folder under it.
PostgresServer::~PostgresServer()
{
    if (m_running)
        (void)stop();
}

QString PostgresServer::binaries()
{
    // Debian keeps each major version's programs in a folder of its own.
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList found =
        versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    // Sorted by number, since by name 9 would come before 16: 9, 16 and 15 become 16, 15, 9. A
    // name that is no whole number, such as 9.6, counts as 0 and goes last.
    std::sort(found.begin(), found.end(),
              [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    // The newest version that has both programs wins; a folder left with only client programs is
    // passed over. Without the parent folder the list is empty and so is the result.
    for (const QString &version : found) {
        const QString bin = versions.filePath(version + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")) &&
            QFile::exists(bin + QStringLiteral("/pg_ctl")))
            return bin;
    }
    return QString();
}

QString PostgresServer::missingReason()
{
    return QStringLiteral("no PostgreSQL server here (Debian's package postgresql: "
                          "/usr/lib/postgresql/*/bin/initdb and pg_ctl)");
}

QString PostgresServer::dataFolder() const
{
    return m_dir.filePath(QStringLiteral("data"));
}

QString PostgresServer::socketFolder() const
{
    return m_dir.filePath(QStringLiteral("socket"));
}

// The socket folder stands where a host name would, so its slashes must be encoded: /tmp/x/socket
// becomes %2Ftmp%2Fx%2Fsocket. user and database go in as they are and must need no encoding
// themselves.
QString PostgresServer::url(const QString &user, const QString &database) const
{
    // Put together, not with arg(): the folder's %2F would be taken for a place holder.
    return QStringLiteral("postgresql://") + user + QLatin1Char('@') +
           QString::fromLatin1(QUrl::toPercentEncoding(socketFolder())) + QLatin1Char(':') +
           QString::number(m_port) + QLatin1Char('/') + database;
}

QProcessEnvironment PostgresServer::withPassword(QProcessEnvironment environment,
                                                 const QString &password)
{
    // keys() returns a list of its own, so removing entries while looping is fine. This comes
    // before the inserts below, which also begin with PG and would otherwise be lost.
    for (const QString &key : environment.keys())
        if (key.startsWith(QLatin1String("PG")))
            environment.remove(key);
    // A null password leaves PGPASSWORD unset, as run() wants for initdb and pg_ctl; an empty but
    // not null one would still be set.
    if (!password.isNull())
        environment.insert(QStringLiteral("PGPASSWORD"), password);
    // No ~/.pgpass of the machine's own may answer for the test.
    environment.insert(QStringLiteral("PGPASSFILE"), QStringLiteral("/nonexistent/pgpass"));
    return environment;
}

// Blocks until the program ends, and returns true only for a normal exit with code 0. output is
// filled even when the program fails, but not when it could not start or ran out of time. Without
// an environment the program gets the test's own, less its PG* settings.
bool PostgresServer::run(const QString &program, const QStringList &arguments, QString *output,
                         const QProcessEnvironment *environment, bool asServerUser)
{
    QProcess process;
    // The server's user may have no access to the folder the test was started in.
    process.setWorkingDirectory(m_dir.path());
    process.setProcessEnvironment(
        environment ? *environment
                    : withPassword(QProcessEnvironment::systemEnvironment(), QString()));
    const std::optional<ServerUser> user = UnprivilegedUser();
    if (asServerUser && user) {
        const ServerUser who = *user;
        // Groups and gid are dropped before the uid, because after setuid() the process no longer
        // has the right to change them. If a step fails the child exits with 126 and never runs
        // the program as root.
        process.setChildProcessModifier([who] {
            // Only async-signal-safe calls between fork and exec.
            if (setgroups(0, nullptr) != 0 || setgid(who.gid) != 0 || setuid(who.uid) != 0)
                _exit(126);
        });
    }
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        m_error = QStringLiteral("%1 did not run: %2").arg(program, process.errorString());
        return false;
    }
    const QString out = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = out;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // The output is filled in last, so a percent sign in it cannot be taken for a place
        // holder.
        m_error = QStringLiteral("%1 %2 failed (%3): %4")
                      .arg(program, arguments.join(QLatin1Char(' ')))
                      .arg(process.exitCode())
                      .arg(out);
        return false;
    }
    return true;
}

bool PostgresServer::start()
{
    const QString bin = binaries();
    if (bin.isEmpty()) {
        m_error = missingReason();
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: %1").arg(m_dir.errorString());
        return false;
    }
    const QString passwordFile = m_dir.filePath(QStringLiteral("adminpassword"));
    {
        // The block closes the file, and so writes it out, before initdb reads it.
        QFile file(passwordFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(m_adminPassword.toUtf8()) < 0) {
            m_error = QStringLiteral("cannot write %1").arg(passwordFile);
            return false;
        }
    }
    if (!QDir(m_dir.path()).mkpath(QStringLiteral("socket"))) {
        m_error = QStringLiteral("cannot make %1").arg(socketFolder());
        return false;
    }
    // Only as root: the server's user must own the temporary folder to create the data folder in
    // it, read the password file and put its socket in the socket folder.
    if (const std::optional<ServerUser> user = UnprivilegedUser()) {
        for (const QString &path : {m_dir.path(), passwordFile, socketFolder()}) {
            if (::chown(QFile::encodeName(path).constData(), user->uid, user->gid) != 0) {
                m_error = QStringLiteral("cannot hand %1 to the server's user").arg(path);
                return false;
            }
        }
        // Others (the programs under test, as root) reach the socket.
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
    }
    if (!run(bin + QStringLiteral("/initdb"),
             {QStringLiteral("-D"), dataFolder(), QStringLiteral("-U"),
              QString::fromLatin1(AdminUser), QStringLiteral("--pwfile=") + passwordFile,
              QStringLiteral("--auth=scram-sha-256"), QStringLiteral("--no-sync"),
              QStringLiteral("--no-locale"), QStringLiteral("-E"), QStringLiteral("UTF8")}))
        return false;
    if (!restart())
        return false;
    const QString setUp =
        QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
            .arg(QString::fromLatin1(StationUser), QString::fromLatin1(StationPassword));
    // Two calls, because psql sends one -c string as a single transaction and CREATE DATABASE
    // refuses to run inside one. Both connect to "postgres", as the station's database does not
    // exist yet. An empty output still counts as success, since only a missing value is false.
    return admin(setUp, QStringLiteral("postgres")) &&
           admin(QStringLiteral("CREATE DATABASE %1 OWNER %2")
                     .arg(QString::fromLatin1(Database), QString::fromLatin1(StationUser)),
                 QStringLiteral("postgres"));
}

// Only starts the server, so a running one must be stopped with stop() first. With -w pg_ctl
// returns once the server takes connections, which lets start() call admin() right away.
bool PostgresServer::restart()
{
    // fsync=off puts data at risk only if the whole machine goes down, not when stop() ends the
    // server.
    const QString options = QStringLiteral("-c listen_addresses= -c unix_socket_directories=%1 "
                                           "-p %2 -c fsync=off -c max_connections=60")
                                .arg(socketFolder())
                                .arg(m_port);
    if (!run(binaries() + QStringLiteral("/pg_ctl"),
             {QStringLiteral("-D"), dataFolder(), QStringLiteral("-l"),
              m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
              QStringLiteral("-o"), options, QStringLiteral("start")})) {
        // pg_ctl itself says little about why a start failed. The log is appended to, so it may
        // hold earlier runs as well.
        QFile log(m_dir.filePath(QStringLiteral("server.log")));
        if (log.open(QIODevice::ReadOnly))
            m_error += QStringLiteral("\nserver log:\n") + QString::fromLocal8Bit(log.readAll());
        return false;
    }
    m_running = true;
    return true;
}

// An immediate stop skips the shutdown checkpoint, and the next start recovers from the
// write-ahead log. If it fails m_running stays true, so the destructor tries again.
bool PostgresServer::stop()
{
    const bool stopped =
        run(binaries() + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), dataFolder(), QStringLiteral("-m"), QStringLiteral("immediate"),
             QStringLiteral("-w"), QStringLiteral("stop")});
    if (stopped)
        m_running = false;
    return stopped;
}

// psql runs as the test's own user and proves itself by password. -X keeps a personal psqlrc out,
// and ON_ERROR_STOP turns an SQL error into a failing exit code. Since run() merges the channels,
// notices appear in the result along with the rows.
std::optional<QString> PostgresServer::admin(const QString &sql, const QString &database)
{
    const QProcessEnvironment environment =
        withPassword(QProcessEnvironment::systemEnvironment(), m_adminPassword);
    QString output;
    if (!run(binaries() + QStringLiteral("/psql"),
             {QStringLiteral("-h"), socketFolder(), QStringLiteral("-p"), QString::number(m_port),
              QStringLiteral("-U"), QString::fromLatin1(AdminUser), QStringLiteral("-d"), database,
              QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"),
              QStringLiteral("-t"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
              QStringLiteral("-c"), sql},
             &output, &environment, false))
        return std::nullopt;
    return output.trimmed();
}

bool PostgresServer::loseConnectionsAtCommit(const QString &database)
{
    // pg_terminate_backend() only signals the session; the sleep gives it a place to act on the
    // signal before the commit can go through. Both statements run as one transaction, so a
    // missing table leaves no function behind. A second call on the same database fails, as the
    // function already exists.
    return admin(QStringLiteral(
                     "CREATE FUNCTION lose_connection() RETURNS trigger LANGUAGE plpgsql AS $$ "
                     "BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); PERFORM pg_sleep(30); "
                     "RETURN NULL; END $$; "
                     "CREATE CONSTRAINT TRIGGER lose_connection AFTER INSERT ON modcfg_records "
                     "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION "
                     "lose_connection()"),
                 database)
        .has_value();
}

} // namespace modcfg
