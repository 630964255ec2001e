// The tests' message recorder: a question that no test scripted must fail
// the test that asked it, not pass as if OK had been pressed.

#include "recordingmessages.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace modcfg {
namespace {

TEST(RecordingMessages, AnUnscriptedQuestionFailsTheTestAndIsCancelled)
{
    RecordingMessages messages;
    messages.pushAnswer(true);
    EXPECT_TRUE(messages.askOkCancel(QStringLiteral("first"), DefaultButton::Cancel));
    bool answer = true;
    EXPECT_NONFATAL_FAILURE(
        answer = messages.askOkCancel(QStringLiteral("Throw them away?"), DefaultButton::Cancel),
        "Throw them away?");
    EXPECT_FALSE(answer);
    EXPECT_EQ(messages.asked(), (QStringList{"first", "Throw them away?"}));
    EXPECT_EQ(messages.askedDefaults(), QList<DefaultButton>(2, DefaultButton::Cancel));
}

TEST(RecordingMessages, EveryQuestionIsAnsweredOnlyWhenTheTestSaysSo)
{
    RecordingMessages messages;
    messages.answerEveryQuestion(true);
    EXPECT_TRUE(messages.askOkCancel(QStringLiteral("a"), DefaultButton::Ok));
    EXPECT_TRUE(messages.askOkCancel(QStringLiteral("b"), DefaultButton::Cancel));
    messages.clear();
    EXPECT_NONFATAL_FAILURE((void)messages.askOkCancel(QStringLiteral("c"), DefaultButton::Ok),
                            "no answer was scripted");
}

} // namespace
} // namespace modcfg
