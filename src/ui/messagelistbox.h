#pragma once

// A message too long for a message box (the change list of a module with
// thousands of options): the text in a read-only box that scrolls, with OK,
// or OK and Cancel, always on screen below it. The dialog takes the room the
// text needs, at most most of the screen it opens on. Like a message box it
// has the application's title as caption and shows the text as plain text,
// exactly as given.

#include <QDialog>

class QDialogButtonBox;
class QPlainTextEdit;
class QPushButton;

namespace modcfg {

class MessageListBox : public QDialog
{
    Q_OBJECT
public:
    // withCancel: OK and Cancel, else OK only. cancelIsDefault: Enter is
    // Cancel (a question whose OK writes to a module); else Enter is OK.
    // Escape and the frame's close button are Cancel (or OK without one).
    MessageListBox(const QString &text, bool withCancel, bool cancelIsDefault,
                   QWidget *parent = nullptr);

    QPlainTextEdit *txtMessage() const { return m_txtMessage; }
    QPushButton *cmdOK() const { return m_cmdOK; }
    // nullptr without Cancel.
    QPushButton *cmdCancel() const { return m_cmdCancel; }

    // Whether text is too long for a message box on the screen of parent:
    // more lines than half the screen's height holds.
    static bool isTooLongForABox(const QString &text, const QWidget *parent);

private:
    QPlainTextEdit *m_txtMessage;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdCancel = nullptr;
};

} // namespace modcfg
