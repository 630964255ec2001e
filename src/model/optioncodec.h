#pragma once

#include "deviceinfo.h"

namespace modcfg {

// The rejection text of the codec.
inline const QString WrongValue = QStringLiteral("Wrong Value");

// An option's type, from its T attribute ("INT", "BIN", "BITFIELD", "STR");
// any other T (empty, "FLOAT", "Bitfield": the names are case-sensitive) is
// Unknown, which the codec neither reads nor writes.
enum class OptionType { Unknown, Int, Bin, BitField, Str };
OptionType TypeOf(const CfgOption &option);
// INT, BIN and STR options offer their items as a list: one of them is the
// value. Bit fields combine theirs.
bool IsListType(OptionType type);

// Whether the option's bits lie inside configuration: only those the codec
// reads or writes.
bool OptionFits(const QByteArray &configuration, const CfgOption &option);

// The identifier of a configuration: its first four bytes as a little-endian
// number in 8 hex digits, as predefined configurations are named.
QString ConfigurationIdentifier(const QByteArray &configuration);

// The value text of option in configuration (INT: 8 hex digits, BIN and
// BITFIELD: hex text, STR: the bytes as characters); display receives the
// item name or value text followed by U (BITFIELD: the bare value text), or
// "Wrong Value" with an empty result when the option does not fit or has no
// known type. The configuration is not changed.
QString ReadOptionValue(const QByteArray &configuration, const CfgOption &option, QString &display);
QString ReadOptionValue(const QByteArray &configuration, const CfgOption &option);

// Writes value into the option's bits of configuration (neighbouring bits
// untouched) and returns the display text, or "Wrong Value" with the
// configuration unchanged. For BIN and BITFIELD, value comes back cleaned.
QString WriteOptionValue(QByteArray &configuration, const CfgOption &option, QString &value);

} // namespace modcfg
