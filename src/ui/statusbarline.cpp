#include "statusbarline.h"

#include <QLabel>

namespace modcfg {

StatusBarLine::StatusBarLine(QWidget *parent)
    : QStatusBar(parent)
    , m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("StatusBar"));
    setSizeGripEnabled(false);
    m_label->setTextFormat(Qt::PlainText);
    addWidget(m_label, 1);
}

QString StatusBarLine::text() const
{
    return m_text;
}

void StatusBarLine::setText(const QString &text)
{
    m_text = text;
    // Some texts hold line breaks ("Update completed succesfully", CR LF,
    // the count): the bar shows them on one line, a space for each break,
    // instead of growing.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    shown.replace(QLatin1Char('\r'), QLatin1Char(' '));
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_label->setText(shown);
}

} // namespace modcfg
