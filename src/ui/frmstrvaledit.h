#pragma once

// The string editor dialog: a view over a StrValueEditor (required length,
// value box as text or hex, the Hex/ASCII mode buttons, result text). The
// value box shows control characters as visible symbols (see
// StrValueEditor::boxText()). Hidden after a valid OK or a Cancel; closing
// the frame is Cancel. Enter is OK, also in the value box; Escape is Cancel.

#include "bytesvalueeditdialog.h"

class QButtonGroup;
class QRadioButton;

namespace modcfg {

class StrValueEditor;

class frmStrValEdit : public BytesValueEditDialog
{
    Q_OBJECT
public:
    // editor must outlive the dialog, or be replaced with bind() first.
    explicit frmStrValEdit(StrValueEditor &editor, QWidget *parent = nullptr);

    void bind(StrValueEditor &editor);
    StrValueEditor &editor() const;

    // optHexASCII: index 0 "Hex", index 1 "ASCII".
    QRadioButton *optHexASCII(int index) const;

protected:
    void refresh() override;

private:
    QButtonGroup *m_optHexASCII;
};

} // namespace modcfg
