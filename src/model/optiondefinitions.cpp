#include "optiondefinitions.h"

#include "functions.h"

#include <QHash>
#include <QList>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <optional>

namespace modcfg {

namespace {

// A module has no use for entities beyond the predefined ones. An entity that
// expands past this many characters makes the document not well-formed: this
// stops nested ("billion laughs") expansions at once, and a reference of a few
// characters can never stand for more than a few dozen.
constexpr int EntityExpansionLimit = 64;

// Upper bound for the characters of generated default masks, as a multiple of
// the document's own size: each distinct option width needs its own mask, and
// an option declaration of a few bytes could otherwise ask for megabytes.
constexpr qint64 MaskBudgetPerDocumentChar = 4;
constexpr qint64 MaskBudgetBase = 1 << 20;

const QString NoInfo = QStringLiteral("No info about configuration");
const QString Unnamed = QStringLiteral("Unnamed configuration ");

// A 32-bit field from the module written as hex text, kept as the signed
// 32-bit value the module meant: FFFFFFFF reads as -1, 80000000 as -2^31.
qint32 HexNumber(const QString &text)
{
    const double value = HexToLong(text);
    if (!std::isfinite(value) || value < 0 || value >= 4294967296.0)
        return 0;
    return static_cast<qint32>(static_cast<quint32>(value));
}

QString Last8(const QString &hex)
{
    return (QStringLiteral("00000000") + hex).right(8);
}

// An element as read from the document: its attributes and the text of all
// its descendants.
struct Element
{
    QXmlStreamAttributes attributes;
    QString text;

    QString attr(QLatin1String name) const { return attributes.value(name).toString(); }
    bool has(QLatin1String name) const { return attributes.hasAttribute(name); }
    QString cleanAttr(QLatin1String name) const { return CleanHex(attr(name)); }
};

// What the algorithm below needs of the document, collected in one pass: the
// first OPTS under the root CFG with its O children and their L children, and
// the C children of the first PDF under the root, each in document order.
// Nothing is interpreted before the whole document has been read, so a
// document that turns out not to be well-formed leaves no records behind.
struct Outline
{
    bool hasOpts = false;
    QXmlStreamAttributes opts;
    struct Option
    {
        QXmlStreamAttributes attributes;
        QList<Element> items;
    };
    QList<Option> options;
    QList<Element> predefs;
};

// Reads the whole document. False with the reader's reason when it is not
// well-formed.
bool ReadOutline(const QString &document, Outline &outline, QString &reason)
{
    // The document is read from its text only: the reader has no entity
    // resolver, so an external entity is never fetched, only reported (and
    // then skipped).
    QXmlStreamReader reader(document);
    reader.setNamespaceProcessing(false);
    reader.setEntityExpansionLimit(EntityExpansionLimit);

    enum class In { Other, Opts, O, L, Pdf, C };
    // What each open element is, innermost last; depth 1 is the root.
    QList<In> stack;
    bool rootIsCfg = false;
    bool seenPdf = false;
    QString *text = nullptr; // where character data goes (inside an L or a C)

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = reader.name();
            const In parent = stack.isEmpty() ? In::Other : stack.last();
            In kind = In::Other;
            if (stack.isEmpty()) {
                rootIsCfg = name == QLatin1String("CFG");
            } else if (stack.size() == 1 && rootIsCfg) {
                if (name == QLatin1String("OPTS") && !outline.hasOpts) {
                    outline.hasOpts = true;
                    outline.opts = reader.attributes();
                    kind = In::Opts;
                } else if (name == QLatin1String("PDF") && !seenPdf) {
                    seenPdf = true;
                    kind = In::Pdf;
                }
            } else if (parent == In::Opts && name == QLatin1String("O")) {
                outline.options.append(Outline::Option{reader.attributes(), {}});
                kind = In::O;
            } else if (parent == In::O && name == QLatin1String("L")) {
                outline.options.last().items.append(Element{reader.attributes(), {}});
                text = &outline.options.last().items.last().text;
                kind = In::L;
            } else if (parent == In::Pdf && name == QLatin1String("C")) {
                outline.predefs.append(Element{reader.attributes(), {}});
                text = &outline.predefs.last().text;
                kind = In::C;
            }
            stack.append(kind);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!stack.isEmpty()) {
                const In kind = stack.takeLast();
                if (kind == In::L || kind == In::C)
                    text = nullptr;
            }
            break;
        case QXmlStreamReader::Characters:
            if (text)
                text->append(reader.text());
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        reason = QStringLiteral("%1 (line %2, column %3)")
                     .arg(reader.errorString())
                     .arg(reader.lineNumber())
                     .arg(reader.columnNumber());
        return false;
    }
    return true;
}

// Default masks and default RVs, one text per option width, shared by every
// item that needs them (QString copies share their data).
class DefaultMasks
{
public:
    explicit DefaultMasks(qint64 budget)
        : m_budget(budget)
    {
    }

    // The hex text, byte 0 first, of ceil(bits / 8) value bytes whose low
    // `bits` bits are set: the option's bits as its value text holds them
    // (bits of the last value byte above the option's length are always 0).
    // Empty for a width of 0. nullopt when the budget is used up.
    std::optional<QString> mask(qint64 bits)
    {
        if (auto it = m_masks.constFind(bits); it != m_masks.cend())
            return *it;
        if (!spend(bits))
            return std::nullopt;
        const qint64 bytes = (bits + 7) / 8;
        QString text(2 * bytes, QLatin1Char('F'));
        if (const int rest = bits % 8; rest != 0) {
            const int last = (1 << rest) - 1;
            text[2 * bytes - 2] = QLatin1Char("0123456789ABCDEF"[last >> 4]);
            text[2 * bytes - 1] = QLatin1Char("0123456789ABCDEF"[last & 15]);
        }
        m_masks.insert(bits, text);
        return text;
    }

    // Zeros of the width of the option's value text.
    std::optional<QString> zeros(qint64 bits)
    {
        const qint64 bytes = (bits + 7) / 8;
        if (auto it = m_zeros.constFind(bytes); it != m_zeros.cend())
            return *it;
        if (!spend(bits))
            return std::nullopt;
        QString text(2 * bytes, QLatin1Char('0'));
        m_zeros.insert(bytes, text);
        return text;
    }

private:
    bool spend(qint64 bits)
    {
        const qint64 chars = 2 * ((bits + 7) / 8);
        if (chars > m_budget)
            return false;
        m_budget -= chars;
        return true;
    }

    qint64 m_budget;
    QHash<qint64, QString> m_masks;
    QHash<qint64, QString> m_zeros;
};

// Whether the option's bits S .. S + L - 1 lie inside a configuration of
// `length` bytes. S and L come from the module: negative values and sums past
// 32 bits simply do not fit.
bool Fits(qint64 s, qint64 l, qint64 length)
{
    return s >= 0 && l >= 0 && (s + l + 7) / 8 <= length;
}

} // namespace

bool ParseOptionDefinitions(DeviceInfo &info, QString *parserReason)
{
    if (parserReason)
        parserReason->clear();
    info.Options = CfgOptionList{};
    info.Predefs = PredefCfgList{};

    Outline outline;
    {
        QString reason;
        if (!ReadOutline(info.InfoFile, outline, reason)) {
            if (parserReason)
                *parserReason = reason;
            return false;
        }
    }

    CfgOptionList &options = info.Options;
    options.Length = HexNumber(outline.opts.value(QLatin1String("L")).toString());

    // Every predefined configuration must carry Length bytes as hex text
    // inside this document, so a longer configuration can never be accepted;
    // options are checked against the smaller of the two so that no default
    // mask grows past the document.
    const qint64 usableLength = std::min<qint64>(options.Length, info.InfoFile.size() / 2);
    DefaultMasks defaults(MaskBudgetBase + MaskBudgetPerDocumentChar * info.InfoFile.size());

    options.Items.reserve(outline.options.size());
    for (Outline::Option &o : outline.options) {
        const Element attributes{std::move(o.attributes), {}};
        options.Items.append(CfgOption{});
        CfgOption &option = options.Items.last();
        option.N = attributes.attr(QLatin1String("N"));
        option.S = HexNumber(attributes.attr(QLatin1String("S")));
        option.L = HexNumber(attributes.attr(QLatin1String("L")));
        option.m = attributes.attr(QLatin1String("m"));
        option.M = attributes.attr(QLatin1String("M"));
        option.T = attributes.attr(QLatin1String("T"));
        option.U = attributes.attr(QLatin1String("U"));
        const bool isInt = option.T == QLatin1String("INT");

        if (isInt) {
            if (option.m.isEmpty())
                option.m = QStringLiteral("0");
            option.m = Last8(option.m);
            if (option.M.isEmpty()) {
                // 2^L - 1; INT values have at most 32 bits, so longer fields
                // get the 32-bit maximum and L of 0 or below gives 0.
                const int bits = std::clamp<qint32>(option.L, 0, 32);
                option.M = LongToHex(std::ldexp(1.0, bits) - 1.0);
            }
            option.M = Last8(option.M);
        }

        // An option that does not fit the configuration shows "Wrong Value"
        // and never has a value to mask, so its items get no default mask.
        const bool fits = Fits(option.S, option.L, usableLength);

        option.Items.reserve(o.items.size());
        for (const Element &l : std::as_const(o.items)) {
            option.Items.append(CfgOptionItem{});
            CfgOptionItem &item = option.Items.last();
            item.V = l.cleanAttr(QLatin1String("V"));
            if (item.V.isEmpty())
                return false;
            item.M = l.cleanAttr(QLatin1String("M"));
            if (item.M.isEmpty() && fits) {
                const auto mask = defaults.mask(option.L);
                if (!mask)
                    return false;
                item.M = *mask;
            }
            item.SM = l.cleanAttr(QLatin1String("SM"));
            if (item.SM.isEmpty())
                item.SM = item.M;
            item.SV = l.cleanAttr(QLatin1String("SV"));
            if (item.SV.isEmpty())
                item.SV = item.V;
            item.RM = l.cleanAttr(QLatin1String("RM"));
            if (item.RM.isEmpty())
                item.RM = item.M;
            item.RV = l.cleanAttr(QLatin1String("RV"));
            if (item.RV.isEmpty() && fits) {
                // Unchecking clears the RM bits and ORs RV in: with the item
                // off the field's bits are 0, and zeros as wide as the value
                // text leave every other bit of the value as it was (a
                // narrower RV would clear the value bytes it does not reach).
                const auto zeros = defaults.zeros(option.L);
                if (!zeros)
                    return false;
                item.RV = *zeros;
            }
            if (isInt)
                item.V = Last8(item.V);
            // White space around the label is not part of it.
            item.Name = l.text.trimmed();
            ++option.ItemCount;
        }
        ++options.Count;
    }

    if (options.Length < 5)
        return false;

    PredefCfgList &predefs = info.Predefs;
    for (const Element &c : std::as_const(outline.predefs)) {
        const qint32 k = predefs.Count;
        predefs.Items.append(PredefCfg{});
        PredefCfg &predef = predefs.Items.last();
        predef.Data = HexToStr(CleanHex(c.text));
        if (predef.Data.size() != options.Length)
            return false;
        predef.I = c.cleanAttr(QLatin1String("I"));
        predef.D = c.cleanAttr(QLatin1String("D"));
        predef.V = c.cleanAttr(QLatin1String("V"));
        predef.E = c.cleanAttr(QLatin1String("E"));
        predef.H = c.has(QLatin1String("H")) ? c.attr(QLatin1String("H")) : NoInfo;
        if (!predef.I.isEmpty())
            predef.I = Last8(predef.I);
        else
            predef.I = LongToHex(BytesToLong(predef.Data.left(4)));
        for (QString *mask : {&predef.D, &predef.V, &predef.E}) {
            if (mask->isEmpty() || options.Count == 0)
                *mask = QStringLiteral("0");
        }
        predef.N = c.attr(QLatin1String("N"));
        if (predef.N.isEmpty())
            predef.N = Unnamed + LongToHex(k);
        ++predefs.Count;
    }
    return predefs.Count > 0;
}

} // namespace modcfg
