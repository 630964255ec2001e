#include "binvalueeditor.h"
#include "dialogvalueeditors.h"
#include "frmbinvaledit.h"
#include "frmintvaledit.h"
#include "frmstrvaledit.h"
#include "intvalueeditor.h"
#include "strvalueeditor.h"

#include "modalanswer.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace modcfg {
namespace {

// Types text into a box as the technician would (after emptying it).
void type(QWidget *box, const QString &text)
{
    box->setFocus();
    if (auto *line = qobject_cast<QLineEdit *>(box))
        line->selectAll();
    else if (auto *multi = qobject_cast<QPlainTextEdit *>(box))
        multi->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

// Runs the dialog modally as the tree does; `press` acts on it once it is
// shown. Message boxes that come up meanwhile are answered with OK and
// returned; a dialog still open after a message (a wrong entry) is then
// cancelled.
QStringList runModal(QDialog &dialog, const std::function<void()> &press)
{
    QStringList messages;
    bool pressed = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            messages << box->text();
            QTimer::singleShot(0, box->button(QMessageBox::Ok), &QAbstractButton::click);
        } else if (modal == &dialog && !pressed) {
            pressed = true;
            // Not from inside this slot: a message box opened by the press
            // must find the poll free to answer it.
            QTimer::singleShot(0, &dialog, press);
        } else if (modal == &dialog && !messages.isEmpty()) {
            dialog.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
        }
    });
    poll.start();
    QTimer::singleShot(20000, &dialog, [&] { dialog.reject(); }); // never hang a test
    dialog.exec();
    return messages;
}

TEST(ValueEditDialogs, StartStates)
{
    IntValueEditor intEditor;
    BinValueEditor binEditor;
    StrValueEditor strEditor;
    frmIntValEdit intDialog(intEditor);
    frmBinValEdit binDialog(binEditor);
    frmStrValEdit strDialog(strEditor);

    for (QDialog *d : std::initializer_list<QDialog *>{&intDialog, &binDialog, &strDialog}) {
        SCOPED_TRACE(d->objectName().toStdString());
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Value edit"));
        EXPECT_TRUE(d->isModal());
        auto *ok = d->findChild<QPushButton *>(QStringLiteral("cmdOK"));
        auto *cancel = d->findChild<QPushButton *>(QStringLiteral("cmdCancel"));
        ASSERT_TRUE(ok && cancel);
        EXPECT_EQ(ok->text(), QStringLiteral("OK"));
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    }
    EXPECT_FALSE(intDialog.txtMin()->isEnabled());
    EXPECT_FALSE(intDialog.txtMax()->isEnabled());
    EXPECT_TRUE(intDialog.txtOptValue()->isEnabled());
    EXPECT_EQ(intDialog.optDecHex(0)->text(), QStringLiteral("Hex"));
    EXPECT_EQ(intDialog.optDecHex(1)->text(), QStringLiteral("Dec"));
    EXPECT_TRUE(intDialog.optDecHex(0)->isChecked());
    EXPECT_FALSE(binDialog.txtLen()->isEnabled());
    EXPECT_EQ(binDialog.txtValue()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(strDialog.txtLen()->isEnabled());
    EXPECT_EQ(strDialog.optHexASCII(0)->text(), QStringLiteral("Hex"));
    EXPECT_EQ(strDialog.optHexASCII(1)->text(), QStringLiteral("ASCII"));
    EXPECT_TRUE(strDialog.optHexASCII(0)->isChecked());
    for (const char *name : {"txtMin", "txtMax", "txtOptValue", "optDecHex_0", "optDecHex_1"})
        EXPECT_NE(intDialog.findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    for (const char *name : {"txtLen", "txtValue", "optHexASCII_0", "optHexASCII_1"})
        EXPECT_NE(strDialog.findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
}

struct IntCase
{
    const char *name;
    int mode; // button pressed before typing
    const char *typed;
    bool accepted;
    const char *result;
};

// Limits 00000000..000000FF, start value 0000000A.
constexpr IntCase intCases[] = {
    {"hexAccepted", 0, "1f", true, "1F"},        {"hexTooBig", 0, "100", false, "0000000A"},
    {"hexPrefix", 0, "0x1F", false, "0000000A"}, {"decAccepted", 1, "255", true, "000000FF"},
    {"decTooBig", 1, "256", false, "0000000A"},
};

class IntDialogTest : public testing::TestWithParam<IntCase>
{
};

TEST_P(IntDialogTest, TypedValueReachesTheEditorAndOkDecides)
{
    const IntCase &c = GetParam();
    IntValueEditor editor;
    frmIntValEdit dialog(editor);
    editor.setTitle(QStringLiteral("Sleep delay"));
    editor.selectMode(0);
    editor.setTxtMax(QStringLiteral("000000FF"));
    editor.setTxtMin(QStringLiteral("00000000"));
    editor.setTxtOptValue(QStringLiteral("0000000A"));
    editor.setResultText(editor.txtOptValue());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sleep delay"));
    EXPECT_EQ(dialog.txtMax()->text(), QStringLiteral("000000FF"));

    QString shownAfterMode;
    const QStringList messages = runModal(dialog, [&] {
        dialog.optDecHex(c.mode)->click();
        shownAfterMode = dialog.txtMax()->text();
        type(dialog.txtOptValue(), QString::fromLatin1(c.typed));
        EXPECT_EQ(editor.txtOptValue(), QString::fromLatin1(c.typed));
        dialog.cmdOK()->click();
    });
    EXPECT_EQ(shownAfterMode, c.mode == 1 ? QStringLiteral("255") : QStringLiteral("000000FF"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(editor.resultText(), QString::fromLatin1(c.result));
    // The box shows what the editor holds: after a refusal the last good
    // value, not what was typed.
    EXPECT_EQ(dialog.txtOptValue()->text(), editor.txtOptValue());
    if (c.accepted) {
        EXPECT_TRUE(messages.isEmpty());
    } else {
        EXPECT_EQ(messages, QStringList{QStringLiteral("Wrong value entered")});
        EXPECT_NE(dialog.txtOptValue()->text(), QString::fromLatin1(c.typed));
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, IntDialogTest, testing::ValuesIn(intCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ValueEditDialogs, BinaryAndStringDialogsHandBackTheirResult)
{
    BinValueEditor bin;
    frmBinValEdit binDialog(bin);
    bin.setTxtLen(QStringLiteral("2"));
    bin.setTxtValue(QStringLiteral("0000"));
    bin.setResultText(bin.txtValue());
    EXPECT_EQ(binDialog.txtLen()->text(), QStringLiteral("2"));
    EXPECT_EQ(binDialog.txtValue()->toPlainText(), QStringLiteral("0000"));
    QStringList messages = runModal(binDialog, [&] {
        type(binDialog.txtValue(), QStringLiteral("0x0A1B"));
        binDialog.cmdOK()->click();
    });
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(bin.resultText(), QStringLiteral("0A 1B"));

    StrValueEditor str;
    frmStrValEdit strDialog(str);
    str.setTxtLen(QStringLiteral("3"));
    str.selectMode(1);
    str.setTxtValue(QStringLiteral("abc"));
    str.setResultText(str.txtValue());
    EXPECT_TRUE(strDialog.optHexASCII(1)->isChecked());
    QString hexShown;
    messages = runModal(strDialog, [&] {
        strDialog.optHexASCII(0)->click();
        hexShown = strDialog.txtValue()->toPlainText();
        type(strDialog.txtValue(), QStringLiteral("78 79 7A"));
        strDialog.cmdOK()->click();
    });
    EXPECT_EQ(hexShown, QStringLiteral("616263"));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(str.resultText(), QStringLiteral("xyz"));

    // A wrong length is refused, the dialog stays open; Cancel then keeps
    // the last result.
    messages = runModal(strDialog, [&] {
        type(strDialog.txtValue(), QStringLiteral("41"));
        strDialog.cmdOK()->click();
    });
    EXPECT_EQ(messages, QStringList{QStringLiteral("Wrong value entered")});
    EXPECT_EQ(str.resultText(), QStringLiteral("xyz"));
}

TEST(ValueEditDialogs, FrameCloseIsCancel)
{
    IntValueEditor editor;
    frmIntValEdit dialog(editor);
    editor.setTxtMin(QStringLiteral("00000000"));
    editor.setTxtMax(QStringLiteral("000000FF"));
    editor.setTxtOptValue(QStringLiteral("00000001"));
    editor.setResultText(QStringLiteral("00000001"));
    runModal(dialog, [&] {
        type(dialog.txtOptValue(), QStringLiteral("2"));
        dialog.close();
    });
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(editor.resultText(), QStringLiteral("00000001"));
}

TEST(ValueEditDialogs, CreatedOnFirstUseAndKeptUntilUnload)
{
    QWidget owner;
    DialogValueEditors editors(&owner);
    IntValueEditor intEditor;
    StrValueEditor strEditor;
    EXPECT_EQ(editors.intDialog(), nullptr);

    auto cancelNext = [] {
        test::answerNextModal(
            [](QWidget *w) { w->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click(); });
    };
    cancelNext();
    editors.runInt(intEditor);
    QPointer<frmIntValEdit> first = editors.intDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isVisible());
    intEditor.setTitle(QStringLiteral("Kept"));
    cancelNext();
    editors.runInt(intEditor);
    EXPECT_EQ(editors.intDialog(), first.data());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Kept"));
    cancelNext();
    editors.runStr(strEditor);
    EXPECT_EQ(editors.binDialog(), nullptr); // never opened, never created

    editors.unload();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(editors.strDialog(), nullptr);
}

} // namespace
} // namespace modcfg
