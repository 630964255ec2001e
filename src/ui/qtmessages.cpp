/*
 * Shows each message in a modal box built for that one call and waits for the answer.
 */
#include "qtmessages.h"

#include "dialogframe.h"

#include <QMessageBox>

namespace modcfg {

namespace {

int runBox(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons)
{
    // The box lives on the stack: exec() runs its own event loop and returns the pressed button
    // before the box is destroyed.
    QMessageBox box(QMessageBox::NoIcon, AppTitle, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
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
    runBox(m_parent, text, QMessageBox::Ok);
}

bool QtMessages::askOkCancel(const QString &text)
{
    // Escape or closing the box counts as Cancel, so it gives false.
    return runBox(m_parent, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

} // namespace modcfg
