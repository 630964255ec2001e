#pragma once

// Where a line's record database is: a URL of the form
// postgresql://user@host:port/dbname. The password never travels in it: the
// PostgreSQL client takes it from PGPASSWORD or ~/.pgpass (PGPASSFILE).

#include <QString>

#include <optional>

namespace modcfg {

struct DatabaseUrl
{
    QString user; // empty: the client's default (the system user's name)
    QString host; // a host name, an address, or a folder holding the server's socket
    int port = 5432;
    QString database;

    // postgresql://user@host:port/dbname, a socket folder written out with %2F.
    QString text() const;

    // Nothing, with error set, for text that is not such a URL or that
    // holds a password (error then repeats none of text).
    static std::optional<DatabaseUrl> parse(const QString &text, QString &error);
};

// The environment variable that names the record database.
inline constexpr char RecordDatabaseVariable[] = "MODCFG_RECORD_DB";
// Where the settings file names it: key "URL" of section "RECORDDB".
inline constexpr char RecordDatabaseSection[] = "RECORDDB";
inline constexpr char RecordDatabaseKey[] = "URL";

// The record database's URL as the programs choose it: given (a command
// line's --record-db) when not empty, else MODCFG_RECORD_DB when set and not
// empty, else the settings file's RECORDDB/URL; empty when none names one.
// source, when given, says where it came from ("--record-db",
// "MODCFG_RECORD_DB", "the settings file ...").
QString ConfiguredDatabaseUrl(const QString &given, const QString &settingsPath,
                              QString *source = nullptr);

} // namespace modcfg
