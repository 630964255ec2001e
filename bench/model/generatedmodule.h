#pragma once

// Option definitions of a generated module for the benchmarks.

#include <QByteArray>
#include <QString>

namespace modcfg {
struct DeviceInfo;
}

namespace modcfg::bench {

// Items in every list option and bit field of a generated module.
constexpr int ItemsPerOption = 8;

// An option definitions document of `options` options: option n holds 8 bits
// at byte 4 + n; INT lists, bit fields and BIN options take turns, each with
// ItemsPerOption items. Three predefined configurations (identifiers 1, 2
// and 3), every option shown, every seventh locked.
QString GenerateModule(int options);

// Edit number `edit` of a refresh benchmark on a configuration of a module
// of GenerateModule(): the value of one option, another one each time,
// changed in `configuration`.
void EditOneOption(QByteArray &configuration, const DeviceInfo &info, int edit);

} // namespace modcfg::bench
