#pragma once

namespace modcfg {

// The time of a flow: the pauses it makes between steps and the clock its
// terminal counts read time-outs on. The programs use the machine's
// (SteadyClock); tests use one of their own that passes without sleeping.
class Clock
{
public:
    virtual ~Clock() = default;
    // Milliseconds since some fixed point; never goes back.
    virtual double nowMs() = 0;
    // Returns after ms milliseconds of this clock, handling the program's
    // events meanwhile (at least once).
    virtual void wait(double ms) = 0;
};

} // namespace modcfg
