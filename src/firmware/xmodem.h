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
    // No start byte (StartTries waits, or SilenceLimitMs without any byte), or
    // two CANs from the receiver.
    static constexpr qint32 ResultCancelled = -1;
    static constexpr qint32 ResultPortFailed = -2;  // a read or write on the port failed
    static constexpr qint32 ResultStopped = -3;     // requestStop() during the transfer
    static constexpr qint32 ResultBlockFailed = -4; // a block unacknowledged after 25 sendings
    static constexpr qint32 ResultEotFailed = -5;   // EOT unacknowledged after 10 sendings
    static constexpr qint32 ResultTooLarge = -6;    // a length beyond MaxLength; nothing sent
    static constexpr qint32 ResultSilent = -7;      // nothing came back for SilenceLimitMs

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
    // A receiver that has sent nothing at all for this long (the first
    // block's wait for the erase not counted) is taken for dead or reset:
    // its retries would only add up to minutes on a production line. A port
    // that stays silent this long after the sender began to listen has no
    // receiver behind it.
    static constexpr int SilenceLimitMs = 10000;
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
    // settle (SettleQuietMs). An ACK of the last block does not count when a
    // NAK came with it, and the first NAK in answer to EOT sends the last
    // block once more, within its BlockSendings: the ACK may have belonged to
    // an earlier sending while the last block arrived broken. For a transfer of one block the
    // receiver's start byte counts as its NAK there. When nothing at all
    // came back for SilenceLimitMs the transfer ends with three CANs and
    // ResultSilent (ResultCancelled with Failure::NoStart while no start
    // byte has come).
    qint32 XmodemSend(const QByteArray &data, qint32 length);

    // Why the last XmodemSend() failed; ResultCancelled has two causes.
    enum class Failure {
        None,              // it succeeded
        NoStart,           // no start byte: no receiver answered
        ReceiverCancelled, // the receiver sent CAN CAN
        PortFailed,
        Stopped,
        BlockUnacknowledged,
        EotUnacknowledged,
        TooLarge,
        Silent, // the receiver stopped answering
    };
    Failure failure() const { return m_failure; }
    // The block number (0 to 255) of the block being sent when the last
    // XmodemSend() ended.
    int lastBlockNumber() const { return m_lastNumber; }
    // The technician's words for failure() of the last XmodemSend() ("" for
    // None): what did not answer, and for how long.
    QString failureText() const;

    // Makes a running XmodemSend() give up at its next poll: three CANs go out and
    // the result is ResultStopped. A later XmodemSend() starts afresh. Once the
    // last block has been acknowledged the request is not taken up: the
    // module has the whole image then, and the end of the transfer is not
    // thrown away.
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
    static constexpr qint32 Acked = 1;

    int readByte(int timeoutMs);
    bool fillBuffer();
    // Drops what the receiver has sent so far, but keeps a CAN at its end
    // (its partner may still come). CancelSeen when it held CAN CAN; dropped
    // counts the bytes dropped.
    // When nak is given, it is set when a NAK was among the bytes dropped, or
    // the start byte while no block has been acknowledged (the receiver asks
    // for its first block again).
    int dropPending(qsizetype *dropped = nullptr, bool *nak = nullptr);
    // Drops what comes until the line has been quiet for quietMs (within
    // BlockReplyTimeoutMs in all).
    int quietFor(int quietMs);
    // Sends block until it is acknowledged, up to BlockSendings times in all:
    // sendings counts those of this block so far, an earlier round's
    // included (the last block again after a NAK to EOT).
    // Acked, or one of the result codes to finish with.
    qint32 sendBlock(const QByteArray &block, bool veryFirst, bool last, int &sendings);
    // How long a reply may be awaited before the silence limit is reached.
    int replyWindow(int timeoutMs) const;
    bool silentTooLong() const;
    bool stopWanted() const { return m_stopRequested && !m_finishing; }
    bool sendByte(char byte);
    void sendCancel();
    void flush();
    qint32 finish(qint32 result);
    // finish() with failure() set for result.
    qint32 failed(qint32 result);
    // Confirms the receiver's CAN CAN with an ACK and ends the transfer.
    qint32 cancelled();
    QByteArray buildBlock(const QByteArray &data, qint64 offset, qint64 count, int number,
                          bool crcMode) const;

    SerialPort *m_port = nullptr;
    StatusLine *m_status = nullptr;
    QByteArray m_buffer;
    qsizetype m_bufferPos = 0;
    Clock m_clock;
    ProgressHandler m_progress;
    bool m_stopRequested = false;
    // The last block has been acknowledged: a stop request waits for the end.
    bool m_finishing = false;
    // When the receiver last sent a byte, or the first block's long wait ended.
    qint64 m_heardAt = 0;
    Failure m_failure = Failure::None;
    char m_startByte = 'C';
    bool m_noBlockTaken = true;
    int m_lastNumber = 0;
};

} // namespace modcfg
