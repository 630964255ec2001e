#pragma once

// A module of the test's own on a pseudo-terminal, for faults the simulator
// does not play: it reads command lines (ending in CR) and sends whatever
// the test's script says for each, from a thread of its own, so the code
// under test may wait for it in its event loop or block in a read. A reply
// may go on for ever (garbage without an end) until the next command comes.
//
// The device to open is devicePath(); the module's side is the master of a
// PtyPair. The destructor stops the thread and hangs the device up.

#include "ptypair.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace modcfg {

class PtyModule
{
public:
    struct Reply
    {
        QByteArray bytes; // sent once, as fast as the device takes them
        // Sent after bytes again and again, until the next command arrives.
        QByteArray endless;
    };
    // Called on the module's thread with each command line, without its CR
    // (bytes below 32 other than tab dropped, as a boot loader does).
    using Script = std::function<Reply(const QByteArray &command)>;

    explicit PtyModule(Script script);
    ~PtyModule();
    PtyModule(const PtyModule &) = delete;
    PtyModule &operator=(const PtyModule &) = delete;

    bool isValid() const { return m_pty.isValid(); }
    QString devicePath() const { return m_pty.slavePath(); }
    // The command lines received so far, in order.
    QList<QByteArray> commands() const;

    // The usual reply: the echo, CR LF, the answer and the prompt.
    static QByteArray answer(const QByteArray &command, const QByteArray &text);

private:
    void run();

    PtyPair m_pty;
    Script m_script;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QList<QByteArray> m_commands;
    std::thread m_thread;
};

} // namespace modcfg
