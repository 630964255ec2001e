#include "inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>
#include <vector>

#include <unistd.h>

namespace modcfg {

namespace {

// What the reader hands back when a key or section is missing; a stored
// value of this very text reads as missing too.
const QString kNothingFound = QStringLiteral("NothingFound");

// Room the reader has for one value.
constexpr qsizetype kMaxValueLength = 65535;

// One line of the file as it stands, with its own line end, so that every
// line this code does not touch is written back byte for byte.
struct Line
{
    QString text;
    QString end; // "\r\n", "\n" or empty for a last line without one
};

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
    if (isComment(line) || sectionName(line))
        return std::nullopt;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    return trimBlanks(line.left(eq));
}

QString valueOf(const QString &line)
{
    return trimBlanks(line.mid(line.indexOf(QLatin1Char('=')) + 1));
}

std::vector<Line> splitLines(const QString &content)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    while (start < content.size()) {
        const qsizetype nl = content.indexOf(QLatin1Char('\n'), start);
        if (nl < 0) {
            lines.push_back({content.mid(start), QString()});
            break;
        }
        const bool crlf = nl > start && content[nl - 1] == QLatin1Char('\r');
        const qsizetype textEnd = crlf ? nl - 1 : nl;
        lines.push_back({content.mid(start, textEnd - start),
                         crlf ? QStringLiteral("\r\n") : QStringLiteral("\n")});
        start = nl + 1;
    }
    return lines;
}

// The file's contents, or nothing when it is missing or cannot be read.
// The file is single-byte text: every byte stands for the character of the
// same code, so whatever is in it comes back out unchanged.
std::optional<std::vector<Line>> readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return splitLines(QString::fromLatin1(data));
}

// Where a section stands: its header line and the lines up to the next
// header.
struct SectionRange
{
    std::size_t header;
    std::size_t end; // one past its last line
};

std::vector<SectionRange> findSections(const std::vector<Line> &lines, const QString &section)
{
    std::vector<SectionRange> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines[i].text);
        if (!name)
            continue;
        if (!found.empty() && found.back().end == lines.size())
            found.back().end = i;
        if (sameName(*name, section))
            found.push_back({i, lines.size()});
    }
    return found;
}

// The line end new lines get: the file's own, so a file written on another
// system keeps its style.
QString lineEndOf(const std::vector<Line> &lines)
{
    for (const Line &line : lines) {
        if (!line.end.isEmpty())
            return line.end;
    }
    return QStringLiteral("\n");
}

bool writeLines(const QString &path, const std::vector<Line> &lines)
{
    QString content;
    for (const Line &line : lines)
        content += line.text + line.end;
    // Written to a temporary file beside the old one and renamed over it
    // only when complete: a full disk or a crash leaves the old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = content.toLatin1();
    if (file.write(data) != data.size())
        return false; // the unfinished temporary file is thrown away
    return file.commit();
}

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

bool hasLineBreak(const QString &name)
{
    return name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n'));
}

// Names that the file could not hold as one header or one key line.
bool isStorableSection(const QString &section)
{
    return !section.isEmpty() && !hasLineBreak(section) && !section.contains(QLatin1Char(']'));
}

bool isStorableKey(const QString &key)
{
    return !key.isEmpty() && !hasLineBreak(key) && !key.contains(QLatin1Char('=')) &&
           !key.startsWith(QLatin1Char('[')) && !key.startsWith(QLatin1Char(';'));
}

} // namespace

QString ReadIniString(const QString &section, const QString &key, const QString &defaultValue,
                      const QString &path)
{
    const auto lines = readLines(path);
    if (!lines)
        return defaultValue;
    const QString wantedSection = trimBlanks(section);
    const QString wantedKey = trimBlanks(key);
    if (wantedKey.isEmpty())
        return defaultValue;
    // The first section of that name and the first key of that name in it
    // decide, as with the profile reader.
    const auto sections = findSections(*lines, wantedSection);
    if (sections.empty())
        return defaultValue;
    const SectionRange &range = sections.front();
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        const auto name = keyName((*lines)[i].text);
        if (!name || !sameName(*name, wantedKey))
            continue;
        const QString value = valueOf((*lines)[i].text).left(kMaxValueLength);
        return value == kNothingFound ? defaultValue : value;
    }
    return defaultValue;
}

bool WriteIniString(const QString &section, const QString &key, const QString &value,
                    const QString &path)
{
    const QString sectionText = trimBlanks(section);
    const QString keyText = trimBlanks(key);
    const bool deleteSection = keyText.isEmpty() && value.isEmpty();
    const bool deleteKey = !keyText.isEmpty() && value.isEmpty();
    if (!isStorableSection(sectionText))
        return false;
    if (!deleteSection && !isStorableKey(keyText))
        return false;

    const bool exists = QFileInfo::exists(path);
    auto read = readLines(path);
    if (exists && !read)
        return false; // a file we cannot read we must not replace
    std::vector<Line> lines = read ? std::move(*read) : std::vector<Line>();
    const std::vector<Line> before = lines;

    auto sections = findSections(lines, sectionText);
    if (deleteSection) {
        // From the last one backwards, so the earlier ranges stay valid.
        for (auto it = sections.rbegin(); it != sections.rend(); ++it)
            lines.erase(lines.begin() + it->header, lines.begin() + it->end);
    } else if (deleteKey) {
        for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
            for (std::size_t i = it->end; i-- > it->header + 1;) {
                const auto name = keyName(lines[i].text);
                if (name && sameName(*name, keyText))
                    lines.erase(lines.begin() + i);
            }
        }
    } else {
        const QString stored = oneLine(value);
        bool done = false;
        if (!sections.empty()) {
            const SectionRange &range = sections.front();
            for (std::size_t i = range.header + 1; i < range.end && !done; ++i) {
                Line &line = lines[i];
                const auto name = keyName(line.text);
                if (name && sameName(*name, keyText)) {
                    // Keep the key as it was spelt, replace what follows '='.
                    line.text = line.text.left(line.text.indexOf(QLatin1Char('=')) + 1) + stored;
                    done = true;
                }
            }
            if (!done) {
                // After the section's last line that is not blank, so blank
                // lines before the next section stay where they are.
                std::size_t at = range.header + 1;
                for (std::size_t i = range.end; i-- > range.header + 1;) {
                    if (!trimBlanks(lines[i].text).isEmpty()) {
                        at = i + 1;
                        break;
                    }
                }
                const QString end = lineEndOf(lines);
                if (lines[at - 1].end.isEmpty())
                    lines[at - 1].end = end;
                lines.insert(lines.begin() + at, Line{keyText + QLatin1Char('=') + stored, end});
                done = true;
            }
        }
        if (!done) {
            const QString end = lineEndOf(lines);
            if (!lines.empty() && lines.back().end.isEmpty())
                lines.back().end = end;
            lines.push_back({QLatin1Char('[') + sectionText + QLatin1Char(']'), end});
            lines.push_back({keyText + QLatin1Char('=') + stored, end});
        }
    }

    if (!exists && lines.empty())
        return true; // nothing to delete, no file to create
    bool same = exists && lines.size() == before.size();
    for (std::size_t i = 0; same && i < lines.size(); ++i)
        same = lines[i].text == before[i].text && lines[i].end == before[i].end;
    if (same)
        return true;
    return writeLines(path, lines);
}

QString SettingsFilePath(const QString &programFolder)
{
    const QString beside = programFolder + QStringLiteral("/sniffer.ini");
    // The file is replaced as a whole (a new file renamed over it), so the
    // folder itself must take new files.
    if (!programFolder.isEmpty() &&
        ::access(QFile::encodeName(programFolder).constData(), W_OK) == 0)
        return beside;
    // An installed program's folder (/usr/bin) is not the user's to write.
    // The folder is shared by the window and the command line, so that both
    // keep one record list.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        return beside;
    const QString folder = config + QStringLiteral("/modcfg");
    if (!QDir().mkpath(folder))
        return beside;
    return folder + QStringLiteral("/sniffer.ini");
}

QString SettingsFilePath()
{
    QString folder;
    if (QCoreApplication::instance())
        folder = QCoreApplication::applicationDirPath();
    else
        folder = QFileInfo(QStringLiteral("/proc/self/exe"))
                     .canonicalFilePath()
                     .section(QLatin1Char('/'), 0, -2);
    if (folder.isEmpty())
        folder = QDir::currentPath();
    return SettingsFilePath(folder);
}

} // namespace modcfg
