#include "xmodem.h"

#include "firmwarelog.h"

#include "serialport.h"
#include "statusline.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>

namespace modcfg {

namespace {

constexpr char STX = 0x02;
constexpr char EOT = 0x04;
constexpr int ACK = 0x06;
constexpr int NAK = 0x15;
constexpr int CAN = 0x18;
constexpr int CrcStart = 'C';
constexpr char SUB = 0x1A;

// Entry i is the register after shifting byte i through the polynomial from
// a register of i * 256.
constexpr std::array<quint16, 256> makeCrcTable()
{
    std::array<quint16, 256> table{};
    for (int i = 0; i < 256; ++i) {
        quint16 reg = quint16(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 0x8000) ? quint16((reg << 1) ^ 0x1021) : quint16(reg << 1);
        table[i] = reg;
    }
    return table;
}

constexpr std::array<quint16, 256> CrcTable = makeCrcTable();
static_assert(CrcTable[1] == 0x1021 && CrcTable[255] == 0x1EF0);

// The longest single pause between polls of the port.
constexpr int PollMs = 10;

} // namespace

Xmodem::Xmodem()
{
    setClock({});
}

void Xmodem::setClock(Clock clock)
{
    if (clock) {
        m_clock = std::move(clock);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    m_clock = [timer] { return timer.elapsed(); };
}

void Xmodem::XmodemInit(SerialPort &port, StatusLine &status)
{
    m_port = &port;
    m_status = &status;
    flush();
}

quint16 Xmodem::crc16(const QByteArray &data)
{
    quint16 reg = 0;
    for (char c : data)
        reg = quint16((reg << 8) ^ CrcTable[((reg >> 8) ^ quint8(c)) & 0xFF]);
    return reg;
}

quint8 Xmodem::checksum(const QByteArray &data)
{
    quint8 sum = 0;
    for (char c : data)
        sum = quint8(sum + quint8(c));
    return sum;
}

bool Xmodem::fillBuffer()
{
    if (m_bufferPos > 0) {
        m_buffer.remove(0, m_bufferPos);
        m_bufferPos = 0;
    }
    QByteArray received;
    if (!m_port->read(received))
        return false;
    if (!received.isEmpty())
        m_heardAt = std::max(m_heardAt, m_clock());
    m_buffer.append(received);
    return true;
}

int Xmodem::readByte(int timeoutMs)
{
    // The time-out is measured on the clock, not by counting polls: a poll
    // returns early when data arrives, so counting would shorten the wait.
    const qint64 start = m_clock();
    for (;;) {
        if (m_bufferPos < m_buffer.size())
            return quint8(m_buffer.at(m_bufferPos++));
        if (stopWanted())
            return Stopped;
        if (!fillBuffer())
            return PortFailed;
        if (m_bufferPos < m_buffer.size())
            continue;
        const qint64 remaining = timeoutMs - (m_clock() - start);
        if (remaining <= 0)
            return TimedOut;
        m_port->waitForData(double(std::min<qint64>(remaining, PollMs)));
    }
}

int Xmodem::dropPending(qsizetype *dropped, bool *nak)
{
    if (!fillBuffer())
        return PortFailed;
    const QByteArrayView pending = QByteArrayView(m_buffer).sliced(m_bufferPos);
    if (dropped)
        *dropped = 0;
    if (pending.contains(QByteArrayView("\x18\x18", 2)))
        return CancelSeen;
    if (nak && (pending.contains(char(NAK)) || (m_noBlockTaken && pending.contains(m_startByte))))
        *nak = true;
    // A CAN at the end stays: with the byte after it, it may be a cancel.
    const qsizetype keep = pending.endsWith(char(CAN)) ? 1 : 0;
    if (dropped)
        *dropped = pending.size() - keep;
    m_buffer = m_buffer.right(keep);
    m_bufferPos = 0;
    return Quiet;
}

int Xmodem::quietFor(int quietMs)
{
    const qint64 start = m_clock();
    qint64 lastByte = start;
    for (;;) {
        qsizetype dropped = 0;
        const int pending = dropPending(&dropped);
        if (pending != Quiet)
            return pending;
        if (stopWanted())
            return Stopped;
        const qint64 now = m_clock();
        if (dropped > 0)
            lastByte = now;
        const qint64 quietLeft = quietMs - (now - lastByte);
        const qint64 totalLeft = BlockReplyTimeoutMs - (now - start);
        if (quietLeft <= 0 || totalLeft <= 0)
            return Quiet;
        m_port->waitForData(double(std::min<qint64>({quietLeft, totalLeft, qint64(PollMs)})));
    }
}

int Xmodem::replyWindow(int timeoutMs) const
{
    const qint64 left = SilenceLimitMs - (m_clock() - m_heardAt);
    return int(std::clamp<qint64>(left, 1, timeoutMs));
}

bool Xmodem::silentTooLong() const
{
    return m_clock() - m_heardAt >= SilenceLimitMs;
}

bool Xmodem::sendByte(char byte)
{
    return m_port->write(QByteArray(1, byte));
}

void Xmodem::sendCancel()
{
    // One write of three CANs; a failing port cannot be told anything more.
    (void)m_port->write(QByteArray(3, char(CAN)));
}

void Xmodem::flush()
{
    m_buffer.clear();
    m_bufferPos = 0;
    QByteArray discarded;
    if (m_port)
        (void)m_port->read(discarded);
}

qint32 Xmodem::finish(qint32 result)
{
    qCDebug(lcXmodem) << "transfer ended with" << result;
    if (result == ResultStopped && m_port)
        sendCancel();
    flush();
    m_stopRequested = false;
    m_finishing = false;
    return result;
}

QString Xmodem::failureText() const
{
    switch (m_failure) {
    case Failure::None:
        return {};
    case Failure::NoStart:
        return QStringLiteral("No receiver answered: nothing asked for the first block");
    case Failure::ReceiverCancelled:
        return QStringLiteral("The receiver cancelled the transfer");
    case Failure::PortFailed:
        return QStringLiteral("The port failed during the transfer");
    case Failure::Stopped:
        return QStringLiteral("The transfer was stopped");
    case Failure::BlockUnacknowledged:
        return QStringLiteral("Block %1 was not acknowledged after %2 sendings")
            .arg(m_lastNumber)
            .arg(BlockSendings);
    case Failure::EotUnacknowledged:
        return QStringLiteral("The end of the transfer was not acknowledged after %1 sendings")
            .arg(EotSendings);
    case Failure::TooLarge:
        return QStringLiteral("The image is longer than %1 bytes").arg(MaxLength);
    case Failure::Silent:
        return QStringLiteral("The module stopped answering: nothing came back for %1 s "
                              "(at block %2)")
            .arg(SilenceLimitMs / 1000)
            .arg(m_lastNumber);
    }
    return {};
}

QByteArray Xmodem::buildBlock(const QByteArray &data, qint64 offset, qint64 count, int number,
                              bool crcMode) const
{
    QByteArray block(3 + BlockSize + (crcMode ? 2 : 1), '\0');
    block[0] = STX;
    block[1] = char(number);
    block[2] = char(255 - number);
    char *area = block.data() + 3;
    std::copy_n(data.constData() + offset, count, area);
    // The end of the data is marked by one SUB; the rest of the area stays 0.
    if (count < BlockSize)
        area[count] = SUB;
    const QByteArray dataArea = QByteArray::fromRawData(area, BlockSize);
    if (crcMode) {
        const quint16 crc = crc16(dataArea);
        block[3 + BlockSize] = char(crc >> 8);
        block[3 + BlockSize + 1] = char(crc & 0xFF);
    } else {
        block[3 + BlockSize] = char(checksum(dataArea));
    }
    return block;
}

qint32 Xmodem::cancelled()
{
    // The receiver's CAN CAN: confirmed with an ACK, the transfer ends.
    m_failure = Failure::ReceiverCancelled;
    if (!sendByte(char(ACK)))
        return failed(ResultPortFailed);
    return finish(ResultCancelled);
}

qint32 Xmodem::failed(qint32 result)
{
    switch (result) {
    case ResultPortFailed:
        m_failure = Failure::PortFailed;
        break;
    case ResultStopped:
        m_failure = Failure::Stopped;
        break;
    case ResultBlockFailed:
        m_failure = Failure::BlockUnacknowledged;
        break;
    case ResultEotFailed:
        m_failure = Failure::EotUnacknowledged;
        break;
    case ResultSilent:
        m_failure = Failure::Silent;
        break;
    default:
        break;
    }
    return finish(result);
}

qint32 Xmodem::sendBlock(const QByteArray &block, bool veryFirst, bool last, int &sendings)
{
    // Whether an answer to an earlier sending may still be on its way.
    bool inDoubt = false;
    for (; sendings < BlockSendings; ++sendings) {
        const int sending = sendings;
        if (sending > 0 && silentTooLong()) {
            qCDebug(lcXmodem) << "nothing received for" << SilenceLimitMs << "ms";
            return ResultSilent;
        }
        // What came before this sending answers an earlier one.
        const int pending = dropPending();
        if (pending == PortFailed)
            return ResultPortFailed;
        if (pending == CancelSeen)
            return ResultCancelled;
        if (!m_port->write(block))
            return ResultPortFailed;
        qCDebug(lcXmodem) << "block number" << quint8(block.at(1)) << "sending" << sending + 1;
        const bool eraseWait = veryFirst && sending == 0;
        const int reply =
            readByte(eraseWait ? FirstBlockTimeoutMs : replyWindow(BlockReplyTimeoutMs));
        // The boot loader's silence while it erased is no sign of a dead one.
        if (eraseWait)
            m_heardAt = std::max(m_heardAt, m_clock());
        if (reply == PortFailed)
            return ResultPortFailed;
        if (reply == Stopped)
            return ResultStopped;
        qCDebug(lcXmodem) << "reply"
                          << (reply == ACK        ? "ACK"
                              : reply == NAK      ? "NAK"
                              : reply == CAN      ? "CAN"
                              : reply == TimedOut ? "none (time-out)"
                                                  : "other byte");
        if (reply == ACK) {
            if (!last) {
                m_noBlockTaken = false;
                if (inDoubt) {
                    const int settled = quietFor(SettleQuietMs);
                    if (settled == PortFailed)
                        return ResultPortFailed;
                    if (settled == Stopped)
                        return ResultStopped;
                    if (settled == CancelSeen)
                        return ResultCancelled;
                }
                ++sendings;
                return Acked;
            }
            // The ACK may have been an earlier sending's, sent twice or late,
            // while this block arrived broken: the receiver's NAK then comes
            // behind it, here already or in answer to the first EOT.
            bool nak = false;
            const int pending = dropPending(nullptr, &nak);
            if (pending == PortFailed)
                return ResultPortFailed;
            if (pending == CancelSeen)
                return ResultCancelled;
            if (!nak) {
                m_noBlockTaken = false;
                ++sendings;
                return Acked;
            }
            qCDebug(lcXmodem) << "NAK behind the ACK of the last block";
            inDoubt = true;
        } else if (reply == NAK) {
            // The receiver has seen this sending and asks for the next.
        } else if (reply == CAN) {
            const int second = readByte(ReplyTimeoutMs);
            if (second == PortFailed)
                return ResultPortFailed;
            if (second == Stopped)
                return ResultStopped;
            if (second == CAN)
                return ResultCancelled;
            inDoubt = true;
        } else {
            // A time-out or a byte that is no answer: the block goes out
            // again, and the real answer may follow.
            inDoubt = true;
        }
    }
    return silentTooLong() ? ResultSilent : ResultBlockFailed;
}

qint32 Xmodem::XmodemSend(const QByteArray &data, qint32 length)
{
    m_failure = Failure::None;
    m_lastNumber = 0;
    m_finishing = false;
    if (!m_port || !m_status) {
        m_failure = Failure::PortFailed;
        return ResultPortFailed;
    }
    if (length > MaxLength) {
        m_failure = Failure::TooLarge;
        return ResultTooLarge;
    }
    length = qint32(std::clamp<qsizetype>(length, 0, data.size()));

    m_stopRequested = false;
    flush();
    m_heardAt = m_clock();

    // Wait for the receiver's start byte.
    bool crcMode = false;
    bool started = false;
    for (int attempt = 0; attempt < StartTries && !started; ++attempt) {
        // A port where nothing at all answers has no receiver behind it; one
        // that sends bytes, but no start byte, has all its tries.
        if (attempt > 0 && silentTooLong())
            break;
        const int c = readByte(replyWindow(ReplyTimeoutMs));
        if (c == PortFailed)
            return failed(ResultPortFailed);
        if (c == Stopped)
            return failed(ResultStopped);
        if (c == CrcStart) {
            crcMode = true;
            started = true;
        } else if (c == NAK) {
            started = true;
        }
        if (started) {
            m_startByte = char(c);
            m_noBlockTaken = true;
        } else if (c == CAN) {
            const int second = readByte(ReplyTimeoutMs);
            if (second == PortFailed)
                return failed(ResultPortFailed);
            if (second == Stopped)
                return failed(ResultStopped);
            if (second == CAN)
                return cancelled();
        }
    }
    if (!started) {
        qCDebug(lcXmodem) << "no start byte from the receiver";
        m_failure = Failure::NoStart;
        sendCancel();
        return finish(ResultCancelled);
    }
    qCDebug(lcXmodem) << "receiver started in" << (crcMode ? "CRC" : "checksum") << "mode;"
                      << length << "bytes to send";

    // What ends the transfer in the middle of a block.
    const auto blockFailed = [this](qint32 result) {
        if (result == ResultCancelled)
            return cancelled();
        if (result == ResultSilent || result == ResultBlockFailed)
            sendCancel();
        return failed(result);
    };

    // Offsets in 64 bits: the amount acknowledged passes the length, which
    // may be close to the largest 32-bit number.
    const int totalBlocks = int(blockCount(length));
    qint64 acknowledged = 0;
    int number = 1;
    int blocksDone = 0;
    if (m_progress)
        m_progress(0, totalBlocks);
    // The next block is built while the receiver checks the current one, so
    // an ACK is answered at once.
    QByteArray block = buildBlock(data, 0, std::min<qint64>(length, BlockSize), number, crcMode);
    QByteArray next;
    int lastSendings = 0; // of the block that went out last
    for (;;) {
        m_status->setText(QStringLiteral("Sending block: ") + QString::number(number));
        m_lastNumber = number;
        const qint64 nextStart = acknowledged + BlockSize;
        const bool last = length - nextStart < 0;
        if (!last)
            next = buildBlock(data, nextStart, std::min<qint64>(length - nextStart, BlockSize),
                              (number + 1) & 0xFF, crcMode);
        lastSendings = 0;
        const qint32 sent = sendBlock(block, acknowledged == 0, last, lastSendings);
        if (sent != Acked)
            return blockFailed(sent);
        number = (number + 1) & 0xFF;
        acknowledged = nextStart;
        ++blocksDone;
        if (last)
            break;
        if (m_progress)
            m_progress(blocksDone, totalBlocks);
        block.swap(next);
    }
    // Every block is acknowledged: the module holds the whole image, and a
    // stop request no longer throws the end of the transfer away.
    m_finishing = true;
    if (m_progress)
        m_progress(blocksDone, totalBlocks);

    int reply = TimedOut;
    bool lastBlockResent = false;
    for (int sending = 0; sending < EotSendings && reply != ACK; ++sending) {
        if (sending > 0 && silentTooLong())
            return blockFailed(ResultSilent);
        // Nothing that came before this EOT answers it; a cancel no longer
        // matters once every block is acknowledged.
        if (dropPending() == PortFailed)
            return failed(ResultPortFailed);
        m_buffer.clear();
        m_bufferPos = 0;
        if (!sendByte(EOT))
            return failed(ResultPortFailed);
        reply = readByte(replyWindow(EotReplyTimeoutMs));
        qCDebug(lcXmodem) << "EOT sending" << sending + 1
                          << (reply == ACK ? "acknowledged" : "not acknowledged");
        if (reply == PortFailed)
            return failed(ResultPortFailed);
        // A receiver that asks for its first block again sends its start byte.
        const bool nak = reply == NAK || (totalBlocks == 1 && reply == quint8(m_startByte));
        if (nak && !lastBlockResent && lastSendings < BlockSendings) {
            // The NAK may be the last block's: its ACK was then not its own,
            // and the receiver took this EOT for noise (one that waits for a
            // quiet line before it NAKs a broken block does). The block goes
            // out once more; a receiver that NAKs every first EOT to be sure
            // of it acknowledges the copy of the block it has and then the
            // next EOT. The block's sendings so far count: one that went out
            // BlockSendings times is not sent again, EOT is.
            qCDebug(lcXmodem) << "NAK to EOT: the last block goes out again";
            lastBlockResent = true;
            const qint32 sent = sendBlock(block, false, true, lastSendings);
            if (sent != Acked)
                return blockFailed(sent);
        }
    }
    // Every block and EOT acknowledged: the count fits, as length is at most
    // MaxLength.
    if (reply != ACK)
        return failed(silentTooLong() ? ResultSilent : ResultEotFailed);
    return finish(qint32(acknowledged));
}

} // namespace modcfg
