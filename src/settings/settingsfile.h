#pragma once

#include "inidocument.h"
#include "settingsstatus.h"

#include <QString>

#include <chrono>
#include <functional>

namespace modcfg {

// One settings file on disk, shared by every process that uses it.
//
// Reads need no lock: the file is only ever replaced as a whole, so a reader
// sees either the old or the new file. Every change takes the file's lock
// (SettingsLock), reads the file afresh, applies the change and replaces the
// file in one atomic step (a complete new file renamed over the old one),
// all while holding the lock; concurrent changes therefore never lose one
// another. The new file keeps the old one's owner, group and mode as far as
// the process is permitted, so a run as administrator leaves a technician's
// file theirs; a file the administrator creates gets the owner and group of
// its folder.
class SettingsFile
{
public:
    // What checkWritable asks the disk to hold beyond the file as it stands:
    // far more than one record adds.
    static constexpr qint64 RoomForAChange = 16 * 1024;
    // How long a change waits for another process's lock by default.
    static constexpr std::chrono::milliseconds DefaultLockTimeout{10000};

    // The largest settings file read: some 150 000 records, which take about
    // 200 MB in memory while a record is added. A larger file reads as empty
    // and is never replaced (a change fails with a text that gives both
    // sizes), so that no file can take the memory of the machine.
    static constexpr qint64 DefaultMaxSize = 16 * 1024 * 1024;

    explicit SettingsFile(const QString &path,
                          std::chrono::milliseconds lockTimeout = DefaultLockTimeout,
                          qint64 maxSize = DefaultMaxSize);

    const QString &path() const { return m_path; }

    // The file as it stands; empty when it is missing, cannot be read, is
    // larger than its limit or stands behind a link that is not followed
    // (see fileaccess::resolveLinks).
    IniDocument read() const;

    // A change of the file under its lock: change gets the current contents
    // and returns ok to have them written, or a failure to leave the file as
    // it was. Nothing is written when the contents stay the same, and no file
    // is created for a change that leaves it empty.
    using Change = std::function<SettingsStatus(IniDocument &)>;
    [[nodiscard]] SettingsStatus update(const Change &change) const;

    // Whether a change could be written now: no link on the way is refused,
    // the folder exists and takes new files, the file (when it exists) can
    // be read and written, the lock can be had within the time-out and the
    // disk has room for the file and RoomForAChange more. Changes nothing.
    [[nodiscard]] SettingsStatus checkWritable() const;

private:
    struct Target
    {
        QString path; // the file to replace, symbolic links resolved
        QString folder;
        bool exists = false;
    };
    SettingsStatus changeUnderLock(const Change &change) const;
    SettingsStatus probeWritable() const;
    SettingsStatus resolve(Target &target) const;
    SettingsStatus readBytes(const Target &target, QByteArray &data) const;
    SettingsStatus write(const Target &target, const QByteArray &data) const;

    QString m_path;
    std::chrono::milliseconds m_lockTimeout;
    qint64 m_maxSize;
};

} // namespace modcfg
