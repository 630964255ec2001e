#pragma once

#include "portenumerator.h"

#include <QString>
#include <QtGlobal>

namespace modcfg {

class PortTable;

// Ports of running simulators (modsim). Each simulator keeps one file per
// port, <name>.port, in <runtime folder>/modcfg/ports, with lines name=,
// pnp=, description=, device=, usb= (its USB port, when it plays one; may be
// left out) and pid=, and holds a write lock (fcntl) on it
// while it runs. Entries are delivered sorted by file name; an entry counts
// only while the process its pid= names holds its lock, so a file left by a
// simulator that was killed is never listed, even when its process number
// has been given to another process. Entries whose device is gone or that
// are incomplete (an empty file: the port is not up) are passed over too. A
// missing folder means no simulator. An entry that is a symbolic link to a
// file of another user is passed over as well: a simulator writes its own
// entries. Each port is entered in the port table under its own number.
class SimulatorPortEnumerator : public PortEnumerator
{
public:
    // folder: where the port files are; empty for the runtime folder. table
    // must outlive the enumerator.
    explicit SimulatorPortEnumerator(PortTable &table, const QString &folder = {});

    // <runtime folder>/modcfg/ports (XDG_RUNTIME_DIR is read on every call).
    // Without XDG_RUNTIME_DIR (cron, a service) the runtime folder is
    // <temp>/runtime-<user>, where the simulator registers then; it counts
    // only while it is this user's own and closed to others, and is empty
    // otherwise (no simulator). Asking never prints a warning.
    static QString defaultFolder();

    PortEnumeration enumerate() override;

private:
    // The process that holds a write lock on the open file handle, 0 when
    // none does (simulatorportenumerator_unix.cpp). A simulator holds one on
    // each of its entries for as long as it runs; the lock goes with the
    // process, however it ends.
    static qint64 lockHolder(int handle);
    // The runtime folder when XDG_RUNTIME_DIR is unset, empty when it is
    // missing, not this user's or open to others
    // (simulatorportenumerator_unix.cpp).
    static QString fallbackRuntimeFolder();
    // True when the entry at path is a symbolic link to a file that another
    // user owns, or to nothing (simulatorportenumerator_unix.cpp).
    static bool isForeignLink(const QString &path);

    PortTable &m_table;
    QString m_folder;
};

} // namespace modcfg
