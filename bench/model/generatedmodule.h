#pragma once

// Option definitions of a generated module for the benchmarks.

#include <QString>

namespace modcfg::bench {

// Items in every list option and bit field of a generated module.
constexpr int ItemsPerOption = 8;

// An option definitions document of `options` options: option n holds 8 bits
// at byte 4 + n; INT lists, bit fields and BIN options take turns, each with
// ItemsPerOption items. Three predefined configurations (identifiers 1, 2
// and 3), every option shown, every seventh locked.
QString GenerateModule(int options);

} // namespace modcfg::bench
