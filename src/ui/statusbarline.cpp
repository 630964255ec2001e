#include "statusbarline.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

namespace modcfg {

namespace {

// The most of a text the bar can show in any width; the rest goes before
// eliding, so that a long run of dots costs nothing to lay out.
constexpr qsizetype ShownChars = 400;

} // namespace

// Paints one line of text, elided at the right, in whatever width the bar
// gives it; its size hint never depends on the text.
class StatusTextView : public QWidget
{
public:
    explicit StatusTextView(QWidget *parent)
        : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    void setShown(const QString &text)
    {
        // One line: a line break in the text ("Update completed succesfully"
        // CR LF the byte count) shows as a blank.
        QString shown = text.left(ShownChars);
        shown.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        shown.replace(QLatin1Char('\r'), QLatin1Char(' '));
        shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (shown == m_shown)
            return;
        m_shown = shown;
        // A text cut short is there in whole when the pointer rests on it,
        // and for a screen reader.
        setToolTip(shown);
        setAccessibleName(shown);
        update();
    }
    const QString &shown() const { return m_shown; }

    QSize sizeHint() const override
    {
        const int margin = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        return QSize(0, fontMetrics().height() + 2 * margin);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(m_shown, Qt::ElideRight, area.width()));
    }

private:
    QString m_shown;
};

StatusBarLine::StatusBarLine(QWidget *parent)
    : QStatusBar(parent)
    , m_view(new StatusTextView(this))
{
    setObjectName(QStringLiteral("StatusBar"));
    setSizeGripEnabled(false);
    addWidget(m_view, 1);
    m_repaint.setSingleShot(true);
    m_repaint.setInterval(RepaintIntervalMs);
    connect(&m_repaint, &QTimer::timeout, this, &StatusBarLine::showPending);
}

void StatusBarLine::setText(const QString &text)
{
    m_text = text;
    // The first change after a quiet spell shows at once; those that follow
    // within the interval show together at its end, or with the first text
    // set after it when the event loop had no turn meanwhile.
    if (!m_repaint.isActive() || m_shownAt.hasExpired(RepaintIntervalMs))
        showPending();
}

void StatusBarLine::showPending()
{
    const QString before = m_view->shown();
    m_view->setShown(m_text);
    if (m_view->shown() != before) {
        m_shownAt.start();
        m_repaint.start();
        // Painted now: the flow that set it may keep the event loop from
        // painting for a while.
        if (m_view->isVisible())
            m_view->repaint();
    }
}

QString StatusBarLine::shownText() const
{
    return m_view->shown();
}

} // namespace modcfg
