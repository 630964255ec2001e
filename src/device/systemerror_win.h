#pragma once

// The system's own words for a Windows error code (GetLastError()), for
// messages a technician reads.

#include <QString>

namespace modcfg {

// DWORD on Windows; this header leaves <windows.h> to the files that need it.
QString SystemErrorText(unsigned long code);

} // namespace modcfg
