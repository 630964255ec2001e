// The sender against a receiver modelled in the test: it answers each write
// at once or after a delay, on a clock of its own that only the sender's
// waits move forward; its answers keep their order, as on a serial line.

#include "xmodem.h"

#include "recordingstatusline.h"
#include "serialport.h"

#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace modcfg {
namespace {

constexpr char STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18;

struct Behaviour
{
    char start = 'C';             // start byte, sent once a second; 0: never starts
    int nakFirst = 0;             // NAKs to the first sendings of every block
    int cancelAfter = -1;         // CAN CAN in answer to the block after this many
    bool nakBeforeCancel = false; // that answer is NAK CAN CAN
    bool cancelAtStart = false;   // CAN CAN instead of a start byte
    bool ackEot = true;
    bool nakFirstEot = false; // NAK to the first EOT, to be sure of it
    bool silentToEot = false; // no reply at all to EOT
    int failReadAfter = -1;   // reads fail once this many blocks were acknowledged
    int failWriteAfter = -1;  // writes fail once this many blocks were acknowledged
    // The first sending of every block is NAKed this late, and twice in a
    // row when nakTwice.
    int lateNakMs = 0;
    bool nakTwice = false;
    int answerGapMs = 0; // answers leave at least this far apart, as on a line
    // The end of the transfer. blocks: how many the transfer has, so that
    // the receiver knows the last one.
    int blocks = 0;
    int repeatAckMs = 0; // every ACK goes out a second time this much later
    int nakLast = 0;     // NAKs to the first sendings of the last block; -1: to all
    // An ACK that is no answer reaches the sender as the last block goes out
    // for the first time, and that block arrives broken. The receiver NAKs
    // it once the line has been quiet for quietNakMs (0: at once); an EOT
    // that comes meanwhile is taken for noise.
    bool strayAckAtLast = false;
    int quietNakMs = 0;
    // Or it NAKs at once, and the NAK reaches the sender this much later
    // than the stray ACK.
    int nakDelayMs = 0;
    // An EOT ends the transfer for the receiver, whatever it holds: it
    // acknowledges the EOT and answers nothing more.
    bool eotEnds = false;
    // Nothing more is answered once this many blocks were taken.
    int silentAfter = -1;
};

// An open port with nothing behind it; the receivers below fill in read
// and write.
class OpenPort : public SerialPort
{
public:
    bool setPortNumber(int) override { return true; }
    int portNumber() const override { return 1; }
    bool setSettings(const QString &) override { return true; }
    QString settings() const override { return {}; }
    void setInputLen(int) override {}
    void setRThreshold(int) override {}
    void setSThreshold(int) override {}
    void setInBufferSize(int) override {}
    void setOutBufferSize(int) override {}
    bool open() override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    SerialPortError error() const override { return SerialPortError::NoError; }
    QString errorString() const override { return {}; }
};

class ReceiverPort : public OpenPort
{
public:
    explicit ReceiverPort(Behaviour behaviour)
        : m_b(behaviour)
    {
    }

    bool read(QByteArray &data) override
    {
        ++reads;
        if (m_b.failReadAfter >= 0 && int(blockNumbers.size()) >= m_b.failReadAfter)
            return false;
        if (m_quietNakDue >= 0 && now >= m_quietNakDue) {
            m_quietNakDue = -1;
            answer(QByteArray(1, NAK));
        }
        if (!m_started && now >= m_nextStart) {
            m_nextStart += 1000;
            if (m_b.cancelAtStart)
                answer(QByteArray(2, CAN));
            else if (m_b.start)
                answer(QByteArray(1, m_b.start));
        }
        data.clear();
        while (!m_answers.empty() && m_answers.front().first <= now) {
            data += m_answers.front().second;
            m_answers.erase(m_answers.begin());
        }
        return true;
    }

    bool write(const QByteArray &data) override
    {
        if (m_b.failWriteAfter >= 0 && int(blockNumbers.size()) >= m_b.failWriteAfter)
            return false;
        writes.push_back(data);
        if (data.startsWith(STX) && m_b.silentAfter >= 0 &&
            int(blockNumbers.size()) >= m_b.silentAfter)
            m_silent = true;
        if (m_silent) {
            m_started = true;
            if (data == QByteArray(3, CAN))
                ++cancels;
            return true;
        }
        if (m_quietNakDue >= 0) {
            // Still waiting for a quiet line: whatever comes is noise.
            m_quietNakDue = now + m_b.quietNakMs;
            if (data == QByteArray(1, EOT))
                ++eots;
            return true;
        }
        if (data.size() > 1 && data[0] == STX)
            receiveBlock(data);
        else if (data == QByteArray(1, EOT)) {
            ++eots;
            if (m_b.eotEnds) {
                answer(QByteArray(1, ACK));
                m_silent = true;
            } else if (!m_b.silentToEot)
                answer(QByteArray(1, m_b.ackEot && !(m_b.nakFirstEot && eots == 1) ? ACK : NAK));
        } else if (data == QByteArray(3, CAN))
            ++cancels;
        else if (data == QByteArray(1, ACK))
            ++cancelAcks;
        return true;
    }

    // A poll that may wake up early: the clock moves on by 1 ms only, so a
    // sender that counted polls instead of time would give up far too soon.
    void waitForData(double) override { now += 1; }

    void receiveBlock(const QByteArray &block)
    {
        m_started = true;
        const bool crc = block.size() == 1029;
        ASSERT_TRUE(crc || block.size() == 1028) << block.size();
        ASSERT_EQ(crc, m_b.start == 'C');
        const int number = quint8(block[1]);
        EXPECT_EQ(quint8(block[2]), 255 - number);
        const QByteArray area = block.mid(3, 1024);
        if (crc) {
            const quint16 sum = Xmodem::crc16(area);
            EXPECT_EQ(quint8(block[1027]), sum >> 8);
            EXPECT_EQ(quint8(block[1028]), sum & 0xFF);
        } else {
            EXPECT_EQ(quint8(block[1027]), Xmodem::checksum(area));
        }
        if (m_b.cancelAfter >= 0 && int(blockNumbers.size()) == m_b.cancelAfter) {
            answer((m_b.nakBeforeCancel ? QByteArray(1, NAK) : QByteArray()) + QByteArray(2, CAN));
            return;
        }
        const int accepted = int(blockNumbers.size());
        if (number != ((accepted + 1) & 0xFF)) {
            // A copy of the block taken last is acknowledged again. Any other
            // block is out of order: this receiver acknowledges it without
            // keeping it, so a sender that loses step is not stopped here.
            if (accepted == 0 || number != (accepted & 0xFF))
                ++outOfOrder;
            answer(QByteArray(1, ACK));
            return;
        }
        ++sendingsOfBlock;
        const bool last = accepted + 1 == m_b.blocks;
        if (last && m_b.strayAckAtLast && sendingsOfBlock == 1) {
            answer(QByteArray(1, ACK));
            if (m_b.quietNakMs > 0)
                m_quietNakDue = now + m_b.quietNakMs;
            else
                answer(QByteArray(1, NAK), m_b.nakDelayMs);
            return;
        }
        if (last && (m_b.nakLast < 0 || sendingsOfBlock <= m_b.nakLast)) {
            answer(QByteArray(1, NAK));
            return;
        }
        if (sendingsOfBlock <= m_b.nakFirst) {
            answer(QByteArray(1, NAK));
            return;
        }
        if (sendingsOfBlock == 1 && (m_b.lateNakMs > 0 || m_b.nakTwice)) {
            answer(QByteArray(m_b.nakTwice ? 2 : 1, NAK), m_b.lateNakMs);
            return;
        }
        blockNumbers.push_back(number);
        image += area;
        sendingsOfBlock = 0;
        answer(QByteArray(1, ACK));
    }

    // Answers go out in order: one that is due later holds back those after it.
    void answer(const QByteArray &bytes, qint64 delayMs = 0)
    {
        qint64 due = now + delayMs;
        if (!m_answers.empty())
            due = std::max(due, m_answers.back().first + m_b.answerGapMs);
        m_answers.emplace_back(due, bytes);
        if (m_b.repeatAckMs > 0 && bytes == QByteArray(1, ACK))
            m_answers.emplace_back(due + m_b.repeatAckMs, bytes);
    }

    qint64 now = 0;
    int reads = 0;
    int eots = 0;
    int cancels = 0;
    int cancelAcks = 0;
    int sendingsOfBlock = 0; // of the block expected next
    int outOfOrder = 0;
    std::vector<int> blockNumbers;
    std::vector<QByteArray> writes;
    QByteArray image;

private:
    Behaviour m_b;
    bool m_started = false;
    qint64 m_nextStart = 0;
    qint64 m_quietNakDue = -1; // when a NAK for a broken block goes out
    bool m_silent = false;
    std::vector<std::pair<qint64, QByteArray>> m_answers; // due time, bytes
};

QByteArray Pattern(int length)
{
    QByteArray data(length, '\0');
    for (int i = 0; i < length; ++i)
        data[i] = char((i * 7 + i / 251) & 0xFF); // every byte value, 0x1A and 0 included
    return data;
}

struct Case
{
    const char *name;
    int length;
    Behaviour behaviour;
    qint32 result;
    int blocksAcknowledged;
    int blocksStarted;
    int eots;
    int cancels;    // three-CAN aborts sent
    int cancelAcks; // ACKs sent to confirm the receiver's CAN CAN
    qint64 minElapsedMs;
    // No time-out may stretch beyond its length: the slowest of the other
    // cases is 10 unanswered EOTs of 2 s.
    qint64 maxElapsedMs = 21 * 1000;
};

const Case Cases[] = {
    {"crc_1500_bytes", 1500, {}, 2048, 2, 2, 1, 0, 0, 0},
    {"crc_1024_bytes_gets_a_closing_block", 1024, {}, 2048, 2, 2, 1, 0, 0, 0},
    {"crc_empty_buffer", 0, {}, 1024, 1, 1, 1, 0, 0, 0},
    {"checksum_mode_on_nak", 1500, {.start = NAK}, 2048, 2, 2, 1, 0, 0, 0},
    {"block_256_is_numbered_0", 256 * 1024, {}, 257 * 1024, 257, 257, 1, 0, 0, 0},
    // Nothing at all on the port: no receiver is there, given up after the
    // silence limit. Bytes that are no start byte still get every try.
    {"no_start_byte", 100, {.start = 0}, -1, 0, 0, 0, 1, 0, 10 * 1000, 10 * 1000 + 200},
    {"noise_but_no_start_byte", 100, {.start = 'x'}, -1, 0, 0, 0, 1, 0, 16 * 1000},
    {"cancel_at_start", 100, {.cancelAtStart = true}, -1, 0, 0, 0, 0, 1, 0},
    {"24_naks_then_ack", 3000, {.nakFirst = 24}, 3072, 3, 3, 1, 0, 0, 0},
    {"25_naks", 3000, {.nakFirst = 25}, -4, 0, 1, 0, 1, 0, 0},
    {"eot_never_acknowledged", 1500, {.ackEot = false}, -5, 2, 2, 10, 0, 0, 0},
    // The last block goes again (the NAK might have been its own), is
    // acknowledged as the copy it is, and then EOT.
    {"nak_to_the_first_eot", 1500, {.nakFirstEot = true}, 2048, 2, 2, 2, 0, 0, 0},
    // Silent from EOT on: given up after the silence limit, not 10 EOTs.
    // (The transfer starts at 1 s: the receiver's first start byte is
    // flushed.)
    {"eot_never_answered",
     10,
     {.silentToEot = true},
     -7,
     1,
     1,
     5,
     1,
     0,
     11 * 1000,
     11 * 1000 + 200},
    {"two_cans_after_a_block", 3000, {.cancelAfter = 1}, -1, 1, 2, 0, 0, 1, 0},
    // What is dropped before the next sending still cancels.
    {"two_cans_behind_a_nak",
     3000,
     {.cancelAfter = 1, .nakBeforeCancel = true},
     -1,
     1,
     2,
     0,
     0,
     1,
     0},
    {"read_fails_mid_transfer", 5000, {.failReadAfter = 2}, -2, 2, 2, 0, 0, 0, 0},
    {"write_fails_mid_transfer", 5000, {.failWriteAfter = 2}, -2, 2, 3, 0, 0, 0, 0},
    // A receiver that waits for a quiet line before it NAKs a broken block:
    // its NAK is waited for, not run into with a second copy.
    {"nak_1200_ms_late", 7500, {.lateNakMs = 1200}, 8192, 8, 8, 1, 0, 0, 8 * 1200, 8 * 1200 + 1000},
    // A NAK later than the sender's reply window: the copy sent meanwhile is
    // answered too, after the NAK, and neither answer may count for the next
    // block.
    {"nak_after_the_reply_window",
     7500,
     {.lateNakMs = 3200, .answerGapMs = 50},
     8192,
     8,
     8,
     1,
     0,
     0,
     8 * 3200,
     8 * 5000},
    // The second NAK answers no sending.
    {"nak_twice", 7500, {.nakTwice = true}, 8192, 8, 8, 1, 0, 0, 0},
    // An ACK that was not the last block's, with that block arriving broken:
    // the NAK behind it comes at once, or only after EOT went out (the
    // receiver waited for a quiet line); either way the block goes again.
    {"stray_ack_at_the_last_block_nak_at_once",
     7500,
     {.blocks = 8, .strayAckAtLast = true},
     8192,
     8,
     8,
     1,
     0,
     0,
     0},
    {"stray_ack_at_the_last_block_nak_after_a_quiet_line",
     7500,
     {.blocks = 8, .strayAckAtLast = true, .quietNakMs = 1000},
     8192,
     8,
     8,
     2,
     0,
     0,
     1000},
    // The NAK comes just behind EOT, and the receiver takes that EOT for the
    // end with the last block missing: a failure, never a success.
    {"stray_ack_at_the_last_block_nak_behind_eot",
     7500,
     {.blocks = 8, .strayAckAtLast = true, .nakDelayMs = 5, .eotEnds = true},
     -7,
     7,
     8,
     1,
     1,
     0,
     10 * 1000},
    // Every ACK twice, 20 ms apart: the copy is no answer to the last block.
    {"repeated_acks_last_block_nak_once",
     7500,
     {.blocks = 8, .repeatAckMs = 20, .nakLast = 1},
     8192,
     8,
     8,
     1,
     0,
     0,
     0},
    // The last block taken at its 25th sending, then EOT NAKed: that block
    // is not sent a 26th time, EOT goes out again.
    {"last_block_taken_at_its_last_sending_eot_naked",
     3000,
     {.ackEot = false, .blocks = 3, .nakLast = 24},
     -5,
     3,
     3,
     10,
     0,
     0,
     0},
    {"repeated_acks_last_block_never_taken",
     7500,
     {.blocks = 8, .repeatAckMs = 20, .nakLast = -1},
     -4,
     7,
     8,
     0,
     1,
     0,
     0},
    // A receiver that stops answering is given up after 10 s without a byte;
    // when silent from the first block, after the first block's long wait
    // (the boot loader may be erasing) and 10 s more.
    {"silent_after_3_blocks",
     10000,
     {.silentAfter = 3},
     -7,
     3,
     4,
     0,
     1,
     0,
     11 * 1000,
     11 * 1000 + 200},
    {"silent_from_the_first_block",
     10000,
     {.silentAfter = 0},
     -7,
     0,
     1,
     0,
     1,
     0,
     41 * 1000,
     41 * 1000 + 200},
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class XmodemSend : public testing::TestWithParam<Case>
{
};

TEST_P(XmodemSend, AgainstScriptedReceiver)
{
    const Case &c = GetParam();
    ReceiverPort port(c.behaviour);
    RecordingStatusLine status;
    Xmodem sender;
    sender.setClock([&port] { return port.now; });
    std::vector<std::pair<int, int>> progress;
    sender.setProgressHandler([&](int done, int total) { progress.emplace_back(done, total); });
    sender.XmodemInit(port, status);

    const QByteArray data = Pattern(c.length);
    EXPECT_EQ(sender.XmodemSend(data, c.length), c.result);

    ASSERT_EQ(int(port.blockNumbers.size()), c.blocksAcknowledged);
    for (int i = 0; i < c.blocksAcknowledged; ++i)
        EXPECT_EQ(port.blockNumbers[i], (i + 1) % 256) << "block " << i;
    EXPECT_EQ(port.eots, c.eots);
    EXPECT_EQ(port.cancels, c.cancels);
    EXPECT_EQ(port.cancelAcks, c.cancelAcks);
    // Blocks went out in order only: the sender never took an answer to one
    // sending for the answer to a later block.
    EXPECT_EQ(port.outOfOrder, 0);
    EXPECT_GE(port.now, c.minElapsedMs);
    EXPECT_LE(port.now, c.maxElapsedMs);

    if (c.result > 0) {
        ASSERT_EQ(port.image.size(), c.result);
        EXPECT_EQ(port.image.left(c.length), data);
        EXPECT_EQ(port.image.at(c.length), char(0x1A));
        EXPECT_EQ(port.image.mid(c.length + 1), QByteArray(c.result - c.length - 1, '\0'));
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), std::make_pair(c.blocksAcknowledged, c.blocksAcknowledged));
    }
    // The block number goes to the status line once per block, not per sending.
    QStringList expected;
    for (int i = 0; i < c.blocksStarted; ++i)
        expected << QStringLiteral("Sending block: %1").arg((i + 1) % 256);
    EXPECT_EQ(status.history(), expected);
    // Every block went out in one write, and at most 25 times in all.
    QHash<QByteArray, int> sendings;
    for (const QByteArray &w : port.writes) {
        if (w.size() > 3) {
            EXPECT_EQ(w.size(), c.behaviour.start == 'C' ? 1029 : 1028);
            EXPECT_LE(++sendings[w], Xmodem::BlockSendings) << "block " << int(quint8(w[1]));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, XmodemSend, testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Xmodem, CrcCheckValue)
{
    EXPECT_EQ(Xmodem::crc16(QByteArrayLiteral("123456789")), 0x31C3);
    EXPECT_EQ(Xmodem::crc16(QByteArray(1, '\x01')), 0x1021);
    EXPECT_EQ(Xmodem::crc16(QByteArray(1, '\xFF')), 0x1EF0);
}

// The stop comes from outside while the sender waits for the start byte
// (in the program: the flasher window is closed).
class StoppingPort : public ReceiverPort
{
public:
    StoppingPort(Xmodem &sender)
        : ReceiverPort({.start = 0})
        , m_sender(sender)
    {
    }
    void waitForData(double ms) override
    {
        ReceiverPort::waitForData(ms);
        if (++m_polls == 50)
            m_sender.requestStop();
    }

private:
    Xmodem &m_sender;
    int m_polls = 0;
};

TEST(Xmodem, StopRequestCancelsAtTheNextPoll)
{
    RecordingStatusLine status;
    Xmodem sender;
    StoppingPort stopping(sender);
    sender.setClock([&stopping] { return stopping.now; });
    sender.XmodemInit(stopping, status);
    EXPECT_EQ(sender.XmodemSend(Pattern(10), 10), Xmodem::ResultStopped);
    EXPECT_EQ(stopping.cancels, 1);
    EXPECT_LT(stopping.now, 1000);

    // The next transfer starts afresh.
    ReceiverPort fresh({});
    sender.setClock([&fresh] { return fresh.now; });
    sender.XmodemInit(fresh, status);
    EXPECT_EQ(sender.XmodemSend(Pattern(10), 10), 1024);
}

TEST(Xmodem, LengthBeyondTheBufferIsCutToTheBuffer)
{
    ReceiverPort port({});
    RecordingStatusLine status;
    Xmodem sender;
    sender.setClock([&port] { return port.now; });
    sender.XmodemInit(port, status);
    const QByteArray data = Pattern(100);
    EXPECT_EQ(sender.XmodemSend(data, 5000), 1024);
    EXPECT_EQ(port.image.left(100), data);
    EXPECT_EQ(port.image.at(100), char(0x1A));
}

// A receiver that takes every block at once and keeps only what is checked
// of the largest transfer: the count, the order and the last data area.
class CountingPort : public OpenPort
{
public:
    bool read(QByteArray &data) override
    {
        data = m_started ? m_answers : QByteArray(1, NAK);
        m_answers.clear();
        return true;
    }
    bool write(const QByteArray &data) override
    {
        if (data.size() > 1 && data[0] == STX) {
            m_started = true;
            if (quint8(data[1]) == ((blocks + 1) & 0xFF))
                ++blocks;
            else
                ++outOfOrder;
            lastArea = data.mid(3, 1024);
            m_answers += ACK;
        } else if (data == QByteArray(1, EOT)) {
            ++eots;
            m_answers += ACK;
        }
        return true;
    }
    void waitForData(double) override { now += 1; }

    qint64 now = 0;
    qint64 blocks = 0;
    qint64 outOfOrder = 0;
    int eots = 0;
    QByteArray lastArea;

private:
    bool m_started = false;
    QByteArray m_answers;
};

// The largest length goes out whole and is counted right. The image is a
// mapping of zero pages that nothing writes to, so no 2 GiB are held.
TEST(Xmodem, LargestLengthIsSentWholeAndCounted)
{
    const qsizetype size = Xmodem::MaxLength;
    void *mapped = ::mmap(nullptr, size_t(size), PROT_READ,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    const QByteArray data = QByteArray::fromRawData(static_cast<const char *>(mapped), size);

    CountingPort port;
    LastTextStatusLine status;
    Xmodem sender;
    sender.setClock([&port] { return port.now; });
    sender.XmodemInit(port, status);
    const qint32 result = sender.XmodemSend(data, Xmodem::MaxLength);
    ::munmap(mapped, size_t(size));

    EXPECT_EQ(result, 0x7FFFFC00);
    EXPECT_EQ(port.blocks, 2097151);
    EXPECT_EQ(port.outOfOrder, 0);
    EXPECT_EQ(port.eots, 1);
    // The last 1023 bytes of the image, then the end mark.
    EXPECT_EQ(port.lastArea, QByteArray(1023, '\0') + char(0x1A));
}

// Lengths near the limit: what a complete transfer counts, and what is
// refused before anything goes out.
struct LengthCase
{
    qint32 length;
    qint64 delivered; // deliveredCount(length)
    qint64 blocks;
};

constexpr LengthCase LengthCases[] = {
    {0, 1024, 1},
    {1023, 1024, 1},
    {1024, 2048, 2},
    {Xmodem::MaxLength - 1023, 0x7FFFFC00, 2097151},
    {Xmodem::MaxLength, 0x7FFFFC00, 2097151},
    {Xmodem::MaxLength + 1, qint64(1) << 31, 2097152},
    {std::numeric_limits<qint32>::max(), qint64(1) << 31, 2097152},
};

class XmodemLength : public testing::TestWithParam<LengthCase>
{
};

TEST_P(XmodemLength, CountFitsTheResultOrIsRefused)
{
    const LengthCase &c = GetParam();
    EXPECT_EQ(Xmodem::deliveredCount(c.length), c.delivered);
    EXPECT_EQ(Xmodem::blockCount(c.length), c.blocks);
    const bool fits = c.delivered <= std::numeric_limits<qint32>::max();
    EXPECT_EQ(c.length <= Xmodem::MaxLength, fits);
    if (fits)
        return;
    // A length whose count would not fit is refused at once, whatever the
    // buffer holds.
    ReceiverPort port({});
    RecordingStatusLine status;
    Xmodem sender;
    sender.setClock([&port] { return port.now; });
    sender.XmodemInit(port, status);
    EXPECT_EQ(sender.XmodemSend(Pattern(100), c.length), Xmodem::ResultTooLarge);
    EXPECT_TRUE(port.writes.empty());
    EXPECT_TRUE(status.history().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Limits, XmodemLength, testing::ValuesIn(LengthCases),
                         [](const auto &info) {
                             return "length_" + std::to_string(info.param.length);
                         });

TEST(Xmodem, SendWithoutInitFails)
{
    Xmodem sender;
    EXPECT_EQ(sender.XmodemSend(Pattern(10), 10), Xmodem::ResultPortFailed);
}

} // namespace
} // namespace modcfg
