// Where a port hangs, on Windows: the port name is the system's own and
// stays with the device, so it is its stable path too.

#include "systemportlocation.h"

namespace modcfg {

SystemPortLocation LocateSystemPort(const QString &devicePath, const DeviceFolders &)
{
    SystemPortLocation location;
    location.stablePath = devicePath;
    return location;
}

} // namespace modcfg
