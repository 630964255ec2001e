/*
 * Runs the value editors through two shared templates that keep one dialog per kind in a QPointer.
 * run creates the dialog, or rebinds it when another editor object comes in, and blocks in exec
 * until it closes. discard destroys it, and a later run makes a new one.
 */
#include "dialogvalueeditors.h"

#include "frmbinvaledit.h"
#include "frmintvaledit.h"
#include "frmstrvaledit.h"

namespace modcfg {

namespace {

template<typename Dialog, typename Editor>
void run(QWidget *parent, QPointer<Dialog> &dialog, Editor &editor)
{
    if (!dialog)
        dialog = new Dialog(editor, parent);
    else if (&dialog->editor() != &editor)
        dialog->bind(editor);
    dialog->exec();
}

template<typename Dialog>
void discard(QPointer<Dialog> &dialog)
{
    if (dialog) {
        dialog->close();
        // The QPointer turns null by itself, so a second unload, such as the destructor's, does
        // nothing.
        delete dialog.data();
    }
}

} // namespace

DialogValueEditors::DialogValueEditors(QWidget *parent)
    : m_parent(parent)
{
}

DialogValueEditors::~DialogValueEditors()
{
    unload();
}

void DialogValueEditors::runInt(IntValueEditor &editor)
{
    run(m_parent, m_int, editor);
}

void DialogValueEditors::runBin(BinValueEditor &editor)
{
    run(m_parent, m_bin, editor);
}

void DialogValueEditors::runStr(StrValueEditor &editor)
{
    run(m_parent, m_str, editor);
}

void DialogValueEditors::unload()
{
    discard(m_int);
    discard(m_bin);
    discard(m_str);
}

} // namespace modcfg
