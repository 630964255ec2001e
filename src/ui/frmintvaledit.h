#pragma once

// The integer editor dialog: a view over an IntValueEditor. It shows the
// editor's title, limits, value and mode, hands typed text and the mode
// buttons to it and hides itself after a valid OK or a Cancel (closing the
// frame is Cancel). exec() returns when it is hidden.

#include <QDialog>

#include "qtmessages.h"

class QButtonGroup;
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
    // optDecHex: index 0 "Hex", index 1 "Dec".
    QRadioButton *optDecHex(int index) const;
    QPushButton *cmdOK() const { return m_cmdOK; }
    QPushButton *cmdCancel() const { return m_cmdCancel; }

public slots:
    void reject() override;

private:
    void refresh();
    void okClicked();

    IntValueEditor *m_editor = nullptr;
    QMetaObject::Connection m_changed;
    QtMessages m_messages;
    QLineEdit *m_txtMin;
    QLineEdit *m_txtMax;
    QLineEdit *m_txtOptValue;
    QButtonGroup *m_optDecHex;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdCancel;
};

} // namespace modcfg
