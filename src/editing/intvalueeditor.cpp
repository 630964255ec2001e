#include "intvalueeditor.h"

#include "functions.h"
#include "messages.h"

namespace modcfg {

namespace {

const QString WrongEntry = QStringLiteral("Wrong value entered");

// The limits and the value are at most 4 bytes; a decimal text of more
// digits than that holds no value the editor takes.
constexpr double Largest = 4294967295.0;

QString hexNumber(double value)
{
    return QStringLiteral("0x") + QString::number(quint32(value), 16).toUpper();
}

QString decNumber(double value)
{
    return QString::number(quint32(value));
}

} // namespace

IntValueEditor::IntValueEditor(QObject *parent)
    : ValueEditor(parent)
{
}

double IntValueEditor::limit(const QString &box) const
{
    return m_mode == Mode::Hex ? HexToLong(box) : HexToLong(DecToHex(box, 4, 1));
}

std::optional<double> IntValueEditor::typedValue() const
{
    if (m_mode == Mode::Hex) {
        const QString cleaned = CleanHex(m_txtOptValue);
        if (!IsHexString(m_txtOptValue) || cleaned.size() > 8)
            return std::nullopt;
        return HexToLong(cleaned);
    }
    if (!IsDecString(m_txtOptValue) || LeadingNumber(m_txtOptValue) > Largest)
        return std::nullopt;
    return LeadingNumber(m_txtOptValue);
}

QString IntValueEditor::limitsText() const
{
    const double min = limit(m_txtMin);
    const double max = limit(m_txtMax);
    if (m_mode == Mode::Hex)
        return QStringLiteral("%1 to %2%3 (hex), %4 to %5%3 (decimal)")
            .arg(m_txtMin, m_txtMax, m_unit, decNumber(min), decNumber(max));
    return QStringLiteral("%1 to %2%3 (decimal), %4 to %5 (hex)")
        .arg(m_txtMin, m_txtMax, m_unit, hexNumber(min), hexNumber(max));
}

QString IntValueEditor::otherBaseText() const
{
    if (m_txtOptValue.isEmpty())
        return {};
    const std::optional<double> value = typedValue();
    if (!value)
        return m_mode == Mode::Hex ? QStringLiteral("not a hex number")
                                   : QStringLiteral("not a decimal number");
    QString text = m_mode == Mode::Hex ? QStringLiteral("= ") + decNumber(*value) + m_unit
                                       : QStringLiteral("= ") + hexNumber(*value);
    if (*value < limit(m_txtMin) || *value > limit(m_txtMax))
        text += QStringLiteral(", outside the limits");
    return text;
}

QString IntValueEditor::ruleText() const
{
    return QStringLiteral("The value must be %1.").arg(limitsText());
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
            const double max = HexToLong(DecToHex(m_txtMax, 4, 1));
            const double min = HexToLong(DecToHex(m_txtMin, 4, 1));
            const double v = LeadingNumber(m_txtOptValue);
            valid = v <= max && v >= min;
            if (valid) {
                setResultText(LongToHex(v));
                return true;
            }
        }
        messages.show(WrongEntry + QLatin1Char('\n') + ruleText());
        setTxtOptValue(HexToDec(resultText(), 4, 1));
        return false;
    }

    const QString cleaned = CleanHex(m_txtOptValue);
    bool valid = IsHexString(m_txtOptValue) && cleaned.size() <= 8;
    if (valid) {
        const double v = HexToLong(cleaned);
        const double min = HexToLong(m_txtMin);
        const double max = HexToLong(m_txtMax);
        valid = v <= max && v >= min;
    }
    if (valid) {
        setResultText(cleaned);
        return true;
    }
    messages.show(WrongEntry + QLatin1Char('\n') + ruleText());
    setTxtOptValue(resultText());
    return false;
}

} // namespace modcfg
