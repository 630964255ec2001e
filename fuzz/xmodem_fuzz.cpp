// The XMODEM-1K sender, on what a boot loader's receiver sends back.
//
// Input: a byte that gives the firmware's length (the byte times 37: up to
// ten blocks), then the receiver's replies. US (0x1F) separates them: what
// comes before the first US is there when the transfer starts, what follows
// the n-th US comes after the n-th write of the sender. In a reply, GS
// (0x1D) ends a read, RS (0x1E) is one poll that brings nothing, NAK' (0x15
// after 0x10, DLE) a read that fails. Time is the port's clock, so time-outs
// cost nothing.

#include "fuzzcheck.h"

#include "recordingstatusline.h"
#include "scriptedserialport.h"
#include "xmodem.h"

#include <QCoreApplication>

using namespace modcfg;
using namespace modcfg::fuzz;

namespace {

constexpr char ReplySeparator = '\x1f';
constexpr char EndOfRead = '\x1d';
constexpr char EmptyPoll = '\x1e';
constexpr char Escape = '\x10';
constexpr char FailMark = '\x15';

constexpr char STX = 0x02;
constexpr char EOT = 0x04;
constexpr char ACK = 0x06;
constexpr char CAN = 0x18;
constexpr char SUB = 0x1A;

// Puts one reply into the port's script; true when it holds a failing read.
bool script(ScriptedSerialPort &port, const QByteArray &reply)
{
    bool fails = false;
    QByteArray chunk;
    for (qsizetype i = 0; i < reply.size(); ++i) {
        const char c = reply[i];
        const bool failing = c == Escape && i + 1 < reply.size() && reply[i + 1] == FailMark;
        if (c != EndOfRead && c != EmptyPoll && !failing) {
            chunk += c;
            continue;
        }
        port.pushRead(chunk);
        chunk.clear();
        if (c == EmptyPoll) {
            port.pushEmptyReads(1);
        } else if (failing) {
            port.pushReadFailure();
            fails = true;
            ++i;
        }
    }
    if (!chunk.isEmpty())
        port.pushRead(chunk);
    return fails;
}

// The data area block n (from 0) of a transfer of data must carry.
QByteArray expectedArea(const QByteArray &data, qint64 n)
{
    QByteArray area = data.mid(n * Xmodem::BlockSize, Xmodem::BlockSize);
    if (area.size() < Xmodem::BlockSize)
        area += SUB;
    area.resize(Xmodem::BlockSize, '\0');
    return area;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const qint32 length = qint32(data[0]) * 37;
    QByteArray firmware(length, '\0');
    for (qint32 i = 0; i < length; ++i)
        firmware[i] = char(i * 7 + 3);
    const QList<QByteArray> replies = bytes(data + 1, size - 1).split(ReplySeparator);

    ScriptedSerialPort port;
    port.setSleeps(false);
    FUZZ_CHECK(port.open());
    qsizetype nextReply = 1;
    bool failingRead = false;
    port.setResponder([&](const QByteArray &) -> QList<QByteArray> {
        if (nextReply < replies.size())
            failingRead |= script(port, replies[nextReply++]);
        return {};
    });
    LastTextStatusLine status;
    Xmodem sender;
    sender.setClock([&port] { return qint64(port.clockMs()); });
    sender.XmodemInit(port, status);
    // The sender empties the line once more when it starts.
    port.pushRead({});
    failingRead |= script(port, replies[0]);
    const qint32 result = sender.XmodemSend(firmware, length);

    const qint64 blocks = Xmodem::blockCount(length);
    FUZZ_CHECK(result == Xmodem::deliveredCount(length) || result == Xmodem::ResultCancelled ||
                   result == Xmodem::ResultPortFailed || result == Xmodem::ResultBlockFailed ||
                   result == Xmodem::ResultEotFailed || result == Xmodem::ResultSilent,
               QString::number(result));
    FUZZ_CHECK(result != Xmodem::ResultPortFailed || failingRead);

    // Every write is a block, EOT or the cancel. Blocks are numbered from 1,
    // each the one before again or the next (after EOT only the last one
    // again), and carry their part of the data with a right check; no block
    // goes out more often than allowed.
    qint64 distinct = 0; // blocks sent so far, repeats not counted
    int sendings = 0;    // of the latest block
    int eots = 0;
    QByteArray last;
    const QList<QByteArray> written = port.written();
    for (qsizetype w = 0; w < written.size(); ++w) {
        const QByteArray &block = written[w];
        const QString where = QStringLiteral("write %1 of %2").arg(w + 1).arg(written.size());
        if (block == QByteArray(1, EOT)) {
            FUZZ_CHECK(distinct == blocks, where);
            ++eots;
            FUZZ_CHECK(eots <= Xmodem::EotSendings, where);
            continue;
        }
        if (block == QByteArray(1, ACK)) {
            // The receiver's cancel confirmed.
            FUZZ_CHECK(w == written.size() - 1 && result == Xmodem::ResultCancelled, where);
            continue;
        }
        if (block == QByteArray(3, CAN)) {
            FUZZ_CHECK(w == written.size() - 1, where + QStringLiteral(": the cancel is the last"));
            continue;
        }
        const bool crc = block.size() == 3 + Xmodem::BlockSize + 2;
        FUZZ_CHECK(crc || block.size() == 3 + Xmodem::BlockSize + 1,
                   where + QStringLiteral(": %1 bytes").arg(block.size()));
        FUZZ_CHECK(block[0] == STX && uchar(block[1]) == 255 - uchar(block[2]), where);
        if (block == last) {
            // Again: the receiver asked for it, also the last block after a
            // NAK to EOT.
            ++sendings;
            FUZZ_CHECK(sendings <= Xmodem::BlockSendings, where);
            continue;
        }
        FUZZ_CHECK(eots == 0, where + QStringLiteral(": a new block after EOT"));
        ++distinct;
        sendings = 1;
        FUZZ_CHECK(distinct <= blocks, where);
        FUZZ_CHECK(uchar(block[1]) == (distinct & 0xFF), where);
        const QByteArray area = block.mid(3, Xmodem::BlockSize);
        FUZZ_CHECK(area == expectedArea(firmware, distinct - 1), where);
        if (crc) {
            const quint16 check = Xmodem::crc16(area);
            FUZZ_CHECK(uchar(block[3 + Xmodem::BlockSize]) == check >> 8 &&
                           uchar(block[4 + Xmodem::BlockSize]) == (check & 0xFF),
                       where);
        } else {
            FUZZ_CHECK(uchar(block[3 + Xmodem::BlockSize]) == Xmodem::checksum(area), where);
        }
        last = block;
    }

    if (result > 0) {
        // Done: every block went out, then EOT, and the receiver acknowledged
        // each of them.
        FUZZ_CHECK(distinct == blocks && eots >= 1 && written.last() == QByteArray(1, EOT));
        qint64 acks = 0;
        for (const QByteArray &reply : replies)
            acks += reply.count(ACK);
        FUZZ_CHECK(acks >= blocks + 1, QStringLiteral("%1 ACKs").arg(acks));
    }
    return 0;
}
