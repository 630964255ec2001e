#include "binvalueeditor.h"
#include "functions.h"
#include "intvalueeditor.h"
#include "qtprint.h"
#include "recordingmessages.h"
#include "scriptedvalueeditors.h"
#include "strvalueeditor.h"

#include <gtest/gtest.h>

namespace modcfg {
namespace {

// The one refusal text shared by all three editors. Tests compare it as a whole list, so a second
// message for the same entry would fail too.
const QString Wrong = QStringLiteral("Wrong value entered");

// ------------------------------------------------------------ integer editor

struct IntCase
{
    // Used as the test name by GoogleTest, so it must be unique in its table and free of blanks
    // and punctuation.
    const char *name;
    IntValueEditor::Mode mode;
    const char *typed;
    bool accepted;
    // The two modes differ: hex keeps the typed digits and only raises their case (1f gives 1F),
    // while decimal is converted to eight hex digits (255 gives 000000FF).
    const char *result;   // the result text afterwards
    // An accepted entry stays as typed. A refused one gives way to the start value in the current
    // mode: 00000010 in hex, 16 in decimal.
    const char *valueBox; // txtOptValue afterwards
};

// Limits 00000000..000000FF, opened on 00000010 (16).
constexpr IntCase IntCases[] = {
    {"HexLowerCase", IntValueEditor::Mode::Hex, "1f", true, "1F", "1f"},
    {"HexTopLimit", IntValueEditor::Mode::Hex, "FF", true, "FF", "FF"},
    {"HexZero", IntValueEditor::Mode::Hex, "0", true, "0", "0"},
    {"HexAboveMax", IntValueEditor::Mode::Hex, "100", false, "00000010", "00000010"},
    {"HexPrefix", IntValueEditor::Mode::Hex, "0x1F", false, "00000010", "00000010"},
    {"HexBlank", IntValueEditor::Mode::Hex, "1 F", false, "00000010", "00000010"},
    {"HexNineDigits", IntValueEditor::Mode::Hex, "000000001", false, "00000010", "00000010"},
    {"HexEmpty", IntValueEditor::Mode::Hex, "", false, "00000010", "00000010"},
    {"DecTopLimit", IntValueEditor::Mode::Dec, "255", true, "000000FF", "255"},
    {"DecZero", IntValueEditor::Mode::Dec, "0", true, "00000000", "0"},
    {"DecAboveMax", IntValueEditor::Mode::Dec, "256", false, "00000010", "16"},
    {"DecNegative", IntValueEditor::Mode::Dec, "-1", false, "00000010", "16"},
    {"DecHexDigits", IntValueEditor::Mode::Dec, "1F", false, "00000010", "16"},
    {"DecHuge", IntValueEditor::Mode::Dec, "99999999999", false, "00000010", "16"},
    {"DecEmpty", IntValueEditor::Mode::Dec, "", false, "00000010", "16"},
};

class IntEditorTest : public testing::TestWithParam<IntCase>
{
};

TEST_P(IntEditorTest, AcceptsOnlyValuesWithinTheLimits)
{
    const IntCase &c = GetParam();
    IntValueEditor editor;
    editor.setTxtMin(QStringLiteral("00000000"));
    editor.setTxtMax(QStringLiteral("000000FF"));
    editor.setTxtOptValue(QStringLiteral("00000010"));
    editor.setResultText(editor.txtOptValue());
    editor.selectMode(int(c.mode));
    ASSERT_EQ(editor.mode(), c.mode);

    RecordingMessages messages;
    editor.setTxtOptValue(QString::fromLatin1(c.typed));
    EXPECT_EQ(editor.ok(messages), c.accepted);
    EXPECT_EQ(editor.resultText(), QString::fromLatin1(c.result));
    EXPECT_EQ(editor.txtOptValue(), QString::fromLatin1(c.valueBox));
    // A refusal names the limits in both bases.
    const QString rule = c.mode == IntValueEditor::Mode::Hex
                             ? QStringLiteral("The value must be 00000000 to 000000FF (hex), 0 "
                                              "to 255 (decimal).")
                             : QStringLiteral("The value must be 0 to 255 (decimal), 0x0 to "
                                              "0xFF (hex).");
    EXPECT_EQ(messages.shown(),
              c.accepted ? QStringList() : QStringList{Wrong + QLatin1Char('\n') + rule});
}

INSTANTIATE_TEST_SUITE_P(Table, IntEditorTest, testing::ValuesIn(IntCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A switch converts the limits along with the value, so all three must stay in the same notation:
// 1E is 30 and FF is 255.
TEST(IntEditor, ModeSwitchConvertsAllThreeBoxesOnceEachWay)
{
    IntValueEditor editor;
    EXPECT_EQ(editor.title(), QStringLiteral("Value edit"));
    editor.setTxtMin(QStringLiteral("0000001E"));
    editor.setTxtMax(QStringLiteral("000000FF"));
    editor.setTxtOptValue(QStringLiteral("000000FF"));

    editor.selectMode(1);
    EXPECT_EQ(editor.txtMin(), QStringLiteral("30"));
    EXPECT_EQ(editor.txtMax(), QStringLiteral("255"));
    EXPECT_EQ(editor.txtOptValue(), QStringLiteral("255"));
    // Selecting the shown mode again must not read the decimal text as hex.
    editor.selectMode(1);
    // Read as hex once more, 255 would be 597 and so lie above the limit.
    EXPECT_EQ(editor.txtOptValue(), QStringLiteral("255"));

    editor.selectMode(0);
    // Going back pads to eight digits again, so the limits match the text they were set with.
    EXPECT_EQ(editor.txtMin(), QStringLiteral("0000001E"));
    EXPECT_EQ(editor.txtMax(), QStringLiteral("000000FF"));
    EXPECT_EQ(editor.txtOptValue(), QStringLiteral("000000FF"));
    editor.selectMode(0);
    EXPECT_EQ(editor.txtOptValue(), QStringLiteral("000000FF"));
    editor.selectMode(2); // no such button
    // An unknown button number must leave mode and boxes untouched.
    EXPECT_EQ(editor.mode(), IntValueEditor::Mode::Hex);
}

TEST(IntEditor, NamesTheOptionItsUnitAndItsLimitsInTheCurrentMode)
{
    IntValueEditor editor;
    EXPECT_EQ(editor.optionName(), QString());
    EXPECT_EQ(editor.unit(), QString());
    editor.setOptionName(QStringLiteral("Sleep delay"));
    editor.setUnit(QStringLiteral(" s"));
    editor.setTxtMin(QStringLiteral("0000001E"));
    editor.setTxtMax(QStringLiteral("00000E10"));
    EXPECT_EQ(editor.optionName(), QStringLiteral("Sleep delay"));
    EXPECT_EQ(editor.limitsText(),
              QStringLiteral("0000001E to 00000E10 s (hex), 30 to 3600 s (decimal)"));
    editor.selectMode(1);
    EXPECT_EQ(editor.limitsText(), QStringLiteral("30 to 3600 s (decimal), 0x1E to 0xE10 (hex)"));
    // A unit holding a percent sign is shown as it stands.
    editor.setUnit(QStringLiteral(" %1"));
    EXPECT_EQ(editor.limitsText(), QStringLiteral("30 to 3600 %1 (decimal), 0x1E to 0xE10 (hex)"));
}

TEST(IntEditor, ReadsTheValueBoxInTheOtherBaseWhileTyped)
{
    IntValueEditor editor;
    editor.setUnit(QStringLiteral(" s"));
    editor.setTxtMin(QStringLiteral("0000001E"));
    editor.setTxtMax(QStringLiteral("00000E10"));
    const struct
    {
        int mode;
        const char *typed;
        const char *shown;
    } cases[] = {
        {0, "600", "= 1536 s"},
        {0, "FFFFF", "= 1048575 s, outside the limits"},
        {0, "0x600", "not a hex number"},
        {0, "123456789", "not a hex number"},
        {0, "", ""},
        {1, "1536", "= 0x600"},
        {1, "29", "= 0x1D, outside the limits"},
        {1, "1F", "not a decimal number"},
        {1, "4294967296", "not a decimal number"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        editor.selectMode(c.mode);
        editor.setTxtOptValue(QString::fromLatin1(c.typed));
        EXPECT_EQ(editor.otherBaseText(), QString::fromLatin1(c.shown));
    }
}

// ------------------------------------------------------------ binary editor

struct BinCase
{
    const char *name;
    const char *typed;
    bool accepted;
    const char *result;
    const char *typedWhat = ""; // what a refusal says of the typed text
};

// Length 2, opened on "00 00".
constexpr BinCase BinCases[] = {
    {"Packed", "0a1b", true, "0A 1B"},
    {"Spaced", "0A 1B", true, "0A 1B"},
    {"Prefixed", "0x0A1B", true, "0A 1B"},
    {"LinesAndTabs", "0A\r\n\t1B", true, "0A 1B"},
    {"OddDigits", "0A1", false, "00 00", "what was typed is no whole number of bytes"},
    {"ThreeBytes", "0A1B2C", false, "00 00", "3 typed"},
    {"OneByte", "0A", false, "00 00", "1 typed"},
    {"NotHex", "0G1B", false, "00 00", "what was typed is no whole number of bytes"},
    {"Empty", "", false, "00 00", "what was typed is no whole number of bytes"},
};

class BinEditorTest : public testing::TestWithParam<BinCase>
{
};

TEST_P(BinEditorTest, AcceptsExactlyTheRequiredBytes)
{
    const BinCase &c = GetParam();
    BinValueEditor editor;
    editor.setTxtLen(QStringLiteral("2"));
    editor.setTxtValue(QStringLiteral("00 00"));
    editor.setResultText(editor.txtValue());

    RecordingMessages messages;
    editor.setTxtValue(QString::fromLatin1(c.typed));
    EXPECT_EQ(editor.ok(messages), c.accepted);
    EXPECT_EQ(editor.resultText(), QString::fromLatin1(c.result));
    if (!c.accepted) {
        // The typed text stays to be mended; the message says what is needed.
        EXPECT_EQ(editor.txtValue(), QString::fromLatin1(c.typed));
        EXPECT_EQ(messages.shown(),
                  QStringList{Wrong + QStringLiteral("\n2 bytes as hex digits are needed; %1.")
                                          .arg(QLatin1String(c.typedWhat))});
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BinEditorTest, testing::ValuesIn(BinCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------ string editor

struct StrCase
{
    const char *name;
    StrValueEditor::Mode mode;
    const char *length;
    // Length counts characters, not UTF-8 bytes: c3 a9 is one character that fits in one byte, so
    // "ab", that and "d" make four. The character e2 82 ac does not fit in one byte and is refused
    // although the count is right. The literals are split before "d" because \xa9d would read d as
    // a further hex digit.
    const char *typed; // UTF-8
    bool accepted;
    // Holds characters in both modes: typing 61 62 63 in hex gives "abc".
    const char *result;
    const char *valueBox; // afterwards
};

// Opened on the result text "wxyz" (length 4) or "wxy" (length 3).
constexpr StrCase StrCases[] = {
    {"AsciiExact", StrValueEditor::Mode::Ascii, "4", "abcd", true, "abcd", "abcd"},
    {"AsciiShort", StrValueEditor::Mode::Ascii, "4", "abc", false, "wxyz", "abc"},
    {"AsciiLong", StrValueEditor::Mode::Ascii, "4", "abcde", false, "wxyz", "abcde"},
    {"AsciiLatin1", StrValueEditor::Mode::Ascii, "4",
     "ab\xc3\xa9"
     "d",
     true,
     "ab\xc3\xa9"
     "d",
     "ab\xc3\xa9"
     "d"},
    {"AsciiBeyondOneByte", StrValueEditor::Mode::Ascii, "4",
     "ab\xe2\x82\xac"
     "d",
     false, "wxyz",
     "ab\xe2\x82\xac"
     "d"},
    {"HexSpaced", StrValueEditor::Mode::Hex, "3", "61 62 63", true, "abc", "61 62 63"},
    {"HexPacked", StrValueEditor::Mode::Hex, "3", "616263", true, "abc", "616263"},
    {"HexTooFew", StrValueEditor::Mode::Hex, "3", "6162", false, "wxy", "6162"},
    {"HexOdd", StrValueEditor::Mode::Hex, "3", "61626", false, "wxy", "61626"},
    {"HexNotHex", StrValueEditor::Mode::Hex, "3", "abc", false, "wxy", "abc"},
};

class StrEditorTest : public testing::TestWithParam<StrCase>
{
};

TEST_P(StrEditorTest, AcceptsExactlyTheRequiredCharacters)
{
    const StrCase &c = GetParam();
    StrValueEditor editor;
    editor.selectMode(int(c.mode));
    editor.setTxtLen(QString::fromLatin1(c.length));
    const QString start = QStringLiteral("wxyz").left(editor.txtLen().toInt());
    editor.setResultText(start);

    RecordingMessages messages;
    editor.setTxtValue(QString::fromUtf8(c.typed));
    EXPECT_EQ(editor.ok(messages), c.accepted);
    EXPECT_EQ(editor.resultText(), QString::fromUtf8(c.result));
    EXPECT_EQ(editor.txtValue(), QString::fromUtf8(c.valueBox));
    ASSERT_EQ(messages.shown().size(), c.accepted ? 0 : 1);
    if (!c.accepted) {
        // "Wrong value entered" and the rule: the length, in the mode's terms.
        const QString needed = c.mode == StrValueEditor::Mode::Hex
                                   ? QStringLiteral("3 bytes as hex digits are needed")
                                   : QStringLiteral("4 characters are needed");
        EXPECT_TRUE(messages.shown().first().startsWith(Wrong + QLatin1Char('\n') + needed))
            << messages.shown().first().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StrEditorTest, testing::ValuesIn(StrCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StrEditor, ModeSwitchTurnsCharactersIntoHexAndBack)
{
    StrValueEditor editor;
    editor.selectMode(1);
    editor.setTxtValue(QStringLiteral("abc"));
    editor.selectMode(0);
    EXPECT_EQ(editor.txtValue(), QStringLiteral("616263"));
    editor.selectMode(0);
    // Converting a second time would turn the digits themselves into codes: 616263 would become
    // 363136323633.
    EXPECT_EQ(editor.txtValue(), QStringLiteral("616263"));
    editor.selectMode(1);
    EXPECT_EQ(editor.txtValue(), QStringLiteral("abc"));
    // An odd number of digits stands for no characters.
    editor.selectMode(0);
    editor.setTxtValue(QStringLiteral("616"));
    editor.selectMode(1);
    EXPECT_EQ(editor.txtValue(), QString());
}

// The value box on the screen. A text box turns a carriage return into a
// line break and a no-break space into a blank, and shows no control
// character at all; the editor shows them as symbols and reads the symbols
// (and the box's line breaks) back, so that a byte typed in hex comes back
// as that byte.
struct StrBoxCase
{
    const char *name;
    StrValueEditor::Mode mode; // the mode the box is shown and typed in
    const char *startHex;      // the characters the editor is opened on
    // A control character is shown as the symbol at 2400 plus its code, so 0D appears as 240D; 7F
    // is the exception and appears as 2421. The no-break space A0 is kept as it is.
    const char *shown;         // UTF-8: the box as opened in that mode
    const char *typed;         // UTF-8: what the text box then reports
    const char *resultHex;     // the characters after OK
};

constexpr StrBoxCase StrBoxCases[] = {
    {"CarriageReturnStays", StrValueEditor::Mode::Ascii, "410D42", "A\u240DB", "A\u240DB",
     "410D42"},
    {"LineFeedStays", StrValueEditor::Mode::Ascii, "410A42", "A\u240AB", "A\u240AB", "410A42"},
    {"OtherControls", StrValueEditor::Mode::Ascii, "00091B7F", "\u2400\u2409\u241B\u2421",
     "\u2400\u2409\u241B\u2421", "00091B7F"},
    {"NoBreakSpace", StrValueEditor::Mode::Ascii, "41A042", "A\u00A0B", "A\u00A0B", "41A042"},
    {"BoxLineBreakIsLineFeed", StrValueEditor::Mode::Ascii, "414243", "ABC", "A\u2029C", "410A43"},
    {"HexTypedCarriageReturn", StrValueEditor::Mode::Hex, "414243", "414243", "41 0D 42", "410D42"},
    {"HexBoxLineBreaksSeparate", StrValueEditor::Mode::Hex, "414243", "414243",
     "41\u20290D\u202842", "410D42"},
};

class StrBoxTest : public testing::TestWithParam<StrBoxCase>
{
};

TEST_P(StrBoxTest, EveryByteComesBackAsTyped)
{
    const StrBoxCase &c = GetParam();
    // Latin-1 maps each byte to the character with the same number, so any byte value can be a
    // start character and toLatin1 below can undo it.
    const QString start = QString::fromLatin1(HexToStr(QString::fromLatin1(c.startHex)));
    StrValueEditor editor;
    // As the tree opens it: ASCII, then the technician picks the mode.
    editor.selectMode(int(StrValueEditor::Mode::Ascii));
    // The length follows from the start text, so each row has to type as many characters as it was
    // opened on.
    editor.setTxtLen(QString::number(start.size()));
    editor.setTxtValue(start);
    editor.setResultText(start);
    editor.selectMode(int(c.mode));
    EXPECT_EQ(editor.boxText(), QString::fromUtf8(c.shown));

    RecordingMessages messages;
    // Goes through the box's own reading, which turns symbols and line breaks back into
    // characters; setTxtValue takes the text without showing that step.
    editor.setBoxText(QString::fromUtf8(c.typed));
    EXPECT_TRUE(editor.ok(messages));
    // Compared as hex so that control characters can be read in a failure report.
    EXPECT_EQ(StrToHex(editor.resultText().toLatin1()), QString::fromLatin1(c.resultHex));
    EXPECT_TRUE(messages.shown().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, StrBoxTest, testing::ValuesIn(StrBoxCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------ scripted editors

TEST(ScriptedValueEditors, RefusedEntryIsCancelledAndHandsBackTheStartValue)
{
    RecordingMessages messages;
    ScriptedValueEditors editors(messages);
    BinValueEditor editor;
    editor.setTxtLen(QStringLiteral("2"));
    editor.setTxtValue(QStringLiteral("00 00"));
    editor.setResultText(editor.txtValue());

    editors.enqueue(QStringLiteral("0A1"));
    editors.runBin(editor);
    editors.runBin(editor); // nothing queued: Cancel

    ASSERT_EQ(editors.openings().size(), 2);
    EXPECT_FALSE(editors.openings()[0].accepted);
    EXPECT_EQ(editors.openings()[0].result, QStringLiteral("00 00"));
    EXPECT_EQ(editors.openings()[1].result, QStringLiteral("00 00"));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_TRUE(messages.shown().first().startsWith(Wrong));
}

TEST(ScriptedValueEditors, SelectsTheQueuedModeBeforeTyping)
{
    RecordingMessages messages;
    ScriptedValueEditors editors(messages);
    IntValueEditor editor;
    editor.setTxtMin(QStringLiteral("00000000"));
    editor.setTxtMax(QStringLiteral("000000FF"));
    editor.setTxtOptValue(QStringLiteral("00000001"));
    editor.setResultText(editor.txtOptValue());

    // The mode matters for the outcome: 200 in decimal is C8 and fits, but read as hex it would be
    // 512, above the limit FF.
    editors.enqueue(QStringLiteral("200"), int(IntValueEditor::Mode::Dec));
    editors.runInt(editor);

    ASSERT_EQ(editors.openings().size(), 1);
    // Recorded on opening, before the queued mode is selected, so it still shows the hex text.
    EXPECT_EQ(editors.openings()[0].value, QStringLiteral("00000001"));
    EXPECT_TRUE(editors.openings()[0].accepted);
    EXPECT_EQ(editor.resultText(), QStringLiteral("000000C8"));
}

} // namespace
} // namespace modcfg
