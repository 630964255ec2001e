#pragma once

// The binary editor dialog: a view over a BinValueEditor (required length,
// hex value box, result text). Hidden after a valid OK or a Cancel; closing
// the frame is Cancel. Enter is OK, also in the value box; Escape is Cancel.

#include "bytesvalueeditdialog.h"

namespace modcfg {

class BinValueEditor;

class frmBinValEdit : public BytesValueEditDialog
{
    Q_OBJECT
public:
    // editor must outlive the dialog, or be replaced with bind() first.
    explicit frmBinValEdit(BinValueEditor &editor, QWidget *parent = nullptr);

    void bind(BinValueEditor &editor);
    BinValueEditor &editor() const;

protected:
    void refresh() override;
};

} // namespace modcfg
