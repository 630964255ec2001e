// Reading the firmware file: what is read whole, and what is refused.

#include "readbinaryfile.h"
#include "xmodem.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace modcfg {
namespace {

struct FileCase
{
    const char *name;
    qint64 size; // -1: no file there; -2: a folder there
    qint32 count;
};

void PrintTo(const FileCase &c, std::ostream *os)
{
    *os << c.name;
}

constexpr FileCase FileCases[] = {
    {"missing", -1, 0},
    {"folder", -2, 0},
    {"empty", 0, 0},
    {"small", 1500, 1500},
    // Longer than the sender can count: refused without being read (the
    // file is sparse, so it costs no disk).
    {"beyond_the_sender", qint64(Xmodem::MaxLength) + 1, 0},
};

class ReadBinaryFileTest : public testing::TestWithParam<FileCase>
{
};

TEST_P(ReadBinaryFileTest, ReadsWholeOrRefuses)
{
    const FileCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fw.cod"));
    QByteArray content;
    if (c.size == -2) {
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("fw.cod")));
    } else if (c.size >= 0) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (c.size <= 1 << 20) {
            for (qint64 i = 0; i < c.size; ++i)
                content += char(i * 7);
            ASSERT_EQ(file.write(content), c.size);
        } else {
            ASSERT_TRUE(file.resize(c.size));
        }
    }

    QByteArray buffer("left over");
    EXPECT_EQ(ReadBinaryFile(path, buffer), c.count);
    EXPECT_EQ(buffer.size(), c.count);
    if (c.count > 0) {
        EXPECT_EQ(buffer, content);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ReadBinaryFileTest, testing::ValuesIn(FileCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A file of 20 000 bytes whose reads fail, or end, after the first ones.
class BrokenFile : public QIODevice
{
public:
    BrokenFile(qint64 readable, bool fails)
        : m_readable(readable)
        , m_fails(fails)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return 20000; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, m_readable - m_done);
        if (n <= 0) {
            if (m_fails)
                setErrorString(QStringLiteral("Input/output error"));
            return m_fails ? -1 : 0;
        }
        std::fill_n(data, n, 'x');
        m_done += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 m_readable;
    bool m_fails;
    qint64 m_done = 0;
};

struct ShortReadCase
{
    const char *name;
    bool fails;
    const char *reason;
};

void PrintTo(const ShortReadCase &c, std::ostream *os)
{
    *os << c.name;
}

constexpr ShortReadCase ShortReadCases[] = {
    {"read_fails_part_way", true, "Input/output error"},
    {"file_ends_early", false, "the file ended"},
};

class ReadBinaryFileShort : public testing::TestWithParam<ShortReadCase>
{
};

// A part of an image is never handed on as the image.
TEST_P(ReadBinaryFileShort, GivesNothingAndSaysItWasNotReadWhole)
{
    const ShortReadCase &c = GetParam();
    BrokenFile file(8192, c.fails);
    QByteArray buffer;
    QString error;
    EXPECT_EQ(ReadBinaryFile(file, QStringLiteral("fw.cod"), buffer, &error), 0);
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_EQ(error, QStringLiteral("fw.cod could not be read whole: %1 after 8192 of 20000 bytes")
                         .arg(QLatin1String(c.reason)));
}

INSTANTIATE_TEST_SUITE_P(Reads, ReadBinaryFileShort, testing::ValuesIn(ShortReadCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace modcfg
