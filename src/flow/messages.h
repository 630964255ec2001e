#pragma once

#include <QString>

namespace modcfg {

// The button of a question that Enter presses. Cancel for every question
// whose OK writes to a module (the one read or another), or throws the
// technician's work away: a stray Enter then does nothing that cannot be
// undone. A view that asks in a dialog of its own (a long change list) gives
// the same button the focus.
enum class DefaultButton { Ok, Cancel };

// How a flow talks to the technician: message boxes with the application's
// title and OK, or OK and Cancel (the GUI), standard error and an exit status
// (the command line), a recorder (the tests).
class Messages
{
public:
    virtual ~Messages() = default;
    // Shows text and returns when it was confirmed.
    virtual void show(const QString &text) = 0;
    // Shows text with OK and Cancel, Enter pressing defaultButton; true for OK.
    virtual bool askOkCancel(const QString &text, DefaultButton defaultButton) = 0;
};

} // namespace modcfg
