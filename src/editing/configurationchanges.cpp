/*
 * Compares the edited configuration with the module's and words the differences for the write
 * question and the option tree. ConfigurationChanges() lists the identifier first, then walks the
 * options by their value texts while noting which bits those texts cover, and last turns changed
 * bits left uncovered into byte runs. The runs rely on the coverage gathered in the option walk,
 * so that order must stay. MarkChangedOptions() makes its own comparison, for the options in the
 * tree only, and leaves changes that value texts do not show unmarked.
 */
#include "configurationchanges.h"

#include "functions.h"
#include "optioncodec.h"
#include "optionkeys.h"
#include "optiontree.h"
#include "optiontreebuilder.h"

namespace modcfg {

namespace {

const QString Unknown = QStringLiteral("?");

qsizetype OptionCount(const DeviceInfo &info)
{
    // The stated count and the list's real length can differ; the smaller one keeps every index
    // below it inside Items.
    return std::min<qsizetype>(info.Options.Count, info.Options.Items.size());
}

// Two values with the same display text (two items of one name) are told
// apart by their value texts.
void Distinguish(ConfigurationChange &change, const QString &fromValue, const QString &toValue)
{
    // An empty from is left alone, because text() prints it as "?". Otherwise two items both
    // called "Off" with the values 00 and 02 become "Off [00]" and "Off [02]".
    if (!change.from.isEmpty() && change.from == change.to) {
        change.from += QStringLiteral(" [%1]").arg(fromValue);
        change.to += QStringLiteral(" [%1]").arg(toValue);
    }
}

} // namespace

QString DecimalOf(const CfgOption &option, const QString &value, const QString &display)
{
    if (TypeOf(option) != OptionType::Int || value.isEmpty() || display != value + option.U)
        return QString();
    bool ok = false;
    // The value text is hexadecimal, so "00000384" gives 900. A text that does not fit 32 bits
    // fails the conversion and gives no decimal.
    const quint32 number = value.toUInt(&ok, 16);
    return ok ? QString::number(number) : QString();
}

QString WithDecimal(const CfgOption &option, const QString &value, const QString &display)
{
    const QString decimal = DecimalOf(option, value, display);
    return decimal.isEmpty() ? display : display + QStringLiteral(" (%1)").arg(decimal);
}

QString ConfigurationChange::text() const
{
    QString label = VisibleText(name);
    if (kind == Kind::Option && hidden)
        label += QStringLiteral(" (hidden)");
    const auto shown = [](const QString &display, const QString &decimal) {
        return decimal.isEmpty() ? VisibleText(display)
                                 : QStringLiteral("%1 (%2)").arg(VisibleText(display), decimal);
    };
    // All three texts go into one arg() call: with chained calls a "%2" inside an option's name
    // would be taken for the next placeholder.
    return QStringLiteral("%1: %2 -> %3")
        .arg(label, from.isEmpty() ? Unknown : shown(from, fromDecimal), shown(to, toDecimal));
}

QList<ConfigurationChange> ConfigurationChanges(const DeviceInfo &info, const QByteArray &module,
                                                const QByteArray &edited)
{
    QList<ConfigurationChange> changes;
    const bool known = !module.isEmpty() && module.size() == edited.size();
    if (known && module == edited)
        return changes;

    if (!known || ConfigurationIdentifier(module) != ConfigurationIdentifier(edited)) {
        ConfigurationChange change;
        change.kind = ConfigurationChange::Kind::Identifier;
        change.name = QStringLiteral("Configuration identifier");
        change.from = known ? ConfigurationIdentifier(module) : QString();
        change.to = ConfigurationIdentifier(edited);
        if (change.from != change.to)
            changes << change;
    }

    // Hidden is judged by the predefined configuration the edited bytes name, not by the module's.
    // When they name none, predef is negative and no option is called hidden.
    const int predef = FindPredefCfg(info, ConfigurationIdentifier(edited));
    const QString visible = predef >= 0 ? info.Predefs.Items.at(predef).V : QString();
    // The bits whose changes some option's value text shows; the others are
    // listed as bytes. unknown: the options over each byte whose bits there
    // no value text shows.
    QByteArray covered(edited.size(), '\0');
    QList<QStringList> unknown(edited.size());
    for (qsizetype n = 0; n < OptionCount(info); ++n) {
        const CfgOption &option = info.Options.Items.at(n);
        const OptionType type = TypeOf(option);
        // The bit loop indexes covered and unknown without bounds checks of its own, so it relies
        // on this test.
        if (OptionFits(edited, option)) {
            // An INT's text shows its first 32 bits only.
            const qint64 shown = type == OptionType::Int       ? std::min<qint64>(option.L, 32)
                                 : type == OptionType::Unknown ? 0
                                                               : option.L;
            for (qint64 bit = option.S; bit < qint64(option.S) + option.L; ++bit) {
                // Bit 13 is bit 5 of byte 1: 13 >> 3 is 1 and 13 & 7 is 5. For an INT with S 8 and
                // L 40, bits 8 to 39 count as covered and bits 40 to 47 put its name on byte 5.
                if (bit - option.S < shown)
                    covered[bit >> 3] = char(uchar(covered[bit >> 3]) | (1u << (bit & 7)));
                else if (!unknown[bit >> 3].contains(option.N))
                    unknown[bit >> 3] << option.N;
            }
        }
        ConfigurationChange change;
        change.optionIndex = int(n);
        change.name = option.N;
        change.hidden = predef >= 0 && !TestBit(visible, qint32(n), 1);
        if (type == OptionType::Unknown)
            continue;
        const QString toValue = ReadOptionValue(edited, option, change.to);
        change.toDecimal = DecimalOf(option, toValue, change.to);
        if (known) {
            const QString fromValue = ReadOptionValue(module, option, change.from);
            // Equal value texts end the matter for this option. A change past the first 32 bits of
            // an INT also lands here and is left to the byte runs below.
            if (fromValue == toValue)
                continue;
            change.fromDecimal = DecimalOf(option, fromValue, change.from);
            Distinguish(change, fromValue, toValue);
        }
        changes << change;
    }

    if (known) {
        // Runs of neighbouring bytes with changes no option shows. The
        // identifier's bytes have their own line.
        const auto shows = [&](qsizetype k) {
            // XOR leaves the changed bits and the mask drops the covered ones: 0F against 1F
            // differs in 10, which shows as a byte change unless an option covers that bit.
            const uchar differing = uchar(module[k]) ^ uchar(edited[k]);
            return k < 4 ? false : (differing & ~uchar(covered[k])) != 0;
        };
        for (qsizetype k = 4; k < edited.size(); ++k) {
            if (!shows(k))
                continue;
            qsizetype end = k + 1;
            while (end < edited.size() && shows(end))
                ++end;
            QStringList names;
            for (qsizetype j = k; j < end; ++j)
                for (const QString &n : unknown.at(j))
                    if (!names.contains(n))
                        names << n;
            ConfigurationChange change;
            change.kind = ConfigurationChange::Kind::Bytes;
            change.byteIndex = int(k);
            change.byteCount = int(end - k);
            change.name =
                (end - k == 1 ? QStringLiteral("byte %1").arg(k)
                              : QStringLiteral("bytes %1-%2").arg(k).arg(end - 1)) +
                (names.isEmpty() ? QStringLiteral(" (no option)")
                                 : QStringLiteral(" (%1)").arg(names.join(QStringLiteral(", "))));
            change.from = StrToHex(module.mid(k, end - k));
            change.to = StrToHex(edited.mid(k, end - k));
            changes << change;
            // The byte at end is past the configuration or already known not to show, so the
            // loop's own ++k may step over it.
            k = end;
        }
        if (changes.isEmpty()) {
            // Nothing above tells the two apart (an identifier written the
            // same): they still differ, so say where.
            ConfigurationChange change;
            change.kind = ConfigurationChange::Kind::Bytes;
            change.byteIndex = 0;
            change.byteCount = int(edited.size());
            change.name = QStringLiteral("bytes 0-%1").arg(edited.size() - 1);
            change.from = StrToHex(module);
            change.to = StrToHex(edited);
            changes << change;
        }
    }
    return changes;
}

QString ChangeListText(const QList<ConfigurationChange> &changes)
{
    QStringList lines{QStringLiteral("These changes will be written to the module:"), QString()};
    for (const ConfigurationChange &change : changes)
        lines << change.text();
    return lines.join(QLatin1Char('\n'));
}

QString ModuleValueToolTip(const QString &display)
{
    return QStringLiteral("The module holds: ") + display;
}

void MarkChangedOptions(OptionTree &tree, const DeviceInfo &info, const QByteArray &module,
                        const QByteArray &edited)
{
    const int predef = FindPredefCfg(info, ConfigurationIdentifier(edited));
    if (predef < 0)
        return;
    const OptionTree::Node root =
        tree.find(QStringLiteral("CONFIGURATION") + LongToHex(double(predef)));
    const bool known = !module.isEmpty() && module.size() == edited.size();
    // Only the direct children of the configuration's node are visited; those whose key is not an
    // option's are skipped and keep their look.
    for (OptionTree::Node node = tree.firstChild(root); node != OptionTree::NoNode;
         node = tree.nextSibling(node)) {
        const int index = OptionIndexOfKey(tree.key(node), OptionCount(info));
        if (index < 0)
            continue;
        const CfgOption &option = info.Options.Items.at(index);
        QString display;
        const QString value = ReadOptionValue(edited, option, display);
        QString moduleDisplay;
        const QString moduleValue =
            known ? ReadOptionValue(module, option, moduleDisplay) : QString();
        // Without a known module configuration moduleValue is empty, so known has to be tested
        // too, or options with a value would be marked as changed.
        const bool differs = known && moduleValue != value;
        tree.setItalic(node, differs);
        // An INT that shows its number gets it in decimal too; a marked
        // option says what the module holds. The tooltip's lines are split
        // at LF, so the texts' own are written out.
        QStringList lines;
        const QString decimal = WithDecimal(option, value, display);
        if (decimal != display)
            lines << decimal;
        if (differs)
            lines << ModuleValueToolTip(
                VisibleText(WithDecimal(option, moduleValue, moduleDisplay)));
        // Set for unmarked options as well: an empty list joins to an empty text, which clears the
        // tooltip left by an earlier call.
        tree.setToolTip(node, lines.join(QLatin1Char('\n')));
    }
}

} // namespace modcfg
