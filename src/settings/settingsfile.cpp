#include "settingsfile.h"

#include "fileaccess.h"
#include "settingslock.h"
#include "settingslog.h"

#include <QFile>
#include <QFileInfo>

namespace modcfg {

SettingsFile::SettingsFile(const QString &path, std::chrono::milliseconds lockTimeout,
                           qint64 maxSize)
    : m_path(path)
    , m_lockTimeout(lockTimeout)
    , m_maxSize(maxSize)
{
}

SettingsStatus SettingsFile::resolve(Target &target) const
{
    if (m_path.isEmpty())
        return SettingsStatus::failure(SettingsError::NoPath,
                                       QStringLiteral("No settings file was given"));
    // Every process must lock and replace the same file, however it was
    // named: the real file behind links, in its real folder. A link that
    // someone else planted in a shared folder is not followed at all.
    QString resolved;
    QString reason;
    if (!fileaccess::resolveLinks(m_path, &resolved, &reason))
        return SettingsStatus::failure(
            SettingsError::UnsafeLink,
            QStringLiteral("The settings file %1 is not used: %2").arg(m_path, reason));
    const QFileInfo info(resolved);
    if (info.isDir())
        return SettingsStatus::failure(
            SettingsError::NotWritable,
            QStringLiteral("The settings file %1 is a folder").arg(m_path));
    if (!QFileInfo(info.absolutePath()).isDir())
        return SettingsStatus::failure(
            SettingsError::FolderMissing,
            QStringLiteral("The folder %1 of the settings file %2 does not exist")
                .arg(info.absolutePath(), m_path));
    target.path = resolved;
    target.folder = info.absolutePath();
    target.exists = info.exists();
    return SettingsStatus::ok();
}

SettingsStatus SettingsFile::readBytes(const Target &target, QByteArray &data) const
{
    QFile file(target.path);
    if (file.open(QIODevice::ReadOnly)) {
        if (file.size() > m_maxSize)
            return SettingsStatus::failure(
                SettingsError::ReadFailed,
                QStringLiteral("The settings file %1 has %2 bytes, more than the %3 bytes it may "
                               "have; it is left as it is")
                    .arg(target.path)
                    .arg(file.size())
                    .arg(m_maxSize));
        data = file.readAll();
        if (file.error() == QFileDevice::NoError)
            return SettingsStatus::ok();
    }
    // A file we cannot read we must not replace.
    return SettingsStatus::failure(SettingsError::ReadFailed,
                                   QStringLiteral("Cannot read the settings file %1: %2")
                                       .arg(target.path, file.errorString()));
}

SettingsStatus SettingsFile::write(const Target &target, const QByteArray &data) const
{
    // Written to a new file beside the old one and renamed over it only when
    // complete and on the disk: a full disk or a crash leaves the old file
    // whole. The new file takes over who owns the old one.
    QString reason;
    if (!fileaccess::replaceFile(target.path, data, {.newFileTakesFolderOwner = true}, &reason))
        return SettingsStatus::failure(
            SettingsError::WriteFailed,
            QStringLiteral("Cannot write the settings file %1: %2").arg(target.path, reason));
    return SettingsStatus::ok();
}

IniDocument SettingsFile::read() const
{
    // Read the way it would be written: not through a link someone else
    // planted in a shared folder.
    QString resolved;
    if (!fileaccess::resolveLinks(m_path, &resolved, nullptr))
        return {};
    QFile file(resolved);
    if (!file.open(QIODevice::ReadOnly) || file.size() > m_maxSize)
        return {};
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    return IniDocument::fromBytes(data);
}

SettingsStatus SettingsFile::update(const Change &change) const
{
    const SettingsStatus status = changeUnderLock(change);
    if (status.isOk())
        qCDebug(lcSettings).noquote() << "changed" << m_path;
    else
        qCDebug(lcSettings).noquote() << "change of" << m_path << "failed:" << status.text;
    return status;
}

SettingsStatus SettingsFile::changeUnderLock(const Change &change) const
{
    Target target;
    if (SettingsStatus status = resolve(target); !status.isOk())
        return status;
    // Built from the resolved path, so resolve must come first; as a local it lives until the
    // function returns, past the final write.
    SettingsLock lock(target.path);
    if (SettingsStatus status = lock.acquire(m_lockTimeout); !status.isOk())
        return status;

    // Read under the lock: what another process wrote before is kept.
    target.exists = QFileInfo::exists(target.path);
    QByteArray before;
    if (target.exists) {
        if (SettingsStatus status = readBytes(target, before); !status.isOk())
            return status;
    }
    IniDocument document = IniDocument::fromBytes(before);
    if (SettingsStatus status = change(document); !status.isOk())
        return status;
    const QByteArray after = document.toBytes();
    // Deleting a key that is not there gives the same bytes, so the file is not replaced. An
    // existing file whose last line was removed is still written, as an empty one.
    if (target.exists ? after == before : after.isEmpty())
        return SettingsStatus::ok();
    return write(target, after);
}

SettingsStatus SettingsFile::checkWritable() const
{
    const SettingsStatus status = probeWritable();
    qCDebug(lcSettings).noquote() << m_path
                                  << (status.isOk()
                                          ? QStringLiteral("can be written")
                                          : QStringLiteral("cannot be written: ") + status.text);
    return status;
}

SettingsStatus SettingsFile::probeWritable() const
{
    Target target;
    if (SettingsStatus status = resolve(target); !status.isOk())
        return status;
    if (!fileaccess::isWritable(target.folder))
        return SettingsStatus::failure(
            SettingsError::NotWritable,
            QStringLiteral("The folder %1 does not take new files, so the settings file %2 "
                           "cannot be replaced")
                .arg(target.folder, target.path));
    if (target.exists) {
        QByteArray data;
        if (SettingsStatus status = readBytes(target, data); !status.isOk())
            return status;
        if (!fileaccess::isWritable(target.path))
            return SettingsStatus::failure(
                SettingsError::NotWritable,
                QStringLiteral("The settings file %1 is read-only").arg(target.path));
    }
    SettingsLock lock(target.path);
    if (SettingsStatus status = lock.acquire(m_lockTimeout); !status.isOk())
        return status;
    // The very steps a change takes, with a file as large as the one a
    // record makes, so that a disk without room for it is found before
    // anything is sent to a module; the file goes again.
    const qint64 size = (target.exists ? QFileInfo(target.path).size() : 0) + RoomForAChange;
    QString reason;
    if (!fileaccess::probeReplacement(target.path, size, &reason))
        return SettingsStatus::failure(
            SettingsError::NotWritable,
            QStringLiteral("Cannot write the settings file %1: %2").arg(target.path, reason));
    return SettingsStatus::ok();
}

} // namespace modcfg
