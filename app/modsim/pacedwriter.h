#pragma once

// Sends answers to the endpoint, whole or (as a fault) cut into pieces that
// follow each other at set times. Pieces of later answers never overtake
// pieces of earlier ones.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

namespace modsim {

class PtyEndpoint;

class PacedWriter : public QObject
{
    Q_OBJECT
public:
    explicit PacedWriter(PtyEndpoint &endpoint, QObject *parent = nullptr);

    // Sends bytes in pieces parts (1: one write, now), the first now and the
    // last spreadMs later.
    void send(const QByteArray &bytes, int pieces = 1, int spreadMs = 0);
    // Drops what is still waiting (the line went away).
    void clear();
    // Milliseconds until the last waiting piece is due (0 when none waits).
    qint64 remainingMs() const;

private:
    struct Piece
    {
        qint64 due; // on m_clock
        QByteArray bytes;
    };
    void writeDue();

    PtyEndpoint &m_endpoint;
    QElapsedTimer m_clock;
    QTimer m_timer;
    QList<Piece> m_queue;
};

} // namespace modsim
