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

// The Unicode block "Control Pictures" holds one symbol per C0 control code
// and one for DEL.
constexpr char16_t ControlPictures = 0x2400;
constexpr char16_t DeletePicture = 0x2421;

QChar ShownChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x20)
        return QChar(char16_t(ControlPictures + u));
    if (u == 0x7F)
        return QChar(DeletePicture);
    return c;
}

QChar TypedChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= ControlPictures && u < ControlPictures + 0x20)
        return QChar(char16_t(u - ControlPictures));
    if (u == DeletePicture)
        return QChar(char16_t(0x7F));
    if (u == QChar::LineSeparator || u == QChar::ParagraphSeparator)
        return QChar(char16_t(0x0A));
    return c;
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

QString StrValueEditor::boxText() const
{
    QString shown = m_txtValue;
    for (QChar &c : shown)
        c = ShownChar(c);
    return shown;
}

void StrValueEditor::setBoxText(const QString &text)
{
    QString typed = text;
    for (QChar &c : typed)
        c = TypedChar(c);
    setTxtValue(typed);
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
        // What was typed stays in the box, to be mended rather than typed again.
        messages.show(QStringLiteral("Wrong value entered\n%1 bytes as hex digits are needed; %2.")
                          .arg(length)
                          .arg(IsHexString(digits) && digits.size() % 2 == 0
                                   ? QStringLiteral("%1 typed").arg(digits.size() / 2)
                                   : QStringLiteral("what was typed is no whole number of bytes")));
        return false;
    }

    if (double(m_txtValue.size()) == length && IsOneByteText(m_txtValue)) {
        m_resultText = m_txtValue;
        emit changed();
        return true;
    }
    messages.show(QStringLiteral("Wrong value entered\n%1 characters are needed; %2.")
                      .arg(length)
                      .arg(IsOneByteText(m_txtValue)
                               ? QStringLiteral("%1 typed").arg(m_txtValue.size())
                               : QStringLiteral("only characters of one byte each are taken")));
    return false;
}

void StrValueEditor::cancel() {}

} // namespace modcfg
