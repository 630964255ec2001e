/*
 * Plays the device end of a serial line from one background thread, which polls the master side,
 * gathers command lines, asks the script about each and sends the reply. Only that thread touches
 * the output buffers; the command list is shared under a mutex and the stop flag is atomic.
 */
#include "ptymodule.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace modcfg {

PtyModule::PtyModule(Script script)
    : m_script(std::move(script))
{
    if (m_pty.isValid())
        m_thread = std::thread([this] { run(); });
}

PtyModule::~PtyModule()
{
    m_stop = true;
    // Joining here keeps the members alive until run() has returned, at most one 20 ms poll after
    // an idle wait.
    if (m_thread.joinable())
        m_thread.join();
}

QList<QByteArray> PtyModule::commands() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

QByteArray PtyModule::answer(const QByteArray &command, const QByteArray &text)
{
    return command + "\r\n" + text + "\r\n> ";
}

void PtyModule::run()
{
    const int fd = m_pty.masterHandle();
    QByteArray line;
    QByteArray pending;
    QByteArray endless;
    char buffer[4096];
    while (!m_stop) {
        // POLLOUT is requested only with something to send, otherwise a writable device would make
        // poll return at once and the loop spin.
        const bool sending = !pending.isEmpty() || !endless.isEmpty();
        pollfd pfd{fd, short(POLLIN | (sending ? POLLOUT : 0)), 0};
        if (::poll(&pfd, 1, 20) <= 0)
            continue;
        if (pfd.revents & POLLIN) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            for (ssize_t i = 0; i < n; ++i) {
                const char c = buffer[i];
                if (c != '\r') {
                    if (quint8(c) >= 32 || c == '\t')
                        line += c;
                    continue;
                }
                if (line.isEmpty())
                    continue;
                {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    m_commands << line;
                }
                const Reply reply = m_script(line);
                line.clear();
                pending += reply.bytes;
                // The rest of an unfinished round stays in pending and precedes the new reply; an
                // empty endless stops the repetition.
                endless = reply.endless;
            }
        }
        if (pfd.revents & POLLOUT) {
            if (pending.isEmpty())
                pending = endless; // the next round of the endless text
            const ssize_t n = ::write(fd, pending.constData(), size_t(pending.size()));
            if (n > 0)
                pending.remove(0, n);
        }
        if (pfd.revents & (POLLERR | POLLNVAL))
            break;
    }
}

} // namespace modcfg
