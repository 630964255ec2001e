#include "qtmessages.h"

#include "messagelistbox.h"
#include "modalanswer.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace modcfg {
namespace {

struct BoxCase
{
    const char *name;
    bool ask;      // askOkCancel instead of show
    bool clickOk;  // which button the technician presses
    bool expected; // askOkCancel's answer
};

constexpr BoxCase boxCases[] = {
    {"show", false, true, true},
    {"askOk", true, true, true},
    {"askCancel", true, false, false},
};

class QtMessagesTest : public testing::TestWithParam<BoxCase>
{
};

TEST_P(QtMessagesTest, CaptionNoIconPlainTextAndButtons)
{
    const BoxCase &c = GetParam();
    // Markup and line breaks must reach the technician untouched.
    const QString text =
        QStringLiteral("Error! Config was not set\r\nWrong data context! <b>x</b>");
    QString title, shownText;
    QMessageBox::Icon icon = QMessageBox::Warning;
    Qt::TextFormat format = Qt::RichText;
    QList<QMessageBox::StandardButton> buttons;
    Qt::WindowFlags flags;
    test::answerNextModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        flags = box->windowFlags();
        title = box->windowTitle();
        shownText = box->text();
        icon = box->icon();
        format = box->textFormat();
        for (QAbstractButton *b : box->buttons())
            buttons << box->standardButton(b);
        box->button(c.clickOk ? QMessageBox::Ok : QMessageBox::Cancel)->click();
    });
    QtMessages messages;
    bool answer = true;
    if (c.ask)
        answer = messages.askOkCancel(text, DefaultButton::Cancel);
    else
        messages.show(text);

    EXPECT_EQ(title, QStringLiteral("modcfg"));
    // A dialog's frame that asks for no minimize and no maximize.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags.testFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint));
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(shownText, text);
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(format, Qt::PlainText);
    if (c.ask) {
        EXPECT_EQ(buttons.size(), 2);
        EXPECT_TRUE(buttons.contains(QMessageBox::Ok));
        EXPECT_TRUE(buttons.contains(QMessageBox::Cancel));
    } else {
        EXPECT_EQ(buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    }
    EXPECT_EQ(answer, c.expected);
}

// Takes the last part of each test's name from the table, as in
// Boxes/QtMessagesTest.CaptionNoIconPlainTextAndButtons/askOk. The names must therefore be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Boxes, QtMessagesTest, testing::ValuesIn(boxCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct EnterCase
{
    const char *name;
    DefaultButton defaultButton;
    bool expected; // what Enter answers
};

constexpr EnterCase enterCases[] = {
    {"okByDefault", DefaultButton::Ok, true},
    {"cancelByDefault", DefaultButton::Cancel, false},
};

class QtMessagesEnter : public testing::TestWithParam<EnterCase>
{
};

// A technician who presses Enter gets the question's default button, and
// only that one has the focus.
TEST_P(QtMessagesEnter, EnterPressesTheDefaultButton)
{
    const EnterCase &c = GetParam();
    QMessageBox::StandardButton defaultShown = QMessageBox::NoButton;
    test::answerNextModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        if (box->defaultButton())
            defaultShown = box->standardButton(box->defaultButton());
        QTest::keyClick(box, Qt::Key_Return);
    });
    QtMessages messages;
    EXPECT_EQ(messages.askOkCancel(QStringLiteral("Throw them away?"), c.defaultButton),
              c.expected);
    EXPECT_EQ(defaultShown, c.expected ? QMessageBox::Ok : QMessageBox::Cancel);
}

INSTANTIATE_TEST_SUITE_P(Defaults, QtMessagesEnter, testing::ValuesIn(enterCases),
                         [](const auto &info) { return std::string(info.param.name); });

// How the technician answers the long list.
enum class ListAnswer { Enter, Escape, ClickOk, ClickCancel };

class LongListTest : public testing::TestWithParam<ListAnswer>
{
};

TEST_P(LongListTest, ScrollsInsideTheScreenWithItsButtonsInViewAndCancelFirst)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    QString text = QStringLiteral("The write changes:");
    for (int i = 0; i < 10000; ++i)
        text += QStringLiteral("\nOpt %1: 00 -> 01").arg(i, 5, 10, QLatin1Char('0'));
    ASSERT_TRUE(MessageListBox::isTooLongForABox(text, &window));
    EXPECT_FALSE(MessageListBox::isTooLongForABox(QStringLiteral("Write it?"), &window));

    QString title;
    QString shown;
    bool inside = false;
    bool buttonsInView = false;
    bool cancelIsDefault = false;
    test::answerNextModal([&](QWidget *w) {
        auto *box = qobject_cast<MessageListBox *>(w);
        if (!box) {
            // A message box as tall as the list: closed, so that the test
            // fails instead of waiting.
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
            FAIL() << w->metaObject()->className();
        }
        title = box->windowTitle();
        shown = box->txtMessage()->toPlainText();
        inside = box->screen()->availableGeometry().contains(box->geometry());
        const QRect room = box->rect();
        buttonsInView =
            box->cmdOK()->isVisible() && box->cmdCancel()->isVisible() &&
            room.contains(QRect(box->cmdOK()->mapTo(box, QPoint()), box->cmdOK()->size())) &&
            room.contains(QRect(box->cmdCancel()->mapTo(box, QPoint()), box->cmdCancel()->size()));
        cancelIsDefault = box->cmdCancel()->isDefault() && !box->cmdOK()->isDefault();
        switch (GetParam()) {
        case ListAnswer::Enter:
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
            break;
        case ListAnswer::Escape:
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
            break;
        case ListAnswer::ClickOk:
            box->cmdOK()->click();
            break;
        case ListAnswer::ClickCancel:
            box->cmdCancel()->click();
            break;
        }
    });
    QtMessages messages(&window);
    const bool answer = messages.askOkCancel(text, DefaultButton::Cancel);
    EXPECT_EQ(title, QStringLiteral("modcfg"));
    EXPECT_EQ(shown, text);
    EXPECT_TRUE(inside);
    EXPECT_TRUE(buttonsInView);
    EXPECT_TRUE(cancelIsDefault);
    EXPECT_EQ(answer, GetParam() == ListAnswer::ClickOk);
}

INSTANTIATE_TEST_SUITE_P(Answers, LongListTest,
                         testing::Values(ListAnswer::Enter, ListAnswer::Escape, ListAnswer::ClickOk,
                                         ListAnswer::ClickCancel));

} // namespace
} // namespace modcfg
