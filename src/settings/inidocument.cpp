#include "inidocument.h"

#include <QStringDecoder>

namespace modcfg {

namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

// Trimming on reading and the quoting decision in storedForm both rest on this test. If they
// disagreed about what a blank is, a value could lose its ends on the way back.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString trimBlanks(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// The size test keeps a lone quote character from counting as both ends of a pair. Both ends must
// be the same kind of quote.
bool isQuoted(const QString &value)
{
    return value.size() >= 2 && isQuote(value.front()) && value.back() == value.front();
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The name of a section header line ("[name]"), or nothing for other lines.
std::optional<QString> sectionName(const QString &line)
{
    const QString trimmed = trimBlanks(line);
    if (!trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    // Text after the first ']' is ignored, and a header without one takes the rest of the line as
    // its name: "[ Main ] x" and "[Main" both give "Main".
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    return trimBlanks(close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1));
}

bool isComment(const QString &line)
{
    return trimBlanks(line).startsWith(QLatin1Char(';'));
}

// The key of a key=value line, or nothing for other lines.
std::optional<QString> keyName(const QString &line)
{
    // Comments and headers may contain '=' too; without this test ";a=1" or "[a=b]" would pass for
    // a key line.
    if (isComment(line) || sectionName(line))
        return std::nullopt;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    return trimBlanks(line.left(eq));
}

QString valueOf(const QString &line)
{
    // Only the first '=' separates, so "a=b=c" has the value "b=c". One pair of quotes is taken
    // off after trimming, which keeps blanks inside the quotes, and the length limit applies to
    // what is left.
    QString value = trimBlanks(line.mid(line.indexOf(QLatin1Char('=')) + 1));
    if (isQuoted(value))
        value = value.mid(1, value.size() - 2);
    return value.left(IniDocument::MaxValueLength);
}

// UTF-8 where the line is valid UTF-8, one byte per character otherwise
// (latin1 set).
QString decodeLine(QByteArrayView bytes, bool &latin1)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    latin1 = utf8.hasError();
    if (latin1)
        return QString::fromLatin1(bytes);
    return text;
}

// The line ends, shared by every line that has them.
const QByteArray kLf = QByteArrayLiteral("\n");
const QByteArray kCrLf = QByteArrayLiteral("\r\n");
const QByteArray kCr = QByteArrayLiteral("\r");

// A value is one line: every line break in it (CR LF, CR or LF) becomes one
// blank, so a value taken from a module answer cannot add keys or sections.
QString oneLine(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\r')) {
            out += QLatin1Char(' ');
            if (i + 1 < value.size() && value[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1Char(' ');
        } else {
            out += c;
        }
    }
    return out;
}

// The text after '=' that reads back as value.
QString storedForm(const QString &value)
{
    // The value must not be empty, since front() and back() need a character; setValue treats
    // empty values as deletions before it gets here.
    const QString line = oneLine(value);
    const bool blankAtEnds = isBlank(line.front()) || isBlank(line.back());
    // valueOf strips one pair of quotes, so a value already in quotes gets a second pair: "a" is
    // stored as ""a"" and reads back with its own quotes.
    if (blankAtEnds || isQuoted(line))
        return QLatin1Char('"') + line + QLatin1Char('"');
    return line;
}

bool hasLineBreak(const QString &name)
{
    return name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n'));
}

// Names that the file could not hold as one header or one key line.
bool isStorableSection(const QString &section)
{
    return !section.isEmpty() && !hasLineBreak(section) && !section.contains(QLatin1Char(']'));
}

// A key with '=' would be cut short on reading, and one starting with '[' or ';' would turn its
// line into a header or a comment.
bool isStorableKey(const QString &key)
{
    return !key.isEmpty() && !hasLineBreak(key) && !key.contains(QLatin1Char('=')) &&
           !key.startsWith(QLatin1Char('[')) && !key.startsWith(QLatin1Char(';'));
}

} // namespace

IniDocument IniDocument::fromBytes(const QByteArray &data)
{
    IniDocument document;
    qsizetype start = 0;
    if (data.startsWith(kByteOrderMark)) {
        document.m_byteOrderMark = true;
        start = kByteOrderMark.size();
    }
    const qsizetype size = data.size();
    while (start < size) {
        qsizetype at = start;
        while (at < size && data[at] != '\n' && data[at] != '\r')
            ++at;
        const QByteArrayView bytes(data.constData() + start, at - start);
        QByteArray end;
        if (at < size) {
            const bool crlf = data[at] == '\r' && at + 1 < size && data[at + 1] == '\n';
            end = crlf ? kCrLf : data[at] == '\r' ? kCr : kLf;
        }
        bool latin1 = false;
        QString text = decodeLine(bytes, latin1);
        document.m_lines.push_back({std::move(text), end, latin1});
        start = at + end.size();
    }
    return document;
}

QByteArray IniDocument::toBytes() const
{
    QByteArray data;
    if (m_byteOrderMark)
        data += kByteOrderMark;
    for (const Line &line : m_lines) {
        data += line.latin1 ? line.text.toLatin1() : line.text.toUtf8();
        data += line.end;
    }
    return data;
}

// Returns a range for each section of that name, in file order, from its header up to but not
// including the next header of any name. With "[A]" at 0, "[B]" at 3 and "[a]" at 5 in 8 lines,
// "A" gives 0 to 3 and 5 to 8.
std::vector<IniDocument::Range> IniDocument::findSections(const QString &section) const
{
    std::vector<Range> found;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const auto name = sectionName(m_lines[i].text);
        if (!name)
            continue;
        // An end equal to the line count marks a range still open; the next header closes it,
        // whatever its name.
        if (!found.empty() && found.back().end == m_lines.size())
            found.back().end = i;
        if (sameName(*name, section))
            found.push_back({i, m_lines.size()});
    }
    return found;
}

// The line end new lines get: the file's own, so a file written on another
// system keeps its style.
QByteArray IniDocument::lineEnd() const
{
    for (const Line &line : m_lines) {
        if (!line.end.isEmpty())
            return line.end;
    }
    return QByteArrayLiteral("\n");
}

const QHash<QString, IniDocument::Range> &IniDocument::firstSections() const
{
    if (!m_firstSections) {
        QHash<QString, Range> first;
        std::optional<QString> open; // the folded name of the section being read, when first
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            const auto name = sectionName(m_lines[i].text);
            if (!name)
                continue;
            if (open)
                first[*open].end = i;
            const QString folded = name->toCaseFolded();
            open.reset();
            if (!first.contains(folded)) {
                first.insert(folded, Range{i, m_lines.size()});
                open = folded;
            }
        }
        m_firstSections = std::move(first);
    }
    return *m_firstSections;
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    const QString wantedKey = trimBlanks(key);
    if (wantedKey.isEmpty())
        return std::nullopt;
    const auto &sections = firstSections();
    const auto found = sections.constFind(trimBlanks(section).toCaseFolded());
    if (found == sections.cend())
        return std::nullopt;
    const Range &range = *found;
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        const auto name = keyName(m_lines[i].text);
        if (name && sameName(*name, wantedKey))
            return valueOf(m_lines[i].text);
    }
    return std::nullopt;
}

bool IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString sectionText = trimBlanks(section);
    const QString keyText = trimBlanks(key);
    const bool deleteSection = keyText.isEmpty() && value.isEmpty();
    const bool deleteKey = !keyText.isEmpty() && value.isEmpty();
    if (!isStorableSection(sectionText))
        return false;
    if (!deleteSection && !isStorableKey(keyText))
        return false;

    m_firstSections.reset();
    const auto sections = findSections(sectionText);
    if (deleteSection) {
        // From the last one backwards, so the earlier ranges stay valid.
        for (auto it = sections.rbegin(); it != sections.rend(); ++it)
            m_lines.erase(m_lines.begin() + it->header, m_lines.begin() + it->end);
        return true;
    }
    if (deleteKey) {
        for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
            for (std::size_t i = it->end; i-- > it->header + 1;) {
                const auto name = keyName(m_lines[i].text);
                if (name && sameName(*name, keyText))
                    m_lines.erase(m_lines.begin() + i);
            }
        }
        return true;
    }

    const QString stored = storedForm(value);
    if (!sections.empty()) {
        const Range &range = sections.front();
        for (std::size_t i = range.header + 1; i < range.end; ++i) {
            Line &line = m_lines[i];
            const auto name = keyName(line.text);
            if (name && sameName(*name, keyText)) {
                // Keep the key as it was spelt, replace what follows '='.
                const QString text =
                    line.text.left(line.text.indexOf(QLatin1Char('=')) + 1) + stored;
                if (text != line.text) {
                    line.text = text;
                    line.latin1 = false;
                }
                return true;
            }
        }
        // After the section's last line that is not blank, so blank lines
        // before the next section stay where they are.
        std::size_t at = range.header + 1;
        for (std::size_t i = range.end; i-- > range.header + 1;) {
            if (!trimBlanks(m_lines[i].text).isEmpty()) {
                at = i + 1;
                break;
            }
        }
        const QByteArray end = lineEnd();
        if (m_lines[at - 1].end.isEmpty())
            m_lines[at - 1].end = end;
        m_lines.insert(m_lines.begin() + at, Line{keyText + QLatin1Char('=') + stored, end, {}});
        return true;
    }
    const QByteArray end = lineEnd();
    if (!m_lines.empty() && m_lines.back().end.isEmpty())
        m_lines.back().end = end;
    m_lines.push_back({QLatin1Char('[') + sectionText + QLatin1Char(']'), end, {}});
    m_lines.push_back({keyText + QLatin1Char('=') + stored, end, {}});
    return true;
}

// Names come in file order as spelt in the headers, with repeated sections listed each time.
QStringList IniDocument::sectionNames() const
{
    QStringList names;
    for (const Line &line : m_lines) {
        if (const auto name = sectionName(line.text))
            names.append(*name);
    }
    return names;
}

} // namespace modcfg
