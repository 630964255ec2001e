#pragma once

#include "bytesvalueeditor.h"

namespace modcfg {

// The logic of the string editor frmStrValEdit: the required number of
// characters txtLen, the value box txtValue (the characters, or their hex
// text in Hex mode), the mode buttons optHexASCII (index 0 "Hex", index 1
// "ASCII") and the result text, which holds the characters themselves (one
// byte each, codes 0..255).
class StrValueEditor : public BytesValueEditor
{
    Q_OBJECT
public:
    enum class Mode { Hex = 0, Ascii = 1 };

    explicit StrValueEditor(QObject *parent = nullptr);

    // The value box as a text box on the screen shows it. A text box turns a
    // carriage return into a line break and hides the other control
    // characters, so the codes 0..31 and 127 appear as their visible symbols
    // (U+2400..U+241F, U+2421): a byte typed in hex comes back as that byte.
    QString boxText() const;
    // What the technician's text box holds, handed in after every change:
    // the symbols above stand for their control characters again, and a line
    // break, however the box reports it ("\n", U+2028, U+2029), is LF.
    // Everything else is taken as it stands, as by setTxtValue().
    void setBoxText(const QString &text);

    // Hex at first.
    Mode mode() const { return m_mode; }
    // Selects mode button index: 0 Hex, 1 ASCII; other indexes are ignored.
    // Changing to ASCII turns the hex digits of the value box into the
    // characters they stand for (an odd digit count gives the empty text);
    // changing to Hex shows each character as two hex digits. Selecting the
    // mode already shown converts nothing.
    void selectMode(int index);

    // OK pressed: exactly txtLen characters (Hex mode: hex text of that many
    // bytes) become the result text and true is returned (hide). Otherwise
    // "Wrong value entered" is shown with the rule and what was typed ("4
    // characters are needed; 3 typed."; in Hex mode that of typedBytes()),
    // the value box keeps the typed
    // text for the technician to mend and false is returned. Characters
    // beyond the one-byte range are a wrong entry (a module stores bytes).
    bool ok(Messages &messages) override;

private:
    Mode m_mode = Mode::Hex;
};

} // namespace modcfg
