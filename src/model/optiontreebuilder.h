#pragma once

#include "deviceinfo.h"
#include "optiontree.h"

namespace modcfg {

// Index of the first predefined configuration whose I equals id exactly, or -1.
int FindPredefCfg(const DeviceInfo &info, const QString &id);

// Shows configuration in tree under the predefined configuration that its
// identifier (first 4 bytes, least significant first) matches; refreshes in
// place when the tree already shows that configuration node. Returns false,
// with the tree cleared, when no predefined configuration matches.
bool BuildOptionTree(const QByteArray &configuration, const DeviceInfo &info, OptionTree &tree);

} // namespace modcfg
