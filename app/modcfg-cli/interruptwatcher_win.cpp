// Ctrl-C, Ctrl-Break and a closed console window on Windows. The system
// calls the handler on a thread of its own: it hands the first event to the
// event loop and waits there for the grace time; a command still running
// then, or a second event, ends the program at once with exit status 130.

#include "interruptwatcher.h"

#include "standardstreams.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <atomic>
#include <cstring>

#include <windows.h>

namespace modcfg {

namespace {

// A command that does not come to its next step within this time after the
// first event ends all the same, as on Unix.
constexpr DWORD GraceMs = 1000;
constexpr UINT InterruptedStatus = 130;

// One watcher per program: what the handler posts, whether a command still
// runs, and how often the handler ran.
std::function<void()> PostInterrupt;
std::atomic<bool> Watching{false};
std::atomic<int> Events{0};
std::atomic<const char *> GraceNote{nullptr};

[[noreturn]] void EndInterrupted()
{
    static const char text[] = "\nmodcfg-cli: interrupted\n";
    DWORD written = 0;
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    ::WriteFile(error, text, DWORD(sizeof text - 1), &written, nullptr);
    if (const char *note = GraceNote.load()) {
        ::WriteFile(error, note, DWORD(std::strlen(note)), &written, nullptr);
        ::WriteFile(error, "\n", 1, &written, nullptr);
    }
    // ExitProcess skips what runs at a normal exit.
    RestoreConsole();
    ::ExitProcess(InterruptedStatus);
}

BOOL WINAPI OnConsoleEvent(DWORD type)
{
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT)
        return FALSE;
    if (!Watching)
        return FALSE;
    if (Events.fetch_add(1) > 0)
        EndInterrupted();
    PostInterrupt();
    ::Sleep(GraceMs);
    if (Watching)
        EndInterrupted();
    return TRUE;
}

} // namespace

InterruptWatcher::InterruptWatcher()
{
    Events = 0;
    PostInterrupt = [this] {
        QMetaObject::invokeMethod(
            this, [this] { onSignal(); }, Qt::QueuedConnection);
    };
    Watching = true;
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void InterruptWatcher::setGraceNote(const char *note)
{
    GraceNote.store(note);
}

InterruptWatcher::~InterruptWatcher()
{
    // The command has ended: no grace time ends what comes after it.
    Watching = false;
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

void InterruptWatcher::onSignal()
{
    if (m_interrupted)
        return;
    m_interrupted = true;
    if (m_callback)
        m_callback();
}

} // namespace modcfg
