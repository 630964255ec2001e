#pragma once

#include "portenumerator.h"

namespace modcfg {

// The system's serial ports, as Qt Serial Port finds them. Port names come
// from the PortTable; a port with USB identifiers gets the PNP identity
// USB\VID_xxxx&PID_yyyy\serial (upper-case hex), any other SERIAL\<name>.
class SystemPortEnumerator : public PortEnumerator
{
public:
    PortEnumeration enumerate() override;
};

} // namespace modcfg
