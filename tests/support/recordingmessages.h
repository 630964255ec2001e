#pragma once

#include "messages.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace modcfg {

// Messages for tests: records every text shown (show and askOkCancel alike,
// in order) and answers askOkCancel from a script of answers; once the
// script is used up it answers defaultAnswer() (OK unless changed).
class RecordingMessages : public Messages
{
public:
    void show(const QString &text) override { m_shown << text; }
    bool askOkCancel(const QString &text) override
    {
        m_shown << text;
        m_asked << text;
        return m_answers.isEmpty() ? m_defaultAnswer : m_answers.takeFirst();
    }

    // Texts of show() and askOkCancel() in order.
    const QStringList &shown() const { return m_shown; }
    // Texts of askOkCancel() only.
    const QStringList &asked() const { return m_asked; }
    // true: OK, false: Cancel.
    void pushAnswer(bool ok) { m_answers << ok; }
    void setDefaultAnswer(bool ok) { m_defaultAnswer = ok; }
    bool defaultAnswer() const { return m_defaultAnswer; }
    void clear()
    {
        m_shown.clear();
        m_asked.clear();
        m_answers.clear();
    }

private:
    QStringList m_shown;
    QStringList m_asked;
    QList<bool> m_answers;
    bool m_defaultAnswer = true;
};

} // namespace modcfg
