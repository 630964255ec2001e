#include "frmbinvaledit.h"

#include "binvalueeditor.h"
#include "displaybox.h"

#include <QPlainTextEdit>

namespace modcfg {

frmBinValEdit::frmBinValEdit(BinValueEditor &editor, QWidget *parent)
    : BytesValueEditDialog(QStringLiteral("frmBinValEdit"), parent)
{
    layOut(nullptr);
    connect(txtValue(), &QPlainTextEdit::textChanged, this,
            [this] { this->editor().setTxtValue(txtValue()->toPlainText()); });
    bind(editor);
}

void frmBinValEdit::bind(BinValueEditor &editor)
{
    bindEditor(editor);
}

BinValueEditor &frmBinValEdit::editor() const
{
    // Only bind() sets the editor.
    return static_cast<BinValueEditor &>(valueEditor());
}

void frmBinValEdit::refresh()
{
    syncText(txtLen(), editor().txtLen());
    syncText(txtValue(), editor().txtValue());
}

} // namespace modcfg
