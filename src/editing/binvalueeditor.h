#pragma once

#include <QObject>
#include <QString>

namespace modcfg {

class Messages;

// The logic of the binary editor frmBinValEdit: the required length in bytes
// txtLen (decimal, display only), the value box txtValue (hex text; blanks,
// line breaks and "0x" may stand anywhere) and the result text. Lives as long
// as the main window and keeps its fields between openings; changed() tells
// a view to show the fields anew.
class BinValueEditor : public QObject
{
    Q_OBJECT
public:
    explicit BinValueEditor(QObject *parent = nullptr);

    // "Value edit" until a caller sets another title.
    QString title() const { return m_title; }
    void setTitle(const QString &title);

    // Read as its leading number (empty or not numeric: 0).
    QString txtLen() const { return m_txtLen; }
    void setTxtLen(const QString &text);
    QString txtValue() const { return m_txtValue; }
    void setTxtValue(const QString &text);

    // After a valid OK: hex pairs with single blanks ("0A 1B").
    QString resultText() const { return m_resultText; }
    void setResultText(const QString &text);

    // OK pressed: hex text of exactly txtLen bytes becomes the result text and
    // true is returned (hide). Otherwise "Wrong value entered" is shown with
    // the rule and what was typed ("2 bytes as hex digits are needed; 3 were
    // typed."), the value box keeps the typed text for the technician to mend
    // and false is returned.
    bool ok(Messages &messages);
    // Cancel pressed: nothing changes; hide the dialog.
    void cancel();

signals:
    void changed();

private:
    QString m_title;
    QString m_txtLen;
    QString m_txtValue;
    QString m_resultText;
};

} // namespace modcfg
