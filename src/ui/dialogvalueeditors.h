#pragma once

// The value editors as the main window shows them: each dialog is created on
// its first opening, modal to the main window, and only hidden afterwards, so
// it keeps its place and texts. unload() closes and discards them in the
// order Int, Bin, Str; a dialog never opened is not created for it.

#include <QPointer>

#include "frmbinvaledit.h"
#include "frmintvaledit.h"
#include "frmstrvaledit.h"
#include "valueeditors.h"

namespace modcfg {

class DialogValueEditors : public ValueEditors
{
public:
    // parent: the main window; it must outlive this object.
    explicit DialogValueEditors(QWidget *parent);
    ~DialogValueEditors() override;

    void runInt(IntValueEditor &editor) override;
    void runBin(BinValueEditor &editor) override;
    void runStr(StrValueEditor &editor) override;

    // nullptr while never opened (or after unload()).
    frmIntValEdit *intDialog() const { return m_int; }
    frmBinValEdit *binDialog() const { return m_bin; }
    frmStrValEdit *strDialog() const { return m_str; }

    void unload();

private:
    QWidget *m_parent;
    QPointer<frmIntValEdit> m_int;
    QPointer<frmBinValEdit> m_bin;
    QPointer<frmStrValEdit> m_str;
};

} // namespace modcfg
