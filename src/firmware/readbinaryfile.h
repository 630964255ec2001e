#pragma once

#include <QByteArray>
#include <QString>

namespace modcfg {

// Reads the whole file at path into buffer, byte for byte. Returns the byte
// count: 0 when no file is there, when it cannot be opened, is empty or is
// longer than the XMODEM sender takes (Xmodem::MaxLength; the buffer is then
// empty); when a read fails on the way, the count reached so far, with the
// buffer holding exactly those bytes.
qint32 ReadBinaryFile(const QString &path, QByteArray &buffer);

} // namespace modcfg
