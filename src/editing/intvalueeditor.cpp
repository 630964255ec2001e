/*
 * Holds the limits, the value and the result of an integer entry as text and checks the value
 * against the limits. The limits and the value box are in the form m_mode names, and the setters
 * do not convert, so a caller must hand them over in the current mode's form. selectMode()
 * converts all three together; ok() stores hex in the result text in either mode.
 */
#include "intvalueeditor.h"

#include "functions.h"
#include "messages.h"

namespace modcfg {

namespace {
const QString WrongEntry = QStringLiteral("Wrong value entered");
}

IntValueEditor::IntValueEditor(QObject *parent)
    : QObject(parent)
    , m_title(QStringLiteral("Value edit"))
{
}

void IntValueEditor::setTitle(const QString &title)
{
    m_title = title;
    emit changed();
}

void IntValueEditor::setOptionName(const QString &name)
{
    m_optionName = name;
    emit changed();
}

void IntValueEditor::setUnit(const QString &unit)
{
    m_unit = unit;
    emit changed();
}

QString IntValueEditor::limitsText() const
{
    return QStringLiteral("%1 to %2%3 (%4)")
        .arg(m_txtMin, m_txtMax, m_unit,
             m_mode == Mode::Hex ? QStringLiteral("hex") : QStringLiteral("decimal"));
}

void IntValueEditor::setTxtMin(const QString &text)
{
    m_txtMin = text;
    emit changed();
}

void IntValueEditor::setTxtMax(const QString &text)
{
    m_txtMax = text;
    emit changed();
}

void IntValueEditor::setTxtOptValue(const QString &text)
{
    m_txtOptValue = text;
    emit changed();
}

void IntValueEditor::setResultText(const QString &text)
{
    m_resultText = text;
    emit changed();
}

void IntValueEditor::selectMode(int index)
{
    if (index != int(Mode::Hex) && index != int(Mode::Dec))
        return;
    const auto mode = Mode(index);
    // Converting a box that already holds the chosen form would read hex as
    // decimal (or the other way round) and lose the value.
    if (mode == m_mode)
        return;
    m_mode = mode;
    if (mode == Mode::Dec) {
        // 0000001E becomes 30. The result text is left alone, since it stays hex in both modes.
        m_txtMax = HexToDec(m_txtMax, 4, 1);
        m_txtMin = HexToDec(m_txtMin, 4, 1);
        m_txtOptValue = HexToDec(m_txtOptValue, 4, 1);
    } else {
        m_txtMax = DecToHex(m_txtMax, 4, 1);
        m_txtMin = DecToHex(m_txtMin, 4, 1);
        m_txtOptValue = DecToHex(m_txtOptValue, 4, 1);
    }
    emit changed();
}

bool IntValueEditor::ok(Messages &messages)
{
    if (m_mode == Mode::Dec) {
        bool valid = IsDecString(m_txtOptValue);
        if (valid) {
            // The limits are decimal text here and reach a number by way of hex: "30", then
            // 0000001E, then 30. A double holds every 4-byte value, up to 4294967295, exactly, and
            // both limits are themselves allowed.
            const double max = HexToLong(DecToHex(m_txtMax, 4, 1));
            const double min = HexToLong(DecToHex(m_txtMin, 4, 1));
            const double v = LeadingNumber(m_txtOptValue);
            valid = v <= max && v >= min;
            if (valid) {
                m_resultText = LongToHex(v);
                emit changed();
                return true;
            }
        }
        messages.show(WrongEntry);
        // The result text is hex, so it needs converting for the decimal box; the Hex branch below
        // copies it as it is.
        m_txtOptValue = HexToDec(m_resultText, 4, 1);
        emit changed();
        return false;
    }

    const QString cleaned = CleanHex(m_txtOptValue);
    // The typed text is what gets checked for wrong characters, because the cleaned one may no
    // longer show them. Eight digits are four bytes.
    bool valid = IsHexString(m_txtOptValue) && cleaned.size() <= 8;
    if (valid) {
        const double v = HexToLong(cleaned);
        const double min = HexToLong(m_txtMin);
        const double max = HexToLong(m_txtMax);
        valid = v <= max && v >= min;
    }
    if (valid) {
        m_resultText = cleaned;
        emit changed();
        return true;
    }
    messages.show(WrongEntry);
    m_txtOptValue = m_resultText;
    emit changed();
    return false;
}

// Typing changes only the value box, so the result text still holds the last accepted value and
// there is nothing to undo.
void IntValueEditor::cancel() {}

} // namespace modcfg
