// The boot loader's firmware receiver: against lrzsz's sender, and against a
// minimal sender written here that plays the cases the fault options and
// broken blocks call for.

#include "ptyline.h"
#include "simrunner.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// SOH opens a block of 128 data bytes and STX one of 1024. EOT ends the transfer, ACK and NAK
// accept or refuse, and CAN cancels.
constexpr char SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18;

// The image path is where the simulator writes the firmware it has received. No identity is
// passed, so GETSN gives the built-in serial number in these tests.
QStringList bootArgs(const QString &image, const QStringList &more = {})
{
    return QStringList{QStringLiteral("--mode"), QStringLiteral("boot"), QStringLiteral("--image"),
                       image} +
           more;
}

// A file that cannot be opened reads as empty, so a missing image fails a comparison with real
// data.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sends "BOOT" and takes its echo; the start byte is left on the line.
void enterReceiver(PtyLine &line)
{
    // The carriage return in front ends whatever may stand on the command line; an empty line gets
    // no answer.
    ASSERT_TRUE(line.write("\rBOOT\r"));
    // Exactly the six bytes of the echo are taken. Reading further would steal the receiver's
    // start byte, which sx or the scripted sender has to see.
    ASSERT_EQ(line.readCount(6), QByteArray("BOOT\r\n"));
}

// ---- lrzsz sx -k, a sender no one here wrote ----

class ModsimXmodemSx : public ::testing::TestWithParam<int>
{
};

TEST_P(ModsimXmodemSx, StoresWhatSxSends)
{
    const QString sx = QStandardPaths::findExecutable(QStringLiteral("sx"));
    if (sx.isEmpty())
        GTEST_SKIP() << "lrzsz is not installed (apt-get install lrzsz)";
    // 2148 is two blocks of 1024 and a tail of 100 bytes.
    const int size = GetParam();
    QTemporaryDir dir;
    QByteArray firmware(size, '\0');
    // i * 7 alone would repeat every 256 bytes and hide a lost or doubled block. The added i / 251
    // shifts the pattern: byte 0 is 0, while byte 1024 is 7168 + 4, which leaves 4.
    for (int i = 0; i < size; ++i)
        firmware[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    const QString firmwarePath = dir.filePath(QStringLiteral("fw.cod"));
    const QString imagePath = dir.filePath(QStringLiteral("image.bin"));
    {
        QFile file(firmwarePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(firmware);
    }

    SimRunner sim;
    ASSERT_TRUE(sim.start(bootArgs(imagePath)));
    const QString device = sim.firstReady().device;
    PtyLine line;
    ASSERT_TRUE(line.open(device, 300));
    enterReceiver(line);

    // While sx runs, this side reads nothing, so every byte reaches sx.
    QProcess sender;
    sender.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The shell opens the device as sx's input and output, then exec puts sx in its place, so the
    // exit code is that of sx. The paths go in as $0, $1 and $2 and need no quoting.
    sender.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec \"$0\" -k \"$1\" < \"$2\" > \"$2\""),
                  sx, firmwarePath, device});
    ASSERT_TRUE(sender.waitForFinished(60000));
    EXPECT_EQ(sender.exitCode(), 0);

    const std::optional<QString> stored = sim.waitForLine(QStringLiteral("image "));
    ASSERT_TRUE(stored);
    const QByteArray image = readFile(imagePath);
    EXPECT_EQ(*stored, QStringLiteral("image %1 %2").arg(image.size()).arg(imagePath));
    // XMODEM sends whole blocks and no file length, so the image may be longer than the firmware
    // by the filling of the last block. Only the first size bytes are compared.
    ASSERT_GE(image.size(), size);
    EXPECT_EQ(image.left(size), firmware) << "image differs within the sent length";
    // The simulator keeps a second copy in its state folder, which must be the same, filling
    // included.
    EXPECT_EQ(readFile(sim.stateDir() + QStringLiteral("/image.bin")), image);
    EXPECT_EQ(line.readUntil("\r\n"), QByteArray("Firmware received: ") +
                                          QByteArray::number(image.size()) + " bytes, CRC OK\r\n");
}

// Less than one small block, a 1K-block tail that sx sends as a small block,
// and whole 1K blocks.
INSTANTIATE_TEST_SUITE_P(Sizes, ModsimXmodemSx, ::testing::Values(100, 2148, 4096),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "bytes" + std::to_string(info.param);
                         });

// ---- a scripted sender ----

quint16 crc16(const QByteArray &data)
{
    // The CRC of XMODEM: start value 0, polynomial 0x1021, highest bit first, no final inversion.
    quint16 crc = 0;
    for (const char byte : data) {
        crc ^= static_cast<quint16>(static_cast<unsigned char>(byte)) << 8;
        // Each round shifts one bit out and applies the polynomial when that bit was set. The
        // single byte 0x01 starts as 0x0100, is 0x8000 after seven rounds, and the eighth gives
        // 0x1021.
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? static_cast<quint16>((crc << 1) ^ 0x1021)
                                 : static_cast<quint16>(crc << 1);
    }
    return crc;
}

// The data follows from number and size alone, so blocks() can rebuild what block() sent. Block 1
// starts with 31 and block 2 with 62, which makes a swapped or repeated block visible.
QByteArray blockData(int number, int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>((number * 31 + i) & 0xFF);
    return data;
}

// Builds the block as it goes over the line: three header bytes, the data, then two bytes of CRC
// or one of checksum. A 1K block with CRC is thus 1029 bytes long, a small one 133.
QByteArray block(int number, int size, bool crc, bool corrupt)
{
    const QByteArray data = blockData(number, size);
    QByteArray b;
    b.append(size == 1024 ? STX : SOH);
    b.append(static_cast<char>(number));
    // The number's complement lets the receiver check the header by itself: 1 goes with 254.
    b.append(static_cast<char>(255 - number));
    b.append(data);
    if (crc) {
        const quint16 c = crc16(data);
        // The CRC is sent high byte first.
        b.append(static_cast<char>(c >> 8));
        b.append(static_cast<char>(c & 0xFF));
    } else {
        unsigned char sum = 0;
        for (const char byte : data)
            sum = static_cast<unsigned char>(sum + static_cast<unsigned char>(byte));
        b.append(static_cast<char>(sum));
    }
    // Done after the check value was computed, so the two no longer agree. Index 10 is past the
    // three header bytes and hits data byte 7, which leaves the block number valid and the data
    // wrong.
    if (corrupt)
        b[10] = static_cast<char>(b[10] ^ 0x40);
    return b;
}

// One move of the sender with the answer it must get. The number matters for the block kinds only.
struct Step
{
    enum Kind { Block, SmallBlock, BrokenBlock, Eot, CanCan } kind;
    int number = 0;
    QByteArray reply; // what the receiver must answer (empty: nothing)
};

struct ReceiverCase
{
    const char *label;
    QStringList args;
    std::vector<Step> steps;
    QByteArray image; // empty: no image may be stored
    QByteArray report;
};

// Gives the image expected from the blocks that count, in order: {1, 1024} and {2, 128} make 1152
// bytes.
QByteArray blocks(std::initializer_list<std::pair<int, int>> numberAndSize)
{
    QByteArray out;
    for (const auto &[number, size] : numberAndSize)
        out += blockData(number, size);
    return out;
}

void PrintTo(const ReceiverCase &c, std::ostream *out)
{
    *out << c.label;
}

class ModsimXmodemReceiver : public ::testing::TestWithParam<ReceiverCase>
{
};

TEST_P(ModsimXmodemReceiver, AnswersEachStepAndReports)
{
    const ReceiverCase &c = GetParam();
    QTemporaryDir dir;
    const QString imagePath = dir.filePath(QStringLiteral("image.bin"));
    SimRunner sim;
    ASSERT_TRUE(sim.start(bootArgs(imagePath, c.args)));
    PtyLine line;
    ASSERT_TRUE(line.open(sim.firstReady().device, 300));
    enterReceiver(line);
    // The list is searched for a whole argument, so --xm-nak-first does not switch to checksums.
    const bool crc = !c.args.contains(QStringLiteral("--xm-nak"));
    // The receiver speaks first, and its start byte chooses the check: C asks for a CRC, NAK for a
    // checksum.
    ASSERT_EQ(line.readByte(), std::optional<char>(crc ? 'C' : NAK));

    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step &s = c.steps[i];
        switch (s.kind) {
        case Step::Block:
            ASSERT_TRUE(line.write(block(s.number, 1024, crc, false)));
            break;
        case Step::SmallBlock:
            ASSERT_TRUE(line.write(block(s.number, 128, crc, false)));
            break;
        case Step::BrokenBlock:
            ASSERT_TRUE(line.write(block(s.number, 1024, crc, true)));
            break;
        case Step::Eot:
            ASSERT_TRUE(line.write(QByteArray(1, EOT)));
            break;
        case Step::CanCan:
            ASSERT_TRUE(line.write(QByteArray(3, CAN)));
            break;
        }
        // With no reply given nothing is read here, so bytes sent all the same would turn up in
        // front of the report and fail that comparison.
        if (!s.reply.isEmpty()) {
            EXPECT_EQ(line.readCount(s.reply.size()), s.reply) << "step " << i;
        }
    }
    EXPECT_EQ(line.readUntil("\r\n"), c.report);
    if (c.image.isEmpty()) {
        EXPECT_FALSE(QFile::exists(imagePath));
    } else {
        // The "image" line is awaited before the file is read, so the comparison does not run
        // ahead of the simulator's writing.
        EXPECT_TRUE(sim.waitForLine(QStringLiteral("image ")));
        EXPECT_EQ(readFile(imagePath), c.image);
    }
    // Back on the command line.
    ASSERT_TRUE(line.write("GETSN\r"));
    // The echo must follow the report directly, with no prompt in between.
    EXPECT_EQ(line.readUntil("> "), QByteArray("GETSN\r\nSIM0001-0042\r\n> "));
}

const QByteArray kAck(1, ACK), kNak(1, NAK), kCanCan(2, CAN);

// Each row's report follows from its steps. The first stores 1024 + 128 = 1152 bytes, as the
// refused and the repeated block add nothing. In nakFirst two good blocks are refused and the
// third try is kept, so 1024 bytes remain. Where the transfer fails, even an acknowledged block 1
// must leave no image.
INSTANTIATE_TEST_SUITE_P(
    Table, ModsimXmodemReceiver,
    ::testing::Values(
        ReceiverCase{"brokenRepeatedAndSmallBlocks",
                     {},
                     {{Step::BrokenBlock, 1, kNak},
                      {Step::Block, 1, kAck},
                      {Step::Block, 1, kAck}, // a repeat: acknowledged, not kept twice
                      {Step::SmallBlock, 2, kAck},
                      {Step::Eot, 0, kAck}},
                     blocks({{1, 1024}, {2, 128}}),
                     "Firmware received: 1152 bytes, CRC OK\r\n"},
        ReceiverCase{"checksumMode",
                     {QStringLiteral("--xm-nak")},
                     {{Step::Block, 1, kAck},
                      {Step::BrokenBlock, 2, kNak},
                      {Step::Block, 2, kAck},
                      {Step::Eot, 0, kAck}},
                     blocks({{1, 1024}, {2, 1024}}),
                     "Firmware received: 2048 bytes, checksum OK\r\n"},
        ReceiverCase{"nakFirst",
                     {QStringLiteral("--xm-nak-first"), QStringLiteral("2")},
                     {{Step::Block, 1, kNak},
                      {Step::Block, 1, kNak},
                      {Step::Block, 1, kAck},
                      {Step::Eot, 0, kAck}},
                     blocks({{1, 1024}}),
                     "Firmware received: 1024 bytes, CRC OK\r\n"},
        ReceiverCase{"cancelAfter",
                     {QStringLiteral("--xm-cancel-after"), QStringLiteral("1")},
                     {{Step::Block, 1, kAck}, {Step::Block, 2, kCanCan}},
                     {},
                     "Firmware not received: cancelled by the boot loader\r\n"},
        ReceiverCase{"outOfSequence",
                     {},
                     {{Step::Block, 1, kAck}, {Step::Block, 3, kCanCan}},
                     {},
                     "Firmware not received: block 3 out of sequence\r\n"},
        ReceiverCase{"eotNeverAcknowledged",
                     {QStringLiteral("--xm-no-eot-ack")},
                     {{Step::Block, 1, kAck}, {Step::Eot, 0, kNak}, {Step::Eot, 0, kNak}},
                     {},
                     "Firmware not received: end of transfer not confirmed\r\n"},
        ReceiverCase{"senderCancels",
                     {},
                     {{Step::Block, 1, kAck}, {Step::CanCan, 0, {}}},
                     {},
                     "Firmware not received: cancelled by the sender\r\n"}),
    [](const ::testing::TestParamInfo<ReceiverCase> &info) { return info.param.label; });

TEST(ModsimXmodemFaults, VanishAfterBlocksHangsUp)
{
    QTemporaryDir dir;
    SimRunner sim;
    ASSERT_TRUE(sim.start(bootArgs(dir.filePath(QStringLiteral("image.bin")),
                                   {QStringLiteral("--xm-vanish-after"), QStringLiteral("1")})));
    PtyLine line;
    ASSERT_TRUE(line.open(sim.firstReady().device, 300));
    enterReceiver(line);
    // The start byte is taken here so that the next byte read is the answer to block 1.
    ASSERT_EQ(line.readByte(), std::optional<char>('C'));
    ASSERT_TRUE(line.write(block(1, 1024, true, false)));
    EXPECT_EQ(line.readByte(), std::optional<char>(ACK));
    // Block 1 was still acknowledged; with --xm-vanish-after 1 it is the second block that gets a
    // hang-up in place of an answer.
    ASSERT_TRUE(line.write(block(2, 1024, true, false)));
    EXPECT_TRUE(sim.waitForLine(QStringLiteral("gone COM202")));
    EXPECT_TRUE(line.waitForHangUp());
}

} // namespace
