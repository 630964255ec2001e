#pragma once

// A small module description compiled into the simulator, used when no
// sample module file can be found: an option definitions document with an
// 8-byte configuration and one predefined configuration that matches it.

#include <QByteArray>

namespace modsim {

QByteArray builtinInfoDocument();
// The configuration of the built-in module, as hex text.
QByteArray builtinConfiguration();

} // namespace modsim
