#pragma once

#include "messages.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace modcfg {

// Messages for tests: records every text shown (show and askOkCancel alike,
// in order) and answers askOkCancel from a script of answers. A question
// that no answer was scripted for fails the test (and is answered Cancel),
// unless the test said how every further question is answered
// (answerEveryQuestion), so no flow can ask something nobody expected and
// go on as if OK had been pressed.
class RecordingMessages : public Messages
{
public:
    void show(const QString &text) override { m_shown << text; }
    bool askOkCancel(const QString &text, DefaultButton defaultButton) override
    {
        m_shown << text;
        m_asked << text;
        m_defaults << defaultButton;
        if (!m_answers.isEmpty())
            return m_answers.takeFirst();
        if (m_everyAnswer)
            return *m_everyAnswer;
        ADD_FAILURE() << "a question that no answer was scripted for: " << text.toStdString();
        return false;
    }

    // Texts of show() and askOkCancel() in order.
    const QStringList &shown() const { return m_shown; }
    // Texts of askOkCancel() only.
    const QStringList &asked() const { return m_asked; }
    // The default button of each question asked, in order.
    const QList<DefaultButton> &askedDefaults() const { return m_defaults; }
    // The answer to the next question not yet answered; true: OK, false:
    // Cancel.
    void pushAnswer(bool ok) { m_answers << ok; }
    // Once the scripted answers are used up, every question is answered ok.
    void answerEveryQuestion(bool ok) { m_everyAnswer = ok; }
    // Scripted answers not yet used.
    int pendingAnswers() const { return int(m_answers.size()); }
    // Forgets what was shown and the answers not used; answerEveryQuestion
    // ends too.
    void clear()
    {
        m_shown.clear();
        m_asked.clear();
        m_defaults.clear();
        m_answers.clear();
        m_everyAnswer.reset();
    }

private:
    QStringList m_shown;
    QStringList m_asked;
    QList<DefaultButton> m_defaults;
    QList<bool> m_answers;
    std::optional<bool> m_everyAnswer;
};

} // namespace modcfg
