#pragma once

// The boot loader's command line: collects bytes into lines ended by CR and
// answers each line the way the module does: the line echoed with CR LF, the
// answer text, then CR LF, ">" and a blank. LF and other control bytes
// (except TAB) are dropped, so stray XMODEM bytes or the LF after "RUN" never
// become part of a command; empty lines get no answer.

#include <QByteArray>
#include <QString>

#include <optional>

namespace modsim {

class ModuleState;

class LineResponder
{
public:
    struct Reply
    {
        enum class Action {
            None,   // just send the bytes
            Run,    // send the bytes, then restart into the application
            Boot,   // send the bytes, then start the XMODEM receiver
            Vanish, // hang up at once, nothing is sent
        };
        QString command;  // the line as received, without CR
        QByteArray bytes; // echo, answer and prompt (empty when nothing is sent)
        Action action = Action::None;
    };

    explicit LineResponder(ModuleState &state);

    // Adds bytes from the line.
    void append(const QByteArray &bytes);
    // The reply to the next complete line, if one is there.
    std::optional<Reply> next();
    // Hands over the bytes after the last line taken and forgets them (what
    // followed "BOOT" belongs to the receiver).
    QByteArray takeRest();

private:
    QByteArray answer(const QString &line, Reply::Action *action);

    ModuleState &m_state;
    QByteArray m_pending;
};

} // namespace modsim
