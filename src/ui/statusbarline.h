#pragma once

// A window's status line: a status bar holding one text. The text is kept
// in a label, so menu hints passing over the bar never wipe it, and shown on
// one line: a line break in it shows as a space. text() gives it back as set.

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

    // What the bar shows: the text on one line.
    QLabel *label() const { return m_label; }

private:
    QString m_text;
    QLabel *m_label;
};

} // namespace modcfg
