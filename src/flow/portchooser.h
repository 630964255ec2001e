#pragma once

#include <QString>

namespace modcfg {

// Runs the port selection: rescans, lets the technician pick a module in boot
// mode and returns the selected port text ("COM7"), or something a caller
// must refuse: the empty text after a cancel, "Not Found", ...
// Callers accept it only when it is not empty and begins with "COM".
class PortChooser
{
public:
    virtual ~PortChooser() = default;
    virtual QString choosePort() = 0;
};

} // namespace modcfg
