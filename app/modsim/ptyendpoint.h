#pragma once

// The module's end of its serial line: the master side of a pseudo-terminal
// whose slave (/dev/pts/N) the program opens like any serial port.
//
// The endpoint keeps a slave descriptor of its own open while it is open, so
// the master never reads EIO when the program closes its side, and sets the
// line raw at 9600 baud. The program's line speed is watched by reading the
// slave's settings through the master every 20 ms. Closing the endpoint
// hangs up the slave: a program that still holds it open sees the module go.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

namespace modsim {

class PtyEndpoint : public QObject
{
    Q_OBJECT
public:
    explicit PtyEndpoint(QObject *parent = nullptr);
    ~PtyEndpoint() override;

    // Makes a new pseudo-terminal; false with a text when the system refuses.
    [[nodiscard]] bool open(QString *error);
    // Hangs up and frees the pseudo-terminal; bytes not yet written are lost.
    void close();
    bool isOpen() const { return m_master >= 0; }
    // The slave's path, e.g. /dev/pts/7; empty when closed.
    QString devicePath() const { return m_device; }

    // Queues bytes for the program; they go out as fast as the line takes them.
    void write(const QByteArray &bytes);
    // Bytes queued and not yet taken by the line.
    qsizetype pendingBytes() const { return m_outgoing.size(); }
    // The line speed the slave is set to now (in baud), 0 if unknown.
    int baudRate() const { return m_baud; }

signals:
    void received(const QByteArray &bytes);
    // The program changed the slave's line speed.
    void baudRateChanged(int baud);

private:
    void readMaster();
    void flushOutgoing();
    void pollSettings();

    int m_master = -1;
    int m_slave = -1;
    QString m_device;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QTimer m_settingsPoll;
    QByteArray m_outgoing;
    int m_baud = 0;
};

} // namespace modsim
