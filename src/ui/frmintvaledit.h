#pragma once

// The integer editor dialog: a view over an IntValueEditor. It shows the
// editor's title, the option's name and unit, the limits, the value and the
// mode, hands typed text and the mode buttons to it and hides itself after a
// valid OK or a Cancel (closing the frame is Cancel; Enter is OK, Escape is
// Cancel). exec() returns when it is hidden. Every opening selects the value,
// so that typing replaces it. The dialog takes the size its contents need.

#include <QDialog>

#include "qtmessages.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace modcfg {

class IntValueEditor;

class frmIntValEdit : public QDialog
{
    Q_OBJECT
public:
    // editor must outlive the dialog, or be replaced with bind() first.
    explicit frmIntValEdit(IntValueEditor &editor, QWidget *parent = nullptr);

    void bind(IntValueEditor &editor);
    IntValueEditor &editor() const { return *m_editor; }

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
    QPushButton *cmdOK() const { return m_cmdOK; }
    QPushButton *cmdCancel() const { return m_cmdCancel; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void fitSize();
    void okClicked();

    IntValueEditor *m_editor = nullptr;
    QMetaObject::Connection m_changed;
    QtMessages m_messages;
    QLineEdit *m_txtMin;
    QLineEdit *m_txtMax;
    QLineEdit *m_txtOptValue;
    QLabel *m_lblOptionName;
    QLabel *m_lblUnit;
    QLabel *m_lblLimits;
    QLabel *m_lblOtherBase;
    QButtonGroup *m_optDecHex;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdCancel;
};

} // namespace modcfg
