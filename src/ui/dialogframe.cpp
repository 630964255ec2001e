/*
 * Gives dialogs their frame and their Enter key through two event filters. Each filter is a child
 * of the widget it watches, so it dies with that widget. One undoes a minimize once control is
 * back in the event loop; the other turns Enter into a button click before the text box sees the
 * key.
 */
#include "dialogframe.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

namespace modcfg {

namespace {

class MinimizeGuard : public QObject
{
public:
    explicit MinimizeGuard(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::WindowStateChange &&
            m_window->isMinimized()) {
            // Not from inside the state change itself: the window manager
            // may still be carrying out the minimize.
            QTimer::singleShot(0, m_window, [window = m_window] {
                // The event loop has run since the check above, so the state is tested again: a
                // window hidden meanwhile stays hidden. Clearing the one bit keeps the other
                // window states.
                if (window->isVisible() && window->isMinimized())
                    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
            });
        }
        return false;
    }

private:
    QWidget *m_window;
};

class EnterPresses : public QObject
{
public:
    EnterPresses(QPlainTextEdit *box, QAbstractButton *button)
        : QObject(box)
        , m_button(button)
    {
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // With the button disabled nothing is clicked, but the key is still swallowed, so no line
        // break gets in.
        if (m_button->isEnabled())
            m_button->click();
        return true;
    }

private:
    QAbstractButton *m_button;
};

} // namespace

void useDialogFrame(QWidget *window)
{
    window->setWindowFlags(DialogFrameFlags);
    window->installEventFilter(new MinimizeGuard(window));
}

void pressOnEnter(QPlainTextEdit *box, QAbstractButton *button)
{
    box->installEventFilter(new EnterPresses(box, button));
}

} // namespace modcfg
