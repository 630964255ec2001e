#pragma once

// Display-only text boxes, and showing a logic object's texts in boxes
// without disturbing the technician: a box is only written when its text
// really differs, so the cursor stays where it is while typing.

#include "functions.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextDocument>

namespace modcfg {

// A tooltip that shows text as the characters it is: control characters
// written out, and a text that looks like markup (a module's answer may)
// not taken as markup. Line breaks of text stay line breaks.
inline QString PlainToolTip(const QString &text)
{
    const QString shown = VisibleText(text, true);
    if (!Qt::mightBeRichText(shown))
        return shown;
    QString escaped = shown.toHtmlEscaped();
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    escaped.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    return QStringLiteral("<p style=\"white-space:pre\">") + escaped + QStringLiteral("</p>");
}

// A one-line box the technician can read and copy from but not change.
inline QLineEdit *makeDisplayLine(const QString &name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    return box;
}

// The same with several lines and a vertical scroll bar.
inline QPlainTextEdit *makeDisplayText(const QString &name, QWidget *parent)
{
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return box;
}

// A display-only box shows the beginning of a text too long for it (setting
// a text puts the cursor, and with it the visible part, at its end), and
// holds the whole text as its tooltip.
inline void syncText(QLineEdit *box, const QString &text)
{
    if (box->text() != text) {
        box->setText(text);
        if (box->isReadOnly()) {
            box->setCursorPosition(0);
            box->setToolTip(PlainToolTip(text));
        }
    }
}

// Multi-line boxes report every change, code or not; the blocker keeps the
// shown text from being handed back as typed.
inline void syncText(QPlainTextEdit *box, const QString &text)
{
    if (box->toPlainText() != text) {
        const QSignalBlocker blocker(box);
        box->setPlainText(text);
    }
}

} // namespace modcfg
