#pragma once

#include "settingsstatus.h"

#include <QLockFile>
#include <QString>

#include <chrono>

namespace modcfg {

// The lock that every process takes before it changes a settings file: the
// window, the command line and any number of production stations may work
// on one file at once. It is a lock file beside the settings file (its name
// followed by ".lock") that holds the owner's process id; a lock left behind
// by a process that died is taken over. The lock is released when this object
// is destroyed at the latest.
class SettingsLock
{
public:
    // settingsPath is the settings file itself, as the writer resolved it.
    explicit SettingsLock(const QString &settingsPath);
    ~SettingsLock();
    SettingsLock(const SettingsLock &) = delete;
    SettingsLock &operator=(const SettingsLock &) = delete;

    // Waits up to timeout for the lock. A lock still held by another process
    // then gives SettingsError::Locked, a lock file that cannot be made
    // SettingsError::LockFailed, each with a text naming the file.
    [[nodiscard]] SettingsStatus acquire(std::chrono::milliseconds timeout);
    void release();

    static QString lockFilePath(const QString &settingsPath);

private:
    QString m_settingsPath;
    QLockFile m_lock;
};

} // namespace modcfg
