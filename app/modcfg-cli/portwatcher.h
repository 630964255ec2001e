#pragma once

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QStringList>

namespace modcfg {

// Says when the ports are worth scanning again while a command waits for a
// module to come back (a full scan opens thousands of files): the folders
// where ports appear are watched, and a scan is due after a change in one
// of them, or after a while in any case (a change no folder shows).
class PortWatcher
{
public:
    // folders: those that do not exist are left out.
    explicit PortWatcher(const QStringList &folders, int fullScanMs = 3000);

    // The folders a module's ports appear in: /dev, /dev/serial/by-id and
    // the simulators' folder.
    static QStringList portFolders();

    // Whether to scan now: something changed, or fullScanMs have passed
    // since the last scan it allowed. Handle the events in between (Wait).
    bool scanDue();

private:
    QFileSystemWatcher m_watcher;
    QElapsedTimer m_sinceScan;
    int m_fullScanMs;
    bool m_changed = false;
};

} // namespace modcfg
