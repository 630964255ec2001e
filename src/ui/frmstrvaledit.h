#pragma once

// The string editor dialog: a view over a StrValueEditor (required length,
// value box as text or hex, the Hex/ASCII mode buttons, result text). The
// value box shows control characters as visible symbols (see
// StrValueEditor::boxText()). Hidden after a valid OK or a Cancel; closing
// the frame is Cancel. Enter is OK, also in the value box; Escape is Cancel.

#include <QDialog>

#include "qtmessages.h"

class QButtonGroup;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace modcfg {

class StrValueEditor;

class frmStrValEdit : public QDialog
{
    Q_OBJECT
public:
    explicit frmStrValEdit(StrValueEditor &editor, QWidget *parent = nullptr);

    void bind(StrValueEditor &editor);
    StrValueEditor &editor() const { return *m_editor; }

    QLineEdit *txtLen() const { return m_txtLen; }
    QPlainTextEdit *txtValue() const { return m_txtValue; }
    // optHexASCII: index 0 "Hex", index 1 "ASCII".
    QRadioButton *optHexASCII(int index) const;
    QPushButton *cmdOK() const { return m_cmdOK; }
    QPushButton *cmdCancel() const { return m_cmdCancel; }

public slots:
    void reject() override;

protected:
    // Every opening selects the value, so that typing replaces it.
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void okClicked();

    StrValueEditor *m_editor = nullptr;
    QMetaObject::Connection m_changed;
    QtMessages m_messages;
    QLineEdit *m_txtLen;
    QPlainTextEdit *m_txtValue;
    QButtonGroup *m_optHexASCII;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdCancel;
};

} // namespace modcfg
