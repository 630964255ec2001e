#pragma once

// A window's status line: a status bar holding one text.
//
// The command exchange adds a dot to the text on every poll of the port (a
// hundred a second while a module keeps silent), so the bar shows the text
// at most four times a second, cut to the bar's width with an ellipsis, and
// never asks its window for room: a status text, however long, never changes
// the size of the window. text() is always the whole text, every dot
// included. The text has a place of its own in the bar, so menu hints
// passing over the bar never wipe it.

#include <QElapsedTimer>
#include <QStatusBar>
#include <QString>
#include <QTimer>

#include "statusline.h"

namespace modcfg {

class StatusTextView;

class StatusBarLine : public QStatusBar, public StatusLine
{
    Q_OBJECT
public:
    explicit StatusBarLine(QWidget *parent = nullptr);

    QString text() const override { return m_text; }
    void setText(const QString &text) override;

    // What the bar shows now, before eliding: the first 400 characters of
    // text() as it was at the last repaint, a quarter of a second ago at most.
    QString shownText() const;
    // Milliseconds between two changes of what the bar shows.
    static constexpr int RepaintIntervalMs = 250;

private:
    void showPending();

    StatusTextView *m_view;
    QString m_text;
    QTimer m_repaint;
    // Since the bar last changed what it shows: a flow that keeps the event
    // loop busy (a transfer whose blocks are acknowledged at once) never
    // lets the timer run, and the texts it sets show all the same.
    QElapsedTimer m_shownAt;
};

} // namespace modcfg
