#include "bytesvalueeditdialog.h"

#include "dialogframe.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace modcfg {

BytesValueEditDialog::BytesValueEditDialog(const QString &name, QWidget *parent)
    : ValueEditDialog(name, parent)
    , m_txtLen(new QLineEdit(this))
    , m_txtValue(new QPlainTextEdit(this))
{
    m_txtLen->setObjectName(QStringLiteral("txtLen"));
    m_txtValue->setObjectName(QStringLiteral("txtValue"));
    m_txtLen->setEnabled(false);
    m_txtValue->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_txtValue->setTabChangesFocus(true);
    // Enter is OK here as in the integer editor; a line break has no place
    // in a value (a string takes one in Hex mode).
    pressOnEnter(m_txtValue, cmdOK());
}

void BytesValueEditDialog::layOut(QWidget *below)
{
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Length (Bytes)"), m_txtLen);
    QDialogButtonBox *buttons = createButtonBox();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_txtValue, 1);
    if (below)
        layout->addWidget(below);
    layout->addWidget(buttons);
    // A fixed size: the value box scrolls, and the window manager offers no
    // maximize.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void BytesValueEditDialog::selectValue()
{
    m_txtValue->setFocus(Qt::OtherFocusReason);
    m_txtValue->selectAll();
}

void BytesValueEditDialog::okRefused()
{
    // The refused text stays for the technician to mend.
    m_txtValue->setFocus(Qt::OtherFocusReason);
}

} // namespace modcfg
