#pragma once

#include "statusline.h"

#include <QString>
#include <QStringList>

namespace modcfg {

// A status line for tests: keeps the current text and every text ever set,
// in order (history()), including repeated ones.
class RecordingStatusLine : public StatusLine
{
public:
    QString text() const override { return m_text; }
    void setText(const QString &text) override
    {
        m_text = text;
        m_history << text;
    }
    const QStringList &history() const { return m_history; }
    void clear()
    {
        m_text.clear();
        m_history.clear();
    }

private:
    QString m_text;
    QStringList m_history;
};

// A status line that keeps only the current text: for long runs, where a
// history would grow with every update.
class LastTextStatusLine : public StatusLine
{
public:
    QString text() const override { return m_text; }
    void setText(const QString &text) override { m_text = text; }

private:
    QString m_text;
};

} // namespace modcfg
