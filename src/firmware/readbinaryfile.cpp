#include "readbinaryfile.h"

#include "xmodem.h"

#include <QFile>
#include <QFileInfo>

namespace modcfg {

namespace {

qint32 Fail(QByteArray &buffer, QString *error, const QString &why)
{
    buffer.clear();
    if (error)
        *error = why;
    return 0;
}

} // namespace

qint32 ReadBinaryFile(const QString &path, QByteArray &buffer, QString *error)
{
    buffer.clear();
    if (error)
        error->clear();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return Fail(buffer, error, QStringLiteral("%1 does not exist").arg(path));
    if (!info.isFile())
        return Fail(buffer, error, QStringLiteral("%1 is not a regular file").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(buffer, error,
                    QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    return ReadBinaryFile(file, path, buffer, error);
}

qint32 ReadBinaryFile(QIODevice &file, const QString &name, QByteArray &buffer, QString *error)
{
    buffer.clear();
    if (error)
        error->clear();
    const qint64 size = file.size();
    if (size <= 0)
        return Fail(buffer, error, QStringLiteral("%1 is empty").arg(name));
    // An image longer than the sender can count is not read at all: it
    // could not be sent whole.
    if (size > Xmodem::MaxLength)
        return Fail(buffer, error,
                    QStringLiteral("%1 has %2 bytes; at most %3 can be sent")
                        .arg(name)
                        .arg(size)
                        .arg(Xmodem::MaxLength));
    buffer.resize(qsizetype(size));
    qint64 done = 0;
    while (done < size) {
        const qint64 got = file.read(buffer.data() + done, size - done);
        if (got <= 0) {
            const QString reason = got < 0 ? file.errorString() : QStringLiteral("the file ended");
            return Fail(buffer, error,
                        QStringLiteral("%1 could not be read whole: %2 after %3 of %4 bytes")
                            .arg(name, reason)
                            .arg(done)
                            .arg(size));
        }
        done += got;
    }
    return qint32(done);
}

} // namespace modcfg
