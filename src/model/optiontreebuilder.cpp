#include "optiontreebuilder.h"

#include "functions.h"
#include "optioncodec.h"

namespace modcfg {

namespace {

const QString ConfigurationKey = QStringLiteral("CONFIGURATION");
const QString OptionKey = QStringLiteral("OPTION");
const QString ValueKey = QStringLiteral("_VALUE");

using Colour = OptionTree::Colour;

Colour ValueColour(bool locked, bool matchesPreset)
{
    if (locked)
        return matchesPreset ? Colour::Red : Colour::Grey;
    return matchesPreset ? Colour::Blue : Colour::Black;
}

} // namespace

int FindPredefCfg(const DeviceInfo &info, const QString &id)
{
    const qsizetype count = std::min<qsizetype>(info.Predefs.Count, info.Predefs.Items.size());
    for (qsizetype c = 0; c < count; ++c) {
        if (info.Predefs.Items[c].I == id)
            return int(c);
    }
    return -1;
}

bool BuildOptionTree(const QByteArray &configuration, const DeviceInfo &info, OptionTree &tree)
{
    const QString id = LongToHex(BytesToLong(configuration.left(4)));
    const int c = FindPredefCfg(info, id);
    if (c == -1) {
        tree.clear();
        return false;
    }
    const PredefCfg predef = info.Predefs.Items[c];

    const QString rootKey = ConfigurationKey + LongToHex(c);
    OptionTree::Node root = tree.find(rootKey);
    if (root == OptionTree::NoNode) {
        tree.clear();
        root = tree.addRoot(rootKey, predef.N);
        tree.setTag(root, LongToHex(c));
        tree.setExpanded(root, true);
    }

    const qsizetype optionCount =
        std::min<qsizetype>(info.Options.Count, info.Options.Items.size());
    OptionTree::Node o = tree.firstChild(root);
    for (qsizetype n = 0; n < optionCount; ++n) {
        const CfgOption &option = info.Options.Items[n];
        if (!TestBit(predef.V, qint32(n), 1))
            continue;
        if (o == OptionTree::NoNode)
            o = tree.addChild(root, OptionKey + LongToHex(double(n)));
        // A node the tree refused (a duplicate key) is skipped: the option's
        // value nodes then have no parent to go under.
        if (o == OptionTree::NoNode)
            continue;

        QString display;
        const QString value = ReadOptionValue(configuration, option, display);
        tree.setText(o, option.N + QLatin1Char(':') + display);
        tree.setTag(o, value);
        const bool locked = TestBit(predef.D, qint32(n), 1);
        tree.setForeColour(o, locked ? Colour::Red : Colour::Black);

        const bool isList = option.T == QLatin1String("INT") || option.T == QLatin1String("BIN") ||
                            option.T == QLatin1String("STR");
        const bool isBitField = option.T == QLatin1String("BITFIELD");
        if (isList || isBitField) {
            // The preset is read only when a value node is created, which a
            // refresh in place never does.
            bool presetRead = false;
            QString preset;
            const QString optionKey = tree.key(o);
            const qsizetype itemCount = std::min<qsizetype>(option.ItemCount, option.Items.size());
            OptionTree::Node w = tree.firstChild(o);
            for (qsizetype k = 0; k < itemCount; ++k) {
                const CfgOptionItem &item = option.Items[k];
                if (w == OptionTree::NoNode) {
                    w = tree.addChild(o, optionKey + ValueKey + LongToHex(double(k)), item.Name);
                    if (w != OptionTree::NoNode) {
                        tree.setTag(w, item.V);
                        if (!presetRead) {
                            preset = ReadOptionValue(predef.Data, option);
                            presetRead = true;
                        }
                        const bool matches =
                            isList ? item.V == preset : item.V == HexAnd(preset, item.M);
                        tree.setForeColour(w, ValueColour(locked, matches));
                    }
                }
                if (w != OptionTree::NoNode) {
                    const bool active =
                        isList ? tree.tag(w) == value : item.V == HexAnd(value, item.M);
                    tree.setChecked(w, active);
                    tree.setBold(w, active);
                }
                w = tree.nextSibling(w);
            }
        }
        o = tree.nextSibling(o);
    }
    return true;
}

} // namespace modcfg
