#pragma once

#include "clock.h"
#include "scriptedserialport.h"
#include "wait.h"

#include <functional>

namespace modcfg {

// A flow's clock for tests, shared with a ScriptedSerialPort: it shows the
// port's clock (clockMs(), which its waitForData moves on), and wait() moves
// that clock on at once, handling pending events once, instead of sleeping.
// With a port that does not sleep either, a flow's pauses and read
// time-outs cost no real time. A test that must act during a pause sets
// onWait.
class ScriptedClock : public Clock
{
public:
    // port must outlive the clock.
    explicit ScriptedClock(ScriptedSerialPort &port)
        : m_port(port)
    {
    }

    double nowMs() override { return m_port.clockMs(); }
    void wait(double ms) override
    {
        m_port.advanceClock(ms);
        SafeDoEvents();
        if (onWait)
            onWait(ms);
    }

    // Called at the end of every wait() with its milliseconds.
    std::function<void(double ms)> onWait;

private:
    ScriptedSerialPort &m_port;
};

} // namespace modcfg
