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
};

} // namespace modcfg
