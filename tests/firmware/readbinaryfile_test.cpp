// Reading the firmware file: what is read whole, and what is refused.

#include "readbinaryfile.h"
#include "xmodem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

} // namespace
} // namespace modcfg
