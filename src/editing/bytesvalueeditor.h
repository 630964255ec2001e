#pragma once

#include "valueeditor.h"

#include <QByteArray>

#include <optional>

namespace modcfg {

// The logic of an editor of a value of a fixed number of bytes (a binary
// value, a string): the required length txtLen (decimal, display only) and
// the value box txtValue.
class BytesValueEditor : public ValueEditor
{
    Q_OBJECT
public:
    // Read as its leading number (empty or not numeric: 0).
    QString txtLen() const { return m_txtLen; }
    void setTxtLen(const QString &text) { setField(m_txtLen, text); }
    QString txtValue() const { return m_txtValue; }
    void setTxtValue(const QString &text) { setField(m_txtValue, text); }

protected:
    explicit BytesValueEditor(QObject *parent = nullptr);

    // The value box read as hex text (blanks, line breaks and "0x" may stand
    // anywhere) of exactly txtLen bytes. Otherwise "Wrong value entered" is
    // shown with the rule and what was typed ("2 bytes as hex digits are
    // needed; 3 typed.") and nothing is returned; the value box keeps the
    // typed text for the technician to mend.
    std::optional<QByteArray> typedBytes(Messages &messages) const;

private:
    QString m_txtLen;
    QString m_txtValue;
};

} // namespace modcfg
