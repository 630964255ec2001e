/*
 * Mounts a size-limited tmpfs over a temporary folder for the object's lifetime; fill() relies on
 * available() to size its filler file and to check the result.
 */
#include "tinydisk.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

TinyDisk::TinyDisk(int kib)
{
    if (!m_dir.isValid()) {
        m_reason = QStringLiteral("no temporary folder");
        return;
    }
    if (::geteuid() != 0) {
        m_reason = QStringLiteral("mounting a small tmpfs needs root (CI runs the suite as root)");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0755";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                options.constData()) != 0) {
        m_reason = QStringLiteral("cannot mount a tmpfs here: ") +
                   QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

TinyDisk::~TinyDisk()
{
    // Detached here because m_dir removes its folder only after this body; MNT_DETACH works even
    // while files are still open.
    if (m_mounted)
        (void)::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

qint64 TinyDisk::available() const
{
    struct statvfs info = {};
    if (::statvfs(QFile::encodeName(m_dir.path()).constData(), &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_bsize);
}

bool TinyDisk::fill(qint64 leaveFree)
{
    // Append keeps an earlier call's bytes, so a repeated call only adds to them.
    QFile filler(m_dir.filePath(QStringLiteral(".filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const qint64 free = available();
    if (free < 0)
        return false;
    if (free > leaveFree) {
        const QByteArray bytes(free - leaveFree, 'f');
        // QFile buffers writes, so a full disk may only show at flush().
        if (filler.write(bytes) != bytes.size() || !filler.flush())
            return false;
    }
    filler.close();
    // Measured again because tmpfs takes whole pages: with 4096-byte pages, 65536 free and
    // leaveFree 1000, writing 64536 bytes leaves 0.
    return available() <= leaveFree;
}
