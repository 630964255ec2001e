#pragma once

// The frame every window of the program except the main window gets: a
// dialog's frame with a caption and a close button, no minimize and no
// maximize. The value editors, the port window, the flasher, the file window
// and the message boxes are modal; minimizing one would take the main window
// with it (a window manager minimizes a modal window together with the window
// it belongs to), and the technician would be left without either.

#include <Qt>

class QAbstractButton;
class QPlainTextEdit;
class QWidget;

namespace modcfg {

inline constexpr Qt::WindowFlags DialogFrameFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// Gives window the dialog frame. Some window managers keep their minimize
// button on every frame whatever the window asks for; a dialog minimized
// that way is shown again at once (which brings its main window back too).
// Call before the window is first shown; window keeps what this installs
// for its life.
void useDialogFrame(QWidget *window);

// Enter (either key, with any modifier) in box presses button, the dialog's
// OK, instead of breaking the line: in a dialog Enter means OK. Both must
// belong to the same dialog.
void pressOnEnter(QPlainTextEdit *box, QAbstractButton *button);

} // namespace modcfg
