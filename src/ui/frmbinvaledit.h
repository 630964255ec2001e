#pragma once

// The binary editor dialog: a view over a BinValueEditor (required length,
// hex value box, result text). Hidden after a valid OK or a Cancel; closing
// the frame is Cancel. Enter is OK, also in the value box; Escape is Cancel.

#include <QDialog>

#include "qtmessages.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace modcfg {

class BinValueEditor;

class frmBinValEdit : public QDialog
{
    Q_OBJECT
public:
    explicit frmBinValEdit(BinValueEditor &editor, QWidget *parent = nullptr);

    void bind(BinValueEditor &editor);
    BinValueEditor &editor() const { return *m_editor; }

    QLineEdit *txtLen() const { return m_txtLen; }
    QPlainTextEdit *txtValue() const { return m_txtValue; }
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

    BinValueEditor *m_editor = nullptr;
    QMetaObject::Connection m_changed;
    QtMessages m_messages;
    QLineEdit *m_txtLen;
    QPlainTextEdit *m_txtValue;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdCancel;
};

} // namespace modcfg
