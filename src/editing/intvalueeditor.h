#pragma once

#include "valueeditor.h"

#include <optional>

namespace modcfg {

// The logic of the integer editor frmIntValEdit: the limits txtMin and txtMax
// (display only), the value box txtOptValue, the mode buttons optDecHex
// (index 0 "Hex", index 1 "Dec") and the result text that goes in and out.
// Values are unsigned and at most 4 bytes. A view writes what the technician
// typed with setTxtOptValue() and calls selectMode() too.
class IntValueEditor : public ValueEditor
{
    Q_OBJECT
public:
    enum class Mode { Hex = 0, Dec = 1 };

    explicit IntValueEditor(QObject *parent = nullptr);

    // The option being edited and its unit, shown inside the dialog (a
    // window frame may cut the title). Empty until a caller sets them. The
    // unit is the option's unit text as defined, a leading blank included
    // (" %").
    QString optionName() const { return m_optionName; }
    void setOptionName(const QString &name) { setField(m_optionName, name); }
    QString unit() const { return m_unit; }
    void setUnit(const QString &unit) { setField(m_unit, unit); }

    QString txtMin() const { return m_txtMin; }
    void setTxtMin(const QString &text) { setField(m_txtMin, text); }
    QString txtMax() const { return m_txtMax; }
    void setTxtMax(const QString &text) { setField(m_txtMax, text); }
    QString txtOptValue() const { return m_txtOptValue; }
    void setTxtOptValue(const QString &text) { setField(m_txtOptValue, text); }

    // The limits as the technician reads them, in the current mode first and
    // in the other beside it: "0000001E to 00000E10 s (hex), 30 to 3600 s
    // (decimal)" in Hex mode, "30 to 3600 s (decimal), 0x1E to 0xE10 (hex)"
    // in Dec mode. Follows txtMin, txtMax, the unit and the mode.
    QString limitsText() const;
    // The value box read in the other base, for the line under it: "= 1536 s"
    // in Hex mode (the decimal number and the unit), "= 0x600" in Dec mode;
    // ", outside the limits" is added for a number the limits refuse, and a
    // text that is no number of the mode says so ("not a hex number",
    // "not a decimal number"). Empty while the box is empty.
    QString otherBaseText() const;
    // What the technician sees beside "Wrong value entered" when OK refuses
    // the value: the limits in both bases.
    QString ruleText() const;

    // Hex at first.
    Mode mode() const { return m_mode; }
    // The technician (or the caller) selects mode button index: 0 Hex, 1 Dec;
    // other indexes are ignored. Changing to Dec turns the three boxes from
    // 8-digit hex into decimal text, changing to Hex turns them back into 8
    // hex digits. Selecting the mode already shown converts nothing.
    void selectMode(int index);

    // OK pressed; the result text is hex in either mode after a valid OK,
    // whatever the caller set before until then. A valid value (within txtMin..txtMax) becomes the
    // result text (Hex mode: the typed digits cleaned and upper case, not padded; Dec mode: 8 hex
    // digits) and true is returned: hide the dialog. A wrong entry shows "Wrong value entered" and
    // the rule (ruleText()) through messages, puts the last good value (the result text, in the
    // current mode) back into the value box and returns false: the dialog stays open.
    bool ok(Messages &messages) override;

private:
    // A limit box read as a number in the current mode.
    double limit(const QString &box) const;
    // The value box as a number in the current mode, if it is one the
    // editor takes at all (limits aside).
    std::optional<double> typedValue() const;

    QString m_optionName;
    QString m_unit;
    QString m_txtMin;
    QString m_txtMax;
    QString m_txtOptValue;
    Mode m_mode = Mode::Hex;
};

} // namespace modcfg
