#pragma once

#include "bytesvalueeditor.h"

namespace modcfg {

// The logic of the binary editor frmBinValEdit: the required length in bytes
// txtLen, the value box txtValue (hex text; blanks, line breaks and "0x" may
// stand anywhere) and the result text.
class BinValueEditor : public BytesValueEditor
{
    Q_OBJECT
public:
    explicit BinValueEditor(QObject *parent = nullptr);

    // OK pressed: hex text of exactly txtLen bytes becomes the result text,
    // as hex pairs with single blanks ("0A 1B"), and true is returned (hide).
    // Otherwise the message of typedBytes() is shown, the value box keeps the
    // typed text for the technician to mend and false is returned.
    bool ok(Messages &messages) override;
};

} // namespace modcfg
