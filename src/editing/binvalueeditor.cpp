/*
 * Turns hex text typed for a value of fixed length into spaced hex pairs. Callers fill the fields
 * through the setters, each of which signals even when the text stays the same, and ok() then
 * judges them together.
 */
#include "binvalueeditor.h"

#include "functions.h"
#include "messages.h"

namespace modcfg {

BinValueEditor::BinValueEditor(QObject *parent)
    : QObject(parent)
    , m_title(QStringLiteral("Value edit"))
{
}

void BinValueEditor::setTitle(const QString &title)
{
    m_title = title;
    emit changed();
}

void BinValueEditor::setTxtLen(const QString &text)
{
    m_txtLen = text;
    emit changed();
}

void BinValueEditor::setTxtValue(const QString &text)
{
    m_txtValue = text;
    emit changed();
}

void BinValueEditor::setResultText(const QString &text)
{
    m_resultText = text;
    emit changed();
}

bool BinValueEditor::ok(Messages &messages)
{
    const QString digits = CleanHex(m_txtValue);
    if (IsHexString(digits)) {
        const QByteArray bytes = HexToStr(digits);
        // With a length of "2", "0x0A1B" cleans to two bytes and passes, while "0A" is one byte
        // and fails.
        if (double(bytes.size()) == LeadingNumber(m_txtLen)) {
            m_resultText = StrToHexSpaced(bytes);
            emit changed();
            return true;
        }
    }
    messages.show(QStringLiteral("Wrong value entered"));
    m_txtValue = m_resultText;
    emit changed();
    return false;
}

void BinValueEditor::cancel() {}

} // namespace modcfg
