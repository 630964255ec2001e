/*
 * Copies bytes both ways between two raw pseudo-terminals and spoils some of them by seeded
 * chance. start() opens both sides and launches the one thread in run(), which reads each master,
 * applies the noise, queues the result and writes it to the other master. A side's noise and
 * counters belong to the bytes read from it, not to those written to it. stop() joins the thread
 * before it closes the descriptors, so run() doesn't poll a closed one.
 */
#include "noisyrelay.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace modcfg {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes a direction holds before it stops reading its sender, so that a
// receiver that reads slowly slows the sender down as a real line would.
constexpr std::size_t QueueLimit = 64 * 1024;
// The longest pause of the copying thread; also how soon stop() is noticed.
constexpr int PollMs = 10;

} // namespace

NoisyRelay::NoisyRelay(std::uint64_t seed, Noise toB, Noise toA)
    : m_seed(seed)
{
    m_sides[0].noise = toB;
    m_sides[1].noise = toA;
}

NoisyRelay::~NoisyRelay()
{
    stop();
}

// On failure this sets m_error and leaves open whatever it got so far; start() then closes both
// sides.
bool NoisyRelay::openSide(Side &side)
{
    side.master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (side.master < 0 || ::grantpt(side.master) != 0 || ::unlockpt(side.master) != 0) {
        m_error = QStringLiteral("cannot make a pseudo-terminal: %1").arg(strerror(errno));
        return false;
    }
    const char *name = ::ptsname(side.master);
    if (!name) {
        m_error = QStringLiteral("a pseudo-terminal has no name");
        return false;
    }
    side.slavePath = QFile::decodeName(name);
    // Keeping this end open preserves the raw settings and keeps the master readable without
    // errors while outside programs come and go.
    side.slave = ::open(name, O_RDWR | O_NOCTTY);
    termios raw{};
    if (side.slave < 0 || ::tcgetattr(side.slave, &raw) != 0) {
        m_error = QStringLiteral("cannot open %1: %2").arg(side.slavePath, strerror(errno));
        return false;
    }
    ::cfmakeraw(&raw);
    ::tcsetattr(side.slave, TCSANOW, &raw);
    ::fcntl(side.master, F_SETFL, ::fcntl(side.master, F_GETFL) | O_NONBLOCK);
    return true;
}

void NoisyRelay::closeSide(Side &side)
{
    if (side.slave >= 0)
        ::close(side.slave);
    if (side.master >= 0)
        ::close(side.master);
    // The reset to -1 lets stop() run again, as the destructor does, without closing a reused
    // descriptor number.
    side.slave = side.master = -1;
}

bool NoisyRelay::start()
{
    if (m_thread.joinable())
        return true;
    if (!openSide(m_sides[0]) || !openSide(m_sides[1])) {
        closeSide(m_sides[0]);
        closeSide(m_sides[1]);
        return false;
    }
    // An earlier stop() leaves this true, which would end the new thread at once.
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void NoisyRelay::stop()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
    closeSide(m_sides[0]);
    closeSide(m_sides[1]);
}

void NoisyRelay::run()
{
    struct Direction
    {
        Side &from;
        Side &to;
        std::mt19937_64 random;
        std::string queue;
        std::size_t sent = 0; // bytes of queue already delivered
        Clock::time_point stalledUntil{};
    };
    // Each direction has its own generator, so the timing of one can't shift the draws of the
    // other. Seed 1 gives 3 and 4, seed 2 gives 5 and 6.
    Direction directions[2] = {
        {m_sides[0], m_sides[1], std::mt19937_64(m_seed * 2 + 1), {}, 0, {}},
        {m_sides[1], m_sides[0], std::mt19937_64(m_seed * 2 + 2), {}, 0, {}},
    };
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<int> bit(0, 7);

    while (!m_stopping) {
        const Clock::time_point now = Clock::now();
        pollfd fds[2]{};
        int timeout = PollMs;
        for (int i = 0; i < 2; ++i) {
            Direction &in = directions[i];
            Direction &out = directions[1 - i]; // the direction that writes to this side
            fds[i].fd = in.from.master;
            // The limit is tested before a read of up to 4096 bytes, so the unsent part can pass
            // it by about that much.
            if (in.queue.size() - in.sent < QueueLimit)
                fds[i].events |= POLLIN;
            // A stalled direction doesn't ask for POLLOUT, since a writable master would wake
            // poll() at once and spin. With 3.2 ms left the timeout is 4, with 150 ms it stays 10.
            if (out.sent < out.queue.size()) {
                if (now >= out.stalledUntil)
                    fds[i].events |= POLLOUT;
                else
                    timeout = std::min<int>(
                        timeout,
                        int(std::chrono::ceil<std::chrono::milliseconds>(out.stalledUntil - now)
                                .count()));
            }
        }
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR)
            return;

        for (int i = 0; i < 2; ++i) {
            Direction &d = directions[i];
            if (!(fds[i].revents & POLLIN))
                continue;
            char buffer[4096];
            const ssize_t n = ::read(d.from.master, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            const std::uint64_t offset = d.from.bytes;
            d.from.bytes += std::uint64_t(n);
            const Noise &noise = d.from.noise;
            for (ssize_t k = 0; k < n; ++k) {
                const std::uint64_t at = offset + std::uint64_t(k);
                // The extra byte joins the opposite queue without noise or counting, ahead of what
                // this round reads there.
                if (i == 0 && at == m_strayAt)
                    directions[1].queue.push_back('\x06');
                if (i == 0 && at == m_strayAt + m_strayFlip) {
                    buffer[k] = char(buffer[k] ^ 0x10);
                    ++d.from.flips;
                }
                // Three draws for every byte, whatever the chances, so that a
                // seed spoils the same bytes whichever kinds of noise are on.
                const double stall = chance(d.random);
                const double drop = chance(d.random);
                const double flip = chance(d.random);
                const int which = bit(d.random);
                // Stalls add up: two of 200 ms in one read hold the whole queue for about 400 ms.
                if (stall < noise.stall) {
                    d.stalledUntil = std::max(d.stalledUntil, Clock::now()) +
                                     std::chrono::milliseconds(noise.stallMs);
                    ++d.from.stalls;
                }
                if (drop < noise.drop) {
                    ++d.from.drops;
                    continue;
                }
                char c = buffer[k];
                if (flip < noise.flip) {
                    // Exactly one bit changes: with which at 4, 0x41 becomes 0x51.
                    c = char(c ^ (1 << which));
                    ++d.from.flips;
                }
                d.queue.push_back(c);
            }
        }

        for (int i = 0; i < 2; ++i) {
            Direction &d = directions[i];
            if (d.sent >= d.queue.size() || Clock::now() < d.stalledUntil)
                continue;
            // The master is non-blocking, so a full one fails here and the same bytes are tried
            // again next round.
            const ssize_t n =
                ::write(d.to.master, d.queue.data() + d.sent, d.queue.size() - d.sent);
            if (n > 0)
                d.sent += std::size_t(n);
            // Erasing only now saves moving the rest after each partial write. With 70000 queued
            // and 66000 sent, 4000 remain and sent restarts at 0.
            if (d.sent == d.queue.size() || d.sent >= QueueLimit) {
                d.queue.erase(0, d.sent);
                d.sent = 0;
            }
        }
    }
}

} // namespace modcfg
