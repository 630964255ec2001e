/*
 * Cuts byte strings into timed pieces, keeps them in one queue and hands each to the endpoint when
 * it is due. send() appends pieces and calls writeDue(), which writes what is due and sets the
 * single-shot timer for the next piece; the timeout calls writeDue() again until the queue is
 * empty.
 */
#include "pacedwriter.h"

#include "ptyendpoint.h"

#include <algorithm>

namespace modsim {

PacedWriter::PacedWriter(PtyEndpoint &endpoint, QObject *parent)
    : QObject(parent)
    , m_endpoint(endpoint)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PacedWriter::writeDue);
}

void PacedWriter::send(const QByteArray &bytes, int pieces, int spreadMs)
{
    if (bytes.isEmpty())
        return;
    const qint64 now = m_clock.elapsed();
    pieces = std::clamp<int>(pieces, 1, static_cast<int>(bytes.size()));
    // The shortcut needs an empty queue: a direct write would otherwise overtake waiting pieces.
    if (pieces == 1 && m_queue.isEmpty()) {
        m_endpoint.write(bytes);
        return;
    }
    const qint64 start = m_queue.isEmpty() ? now : std::max(now, m_queue.last().due);
    const qsizetype size = bytes.size();
    for (int i = 0; i < pieces; ++i) {
        // Ten bytes in three pieces over 100 ms become bytes 0-2, 3-5 and 6-9 at offsets 0, 50 and
        // 100 ms.
        const qsizetype from = size * i / pieces;
        const qsizetype to = size * (i + 1) / pieces;
        const qint64 offset = pieces > 1 ? qint64(spreadMs) * i / (pieces - 1) : 0;
        m_queue.append({start + offset, bytes.mid(from, to - from)});
    }
    writeDue();
}

void PacedWriter::clear()
{
    m_queue.clear();
    m_timer.stop();
}

qint64 PacedWriter::remainingMs() const
{
    if (m_queue.isEmpty())
        return 0;
    return std::max<qint64>(0, m_queue.last().due - m_clock.elapsed());
}

void PacedWriter::writeDue()
{
    const qint64 now = m_clock.elapsed();
    while (!m_queue.isEmpty() && m_queue.first().due <= now)
        m_endpoint.write(m_queue.takeFirst().bytes);
    if (m_queue.isEmpty())
        m_timer.stop();
    else
        m_timer.start(static_cast<int>(m_queue.first().due - now));
}

} // namespace modsim
