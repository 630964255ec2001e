#include "frmintvaledit.h"

#include "dialogframe.h"
#include "displaybox.h"
#include "intvalueeditor.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace modcfg {

namespace {

// Room the window frame takes beside the caption (its icon and buttons; a
// centred caption needs it on both sides), and the widest the dialog grows
// for a long caption or option name; a longer name wraps.
constexpr int FrameButtonsWidth = 150;
constexpr int MaximumWidth = 480;

// A layout keeps the sizes of its inner layouts until it is next activated;
// fitSize() reads them right after the texts changed.
void invalidateAll(QLayout *layout)
{
    layout->invalidate();
    for (int i = 0; i < layout->count(); ++i) {
        if (QLayout *inner = layout->itemAt(i)->layout())
            invalidateAll(inner);
    }
}

} // namespace

frmIntValEdit::frmIntValEdit(IntValueEditor &editor, QWidget *parent)
    : QDialog(parent)
    , m_messages(this)
    , m_txtMin(new QLineEdit(this))
    , m_txtMax(new QLineEdit(this))
    , m_txtOptValue(new QLineEdit(this))
    , m_lblOptionName(new QLabel(this))
    , m_lblUnit(new QLabel(this))
    , m_lblLimits(new QLabel(this))
    , m_lblOtherBase(new QLabel(this))
    , m_optDecHex(new QButtonGroup(this))
    , m_cmdOK(new QPushButton(QStringLiteral("OK"), this))
    , m_cmdCancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("frmIntValEdit"));
    setModal(true);
    useDialogFrame(this);
    m_txtMin->setObjectName(QStringLiteral("txtMin"));
    m_txtMax->setObjectName(QStringLiteral("txtMax"));
    m_txtOptValue->setObjectName(QStringLiteral("txtOptValue"));
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // The limits come from the option definitions; the technician only reads them.
    m_txtMin->setEnabled(false);
    m_txtMax->setEnabled(false);
    // The caption may be cut by the frame; the option is named inside too.
    m_lblOptionName->setObjectName(QStringLiteral("lblOptionName"));
    m_lblOptionName->setTextFormat(Qt::PlainText);
    m_lblOptionName->setWordWrap(true);
    QFont bold = m_lblOptionName->font();
    bold.setBold(true);
    m_lblOptionName->setFont(bold);
    m_lblUnit->setObjectName(QStringLiteral("lblUnit"));
    m_lblUnit->setTextFormat(Qt::PlainText);
    m_lblLimits->setObjectName(QStringLiteral("lblLimits"));
    m_lblLimits->setTextFormat(Qt::PlainText);
    m_lblLimits->setWordWrap(true);
    m_lblOtherBase->setObjectName(QStringLiteral("lblOtherBase"));
    m_lblOtherBase->setTextFormat(Qt::PlainText);

    auto *valueRow = new QHBoxLayout;
    valueRow->addWidget(m_txtOptValue, 1);
    valueRow->addWidget(m_lblUnit);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Min"), m_txtMin);
    form->addRow(QStringLiteral("Max"), m_txtMax);
    form->addRow(QStringLiteral("Value"), valueRow);
    form->addRow(QString(), m_lblOtherBase);
    form->addRow(QStringLiteral("Limits"), m_lblLimits);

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
    layout->addWidget(m_lblOptionName);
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
    m_lblOptionName->setText(m_editor->optionName());
    m_lblOptionName->setVisible(!m_editor->optionName().isEmpty());
    m_lblUnit->setText(m_editor->unit().trimmed());
    m_lblUnit->setVisible(!m_editor->unit().trimmed().isEmpty());
    m_lblLimits->setText(m_editor->limitsText());
    m_lblOtherBase->setText(m_editor->otherBaseText());
    // Room for the longest reading, so that the dialog keeps its width
    // while the technician types.
    m_lblOtherBase->setMinimumWidth(m_lblOtherBase->fontMetrics().horizontalAdvance(
        QStringLiteral("= 4294967295%1, outside the limits").arg(m_editor->unit())));
    syncText(m_txtMin, m_editor->txtMin());
    syncText(m_txtMax, m_editor->txtMax());
    syncText(m_txtOptValue, m_editor->txtOptValue());
    if (QAbstractButton *button = m_optDecHex->button(int(m_editor->mode())))
        button->setChecked(true);
    fitSize();
}

void frmIntValEdit::fitSize()
{
    // Wide enough for the caption beside the frame's buttons and for the
    // option's name on one line, up to MaximumWidth; as high as the contents
    // need at that width. A fixed size also tells the window manager that
    // there is nothing to maximize.
    QFont captionFont = font();
    captionFont.setBold(true);
    const int captionWidth =
        QFontMetrics(captionFont).horizontalAdvance(windowTitle()) + FrameButtonsWidth;
    invalidateAll(layout());
    const QMargins margins = layout()->contentsMargins();
    const int nameWidth =
        m_editor->optionName().isEmpty()
            ? 0
            : m_lblOptionName->fontMetrics().horizontalAdvance(m_editor->optionName()) +
                  margins.left() + margins.right();
    const QSize hint = layout()->totalSizeHint();
    const int width =
        std::max(hint.width(), std::min(MaximumWidth, std::max(captionWidth, nameWidth)));
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : hint.height();
    setFixedSize(width, height);
}

void frmIntValEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Typing replaces the value, on the first opening as on every other.
    m_txtOptValue->setFocus(Qt::OtherFocusReason);
    m_txtOptValue->selectAll();
}

void frmIntValEdit::okClicked()
{
    if (m_editor->ok(m_messages)) {
        accept();
        return;
    }
    // The box shows the last good value again, ready to be typed over.
    m_txtOptValue->setFocus(Qt::OtherFocusReason);
    m_txtOptValue->selectAll();
}

void frmIntValEdit::reject()
{
    m_editor->cancel();
    QDialog::reject();
}

} // namespace modcfg
