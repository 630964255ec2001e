#pragma once

#include <QString>

namespace modcfg {

// How a flow talks to the technician: message boxes with the application's
// title and OK, or OK and Cancel (the GUI), standard error and an exit status
// (the command line), a recorder (the tests).
class Messages
{
public:
    virtual ~Messages() = default;
    // Shows text and returns when it was confirmed.
    virtual void show(const QString &text) = 0;
    // Shows text with OK and Cancel; true for OK.
    virtual bool askOkCancel(const QString &text) = 0;
};

} // namespace modcfg
