#include "strvalueeditor.h"

#include "functions.h"
#include "messages.h"

namespace modcfg {

namespace {

bool IsOneByteText(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

} // namespace

StrValueEditor::StrValueEditor(QObject *parent)
    : QObject(parent)
    , m_title(QStringLiteral("Value edit"))
{
}

void StrValueEditor::setTitle(const QString &title)
{
    m_title = title;
    emit changed();
}

void StrValueEditor::setTxtLen(const QString &text)
{
    m_txtLen = text;
    emit changed();
}

void StrValueEditor::setTxtValue(const QString &text)
{
    m_txtValue = text;
    emit changed();
}

void StrValueEditor::setResultText(const QString &text)
{
    m_resultText = text;
    emit changed();
}

void StrValueEditor::selectMode(int index)
{
    if (index != int(Mode::Hex) && index != int(Mode::Ascii))
        return;
    const auto mode = Mode(index);
    // Converting again would turn characters into hex a second time.
    if (mode == m_mode)
        return;
    m_mode = mode;
    if (mode == Mode::Ascii)
        m_txtValue = QString::fromLatin1(HexToStr(m_txtValue));
    else
        m_txtValue = StrToHex(m_txtValue.toLatin1());
    emit changed();
}

bool StrValueEditor::ok(Messages &messages)
{
    const double length = LeadingNumber(m_txtLen);
    if (m_mode == Mode::Hex) {
        const QString digits = CleanHex(m_txtValue);
        if (IsHexString(digits)) {
            const QByteArray bytes = HexToStr(digits);
            if (double(bytes.size()) == length) {
                m_resultText = QString::fromLatin1(bytes);
                emit changed();
                return true;
            }
        }
        messages.show(QStringLiteral("Wrong value entered"));
        m_txtValue = StrToHexSpaced(m_resultText.toLatin1());
        emit changed();
        return false;
    }

    if (double(m_txtValue.size()) == length && IsOneByteText(m_txtValue)) {
        m_resultText = m_txtValue;
        emit changed();
        return true;
    }
    messages.show(QStringLiteral("Wrong value entered"));
    m_txtValue = m_resultText;
    emit changed();
    return false;
}

void StrValueEditor::cancel() {}

} // namespace modcfg
