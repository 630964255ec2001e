#include "binvalueeditor.h"
#include "dialogvalueeditors.h"
#include "frmbinvaledit.h"
#include "frmintvaledit.h"
#include "frmstrvaledit.h"
#include "intvalueeditor.h"
#include "strvalueeditor.h"

#include "modalanswer.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace modcfg {
namespace {

// Types text into a box as the technician would (after emptying it).
void type(QWidget *box, const QString &text)
{
    box->setFocus();
    // Both box classes have a selectAll(), but no common base declares it, so each needs its own
    // cast.
    if (auto *line = qobject_cast<QLineEdit *>(box))
        line->selectAll();
    else if (auto *multi = qobject_cast<QPlainTextEdit *>(box))
        multi->selectAll();
    // Removes the selection made above, so an empty `text` would leave the box empty.
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

// Runs the dialog modally as the tree does; `press` acts on it once it is
// shown. Message boxes that come up meanwhile are answered with OK and
// returned; a dialog still open after a message (a wrong entry) is then
// cancelled. A dialog that stays open after the press without a message
// fails the test and is closed.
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
            QTimer::singleShot(0, &dialog, [&dialog, press] {
                press();
                if (dialog.isVisible())
                    test::expectClosedAfterAnswer(&dialog, test::describeWindow(&dialog));
            });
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
    // The editors are declared before the dialogs built on them, so they are destroyed after them.
    IntValueEditor intEditor;
    BinValueEditor binEditor;
    StrValueEditor strEditor;
    frmIntValEdit intDialog(intEditor);
    frmBinValEdit binDialog(binEditor);
    frmStrValEdit strDialog(strEditor);

    // The list type is spelled out because three different pointer types in plain braces have no
    // common type to deduce.
    for (QDialog *d : std::initializer_list<QDialog *>{&intDialog, &binDialog, &strDialog}) {
        SCOPED_TRACE(d->objectName().toStdString());
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Value edit"));
        EXPECT_TRUE(d->isModal());
        auto *ok = d->findChild<QPushButton *>(QStringLiteral("cmdOK"));
        auto *cancel = d->findChild<QPushButton *>(QStringLiteral("cmdCancel"));
        // Fatal on purpose, since both pointers are dereferenced right below.
        ASSERT_TRUE(ok && cancel);
        EXPECT_EQ(ok->text(), QStringLiteral("OK"));
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        EXPECT_TRUE(ok->isDefault());
        // A dialog's frame: caption and close button, and the window asks
        // for nothing else (no minimize, no maximize).
        const Qt::WindowFlags flags = d->windowFlags();
        // The mask strips the hint bits and leaves the window type, so a tool window or a popup
        // would fail the comparison.
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_TRUE(flags.testFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                    Qt::WindowCloseButtonHint));
        // The AND is non-zero if either button flag is set, so one check rules out both.
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    }
    // The limits, like the length boxes further down, are for display; the value box is the one
    // that takes input.
    EXPECT_FALSE(intDialog.txtMin()->isEnabled());
    EXPECT_FALSE(intDialog.txtMax()->isEnabled());
    EXPECT_TRUE(intDialog.txtOptValue()->isEnabled());
    // The button index is the mode number passed to selectMode(): here 0 is Hex and 1 is Dec, in
    // the string dialog 0 is Hex and 1 is ASCII.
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
    const char *otherBase; // the line under the value box while typed
};

// Limits 00000000..000000FF, start value 0000000A.
constexpr IntCase intCases[] = {
    {"hexAccepted", 0, "1f", true, "1F", "= 31"},
    {"hexTooBig", 0, "100", false, "0000000A", "= 256, outside the limits"},
    {"hexPrefix", 0, "0x1F", false, "0000000A", "not a hex number"},
    {"decAccepted", 1, "255", true, "000000FF", "= 0xFF"},
    {"decTooBig", 1, "256", false, "0000000A", "= 0x100, outside the limits"},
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
    QString otherBase;
    const QStringList messages = runModal(dialog, [&] {
        dialog.optDecHex(c.mode)->click();
        shownAfterMode = dialog.txtMax()->text();
        type(dialog.txtOptValue(), QString::fromLatin1(c.typed));
        EXPECT_EQ(editor.txtOptValue(), QString::fromLatin1(c.typed));
        otherBase = dialog.lblOtherBase()->text();
        dialog.cmdOK()->click();
    });
    // The value in the other base follows the keys, before OK.
    EXPECT_EQ(otherBase, QString::fromLatin1(c.otherBase));
    EXPECT_EQ(shownAfterMode, c.mode == 1 ? QStringLiteral("255") : QStringLiteral("000000FF"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(editor.resultText(), QString::fromLatin1(c.result));
    // The box shows what the editor holds: after a refusal the last good
    // value, not what was typed.
    EXPECT_EQ(dialog.txtOptValue()->text(), editor.txtOptValue());
    if (c.accepted) {
        EXPECT_TRUE(messages.isEmpty());
    } else {
        // The refusal names the limits in both bases.
        EXPECT_EQ(messages,
                  QStringList{c.mode == 0 ? QStringLiteral("Wrong value entered\nThe value must "
                                                           "be 00000000 to 000000FF (hex), 0 to "
                                                           "255 (decimal).")
                                          : QStringLiteral("Wrong value entered\nThe value must "
                                                           "be 0 to 255 (decimal), 0x0 to 0xFF "
                                                           "(hex).")});
        EXPECT_NE(dialog.txtOptValue()->text(), QString::fromLatin1(c.typed));
    }
}

// The row name becomes the end of the test name, so it must be unique and free of spaces and
// punctuation.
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

    // A wrong length is refused with the length needed, the dialog stays
    // open with what was typed; Cancel then keeps the last result.
    messages = runModal(strDialog, [&] {
        type(strDialog.txtValue(), QStringLiteral("41"));
        strDialog.cmdOK()->click();
    });
    EXPECT_EQ(messages, QStringList{QStringLiteral(
                            "Wrong value entered\n3 bytes as hex digits are needed; 1 typed.")});
    EXPECT_EQ(strDialog.txtValue()->toPlainText(), QStringLiteral("41"));
    EXPECT_EQ(str.resultText(), QStringLiteral("xyz"));
    messages = runModal(binDialog, [&] {
        type(binDialog.txtValue(), QStringLiteral("0A1B2C"));
        binDialog.cmdOK()->click();
    });
    EXPECT_EQ(messages, QStringList{QStringLiteral(
                            "Wrong value entered\n2 bytes as hex digits are needed; 3 typed.")});
    EXPECT_EQ(binDialog.txtValue()->toPlainText(), QStringLiteral("0A1B2C"));
    EXPECT_EQ(bin.resultText(), QStringLiteral("0A 1B"));
}

TEST(ValueEditDialogs, IntegerDialogNamesTheOptionAndFitsItsContents)
{
    IntValueEditor editor;
    frmIntValEdit dialog(editor);
    EXPECT_FALSE(dialog.lblOptionName()->isVisibleTo(&dialog)); // nothing to name yet
    const QString name = QStringLiteral("Low-voltage cut-off delay after ignition off");
    editor.setTitle(name);
    editor.setOptionName(name);
    editor.setUnit(QStringLiteral(" mV"));
    editor.selectMode(0);
    editor.setTxtMax(QStringLiteral("00002EE0"));
    editor.setTxtMin(QStringLiteral("00002710"));
    editor.setTxtOptValue(QStringLiteral("00002CEC"));
    editor.setResultText(editor.txtOptValue());

    QString limitsInDec;
    QString otherBase;
    int widthBefore = 0;
    int widthTyping = 0;
    QWidget *cut = nullptr;
    int nameRoom = 0;
    runModal(dialog, [&] {
        // Every visible part lies inside the dialog, and the name is shown
        // whole on its line.
        for (QWidget *w : dialog.findChildren<QWidget *>()) {
            if (w->isVisible() && w->isWindow() == false &&
                !dialog.rect().contains(QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size())))
                cut = w;
        }
        nameRoom = dialog.lblOptionName()->contentsRect().width();
        widthBefore = dialog.width();
        type(dialog.txtOptValue(), QStringLiteral("FFFFFFFF"));
        widthTyping = dialog.width();
        type(dialog.txtOptValue(), QStringLiteral("2CEC"));
        otherBase = dialog.lblOtherBase()->text();
        dialog.optDecHex(1)->click();
        limitsInDec = dialog.lblLimits()->text();
        dialog.cmdCancel()->click();
    });
    EXPECT_EQ(cut, nullptr) << (cut ? cut->objectName().toStdString() : std::string());
    EXPECT_TRUE(dialog.lblOptionName()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.lblOptionName()->text(), name);
    EXPECT_GE(nameRoom, dialog.lblOptionName()->fontMetrics().horizontalAdvance(name));
    EXPECT_EQ(dialog.lblUnit()->text(), QStringLiteral("mV"));
    EXPECT_EQ(otherBase, QStringLiteral("= 11500 mV"));
    // Typing does not make the dialog jump.
    EXPECT_EQ(widthTyping, widthBefore);
    EXPECT_EQ(limitsInDec, QStringLiteral("10000 to 12000 mV (decimal), 0x2710 to 0x2EE0 (hex)"));
    EXPECT_EQ(dialog.lblLimits()->text(), limitsInDec);
    // Wider than the designed 200 pixels, for the caption as well.
    EXPECT_GT(dialog.width(), 200);
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
}

TEST(ValueEditDialogs, IntegerDialogSelectsTheValueOnEveryOpening)
{
    IntValueEditor editor;
    frmIntValEdit dialog(editor);
    editor.setTxtMin(QStringLiteral("00000000"));
    editor.setTxtMax(QStringLiteral("000000FF"));
    // Two rounds on the same dialog object: the second shows that the selection is made on each
    // opening and not just once at creation.
    for (const char *typed : {"5", "7"}) {
        SCOPED_TRACE(typed);
        editor.setTxtOptValue(QStringLiteral("00000010"));
        editor.setResultText(editor.txtOptValue());
        QString selected;
        bool focused = false;
        const QStringList messages = runModal(dialog, [&] {
            // Selection and focus are read before the first key, which would replace the selected
            // text.
            selected = dialog.txtOptValue()->selectedText();
            focused = dialog.txtOptValue()->hasFocus();
            // Typing without selecting first replaces the value.
            QTest::keyClicks(dialog.txtOptValue(), QString::fromLatin1(typed));
            dialog.cmdOK()->click();
        });
        EXPECT_EQ(selected, QStringLiteral("00000010"));
        EXPECT_TRUE(focused);
        EXPECT_TRUE(messages.isEmpty());
        // Had the old value not been selected, the digit would have been added to 00000010 instead
        // of replacing it.
        EXPECT_EQ(editor.resultText(), QString::fromLatin1(typed));
    }
}

TEST(ValueEditDialogs, BinaryAndStringDialogsSelectTheValueOnOpening)
{
    BinValueEditor bin;
    frmBinValEdit binDialog(bin);
    bin.setTxtLen(QStringLiteral("2"));
    bin.setTxtValue(QStringLiteral("00 00"));
    bin.setResultText(bin.txtValue());
    StrValueEditor str;
    frmStrValEdit strDialog(str);
    str.setTxtLen(QStringLiteral("3"));
    str.selectMode(1);
    str.setTxtValue(QStringLiteral("abc"));
    str.setResultText(str.txtValue());

    const auto typeOver = [](QDialog &dialog, QPlainTextEdit *box, const QString &typed) {
        QString selected;
        const QStringList messages = runModal(dialog, [&] {
            selected = box->textCursor().selectedText();
            // No selecting first: what is typed replaces the old value.
            QTest::keyClicks(box, typed);
            dialog.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        });
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        return selected;
    };
    EXPECT_EQ(typeOver(binDialog, binDialog.txtValue(), QStringLiteral("0A1B")),
              QStringLiteral("00 00"));
    EXPECT_EQ(bin.resultText(), QStringLiteral("0A 1B"));
    EXPECT_EQ(typeOver(strDialog, strDialog.txtValue(), QStringLiteral("xyz")),
              QStringLiteral("abc"));
    EXPECT_EQ(str.resultText(), QStringLiteral("xyz"));
}

// Which dialog, and the valid value typed into it before the key.
struct KeyCase
{
    const char *name;
    char dialog; // 'I', 'B', 'S'
    // Qt::Key_Return is the main key and Qt::Key_Enter the one on the keypad; a dialog must treat
    // them alike.
    Qt::Key key;
    const char *typed;
    // After Enter this is the typed value in the form the editor returns; after Escape it is the
    // start value set in the test body.
    const char *result; // the result text afterwards
};

constexpr KeyCase keyCases[] = {
    {"IntEnter", 'I', Qt::Key_Return, "2A", "2A"},
    {"IntEscape", 'I', Qt::Key_Escape, "2A", "00000001"},
    {"BinEnter", 'B', Qt::Key_Return, "0A1B", "0A 1B"},
    {"BinKeypadEnter", 'B', Qt::Key_Enter, "0A1B", "0A 1B"},
    {"BinEscape", 'B', Qt::Key_Escape, "0A1B", "00 00"},
    // Twelve characters and Enter are twelve characters, no line feed.
    {"StrEnter", 'S', Qt::Key_Return, "BUS-TCU-0042", "BUS-TCU-0042"},
    {"StrEscape", 'S', Qt::Key_Escape, "BUS-TCU-0042", "000000000000"},
};

class KeyTest : public testing::TestWithParam<KeyCase>
{
};

// The key goes to the value box, not to the dialog. That matters for the multi-line boxes, where
// Return would by default insert a line break instead of pressing OK.
TEST_P(KeyTest, EnterIsOkAndEscapeIsCancelInTheValueBox)
{
    const KeyCase &c = GetParam();
    IntValueEditor intEditor;
    BinValueEditor binEditor;
    StrValueEditor strEditor;
    // Declared after the editors, so the dialog is destroyed before the one it was built on.
    std::unique_ptr<QDialog> dialog;
    QWidget *box = nullptr;
    std::function<QString()> result;
    if (c.dialog == 'I') {
        // The typed pointer is needed for the box accessor; ownership passes to the base-class
        // pointer at the end of the branch.
        auto *d = new frmIntValEdit(intEditor);
        intEditor.setTxtMin(QStringLiteral("00000000"));
        intEditor.setTxtMax(QStringLiteral("000000FF"));
        intEditor.setTxtOptValue(QStringLiteral("00000001"));
        intEditor.setResultText(intEditor.txtOptValue());
        box = d->txtOptValue();
        // Refers to the editor, which lives at test scope, so it can still be called after the
        // branch has ended.
        result = [&] { return intEditor.resultText(); };
        dialog.reset(d);
    } else if (c.dialog == 'B') {
        auto *d = new frmBinValEdit(binEditor);
        binEditor.setTxtLen(QStringLiteral("2"));
        binEditor.setTxtValue(QStringLiteral("00 00"));
        binEditor.setResultText(binEditor.txtValue());
        box = d->txtValue();
        result = [&] { return binEditor.resultText(); };
        dialog.reset(d);
    } else {
        auto *d = new frmStrValEdit(strEditor);
        strEditor.setTxtLen(QStringLiteral("12"));
        strEditor.selectMode(1);
        strEditor.setTxtValue(QStringLiteral("000000000000"));
        strEditor.setResultText(strEditor.txtValue());
        box = d->txtValue();
        result = [&] { return strEditor.resultText(); };
        dialog.reset(d);
    }

    bool closedByKey = false;
    const QStringList messages = runModal(*dialog, [&] {
        type(box, QString::fromLatin1(c.typed));
        QTest::keyClick(box, c.key);
        // Noted before the fallback below, which would hide the dialog too and so mask a key that
        // did nothing.
        closedByKey = !dialog->isVisible();
        if (!closedByKey)
            dialog->reject();
    });
    EXPECT_TRUE(closedByKey);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(result(), QString::fromLatin1(c.result));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTest, testing::ValuesIn(keyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ValueEditDialogs, StringDialogHandsBackEveryByteTypedInHex)
{
    // Each byte value between two letters: typed in Hex mode, OK; then the
    // dialog opened again as the tree opens it (ASCII mode, on the result),
    // a character typed and deleted, OK. The byte must come back both times.
    StrValueEditor editor;
    frmStrValEdit dialog(editor);
    editor.setTxtLen(QStringLiteral("3"));
    // The dialog is opened with show() here, not exec(), so runModal() and its answering of
    // message boxes do not apply.
    QStringList messages;
    QTimer answer; // a refusal would show a message box; note it and go on
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            messages << box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start();
    QStringList wrong;
    for (int b = 0; b < 256; ++b) {
        // The byte is appended as a single char, so zero is kept as well, and Latin-1 maps each
        // byte to the character of the same number.
        const QString expected = QString::fromLatin1(QByteArray("A") + char(b) + 'B');
        editor.selectMode(1);
        // Three characters to match the length. It differs from each expected text, so a start
        // value left in place cannot pass for a result.
        editor.setTxtValue(QStringLiteral("000"));
        editor.setResultText(editor.txtValue());
        dialog.show();
        dialog.optHexASCII(0)->click();
        // Two digits with a leading zero: byte 10 is typed as 41 0a 42.
        type(dialog.txtValue(), QStringLiteral("41 %1 42").arg(b, 2, 16, QLatin1Char('0')));
        dialog.cmdOK()->click();
        const QString typedInHex = editor.resultText();

        editor.selectMode(1);
        editor.setTxtValue(typedInHex);
        editor.setResultText(typedInHex);
        dialog.show();
        // Ctrl+End goes to the end of the whole text. End alone would stop at the end of the first
        // line when the byte is a line feed.
        QTest::keyClick(dialog.txtValue(), Qt::Key_End, Qt::ControlModifier);
        // The text is four characters long for a moment, one over the set length. The box has to
        // allow that, or Backspace would take the B.
        QTest::keyClick(dialog.txtValue(), Qt::Key_X);
        QTest::keyClick(dialog.txtValue(), Qt::Key_Backspace);
        dialog.cmdOK()->click();
        // A dialog still visible means that OK was refused. Collecting the bytes in hex lets one
        // run report all failures.
        if (typedInHex != expected || editor.resultText() != expected || dialog.isVisible())
            wrong << QString::number(b, 16);
        // Closes the dialog after a refusal too, so that the next byte starts from a hidden one.
        dialog.hide();
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(' ').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
}

TEST(ValueEditDialogs, MinimizedDialogIsShownAgain)
{
    StrValueEditor editor;
    frmStrValEdit dialog(editor);
    bool restored = false;
    runModal(dialog, [&] {
        // Adds the minimized bit and keeps the other state bits.
        dialog.setWindowState(dialog.windowState() | Qt::WindowMinimized);
        // Runs the event loop until the dialog is no longer minimized, for at most five seconds,
        // and returns whether that happened.
        restored = QTest::qWaitFor([&] { return !dialog.isMinimized(); }, 5000);
        dialog.cmdCancel()->click();
    });
    EXPECT_TRUE(restored);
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
        // A valid value within the limits, so it is the way of closing, not a refusal, that keeps
        // it out of the result.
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

    // Must be called before each run, because the run does not return until its dialog has been
    // closed.
    auto cancelNext = [] {
        test::answerNextModal(
            [](QWidget *w) { w->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click(); });
    };
    cancelNext();
    editors.runInt(intEditor);
    // A QPointer turns null when its object is destroyed, which lets the test observe the deletion
    // after unload().
    QPointer<frmIntValEdit> first = editors.intDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isVisible());
    // Set between two runs: the hidden dialog must still follow its editor, and the second run
    // must reuse it with this caption.
    intEditor.setTitle(QStringLiteral("Kept"));
    cancelNext();
    editors.runInt(intEditor);
    EXPECT_EQ(editors.intDialog(), first.data());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Kept"));
    cancelNext();
    editors.runStr(strEditor);
    EXPECT_EQ(editors.binDialog(), nullptr); // never opened, never created

    editors.unload();
    // No event loop runs between the call and this check, so the dialog must already be destroyed
    // when unload() returns.
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(editors.strDialog(), nullptr);
}

} // namespace
} // namespace modcfg
