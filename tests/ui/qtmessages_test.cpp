#include "qtmessages.h"

#include "modalanswer.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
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

} // namespace
} // namespace modcfg
