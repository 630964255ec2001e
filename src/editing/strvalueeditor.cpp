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
// DEL needs its own constant because the offset rule does not reach it: 0x2400 + 0x7F would be
// 0x247F.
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
    // U+240D gives 0x240D - 0x2400 = 0x0D, a carriage return; U+2420 lies just past the range and
    // stays as typed.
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
    : BytesValueEditor(parent)
{
}

QString StrValueEditor::boxText() const
{
    QString shown = txtValue();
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

void StrValueEditor::selectMode(int index)
{
    if (index != int(Mode::Hex) && index != int(Mode::Ascii))
        return;
    const auto mode = Mode(index);
    // Converting again would turn characters into hex a second time.
    if (mode == m_mode)
        return;
    m_mode = mode;
    setTxtValue(mode == Mode::Ascii ? QString::fromLatin1(HexToStr(txtValue()))
                                    : StrToHex(txtValue().toLatin1()));
}

bool StrValueEditor::ok(Messages &messages)
{
    if (m_mode == Mode::Hex) {
        const std::optional<QByteArray> bytes = typedBytes(messages);
        if (!bytes)
            return false;
        setResultText(QString::fromLatin1(*bytes));
        return true;
    }

    const QString typed = txtValue();
    const double length = LeadingNumber(txtLen());
    if (double(typed.size()) == length && IsOneByteText(typed)) {
        setResultText(typed);
        return true;
    }
    messages.show(QStringLiteral("Wrong value entered\n%1 characters are needed; %2.")
                      .arg(length)
                      .arg(IsOneByteText(typed)
                               ? QStringLiteral("%1 typed").arg(typed.size())
                               : QStringLiteral("only characters of one byte each are taken")));
    return false;
}

} // namespace modcfg
