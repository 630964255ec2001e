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
    return m_label->text();
}

void StatusBarLine::setText(const QString &text)
{
    m_label->setText(text);
}

} // namespace modcfg
