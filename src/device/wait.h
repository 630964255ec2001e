#pragma once

namespace modcfg {

// Returns after at least ms milliseconds, handling the program's events all
// the while without keeping a processor busy. Wait(0) still handles pending
// events once.
void Wait(double ms);

// Handles the pending events once and returns.
void SafeDoEvents();

} // namespace modcfg
