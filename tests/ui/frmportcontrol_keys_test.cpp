// The port window's keys: Enter is Select, Escape is Cancel, whatever has the
// focus; neither ever runs a switching sequence.

#include "fakeportenumerator.h"
#include "frmportcontrol.h"
#include "modalanswer.h"
#include "portlistmodel.h"
#include "scriptedserialport.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace modcfg {
namespace {

struct KeyCase
{
    const char *name;
    Qt::Key key;
    const char *focus; // the control that has the focus when the key comes
    const char *chosen;
};

const KeyCase KeyCases[] = {
    {"EnterOnEnterBoot", Qt::Key_Return, "cmdSwitchToBoot", "COM9"},
    {"EnterOnLeaveBoot", Qt::Key_Return, "cmdSwitchToDev", "COM9"},
    {"KeypadEnterOnTheBootList", Qt::Key_Enter, "cmbUSBBootList", "COM9"},
    {"EscapeOnEnterBoot", Qt::Key_Escape, "cmdSwitchToBoot", ""},
    {"EscapeOnSelect", Qt::Key_Escape, "cmdSelect", ""},
};

class PortWindowKeys : public testing::TestWithParam<KeyCase>
{
};

TEST_P(PortWindowKeys, SelectOrCancelOnly)
{
    const KeyCase &c = GetParam();
    auto enumerator = std::make_unique<FakePortEnumerator>();
    enumerator->next.records = {
        {"COM5", "USB\\VID_C252&PID_1701\\S1", "running on /dev/pts/5"},
        {"COM9", "USB\\VID_0483&PID_5740\\S2", "boot on /dev/pts/9"},
    };
    auto port = std::make_unique<ScriptedSerialPort>();
    ScriptedSerialPort &switchPort = *port;
    frmPortControl window(std::move(enumerator), std::move(port));

    QStringList after; // windows that came after the key
    QPointer<QTimer> stray;
    test::answerNextModal([&](QWidget *modal) {
        QWidget *target = modal->findChild<QWidget *>(QString::fromLatin1(c.focus));
        ASSERT_NE(target, nullptr);
        target->setFocus();
        // A sequence started by the key would show its reply in a box: it is
        // closed and named.
        stray = test::rejectEveryModal(after, &window);
        QTest::keyClick(target, c.key);
        // A key that started something else leaves the window open: the test
        // closes it, so that it fails instead of waiting.
        QTimer::singleShot(3000, &window, [&window] {
            if (window.isVisible())
                window.cmdCancel()->click();
        });
    });
    EXPECT_EQ(window.choosePort(), QString::fromLatin1(c.chosen));
    delete stray.data();
    EXPECT_TRUE(after.isEmpty()) << after.join(u'|').toStdString();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(switchPort.calls().contains(QStringLiteral("open")))
        << switchPort.calls().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Keys, PortWindowKeys, testing::ValuesIn(KeyCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace modcfg
