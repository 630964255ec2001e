#include "commandcontext.h"
#include "commands.h"
#include "configedit.h"
#include "configurationfile.h"
#include "console.h"
#include "exitstatus.h"
#include "functions.h"
#include "readsession.h"

#include <QJsonArray>
#include <QJsonObject>

namespace modcfg {

namespace {

// write --json: the changes and the command the write would send.
void RecordChanges(CommandContext &context, const QList<ConfigurationChange> &changes,
                   const QString &command)
{
    QJsonArray list;
    for (const ConfigurationChange &change : changes) {
        const char *kind = change.kind == ConfigurationChange::Kind::Identifier ? "identifier"
                           : change.kind == ConfigurationChange::Kind::Bytes    ? "bytes"
                                                                                : "option";
        list.append(QJsonObject{
            {QStringLiteral("kind"), QString::fromLatin1(kind)},
            {QStringLiteral("name"), change.name},
            {QStringLiteral("hidden"), change.hidden},
            {QStringLiteral("from"),
             change.from.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(change.from)},
            {QStringLiteral("to"), change.to},
        });
    }
    JsonReport &json = context.json;
    json.insert(QStringLiteral("changes"), list);
    json.insert(QStringLiteral("commandLine"), JsonReport::textOrNull(command));
    json.insert(QStringLiteral("dryRun"), context.options.dryRun);
    json.insert(QStringLiteral("sent"), false);
    json.insert(QStringLiteral("verified"), false);
}

} // namespace

FlowResult WriteCommand(CommandContext &context)
{
    const CliOptions &options = context.options;
    FlowResult refused;
    const std::optional<QString> name = context.resolveBootLoaderPort(refused);
    if (!name)
        return refused;

    ReadSession session(*name, context.port, context.messages, context.status, context.guard);
    FlowResult result = context.readModule(session);
    // Whatever went wrong in the readout, nothing is written on top of it: the
    // tree might show another configuration than the module's.
    if (result.isDone() && !session.configuration.isLoaded())
        result = FlowResult{Outcome::WrongConfiguration, QString(), QString()};
    if (!result.isDone()) {
        const FlowResult failed = context.finish(result);
        if (ExitStatusFor(failed.outcome) != ExitStatus::Interrupted)
            context.say(QStringLiteral("The module was not read completely; nothing was written"));
        return failed;
    }

    ConfigEdit edit(session, options.force);
    QString error;
    bool edited = true;
    if (!options.fromFile.isEmpty()) {
        session.file.setRuleBreaches(options.force ? ConfigurationFile::RuleBreaches::Take
                                                   : ConfigurationFile::RuleBreaches::Refuse,
                                     QStringLiteral("--force writes it all the same"));
        const FlowResult opened = session.file.open(options.fromFile);
        context.status.finish();
        if (!opened.isDone()) {
            context.say(QStringLiteral("Nothing was written"));
            return context.finish(opened);
        }
    } else if (options.hasHex)
        edited = edit.applyHex(options.hex, error);
    else if (options.hasPredef)
        edited = edit.applyPredef(options.predef, error);
    for (qsizetype i = 0; edited && i < options.sets.size(); ++i)
        edited = edit.applySet(options.sets.at(i), error);
    for (const QString &note : edit.notes())
        context.say(note);
    if (!edited) {
        if (!error.isEmpty())
            context.say(error);
        context.say(QStringLiteral("Nothing was written"));
        return FlowResult{Outcome::ValueRefused, error, QString()};
    }

    // Nobody answers questions here: the changes are listed, another module
    // and a configuration of an unknown identifier are refused unless --force
    // says otherwise.
    session.write.setConfirmChanges(false);
    session.write.setOtherModule(options.force ? ConfigWrite::OtherModule::Write
                                               : ConfigWrite::OtherModule::Refuse);
    session.write.setVerify(options.verify);
    session.write.setWriteUnknownIdentifier(options.force);
    const QList<ConfigurationChange> changes = session.write.changes();
    RecordChanges(context, changes, session.write.commandText());
    if (options.dryRun) {
        if (changes.isEmpty()) {
            context.say(QStringLiteral("No changes: the module holds this configuration "
                                       "already. Nothing would be written."));
            return FlowResult{Outcome::NoChanges, QString(), QString()};
        }
        // With --json the document holds the list and the command instead.
        if (!options.json) {
            QString text;
            for (const ConfigurationChange &change : changes)
                text += change.text() + QLatin1Char('\n');
            context.print(text + session.write.commandText() + QLatin1Char('\n'));
        }
        return FlowResult{};
    }

    const FlowResult written = session.write.writeConfig();
    context.status.finish();
    // A signal after SETAPPCFG went out ends the write without its verdict;
    // whatever the module did with the configuration is its own now.
    if (written.outcome == Outcome::Stopped && session.write.wasSent())
        context.say(session.configuration.moduleCfg() ==
                            HexToStr(CleanHex(session.configuration.txtCfgEdited()))
                        ? QStringLiteral("Interrupted after the module confirmed the new "
                                         "configuration: it holds it now.")
                        : QStringLiteral("Interrupted after the configuration was sent: the "
                                         "module may hold the new configuration. Read the "
                                         "module again."));
    context.json.insert(QStringLiteral("sent"), session.write.wasSent());
    context.json.insert(QStringLiteral("verified"), options.verify && written.isDone());
    return context.finish(written);
}

} // namespace modcfg
