#pragma once

// The integer editor dialog: a view over an IntValueEditor. It shows the
// editor's title, the option's name and unit, the limits, the value and the
// mode, hands typed text and the mode buttons to it and hides itself after a
// valid OK or a Cancel (closing the frame is Cancel; Enter is OK, Escape is
// Cancel). exec() returns when it is hidden. Every opening selects the value,
// so that typing replaces it. The dialog takes the size its contents need.

#include "valueeditdialog.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace modcfg {

class IntValueEditor;

class frmIntValEdit : public ValueEditDialog
{
    Q_OBJECT
public:
    // editor must outlive the dialog, or be replaced with bind() first.
    explicit frmIntValEdit(IntValueEditor &editor, QWidget *parent = nullptr);

    void bind(IntValueEditor &editor);
    IntValueEditor &editor() const;

    QLineEdit *txtMin() const { return m_txtMin; }
    QLineEdit *txtMax() const { return m_txtMax; }
    QLineEdit *txtOptValue() const { return m_txtOptValue; }
    // The option's name above the boxes, its unit beside the value and the
    // limits in the current mode; name and unit are hidden while empty.
    QLabel *lblOptionName() const { return m_lblOptionName; }
    QLabel *lblUnit() const { return m_lblUnit; }
    QLabel *lblLimits() const { return m_lblLimits; }
    // Under the value box, following every key: the value in the other base
    // ("= 1536 s" in Hex mode, "= 0x600" in Dec mode).
    QLabel *lblOtherBase() const { return m_lblOtherBase; }
    // optDecHex: index 0 "Hex", index 1 "Dec".
    QRadioButton *optDecHex(int index) const;

protected:
    void refresh() override;
    void selectValue() override;
    // The box shows the last good value again, ready to be typed over.
    void okRefused() override;

private:
    void fitSize();

    QLineEdit *m_txtMin;
    QLineEdit *m_txtMax;
    QLineEdit *m_txtOptValue;
    QLabel *m_lblOptionName;
    QLabel *m_lblUnit;
    QLabel *m_lblLimits;
    QLabel *m_lblOtherBase;
    QButtonGroup *m_optDecHex;
};

} // namespace modcfg
