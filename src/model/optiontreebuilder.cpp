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

int UpperHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

bool IsEvenUpperHex(const QString &text)
{
    if (text.size() % 2 != 0)
        return false;
    for (const QChar c : text) {
        if (UpperHexDigit(c) < 0)
            return false;
    }
    return true;
}

// Whether a bit-field item is active for value: V equals HexAnd(value, M).
// Value texts and masks are even runs of upper-case digits nearly always;
// those are compared pair by pair in place (the bytes of the value without a
// partner in the mask count as 0, as in AndBytes). Anything else goes through
// HexAnd itself.
bool BitFieldMatches(const QString &value, const CfgOptionItem &item)
{
    if (!IsEvenUpperHex(value) || !IsEvenUpperHex(item.M))
        return item.V == HexAnd(value, item.M);
    if (item.V.size() != value.size())
        return false;
    const qsizetype pairs = value.size() / 2;
    const qsizetype maskPairs = item.M.size() / 2;
    for (qsizetype i = 0; i < pairs; ++i) {
        const int x = UpperHexDigit(value[2 * i]) << 4 | UpperHexDigit(value[2 * i + 1]);
        const qsizetype j = i - (pairs - maskPairs); // the mask's pair, right-aligned
        const int y =
            j >= 0 ? UpperHexDigit(item.M[2 * j]) << 4 | UpperHexDigit(item.M[2 * j + 1]) : 0;
        const int high = UpperHexDigit(item.V[2 * i]);
        const int low = UpperHexDigit(item.V[2 * i + 1]);
        if (high < 0 || low < 0 || (high << 4 | low) != (x & y))
            return false;
    }
    return true;
}

// LongToHex(k) for item indexes, made once per index and kept for the run.
class IndexTexts
{
public:
    const QString &operator()(qsizetype k)
    {
        while (m_texts.size() <= k)
            m_texts.append(LongToHex(double(m_texts.size())));
        return m_texts[k];
    }

private:
    QList<QString> m_texts;
};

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
    const QString id = ConfigurationIdentifier(configuration);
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
    IndexTexts itemIndex;
    QString valueKey; // reused for every value node's key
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
        QString text;
        text.reserve(option.N.size() + 1 + display.size());
        text.append(option.N).append(QLatin1Char(':')).append(display);
        tree.setText(o, text);
        tree.setTag(o, value);
        const bool locked = TestBit(predef.D, qint32(n), 1);
        tree.setForeColour(o, locked ? Colour::Red : Colour::Black);

        const OptionType type = TypeOf(option);
        const bool isList = IsListType(type);
        const bool isBitField = type == OptionType::BitField;
        if (isList || isBitField) {
            // The preset is read only when a value node is created, which a
            // refresh in place never does.
            bool presetRead = false;
            QString preset;
            const qsizetype itemCount = std::min<qsizetype>(option.ItemCount, option.Items.size());
            qsizetype valueKeyPrefix = 0; // length of o's key and "_VALUE" in valueKey
            OptionTree::Node w = tree.firstChild(o);
            for (qsizetype k = 0; k < itemCount; ++k) {
                const CfgOptionItem &item = option.Items[k];
                bool created = false;
                if (w == OptionTree::NoNode) {
                    if (valueKeyPrefix == 0) {
                        valueKey = tree.key(o) + ValueKey;
                        valueKeyPrefix = valueKey.size();
                    }
                    valueKey.truncate(valueKeyPrefix);
                    valueKey.append(itemIndex(k));
                    w = tree.addChild(o, valueKey, item.Name);
                    if (w != OptionTree::NoNode) {
                        created = true;
                        tree.setTag(w, item.V);
                        if (!presetRead) {
                            preset = ReadOptionValue(predef.Data, option);
                            presetRead = true;
                        }
                        const bool matches =
                            isList ? item.V == preset : BitFieldMatches(preset, item);
                        tree.setForeColour(w, ValueColour(locked, matches));
                    }
                }
                if (w != OptionTree::NoNode) {
                    // A node made just now has the item's V as its tag.
                    const bool active = isList ? (created ? item.V : tree.tag(w)) == value
                                               : BitFieldMatches(value, item);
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
