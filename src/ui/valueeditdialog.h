#pragma once

// What every value editor dialog has: the dialog frame, OK and Cancel, and
// the ValueEditor it is a view over, whose title is the caption. The dialog
// hides itself after a valid OK or a Cancel (closing the frame is Cancel;
// Enter is OK, Escape is Cancel); exec() returns when it is hidden. Every
// opening focuses the value box with its text selected, so that typing
// replaces it.

#include <QDialog>

#include "qtmessages.h"

class QButtonGroup;
class QDialogButtonBox;
class QGroupBox;
class QPushButton;

namespace modcfg {

class ValueEditor;

class ValueEditDialog : public QDialog
{
    Q_OBJECT
public:
    QPushButton *cmdOK() const { return m_cmdOK; }
    QPushButton *cmdCancel() const { return m_cmdCancel; }

public slots:
    void reject() override;

protected:
    // name is the dialog's object name. The dialog shows no editor until
    // bindEditor() is called, which the constructor of every dialog does.
    ValueEditDialog(const QString &name, QWidget *parent);

    // Shows editor from now on; editor must outlive the dialog, or be
    // replaced by another call first.
    void bindEditor(ValueEditor &editor);
    ValueEditor &valueEditor() const { return *m_editor; }

    // OK and Cancel in a row, OK the default button. Created after the
    // dialog's other widgets, so that the two come last in the tab order.
    QDialogButtonBox *createButtonBox();
    // Two mode buttons side by side in a frame, in group as ids 0 and 1; the
    // group and its buttons are named after name ("optDecHex", "optDecHex_0").
    QGroupBox *createModeButtons(QButtonGroup *group, const QString &name, const QString &first,
                                 const QString &second);

    void showEvent(QShowEvent *event) override;

    // Shows the editor's fields; the caption is already shown.
    virtual void refresh() = 0;
    // Focuses the value box with its text selected.
    virtual void selectValue() = 0;
    // OK refused the value; the editor has shown why.
    virtual void okRefused() = 0;

private:
    void showEditor();
    void okClicked();

    ValueEditor *m_editor = nullptr;
    QMetaObject::Connection m_changed;
    QtMessages m_messages;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdCancel;
};

} // namespace modcfg
