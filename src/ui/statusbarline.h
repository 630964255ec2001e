#pragma once

// A window's status line: a status bar holding one text. The text is kept
// in a label, so menu hints passing over the bar never wipe it.

#include <QStatusBar>

#include "statusline.h"

class QLabel;

namespace modcfg {

class StatusBarLine : public QStatusBar, public StatusLine
{
    Q_OBJECT
public:
    explicit StatusBarLine(QWidget *parent = nullptr);

    QString text() const override;
    void setText(const QString &text) override;

private:
    QLabel *m_label;
};

} // namespace modcfg
