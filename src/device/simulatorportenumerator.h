#pragma once

#include "portenumerator.h"

#include <QString>
#include <QtGlobal>

namespace modcfg {

class PortTable;

// Ports of running simulators (modsim). Each simulator leaves one file per
// port, <name>.port, in <runtime folder>/modcfg/ports, with lines name=,
// pnp=, description=, device= and pid=. Entries are delivered sorted by file
// name; an entry is passed over when its owner is no longer running, its
// device is gone, or it is incomplete. A missing folder means no simulator.
// Each port is entered in the port table under its own number.
class SimulatorPortEnumerator : public PortEnumerator
{
public:
    // folder: where the port files are; empty for the runtime folder. table
    // must outlive the enumerator.
    explicit SimulatorPortEnumerator(PortTable &table, const QString &folder = {});

    // <runtime folder>/modcfg/ports (XDG_RUNTIME_DIR is read on every call).
    static QString defaultFolder();

    PortEnumeration enumerate() override;

private:
    // Whether the process pid still runs (simulatorportenumerator_unix.cpp).
    static bool isProcessAlive(qint64 pid);

    PortTable &m_table;
    QString m_folder;
};

} // namespace modcfg
