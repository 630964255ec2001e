// Whether this user may open a device, on Windows.

#include "portopenfailure.h"

namespace modcfg {

bool LacksAccessRights(const QString &)
{
    // A COM port refuses a second opener with "Access denied" as well: the
    // system does not tell the two apart, and on a technician's PC it is
    // another program (a terminal, a flasher) that holds the port.
    return false;
}

} // namespace modcfg
