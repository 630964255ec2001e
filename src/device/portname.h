#pragma once

#include <QString>

namespace modcfg {

// The number behind "COM": the leading number of the name without its first
// three characters, rounded ("COM12" gives 12, "COM" gives 0).
int PortNumberFromName(const QString &name);

// A port text that the flows accept: not empty and beginning with "COM".
bool IsUsablePortText(const QString &text);

} // namespace modcfg
