#include "qtmessages.h"

#include "dialogframe.h"
#include "messagelistbox.h"

#include <QMessageBox>

namespace modcfg {

namespace {

int runBox(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons,
           QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(QMessageBox::NoIcon, AppTitle, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    // Enter presses the default button; Escape is Cancel where there is one.
    box.setDefaultButton(defaultButton);
    box.setObjectName(QStringLiteral("MessageBox"));
    useDialogFrame(&box);
    return box.exec();
}

} // namespace

QtMessages::QtMessages(QWidget *parent)
    : m_parent(parent)
{
}

void QtMessages::show(const QString &text)
{
    if (MessageListBox::isTooLongForABox(text, m_parent)) {
        MessageListBox box(text, false, false, m_parent);
        box.exec();
        return;
    }
    runBox(m_parent, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtMessages::askOkCancel(const QString &text, DefaultButton defaultButton)
{
    // A list too long for the screen (the changes a write would make) comes
    // in a box that scrolls, its buttons always in view.
    if (MessageListBox::isTooLongForABox(text, m_parent)) {
        MessageListBox box(text, true, defaultButton == DefaultButton::Cancel, m_parent);
        return box.exec() == QDialog::Accepted;
    }
    const QMessageBox::StandardButton button =
        defaultButton == DefaultButton::Cancel ? QMessageBox::Cancel : QMessageBox::Ok;
    return runBox(m_parent, text, QMessageBox::Ok | QMessageBox::Cancel, button) == QMessageBox::Ok;
}

} // namespace modcfg
