#pragma once

// Reading the keys of the option tree's nodes: "CONFIGURATION" + 8 hex
// digits for the configuration node, "OPTION" + 8 hex digits for an option
// node, and that followed by "_VALUE" + 8 hex digits for a value node.

#include <QString>

namespace modcfg {

// The option index in key, or -1 when key has no such digits or the index is
// not below count.
int OptionIndexOfKey(const QString &key, qsizetype count);
// The item index of a value node's key, or -1 as above.
int ItemIndexOfKey(const QString &key, qsizetype count);
// key starts with "OPTION".
bool IsOptionKey(const QString &key);
// key is a value node's key ("VALUE" at its place).
bool IsValueNodeKey(const QString &key);

} // namespace modcfg
