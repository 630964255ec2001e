#pragma once

// Helpers shared by the option model tests.

#include "deviceinfo.h"
#include "optiondefinitions.h"

#include <QByteArray>
#include <QString>

#include <ostream>

QT_BEGIN_NAMESPACE
// Readable failure messages for Qt values.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.left(200).toStdString() << (s.size() > 200 ? "...\"" : "\"");
}
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << "bytes[" << b.left(100).toHex(' ').toStdString() << ']';
}
QT_END_NAMESPACE

namespace modcfg::test {

struct Parsed
{
    DeviceInfo info;
    bool ok = false;
    QString reason;
};

inline Parsed Parse(const QString &document)
{
    Parsed p;
    p.info.InfoFile = document;
    p.ok = ParseOptionDefinitions(p.info, &p.reason);
    return p;
}

// Bytes from hex text written with or without blanks ("12 34 56").
inline QByteArray Bytes(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex));
}

inline QString Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

} // namespace modcfg::test
