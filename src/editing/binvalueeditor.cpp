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
        if (double(bytes.size()) == LeadingNumber(m_txtLen)) {
            m_resultText = StrToHexSpaced(bytes);
            emit changed();
            return true;
        }
    }
    // What was typed stays in the box, to be mended rather than typed again.
    messages.show(QStringLiteral("Wrong value entered\n%1 bytes as hex digits are needed; %2.")
                      .arg(LeadingNumber(m_txtLen))
                      .arg(IsHexString(digits) && digits.size() % 2 == 0
                               ? QStringLiteral("%1 typed").arg(digits.size() / 2)
                               : QStringLiteral("what was typed is no whole number of bytes")));
    return false;
}

void BinValueEditor::cancel() {}

} // namespace modcfg
