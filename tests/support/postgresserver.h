#pragma once

// A PostgreSQL server of a test's own: initdb and pg_ctl on a temporary
// folder, listening on a Unix socket there only (no TCP), stopped and
// removed with the object. When the test runs as root, the server runs as
// the unprivileged user "nobody" (PostgreSQL refuses root).
//
// The server has an administrator (AdminUser, whose password only this
// class uses) and a login StationUser with the password StationPassword,
// which owns the database "line". Logins take a password (scram-sha-256).

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace modcfg {

class PostgresServer
{
public:
    static constexpr char AdminUser[] = "lineadmin";
    static constexpr char StationUser[] = "station";
    static constexpr char StationPassword[] = "Kx9-station-secret-27";
    static constexpr char Database[] = "line";

    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    // The folder of initdb and pg_ctl, or empty when the server package is
    // not installed (a test then skips with missingReason()).
    static QString binaries();
    static QString missingReason();

    // Makes the cluster, starts it, adds the station's login and database.
    // False, with error(), when any step fails.
    [[nodiscard]] bool start();
    // pg_ctl stop (immediate) and start again on the same folder.
    [[nodiscard]] bool stop();
    [[nodiscard]] bool restart();
    bool isRunning() const { return m_running; }
    QString error() const { return m_error; }

    QString socketFolder() const;
    int port() const { return m_port; }
    // postgresql://USER@<socket folder>:PORT/DATABASE
    QString url(const QString &user = QString::fromLatin1(StationUser),
                const QString &database = QString::fromLatin1(Database)) const;
    // environment with PGPASSWORD set to password and any other PG* of the
    // test's own environment removed.
    static QProcessEnvironment
    withPassword(QProcessEnvironment environment,
                 const QString &password = QString::fromLatin1(StationPassword));

    // Runs sql as the administrator in database; psql's unaligned output
    // (rows of fields separated by '|'), or nothing (error() says why).
    std::optional<QString> admin(const QString &sql,
                                 const QString &database = QString::fromLatin1(Database));

    // From now on, the commit of each row added to modcfg_records (which
    // must exist) in database ends its connection: a deferred trigger has
    // the server end the session during the commit, so the row is not kept
    // and the client sees the connection go while it waits for the commit.
    [[nodiscard]] bool
    loseConnectionsAtCommit(const QString &database = QString::fromLatin1(Database));

private:
    bool run(const QString &program, const QStringList &arguments, QString *output = nullptr,
             const QProcessEnvironment *environment = nullptr, bool asServerUser = true);
    QString dataFolder() const;

    QTemporaryDir m_dir;
    int m_port = 0;
    bool m_running = false;
    QString m_error;
    QString m_adminPassword;
};

} // namespace modcfg
