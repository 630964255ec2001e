/*
 * Writes the edited configuration to a JSON file and reads such a file back against the module
 * that was read. save() has toJson() build the text. open() goes from checks of the file, its
 * encoding, format and version to the length and identifier of the hex bytes, then lays the named
 * option values over a copy of those bytes and judges the result. Only its last step,
 * setEditedConfiguration(), hands that result to the shared ModuleConfiguration. Both flows need a
 * loaded module and return Busy without a message while the guard is taken.
 */
#include "configurationfile.h"

#include "fileaccess.h"
#include "filewrite.h"
#include "flowguard.h"
#include "functions.h"
#include "messages.h"
#include "moduleconfiguration.h"
#include "optioncodec.h"
#include "optiontreebuilder.h"
#include "optiontreeeditor.h"
#include "statusline.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace modcfg {

namespace {

// A configuration is a few hundred bytes at most; a file far larger than
// any of them is not read into memory.
constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

QString Named(const QString &path)
{
    return QFileInfo(path).fileName();
}

// The encoding of a file written in UTF-16 or UTF-32 (an editor's "Unicode"),
// told by its byte-order mark or by the zero bytes around the opening brace;
// empty for anything else. The reader takes UTF-8 only (with or without a
// byte-order mark) and would only say "illegal value at byte 1".
QString WideEncoding(const QByteArray &data)
{
    // The size is passed along because the patterns contain zero bytes, at which a plain C string
    // would end.
    const auto starts = [&data](const char *bytes, qsizetype size) {
        return data.startsWith(QByteArray(bytes, size));
    };
    // UTF-32 has to be tried before UTF-16: the mark FF FE 00 00 begins with the UTF-16 mark FF
    // FE, and a brace followed by three zero bytes would also pass the little endian UTF-16 test
    // below.
    if (starts("\xFF\xFE\0\0", 4) || starts("{\0\0\0", 4))
        return QStringLiteral("UTF-32 (little endian)");
    if (starts("\0\0\xFE\xFF", 4) || starts("\0\0\0{", 4))
        return QStringLiteral("UTF-32 (big endian)");
    if (starts("\xFF\xFE", 2) || (data.size() >= 2 && data[0] != '\0' && data[1] == '\0'))
        return QStringLiteral("UTF-16 (little endian)");
    if (starts("\xFE\xFF", 2) || (data.size() >= 2 && data[0] == '\0' && data[1] != '\0'))
        return QStringLiteral("UTF-16 (big endian)");
    return {};
}

} // namespace

ConfigurationFile::ConfigurationFile(ModuleConfiguration &configuration,
                                     OptionTreeEditor &treeEditor, Messages &messages,
                                     StatusLine &status, FlowGuard &guard)
    : m_configuration(configuration)
    , m_treeEditor(treeEditor)
    , m_messages(messages)
    , m_status(status)
    , m_guard(guard)
{
}

QString ConfigurationFile::definitionsDigest(const QString &infoFile)
{
    // The digest covers the UTF-8 bytes of the whole definitions text, so a change of one blank
    // gives another digest. toJson() stores it and open() compares it, so a change of its form
    // makes files saved earlier count as made with other definitions.
    return QStringLiteral("sha256:") +
           QString::fromLatin1(
               QCryptographicHash::hash(infoFile.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QByteArray ConfigurationFile::toJson(const DeviceInfo &info)
{
    const QByteArray &edited = info.EditedCfg;
    const QString id = ConfigurationIdentifier(edited);
    const int predef = FindPredefCfg(info, id);

    // Stays an empty list when the identifier matches no predefined configuration; "predefined" is
    // then null and the hex alone carries the values.
    QJsonArray options;
    if (predef >= 0) {
        const PredefCfg &entry = info.Predefs.Items.at(predef);
        const qsizetype count = std::min<qsizetype>(info.Options.Count, info.Options.Items.size());
        for (qsizetype n = 0; n < count; ++n) {
            // Bit n of V tells whether option n is shown. Hidden options are not listed by name,
            // so their values travel in the hex only.
            if (!TestBit(entry.V, qint32(n), 1))
                continue;
            const CfgOption &option = info.Options.Items.at(n);
            QString display;
            const QString value = ReadOptionValue(edited, option, display);
            options.append(QJsonObject{{QStringLiteral("name"), option.N},
                                       {QStringLiteral("display"), display},
                                       {QStringLiteral("value"), value}});
        }
    }

    const QJsonObject module{
        {QStringLiteral("serialNumber"), info.SN},
        {QStringLiteral("name"), info.Name},
        {QStringLiteral("version"), info.Ver},
        {QStringLiteral("productionDate"), info.PDate},
        {QStringLiteral("vin"), info.VIN},
        {QStringLiteral("applicationName"), info.AppName},
        {QStringLiteral("applicationVersion"), info.AppVer},
        {QStringLiteral("hardwareVersion"), info.HWVer},
    };
    const QJsonObject configuration{
        {QStringLiteral("identifier"), id},
        {QStringLiteral("predefined"),
         predef >= 0 ? QJsonValue(info.Predefs.Items.at(predef).N) : QJsonValue()},
        {QStringLiteral("length"), int(edited.size())},
        {QStringLiteral("hex"), StrToHex(edited)},
    };
    const QJsonObject root{
        {QStringLiteral("format"), ConfigurationFileFormat},
        {QStringLiteral("formatVersion"), ConfigurationFileVersion},
        {QStringLiteral("module"), module},
        {QStringLiteral("configuration"), configuration},
        {QStringLiteral("options"), options},
        {QStringLiteral("definitionsDigest"), definitionsDigest(info.InfoFile)},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QString ConfigurationFile::unusableTarget(const QString &path)
{
    // A failure is worded as in save(). An empty result means only that the path's links resolve,
    // not that a later write will succeed.
    QString reason;
    if (!fileaccess::resolveLinks(path, nullptr, &reason))
        return QStringLiteral("The configuration could not be saved in %1: %2").arg(path, reason);
    return {};
}

FlowResult ConfigurationFile::refuse(Outcome outcome, const QString &text)
{
    // The text is shown here and also returned in the result, so a caller that returns this result
    // must not show it again.
    m_messages.show(text);
    return FlowResult{outcome, text, QString()};
}

FlowResult ConfigurationFile::save(const QString &path)
{
    if (m_guard.isBusy())
        return FlowResult{Outcome::Busy, QString(), QString()};
    if (!m_configuration.isLoaded())
        return refuse(Outcome::FileNotSaved,
                      QStringLiteral("There is no configuration to save: read a module first."));
    QString reason;
    if (!WriteWholeFile(path, toJson(m_configuration.deviceInfo()), &reason))
        return refuse(
            Outcome::FileNotSaved,
            QStringLiteral("The configuration could not be saved in %1: %2").arg(path, reason));
    // Reached only after the whole file was written; a refusal leaves the status line as it was.
    m_status.setText(QStringLiteral("Configuration saved in %1").arg(path));
    return FlowResult{};
}

FlowResult ConfigurationFile::open(const QString &path)
{
    if (m_guard.isBusy())
        return FlowResult{Outcome::Busy, QString(), QString()};
    const DeviceInfo &info = m_configuration.deviceInfo();
    if (!m_configuration.isLoaded())
        return refuse(Outcome::FileRefused,
                      QStringLiteral("Read a module first: a configuration file is checked "
                                     "against the module's option definitions."));

    // Only a regular file: a FIFO given as the file would keep the program
    // waiting for a writer, and a device is no file to read.
    QFile file;
    QString openError;
    if (!fileaccess::openRegularFile(file, path, openError))
        return refuse(Outcome::FileRefused, QStringLiteral("The configuration file %1 cannot be "
                                                           "read: %2")
                                                .arg(path, openError));
    // Tested before reading, so an oversized file is turned away without loading it; exactly
    // 4194304 bytes still pass.
    if (file.size() > MaxFileSize)
        return refuse(Outcome::FileRefused,
                      QStringLiteral("%1 is no configuration file: it has %2 bytes")
                          .arg(Named(path))
                          .arg(file.size()));
    // The read has the same limit, which holds even if the file grew after its size was taken. A
    // failed read gives empty data, which the JSON parser rejects below.
    const QByteArray data = file.read(MaxFileSize);
    if (const QString encoding = WideEncoding(data); !encoding.isEmpty())
        return refuse(Outcome::FileRefused,
                      QStringLiteral("%1 is written in %2; configuration files are read as UTF-8. "
                                     "Save it as UTF-8 and open it again.")
                          .arg(Named(path), encoding));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return refuse(
            Outcome::FileRefused,
            QStringLiteral("%1 is no configuration file: %2")
                .arg(
                    Named(path),
                    error.error != QJsonParseError::NoError
                        ? QStringLiteral("%1 at byte %2").arg(error.errorString()).arg(error.offset)
                        : QStringLiteral("it holds no JSON object")));
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != ConfigurationFileFormat)
        return refuse(Outcome::FileRefused,
                      QStringLiteral("%1 is no configuration file of this program (its format is "
                                     "not \"%2\")")
                          .arg(Named(path), ConfigurationFileFormat));
    const QJsonValue version = root.value(QStringLiteral("formatVersion"));
    // A missing, textual or fractional version reads as -1. The message prints a number as it
    // stands and a text in quotes, so a missing version appears as "".
    if (version.toInt(-1) != ConfigurationFileVersion)
        return refuse(Outcome::FileRefused,
                      QStringLiteral("%1 has format version %2; this program reads version %3")
                          .arg(Named(path), version.isDouble()
                                                ? QString::number(version.toDouble())
                                                : QStringLiteral("\"%1\"").arg(version.toString()))
                          .arg(ConfigurationFileVersion));

    // A missing or wrongly typed step in this chain yields an empty object or text instead of an
    // error, so the test for empty hex below covers those cases together.
    const QString hexText = root.value(QStringLiteral("configuration"))
                                .toObject()
                                .value(QStringLiteral("hex"))
                                .toString();
    const QString hex = CleanHex(hexText);
    if (hex.isEmpty() || hex.size() % 2 != 0)
        return refuse(Outcome::FileRefused,
                      QStringLiteral("%1 holds no configuration as hex text").arg(Named(path)));
    QByteArray configuration = HexToStr(hex);
    // Compared before an option is read from the bytes, because the option positions in the
    // definitions are meant for a configuration of this length.
    if (configuration.size() != info.Options.Length)
        return refuse(Outcome::FileRefused,
                      QStringLiteral("The configuration in %1 has %2 bytes; this module's has %3 "
                                     "bytes. The file was made for another kind of module; "
                                     "nothing was changed.")
                          .arg(Named(path))
                          .arg(configuration.size())
                          .arg(info.Options.Length));
    const QString id = ConfigurationIdentifier(configuration);
    if (!m_configuration.isPredefinedIdentifier(id))
        return refuse(Outcome::FileRefused,
                      QStringLiteral("The configuration identifier %1 in %2 belongs to none of "
                                     "this module's predefined configurations. The file was made "
                                     "for another kind of module; nothing was changed.")
                          .arg(id, Named(path)));

    // The named values are the truth; the hex is where they start from.
    // faults: what no --force mends; broken: the locks and limits the
    // result breaks against the edited configuration.
    QStringList faults;
    // From here on faults are gathered rather than returned one by one, so a single message can
    // list them all. Nothing the program holds has been changed yet.
    const QJsonValue digest = root.value(QStringLiteral("definitionsDigest"));
    if (!digest.isString())
        faults << QStringLiteral("it does not say which option definitions it was saved with "
                                 "(no \"definitionsDigest\")");
    else if (digest.toString() != definitionsDigest(info.InfoFile))
        faults << QStringLiteral("it was saved with other option definitions than this module's: "
                                 "its names may stand for other options now");
    // The named values are applied to this copy while configuration keeps the bytes of the hex, so
    // the two can be compared option by option.
    QByteArray named = configuration;
    QStringList differing;
    QList<bool> taken(info.Options.Items.size(), false);
    const qsizetype optionCount =
        std::min<qsizetype>(info.Options.Count, info.Options.Items.size());
    // A file without "options" is taken from its hex alone. A null is not the same as a missing
    // entry and counts as a fault.
    const QJsonValue optionsValue = root.value(QStringLiteral("options"));
    if (!optionsValue.isUndefined() && !optionsValue.isArray())
        faults << QStringLiteral("its \"options\" is no list");
    const QJsonArray options = optionsValue.toArray();
    for (qsizetype e = 0; e < options.size(); ++e) {
        // An entry that is no object becomes an empty one and is caught by the name test. Entries
        // are numbered from 0 in the message, so the first is options[0].
        const QJsonObject entry = options.at(e).toObject();
        const QString name = entry.value(QStringLiteral("name")).toString();
        const QJsonValue value = entry.value(QStringLiteral("value"));
        if (name.isEmpty() || !value.isString()) {
            faults << QStringLiteral("options[%1] has no name and value text").arg(e);
            continue;
        }
        // Options of one name are taken in the order of the definitions.
        int index = -1;
        bool known = false;
        // With two options called "Ratio" at 3 and 7, the first entry of that name takes 3 and the
        // second 7. A third finds both taken, leaving known true and index at -1, and is reported
        // as named too often rather than as unknown.
        for (qsizetype n = 0; n < optionCount && index < 0; ++n) {
            if (info.Options.Items.at(n).N != name)
                continue;
            known = true;
            if (!taken.at(n))
                index = int(n);
        }
        if (index < 0) {
            faults << (known ? QStringLiteral("\"%1\" is named more often than the module has "
                                              "options of that name")
                                   .arg(name)
                             : QStringLiteral("the module has no option \"%1\"").arg(name));
            continue;
        }
        // Marked before the value is tried, so a refused value still uses up its option and a
        // later entry of that name goes to the next one.
        taken[index] = true;
        const CfgOption &option = info.Options.Items.at(index);
        QString hexDisplay;
        const QString inHex = ReadOptionValue(configuration, option, hexDisplay);
        // Whatever a refused value leaves in named does not matter: one fault refuses the whole
        // file before named is used.
        const EditVerdict verdict = m_treeEditor.holdValueIn(named, index, value.toString());
        if (!verdict.isDone()) {
            faults << verdict.text();
            continue;
        }
        QString display;
        // The value is read back instead of being compared as typed, so both sides have the
        // codec's spelling and a mere difference in writing is not reported.
        const QString now = ReadOptionValue(named, option, display);
        // A display left as it was beside an edited value is no contradiction;
        // a display edited alone, or to another value's, is.
        const QJsonValue shown = entry.value(QStringLiteral("display"));
        // With "250 kbit/s" in the hex and a value edited to mean "1000 kbit/s", a display of
        // either text passes, while "500 kbit/s" is a fault.
        if (shown.isString() && shown.toString() != display && shown.toString() != hexDisplay)
            faults << QStringLiteral("%1: its display \"%2\" is not what its value %3 shows "
                                     "(\"%4\"); the value counts: edit the value")
                          .arg(name, shown.toString(), value.toString(), display);
        // A difference from the hex is no fault, as the named value wins; it is only kept for the
        // note shown later.
        if (now != inHex)
            differing << QStringLiteral("  %1: %2 in the hex, %3 as the value")
                             .arg(name, hexDisplay, display);
    }
    QStringList broken;
    // Asked once, after the loop, so that the finished configuration is judged and not a state
    // with half of the named values applied.
    for (const EditVerdict &verdict : m_treeEditor.breaches(named))
        broken << verdict.text();
    for (QString &line : broken)
        line.prepend(QStringLiteral("  "));
    // A fault refuses the file whatever m_breaches says; broken rules alone refuse it only under
    // Refuse.
    if (!faults.isEmpty() || (!broken.isEmpty() && m_breaches == RuleBreaches::Refuse)) {
        QStringList lines = faults;
        for (QString &line : lines)
            line.prepend(QStringLiteral("  "));
        lines << broken;
        // The hint is added only when broken rules are the sole obstacle, since allowing them
        // would not get a file with faults accepted.
        if (faults.isEmpty() && !m_breachesHint.isEmpty())
            lines << QStringLiteral("(%1)").arg(m_breachesHint);
        return refuse(Outcome::FileRefused,
                      QStringLiteral("%1 was refused; nothing was changed:\n").arg(Named(path)) +
                          lines.join(QLatin1Char('\n')));
    }

    QStringList notes;
    if (!differing.isEmpty())
        notes << QStringLiteral("The named values in %1 differ from its hex; the named values "
                                "were taken:\n")
                         .arg(Named(path)) +
                     differing.join(QLatin1Char('\n'));
    // Only under Take do the broken rules become a note; under Ask the question below lists them.
    if (!broken.isEmpty() && m_breaches == RuleBreaches::Take)
        notes << QStringLiteral("%1 breaks the module's rules and was taken all the same:\n")
                         .arg(Named(path)) +
                     broken.join(QLatin1Char('\n'));
    const QString warning = notes.join(QLatin1Char('\n'));
    configuration = named;

    if (!broken.isEmpty() && m_breaches == RuleBreaches::Ask) {
        // The guard is held only for the question. The scope ends with this block, before the next
        // question takes its own.
        FlowGuard::Scope question(m_guard);
        if (!m_messages.askOkCancel(
                QStringLiteral("%1 breaks the module's rules:\n").arg(Named(path)) +
                    broken.join(QLatin1Char('\n')) +
                    QStringLiteral("\nTake it all the same? Write then lists every change "
                                   "before anything is sent."),
                DefaultButton::Cancel))
            return FlowResult{Outcome::Declined, QString(), QString()};
    }
    {
        FlowGuard::Scope question(m_guard);
        // When the file holds exactly the current edited bytes nothing can be lost, so
        // confirmDiscard() is not called.
        if (configuration != info.EditedCfg && !m_configuration.confirmDiscard())
            return FlowResult{Outcome::Declined, QString(), QString()};
    }
    // Shown after both questions, because its notes say that values "were taken", which would be
    // wrong had the technician declined.
    if (!warning.isEmpty())
        m_messages.show(warning);
    // On failure the status line does not claim that the file was opened, and the result is
    // TreeFailed.
    if (!m_configuration.setEditedConfiguration(configuration))
        return FlowResult{Outcome::TreeFailed, QStringLiteral("Something wrong"), QString()};
    m_status.setText(QStringLiteral("Configuration opened from %1").arg(path));
    return FlowResult{Outcome::Done, warning, warning};
}

} // namespace modcfg
