// The settings file: read, write, read back, and every other key untouched.
//
// Input: section NUL key NUL value NUL and then the file's bytes as they stand
// before the write. An input with fewer NULs is the file alone, written to
// with [STAT] QTY=7.

#include "fuzzcheck.h"

#include "inifile.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <utility>

using namespace modcfg;
using namespace modcfg::fuzz;

namespace {

const QString Missing = QStringLiteral("\x01missing");
constexpr int MaxNames = 64;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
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
    return trimBlanks(a).compare(trimBlanks(b), Qt::CaseInsensitive) == 0;
}

// Section and key names the file seems to hold (a rough scan: the reader
// decides what they hold).
QList<std::pair<QString, QString>> namesIn(const QString &content)
{
    QList<std::pair<QString, QString>> names;
    QString section;
    for (const QString &rawLine : content.split(u'\n')) {
        const QString line = trimBlanks(rawLine);
        if (line.startsWith(u'[')) {
            section = line.mid(1).section(u']', 0, 0);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && names.size() < MaxNames)
            names.append({section, line.left(eq)});
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // In memory where the machine has it: every input writes a file.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/modcfg-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/modcfg-fuzz-XXXXXX"));
    FUZZ_CHECK(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sniffer.ini"));

    const QByteArray input = bytes(data, size);
    QString section = QStringLiteral("STAT");
    QString key = QStringLiteral("QTY");
    QString value = QStringLiteral("7");
    QByteArray before = input;
    const QList<QByteArray> parts = input.split('\0');
    if (parts.size() >= 4) {
        section = QString::fromLatin1(parts[0]);
        key = QString::fromLatin1(parts[1]);
        value = QString::fromLatin1(parts[2]);
        before = input.mid(parts[0].size() + parts[1].size() + parts[2].size() + 3);
    }

    QFile::remove(path);
    const bool exists = !before.isEmpty();
    if (exists) {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
    }

    QList<std::pair<QString, QString>> names = namesIn(QString::fromLatin1(before));
    names.append({section, key});
    names.append({section, QStringLiteral("QTY")});
    QList<QString> was;
    for (const auto &[s, k] : names)
        was.append(ReadIniString(s, k, Missing, path));

    const bool written = WriteIniString(section, key, value, path);
    const QByteArray after = fileBytes(path);
    if (!written) {
        FUZZ_CHECK(after == before, QStringLiteral("a refused write changed the file"));
        return 0;
    }

    const bool deletesSection = trimBlanks(key).isEmpty() && value.isEmpty();
    const bool deletesKey = !deletesSection && value.isEmpty();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const auto &[s, k] = names.at(i);
        const QString now = ReadIniString(s, k, Missing, path);
        const bool inSection = sameName(s, section);
        if (inSection && (deletesSection || (!trimBlanks(k).isEmpty() && sameName(k, key)))) {
            QString expected = Missing;
            if (!deletesSection && !deletesKey) {
                // Blanks at the ends are kept: such a value is written in
                // quotes, so that it reads back as it was given.
                expected = oneLine(value).left(65535);
                if (expected == QStringLiteral("NothingFound"))
                    expected = Missing;
            }
            FUZZ_CHECK(now == expected, QStringLiteral("[%1] %2 reads %3, not %4")
                                            .arg(shown(s), shown(k), shown(now), shown(expected)));
        } else {
            FUZZ_CHECK(now == was.at(i),
                       QStringLiteral("[%1] %2 was %3, now %4")
                           .arg(shown(s), shown(k), shown(was.at(i)), shown(now)));
        }
    }

    // The same write again changes nothing.
    FUZZ_CHECK(WriteIniString(section, key, value, path));
    FUZZ_CHECK(fileBytes(path) == after, QStringLiteral("a second write changed the file"));
    return 0;
}
