#include "settingslock.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QThread>

namespace modcfg {

SettingsLock::SettingsLock(const QString &settingsPath)
    : m_settingsPath(settingsPath)
    , m_lock(lockFilePath(settingsPath))
{
}

SettingsLock::~SettingsLock()
{
    release();
}

QString SettingsLock::lockFilePath(const QString &settingsPath)
{
    return settingsPath + QStringLiteral(".lock");
}

SettingsStatus SettingsLock::acquire(std::chrono::milliseconds timeout)
{
    if (m_lock.isLocked())
        return SettingsStatus::ok();
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        // One attempt at a time: QLockFile's own wait doubles its pause up to
        // five seconds, far too long for stations that hold the lock for a
        // few milliseconds each.
        if (m_lock.tryLock(0))
            return SettingsStatus::ok();
        if (m_lock.error() != QLockFile::LockFailedError) {
            const QString reason = m_lock.error() == QLockFile::PermissionError
                                       ? QStringLiteral("permission denied")
                                       : QStringLiteral("the folder is missing or full");
            return SettingsStatus::failure(
                SettingsError::LockFailed,
                QStringLiteral("Cannot lock the settings file %1: the lock file %2 cannot be "
                               "created (%3)")
                    .arg(m_settingsPath, m_lock.fileName(), reason));
        }
        if (deadline.hasExpired())
            break;
        // A short pause with a little jitter, so that waiting stations do not
        // try in step (drawn from the system: forked stations share the state
        // of any generator of their own).
        const qint64 pause =
            std::min<qint64>(deadline.remainingTime(), 5 + QRandomGenerator::system()->bounded(10));
        QThread::msleep(static_cast<unsigned long>(pause));
    }

    qint64 pid = 0;
    QString host;
    QString program;
    QString holder;
    if (m_lock.getLockInfo(&pid, &host, &program))
        holder = QStringLiteral(" by %1 (process %2 on %3)")
                     .arg(program.isEmpty() ? QStringLiteral("a program") : program)
                     .arg(pid)
                     .arg(host.isEmpty() ? QStringLiteral("this computer") : host);
    return SettingsStatus::failure(
        SettingsError::Locked,
        QStringLiteral("The settings file %1 is locked%2; gave up after %3 ms. If no such "
                       "program runs, remove %4.")
            .arg(m_settingsPath, holder)
            .arg(timeout.count())
            .arg(m_lock.fileName()));
}

void SettingsLock::release()
{
    if (m_lock.isLocked())
        m_lock.unlock();
}

} // namespace modcfg
