#include "commandcontext.h"
#include "commands.h"
#include "console.h"
#include "databaseurl.h"
#include "firmwareupdate.h"
#include "fixedportchooser.h"
#include "inifile.h"
#include "recorddatabase.h"

#include <QFileInfo>
#include <QJsonObject>

#include <memory>

namespace modcfg {

FlowResult FlashCommand(CommandContext &context)
{
    const CliOptions &options = context.options;
    JsonReport &json = context.json;
    // What the JSON document says of the transfer, filled in as it goes.
    const QFileInfo file(options.file);
    json.insert(QStringLiteral("file"), options.file);
    json.insert(QStringLiteral("fileBytes"),
                file.isFile() ? QJsonValue(double(file.size())) : QJsonValue(QJsonValue::Null));
    // Only what the update would send: a file, not empty, not too large.
    json.insert(QStringLiteral("blocks"),
                file.isFile() && file.size() > 0 && file.size() <= Xmodem::MaxLength
                    ? QJsonValue(double(Xmodem::blockCount(file.size())))
                    : QJsonValue(QJsonValue::Null));
    json.insert(QStringLiteral("blocksAcknowledged"), 0);
    json.insert(QStringLiteral("bytesProgrammed"), 0);
    json.insert(QStringLiteral("attempts"), 0);
    json.insert(QStringLiteral("retries"), 0);
    json.insert(QStringLiteral("retryLimit"), options.retries);
    json.insert(QStringLiteral("report"), QJsonValue::Null);
    json.insert(QStringLiteral("record"), QJsonValue::Null);

    // The record database, when the command line, the environment or the
    // settings file names one; recording only.
    const QString settingsPath =
        options.settingsFile.isEmpty() ? SettingsFilePath() : options.settingsFile;
    QString databaseSource;
    const QString databaseUrl =
        options.record ? ConfiguredDatabaseUrl(options.recordDb, settingsPath, &databaseSource)
                       : QString();
    std::unique_ptr<RecordDatabase> database;
    if (!databaseUrl.isEmpty()) {
        // A URL from the environment or the settings file is said with where
        // it came from (--record-db was checked with the command line).
        QString unusable;
        if (!DatabaseUrl::parse(databaseUrl, unusable)) {
            const QString text = QStringLiteral("%1 (from %2); nothing was sent to the module")
                                     .arg(unusable, databaseSource);
            context.say(text);
            return context.finish(FlowResult{Outcome::SettingsUnusable, text, databaseSource});
        }
        database = std::make_unique<RecordDatabase>(databaseUrl);
    }

    // A file that cannot be sent is said before a port that is not there:
    // the port is looked for only when there is something to send.
    if (const std::optional<FlowResult> refused = FirmwareFileRefusal(options.file)) {
        context.say(refused->message);
        return context.finish(*refused);
    }

    FlowResult refused;
    const std::optional<QString> name = context.resolveBootLoaderPort(refused);
    if (!name)
        return refused;

    FixedPortChooser chooser(*name);
    FirmwareUpdate update(context.port, chooser, context.messages, context.status, context.guard);
    update.setFirmwarePath(options.file);
    update.setRecording(options.record);
    update.setRetryLimit(options.retries);
    if (!options.settingsFile.isEmpty())
        update.setSettingsFilePath(options.settingsFile);
    update.setRecordStore(database.get());
    int acknowledgedBlocks = 0;
    QObject::connect(&update, &FirmwareUpdate::progress,
                     [&context, &acknowledgedBlocks](int acknowledged, int total) {
                         acknowledgedBlocks = acknowledged;
                         context.status.setProgress(acknowledged, total);
                     });
    const FlowResult result = update.run();
    context.status.setProgress(0, 0);
    context.status.finish();
    json.insert(QStringLiteral("blocksAcknowledged"), acknowledgedBlocks);
    json.insert(QStringLiteral("bytesProgrammed"), double(update.bytesProgrammed()));
    json.insert(QStringLiteral("attempts"), update.attempts());
    json.insert(QStringLiteral("retries"), qMax(update.attempts() - 1, 0));
    if (update.attempts() > 0)
        json.insert(QStringLiteral("report"), update.report());
    if (!result.isDone())
        return context.finish(result);
    json.setResult(result);
    if (const std::optional<FlowResult> stop = context.interrupted())
        return *stop;

    const std::optional<FlowResult> recorded = update.recordResult();
    if (!options.record || !recorded)
        return result;
    std::optional<DatabaseUrl> parsedUrl;
    if (database) {
        QString unused;
        parsedUrl = DatabaseUrl::parse(databaseUrl, unused);
    }
    json.insert(
        QStringLiteral("record"),
        QJsonObject{
            {QStringLiteral("outcome"), OutcomeName(recorded->outcome)},
            // Also when only the record database failed.
            {QStringLiteral("number"), update.recordNumber() > 0
                                           ? QJsonValue(double(update.recordNumber()))
                                           : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("settingsFile"), update.settingsFilePath()},
            {QStringLiteral("database"),
             parsedUrl ? QJsonValue(parsedUrl->text()) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("databaseRow"), update.storedRecordId() > 0
                                                ? QJsonValue(double(update.storedRecordId()))
                                                : QJsonValue(QJsonValue::Null)},
            // RecordUnconfirmed: the row the database may or may not hold.
            {QStringLiteral("databaseRowUnconfirmed"),
             update.unconfirmedRecordId() > 0 ? QJsonValue(double(update.unconfirmedRecordId()))
                                              : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("message"), recorded->message},
            {QStringLiteral("detail"), recorded->detail},
        });
    switch (recorded->outcome) {
    case Outcome::Done:
        context.tell(QStringLiteral("Module recorded as number %1 in %2")
                         .arg(update.recordNumber())
                         .arg(update.settingsFilePath()));
        if (database)
            context.tell(QStringLiteral("Module recorded as row %1 of %2")
                             .arg(update.storedRecordId())
                             .arg(database->description()));
        return *recorded;
    case Outcome::NoAnswer:
    case Outcome::NotRecorded:
        context.say(
            QStringLiteral("The module was programmed but not recorded: %1").arg(recorded->detail));
        return *recorded;
    case Outcome::DeviceGone:
    case Outcome::PortError:
        // The port says why; what became of the module is said here.
        context.say(QStringLiteral("The module was programmed but not recorded"));
        return context.settle(*recorded);
    default:
        // The document keeps the update's result; the recording's is in "record".
        return context.settle(*recorded);
    }
}

} // namespace modcfg
