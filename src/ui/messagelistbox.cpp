/*
 * Shows a long text in a scrolling read-only box with its buttons below, and decides by
 * isTooLongForABox() whether a text calls for that. The test and the constructor share
 * screenArea() and linesOf(), so both count lines and measure the screen alike. The constructor
 * builds the controls first and then computes the window size from the text's widest line and line
 * count, bounded by the screen.
 */
#include "messagelistbox.h"

#include "dialogframe.h"
#include "qtmessages.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace modcfg {

namespace {

// Without a parent the primary screen counts; without any screen a fixed area keeps the size
// calculations usable.
QRect screenArea(const QWidget *parent)
{
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// An empty text still gives one (empty) line.
QStringList linesOf(const QString &text)
{
    QString lines = text;
    // Pairs go first: replacing the single "\r" first would turn "a\r\nb" into "a\n\nb", three
    // lines instead of two.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines.split(QLatin1Char('\n'));
}

} // namespace

// With a usable height of 1080 and a line spacing of 18 the limit is 540: 30 lines still fit a
// message box, 31 lines (558) do not.
bool MessageListBox::isTooLongForABox(const QString &text, const QWidget *parent)
{
    const QRect area = screenArea(parent);
    const QFontMetrics metrics(parent ? parent->font() : QGuiApplication::font());
    // A message box wraps a long line; only the count of lines can push its
    // buttons off the screen.
    return qsizetype(linesOf(text).size()) * metrics.lineSpacing() > area.height() / 2;
}

MessageListBox::MessageListBox(const QString &text, bool withCancel, bool cancelIsDefault,
                               QWidget *parent)
    : QDialog(parent)
    , m_txtMessage(new QPlainTextEdit(this))
    , m_cmdOK(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName(QStringLiteral("MessageListBox"));
    setWindowTitle(AppTitle);
    setModal(true);
    useDialogFrame(this);
    m_txtMessage->setObjectName(QStringLiteral("txtMessage"));
    m_txtMessage->setReadOnly(true);
    // Keeps each line of the text one row high, which the height computed below from the line
    // count relies on.
    m_txtMessage->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_txtMessage->setPlainText(text);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_cmdOK, QDialogButtonBox::AcceptRole);
    connect(m_cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    if (withCancel) {
        m_cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
        m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
        buttons->addButton(m_cmdCancel, QDialogButtonBox::RejectRole);
        connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    // cancelIsDefault counts only together with withCancel; otherwise m_cmdCancel is null and
    // could not become the default.
    QPushButton *byDefault = withCancel && cancelIsDefault ? m_cmdCancel : m_cmdOK;
    for (QPushButton *button : {m_cmdOK, m_cmdCancel})
        if (button)
            button->setAutoDefault(false);
    byDefault->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_txtMessage, 1);
    layout->addWidget(buttons);

    // As large as the text, at most most of the screen; the box scrolls the
    // rest, and the buttons stay below it.
    const QRect area = screenArea(parent);
    const QFontMetrics metrics(m_txtMessage->font());
    int textWidth = 0;
    const QStringList lines = linesOf(text);
    for (const QString &line : lines)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    const int frame =
        2 * m_txtMessage->frameWidth() + 2 * int(m_txtMessage->document()->documentMargin());
    const int scrollBar = m_txtMessage->verticalScrollBar()->sizeHint().width();
    const QMargins margins = layout->contentsMargins();
    // On a screen 1920 wide the result lies between 320 and 1536; a wider text scrolls sideways.
    const int width = std::clamp(textWidth + frame + scrollBar + margins.left() + margins.right(),
                                 320, area.width() * 4 / 5);
    // The cap on the line count keeps the product within int for a huge text; the height is
    // limited by the screen right after.
    const int textHeight = int(std::min<qsizetype>(lines.size(), 10000)) * metrics.lineSpacing();
    const int height = std::clamp(textHeight + frame + buttons->sizeHint().height() +
                                      layout->spacing() + margins.top() + margins.bottom(),
                                  160, area.height() * 4 / 5);
    resize(width, height);
    // Space then presses the same button as Enter until the focus is moved.
    byDefault->setFocus(Qt::OtherFocusReason);
}

} // namespace modcfg
