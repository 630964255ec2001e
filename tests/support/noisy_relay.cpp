// A bad serial line between two programs, for the benchmark scripts.
//
// noisy_relay --seed N --link-a PATH --link-b PATH
//             [--to-b FLIP,DROP,STALL] [--to-a FLIP,DROP,STALL] [--stall-ms MS]
//
// Makes two raw pseudo-terminals with symbolic links at PATH (a sender opens
// the one at --link-a, a receiver the one at --link-b), prints "ready" and
// copies between them, spoiling bytes with the given chances per byte (as
// NoisyRelay describes), until SIGTERM or SIGINT. Then it removes the links
// and prints what it did per direction, one line each.

#include "noisyrelay.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <pthread.h>
#include <unistd.h>

namespace {

bool parseNoise(const char *text, modcfg::NoisyRelay::Noise &noise)
{
    char *end = nullptr;
    noise.flip = std::strtod(text, &end);
    if (*end != ',')
        return false;
    noise.drop = std::strtod(end + 1, &end);
    if (*end != ',')
        return false;
    noise.stall = std::strtod(end + 1, &end);
    return *end == '\0';
}

int usage()
{
    std::fprintf(stderr, "usage: noisy_relay --seed N --link-a PATH --link-b PATH "
                         "[--to-b FLIP,DROP,STALL] [--to-a FLIP,DROP,STALL] [--stall-ms MS]\n");
    return 2;
}

void print(const char *name, const modcfg::NoisyRelay::Counts &c)
{
    std::printf("%s bytes %llu flips %llu drops %llu stalls %llu\n", name,
                static_cast<unsigned long long>(c.bytes), static_cast<unsigned long long>(c.flips),
                static_cast<unsigned long long>(c.drops),
                static_cast<unsigned long long>(c.stalls));
}

} // namespace

int main(int argc, char **argv)
{
    unsigned long long seed = 1;
    std::string linkA, linkB;
    modcfg::NoisyRelay::Noise toB, toA;
    int stallMs = 200;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return usage();
        const char *value = argv[++i];
        if (option == "--seed")
            seed = std::strtoull(value, nullptr, 10);
        else if (option == "--link-a")
            linkA = value;
        else if (option == "--link-b")
            linkB = value;
        else if (option == "--stall-ms")
            stallMs = std::atoi(value);
        else if (option == "--to-b") {
            if (!parseNoise(value, toB))
                return usage();
        } else if (option == "--to-a") {
            if (!parseNoise(value, toA))
                return usage();
        } else {
            return usage();
        }
    }
    if (linkA.empty() || linkB.empty())
        return usage();
    toB.stallMs = toA.stallMs = stallMs;

    // The signals are taken by sigwait below, not by a handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    modcfg::NoisyRelay relay(seed, toB, toA);
    if (!relay.start()) {
        std::fprintf(stderr, "noisy_relay: %s\n", qPrintable(relay.errorString()));
        return 1;
    }
    ::unlink(linkA.c_str());
    ::unlink(linkB.c_str());
    if (::symlink(QFile::encodeName(relay.pathA()).constData(), linkA.c_str()) != 0 ||
        ::symlink(QFile::encodeName(relay.pathB()).constData(), linkB.c_str()) != 0) {
        std::fprintf(stderr, "noisy_relay: cannot make the links: %s\n", std::strerror(errno));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    relay.stop();
    ::unlink(linkA.c_str());
    ::unlink(linkB.c_str());
    print("to-b", relay.countsToB());
    print("to-a", relay.countsToA());
    return 0;
}
