/*
 * Checks the hex text typed for a value of fixed length and hands back its bytes, or tells in a
 * message what is needed.
 */
#include "bytesvalueeditor.h"

#include "functions.h"
#include "messages.h"

namespace modcfg {

BytesValueEditor::BytesValueEditor(QObject *parent)
    : ValueEditor(parent)
{
}

std::optional<QByteArray> BytesValueEditor::typedBytes(Messages &messages) const
{
    const double length = LeadingNumber(m_txtLen);
    const QString digits = CleanHex(m_txtValue);
    if (IsHexString(digits)) {
        const QByteArray bytes = HexToStr(digits);
        // The length comes as a double, so the byte count is compared as one: "0A 1B" gives two
        // bytes and passes only for a length of 2.
        if (double(bytes.size()) == length)
            return bytes;
    }
    // What was typed stays in the box, to be mended rather than typed again.
    messages.show(QStringLiteral("Wrong value entered\n%1 bytes as hex digits are needed; %2.")
                      .arg(length)
                      .arg(IsHexString(digits) && digits.size() % 2 == 0
                               ? QStringLiteral("%1 typed").arg(digits.size() / 2)
                               : QStringLiteral("what was typed is no whole number of bytes")));
    return std::nullopt;
}

} // namespace modcfg
