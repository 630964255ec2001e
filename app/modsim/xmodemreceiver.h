#pragma once

// The boot loader's firmware receiver: XMODEM with 1024-byte (STX) and
// 128-byte (SOH) blocks, CRC-16 or the 8-bit checksum.
//
// start() asks for the transfer with "C" (CRC) or NAK (checksum) once a
// second, for at most 60 s. Each complete block is checked (number against
// its complement, CRC or checksum) and answered with ACK or NAK; the block
// after the last one is taken, a repeat of the last one is acknowledged and
// dropped, any other number cancels. A broken block is answered with NAK
// once the line has been quiet for a moment, so the rest of it is not taken
// for a new block. EOT ends the transfer with ACK; two CANs in a row abort
// it. Silence of 10 s between blocks gets a NAK, the fifth such silence ends
// the transfer; silence of 1 s inside a block drops the part and NAKs.
//
// The data of every block taken is kept as received (the sender's padding
// included).

#include "simoptions.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

namespace modsim {

class XmodemReceiver : public QObject
{
    Q_OBJECT
public:
    explicit XmodemReceiver(const SimOptions &options, QObject *parent = nullptr);

    void start();
    // Ends a transfer without a word (the line went away).
    void stop();
    bool isActive() const { return m_state != State::Idle; }
    // Bytes from the line, while active.
    void feed(const QByteArray &bytes);
    // True when the receiver asked for CRC blocks.
    bool usesCrc() const { return m_crc; }

signals:
    void send(const QByteArray &bytes);
    // A progress line for standard output.
    void event(const QString &text);
    // The transfer ended: image holds the data of the blocks taken; reason
    // says why it failed (empty on success).
    void finished(bool ok, const QByteArray &image, const QString &reason);
    // The --xm-vanish-after fault wants the line hung up.
    void vanishRequested();

private:
    enum class State { Idle, Starting, Between, InBlock, Purging, EotRefused };

    void sendStart();
    void onSilence();
    void takeByte(char c);
    void checkBlock();
    void refuseBlock(const QString &why);
    void finish(bool ok, const QString &reason);
    void cancel(const QString &reason);
    void expectSilence(int ms);

    SimOptions m_options;
    State m_state = State::Idle;
    bool m_crc = true;
    QTimer m_startTimer;
    QTimer m_silenceTimer;
    int m_startTries = 0;
    int m_silences = 0;
    int m_errors = 0;
    int m_naksLeft = 0;
    int m_taken = 0;
    unsigned char m_expected = 1;
    bool m_lastWasCan = false;
    qsizetype m_blockSize = 0; // data bytes of the block being received
    QByteArray m_block;        // the block being received, header byte included
    QByteArray m_image;
};

} // namespace modsim
