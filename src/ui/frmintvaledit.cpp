#include "frmintvaledit.h"

#include "displaybox.h"
#include "intvalueeditor.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace modcfg {

frmIntValEdit::frmIntValEdit(IntValueEditor &editor, QWidget *parent)
    : QDialog(parent)
    , m_messages(this)
    , m_txtMin(new QLineEdit(this))
    , m_txtMax(new QLineEdit(this))
    , m_txtOptValue(new QLineEdit(this))
    , m_optDecHex(new QButtonGroup(this))
    , m_cmdOK(new QPushButton(QStringLiteral("OK"), this))
    , m_cmdCancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("frmIntValEdit"));
    setModal(true);
    m_txtMin->setObjectName(QStringLiteral("txtMin"));
    m_txtMax->setObjectName(QStringLiteral("txtMax"));
    m_txtOptValue->setObjectName(QStringLiteral("txtOptValue"));
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // The limits come from the option definitions; the technician only reads them.
    m_txtMin->setEnabled(false);
    m_txtMax->setEnabled(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Min"), m_txtMin);
    form->addRow(QStringLiteral("Max"), m_txtMax);
    form->addRow(QStringLiteral("Value"), m_txtOptValue);

    auto *modes = new QGroupBox(this);
    auto *modeLayout = new QHBoxLayout(modes);
    m_optDecHex->setObjectName(QStringLiteral("optDecHex"));
    const QString captions[] = {QStringLiteral("Hex"), QStringLiteral("Dec")};
    for (int i = 0; i < 2; ++i) {
        auto *button = new QRadioButton(captions[i], modes);
        button->setObjectName(QStringLiteral("optDecHex_%1").arg(i));
        m_optDecHex->addButton(button, i);
        modeLayout->addWidget(button);
    }

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_cmdOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cmdCancel, QDialogButtonBox::RejectRole);
    m_cmdOK->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(modes);
    layout->addWidget(buttons);

    connect(m_txtOptValue, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_editor->setTxtOptValue(text); });
    connect(m_optDecHex, &QButtonGroup::idClicked, this, [this](int id) {
        m_editor->selectMode(id);
        refresh(); // a refused switch puts the shown mode back
    });
    connect(m_cmdOK, &QPushButton::clicked, this, &frmIntValEdit::okClicked);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmIntValEdit::reject);

    bind(editor);
}

void frmIntValEdit::bind(IntValueEditor &editor)
{
    disconnect(m_changed);
    m_editor = &editor;
    m_changed = connect(m_editor, &IntValueEditor::changed, this, &frmIntValEdit::refresh);
    refresh();
}

QRadioButton *frmIntValEdit::optDecHex(int index) const
{
    return qobject_cast<QRadioButton *>(m_optDecHex->button(index));
}

void frmIntValEdit::refresh()
{
    setWindowTitle(m_editor->title());
    syncText(m_txtMin, m_editor->txtMin());
    syncText(m_txtMax, m_editor->txtMax());
    syncText(m_txtOptValue, m_editor->txtOptValue());
    if (QAbstractButton *button = m_optDecHex->button(int(m_editor->mode())))
        button->setChecked(true);
}

void frmIntValEdit::okClicked()
{
    if (m_editor->ok(m_messages))
        accept();
}

void frmIntValEdit::reject()
{
    m_editor->cancel();
    QDialog::reject();
}

} // namespace modcfg
