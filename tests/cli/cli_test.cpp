// modcfg-cli as a production script sees it: the built program started
// against a simulated module, judged by its output, its exit status and
// what the module received.

#include "modsimprocess.h"
#include "ptymodule.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace modcfg;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// The exit statuses modcfg-cli documents.
enum Status {
    Success = 0,
    Failed = 1,
    Usage = 2,
    NoPort = 3,
    PortError = 4,
    NoAnswer = 5,
    Refused = 6,
    TransferFailed = 7,
    ValueRefused = 8,
    Interrupted = 130,
};

QString DataFile(const char *name)
{
    QFile file(QStringLiteral(MODCFG_DATA_DIR "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// The identity the simulated module is started with.
const QStringList Identity = {
    QStringLiteral("--sn"),       QStringLiteral("TCU3-000117"),
    QStringLiteral("--ver"),      QStringLiteral("3.2"),
    QStringLiteral("--name"),     QStringLiteral("TCU-3"),
    QStringLiteral("--pdate"),    QStringLiteral("2025-11-04"),
    QStringLiteral("--vin"),      QStringLiteral("WDB9634031L123456"),
    QStringLiteral("--app-name"), QStringLiteral("TCUAPP"),
    QStringLiteral("--app-ver"),  QStringLiteral("4.0.1"),
    QStringLiteral("--hw-ver"),   QStringLiteral("HW C"),
    QStringLiteral("--uid"),      QStringLiteral("00A1B2C3D4E5F617"),
    QStringLiteral("--app-info"), QStringLiteral("TCU application\\nBuild 77"),
};

class CliTest : public testing::Test
{
protected:
    struct Result
    {
        int status = -1;
        QString out;
        QString err;
    };

    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Starts the module with its own state folder, the identity above and extra.
    void startModule(const QStringList &extra = {})
    {
        ASSERT_TRUE(m_sim.start(
            QStringList{QStringLiteral("--state"), m_dir.filePath(QStringLiteral("state"))} +
            Identity + extra))
            << m_sim.errorText().toStdString();
    }

    // Runs modcfg-cli with the runtime folder of the simulators.
    Result cli(const QStringList &arguments, int timeoutMs = 90000)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), ModsimProcess::runtimeDir());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(MODCFG_CLI_PATH), arguments);
        Result result;
        if (!process.waitForStarted(10000)) {
            result.err = process.errorString();
            return result;
        }
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            result.err = QStringLiteral("<timed out> ") +
                         QString::fromLocal8Bit(process.readAllStandardError());
            return result;
        }
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        return result;
    }

    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
    ModsimProcess m_sim;
};

// ------------------------------------------------------------------ list

TEST_F(CliTest, ListShowsEachPortWithModeDescriptionAndDevice)
{
    startModule();
    const QString device = m_sim.firstReady().device;
    Result result = cli({QStringLiteral("list")});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_EQ(
        result.out,
        QStringLiteral("COM201\tapp\tSimulated module (application) on %1\t%1\n").arg(device));

    ASSERT_EQ(cli({QStringLiteral("boot"), QStringLiteral("COM201")}).status, Success);
    const std::optional<ModsimProcess::Ready> boot = m_sim.waitForReady(QStringLiteral("boot"));
    ASSERT_TRUE(boot);
    result = cli({QStringLiteral("list")});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("COM202\tboot\tSimulated module (boot loader) on %1\t%1\n")
                              .arg(boot->device));
}

// ------------------------------------------------------------------ boot, read

struct ExpectedOption
{
    const char *name;
    const char *type;
    const char *display;
    const char *value;
    bool locked;
    QStringList checked; // names of the checked items
    int items;
};

// The sample module's configuration under "Truck standard" (Diagnostics is
// hidden there; CAN1 bitrate and the security key are locked), worked out by
// hand from data/sample-module.xml and data/sample-module.cfg.
const ExpectedOption SampleOptions[] = {
    {"CAN1 bitrate", "INT", "500 kbit/s", "00000002", true, {"500"}, 4},
    {"CAN1 termination", "INT", "Off", "00000000", false, {"Off"}, 2},
    {"LIN mode", "INT", "Off", "00000000", false, {"Off"}, 3},
    {"CAN2 bitrate", "INT", "250 kbit/s", "00000001", false, {"250"}, 4},
    {"CAN2 termination", "INT", "Off", "00000000", false, {"Off"}, 2},
    {"Wake-up sources", "BITFIELD", "03", "03", false, {"Ignition", "CAN1 activity"}, 7},
    {"Sleep mode", "BITFIELD", "09", "09", false, {"Sleep after ignition off", "Watchdog"}, 4},
    {"GNSS antenna power", "INT", "On", "00000001", false, {"On"}, 2},
    {"Sleep delay", "INT", "00000258 s", "00000258", false, {}, 0},
    {"Low-voltage cut-off", "INT", "11500 mV", "00002CEC", false, {"11500"}, 3},
    {"Input 1 function", "INT", "Ignition sense", "00000001", false, {"Ignition sense"}, 4},
    {"LED brightness", "INT", "0000004B %", "0000004B", false, {}, 0},
    {"Security key", "BIN", "A1B2C3D4E5F60718", "A1B2C3D4E5F60718", true, {}, 2},
    {"Module name", "STR", "TRUCK-TCU-07", "TRUCK-TCU-07", false, {}, 0},
};

TEST_F(CliTest, BootWaitThenReadJsonShowsTheSampleModule)
{
    startModule();
    Result result = cli({QStringLiteral("boot"), QStringLiteral("COM201"), QStringLiteral("--wait"),
                         QStringLiteral("20")});
    ASSERT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("COM202\n"));

    result = cli({QStringLiteral("read"), QStringLiteral("COM202"), QStringLiteral("--json")});
    ASSERT_EQ(result.status, Success) << result.err.toStdString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject root = document.object();
    EXPECT_EQ(root.value(QStringLiteral("port")).toString(), QStringLiteral("COM202"));
    EXPECT_TRUE(root.value(QStringLiteral("loaded")).toBool());

    const QJsonObject answers = root.value(QStringLiteral("answers")).toObject();
    const std::pair<const char *, QString> expectedAnswers[] = {
        {"SN", QStringLiteral("TCU3-000117")},
        {"Ver", QStringLiteral("3.2")},
        {"Name", QStringLiteral("TCU-3")},
        {"PDate", QStringLiteral("2025-11-04")},
        {"VIN", QStringLiteral("WDB9634031L123456")},
        {"AppName", QStringLiteral("TCUAPP")},
        {"AppVer", QStringLiteral("4.0.1")},
        {"HWVer", QStringLiteral("HW C")},
        {"AppCfg", DataFile("sample-module.cfg")},
        {"InfoFile", DataFile("sample-module.xml")},
        {"AppInfo", QStringLiteral("TCU application\r\nBuild 77")},
    };
    EXPECT_EQ(answers.size(), 11);
    for (const auto &[field, expected] : expectedAnswers)
        EXPECT_EQ(answers.value(QLatin1String(field)).toString(), expected) << field;

    const QJsonObject configuration = root.value(QStringLiteral("configuration")).toObject();
    EXPECT_EQ(configuration.value(QStringLiteral("length")).toInt(), 36);
    EXPECT_EQ(configuration.value(QStringLiteral("hex")).toString(), DataFile("sample-module.cfg"));
    EXPECT_EQ(configuration.value(QStringLiteral("predefinedList")).toVariant().toStringList(),
              (QStringList{"Truck standard", "City bus with LIN", "Trailer tracker",
                           "Unnamed configuration 00000003", "READED CONFIG"}));
    const QJsonObject predefined = configuration.value(QStringLiteral("predefined")).toObject();
    EXPECT_EQ(predefined.value(QStringLiteral("index")).toInt(-1), 0);
    EXPECT_EQ(predefined.value(QStringLiteral("name")).toString(),
              QStringLiteral("Truck standard"));
    EXPECT_EQ(predefined.value(QStringLiteral("id")).toString(), QStringLiteral("10010001"));
    EXPECT_EQ(predefined.value(QStringLiteral("info")).toString(),
              QStringLiteral("Heavy truck: CAN1 fixed at 500 kbit/s, security key locked"));

    const QJsonArray options = configuration.value(QStringLiteral("options")).toArray();
    ASSERT_EQ(options.size(), qsizetype(std::size(SampleOptions)));
    for (qsizetype i = 0; i < options.size(); ++i) {
        const ExpectedOption &expected = SampleOptions[i];
        const QJsonObject option = options.at(i).toObject();
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(option.value(QStringLiteral("name")).toString(), QLatin1String(expected.name));
        EXPECT_EQ(option.value(QStringLiteral("type")).toString(), QLatin1String(expected.type));
        EXPECT_EQ(option.value(QStringLiteral("display")).toString(),
                  QLatin1String(expected.display));
        EXPECT_EQ(option.value(QStringLiteral("value")).toString(), QLatin1String(expected.value));
        EXPECT_EQ(option.value(QStringLiteral("locked")).toBool(), expected.locked);
        const QJsonArray items = option.value(QStringLiteral("items")).toArray();
        EXPECT_EQ(items.size(), expected.items);
        QStringList checked;
        for (const QJsonValue &item : items)
            if (item.toObject().value(QStringLiteral("checked")).toBool())
                checked << item.toObject().value(QStringLiteral("name")).toString();
        EXPECT_EQ(checked, expected.checked);
    }
    // Diagnostics (index 12) is hidden under "Truck standard".
    EXPECT_EQ(options.at(12).toObject().value(QStringLiteral("index")).toInt(), 13);

    // The boot loader's device path names the same port.
    const std::optional<ModsimProcess::Ready> boot = m_sim.waitForReady(QStringLiteral("boot"));
    ASSERT_TRUE(boot);
    result = cli({QStringLiteral("read"), boot->device});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith(QStringLiteral("Port: COM202\nSN: TCU3-000117\n")))
        << result.out.toStdString();
}

// ------------------------------------------------------------------ write

struct WriteCase
{
    const char *label;
    QStringList arguments; // after "write COM202"
    const char *configuration;
};

// The sample configuration with the bytes each edit changes.
const WriteCase WriteCases[] = {
    {"ListOption",
     {"--set", "CAN2 bitrate=1000"},
     "01000110020303195802EC2C014B0300A1B2C3D4E5F60718545255434B2D5443552D3037"},
    {"IntOptionDecimal",
     {"--set", "Sleep delay=dec:900"},
     "01000110020103198403EC2C014B0300A1B2C3D4E5F60718545255434B2D5443552D3037"},
    {"IntOptionHex",
     {"--set", "Sleep delay=384"},
     "01000110020103198403EC2C014B0300A1B2C3D4E5F60718545255434B2D5443552D3037"},
    {"BitFieldUncheck",
     {"--set", "Wake-up sources=-Ignition", "--set", "Sleep mode=Deep sleep"},
     "010001100201021A5802EC2C014B0300A1B2C3D4E5F60718545255434B2D5443552D3037"},
    {"StringOption",
     {"--set", "Module name=BUS-TCU-0042"},
     "01000110020103195802EC2C014B0300A1B2C3D4E5F60718425553"
     "2D5443552D30303432"},
    {"Predefined",
     {"--predef", "City bus with LIN"},
     "0200011031120F095802E02E025001000000000000000000434954594255532D54435532"},
    {"Hex",
     {"--hex", "04000110 00000100 1E00F82A 00640000 FFFFFFFFFFFFFFFF 464143544F52592D54435530"},
     "04000110000001001E00F82A00640000FFFFFFFFFFFFFFFF464143544F52592D54435530"},
};

void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << c.label;
}

class CliWriteTest : public CliTest, public testing::WithParamInterface<WriteCase>
{
};

TEST_P(CliWriteTest, SendsTheEditedConfiguration)
{
    startModule({QStringLiteral("--mode"), QStringLiteral("boot")});
    const Result result =
        cli(QStringList{QStringLiteral("write"), QStringLiteral("COM202")} + GetParam().arguments);
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("Config written successfully!")))
        << result.err.toStdString();
    const std::optional<QString> line =
        m_sim.waitForLine(QStringLiteral("command SETAPPCFG"), 5000);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line,
              QStringLiteral("command SETAPPCFG ") + QLatin1String(GetParam().configuration));
}

INSTANTIATE_TEST_SUITE_P(Edits, CliWriteTest, testing::ValuesIn(WriteCases),
                         [](const auto &info) { return std::string(info.param.label); });

struct RefusedCase
{
    const char *label;
    QStringList arguments;
    const char *said; // part of standard error
};

const RefusedCase RefusedCases[] = {
    {"BelowMinimum", {"--set", "Sleep delay=dec:5"}, "Wrong value entered"},
    {"AboveMaximum", {"--set", "LED brightness=65"}, "Wrong value entered"},
    {"StringTooShort", {"--set", "Module name=BUS"}, "Wrong value entered"},
    {"LockedListOption", {"--set", "CAN1 bitrate=125"}, "locked at its preset"},
    {"UnknownItem", {"--set", "CAN2 bitrate=333"}, "has no item"},
    {"HiddenOption", {"--set", "Diagnostics=CAN error log"}, "is not shown"},
    {"UnknownOption", {"--set", "Horn=On"}, "no option"},
    {"SecondEditRefused",
     {"--set", "CAN2 bitrate=1000", "--set", "Sleep delay=dec:5"},
     "Wrong value entered"},
    {"HexOfWrongLength", {"--hex", "0100011002"}, "72 hex digits"},
    {"UnknownPredefined", {"--predef", "Tractor"}, "no predefined configuration"},
};

void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.label;
}

class CliRefusedTest : public CliTest, public testing::WithParamInterface<RefusedCase>
{
};

TEST_P(CliRefusedTest, WritesNothing)
{
    startModule({QStringLiteral("--mode"), QStringLiteral("boot")});
    const Result result =
        cli(QStringList{QStringLiteral("write"), QStringLiteral("COM202")} + GetParam().arguments);
    EXPECT_EQ(result.status, ValueRefused) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QLatin1String(GetParam().said))) << result.err.toStdString();
    // The module was read; a SETAPPCFG would have been logged before the
    // program ended, so a second is plenty to see it.
    EXPECT_TRUE(m_sim.waitForLine(QStringLiteral("command GETAPPINFO"), 5000));
    EXPECT_EQ(m_sim.waitForLine(QStringLiteral("command SETAPPCFG"), 1000), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Values, CliRefusedTest, testing::ValuesIn(RefusedCases),
                         [](const auto &info) { return std::string(info.param.label); });

// ------------------------------------------------------------------ flash

// --trace shows every exchange on standard error, escaped, one line each; the
// results on standard output stay as they are.
TEST_F(CliTest, TraceShowsEveryExchange)
{
    startModule({QStringLiteral("--mode"), QStringLiteral("boot"), QStringLiteral("--vin"),
                 QStringLiteral("WDB\x1b[2J")});
    const Result plain = cli({QStringLiteral("read"), QStringLiteral("COM202")});
    ASSERT_EQ(plain.status, Success) << plain.err.toStdString();
    EXPECT_FALSE(plain.err.contains(QStringLiteral("modcfg.terminal")));

    const Result traced =
        cli({QStringLiteral("read"), QStringLiteral("COM202"), QStringLiteral("--trace")});
    ASSERT_EQ(traced.status, Success) << traced.err.toStdString();
    EXPECT_EQ(traced.out, plain.out);
    const QStringList lines = traced.err.split(QLatin1Char('\n'));
    const auto has = [&](const QString &text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QString &line) { return line.contains(text); });
    };
    EXPECT_TRUE(has(QStringLiteral("modcfg.device: COM202 ")));
    EXPECT_TRUE(has(QStringLiteral("opened at 300, N, 8, 1")));
    EXPECT_TRUE(has(QStringLiteral("modcfg.terminal: sent GETSN\\r")));
    EXPECT_TRUE(has(QStringLiteral("modcfg.terminal: received GETSN\\r\\n")));
    EXPECT_TRUE(has(QStringLiteral("GETAPPINFO answered with")));
    EXPECT_TRUE(has(QStringLiteral("closed")));
    // Whatever the module sends stays printable.
    EXPECT_TRUE(has(QStringLiteral("WDB\\x1B[2J")));
    EXPECT_FALSE(traced.err.contains(QLatin1Char('\x1b')));
}

TEST_F(CliTest, FlashWithRecordProgramsAndRecordsTheModule)
{
    startModule({QStringLiteral("--mode"), QStringLiteral("boot"), QStringLiteral("--image"),
                 path("received.bin")});
    QByteArray firmware(1500, '\0');
    for (int i = 0; i < firmware.size(); ++i)
        firmware[i] = char((i * 7 + 3) & 0xFF);
    QFile file(path("tcu.cod"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(firmware);
    file.close();
    const QString settings = path("line.ini");

    const Result result = cli({QStringLiteral("flash"), QStringLiteral("COM202"), path("tcu.cod"),
                               QStringLiteral("--record"), QStringLiteral("--settings"), settings});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("2048 bytes programmed")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("2 of 2 blocks acknowledged")))
        << result.err.toStdString();

    QFile received(path("received.bin"));
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    EXPECT_EQ(received.readAll().left(1500), firmware);
    EXPECT_EQ(m_sim.waitForLine(QStringLiteral("command CLROTP"), 5000),
              QStringLiteral("command CLROTP 00A1B2C3D4E5F617"));

    QSettings ini(settings, QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("STAT/QTY")).toString(), QStringLiteral("1"));
    EXPECT_EQ(ini.value(QStringLiteral("STAT_00000001/SN")).toString(),
              QStringLiteral("TCU3-000117"));
    EXPECT_EQ(ini.value(QStringLiteral("STAT_00000001/Ver")).toString(), QStringLiteral("3.2"));
    EXPECT_EQ(ini.value(QStringLiteral("STAT_00000001/Name")).toString(), QStringLiteral("TCU-3"));
    EXPECT_EQ(ini.value(QStringLiteral("STAT_00000001/Date")).toString(),
              QStringLiteral("2025-11-04"));
    EXPECT_EQ(ini.value(QStringLiteral("STAT_00000001/UID")).toString(),
              QStringLiteral("00A1B2C3D4E5F617"));
}

// ------------------------------------------------------------------ failure classes

struct FailureCase
{
    const char *label;
    QStringList module; // modsim options; empty: no module at all
    QStringList arguments;
    int status;
    const char *said; // part of standard error
};

const FailureCase FailureCases[] = {
    {"UnknownCommand", {}, {"frobnicate"}, Usage, "Unknown command"},
    {"MissingPort", {}, {"read"}, Usage, "read takes PORT"},
    {"WriteWithoutEdit", {}, {"write", "COM202"}, Usage, "write needs"},
    {"OptionOfAnotherCommand", {}, {"read", "COM202", "--record"}, Usage, "does not belong"},
    {"NoModuleToList", {}, {"list"}, NoPort, "No module found"},
    {"NoSuchPort", {}, {"read", "COM202"}, NoPort, "There is no port COM202"},
    {"RunningModuleRead",
     {"--mode", "app"},
     {"read", "COM201"},
     NoPort,
     "Cant find device in boot mode"},
    {"RunningModuleFlash",
     {"--mode", "app"},
     {"flash", "COM201", "/dev/null"},
     NoPort,
     "Cant find device in boot mode"},
    {"NeverShowsUp",
     {"--mode", "app", "--restart-delay", "60000"},
     {"boot", "COM201", "--wait", "1"},
     NoPort,
     "did not show up in the boot list"},
    {"NotATerminal", {}, {"read", "/dev/null"}, PortError, "CommPort Error"},
    {"SilentModule", {"--mode", "boot", "--silent"}, {"read", "COM202"}, NoAnswer, "No answer"},
    {"ModuleVanishes",
     {"--mode", "boot", "--vanish-on", "GETAPPCFG"},
     {"read", "COM202"},
     PortError,
     "The device COM202 (/dev/"},
    {"ConfigRefused",
     {"--mode", "boot", "--refuse-setappcfg"},
     {"write", "COM202", "--set", "CAN2 bitrate=1000"},
     Refused,
     "Error! Config was not set !"},
    {"TransferCancelled",
     {"--mode", "boot", "--xm-cancel-after", "0"},
     {"flash", "COM202", MODCFG_DATA_DIR "/sample-module.xml"},
     TransferFailed,
     "Download was completed with Errors"},
    {"NoFirmwareFile",
     {"--mode", "boot"},
     {"flash", "COM202", "/nonexistent/tcu.cod"},
     Failed,
     "Binary file does not exist!"},
    {"ValueRefused",
     {"--mode", "boot"},
     {"write", "COM202", "--hex", "00"},
     ValueRefused,
     "Nothing was written"},
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.label;
}

class CliFailureTest : public CliTest, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(CliFailureTest, ExitsWithItsStatus)
{
    const FailureCase &failure = GetParam();
    if (!failure.module.isEmpty())
        startModule(failure.module);
    const Result result = cli(failure.arguments);
    EXPECT_EQ(result.status, failure.status) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QLatin1String(failure.said))) << result.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Classes, CliFailureTest, testing::ValuesIn(FailureCases),
                         [](const auto &info) { return std::string(info.param.label); });

// The simulator killed in the middle of a readout: what came before is
// printed, the rest was not received, the status line and the last message
// name the device, and the status is the port error's.
TEST_F(CliTest, ModuleKilledMidReadoutIsNamed)
{
    // Each answer in two pieces over 300 ms: the readout takes seconds.
    startModule({QStringLiteral("--mode"), QStringLiteral("boot"), QStringLiteral("--pieces"),
                 QStringLiteral("2"), QStringLiteral("--spread"), QStringLiteral("300")});
    const QString device = m_sim.firstReady().device;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), ModsimProcess::runtimeDir());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(MODCFG_CLI_PATH),
                  {QStringLiteral("read"), QStringLiteral("COM202")});
    ASSERT_TRUE(process.waitForStarted(10000));
    ASSERT_TRUE(m_sim.waitForLine(QStringLiteral("command GETNAME")));
    ASSERT_EQ(::kill(pid_t(m_sim.pid()), SIGKILL), 0);
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());

    EXPECT_EQ(process.exitCode(), PortError) << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("\nSN: TCU3-000117\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("\nAppInfo: not received\n"))) << out.toStdString();
    const QString gone = QStringLiteral("The device COM202 (%1) is gone").arg(device);
    QStringList lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), gone) << err.toStdString();
    // The status line's last text is not the step it was at.
    EXPECT_GT(lines.lastIndexOf(gone, lines.size() - 2),
              lines.lastIndexOf(QStringLiteral("Clearing input buffer")))
        << err.toStdString();
}

// A module of the test's own that sends control characters and NUL bytes:
// the text report shows them written out and loses nothing after them; the
// JSON document has them as they came.
TEST_F(CliTest, ControlCharactersAndNulBytesOfAModuleAreShownWrittenOut)
{
    const QByteArray vin = QByteArray("WDB\0X", 5) + "\x1b]0;owned\x07\x1b[2J\x9b"
                                                     "1m\x7f";
    const QByteArray info = QByteArray("line 1\r\n\tline\0 2", 16);
    PtyModule module([&](const QByteArray &command) -> PtyModule::Reply {
        if (command == "GETVIN")
            return {PtyModule::answer(command, vin), {}};
        if (command == "GETAPPINFO")
            return {PtyModule::answer(command, info), {}};
        if (command == "GETINFOFILE")
            return {PtyModule::answer(command, "no document"), {}};
        return {PtyModule::answer(command, "A"), {}};
    });
    ASSERT_TRUE(module.isValid());

    const Result text = cli({QStringLiteral("read"), module.devicePath()});
    EXPECT_EQ(text.status, Failed) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains(
        QStringLiteral("\nVIN: WDB\\x00X\\x1b]0;owned\\x07\\x1b[2J\\x9b1m\\x7f\nAppName: A\n")))
        << text.out.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("\nAppInfo: line 1\n  \\tline\\x00 2\n")))
        << text.out.toStdString();
    // The refused document is reported as the module sent it.
    EXPECT_TRUE(text.out.contains(QStringLiteral("\nInfoFile: 11 characters\n")))
        << text.out.toStdString();
    for (const QChar c : text.out)
        EXPECT_TRUE(c == QLatin1Char('\n') || (c >= QLatin1Char(' ') && c != QChar(0x7f)))
            << "raw control character " << int(c.unicode());

    const Result json =
        cli({QStringLiteral("read"), module.devicePath(), QStringLiteral("--json")});
    EXPECT_EQ(json.status, Failed) << json.err.toStdString();
    const QJsonObject answers = QJsonDocument::fromJson(json.out.toUtf8())
                                    .object()
                                    .value(QStringLiteral("answers"))
                                    .toObject();
    EXPECT_EQ(answers.value(QStringLiteral("VIN")).toString(), QString::fromLatin1(vin));
}

// Results that do not reach standard output fail the command.
TEST_F(CliTest, ResultsThatCannotBeWrittenFailTheCommand)
{
    startModule({QStringLiteral("--mode"), QStringLiteral("boot")});
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("read"), QStringLiteral("COM202")},
          QStringList{QStringLiteral("list")}}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), ModsimProcess::runtimeDir());
        process.setProcessEnvironment(env);
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(QStringLiteral(MODCFG_CLI_PATH), arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), Failed) << arguments.join(' ').toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("The results could not be written: ")))
            << err.toStdString();
    }
}

// SIGTERM in the middle of a transfer: the sender cancels, the boot loader
// goes back to its commands, the program ends with its own status.
TEST_F(CliTest, SigtermStopsATransferCleanly)
{
    startModule({QStringLiteral("--mode"), QStringLiteral("boot")});
    QFile file(path("big.cod"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(400 * 1024, '\x5A'));
    file.close();

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), ModsimProcess::runtimeDir());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(MODCFG_CLI_PATH),
                  {QStringLiteral("flash"), QStringLiteral("COM202"), path("big.cod")});
    ASSERT_TRUE(process.waitForStarted(10000));
    // Once blocks flow: a stop before the first block is not a transfer yet.
    ASSERT_TRUE(m_sim.waitForLine(QStringLiteral("xmodem block 3 ack")));
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), Interrupted);
    EXPECT_TRUE(m_sim.waitForLine(QStringLiteral("xmodem failed")));

    // The boot loader answers again.
    const Result result = cli({QStringLiteral("read"), QStringLiteral("COM202")});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
}

// A device the user may not open names the udev rules.
TEST_F(CliTest, PortWithoutPermissionNamesTheUdevRules)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "runs as root, where every device opens; run the tests as a normal "
                        "user to check the permission message";
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString slave = QString::fromLocal8Bit(::ptsname(master));
    ASSERT_EQ(::chmod(QFile::encodeName(slave).constData(), 0), 0);
    const Result result = cli({QStringLiteral("read"), slave});
    ::close(master);
    EXPECT_EQ(result.status, PortError) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(
        QStringLiteral("no permission to open %1: see the udev rules in packaging/").arg(slave)))
        << result.err.toStdString();
}

} // namespace
