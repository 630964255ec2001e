#pragma once

#include "portchooser.h"

#include <QString>

namespace modcfg {

// The port selection of the command line: the port the technician named
// (already checked and turned into its "COM" name by the command line).
class FixedPortChooser : public PortChooser
{
public:
    explicit FixedPortChooser(const QString &portName);
    QString choosePort() override;

private:
    QString m_portName;
};

} // namespace modcfg
