#pragma once

#include <QString>

namespace modcfg {

// One line of progress text at the bottom of a window (a status bar, the
// command line's standard error, a test's recorder).
class StatusLine
{
public:
    virtual ~StatusLine() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
    // The terminal sent command (without its CR) to the module: a status
    // line that names the commands listens here, not to the text.
    virtual void commandSent(const QString &command) { (void)command; }
};

} // namespace modcfg
