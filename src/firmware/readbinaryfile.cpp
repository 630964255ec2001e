#include "readbinaryfile.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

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
    // A firmware image that does not fit the 32-bit count is not read at all.
    if (size <= 0 || size > std::numeric_limits<qint32>::max())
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
