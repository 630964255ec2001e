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
    static constexpr qint32 ResultTooLarge = -6;    // a length beyond MaxLength; nothing sent

    static constexpr int BlockSize = 1024;
    static constexpr int StartTries = 16;
    static constexpr int BlockSendings = 25;
    static constexpr int EotSendings = 10;
    // The wait for a start byte, and for the byte after a CAN.
    static constexpr int ReplyTimeoutMs = 1000;
    // The wait for the answer to a block. A receiver that finds a block
    // broken commonly waits for a second without bytes before it NAKs, and
    // for bytes of the block that went missing it first waits up to a second
    // more: its NAK may come two seconds after the block. A one-second window
    // sent the next copy into that quiet second; the receiver then answered
    // both copies late, and the late answers were taken for later blocks'.
    static constexpr int BlockReplyTimeoutMs = 3000;
    // Some receivers acknowledge EOT only after a whole second without
    // further bytes (to tell it from line noise); a reply window of exactly
    // one second would send the next EOT into that second every time.
    static constexpr int EotReplyTimeoutMs = 2000;
    // The boot loader may erase its flash before it answers the first block.
    static constexpr int FirstBlockTimeoutMs = 30000;
    // After a block of which a sending went unanswered, or was answered with
    // neither ACK nor NAK, the answer to that sending may still be on its way:
    // the line must have been quiet this long (within BlockReplyTimeoutMs in
    // all) before the next block goes out, and what comes meanwhile is dropped.
    static constexpr int SettleQuietMs = 1000;

    // The longest length XmodemSend() takes: the count of a complete transfer,
    // deliveredCount(MaxLength), is the largest multiple of 1024 that fits
    // the 32-bit result.
    static constexpr qint32 MaxLength = 0x7FFFFBFF;
    // What XmodemSend() returns when all of length bytes (0 to MaxLength) arrived:
    // 1024 for every block, the closing block that holds only the end mark
    // included.
    static constexpr qint64 deliveredCount(qint64 length)
    {
        return (length / BlockSize + 1) * BlockSize;
    }
    // The blocks a transfer of length bytes sends.
    static constexpr qint64 blockCount(qint64 length) { return length / BlockSize + 1; }

    // Milliseconds of a steady clock; tests hand in their own.
    using Clock = std::function<qint64()>;
    // Blocks acknowledged so far, of blocks to send in all.
    using ProgressHandler = std::function<void(int acknowledged, int total)>;

    Xmodem();

    // Binds port (open and configured by the caller) and status line until
    // the next XmodemInit, empties the receive buffer and discards what the port
    // has received. Both must outlive every XmodemSend() that follows.
    void XmodemInit(SerialPort &port, StatusLine &status);

    // Sends the first length bytes of data (a length beyond data.size() is
    // cut to it; one beyond MaxLength is refused with ResultTooLarge before
    // anything is sent). Returns the bytes counted as delivered,
    // deliveredCount(length), when the receiver acknowledged every block in
    // order and then EOT; anything else is one of the negative results above.
    // Writes "Sending block: " and the number to the status line once per
    // block. A failing port ends the transfer at once with ResultPortFailed.
    // Without XmodemInit() it returns ResultPortFailed.
    //
    // Every answer is tied to the latest sending: what the receiver sent
    // before a block or EOT goes out is dropped (a CAN CAN in it still
    // cancels), and after a block whose answer was in doubt the line is let
    // settle (SettleQuietMs).
    qint32 XmodemSend(const QByteArray &data, qint32 length);

    // Makes a running XmodemSend() give up at its next poll: three CANs go out and
    // the result is ResultStopped. A later XmodemSend() starts afresh.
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
    // dropPending and settle results besides PortFailed and Stopped.
    static constexpr int Quiet = 0;
    static constexpr int CancelSeen = -4;

    int readByte(int timeoutMs);
    bool fillBuffer();
    // Drops what the receiver has sent so far, but keeps a CAN at its end
    // (its partner may still come). CancelSeen when it held CAN CAN; dropped
    // counts the bytes dropped.
    int dropPending(qsizetype *dropped = nullptr);
    int settle();
    bool sendByte(char byte);
    void sendCancel();
    void flush();
    qint32 finish(qint32 result);
    QByteArray buildBlock(const QByteArray &data, qint64 offset, qint64 count, int number,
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
