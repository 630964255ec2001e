/*
 * Turns the hex text that typedBytes() accepts into the spaced result text; when it accepts
 * nothing, the earlier result stands.
 */
#include "binvalueeditor.h"

#include "functions.h"

namespace modcfg {

BinValueEditor::BinValueEditor(QObject *parent)
    : BytesValueEditor(parent)
{
}

bool BinValueEditor::ok(Messages &messages)
{
    const std::optional<QByteArray> bytes = typedBytes(messages);
    if (!bytes)
        return false;
    setResultText(StrToHexSpaced(*bytes));
    return true;
}

} // namespace modcfg
