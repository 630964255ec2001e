#include "frmstrvaledit.h"

#include "displaybox.h"
#include "strvalueeditor.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextDocument>

namespace modcfg {

frmStrValEdit::frmStrValEdit(StrValueEditor &editor, QWidget *parent)
    : BytesValueEditDialog(QStringLiteral("frmStrValEdit"), parent)
    , m_optHexASCII(new QButtonGroup(this))
{
    layOut(createModeButtons(m_optHexASCII, QStringLiteral("optHexASCII"), QStringLiteral("Hex"),
                             QStringLiteral("ASCII")));

    // The raw text keeps a no-break space (the plain text turns it into a
    // blank); the editor maps the box's symbols and line breaks back.
    connect(txtValue(), &QPlainTextEdit::textChanged, this,
            [this] { this->editor().setBoxText(txtValue()->document()->toRawText()); });
    connect(m_optHexASCII, &QButtonGroup::idClicked, this, [this](int id) {
        this->editor().selectMode(id);
        refresh();
    });

    bind(editor);
}

void frmStrValEdit::bind(StrValueEditor &editor)
{
    bindEditor(editor);
}

StrValueEditor &frmStrValEdit::editor() const
{
    // Only bind() sets the editor.
    return static_cast<StrValueEditor &>(valueEditor());
}

QRadioButton *frmStrValEdit::optHexASCII(int index) const
{
    return qobject_cast<QRadioButton *>(m_optHexASCII->button(index));
}

void frmStrValEdit::refresh()
{
    syncText(txtLen(), editor().txtLen());
    // Compared with the raw text, which holds the symbols and a no-break
    // space as they were given, so that typing never resets the box.
    const QString shown = editor().boxText();
    if (txtValue()->document()->toRawText() != shown) {
        const QSignalBlocker blocker(txtValue());
        txtValue()->setPlainText(shown);
    }
    if (QAbstractButton *button = m_optHexASCII->button(int(editor().mode())))
        button->setChecked(true);
}

} // namespace modcfg
