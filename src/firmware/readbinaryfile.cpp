#include "readbinaryfile.h"

#include "xmodem.h"

#include <QFile>
#include <QFileInfo>

namespace modcfg {

qint32 ReadBinaryFile(const QString &path, QByteArray &buffer)
{
    buffer.clear();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile())
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const qint64 size = file.size();
    // An image longer than the sender can count is not read at all: it
    // could not be sent whole.
    if (size <= 0 || size > Xmodem::MaxLength)
        return 0;
    buffer.resize(qsizetype(size));
    qint64 done = 0;
    while (done < size) {
        const qint64 got = file.read(buffer.data() + done, size - done);
        if (got <= 0)
            break;
        done += got;
    }
    buffer.truncate(qsizetype(done));
    return qint32(done);
}

} // namespace modcfg
