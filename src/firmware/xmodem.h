#pragma once

// The sending side of XMODEM with 1024-byte blocks, as the boot loader
// receives firmware. The receiver picks CRC-16 ("C") or the 8-bit checksum
// (NAK) with the byte it starts with; every block has a 1024-byte data area
// either way.

#include <array>
#include <functional>

#include <QByteArray>
#include <QtGlobal>

namespace modcfg {

class SerialPort;
class StatusLine;

class Xmodem
{
public:
    // XmodemSend results. Success is a positive multiple of 1024.
    static constexpr qint32 ResultCancelled = -1;   // no start byte, or two CANs from the receiver
    static constexpr qint32 ResultPortFailed = -2;  // a read or write on the port failed
    static constexpr qint32 ResultStopped = -3;     // requestStop() during the transfer
    static constexpr qint32 ResultBlockFailed = -4; // a block unacknowledged after 25 sendings
    static constexpr qint32 ResultEotFailed = -5;   // EOT unacknowledged after 10 sendings

    static constexpr int BlockSize = 1024;
    static constexpr int StartTries = 16;
    static constexpr int BlockSendings = 25;
    static constexpr int EotSendings = 10;
    static constexpr int ReplyTimeoutMs = 1000;
    // Some receivers acknowledge EOT only after a whole second without
    // further bytes (to tell it from line noise); a reply window of exactly
    // one second would send the next EOT into that second every time.
    static constexpr int EotReplyTimeoutMs = 2000;
    // The boot loader may erase its flash before it answers the first block.
    static constexpr int FirstBlockTimeoutMs = 30000;

    // Milliseconds of a steady clock; tests hand in their own.
    using Clock = std::function<qint64()>;
    // Blocks acknowledged so far, of blocks to send in all.
    using ProgressHandler = std::function<void(int acknowledged, int total)>;

    Xmodem();

    // Binds port (open and configured by the caller) and status line until
    // the next init, empties the receive buffer and discards what the port
    // has received. Both must outlive every send() that follows.
    void init(SerialPort &port, StatusLine &status);

    // Sends the first length bytes of data (length is kept within 0 and
    // data.size()). Returns the bytes counted as delivered (1024 per
    // acknowledged block, the closing block that holds only the end mark
    // included), or one of the negative results above. Writes "Sending block: "
    // and the number to the status line once per block. A failing port ends
    // the transfer at once with ResultPortFailed. Without init() it returns
    // ResultPortFailed.
    qint32 send(const QByteArray &data, qint32 length);

    // Makes a running send() give up at its next poll: three CANs go out and
    // the result is ResultStopped. A later send() starts afresh.
    void requestStop() { m_stopRequested = true; }

    void setClock(Clock clock);
    void setProgressHandler(ProgressHandler handler) { m_progress = std::move(handler); }

    // CRC-16/XMODEM (polynomial 0x1021, initial 0, not reflected) of data.
    static quint16 crc16(const QByteArray &data);
    static quint8 checksum(const QByteArray &data);

private:
    // readByte results besides 0..255.
    static constexpr int TimedOut = -1;
    static constexpr int PortFailed = -2;
    static constexpr int Stopped = -3;

    int readByte(int timeoutMs);
    bool fillBuffer();
    bool sendByte(char byte);
    void sendCancel();
    void flush();
    qint32 finish(qint32 result);
    QByteArray buildBlock(const QByteArray &data, qint32 offset, qint32 count, int number,
                          bool crcMode) const;

    SerialPort *m_port = nullptr;
    StatusLine *m_status = nullptr;
    QByteArray m_buffer;
    qsizetype m_bufferPos = 0;
    Clock m_clock;
    ProgressHandler m_progress;
    bool m_stopRequested = false;
};

} // namespace modcfg
