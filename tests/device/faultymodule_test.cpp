// The command exchange over a real pseudo-terminal against a module of the
// test's own that misbehaves: control characters and NUL bytes, no prompt,
// garbage instead of an echo, a very long answer, and garbage that never
// ends. Each exchange ends (whole answer or "No answer"), and a module that
// stopped sending is understood again by the next command.

#include "porttable.h"
#include "ptymodule.h"
#include "recordingstatusline.h"
#include "statusline.h"
#include "systemserialport.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <vector>

using namespace modcfg;

namespace {

// Every byte value but CR, in an order without an echo or a prompt in it.
QByteArray Garbage(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        const char c = char(i * 7 % 251);
        bytes[i] = c == '\r' ? '\0' : c;
    }
    return bytes;
}

struct FaultCase
{
    const char *name;
    QByteArray reply;   // to GETSN
    QByteArray endless; // sent after it until the next command
    QByteArray answer;  // what SendCommand gives
};

const std::vector<FaultCase> &Cases()
{
    static const std::vector<FaultCase> cases = [] {
        const QByteArray controls("A\0B\x1b[2J\x1b]0;title\x07\x7f\x9b\xff\t\rC", 22);
        const QByteArray document = Garbage(4 * 1024 * 1024);
        return std::vector<FaultCase>{
            {"ControlCharactersAndNulBytes", PtyModule::answer("GETSN", controls), {}, controls},
            {"NoPrompt", "GETSN\r\nSN0001\r\n", {}, "No answer"},
            {"GarbageInsteadOfTheEcho", Garbage(5000), {}, "No answer"},
            {"FourMiBAnswer", PtyModule::answer("GETSN", document), {}, document},
            {"EndlessGarbageAfterTheEcho", "GETSN\r\n", Garbage(64 * 1024), "No answer"},
            {"EndlessGarbageWithoutAnEcho", {}, Garbage(64 * 1024), "No answer"},
        };
    }();
    return cases;
}

void PrintTo(const FaultCase &c, std::ostream *os)
{
    *os << c.name;
}

class FaultyModule : public testing::TestWithParam<FaultCase>
{
};

TEST_P(FaultyModule, ExchangeEnds)
{
    const FaultCase &fault = GetParam();
    PtyModule module([&](const QByteArray &command) -> PtyModule::Reply {
        if (command == "GETSN")
            return {fault.reply, fault.endless};
        return {PtyModule::answer(command, "1.0"), {}};
    });
    ASSERT_TRUE(module.isValid());
    PortTable table;
    SystemSerialPort port(table);
    ASSERT_TRUE(port.setDevicePath(module.devicePath()));
    ASSERT_TRUE(port.setSettings(QStringLiteral("300, N, 8, 1")));
    ASSERT_TRUE(port.open()) << port.errorString().toStdString();
    Terminal terminal;
    LastTextStatusLine status;

    const std::optional<QString> answer =
        terminal.SendCommand(QStringLiteral("GETSN"), port, status);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->size(), fault.answer.size());
    EXPECT_TRUE(*answer == QString::fromLatin1(fault.answer));

    // (Garbage that goes on until the next command may still fill the reads
    // of that command's echo.)
    if (fault.endless.isEmpty()) {
        EXPECT_EQ(terminal.SendCommand(QStringLiteral("GETVER"), port, status),
                  QStringLiteral("1.0"));
    }
    port.close();
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultyModule, testing::ValuesIn(Cases()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
