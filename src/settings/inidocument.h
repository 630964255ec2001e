#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace modcfg {

// The contents of one INI file in memory, read and changed as the Windows
// profile functions do, so that a file means the same wherever it is used:
// section and key names compare without regard to case, the first section
// and the first key of a name decide, surrounding blanks and one pair of
// matching quotes around a value are dropped.
//
// Lines end with LF, CR LF or a lone CR. A UTF-8 byte-order mark at the
// start of the file is skipped on reading and kept on writing.
//
// Encoding: each line is read as UTF-8 when it is valid UTF-8, and as
// Latin-1 (one byte, one character) otherwise, so files of older versions,
// which wrote every character as one byte, read as before. Lines that a
// change does not touch are written back byte for byte; changed and new
// lines are written as UTF-8. Every character survives a write and a read:
// module bytes 0x80-0xFF (characters U+0080-U+00FF) and paths in any
// script alike. The one ambiguity is an old Latin-1 line whose bytes happen
// to form valid UTF-8 (a module name of the two bytes C3 A9 reads as one
// character U+00E9); texts of that kind are not met in practice.
class IniDocument
{
public:
    // Room the profile reader has for one value; longer values are cut.
    static constexpr qsizetype MaxValueLength = 65535;

    IniDocument() = default;
    // Any bytes make a document; nothing is rejected.
    static IniDocument fromBytes(const QByteArray &data);
    // The bytes of the file as it stands now.
    QByteArray toBytes() const;

    bool isEmpty() const { return m_lines.empty(); }

    // What the profile reader delivers for key in section: the value
    // without surrounding blanks and without one pair of matching single or
    // double quotes, at most MaxValueLength characters. Nothing when the
    // section or the key is missing (a key with an empty value gives the
    // empty text).
    std::optional<QString> value(const QString &section, const QString &key) const;

    // Stores key=value in the first section of that name, adding the section
    // at the end and the key after the section's last line as needed; a key
    // that exists keeps its spelling and place. An empty value deletes the
    // key from every section of that name; an empty key and value delete
    // every section of that name. Line breaks in value become blanks. A
    // value that would not read back as it is (surrounding blanks, or the
    // same quote at both ends) is stored within double quotes. Returns false,
    // and changes nothing, for names the file cannot hold as one line.
    [[nodiscard]] bool setValue(const QString &section, const QString &key, const QString &value);

    // The names of all sections in file order, without brackets and blanks.
    QStringList sectionNames() const;

private:
    struct Line
    {
        QString text;
        QByteArray end; // "\r\n", "\n", "\r" (shared, not copied) or empty (last line)
        // Read as Latin-1 and unchanged since: written back as Latin-1, so
        // byte for byte. Every other line is written as UTF-8, which gives a
        // line that was read as UTF-8 back byte for byte as well (no copy of
        // the bytes is kept: a file of a few megabytes is millions of lines).
        bool latin1 = false;
    };
    struct Range
    {
        std::size_t header;
        std::size_t end; // one past the section's last line
    };

    std::vector<Range> findSections(const QString &section) const;
    const QHash<QString, Range> &firstSections() const;
    QByteArray lineEnd() const;

    std::vector<Line> m_lines;
    bool m_byteOrderMark = false;
    // The first section of each name (case folded), made by the first lookup
    // after a change in one pass over the lines, so that looking up every
    // section of a file takes time in proportion to the file.
    mutable std::optional<QHash<QString, Range>> m_firstSections;
};

} // namespace modcfg
