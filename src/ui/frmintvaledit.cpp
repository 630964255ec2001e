#include "frmintvaledit.h"

#include "displaybox.h"
#include "intvalueeditor.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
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
    : ValueEditDialog(QStringLiteral("frmIntValEdit"), parent)
    , m_txtMin(new QLineEdit(this))
    , m_txtMax(new QLineEdit(this))
    , m_txtOptValue(new QLineEdit(this))
    , m_lblOptionName(new QLabel(this))
    , m_lblUnit(new QLabel(this))
    , m_lblLimits(new QLabel(this))
    , m_lblOtherBase(new QLabel(this))
    , m_optDecHex(new QButtonGroup(this))
{
    m_txtMin->setObjectName(QStringLiteral("txtMin"));
    m_txtMax->setObjectName(QStringLiteral("txtMax"));
    m_txtOptValue->setObjectName(QStringLiteral("txtOptValue"));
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

    QGroupBox *modes = createModeButtons(m_optDecHex, QStringLiteral("optDecHex"),
                                         QStringLiteral("Hex"), QStringLiteral("Dec"));
    QDialogButtonBox *buttons = createButtonBox();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblOptionName);
    layout->addLayout(form);
    layout->addWidget(modes);
    layout->addWidget(buttons);

    connect(m_txtOptValue, &QLineEdit::textEdited, this,
            [this](const QString &text) { this->editor().setTxtOptValue(text); });
    connect(m_optDecHex, &QButtonGroup::idClicked, this, [this](int id) {
        this->editor().selectMode(id);
        refresh(); // a refused switch puts the shown mode back
    });

    bind(editor);
}

void frmIntValEdit::bind(IntValueEditor &editor)
{
    bindEditor(editor);
}

IntValueEditor &frmIntValEdit::editor() const
{
    // Only bind() sets the editor.
    return static_cast<IntValueEditor &>(valueEditor());
}

QRadioButton *frmIntValEdit::optDecHex(int index) const
{
    return qobject_cast<QRadioButton *>(m_optDecHex->button(index));
}

void frmIntValEdit::refresh()
{
    const IntValueEditor &editor = this->editor();
    m_lblOptionName->setText(editor.optionName());
    m_lblOptionName->setVisible(!editor.optionName().isEmpty());
    m_lblUnit->setText(editor.unit().trimmed());
    m_lblUnit->setVisible(!editor.unit().trimmed().isEmpty());
    m_lblLimits->setText(editor.limitsText());
    m_lblOtherBase->setText(editor.otherBaseText());
    // Room for the longest reading, so that the dialog keeps its width
    // while the technician types.
    m_lblOtherBase->setMinimumWidth(m_lblOtherBase->fontMetrics().horizontalAdvance(
        QStringLiteral("= 4294967295%1, outside the limits").arg(editor.unit())));
    syncText(m_txtMin, editor.txtMin());
    syncText(m_txtMax, editor.txtMax());
    syncText(m_txtOptValue, editor.txtOptValue());
    if (QAbstractButton *button = m_optDecHex->button(int(editor.mode())))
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
        editor().optionName().isEmpty()
            ? 0
            : m_lblOptionName->fontMetrics().horizontalAdvance(editor().optionName()) +
                  margins.left() + margins.right();
    const QSize hint = layout()->totalSizeHint();
    const int width =
        std::max(hint.width(), std::min(MaximumWidth, std::max(captionWidth, nameWidth)));
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : hint.height();
    setFixedSize(width, height);
}

void frmIntValEdit::selectValue()
{
    m_txtOptValue->setFocus(Qt::OtherFocusReason);
    m_txtOptValue->selectAll();
}

void frmIntValEdit::okRefused()
{
    selectValue();
}

} // namespace modcfg
