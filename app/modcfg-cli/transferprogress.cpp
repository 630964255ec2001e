#include "transferprogress.h"

#include <QElapsedTimer>

#include <cmath>

namespace modcfg {

namespace {

constexpr qint64 BytesPerBlock = 1024;

} // namespace

TransferProgress::TransferProgress(Clock clock)
    : m_clock(std::move(clock))
{
    if (!m_clock) {
        QElapsedTimer timer;
        timer.start();
        // The lambda keeps its own copy of the started timer, so the clock outlives this block.
        m_clock = [timer] { return timer.elapsed(); };
    }
}

void TransferProgress::start(int totalBlocks)
{
    m_total = qMax(totalBlocks, 0);
    m_acknowledged = 0;
    m_firstBlocks = 0;
    // A negative time means that no block has been acknowledged yet.
    m_firstMs = -1;
    m_lastMs = m_clock();
    m_lastTenth = -1;
}

void TransferProgress::update(int acknowledgedBlocks)
{
    m_acknowledged = qBound(0, acknowledgedBlocks, m_total);
    m_lastMs = m_clock();
    // Only the first update with a block sets the base of the rate; it may bring several blocks at
    // once.
    if (m_firstMs < 0 && m_acknowledged > 0) {
        m_firstBlocks = m_acknowledged;
        m_firstMs = m_lastMs;
    }
}

int TransferProgress::percent() const
{
    if (m_total <= 0)
        return 0;
    // 512 of 1066 blocks give 51200 / 1066 = 48. The product is 64-bit so that a large count
    // cannot overflow.
    return int(qint64(m_acknowledged) * 100 / m_total);
}

std::optional<double> TransferProgress::rate() const
{
    const qint64 elapsedMs = m_lastMs - m_firstMs;
    // Also keeps the division below from a zero time span.
    if (m_firstMs < 0 || m_acknowledged <= m_firstBlocks || elapsedMs <= 0)
        return std::nullopt;
    return double(m_acknowledged - m_firstBlocks) * BytesPerBlock * 1000.0 / double(elapsedMs);
}

std::optional<qint64> TransferProgress::secondsLeft() const
{
    if (m_total > 0 && m_acknowledged >= m_total)
        return 0;
    const std::optional<double> bytesPerSecond = rate();
    if (!bytesPerSecond)
        return std::nullopt;
    const double bytesLeft = double(m_total - m_acknowledged) * BytesPerBlock;
    return qint64(std::llround(bytesLeft / *bytesPerSecond));
}

QString TransferProgress::durationText(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const QString secondsText = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(secondsText);
    return QStringLiteral("%1:%2").arg(minutes).arg(secondsText);
}

QString TransferProgress::fieldsText() const
{
    QString rateText = QStringLiteral("-- KiB/s");
    if (const std::optional<double> bytesPerSecond = rate()) {
        const double kib = *bytesPerSecond / BytesPerBlock;
        rateText = (kib < 10 ? QString::number(kib, 'f', 1) : QString::number(qRound64(kib))) +
                   QStringLiteral(" KiB/s");
    }
    const std::optional<qint64> left = secondsLeft();
    return QStringLiteral("%1 %  %2/%3 KiB  %4  %5 left")
        .arg(percent(), 3)
        .arg(m_acknowledged)
        .arg(m_total)
        .arg(rateText, left ? durationText(*left) : QStringLiteral("-:--"));
}

QString TransferProgress::barText() const
{
    // 20 * 512 / 1066 = 9 cells filled, 11 left; the last cell fills only at the end.
    const int filled = m_total > 0 ? int(qint64(BarCells) * m_acknowledged / m_total) : 0;
    return QStringLiteral("[%1%2] ").arg(QString(filled, QLatin1Char('#')),
                                         QString(BarCells - filled, QLatin1Char('-'))) +
           fieldsText();
}

QString TransferProgress::lineText() const
{
    return fieldsText().trimmed();
}

bool TransferProgress::takeLineDue()
{
    const int tenth = percent() / 10;
    // A jump from 8 % to 35 % gives one line, for tenth 3; tenths 1 and 2 are passed over.
    if (tenth <= m_lastTenth)
        return false;
    m_lastTenth = tenth;
    return true;
}

} // namespace modcfg
