/*
 * Takes an XMODEM transfer byte by byte through a state machine. feed() hands each byte to
 * takeByte(), which collects a block until checkBlock() can judge it. One timer repeats the start
 * character; the other calls onSilence(), and each expectSilence() replaces the wait before it, so
 * what a timeout means depends on m_state. A transfer that ends with a result goes through
 * finish(), while stop() ends it without a signal.
 */
#include "xmodemreceiver.h"

namespace modsim {

namespace {

constexpr char SOH = 0x01;
constexpr char STX = 0x02;
constexpr char EOT = 0x04;
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;
constexpr char CAN = 0x18;

// The first goes out at once, the sixtieth 59 s later, and the next tick gives up.
constexpr int kStartTries = 60;     // one a second
constexpr int kSilenceMs = 10000;   // between blocks
constexpr int kSilencesAllowed = 4; // the fifth ends the transfer
constexpr int kInBlockSilenceMs = 1000;
constexpr int kPurgeQuietMs = 300; // quiet line before the NAK of a broken block
constexpr int kEotRefusedQuietMs = 500;
constexpr int kErrorsAllowed = 10; // broken blocks in a row

// CRC-16/XMODEM bit by bit (polynomial 0x1021, initial 0, no reflection);
// deliberately not table-driven, unlike a sender would be.
quint16 crc16(const char *data, qsizetype size)
{
    quint16 crc = 0;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= static_cast<quint16>(static_cast<unsigned char>(data[i]) << 8);
        // For the single byte 0x01 the value starts at 0x0100, seven shifts bring it to 0x8000,
        // and the eighth shifts the top bit out and leaves 0x1021.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<quint16>((crc << 1) ^ 0x1021)
                                 : static_cast<quint16>(crc << 1);
    }
    return crc;
}

} // namespace

XmodemReceiver::XmodemReceiver(const SimOptions &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
{
    m_startTimer.setInterval(1000);
    connect(&m_startTimer, &QTimer::timeout, this, &XmodemReceiver::sendStart);
    m_silenceTimer.setSingleShot(true);
    connect(&m_silenceTimer, &QTimer::timeout, this, &XmodemReceiver::onSilence);
}

// Resets everything an earlier transfer left behind, since the same object serves one transfer
// after another.
void XmodemReceiver::start()
{
    m_state = State::Starting;
    m_crc = !m_options.xmNak;
    m_startTries = 0;
    m_silences = 0;
    m_errors = 0;
    m_naksLeft = m_options.xmNakFirst;
    m_taken = 0;
    m_expected = 1;
    m_lastWasCan = false;
    m_block.clear();
    m_image.clear();
    emit event(QStringLiteral("start ") +
               (m_crc ? QStringLiteral("crc") : QStringLiteral("checksum")));
    sendStart();
    m_startTimer.start();
}

void XmodemReceiver::stop()
{
    m_startTimer.stop();
    m_silenceTimer.stop();
    m_state = State::Idle;
}

// xmNeverStart holds back only the character: the tries still count, and a sender that begins
// anyway is served.
void XmodemReceiver::sendStart()
{
    if (m_state != State::Starting)
        return;
    if (m_startTries++ >= kStartTries) {
        finish(false, QStringLiteral("no transfer started"));
        return;
    }
    if (!m_options.xmNeverStart)
        emit send(QByteArray(1, m_crc ? 'C' : NAK));
}

void XmodemReceiver::expectSilence(int ms)
{
    m_silenceTimer.start(ms);
}

void XmodemReceiver::feed(const QByteArray &bytes)
{
    // The state is checked before each byte because any byte may end the transfer in the middle of
    // a batch.
    for (const char c : bytes) {
        if (m_state == State::Idle)
            return; // what follows the end belongs to the command line
        takeByte(c);
    }
}

void XmodemReceiver::takeByte(char c)
{
    switch (m_state) {
    case State::Idle:
        return;
    case State::Purging:
        expectSilence(kPurgeQuietMs);
        return;
    case State::InBlock:
        m_block.append(c);
        // Header byte, number and complement, then data and check: 3 + 1024 + 2 = 1029 bytes with
        // CRC, 3 + 128 + 1 = 132 with the checksum. Control characters in here are plain data.
        if (m_block.size() == 3 + m_blockSize + (m_crc ? 2 : 1))
            checkBlock();
        else
            expectSilence(kInBlockSilenceMs);
        return;
    case State::Starting:
    case State::Between:
    case State::EotRefused:
        break;
    }

    // A single CAN may be noise, so it is only remembered; a different byte after it clears the
    // flag.
    if (c == CAN) {
        if (m_lastWasCan) {
            finish(false, QStringLiteral("cancelled by the sender"));
            return;
        }
        m_lastWasCan = true;
        return;
    }
    m_lastWasCan = false;
    if (c == SOH || c == STX) {
        // From the first header on, the silence timer takes over, and retries are asked for with
        // NAK even in CRC mode.
        m_startTimer.stop();
        m_state = State::InBlock;
        m_blockSize = c == STX ? 1024 : 128;
        m_block = QByteArray(1, c);
        expectSilence(kInBlockSilenceMs);
        return;
    }
    if (c == EOT) {
        m_startTimer.stop();
        // Each repeated EOT gets another NAK and a new 500 ms wait; the transfer fails once the
        // sender stays quiet that long.
        if (m_options.xmNoEotAck) {
            emit event(QStringLiteral("eot refused"));
            emit send(QByteArray(1, NAK));
            m_state = State::EotRefused;
            expectSilence(kEotRefusedQuietMs);
            return;
        }
        emit event(QStringLiteral("eot"));
        emit send(QByteArray(1, ACK));
        finish(true, {});
        return;
    }
    // Anything else between blocks is noise.
}

void XmodemReceiver::checkBlock()
{
    m_silenceTimer.stop();
    const auto number = static_cast<unsigned char>(m_block[1]);
    const auto complement = static_cast<unsigned char>(m_block[2]);
    const char *data = m_block.constData() + 3;
    if ((number ^ complement) != 0xFF) {
        refuseBlock(QStringLiteral("bad block number complement"));
        return;
    }
    bool good = false;
    if (m_crc) {
        // High byte first. Without the unsigned cast, a low byte of 0x80 or more could be
        // sign-extended and overwrite the high byte.
        const quint16 sent =
            static_cast<quint16>((static_cast<unsigned char>(m_block[3 + m_blockSize]) << 8) |
                                 static_cast<unsigned char>(m_block[4 + m_blockSize]));
        good = crc16(data, m_blockSize) == sent;
    } else {
        // The sum is kept modulo 256: 128 bytes of 0x03 add up to 384, which leaves 0x80.
        unsigned char sum = 0;
        for (qsizetype i = 0; i < m_blockSize; ++i)
            sum = static_cast<unsigned char>(sum + static_cast<unsigned char>(data[i]));
        good = sum == static_cast<unsigned char>(m_block[3 + m_blockSize]);
    }
    if (!good) {
        refuseBlock(m_crc ? QStringLiteral("bad CRC") : QStringLiteral("bad checksum"));
        return;
    }

    m_state = State::Between;
    m_errors = 0;
    m_silences = 0;
    const QString blockText = QStringLiteral("block ") + QString::number(number);
    // With xmNakFirst at 2, the first two valid blocks are refused. m_expected and m_image stay as
    // they are, so the third copy of block 1 is taken.
    if (m_naksLeft > 0) {
        --m_naksLeft;
        emit event(blockText + QStringLiteral(" nak (fault)"));
        emit send(QByteArray(1, NAK));
        expectSilence(kSilenceMs);
        return;
    }
    if (number == m_expected) {
        // m_taken counts the blocks already stored: a limit of 3 cancels on the fourth new block,
        // 0 on the first.
        if (m_options.xmCancelAfter >= 0 && m_taken >= m_options.xmCancelAfter) {
            emit send(QByteArray(2, CAN));
            finish(false, QStringLiteral("cancelled by the boot loader"));
            return;
        }
        if (m_options.xmVanishAfter >= 0 && m_taken >= m_options.xmVanishAfter) {
            emit event(blockText + QStringLiteral(" vanish (fault)"));
            // finished() is not emitted here, so no report is prepared for a line about to go, and
            // feed() finds Idle and returns.
            stop();
            emit vanishRequested();
            return;
        }
        m_image.append(data, m_blockSize);
        ++m_taken;
        ++m_expected;
        emit event(blockText + QStringLiteral(" ack ") + QString::number(m_blockSize));
        emit send(QByteArray(1, ACK));
        expectSilence(kSilenceMs);
        return;
    }
    // The sender repeats a block when it missed the ACK, so it gets another one, but storing the
    // data again would corrupt the image. m_expected wraps from 255 to 0; the cast then turns -1
    // into 255.
    if (number == static_cast<unsigned char>(m_expected - 1)) {
        emit event(blockText + QStringLiteral(" repeated"));
        emit send(QByteArray(1, ACK));
        expectSilence(kSilenceMs);
        return;
    }
    cancel(QStringLiteral("block ") + QString::number(number) + QStringLiteral(" out of sequence"));
}

void XmodemReceiver::refuseBlock(const QString &why)
{
    emit event(QStringLiteral("block refused: ") + why);
    // onSilence() adds incomplete blocks to the same count, and a valid block resets it; the
    // eleventh failure cancels.
    if (++m_errors > kErrorsAllowed) {
        cancel(QStringLiteral("too many broken blocks"));
        return;
    }
    // The NAK waits for a quiet line, so the rest of a broken block is not
    // read as the start of the next one.
    m_state = State::Purging;
    expectSilence(kPurgeQuietMs);
}

void XmodemReceiver::onSilence()
{
    switch (m_state) {
    case State::Idle:
    case State::Starting:
        return;
    case State::Purging:
    case State::InBlock:
        // A purged block was already counted in refuseBlock(), so only an incomplete one is
        // counted here.
        if (m_state == State::InBlock) {
            emit event(QStringLiteral("block incomplete"));
            if (++m_errors > kErrorsAllowed) {
                cancel(QStringLiteral("too many broken blocks"));
                return;
            }
        }
        m_state = State::Between;
        m_lastWasCan = false;
        emit send(QByteArray(1, NAK));
        expectSilence(kSilenceMs);
        return;
    case State::EotRefused:
        finish(false, QStringLiteral("end of transfer not confirmed"));
        return;
    case State::Between:
        // If the sender goes quiet after a valid block, NAKs go out at 10, 20, 30 and 40 s and the
        // cancel at 50 s.
        if (++m_silences > kSilencesAllowed) {
            cancel(QStringLiteral("sender silent"));
            return;
        }
        emit event(QStringLiteral("timeout"));
        emit send(QByteArray(1, NAK));
        expectSilence(kSilenceMs);
        return;
    }
}

void XmodemReceiver::cancel(const QString &reason)
{
    emit send(QByteArray(2, CAN));
    finish(false, reason);
}

void XmodemReceiver::finish(bool ok, const QString &reason)
{
    // Stopping first means that slots of finished() already see an inactive receiver. m_image
    // survives until the next start().
    stop();
    emit event(ok ? QStringLiteral("done ") + QString::number(m_image.size())
                  : QStringLiteral("failed: ") + reason);
    emit finished(ok, m_image, reason);
}

} // namespace modsim
