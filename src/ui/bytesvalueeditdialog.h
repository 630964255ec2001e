#pragma once

// A dialog over a BytesValueEditor: the required length (display only), the
// value box and what the dialog adds under it, then OK and Cancel. Enter is
// OK also in the value box. A refused value stays in the box for the
// technician to mend. The dialog has a fixed size: the value box scrolls.

#include "valueeditdialog.h"

class QLineEdit;
class QPlainTextEdit;

namespace modcfg {

class BytesValueEditDialog : public ValueEditDialog
{
    Q_OBJECT
public:
    QLineEdit *txtLen() const { return m_txtLen; }
    QPlainTextEdit *txtValue() const { return m_txtValue; }

protected:
    BytesValueEditDialog(const QString &name, QWidget *parent);

    // Lays the dialog out, with below (may be nullptr) under the value box.
    // Call it once, after below has been created.
    void layOut(QWidget *below);

    void selectValue() override;
    void okRefused() override;

private:
    QLineEdit *m_txtLen;
    QPlainTextEdit *m_txtValue;
};

} // namespace modcfg
