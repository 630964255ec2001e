#include "interruptwatcher.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace modcfg {

namespace {

// The handler only writes a byte; the event loop does the rest.
int SignalPipe[2] = {-1, -1};
volatile sig_atomic_t SignalsSeen = 0;
// Read in the handler: a lock-free atomic is safe there.
std::atomic<const char *> GraceNote{nullptr};
static_assert(std::atomic<const char *>::is_always_lock_free);

// A command that does not come to its next step within this time after the
// first signal ends all the same: a long parse or a wait in a system call
// must not keep a script's timeout or a technician's Ctrl-C waiting. Every
// step that talks to a module (a transfer's poll, an exchange's read) comes
// round far more often, so what a cancel needs is sent before.
constexpr unsigned GraceSeconds = 1;
constexpr int InterruptedStatus = 130;

void writeError(const char *text, size_t length)
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, length);
}

extern "C" void OnGraceOver(int)
{
    static const char text[] = "\nmodcfg-cli: interrupted\n";
    writeError(text, sizeof text - 1);
    if (const char *note = GraceNote.load()) {
        writeError(note, std::strlen(note));
        writeError("\n", 1);
    }
    ::_exit(InterruptedStatus);
}

extern "C" void OnSignal(int)
{
    if (SignalsSeen++ > 0) {
        // A second signal: at once.
        OnGraceOver(0);
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1);
    ::alarm(GraceSeconds);
}

} // namespace

InterruptWatcher::InterruptWatcher()
{
    if (::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(SignalPipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &InterruptWatcher::onSignal);

    SignalsSeen = 0;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    // System calls go on after the handler: the grace timer, not an
    // interrupted call, ends a command that does not stop by itself.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    struct sigaction grace = {};
    grace.sa_handler = OnGraceOver;
    sigemptyset(&grace.sa_mask);
    ::sigaction(SIGALRM, &grace, nullptr);
}

InterruptWatcher::~InterruptWatcher()
{
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    // The command has ended: no grace timer ends what comes after it.
    ::alarm(0);
    ::signal(SIGALRM, SIG_DFL);
    m_notifier.reset();
    for (int &fd : SignalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void InterruptWatcher::setGraceNote(const char *note)
{
    GraceNote.store(note);
}

void InterruptWatcher::onSignal()
{
    char bytes[16];
    while (::read(SignalPipe[0], bytes, sizeof bytes) > 0) {
    }
    if (m_interrupted)
        return;
    m_interrupted = true;
    if (m_callback)
        m_callback();
}

} // namespace modcfg
