#pragma once

#include "deviceinfo.h"

namespace modcfg {

// Attributes one element of the document may have; a document with more on
// any element is refused as not well-formed. The elements of a module's
// document have a handful each.
inline constexpr qsizetype MaxAttributesPerElement = 256;

// Reads info.InfoFile (the module's option definitions document) into
// info.Options and info.Predefs, replacing what they held. Returns the ok
// flag: true only when the document parsed, every item had a V, the
// configuration is at least 5 bytes long, every predefined configuration has
// exactly that many bytes, and at least one was read.
// When the text is not well-formed XML, or an element has more than
// MaxAttributesPerElement attributes, *parserReason (if given) receives the
// reason with line and column, for the caller to show; it is left empty in
// every other case. Never fetches anything from outside.
[[nodiscard]] bool ParseOptionDefinitions(DeviceInfo &info, QString *parserReason = nullptr);

} // namespace modcfg
