/*
 * Turns a PostgreSQL URL into its parts and back, and picks which of three sources supplies that
 * URL. The chooser hands back the text unparsed, so a malformed entry surfaces only when it goes
 * through the parser. The parser cuts the text from the outside in (scheme, query, database, user,
 * host and port) and percent-decodes a part only after it has been cut out, so an encoded
 * separator stays part of a name.
 */
#include "databaseurl.h"

#include "inifile.h"

#include <QUrl>
#include <QUrlQuery>

namespace modcfg {

namespace {

const QString Form = QStringLiteral("postgresql://user@host:port/dbname");

} // namespace

QString DatabaseUrl::text() const
{
    // An IPv6 host is written without brackets. As the port always follows, parse() still recovers
    // it by splitting at the last colon: "::1:5432" gives "::1" and 5432.
    QString text = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        text += QString::fromLatin1(QUrl::toPercentEncoding(user)) + QLatin1Char('@');
    text += QString::fromLatin1(QUrl::toPercentEncoding(host, "-._~:[]"));
    text += QStringLiteral(":%1/").arg(port);
    return text + QString::fromLatin1(QUrl::toPercentEncoding(database));
}

std::optional<DatabaseUrl> DatabaseUrl::parse(const QString &text, QString &error)
{
    const auto refuse = [&error](const QString &why) {
        error = why;
        return std::nullopt;
    };
    const qsizetype scheme = text.indexOf(QStringLiteral("://"));
    const QString schemeName = scheme < 0 ? QString() : text.left(scheme);
    if (schemeName != QLatin1String("postgresql") && schemeName != QLatin1String("postgres"))
        return refuse(QStringLiteral("The record database is given as %1").arg(Form));
    // A missing scheme was refused above, so scheme is at least 0 here.
    QString rest = text.mid(scheme + 3);
    QString query;
    // The query goes first because a socket folder in it may hold plain slashes: in "?host=/tmp"
    // the slash must not pass for the one before the database name.
    if (const qsizetype mark = rest.indexOf(QLatin1Char('?')); mark >= 0) {
        query = rest.mid(mark + 1);
        rest = rest.left(mark);
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return refuse(QStringLiteral("The record database URL names no database: %1").arg(Form));
    QString authority = rest.left(slash);
    DatabaseUrl url;
    url.database = QUrl::fromPercentEncoding(rest.mid(slash + 1).toUtf8());
    // The last @ ends the user part, so a password with a bare @ stays whole on its left:
    // "me:p@ss@db" leaves "me:p@ss", which the colon test refuses. That test runs before decoding,
    // so a user name may hold a colon as %3A.
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
        const QString user = authority.left(at);
        // Said without repeating any of it: it may be the password.
        if (user.contains(QLatin1Char(':')))
            return refuse(QStringLiteral(
                "The record database URL holds a password; it is not taken from a URL: give it "
                "in PGPASSWORD or ~/.pgpass"));
        url.user = QUrl::fromPercentEncoding(user.toUtf8());
        authority = authority.mid(at + 1);
    }
    for (const auto &[key, value] : QUrlQuery(query).queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("password"))
            return refuse(QStringLiteral(
                "The record database URL holds a password; it is not taken from a URL: give it "
                "in PGPASSWORD or ~/.pgpass"));
        if (key != QLatin1String("host"))
            return refuse(QStringLiteral("The record database URL takes no parameter %1").arg(key));
        // This host wins over the one in the authority, which is used below only while url.host is
        // empty. The authority's port still counts: "db:5433/records?host=/tmp" gives /tmp and
        // 5433.
        url.host = value;
    }
    // host, host:port, [v6 address]:port
    QString portText;
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            return refuse(QStringLiteral("The record database URL has an unclosed [ in its host"));
        if (url.host.isEmpty())
            url.host = authority.mid(1, close - 1);
        const QString after = authority.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(QLatin1Char(':')))
            return refuse(QStringLiteral("The record database is given as %1").arg(Form));
        portText = after.mid(1);
    } else {
        const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
        const QString host = colon < 0 ? authority : authority.left(colon);
        if (url.host.isEmpty())
            url.host = QUrl::fromPercentEncoding(host.toUtf8());
        if (colon >= 0)
            portText = authority.mid(colon + 1);
    }
    // A bare trailing colon, as in "db:", comes in here with an empty portText and is refused;
    // without a colon the default port stays.
    if (!portText.isEmpty() || authority.endsWith(QLatin1Char(':'))) {
        bool ok = false;
        url.port = portText.toInt(&ok);
        if (!ok || url.port < 1 || url.port > 65535)
            return refuse(
                QStringLiteral("The record database URL's port is not a number from 1 to 65535"));
    }
    // Tested after decoding, so a slash written as %2F is refused too.
    if (url.database.isEmpty() || url.database.contains(QLatin1Char('/')))
        return refuse(QStringLiteral("The record database URL names no database: %1").arg(Form));
    return url;
}

QString ConfiguredDatabaseUrl(const QString &given, const QString &settingsPath, QString *source)
{
    const auto from = [source](const QString &where) {
        if (source)
            *source = where;
    };
    if (!given.isEmpty()) {
        from(QStringLiteral("--record-db"));
        return given;
    }
    const QString variable = qEnvironmentVariable(RecordDatabaseVariable);
    if (!variable.isEmpty()) {
        from(QString::fromLatin1(RecordDatabaseVariable));
        return variable;
    }
    const QString stored =
        ReadIniString(QString::fromLatin1(RecordDatabaseSection),
                      QString::fromLatin1(RecordDatabaseKey), QString(), settingsPath);
    // With no URL stored, source is set to empty rather than left as it was.
    from(stored.isEmpty() ? QString()
                          : QStringLiteral("%1/%2 of %3")
                                .arg(QString::fromLatin1(RecordDatabaseSection),
                                     QString::fromLatin1(RecordDatabaseKey), settingsPath));
    return stored;
}

} // namespace modcfg
