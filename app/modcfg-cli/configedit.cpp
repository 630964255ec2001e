/*
 * Turns the texts of --hex, --predef and --set into edits of the configuration held in a
 * ReadSession. Each apply method checks its text, changes the session's shared objects through
 * their own operations, and returns false with error filled in when the edit is refused. A whole
 * configuration given as hex first passes the rule check, whose breaches force turns into notes;
 * force has no part in the other two. Both whole-configuration paths then compare the edited hex
 * text with the one wanted, while a single option relies on the tree editor's verdict. Nothing
 * here undoes earlier edits when a later one is refused.
 */
#include "configedit.h"

#include "functions.h"
#include "optioncodec.h"
#include "optionkeys.h"
#include "readsession.h"

#include <QStringList>

namespace modcfg {

namespace {

QString Quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The item of option meant by text: its name first (exactly, then ignoring
// case), then its value V (for INT compared as a number, so 3 finds
// 00000003); -1 for none.
int FindItem(const CfgOption &option, const QString &text)
{
    // The declared count and the number of items at hand may differ; the smaller one keeps every
    // index inside the list.
    const qsizetype count = std::min<qsizetype>(option.ItemCount, option.Items.size());
    // The exact pass covers the whole list before the other starts: with items "Fast" and "FAST",
    // the text FAST finds the second one.
    for (Qt::CaseSensitivity sensitivity : {Qt::CaseSensitive, Qt::CaseInsensitive})
        for (qsizetype k = 0; k < count; ++k)
            if (option.Items.at(k).Name.compare(text, sensitivity) == 0)
                return int(k);
    const QString hex = CleanHex(text);
    if (hex.isEmpty())
        return -1;
    for (qsizetype k = 0; k < count; ++k) {
        const QString value = CleanHex(option.Items.at(k).V);
        if (value == hex)
            return int(k);
        // Eight hex digits are 32 bits, so a longer text can match only digit for digit, by the
        // comparison above.
        if (TypeOf(option) == OptionType::Int && hex.size() <= 8 && IsHexString(value) &&
            HexToLong(value) == HexToLong(hex))
            return int(k);
    }
    return -1;
}

QString ItemNames(const CfgOption &option)
{
    QStringList names;
    const qsizetype count = std::min<qsizetype>(option.ItemCount, option.Items.size());
    for (qsizetype k = 0; k < count; ++k)
        names << Quoted(option.Items.at(k).Name);
    return names.join(QStringLiteral(", "));
}

// The option named name (exactly, else ignoring case); -1 for none.
int FindOption(const DeviceInfo &info, const QString &name)
{
    const qsizetype count = std::min<qsizetype>(info.Options.Count, info.Options.Items.size());
    for (Qt::CaseSensitivity sensitivity : {Qt::CaseSensitive, Qt::CaseInsensitive})
        for (qsizetype n = 0; n < count; ++n)
            if (info.Options.Items.at(n).N.compare(name, sensitivity) == 0)
                return int(n);
    return -1;
}

// A decimal number as hex digits; digits beyond 32 bits are kept, so that the
// tree editor refuses the value with its rule.
QString DecimalAsHex(const QString &text)
{
    // 255 becomes FF, and 4294967296 becomes 100000000, whose nine digits are more than 32 bits
    // hold. An empty result tells the caller that text is no decimal number.
    const QString digits = text.trimmed();
    if (!IsDecString(digits))
        return QString();
    bool ok = false;
    const qulonglong number = digits.toULongLong(&ok);
    // Beyond 64 bits: more than 32 in any case.
    return ok ? QString::number(number, 16).toUpper() : QStringLiteral("10000000000000000");
}

} // namespace

ConfigEdit::ConfigEdit(ReadSession &session, bool force)
    : m_force(force)
    , m_configuration(session.configuration)
    , m_predefined(session.predefined)
    , m_treeEditor(session.treeEditor)
    , m_tree(session.tree)
{
}

bool ConfigEdit::applyHex(const QString &hex, QString &error)
{
    const qint32 length = m_configuration.deviceInfo().Options.Length;
    const QString cleaned = CleanHex(hex);
    // Two digits make a byte: a configuration of 16 bytes takes exactly 32 digits. An empty
    // cleaned text is refused even when the length is 0.
    if (cleaned.isEmpty() || cleaned.size() != 2 * qsizetype(length)) {
        error =
            QStringLiteral("--hex: the configuration has %1 bytes (%2 hex digits), not %3 "
                           "hex digits")
                .arg(length)
                .arg(2 * length)
                .arg(cleaned.isEmpty() ? QStringLiteral("valid") : QString::number(cleaned.size()));
        return false;
    }
    const QByteArray configuration = HexToStr(cleaned);
    // The rules are checked on the candidate bytes before they are set, so a refusal here leaves
    // the configuration as it was.
    if (!acceptBreaches(QStringLiteral("--hex"), m_treeEditor.breaches(configuration), error))
        return false;
    (void)m_configuration.setEditedConfiguration(configuration);
    // The return value of the setter is dropped; reading the edited text back decides whether the
    // configuration was taken.
    if (m_configuration.txtCfgEdited() != cleaned) {
        error = QStringLiteral("--hex: the configuration was not taken");
        return false;
    }
    return true;
}

bool ConfigEdit::acceptBreaches(const QString &source, const QList<EditVerdict> &breaches,
                                QString &error)
{
    if (breaches.isEmpty())
        return true;
    QStringList lines;
    for (const EditVerdict &verdict : breaches)
        lines << QStringLiteral("  ") + verdict.text();
    if (!m_force) {
        error = QStringLiteral("%1: the configuration breaks the module's rules (--force writes "
                               "it all the same):\n")
                    .arg(source) +
                lines.join(QLatin1Char('\n'));
        return false;
    }
    // Notes are appended, a heading and then one indented line per breach, so those of an earlier
    // call stay.
    m_notes << QStringLiteral("%1: written with --force although the configuration breaks the "
                              "module's rules:")
                   .arg(source)
            << lines;
    return true;
}

bool ConfigEdit::applyPredef(const QString &name, QString &error)
{
    const QStringList list = m_predefined.configList();
    // An exact name wins; otherwise the first entry that matches ignoring case is taken, and the
    // loop ends as soon as index is set.
    int index = int(list.indexOf(name));
    for (int i = 0; index < 0 && i < list.size(); ++i)
        if (list.at(i).compare(name, Qt::CaseInsensitive) == 0)
            index = i;
    if (index < 0) {
        QStringList quoted;
        for (const QString &entry : list)
            quoted << Quoted(entry);
        error = QStringLiteral("--predef: the module has no predefined configuration %1; it "
                               "has %2")
                    .arg(Quoted(name), quoted.join(QStringLiteral(", ")));
        return false;
    }
    // The choice has to be shown first, because applyChoice() gets no index of its own.
    m_predefined.showChoice(index);
    const FlowResult applied = m_predefined.applyChoice();
    const DeviceInfo &info = m_configuration.deviceInfo();
    // A finished flow alone is not enough: the edited text must equal the predefined data as hex.
    // The size test comes before at(), since index was found in configList() and not in this list.
    if (!applied.isDone() || index >= info.Predefs.Items.size() ||
        m_configuration.txtCfgEdited() != StrToHex(info.Predefs.Items.at(index).Data)) {
        error = QStringLiteral("--predef: %1 could not be applied").arg(Quoted(name));
        return false;
    }
    return true;
}

bool ConfigEdit::applySet(const QString &assignment, QString &error)
{
    // The split is at the first equals sign, so A=b=c sets A to "b=c". The name is trimmed but the
    // value is not: blanks can belong to a STR value.
    const qsizetype equals = assignment.indexOf(QLatin1Char('='));
    const QString name = assignment.left(equals).trimmed();
    const QString value = assignment.mid(equals + 1);
    const DeviceInfo &info = m_configuration.deviceInfo();

    const int optionIndex = FindOption(info, name);
    if (optionIndex < 0) {
        error = QStringLiteral("--set: the module has no option %1").arg(Quoted(name));
        return false;
    }
    const CfgOption &option = info.Options.Items.at(optionIndex);
    const OptionType type = TypeOf(option);
    // A list type or bit field without items goes to the value branch below, as there is nothing
    // to choose from.
    const bool hasItems = std::min<qsizetype>(option.ItemCount, option.Items.size()) > 0;

    EditVerdict verdict;
    if (hasItems && (IsListType(type) || type == OptionType::BitField)) {
        // A bit field's item is checked, or unchecked with a leading "-".
        const bool uncheck = type == OptionType::BitField && value.startsWith(QLatin1Char('-'));
        const QString itemText = uncheck ? value.mid(1) : value;
        const int item = FindItem(option, itemText);
        // The missing item is reported here only while the option is shown. For one that is not
        // shown, chooseItem() gets -1 and its verdict decides the outcome.
        if (item < 0 && m_treeEditor.isShown(optionIndex)) {
            error = QStringLiteral("--set: option %1 has no item %2; its items are %3")
                        .arg(Quoted(option.N), Quoted(itemText), ItemNames(option));
            return false;
        }
        verdict = m_treeEditor.chooseItem(optionIndex, item, !uncheck);
    } else {
        // A leaf option: its value as the value editor would take it.
        QString text = value;
        if (type == OptionType::Int) {
            if (text.startsWith(QLatin1String("dec:"), Qt::CaseInsensitive)) {
                text = DecimalAsHex(text.mid(4));
                if (text.isEmpty()) {
                    // By now text is empty, so the message quotes what followed "dec:" from value.
                    error = QStringLiteral("--set: %1: %2 is no decimal number")
                                .arg(Quoted(assignment), Quoted(value.mid(4)));
                    return false;
                }
            } else if (text.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive)) {
                text = text.mid(4);
            }
        } else if (type == OptionType::Str) {
            // The prefixes count only at the start and only one is removed: "ascii:hex:41" gives
            // the characters "hex:41", while "hex:41" gives "A".
            if (text.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive)) {
                const QString hex = CleanHex(text.mid(4));
                if (hex.isEmpty() || hex.size() % 2 != 0) {
                    error = QStringLiteral("--set: %1: %2 is no hex text of whole bytes")
                                .arg(Quoted(assignment), Quoted(text.mid(4)));
                    return false;
                }
                // Latin-1 maps each byte to the character of the same code, so bytes from 80 to FF
                // are kept one for one.
                text = QString::fromLatin1(HexToStr(hex));
            } else if (text.startsWith(QLatin1String("ascii:"), Qt::CaseInsensitive)) {
                text = text.mid(6);
            }
        }
        // A BIN text arrives here unchanged; INT and STR have lost their prefix.
        verdict = m_treeEditor.setValue(optionIndex, text);
    }
    if (!verdict.isDone()) {
        error = QStringLiteral("--set: %1 was refused: %2").arg(Quoted(assignment), verdict.text());
        return false;
    }
    return true;
}

} // namespace modcfg
