#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace modcfg {

// Reads the whole file at path into buffer, byte for byte. Returns the byte
// count, or 0 with the buffer empty when no regular file is there, when it
// cannot be opened, is empty, is longer than the XMODEM sender takes
// (Xmodem::MaxLength), or when a read fails on the way: a part of an image
// is never handed on as if it were the whole. When error is given it is set
// to why nothing was read (empty when the count is not 0).
qint32 ReadBinaryFile(const QString &path, QByteArray &buffer, QString *error = nullptr);

// The same for a device that is open for reading, whose size() is its
// length; name is what error calls it.
qint32 ReadBinaryFile(QIODevice &file, const QString &name, QByteArray &buffer,
                      QString *error = nullptr);

} // namespace modcfg
