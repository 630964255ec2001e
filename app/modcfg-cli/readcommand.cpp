#include "commandcontext.h"
#include "commands.h"
#include "configurationfile.h"
#include "console.h"
#include "exitstatus.h"
#include "readreport.h"
#include "readsession.h"

#include <QJsonObject>

namespace modcfg {

namespace {

// read --save: the configuration read goes into the file.
FlowResult SaveConfiguration(CommandContext &context, ReadSession &session, const FlowResult &read)
{
    // Only a module read completely is kept: a file is what a later write
    // takes as the truth.
    if (!read.isDone() || !session.configuration.isLoaded()) {
        const FlowResult failed = context.finish(
            read.isDone() ? FlowResult{Outcome::WrongConfiguration, QString(), QString()} : read);
        if (ExitStatusFor(failed.outcome) != ExitStatus::Interrupted)
            context.say(QStringLiteral("The module was not read completely; nothing was saved"));
        return failed;
    }
    const FlowResult saved = session.file.save(context.options.saveFile);
    context.status.finish();
    return context.finish(saved);
}

} // namespace

FlowResult ReadCommand(CommandContext &context)
{
    // The report's fields, there also when nothing was read.
    context.json.insert(QStringLiteral("answers"), QJsonValue::Null);
    context.json.insert(QStringLiteral("loaded"), false);
    context.json.insert(QStringLiteral("configuration"), QJsonValue::Null);
    FlowResult refused;
    const std::optional<QString> name = context.resolveBootLoaderPort(refused);
    if (!name)
        return refused;
    // A file that cannot be written at all is found before the module is
    // asked anything.
    if (!context.options.saveFile.isEmpty()) {
        const QString unusable = ConfigurationFile::unusableTarget(context.options.saveFile);
        if (!unusable.isEmpty())
            return context.finish(context.fail(Outcome::SettingsUnusable, unusable));
    }

    ReadSession session(*name, context.port, context.messages, context.status, context.guard);
    const FlowResult result = context.readModule(session);
    switch (result.outcome) {
    case Outcome::Stopped:
    case Outcome::Cancelled:
    case Outcome::NoPort:
    case Outcome::PortError:
    case Outcome::Busy:
        // Nothing was read.
        return context.finish(result);
    default:
        break;
    }

    const ReadReport report = ReadReport::collect(*name, session);
    if (context.options.json) {
        const QJsonObject fields = report.toJson().object();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            context.json.insert(it.key(), it.value());
    } else {
        context.print(report.toText());
    }
    if (!context.options.saveFile.isEmpty())
        return SaveConfiguration(context, session, result);
    return context.finish(result);
}

} // namespace modcfg
