/*
 * Copies what a read session holds into a plain report and renders that report as JSON or as
 * terminal text. collect() takes the answers first, whatever else happened, and then walks the
 * option tree; it returns early, with loaded still false, when the tree has no usable root. Both
 * renderers work from the report alone, so they need no session. Each checks notReceived before it
 * uses an answer, because an entry exists in answers even for a failed exchange.
 */
#include "readreport.h"

#include "functions.h"
#include "optionkeys.h"
#include "readsession.h"
#include "terminal.h"
#include "visibletext.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace modcfg {

namespace {

// The answers as the report names them, with their commands.
struct AnswerField
{
    // name is the key in both outputs, command is what the readout's list of failed exchanges is
    // searched for, and member selects the answer in DeviceInfo.
    const char *name;
    const char *command;
    QString DeviceInfo::*member;
};

// The row order is the order of the text report. toText() compares with the name "InfoFile", so
// renaming that row means changing it there too.
constexpr AnswerField AnswerFields[] = {
    {"SN", "GETSN", &DeviceInfo::SN},
    {"Ver", "GETVER", &DeviceInfo::Ver},
    {"Name", "GETNAME", &DeviceInfo::Name},
    {"PDate", "GETPDATE", &DeviceInfo::PDate},
    {"VIN", "GETVIN", &DeviceInfo::VIN},
    {"AppName", "GETAPPNAME", &DeviceInfo::AppName},
    {"AppVer", "GETAPPVER", &DeviceInfo::AppVer},
    {"HWVer", "GETHWVER", &DeviceInfo::HWVer},
    {"AppCfg", "GETAPPCFG", &DeviceInfo::AppCfg},
    {"InfoFile", "GETINFOFILE", &DeviceInfo::InfoFile},
    {"AppInfo", "GETAPPINFO", &DeviceInfo::AppInfo},
};

QString Indented(const QString &text, const QString &indent)
{
    QString lines = text;
    // Pairs are converted before single carriage returns; the other way round, each "\r\n" would
    // become two line breaks.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Trailing breaks go before the indent is added, or the text would end in lines holding
    // nothing but the indent. With an indent of two spaces, "A\r\nB\r" becomes "A", a line break
    // and "  B".
    while (lines.endsWith(QLatin1Char('\n')))
        lines.chop(1);
    lines.replace(QLatin1Char('\n'), QLatin1Char('\n') + indent);
    return lines;
}

} // namespace

ReadReport ReadReport::collect(const QString &port, const ReadSession &session)
{
    ReadReport report;
    report.port = port;
    const DeviceInfo &answers = session.readout.answers();
    for (const AnswerField &field : AnswerFields) {
        const QString name = QString::fromLatin1(field.name);
        // Appended for a failed command as well, so that answers has an entry for every row of the
        // table; notReceived tells the two cases apart.
        report.answers.append({name, answers.*field.member});
        if (session.readout.failed().contains(QLatin1String(field.command)))
            report.notReceived << name;
    }
    const DeviceInfo &info = session.configuration.deviceInfo();
    const InMemoryOptionTree &tree = session.tree;
    // Filled in before the tree is checked, so a report with loaded false can still carry a
    // length, the hex text and the list of names.
    report.configurationLength = info.Options.Length;
    report.configuration = session.configuration.txtCfgEdited();
    report.predefinedList = session.predefined.configList();

    const QList<OptionTree::Node> roots = tree.roots();
    if (roots.isEmpty())
        return report;
    const OptionTree::Node root = roots.first();
    const QString rootTag = tree.tag(root);
    // The root's tag has to be the index of the predefined configuration as hexadecimal text; with
    // anything else there is no configuration to report.
    if (!IsHexString(rootTag))
        return report;
    const double predef = HexToLong(rootTag);
    // The range is checked while the value is still a double, so the conversion to int below
    // cannot overflow. Index 10 needs at least 11 predefined entries.
    if (predef < 0 || predef >= info.Predefs.Items.size())
        return report;
    // Set only now, when the root is known to refer to an existing entry; everything below relies
    // on that index.
    report.loaded = true;
    report.predefinedIndex = int(predef);
    const PredefCfg &entry = info.Predefs.Items.at(report.predefinedIndex);
    report.predefinedName = tree.text(root);
    report.predefinedId = entry.I;
    report.predefinedInfo = entry.H;

    for (OptionTree::Node node = tree.firstChild(root); node != OptionTree::NoNode;
         node = tree.nextSibling(node)) {
        // A negative index marks a node that belongs to no option definition; it is left out of
        // the report.
        const int index = OptionIndexOfKey(tree.key(node), info.Options.Items.size());
        if (index < 0)
            continue;
        const CfgOption &definition = info.Options.Items.at(index);
        Option option;
        // This is the position in the definitions, not in the report, so the indexes in the output
        // may have gaps.
        option.index = index;
        option.name = definition.N;
        option.type = definition.T;
        const QString text = tree.text(node);
        const QString prefix = definition.N + QLatin1Char(':');
        // With the name "Speed", the text "Speed:500" is shown as "500". A text without that
        // prefix is kept whole.
        option.display = text.startsWith(prefix) ? text.mid(prefix.size()) : text;
        option.value = tree.tag(node);
        option.locked = session.treeEditor.isLocked(index);
        // The children of an option node are its selectable values; an option without children
        // gets an empty item list.
        for (OptionTree::Node child = tree.firstChild(node); child != OptionTree::NoNode;
             child = tree.nextSibling(child))
            option.items.append(Item{tree.text(child), tree.tag(child), tree.isChecked(child)});
        report.options.append(option);
    }
    return report;
}

QStringList ReadReport::unanswered() const
{
    QStringList fields;
    // A failed exchange is told by notReceived and not by this text, so callers who want both
    // kinds must look at both.
    for (const auto &[field, answer] : answers)
        if (answer == NoAnswer)
            fields << field;
    return fields;
}

QJsonDocument ReadReport::toJson() const
{
    QJsonObject answerObject;
    // null means that the exchange failed; a module that did reply with "No answer" has that text
    // in the output.
    for (const auto &[field, answer] : answers)
        answerObject.insert(field, notReceived.contains(field) ? QJsonValue(QJsonValue::Null)
                                                               : QJsonValue(answer));

    QJsonArray optionArray;
    for (const Option &option : options) {
        QJsonArray itemArray;
        for (const Item &item : option.items)
            itemArray.append(QJsonObject{{QStringLiteral("name"), item.name},
                                         {QStringLiteral("value"), item.value},
                                         {QStringLiteral("checked"), item.checked}});
        optionArray.append(QJsonObject{{QStringLiteral("index"), option.index},
                                       {QStringLiteral("name"), option.name},
                                       {QStringLiteral("type"), option.type},
                                       {QStringLiteral("display"), option.display},
                                       {QStringLiteral("value"), option.value},
                                       {QStringLiteral("locked"), option.locked},
                                       {QStringLiteral("items"), itemArray}});
    }

    // The index stays -1 until collect() has accepted the root, so this is null for a report
    // without an option tree.
    QJsonValue predefined = QJsonValue::Null;
    if (predefinedIndex >= 0)
        predefined = QJsonObject{{QStringLiteral("index"), predefinedIndex},
                                 {QStringLiteral("name"), predefinedName},
                                 {QStringLiteral("id"), predefinedId},
                                 {QStringLiteral("info"), predefinedInfo}};

    const QJsonObject configurationObject{
        {QStringLiteral("length"), configurationLength},
        {QStringLiteral("hex"), configuration},
        {QStringLiteral("predefinedList"), QJsonArray::fromStringList(predefinedList)},
        {QStringLiteral("predefined"), predefined},
        {QStringLiteral("options"), optionArray},
    };
    // ReadCommand copies these top-level keys one by one over the placeholders it set earlier, so
    // their names must stay the same in both places.
    return QJsonDocument(QJsonObject{
        {QStringLiteral("port"), port},
        {QStringLiteral("answers"), answerObject},
        {QStringLiteral("loaded"), loaded},
        {QStringLiteral("configuration"), configurationObject},
    });
}

QString ReadReport::toText() const
{
    QString text = QStringLiteral("Port: %1\n").arg(WrittenOut(port));
    for (const auto &[field, answer] : answers) {
        // The failure is tested first, since the stored answer says nothing in that case. A
        // received InfoFile is given by its length only, while "No answer" is printed in full.
        if (notReceived.contains(field))
            text += field + QStringLiteral(": not received\n");
        else if (field == QLatin1String("InfoFile") && answer != NoAnswer)
            text += QStringLiteral("InfoFile: %1 characters\n").arg(answer.size());
        else
            text += field + QStringLiteral(": ") +
                    Indented(WrittenOut(answer, true), QStringLiteral("  ")) + QLatin1Char('\n');
    }
    // The configuration lines are left out here even when a length and hex text were collected;
    // the JSON form still has them.
    if (!loaded) {
        text += QStringLiteral("No option tree\n");
        return text;
    }
    text += QStringLiteral("Configuration (%1 bytes): %2\n")
                .arg(configurationLength)
                .arg(WrittenOut(configuration));
    text += QStringLiteral("Predefined configuration: %1 (%2)\n")
                .arg(WrittenOut(predefinedName), WrittenOut(predefinedId));
    for (const Option &option : options) {
        // All five texts are put in by one call, so a "%1" inside a module's own text is not taken
        // for a placeholder.
        text += QStringLiteral("  %1: %2  [%3 %4]%5\n")
                    .arg(WrittenOut(option.name), WrittenOut(option.display),
                         WrittenOut(option.type), WrittenOut(option.value),
                         option.locked ? QStringLiteral(" locked") : QString());
        for (const Item &item : option.items)
            text += QStringLiteral("    [%1] %2 (%3)\n")
                        .arg(item.checked ? QStringLiteral("x") : QStringLiteral(" "),
                             WrittenOut(item.name), WrittenOut(item.value));
    }
    return text;
}

} // namespace modcfg
