#include "frmbinvaledit.h"

#include "binvalueeditor.h"
#include "dialogframe.h"
#include "displaybox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace modcfg {

frmBinValEdit::frmBinValEdit(BinValueEditor &editor, QWidget *parent)
    : QDialog(parent)
    , m_messages(this)
    , m_txtLen(new QLineEdit(this))
    , m_txtValue(new QPlainTextEdit(this))
    , m_cmdOK(new QPushButton(QStringLiteral("OK"), this))
    , m_cmdCancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("frmBinValEdit"));
    setModal(true);
    useDialogFrame(this);
    m_txtLen->setObjectName(QStringLiteral("txtLen"));
    m_txtValue->setObjectName(QStringLiteral("txtValue"));
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_txtLen->setEnabled(false);
    m_txtValue->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_txtValue->setTabChangesFocus(true);
    // Enter is OK here as in the integer editor; a line break has no place
    // in a value (a string takes one in Hex mode).
    pressOnEnter(m_txtValue, m_cmdOK);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Length (Bytes)"), m_txtLen);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_cmdOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cmdCancel, QDialogButtonBox::RejectRole);
    m_cmdOK->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_txtValue, 1);
    layout->addWidget(buttons);
    // A fixed size: the value box scrolls, and the window manager offers no
    // maximize.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_txtValue, &QPlainTextEdit::textChanged, this,
            [this] { m_editor->setTxtValue(m_txtValue->toPlainText()); });
    connect(m_cmdOK, &QPushButton::clicked, this, &frmBinValEdit::okClicked);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmBinValEdit::reject);

    bind(editor);
}

void frmBinValEdit::bind(BinValueEditor &editor)
{
    disconnect(m_changed);
    m_editor = &editor;
    m_changed = connect(m_editor, &BinValueEditor::changed, this, &frmBinValEdit::refresh);
    refresh();
}

void frmBinValEdit::refresh()
{
    setWindowTitle(m_editor->title());
    syncText(m_txtLen, m_editor->txtLen());
    syncText(m_txtValue, m_editor->txtValue());
}

void frmBinValEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_txtValue->setFocus(Qt::OtherFocusReason);
    m_txtValue->selectAll();
}

void frmBinValEdit::okClicked()
{
    if (m_editor->ok(m_messages)) {
        accept();
        return;
    }
    // The refused text stays for the technician to mend.
    m_txtValue->setFocus(Qt::OtherFocusReason);
}

void frmBinValEdit::reject()
{
    m_editor->cancel();
    QDialog::reject();
}

} // namespace modcfg
