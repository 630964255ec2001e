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
        if (m_stopRequested)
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

int Xmodem::dropPending(qsizetype *dropped)
{
    if (!fillBuffer())
        return PortFailed;
    const QByteArrayView pending = QByteArrayView(m_buffer).sliced(m_bufferPos);
    if (dropped)
        *dropped = 0;
    if (pending.contains(QByteArrayView("\x18\x18", 2)))
        return CancelSeen;
    // A CAN at the end stays: with the byte after it, it may be a cancel.
    const qsizetype keep = pending.endsWith(char(CAN)) ? 1 : 0;
    if (dropped)
        *dropped = pending.size() - keep;
    m_buffer = m_buffer.right(keep);
    m_bufferPos = 0;
    return Quiet;
}

int Xmodem::settle()
{
    const qint64 start = m_clock();
    qint64 lastByte = start;
    for (;;) {
        qsizetype dropped = 0;
        const int pending = dropPending(&dropped);
        if (pending != Quiet)
            return pending;
        if (m_stopRequested)
            return Stopped;
        const qint64 now = m_clock();
        if (dropped > 0)
            lastByte = now;
        const qint64 quietLeft = SettleQuietMs - (now - lastByte);
        const qint64 totalLeft = BlockReplyTimeoutMs - (now - start);
        if (quietLeft <= 0 || totalLeft <= 0)
            return Quiet;
        m_port->waitForData(double(std::min<qint64>({quietLeft, totalLeft, qint64(PollMs)})));
    }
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
    return result;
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

qint32 Xmodem::XmodemSend(const QByteArray &data, qint32 length)
{
    if (!m_port || !m_status)
        return ResultPortFailed;
    if (length > MaxLength)
        return ResultTooLarge;
    length = qint32(std::clamp<qsizetype>(length, 0, data.size()));

    m_stopRequested = false;
    flush();

    // Wait for the receiver's start byte.
    // The receiver's CAN CAN: confirmed with an ACK, the transfer ends.
    const auto cancelled = [this] {
        if (!sendByte(char(ACK)))
            return finish(ResultPortFailed);
        return finish(ResultCancelled);
    };

    bool crcMode = false;
    bool started = false;
    for (int attempt = 0; attempt < StartTries && !started; ++attempt) {
        const int c = readByte(ReplyTimeoutMs);
        if (c == PortFailed)
            return finish(ResultPortFailed);
        if (c == Stopped)
            return finish(ResultStopped);
        if (c == CrcStart) {
            crcMode = true;
            started = true;
        } else if (c == NAK) {
            started = true;
        } else if (c == CAN) {
            const int second = readByte(ReplyTimeoutMs);
            if (second == PortFailed)
                return finish(ResultPortFailed);
            if (second == Stopped)
                return finish(ResultStopped);
            if (second == CAN)
                return cancelled();
        }
    }
    if (!started) {
        qCDebug(lcXmodem) << "no start byte from the receiver";
        sendCancel();
        return finish(ResultCancelled);
    }
    qCDebug(lcXmodem) << "receiver started in" << (crcMode ? "CRC" : "checksum") << "mode;"
                      << length << "bytes to send";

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
    for (;;) {
        m_status->setText(QStringLiteral("Sending block: ") + QString::number(number));
        const qint64 nextStart = acknowledged + BlockSize;

        bool acked = false;
        // Whether an answer to an earlier sending may still be on its way.
        bool inDoubt = false;
        for (int sending = 0; sending < BlockSendings && !acked; ++sending) {
            // What came before this sending answers an earlier one.
            const int pending = dropPending();
            if (pending == PortFailed)
                return finish(ResultPortFailed);
            if (pending == CancelSeen)
                return cancelled();
            if (!m_port->write(block))
                return finish(ResultPortFailed);
            qCDebug(lcXmodem) << "block" << blocksDone + 1 << "(number" << number << ") sending"
                              << sending + 1;
            if (sending == 0 && length - nextStart >= 0)
                next = buildBlock(data, nextStart, std::min<qint64>(length - nextStart, BlockSize),
                                  (number + 1) & 0xFF, crcMode);
            const bool veryFirst = acknowledged == 0 && sending == 0;
            const int reply = readByte(veryFirst ? FirstBlockTimeoutMs : BlockReplyTimeoutMs);
            if (reply == PortFailed)
                return finish(ResultPortFailed);
            if (reply == Stopped)
                return finish(ResultStopped);
            qCDebug(lcXmodem) << "reply"
                              << (reply == ACK        ? "ACK"
                                  : reply == NAK      ? "NAK"
                                  : reply == CAN      ? "CAN"
                                  : reply == TimedOut ? "none (time-out)"
                                                      : "other byte");
            if (reply == ACK) {
                acked = true;
            } else if (reply == NAK) {
                // The receiver has seen this sending and asks for the next.
            } else if (reply == CAN) {
                const int second = readByte(ReplyTimeoutMs);
                if (second == PortFailed)
                    return finish(ResultPortFailed);
                if (second == Stopped)
                    return finish(ResultStopped);
                if (second == CAN)
                    return cancelled();
                inDoubt = true;
            } else {
                // A time-out or a byte that is no answer: the block goes out
                // again, and the real answer may follow.
                inDoubt = true;
            }
        }
        if (!acked) {
            sendCancel();
            return finish(ResultBlockFailed);
        }
        if (inDoubt) {
            const int settled = settle();
            if (settled == PortFailed)
                return finish(ResultPortFailed);
            if (settled == Stopped)
                return finish(ResultStopped);
            if (settled == CancelSeen)
                return cancelled();
        }
        number = (number + 1) & 0xFF;
        acknowledged = nextStart;
        ++blocksDone;
        if (m_progress)
            m_progress(blocksDone, totalBlocks);
        // The amount acknowledged has passed the length: the end mark went out.
        if (length - acknowledged < 0)
            break;
        block.swap(next);
    }

    int reply = TimedOut;
    for (int sending = 0; sending < EotSendings && reply != ACK; ++sending) {
        // Nothing that came before this EOT answers it; a cancel no longer
        // matters once every block is acknowledged.
        if (dropPending() == PortFailed)
            return finish(ResultPortFailed);
        m_buffer.clear();
        m_bufferPos = 0;
        if (!sendByte(EOT))
            return finish(ResultPortFailed);
        reply = readByte(EotReplyTimeoutMs);
        qCDebug(lcXmodem) << "EOT sending" << sending + 1
                          << (reply == ACK ? "acknowledged" : "not acknowledged");
        if (reply == PortFailed)
            return finish(ResultPortFailed);
        if (reply == Stopped)
            return finish(ResultStopped);
    }
    // Every block and EOT acknowledged: the count fits, as length is at most
    // MaxLength.
    return finish(reply == ACK ? qint32(acknowledged) : ResultEotFailed);
}

} // namespace modcfg
