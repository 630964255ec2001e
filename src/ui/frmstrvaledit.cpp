#include "frmstrvaledit.h"

#include "dialogframe.h"
#include "displaybox.h"
#include "strvalueeditor.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QVBoxLayout>

namespace modcfg {

frmStrValEdit::frmStrValEdit(StrValueEditor &editor, QWidget *parent)
    : QDialog(parent)
    , m_messages(this)
    , m_txtLen(new QLineEdit(this))
    , m_txtValue(new QPlainTextEdit(this))
    , m_optHexASCII(new QButtonGroup(this))
    , m_cmdOK(new QPushButton(QStringLiteral("OK"), this))
    , m_cmdCancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("frmStrValEdit"));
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

    auto *modes = new QGroupBox(this);
    auto *modeLayout = new QHBoxLayout(modes);
    m_optHexASCII->setObjectName(QStringLiteral("optHexASCII"));
    const QString captions[] = {QStringLiteral("Hex"), QStringLiteral("ASCII")};
    for (int i = 0; i < 2; ++i) {
        auto *button = new QRadioButton(captions[i], modes);
        button->setObjectName(QStringLiteral("optHexASCII_%1").arg(i));
        m_optHexASCII->addButton(button, i);
        modeLayout->addWidget(button);
    }

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_cmdOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cmdCancel, QDialogButtonBox::RejectRole);
    m_cmdOK->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_txtValue, 1);
    layout->addWidget(modes);
    layout->addWidget(buttons);
    // A fixed size: the value box scrolls, and the window manager offers no
    // maximize.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The raw text keeps a no-break space (the plain text turns it into a
    // blank); the editor maps the box's symbols and line breaks back.
    connect(m_txtValue, &QPlainTextEdit::textChanged, this,
            [this] { m_editor->setBoxText(m_txtValue->document()->toRawText()); });
    connect(m_optHexASCII, &QButtonGroup::idClicked, this, [this](int id) {
        m_editor->selectMode(id);
        refresh();
    });
    connect(m_cmdOK, &QPushButton::clicked, this, &frmStrValEdit::okClicked);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmStrValEdit::reject);

    bind(editor);
}

void frmStrValEdit::bind(StrValueEditor &editor)
{
    disconnect(m_changed);
    m_editor = &editor;
    m_changed = connect(m_editor, &StrValueEditor::changed, this, &frmStrValEdit::refresh);
    refresh();
}

QRadioButton *frmStrValEdit::optHexASCII(int index) const
{
    return qobject_cast<QRadioButton *>(m_optHexASCII->button(index));
}

void frmStrValEdit::refresh()
{
    setWindowTitle(m_editor->title());
    syncText(m_txtLen, m_editor->txtLen());
    // Compared with the raw text, which holds the symbols and a no-break
    // space as they were given, so that typing never resets the box.
    const QString shown = m_editor->boxText();
    if (m_txtValue->document()->toRawText() != shown) {
        const QSignalBlocker blocker(m_txtValue);
        m_txtValue->setPlainText(shown);
    }
    if (QAbstractButton *button = m_optHexASCII->button(int(m_editor->mode())))
        button->setChecked(true);
}

void frmStrValEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_txtValue->setFocus(Qt::OtherFocusReason);
    m_txtValue->selectAll();
}

void frmStrValEdit::okClicked()
{
    if (m_editor->ok(m_messages)) {
        accept();
        return;
    }
    // The refused text stays for the technician to mend.
    m_txtValue->setFocus(Qt::OtherFocusReason);
}

void frmStrValEdit::reject()
{
    m_editor->cancel();
    QDialog::reject();
}

} // namespace modcfg
