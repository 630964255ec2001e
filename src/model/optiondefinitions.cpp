#include "optiondefinitions.h"

#include "functions.h"
#include "optioncodec.h"

#include <QHash>
#include <QList>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <optional>

namespace modcfg {

namespace {

// Internal entities and attribute defaults of the document type stand for
// text the document does not hold itself. Each of the two may add at most
// this many characters to a document in all: a document with a few entities
// loads, while nested ("billion laughs") and repeated ("quadratic blow-up")
// expansions fail at once.
constexpr qint64 ExpansionBudget = 64 * 1024;

// Upper bound for the characters of generated default masks, as a multiple of
// the document's own size: each distinct option width needs its own mask, and
// an option declaration of a few bytes could otherwise ask for megabytes.
constexpr qint64 MaskBudgetPerDocumentChar = 4;
constexpr qint64 MaskBudgetBase = 1 << 20;

const QString NoInfo = QStringLiteral("No info about configuration");
const QString Unnamed = QStringLiteral("Unnamed configuration ");

bool IsUpperHex(QStringView text)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return !text.isEmpty();
}

bool IsNameStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == ':' || u >= 0x80;
}

bool IsNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return IsNameStart(c) || (u >= '0' && u <= '9') || u == '-' || u == '.';
}

// The number of places in text that may be a reference to a declared
// entity: "&name;" and "%name;", the five predefined entities and character
// references left out (they stand for one character). References inside
// comments or entity values are counted too; counting too many only makes
// each reference's share smaller.
qint64 CountEntityReferences(const QString &text)
{
    static const QLatin1String predefined[] = {QLatin1String("amp"), QLatin1String("lt"),
                                               QLatin1String("gt"), QLatin1String("quot"),
                                               QLatin1String("apos")};
    qint64 count = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if ((c != QLatin1Char('&') && c != QLatin1Char('%')) || i + 1 >= n ||
            !IsNameStart(text[i + 1]))
            continue;
        qsizetype end = i + 1;
        while (end < n && IsNameChar(text[end]))
            ++end;
        if (end >= n || text[end] != QLatin1Char(';'))
            continue;
        const QStringView name = QStringView(text).mid(i + 1, end - i - 1);
        if (c == QLatin1Char('&') && std::any_of(std::begin(predefined), std::end(predefined),
                                                 [name](QLatin1String p) { return name == p; }))
            continue;
        ++count;
        i = end;
    }
    return count;
}

// Walks text from from up to the end of a markup, handing visit every
// character that stands outside quotes (a quoted '>' belongs to a value);
// visit returns false where the walk ends. Returns where it ended: that
// character, or the end of text.
template<typename Visit>
qsizetype WalkUnquoted(const QString &text, qsizetype from, Visit visit)
{
    QChar quote;
    qsizetype j = from;
    for (; j < text.size(); ++j) {
        const QChar c = text[j];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (!visit(c)) {
            break;
        }
    }
    return j;
}

// Where the first start tag with more than MaxAttributesPerElement
// attributes begins, or -1. The reader compares each attribute of an element
// with every earlier one, so such a tag is refused before the reader sees
// it; this pass is linear. Comments, CDATA sections, processing instructions
// and declarations are skipped; in a start tag each '=' outside a quoted
// value is one attribute.
qsizetype ElementWithTooManyAttributes(const QString &text)
{
    const qsizetype n = text.size();
    const auto skipTo = [&](qsizetype from, QLatin1String end) {
        const qsizetype at = text.indexOf(end, from);
        return at < 0 ? n : at + end.size();
    };
    qsizetype i = 0;
    while ((i = text.indexOf(QLatin1Char('<'), i)) >= 0) {
        const QStringView rest = QStringView(text).mid(i);
        if (rest.startsWith(QLatin1String("<!--"))) {
            i = skipTo(i + 4, QLatin1String("-->"));
        } else if (rest.startsWith(QLatin1String("<![CDATA["))) {
            i = skipTo(i + 9, QLatin1String("]]>"));
        } else if (rest.startsWith(QLatin1String("<?"))) {
            i = skipTo(i + 2, QLatin1String("?>"));
        } else if (rest.startsWith(QLatin1String("<!"))) {
            // A declaration, the document type with its internal subset
            // included: up to the '>' outside quotes and brackets.
            int depth = 0;
            const qsizetype end = WalkUnquoted(text, i + 2, [&](QChar c) {
                if (c == QLatin1Char('['))
                    ++depth;
                else if (c == QLatin1Char(']'))
                    --depth;
                else if (c == QLatin1Char('>') && depth <= 0)
                    return false;
                return true;
            });
            i = end + 1;
        } else {
            qsizetype attributes = 0;
            const qsizetype end = WalkUnquoted(text, i + 1, [&](QChar c) {
                if (c == QLatin1Char('='))
                    return ++attributes <= MaxAttributesPerElement;
                return c != QLatin1Char('>');
            });
            if (attributes > MaxAttributesPerElement)
                return i;
            i = end + 1;
        }
        if (i >= n)
            break;
    }
    return -1;
}

QString TooManyAttributes(const QString &text, qsizetype at)
{
    qsizetype end = at + 1;
    while (end < text.size() && IsNameChar(text[end]))
        ++end;
    const qsizetype lineStart = text.lastIndexOf(QLatin1Char('\n'), at) + 1;
    return QStringLiteral("The element %1 has more than %2 attributes (line %3, column %4)")
        .arg(QStringView(text).mid(at + 1, end - at - 1))
        .arg(MaxAttributesPerElement)
        .arg(QStringView(text).left(at).count(QLatin1Char('\n')) + 1)
        .arg(at - lineStart + 1);
}

// XML white space (blank, tab, CR, LF) around a label is the document's
// layout, not part of the label. Every other character is kept, also those
// that Unicode counts as space (a no-break space, NEL U+0085).
QString TrimXmlWhiteSpace(const QString &text)
{
    const auto isXmlSpace = [](QChar c) {
        const char16_t u = c.unicode();
        return u == ' ' || u == '\t' || u == '\r' || u == '\n';
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isXmlSpace(text[begin]))
        ++begin;
    while (end > begin && isXmlSpace(text[end - 1]))
        --end;
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

// Cleaned hex of an attribute. Texts that are clean already (the usual case)
// come back as they are, which is what CleanHex gives for them.
QString Clean(QStringView text)
{
    if (IsUpperHex(text))
        return text.toString();
    return CleanHex(text.toString());
}

// A 32-bit field from the module written as hex text, kept as the signed
// 32-bit value the module meant: FFFFFFFF reads as -1, 80000000 as -2^31.
// Up to 8 plain digits are read directly; anything else goes through
// HexToLong (blanks, "0X", longer texts), with the same result.
qint32 HexNumber(QStringView text)
{
    if (text.size() <= 8 && IsUpperHex(text))
        return static_cast<qint32>(text.toUInt(nullptr, 16));
    const double value = HexToLong(text.toString());
    if (!std::isfinite(value) || value < 0 || value >= 4294967296.0)
        return 0;
    return static_cast<qint32>(static_cast<quint32>(value));
}

// The last 8 characters of "00000000" followed by hex.
QString Last8(const QString &hex)
{
    if (hex.size() == 8)
        return hex;
    if (hex.size() > 8)
        return hex.right(8);
    return QString(8 - hex.size(), QLatin1Char('0')) + hex;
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

// Options repeat a few short texts over and over: types, units, item values,
// masks and labels such as "On" and "Off". The last few distinct ones are
// kept, and a text equal to one of them shares its data, so a large module
// holds each such text about once (and the tree, which shares the texts too,
// reads them from few places).
class RecentTexts
{
public:
    QString operator()(QString text)
    {
        if (text.size() > MaxLength)
            return text;
        for (const QString &recent : m_recent) {
            if (recent.size() == text.size() && recent == text)
                return recent;
        }
        m_recent[m_next] = text;
        m_next = (m_next + 1) % Size;
        return text;
    }

private:
    static constexpr int Size = 32;
    static constexpr qsizetype MaxLength = 24;
    std::array<QString, Size> m_recent;
    int m_next = 0;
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
    CfgOptionList &options = info.Options;
    PredefCfgList &predefs = info.Predefs;

    if (const qsizetype at = ElementWithTooManyAttributes(info.InfoFile); at >= 0) {
        if (parserReason)
            *parserReason = TooManyAttributes(info.InfoFile, at);
        return false;
    }

    // The document is read from its text only: the reader has no entity
    // resolver, so an external entity is never fetched, only reported (and
    // then skipped).
    QXmlStreamReader reader(info.InfoFile);
    reader.setNamespaceProcessing(false);
    // The reader limits what a single reference adds beyond its own text
    // (nested references included); each reference gets an equal share of
    // the budget, so that all of them together stay within it.
    const qint64 references = std::max<qint64>(CountEntityReferences(info.InfoFile), 1);
    reader.setEntityExpansionLimit(int(std::max<qint64>(ExpansionBudget / references, 1)));
    // A default of the document type is copied into every element without
    // the attribute: what those copies add is counted against the budget.
    qint64 defaultsBudget = ExpansionBudget;

    // Every predefined configuration must carry Length bytes as hex text
    // inside this document, so a longer configuration can never be accepted;
    // options are checked against the smaller of the two so that no default
    // mask grows past the document.
    qint64 usableLength = 0;
    DefaultMasks defaults(MaskBudgetBase + MaskBudgetPerDocumentChar * info.InfoFile.size());
    // One set of recent texts per kind of field, so that one kind cannot push
    // another out.
    RecentTexts sharedOption, sharedValue, sharedMask, sharedName;

    // One pass over the document. Options are read as their elements come;
    // the C elements are kept as they are until the end, because they are
    // read only after all options (and not at all for a short
    // configuration), wherever PDF stands. A stop condition ends the reading
    // of records, but the rest of the document is still checked: a document
    // that is not well-formed leaves no records at all.
    enum class In { Other, Opts, O, L, Pdf, C };
    QList<In> stack; // what each open element is, the root first
    bool rootIsCfg = false;
    bool seenOpts = false;
    bool seenPdf = false;
    bool stopped = false;
    CfgOption *option = nullptr;
    bool optionIsInt = false;
    bool optionFits = false;
    QString text; // character data of the open L or C
    struct Predef
    {
        QXmlStreamAttributes attributes;
        QString text;
    };
    QList<Predef> pending;
    QXmlStreamAttributes itemAttributes;

    const auto attr = [](const QXmlStreamAttributes &attributes, const char *name) {
        return attributes.value(QLatin1String(name));
    };

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // Defaults of the document type count as well.
            if (reader.attributes().size() > MaxAttributesPerElement) {
                reader.raiseError(QStringLiteral("The element %1 has more than %2 attributes")
                                      .arg(reader.name())
                                      .arg(MaxAttributesPerElement));
                break;
            }
            for (const QXmlStreamAttribute &a : reader.attributes()) {
                if (a.isDefault())
                    defaultsBudget -= a.value().size();
            }
            if (defaultsBudget < 0) {
                reader.raiseError(QStringLiteral("Attribute defaults expand to more characters "
                                                 "than the entity expansion limit."));
                break;
            }
            const QStringView name = reader.name();
            const In parent = stack.isEmpty() ? In::Other : stack.last();
            In kind = In::Other;
            if (stack.isEmpty()) {
                // Paths are absolute: "/CFG/OPTS" needs the root to be CFG.
                rootIsCfg = name == QLatin1String("CFG");
            } else if (stack.size() == 1 && rootIsCfg) {
                if (name == QLatin1String("OPTS") && !seenOpts) {
                    seenOpts = true;
                    kind = In::Opts;
                    options.Length = HexNumber(attr(reader.attributes(), "L"));
                    usableLength = std::min<qint64>(options.Length, info.InfoFile.size() / 2);
                } else if (name == QLatin1String("PDF") && !seenPdf) {
                    seenPdf = true;
                    kind = In::Pdf;
                }
            } else if (parent == In::Opts && name == QLatin1String("O")) {
                kind = In::O;
                if (!stopped) {
                    const QXmlStreamAttributes a = reader.attributes();
                    options.Items.append(CfgOption{});
                    option = &options.Items.last();
                    option->N = attr(a, "N").toString();
                    option->S = HexNumber(attr(a, "S"));
                    option->L = HexNumber(attr(a, "L"));
                    option->m = attr(a, "m").toString();
                    option->M = attr(a, "M").toString();
                    option->T = sharedOption(attr(a, "T").toString());
                    option->U = sharedOption(attr(a, "U").toString());
                    optionIsInt = TypeOf(*option) == OptionType::Int;
                    if (optionIsInt) {
                        if (option->m.isEmpty())
                            option->m = QStringLiteral("0");
                        option->m = sharedOption(Last8(option->m));
                        if (option->M.isEmpty()) {
                            // 2^L - 1; INT values have at most 32 bits, so
                            // longer fields get the 32-bit maximum and an L of
                            // 0 or below gives 0.
                            const int bits = std::clamp<qint32>(option->L, 0, 32);
                            option->M = LongToHex(std::ldexp(1.0, bits) - 1.0);
                        }
                        option->M = sharedOption(Last8(option->M));
                    }
                    // An option that does not fit the configuration shows
                    // "Wrong Value" and never has a value to mask, so its
                    // items get no default mask.
                    optionFits = Fits(option->S, option->L, usableLength);
                }
            } else if (parent == In::O && name == QLatin1String("L")) {
                kind = In::L;
                text.clear();
                if (!stopped)
                    itemAttributes = reader.attributes();
            } else if (parent == In::Pdf && name == QLatin1String("C")) {
                kind = In::C;
                text.clear();
                if (!stopped)
                    pending.append(Predef{reader.attributes(), {}});
            }
            stack.append(kind);
            break;
        }
        case QXmlStreamReader::EndElement: {
            if (stack.isEmpty())
                break;
            const In kind = stack.takeLast();
            if (stopped)
                break;
            if (kind == In::O) {
                ++options.Count;
                option = nullptr;
            } else if (kind == In::L && option) {
                option->Items.append(CfgOptionItem{});
                CfgOptionItem &item = option->Items.last();
                const QXmlStreamAttributes &a = itemAttributes;
                item.V = Clean(attr(a, "V"));
                if (item.V.isEmpty()) {
                    // The option being read stays uncounted.
                    stopped = true;
                    break;
                }
                item.M = sharedMask(Clean(attr(a, "M")));
                if (item.M.isEmpty() && optionFits) {
                    const auto mask = defaults.mask(option->L);
                    if (!mask) {
                        stopped = true;
                        break;
                    }
                    item.M = *mask;
                }
                item.SM = sharedMask(Clean(attr(a, "SM")));
                if (item.SM.isEmpty())
                    item.SM = item.M;
                item.SV = sharedMask(Clean(attr(a, "SV")));
                if (item.SV.isEmpty())
                    item.SV = sharedMask(item.V);
                item.RM = sharedMask(Clean(attr(a, "RM")));
                if (item.RM.isEmpty())
                    item.RM = item.M;
                item.RV = sharedMask(Clean(attr(a, "RV")));
                if (item.RV.isEmpty() && optionFits) {
                    // Unchecking clears the RM bits and ORs RV in: with the
                    // item off the field's bits are 0, and zeros as wide as
                    // the value text leave every other bit of the value as it
                    // was (a narrower RV would clear the value bytes it does
                    // not reach).
                    const auto zeros = defaults.zeros(option->L);
                    if (!zeros) {
                        stopped = true;
                        break;
                    }
                    item.RV = *zeros;
                }
                item.V = sharedValue(optionIsInt ? Last8(item.V) : item.V);
                item.Name = sharedName(TrimXmlWhiteSpace(text));
                ++option->ItemCount;
            } else if (kind == In::C) {
                pending.last().text = text;
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (!stack.isEmpty() && stack.size() > 1 && !stopped) {
                // Text anywhere inside an L or a C belongs to it.
                for (qsizetype i = stack.size() - 1; i >= 0; --i) {
                    if (stack[i] == In::L || stack[i] == In::C) {
                        text += reader.text();
                        break;
                    }
                    if (stack[i] != In::Other)
                        break;
                }
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        info.Options = CfgOptionList{};
        info.Predefs = PredefCfgList{};
        if (parserReason) {
            *parserReason = QStringLiteral("%1 (line %2, column %3)")
                                .arg(reader.errorString())
                                .arg(reader.lineNumber())
                                .arg(reader.columnNumber());
        }
        return false;
    }
    if (stopped || options.Length < 5)
        return false;

    for (const Predef &c : std::as_const(pending)) {
        const qint32 k = predefs.Count;
        predefs.Items.append(PredefCfg{});
        PredefCfg &predef = predefs.Items.last();
        predef.Data = HexToStr(CleanHex(c.text));
        if (predef.Data.size() != options.Length)
            return false;
        predef.I = Clean(attr(c.attributes, "I"));
        predef.D = Clean(attr(c.attributes, "D"));
        predef.V = Clean(attr(c.attributes, "V"));
        predef.E = Clean(attr(c.attributes, "E"));
        predef.H = c.attributes.hasAttribute(QLatin1String("H"))
                       ? attr(c.attributes, "H").toString()
                       : NoInfo;
        if (!predef.I.isEmpty())
            predef.I = Last8(predef.I);
        else
            predef.I = ConfigurationIdentifier(predef.Data);
        for (QString *mask : {&predef.D, &predef.V, &predef.E}) {
            if (mask->isEmpty() || options.Count == 0)
                *mask = QStringLiteral("0");
        }
        predef.N = attr(c.attributes, "N").toString();
        if (predef.N.isEmpty())
            predef.N = Unnamed + LongToHex(k);
        ++predefs.Count;
    }
    return predefs.Count > 0;
}

} // namespace modcfg
