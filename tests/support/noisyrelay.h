#pragma once

// A bad serial line between two programs, for tests and benchmarks of the
// XMODEM sender: two pseudo-terminals, A and B, joined by a thread that
// copies every byte across and spoils some on the way. The sender opens
// pathA() like any port, the receiver pathB(). Each direction flips one bit
// of a byte, drops a byte, or stalls (delivers nothing for stallMs) with the
// given chance per byte, drawn from a generator seeded with the relay's
// seed, so the same seed spoils the same bytes of the same stream.
//
// Both terminals are raw (no echo, no line editing) from the start, and the
// relay keeps a handle on each, so a program that closes its side and opens
// it again finds the line as it was. The relay runs from start() until
// stop() or its destruction.

#include <QString>

#include <atomic>
#include <cstdint>
#include <thread>

namespace modcfg {

class NoisyRelay
{
public:
    struct Noise
    {
        double flip = 0;  // chance per byte that one of its bits is flipped
        double drop = 0;  // chance per byte that it is lost
        double stall = 0; // chance per byte that the direction stops for stallMs
        int stallMs = 200;
    };

    // What a direction did so far.
    struct Counts
    {
        std::uint64_t bytes = 0; // bytes read from the sending side
        std::uint64_t flips = 0;
        std::uint64_t drops = 0;
        std::uint64_t stalls = 0;
    };

    // toB spoils what A's program writes, toA what B's program writes.
    NoisyRelay(std::uint64_t seed, Noise toB, Noise toA);
    ~NoisyRelay();
    NoisyRelay(const NoisyRelay &) = delete;
    NoisyRelay &operator=(const NoisyRelay &) = delete;

    // A stray answer at a chosen place, set before start(): when the byte at
    // offset atByte of what A's program writes passes, the byte flipOffset
    // further on gets one bit flipped, and an ACK (0x06) goes to A at once,
    // as if B had answered. The XMODEM sender then sees an ACK that is no
    // answer while the block starting at atByte arrives broken.
    void setStrayAck(std::uint64_t atByte, std::uint64_t flipOffset = 100)
    {
        m_strayAt = atByte;
        m_strayFlip = flipOffset;
    }

    // Makes both terminals and starts copying; false (errorString() says
    // why) when a terminal cannot be made.
    [[nodiscard]] bool start();
    void stop();

    QString pathA() const { return m_sides[0].slavePath; }
    QString pathB() const { return m_sides[1].slavePath; }
    QString errorString() const { return m_error; }

    // Safe to call while the relay runs.
    Counts countsToB() const { return m_sides[0].counts(); }
    Counts countsToA() const { return m_sides[1].counts(); }

private:
    struct Side
    {
        int master = -1;
        int slave = -1; // kept open: the line never hangs up
        QString slavePath;
        Noise noise; // applied to what this side's program writes
        std::atomic<std::uint64_t> bytes{0}, flips{0}, drops{0}, stalls{0};
        Counts counts() const { return {bytes.load(), flips.load(), drops.load(), stalls.load()}; }
    };

    bool openSide(Side &side);
    void closeSide(Side &side);
    void run();

    std::uint64_t m_seed;
    std::uint64_t m_strayAt = UINT64_MAX;
    std::uint64_t m_strayFlip = 0;
    Side m_sides[2];
    QString m_error;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

} // namespace modcfg
