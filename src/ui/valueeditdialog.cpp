#include "valueeditdialog.h"

#include "dialogframe.h"
#include "valueeditor.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

namespace modcfg {

ValueEditDialog::ValueEditDialog(const QString &name, QWidget *parent)
    : QDialog(parent)
    , m_messages(this)
    , m_cmdOK(new QPushButton(QStringLiteral("OK"), this))
    , m_cmdCancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(name);
    setModal(true);
    useDialogFrame(this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
}

void ValueEditDialog::bindEditor(ValueEditor &editor)
{
    disconnect(m_changed);
    m_editor = &editor;
    m_changed = connect(m_editor, &ValueEditor::changed, this, &ValueEditDialog::showEditor);
    showEditor();
}

QDialogButtonBox *ValueEditDialog::createButtonBox()
{
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_cmdOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cmdCancel, QDialogButtonBox::RejectRole);
    m_cmdOK->setDefault(true);
    connect(m_cmdOK, &QPushButton::clicked, this, &ValueEditDialog::okClicked);
    connect(m_cmdCancel, &QPushButton::clicked, this, &ValueEditDialog::reject);
    return buttons;
}

QGroupBox *ValueEditDialog::createModeButtons(QButtonGroup *group, const QString &name,
                                              const QString &first, const QString &second)
{
    auto *modes = new QGroupBox(this);
    auto *modeLayout = new QHBoxLayout(modes);
    group->setObjectName(name);
    const QString captions[] = {first, second};
    for (int i = 0; i < 2; ++i) {
        auto *button = new QRadioButton(captions[i], modes);
        button->setObjectName(QStringLiteral("%1_%2").arg(name).arg(i));
        group->addButton(button, i);
        modeLayout->addWidget(button);
    }
    return modes;
}

void ValueEditDialog::showEditor()
{
    setWindowTitle(m_editor->title());
    refresh();
}

void ValueEditDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Typing replaces the value, on the first opening as on every other.
    selectValue();
}

void ValueEditDialog::okClicked()
{
    if (m_editor->ok(m_messages)) {
        accept();
        return;
    }
    okRefused();
}

void ValueEditDialog::reject()
{
    m_editor->cancel();
    QDialog::reject();
}

} // namespace modcfg
