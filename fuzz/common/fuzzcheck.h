#pragma once

// What every fuzz target shares: the input as text, and checks of the
// invariants a target states. A broken invariant prints what was expected
// and aborts, so libFuzzer keeps the input as a crash like any other.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace modcfg::fuzz {

[[noreturn]] inline void failCheck(const char *file, int line, const char *condition,
                                   const QString &detail)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", detail.toLocal8Bit().constData());
    std::abort();
}

// The bytes as the program sees a module's or a file's text: one character
// per byte (Latin-1), code 0 included.
inline QString latin1(const std::uint8_t *data, std::size_t size)
{
    return QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline QByteArray bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Quoted for a failure report, unprintable characters as \xNN.
inline QString shown(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'"' && c != u'\\')
            out += c;
        else
            out += QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
    }
    return out + u'"';
}

inline QString shown(const QByteArray &data)
{
    return shown(QString::fromLatin1(data));
}

// Every line break of a value becomes one blank, as the settings file keeps
// a value on one line.
inline QString oneLine(QString value)
{
    value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

// The whole file, or nothing when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace modcfg::fuzz

// Aborts with the condition and an optional detail text when it does not hold.
#define FUZZ_CHECK(condition, ...)                                                                 \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::modcfg::fuzz::failCheck(__FILE__, __LINE__, #condition, QString(__VA_ARGS__));       \
    } while (false)
