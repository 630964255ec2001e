/*
 * Lists stored module records from a database if a URL is configured, and otherwise from the
 * settings file. Both sources end in the same list of records, which one loop writes as JSON rows,
 * CSV lines or tab-separated text. The field table drives the header and all three forms, so they
 * agree on names and order. The JSON keys for the source and an empty record list are set before
 * anything can fail on reading, so an error report has them too.
 */
#include "commandcontext.h"
#include "commands.h"
#include "databaseurl.h"
#include "inifile.h"
#include "recorddatabase.h"
#include "settingsfile.h"
#include "storedrecord.h"
#include "visibletext.h"

#include <QJsonArray>
#include <QJsonObject>

namespace modcfg {

namespace {

// A CSV field (RFC 4180): quoted when it holds a comma, a quote or a line
// break.
QString CsvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    // Quotes inside the field are doubled before the outer ones are added: 5" pipe becomes "5""
    // pipe".
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

FlowResult RecordsCommand(CommandContext &context)
{
    const CliOptions &options = context.options;
    const QString settingsPath =
        options.settingsFile.isEmpty() ? SettingsFilePath() : options.settingsFile;
    QString source;
    // source receives where the URL came from; the error text below uses it.
    const QString url = ConfiguredDatabaseUrl(options.recordDb, settingsPath, &source);
    QJsonArray rows;
    context.json.insert(QStringLiteral("records"), rows);

    QList<StoredRecord> records;
    QString store;
    if (url.isEmpty()) {
        // Refused instead of ignored: without times the filter could not be applied, and the full
        // list would look like a filtered one.
        if (options.since.isValid())
            return context.finish(context.fail(
                Outcome::UsageError,
                QStringLiteral("--since needs a record database: the records of the settings "
                               "file %1 hold no time")
                    .arg(settingsPath)));
        store = settingsPath;
        context.json.insert(QStringLiteral("settingsFile"), settingsPath);
        context.json.insert(QStringLiteral("database"), QJsonValue::Null);
        records = RecordsOfSettings(SettingsFile(settingsPath).read());
    } else {
        RecordDatabase database(url);
        QString error;
        bool noTable = false;
        const std::optional<QList<StoredRecord>> read =
            database.records(options.since, error, &noTable);
        // The report gets the parsed URL's own text form, or null when the URL cannot be parsed;
        // the raw string is not written.
        std::optional<DatabaseUrl> parsed;
        QString unused;
        parsed = DatabaseUrl::parse(url, unused);
        context.json.insert(QStringLiteral("settingsFile"), QJsonValue::Null);
        context.json.insert(QStringLiteral("database"),
                            parsed ? QJsonValue(parsed->text()) : QJsonValue(QJsonValue::Null));
        // No value means that reading failed, which differs from an empty list. The source is
        // added to the message unless the URL was given with --record-db, where the user already
        // knows it.
        if (!read) {
            const QString text = source == QLatin1String("--record-db")
                                     ? error
                                     : QStringLiteral("%1 (from %2)").arg(error, source);
            return context.finish(context.fail(Outcome::SettingsUnusable, text));
        }
        records = *read;
        store = database.description();
        if (noTable)
            store += QStringLiteral(" (it has no table modcfg_records yet)");
    }

    const QList<StoredRecordField> &fields = StoredRecordFields();
    // Printed before the loop, so a CSV without records still has its header line.
    if (options.csv) {
        QStringList header;
        for (const StoredRecordField &field : fields)
            header << QString::fromLatin1(field.name);
        context.print(header.join(QLatin1Char(',')) + QStringLiteral("\r\n"));
    }
    for (const StoredRecord &record : std::as_const(records)) {
        if (options.json) {
            QJsonObject row;
            for (const StoredRecordField &field : fields) {
                const QString text = field.text(record);
                const QString name = QString::fromLatin1(field.name);
                // These two become JSON numbers. An empty firmwareBytes goes through textOrNull()
                // instead, as converting it would report 0 bytes.
                if (name == QLatin1String("number") ||
                    (name == QLatin1String("firmwareBytes") && !text.isEmpty()))
                    row.insert(name, double(text.toLongLong()));
                else
                    row.insert(name, JsonReport::textOrNull(text));
            }
            rows.append(row);
            continue;
        }
        QStringList line;
        // CSV keeps the text as stored and only quotes it; the terminal form goes through
        // WrittenOut().
        for (const StoredRecordField &field : fields)
            line << (options.csv ? CsvField(field.text(record)) : WrittenOut(field.text(record)));
        context.print(line.join(options.csv ? QLatin1Char(',') : QLatin1Char('\t')) +
                      (options.csv ? QStringLiteral("\r\n") : QStringLiteral("\n")));
    }
    // The array inserted at the start was a copy of the empty one, so the filled array has to be
    // inserted again.
    context.json.insert(QStringLiteral("records"), rows);
    const FlowResult result{};
    context.json.setResult(result);
    context.tell(QStringLiteral("%1 records from %2").arg(records.size()).arg(store));
    return result;
}

} // namespace modcfg
