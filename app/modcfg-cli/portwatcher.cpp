/*
 * Decides when a waiting command should scan: folder signals set a flag, and scanDue() uses up
 * that flag or an elapsed interval. The caller must let events run between calls, or the flag
 * stays unset.
 */
#include "portwatcher.h"

#include "simulatorportenumerator.h"

#include <QFileInfo>

namespace modcfg {

PortWatcher::PortWatcher(const QStringList &folders, int fullScanMs)
    : m_fullScanMs(fullScanMs)
{
    for (const QString &folder : folders)
        if (QFileInfo(folder).isDir())
            m_watcher.addPath(folder);
    const auto changed = [this] { m_changed = true; };
    QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, changed);
    QObject::connect(&m_watcher, &QFileSystemWatcher::fileChanged, changed);
    // Without a change, the first scan is due fullScanMs after construction.
    m_sinceScan.start();
}

QStringList PortWatcher::portFolders()
{
    return {QStringLiteral("/dev"), QStringLiteral("/dev/serial/by-id"),
            SimulatorPortEnumerator::defaultFolder()};
}

bool PortWatcher::scanDue()
{
    if (!m_changed && m_sinceScan.elapsed() < m_fullScanMs)
        return false;
    m_changed = false;
    m_sinceScan.restart();
    return true;
}

} // namespace modcfg
