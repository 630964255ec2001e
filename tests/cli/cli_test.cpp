// modcfg-cli as a production script sees it: the built program started
// against a simulated module, judged by its output, its exit status and
// what the module received.

#include "modsimprocess.h"
#include "ptymodule.h"
#include "ptypair.h"
#include "tinydisk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace modcfg;

// GoogleTest finds PrintTo through the namespace of the argument's type, so this overload has to
// live where QString lives. The macro opens that namespace in a Qt built with one and expands to
// nothing otherwise. Without the overload a failed comparison would show a QString in GoogleTest's
// generic form instead of as quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// The exit statuses modcfg-cli documents.
enum Status {
    // These values are compared with the int in Result::status, so the enum is unscoped on purpose
    // of use: EXPECT_EQ(result.status, Success) needs the conversion to int. Status 9 has no name
    // here; the tests that expect it write the number itself.
    Success = 0,
    Failed = 1,
    Usage = 2,
    NoPort = 3,
    PortError = 4,
    NoAnswer = 5,
    Refused = 6,
    TransferFailed = 7,
    ValueRefused = 8,
    NotVerified = 10,
    WrongModule = 11,
    // The number follows the shell's habit of 128 plus the signal number, here 128 + 2 for SIGINT.
    // The tests below stop the program with SIGTERM and still expect 130, not 143: the one status
    // covers an interrupted run whichever of the two signals ended it.
    Interrupted = 130,
};

// Standard output as the one JSON object it must be (an empty one, with the
// parse error added as a failure, when it is not).
QJsonObject JsonOf(const QString &out)
{
    // The checks here are EXPECT and not ASSERT, because an ASSERT can stand only in a function
    // that returns void. After a parse error the document is null, object() gives an empty object,
    // and the caller's lookups then fail one by one with their own messages instead of stopping
    // the test.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError)
        << error.errorString().toStdString() << ": " << out.toStdString();
    // A JSON array would parse without an error, so the parse check alone is not enough. For an
    // array or a null document object() returns an empty object.
    EXPECT_TRUE(document.isObject()) << out.toStdString();
    return document.object();
}

// Lines of standard error that are progress lines ("40 %  8/21 KiB  ...").
QStringList ProgressLines(const QString &err)
{
    // The pattern is compiled once for all calls. It is anchored at the start of the line, and the
    // optional first group lets a line with a port in front match too: both "40 %  8/21 KiB  " and
    // "COM202: 40 %  8/21 KiB  " count. The bar drawn on a terminal starts with other characters,
    // so it is not counted as a log line.
    static const QRegularExpression progress(QStringLiteral("^(\\S+: )?\\d+ %  \\d+/\\d+ KiB  "));
    QStringList lines;
    for (const QString &line : err.split(QLatin1Char('\n')))
        if (progress.match(line).hasMatch())
            lines << line;
    return lines;
}

// Reads a file of the test data as text without white space at either end, so that a line end
// closing the file does not spoil a comparison with what the program prints. A file that cannot be
// opened gives a null string and no failure of its own; the comparison that uses it then fails.
QString DataFile(const char *name)
{
    QFile file(QStringLiteral(MODCFG_DATA_DIR "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// Holds device, the pty a module had before it ended, or gives nothing when
// device has not come free within timeoutMs. The system frees a closed pty's
// number a moment after its owner ended and gives the lowest free number to
// the next that asks: the ptys opened on the way are closed again.
std::unique_ptr<PtyPair> HoldPty(const QString &device, int timeoutMs = 3000)
{
    // The number is the last part of the path: "/dev/pts/7" gives 7. Comparing these numbers tells
    // whether a new pty lies below or above the one that is wanted.
    const auto number = [](const QString &path) { return path.section('/', -1).toInt(); };
    std::vector<std::unique_ptr<PtyPair>> below; // kept, or they would be handed out again
    QElapsedTimer clock;
    clock.start();
    while (!clock.hasExpired(timeoutMs)) {
        // Each turn asks the system for one more pty and looks at which number came. With 7 wanted
        // and 5 and 6 free as well, the turns give 5, 6 and 7: the first two go into below and the
        // third is returned. On return below is destroyed, so 5 and 6 are free again while 7 stays
        // held.
        auto pty = std::make_unique<PtyPair>();
        // Without a valid pty there is nothing to compare, and asking again is not tried: the loop
        // ends and the caller gets the same nullptr as after the timeout.
        if (!pty->isValid())
            break;
        if (pty->slavePath() == device)
            return pty;
        if (number(pty->slavePath()) < number(device)) {
            below.push_back(std::move(pty));
        } else {
            // A number above the wanted one means that the wanted one is still taken, since the
            // lowest free number is handed out first. This pty is given back before the pause;
            // kept, such ptys would pile up with every turn until the timeout.
            pty.reset();
            QThread::msleep(10);
        }
    }
    return nullptr;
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

// Every test gets a fresh object of this class, so a folder and a simulator of its own. The usual
// course is startModule(), then one or more cli() calls, then a look at m_sim for what the module
// received. Tests that must act while the program runs build their own QProcess with environment()
// instead of calling cli().
class CliTest : public testing::Test
{
protected:
    // What one run of the program left behind. Tests compare status first and print err with it,
    // because the reason of an unexpected status is told on standard error.
    struct Result
    {
        // Stays at -1 when the program did not start or was killed at the timeout, and becomes -2
        // when it crashed. Neither value is in Status, so such a run fails each comparison with a
        // documented status.
        int status = -1;
        QString out;
        QString err;
    };

    // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test works with
    // paths in a folder that was never made.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Starts the module with its own state folder, the identity above and extra.
    void startModule(const QStringList &extra = {})
    {
        // The options in extra come last, after the state folder and the identity. Tests use this
        // to replace one of them: a second --vin or --state in extra is the one that takes effect.
        // The ASSERT leaves this helper alone, not the test that called it; the caller runs on and
        // fails at its next check of the module.
        ASSERT_TRUE(m_sim.start(
            QStringList{QStringLiteral("--state"), m_dir.filePath(QStringLiteral("state"))} +
            Identity + extra))
            << m_sim.errorText().toStdString();
    }

    // The runtime folder of the simulators, and a configuration folder of the
    // test's own (where the program keeps the numbers of system ports).
    QProcessEnvironment environment() const
    {
        // Starts from the environment of the test run and replaces two folders. Every call in one
        // test names the same configuration folder, so what one run of the program stored there is
        // found by the next, while nothing passes from one test to another or into the user's own
        // configuration.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), ModsimProcess::runtimeDir());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        return env;
    }

    // Runs modcfg-cli with the environment above.
    Result cli(const QStringList &arguments, int timeoutMs = 90000)
    {
        // Blocks until the program has ended, so the caller sees finished output and can compare
        // it as a whole. The two streams are kept apart, because the tests check that results go
        // to one and messages to the other.
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(MODCFG_CLI_PATH), arguments);
        Result result;
        // A program that cannot be started gives status -1 with Qt's reason in err, which the
        // caller's failure message then shows.
        if (!process.waitForStarted(10000)) {
            result.err = process.errorString();
            return result;
        }
        // The default limit of 90 seconds keeps one hung run from holding up the whole test
        // program. The second waitForFinished() collects the killed process, so that process is
        // not destroyed while its child is still running.
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            // The mark in front tells a timeout from an ordinary message, and what the program had
            // said until then follows it, which shows how far it came.
            result.err = QStringLiteral("<timed out> ") +
                         QString::fromLocal8Bit(process.readAllStandardError());
            return result;
        }
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        // exitCode() has a meaning after a normal exit alone. A crash is therefore turned into -2;
        // otherwise a number left in the exit code could pass for a documented status.
        result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        return result;
    }

    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // Declared before m_sim and so destroyed after it: the state folder still exists while the
    // simulator object is taken down. Swapping the two members would remove the folder under it.
    QTemporaryDir m_dir;
    ModsimProcess m_sim;
};

// ------------------------------------------------------------------ list

// Fields: name, mode, description, device path, USB serial, stable path.
TEST_F(CliTest, ListShowsEachPortWithModeDescriptionDeviceAndSerial)
{
    startModule();
    const QString device = m_sim.firstReady().device;
    Result result = cli({QStringLiteral("list")});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    // The whole output is compared, so a second line or a missing tab fails as well. arg() fills
    // every %1 at once: a simulated module has no separate stable path, and its device path stands
    // in the fourth and the sixth field alike.
    EXPECT_EQ(result.out,
              QStringLiteral("COM201\tapp\tSimulated module (application) on %1\t%1\tSIM0001\t%1\n")
                  .arg(device));

    ASSERT_EQ(cli({QStringLiteral("boot"), QStringLiteral("COM201")}).status, Success);
    // Without --wait the boot command ends once the module was told, before the module is back.
    // The list is asked for after the simulator has announced its boot port; asked earlier, it
    // could find neither port.
    const std::optional<ModsimProcess::Ready> boot = m_sim.waitForReady(QStringLiteral("boot"));
    ASSERT_TRUE(boot);
    result = cli({QStringLiteral("list")});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_EQ(
        result.out,
        QStringLiteral("COM202\tboot\tSimulated module (boot loader) on %1\t%1\tSIM0001\t%1\n")
            .arg(boot->device));
}

// --json: the same ports as one document, and a document also when there is
// nothing to list or no such port.
TEST_F(CliTest, ListAndSwitchPrintJson)
{
    startModule();
    const QString device = m_sim.firstReady().device;
    Result result = cli({QStringLiteral("list"), QStringLiteral("--json")});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    QJsonObject json = JsonOf(result.out);
    EXPECT_EQ(json.value(QStringLiteral("command")).toString(), QStringLiteral("list"));
    // The default of -1 matters where 0 is the expected value: toInt() without it would return 0
    // for a missing field too, and the check could not fail.
    EXPECT_EQ(json.value(QStringLiteral("status")).toInt(-1), 0);
    const QJsonArray ports = json.value(QStringLiteral("ports")).toArray();
    // The size is asserted before at(0) is read. Exactly one port is expected because the runtime
    // folder is meant to hold the simulator of this test alone.
    ASSERT_EQ(ports.size(), 1) << result.out.toStdString();
    // Comparing whole objects pins the set of fields too: one more or one less fails, not just a
    // wrong value.
    EXPECT_EQ(ports.at(0).toObject(),
              (QJsonObject{{QStringLiteral("name"), QStringLiteral("COM201")},
                           {QStringLiteral("mode"), QStringLiteral("app")},
                           {QStringLiteral("description"),
                            QStringLiteral("Simulated module (application) on ") + device},
                           {QStringLiteral("device"), device},
                           {QStringLiteral("usbSerial"), QStringLiteral("SIM0001")},
                           {QStringLiteral("stablePath"), device}}));

    // boot --wait: the new port in the document instead of a line.
    result = cli({QStringLiteral("boot"), QStringLiteral("COM201"), QStringLiteral("--wait"),
                  QStringLiteral("20"), QStringLiteral("--json")});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    json = JsonOf(result.out);
    EXPECT_EQ(json.value(QStringLiteral("command")).toString(), QStringLiteral("boot"));
    EXPECT_EQ(json.value(QStringLiteral("port")).toString(), QStringLiteral("COM201"));
    EXPECT_EQ(json.value(QStringLiteral("newPort")).toString(), QStringLiteral("COM202"));
    EXPECT_EQ(json.value(QStringLiteral("outcome")).toString(), QStringLiteral("Done"));
    // With --json the sentence for the reader moves to standard error, so that standard output
    // stays one document that a script can parse.
    EXPECT_TRUE(result.err.contains(QStringLiteral("COM201 is in its boot loader as COM202")))
        << result.err.toStdString();

    // run without --wait: no new port; the module's reply is the message.
    result = cli({QStringLiteral("run"), QStringLiteral("COM202"), QStringLiteral("--json")});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    json = JsonOf(result.out);
    EXPECT_EQ(json.value(QStringLiteral("command")).toString(), QStringLiteral("run"));
    // isNull() is true for a field that is there and holds null. A field that is missing is
    // undefined, not null, so this also checks that newPort is written when there is no new port.
    EXPECT_TRUE(json.value(QStringLiteral("newPort")).isNull()) << result.out.toStdString();
    EXPECT_FALSE(json.value(QStringLiteral("message")).toString().isEmpty());
    EXPECT_TRUE(result.err.contains(QStringLiteral("COM202 was told to start its application")))
        << result.err.toStdString();
    // The next command names COM201, which exists again only after the module has restarted into
    // its application.
    ASSERT_TRUE(m_sim.waitForReady(QStringLiteral("app")));

    // run --wait on the running module: refused, and still one document.
    result = cli({QStringLiteral("run"), QStringLiteral("COM201"), QStringLiteral("--wait"),
                  QStringLiteral("1"), QStringLiteral("--json")});
    // The module already runs its application, so there is nothing to start. The command ends with
    // "no port" straight from the boot list, without using up the second that --wait allows.
    EXPECT_EQ(result.status, NoPort) << result.err.toStdString();
    json = JsonOf(result.out);
    EXPECT_EQ(json.value(QStringLiteral("status")).toInt(), NoPort);
    EXPECT_EQ(json.value(QStringLiteral("statusName")).toString(), QStringLiteral("no port"));
    EXPECT_TRUE(json.value(QStringLiteral("newPort")).isNull());
    EXPECT_TRUE(result.err.contains(QStringLiteral("COM201 is not a module in boot mode")));

    // From here on nothing is plugged in. The following commands check that each still prints a
    // full document when it finds no module.
    m_sim.stop();
    result = cli({QStringLiteral("list"), QStringLiteral("--json")});
    EXPECT_EQ(result.status, NoPort);
    json = JsonOf(result.out);
    EXPECT_EQ(json.value(QStringLiteral("ports")).toArray(), QJsonArray());
    EXPECT_EQ(json.value(QStringLiteral("status")).toInt(), NoPort);
    EXPECT_TRUE(result.err.contains(QStringLiteral("No module found")));
    // The file has to exist: a missing file is reported before a missing port, with another
    // status. With a readable file of 1500 bytes flash gets as far as looking for the port and
    // ends with NoPort.
    QFile firmware(path("tcu.cod"));
    ASSERT_TRUE(firmware.open(QIODevice::WriteOnly));
    firmware.write(QByteArray(1500, 'x'));
    firmware.close();
    result = cli({QStringLiteral("flash"), QStringLiteral("COM202"), path("tcu.cod"),
                  QStringLiteral("--json")});
    EXPECT_EQ(result.status, NoPort);
    json = JsonOf(result.out);
    // The port was never found, so it is null in the document and not the name that was asked for;
    // outcome is null because no transfer took place.
    EXPECT_TRUE(json.value(QStringLiteral("port")).isNull());
    EXPECT_TRUE(json.value(QStringLiteral("outcome")).isNull());

    // read has the same envelope, also when nothing was read; a usage error
    // is a document too.
    const std::pair<QStringList, int> ends[] = {
        {{QStringLiteral("read"), QStringLiteral("COM202"), QStringLiteral("--json")}, NoPort},
        {{QStringLiteral("read"), QStringLiteral("COM202"), QStringLiteral("--json"),
          QStringLiteral("--jsno")},
         Usage},
    };
    // The second row adds the unknown option --jsno to a valid --json. The program has to honour
    // --json although the command line as a whole is refused, and to name the command it was
    // given.
    for (const auto &[arguments, status] : ends) {
        result = cli(arguments);
        EXPECT_EQ(result.status, status) << result.err.toStdString();
        json = JsonOf(result.out);
        EXPECT_EQ(json.value(QStringLiteral("command")).toString(), QStringLiteral("read"))
            << result.out.toStdString();
        EXPECT_EQ(json.value(QStringLiteral("status")).toInt(), status);
        EXPECT_EQ(json.value(QStringLiteral("statusName")).toString(),
                  status == Usage ? QStringLiteral("usage error") : QStringLiteral("no port"));
        // Here the presence of the field is what counts, since its value differs: null is allowed
        // when nothing was read, and the check after the loop looks at the usage error.
        EXPECT_TRUE(json.contains(QStringLiteral("outcome")));
    }
    // json is declared outside the loop and still holds the document of the last row, the usage
    // error. Adding a row at the end of the table would change what this line looks at.
    EXPECT_EQ(json.value(QStringLiteral("outcome")).toString(), QStringLiteral("UsageError"));
}

// ------------------------------------------------------------------ ports that stay put

// A module that comes back on another device between two runs is found under
// the port name it had.
TEST_F(CliTest, AModuleMovedBetweenRunsKeepsItsPortName)
{
    // Kept in a variable because the same options start the module twice. The USB serial MOVED1
    // and the port numbers must be equal both times, or the second start would be another module
    // and not the same one moved.
    const QStringList module = {QStringLiteral("--mode"),      QStringLiteral("boot"),
                                QStringLiteral("--app-port"),  QStringLiteral("COM241"),
                                QStringLiteral("--boot-port"), QStringLiteral("COM242"),
                                QStringLiteral("--serial"),    QStringLiteral("MOVED1")};
    startModule(module);
    const QString before = m_sim.firstReady().device;
    // This first run matters beyond its output: it lets the program see the module on its first
    // device before the move. The device path is then checked in the list so that the later
    // comparison has a known starting point.
    Result result = cli({QStringLiteral("list")});
    ASSERT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith(QStringLiteral("COM242\tboot\t")))
        << result.out.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral("\t%1\tMOVED1\t").arg(before)))
        << result.out.toStdString();

    // Unplugged; something else takes the device it had; another module is
    // plugged in; the module is plugged in again. When the device does not
    // come free in time, it is in use by someone else running beside.
    m_sim.stop();
    // Lives until the end of the test, so the old device stays taken through the restarts and the
    // commands that follow. HoldPty may add a nullptr here; nothing reads the elements, so an
    // empty one does no harm.
    std::vector<std::unique_ptr<PtyPair>> held;
    held.push_back(HoldPty(before));
    ModsimProcess other;
    ASSERT_TRUE(
        other.start({QStringLiteral("--mode"), QStringLiteral("boot"), QStringLiteral("--app-port"),
                     QStringLiteral("COM243"), QStringLiteral("--boot-port"),
                     QStringLiteral("COM244"), QStringLiteral("--serial"), QStringLiteral("OTHER1"),
                     QStringLiteral("--state"), path("other")}))
        << other.errorText().toStdString();
    // The state folder is the one startModule() used, and the identity is the same, so the
    // restarted simulator is the same module and not a new one with the same serial.
    const QStringList againArguments =
        QStringList{QStringLiteral("--state"), path("state")} + Identity + module;
    auto again = std::make_unique<ModsimProcess>();
    ASSERT_TRUE(again->start(againArguments)) << again->errorText().toStdString();
    // The device was in use by someone else, who gave it back since.
    for (int attempt = 0; attempt < 3 && again->firstReady().device == before; ++attempt) {
        // The order matters: the module has to give up the old device before HoldPty can get hold
        // of it. Started again after that, the module finds this number taken and must come up on
        // another. Three attempts bound the loop, and the check below catches the case where none
        // of them helped.
        again.reset();
        held.push_back(HoldPty(before));
        again = std::make_unique<ModsimProcess>();
        ASSERT_TRUE(again->start(againArguments)) << again->errorText().toStdString();
    }
    const QString after = again->firstReady().device;
    // If the device were the same, the rest of the test would pass without showing anything about
    // a move.
    ASSERT_NE(after, before) << "the module came back on the device it had";

    // The old name is used on purpose: COM242 was seen on the device before the move and must
    // reach the module on the device after it. The serial number in the output shows that it is
    // this module and not the other one.
    result = cli({QStringLiteral("read"), QStringLiteral("COM242")});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith(QStringLiteral("Port: COM242\nSN: TCU3-000117\n")))
        << result.out.toStdString();
    result = cli({QStringLiteral("list")});
    EXPECT_TRUE(
        result.out.contains(QStringLiteral("COM242\tboot\tSimulated module (boot loader) on "
                                           "%1\t%1\tMOVED1\t%1\n")
                                .arg(after)))
        << result.out.toStdString();
}

// PORT as serial:<USB serial>: the one module with that USB serial, in
// either list.
TEST_F(CliTest, SerialNamesTheModuleWithThatUsbSerial)
{
    // Starts one module per station. The boot port is one above the application port, so station
    // 253 in boot mode is COM254. The state folder joins the USB serial and the port number,
    // because two stations below share the serial SERB: they get SERB253 and SERB257 and do not
    // share stored data.
    const auto station = [&](ModsimProcess &sim, const char *mode, int appPort, const char *serial,
                             const char *sn) {
        ASSERT_TRUE(
            sim.start({QStringLiteral("--mode"), QLatin1String(mode), QStringLiteral("--app-port"),
                       QStringLiteral("COM%1").arg(appPort), QStringLiteral("--boot-port"),
                       QStringLiteral("COM%1").arg(appPort + 1), QStringLiteral("--serial"),
                       QLatin1String(serial), QStringLiteral("--sn"), QLatin1String(sn),
                       QStringLiteral("--state"), path(serial) + QString::number(appPort)}))
            << sim.errorText().toStdString();
    };
    ModsimProcess a, b, c;
    station(a, "boot", 251, "SERA", "SN-A");
    station(b, "boot", 253, "SERB", "SN-B");
    station(c, "app", 255, "SERC", "SN-C");

    // Station b waits in boot mode, so its name is COM254. The SN in the output proves that the
    // right one of the two boot loaders was read.
    Result result = cli({QStringLiteral("read"), QStringLiteral("serial:SERB")});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith(QStringLiteral("Port: COM254\nSN: SN-B\n")))
        << result.out.toStdString();
    // A running module is found too; read then says it needs the boot loader.
    result = cli({QStringLiteral("read"), QStringLiteral("serial:SERC")});
    // The serial is looked up among running modules as well as boot loaders. That is why the
    // message can name COM255 and its mode instead of saying that no module has this serial.
    EXPECT_EQ(result.status, NoPort);
    EXPECT_TRUE(result.err.contains(QStringLiteral("COM255 runs its application")))
        << result.err.toStdString();
    result = cli({QStringLiteral("read"), QStringLiteral("serial:SERX")});
    EXPECT_EQ(result.status, NoPort);
    EXPECT_TRUE(result.err.contains(QStringLiteral("No module has the USB serial \"SERX\"")))
        << result.err.toStdString();
    // Module a was the first in the boot list and never the one named, so it must not have
    // received a single command from any of the three runs.
    EXPECT_TRUE(a.commands().isEmpty());

    // A tab in a USB serial is written out in the list, and the serial
    // copied from there names the module.
    ModsimProcess tabbed;
    // The USB serial holds a real tab here. Printed as it is, it would split the tab-separated
    // line into one field too many.
    station(tabbed, "boot", 261, "SER\tD", "SN-D");
    result = cli({QStringLiteral("list")});
    // The four backslashes in the source are two in the pattern, which match one backslash in the
    // output: the field reads SER\tD with a backslash and a t. [^\t\n]* for the last field makes
    // sure that no further tab follows.
    EXPECT_TRUE(result.out.contains(
        QRegularExpression(QStringLiteral("(^|\n)COM262\tboot\t[^\n]*\tSER\\\\tD\t[^\t\n]*\n"))))
        << result.out.toStdString();
    // The argument holds a backslash and a t, as the list prints it, not a tab. The program has to
    // compare the serial in its written-out form for this to find the module.
    result = cli({QStringLiteral("read"), QStringLiteral("serial:SER\\tD")});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith(QStringLiteral("Port: COM262\nSN: SN-D\n")))
        << result.out.toStdString();

    // Two modules with one USB serial: nothing is guessed.
    ModsimProcess twin;
    station(twin, "boot", 257, "SERB", "SN-B2");
    result = cli({QStringLiteral("read"), QStringLiteral("serial:SERB")});
    EXPECT_EQ(result.status, NoPort);
    // Both candidates are named so that the user can choose one by its port. Module b is left out
    // of the command check below because it was read earlier in this test; the twin was not, so
    // its list must be empty.
    EXPECT_TRUE(result.err.contains(
        QStringLiteral("2 ports have the USB serial \"SERB\" (COM254, COM258)")))
        << result.err.toStdString();
    EXPECT_EQ(twin.commands(), QStringList());
}

// A PORT is taken only as it is written: what discovery would read as port
// 202 by its leading number, or a typo of it, reaches no module.
TEST_F(CliTest, SloppyPortNamesAreUsageErrorsThatNameTheNearestPort)
{
    // One module in boot mode gives one port, COM202, so there is a single correct answer to which
    // listed port is nearest to each of the names below.
    startModule({QStringLiteral("--mode"), QStringLiteral("boot")});
    for (const char *given : {"COM0202", "COM00202", "COM202.4", "COM 202", "COM202abc", "COM2O2",
                              "COM202 ", "ttyS0"}) {
        SCOPED_TRACE(given);
        const Result result = cli({QStringLiteral("read"), QLatin1String(given)});
        EXPECT_EQ(result.status, Usage) << result.err.toStdString();
        // The name is quoted in the message exactly as given, so the row with the trailing space
        // shows that the program did not trim it before refusing it.
        EXPECT_TRUE(
            result.err.contains(QStringLiteral("\"%1\" is no port").arg(QLatin1String(given))))
            << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QStringLiteral("the nearest port listed is COM202")))
            << result.err.toStdString();
    }
    // Checked once after all the names: none of them may have led to a command, not even to the
    // first GETSN of a readout.
    EXPECT_TRUE(m_sim.commands().isEmpty()) << m_sim.commands().join(u' ').toStdString();
    // The name itself, in any case, and the device path still reach it.
    for (const QString &given : {QStringLiteral("com202"), m_sim.firstReady().device}) {
        // The strictness is about other spellings of the number, not about the case of the
        // letters, and a device path is taken as a port too.
        const Result result = cli({QStringLiteral("read"), given});
        EXPECT_EQ(result.status, Success) << result.err.toStdString();
    }
}

// --wait prints the port this module came back on, never a port that was
// listed before the switch, even one with the same USB serial.
TEST_F(CliTest, WaitPrintsTheNewPortOfThisModule)
{
    // Two other modules with the USB serial of the one switched, one in each
    // list, on ports that sort first.
    const auto twin = [&](ModsimProcess &sim, const char *mode, const char *appPort,
                          const char *bootPort) {
        // The application port also names the state folder, which keeps the two twins apart
        // although their USB serial is the same.
        ASSERT_TRUE(
            sim.start({QStringLiteral("--mode"), QLatin1String(mode), QStringLiteral("--app-port"),
                       QLatin1String(appPort), QStringLiteral("--boot-port"),
                       QLatin1String(bootPort), QStringLiteral("--serial"), QStringLiteral("TWIN"),
                       QStringLiteral("--state"), path(appPort)}))
            << sim.errorText().toStdString();
    };
    ModsimProcess stale, running;
    // This twin is in the boot list on COM102 from the start. A search for the first boot loader
    // with serial TWIN would print it at once, before the switched module has come back.
    twin(stale, "boot", "COM101", "COM102");
    twin(running, "app", "COM103", "COM104");
    // The delay of 1500 ms keeps the module away for a while after the switch. In that time the
    // ports listed before are the only candidates with its serial, which is the situation the test
    // is about.
    startModule({QStringLiteral("--serial"), QStringLiteral("TWIN"),
                 QStringLiteral("--restart-delay"), QStringLiteral("1500")});

    Result result = cli({QStringLiteral("boot"), QStringLiteral("COM201"), QStringLiteral("--wait"),
                         QStringLiteral("20")});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    // The whole output is compared, since a script takes it as the port to use next. COM102 here
    // would mean that the port listed before the switch was taken.
    EXPECT_EQ(result.out, QStringLiteral("COM202\n"));

    // The way back meets the same trap in the other list: the running twin sits on COM103 with the
    // same serial.
    result = cli({QStringLiteral("run"), QStringLiteral("COM202"), QStringLiteral("--wait"),
                  QStringLiteral("20")});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_EQ(result.out, QStringLiteral("COM201\n"));
    EXPECT_TRUE(stale.commands().isEmpty()) << stale.commands().join(u'|').toStdString();
    // The expected result is false: within half a second the running twin must not disappear. A
    // run command sent to the wrong module would have shown as a restart.
    EXPECT_FALSE(running.waitForGone(500)) << "the other running module was restarted";
}

// Fresh modules share a default USB serial on a multi-station PC: a twin on
// another USB port that comes up while --wait waits, and before this module,
// is not taken for it.
TEST_F(CliTest, WaitKnowsTheModuleByItsUsbPortBeforeItsSerial)
{
    // A USB path with the hub port left open in two places. hub.arg(1) ends in "1-2.1/1-2.1:1.0"
    // and hub.arg(3) in "1-2.3/1-2.3:1.0": two sockets of one hub that differ in nothing else.
    const QString hub = QStringLiteral("pci0000:00/0000:00:14.0/usb1/1-2/1-2.%1/1-2.%1:1.0");
    startModule({QStringLiteral("--serial"), QStringLiteral("TWIN"), QStringLiteral("--usb-port"),
                 hub.arg(1), QStringLiteral("--restart-delay"), QStringLiteral("3000")});
    // Started directly and not through cli(), which would return only after the program has ended.
    // The twin has to be plugged in while the program is still waiting.
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral(MODCFG_CLI_PATH),
                  {QStringLiteral("boot"), QStringLiteral("COM201"), QStringLiteral("--wait"),
                   QStringLiteral("20")});
    ASSERT_TRUE(process.waitForStarted(10000));
    // The order of these steps makes the trap. Once the module has left its application port, it
    // stays away for 3000 ms; the twin started now comes up in boot mode first, with the same USB
    // serial and a port name that sorts earlier.
    ASSERT_TRUE(m_sim.waitForGone());
    ModsimProcess twin;
    ASSERT_TRUE(twin.start(
        {QStringLiteral("--mode"), QStringLiteral("boot"), QStringLiteral("--app-port"),
         QStringLiteral("COM101"), QStringLiteral("--boot-port"), QStringLiteral("COM102"),
         QStringLiteral("--serial"), QStringLiteral("TWIN"), QStringLiteral("--usb-port"),
         hub.arg(3), QStringLiteral("--state"), path("twin")}))
        << twin.errorText().toStdString();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), Success)
        << QString::fromLocal8Bit(process.readAllStandardError()).toStdString();
    // COM202 is on the hub port the module left, COM102 on another. With the serial alone to go
    // by, the twin would have been printed.
    EXPECT_EQ(QString::fromLocal8Bit(process.readAllStandardOutput()), QStringLiteral("COM202\n"));
}

// ------------------------------------------------------------------ boot, read

struct ExpectedOption
{
    // Options are compared in the order of the table, so a row's place is part of what is
    // expected.
    const char *name;
    const char *type;
    // The text a reader sees. It can differ from the value: an item shows its name, as "500
    // kbit/s" for 00000002, while a number without items shows its hex digits and the unit, as
    // "00000258 s".
    const char *display;
    // The value in hex digits with the highest byte first. In the configuration the bytes of a
    // number stand the other way round: Sleep delay 00000258, which is 600, appears there as 5802.
    const char *value;
    bool locked;
    QStringList checked; // names of the checked items
    // All items of the option, checked or not; 0 for an option without items. The security key has
    // two items and none of them checked, so an empty list of checked names does not mean that
    // there are no items.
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

// Follows the path of a script: switch the running module, take the port from the output, read it
// as JSON. What is compared comes from three sources: the identity given to the simulator, the
// data files, and the table above.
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
    // Asserted and not just expected: with a broken document every comparison below would fail for
    // the same reason.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject root = document.object();
    EXPECT_EQ(root.value(QStringLiteral("port")).toString(), QStringLiteral("COM202"));
    EXPECT_TRUE(root.value(QStringLiteral("loaded")).toBool());
    // The envelope of every command.
    EXPECT_EQ(root.value(QStringLiteral("command")).toString(), QStringLiteral("read"));
    EXPECT_EQ(root.value(QStringLiteral("outcome")).toString(), QStringLiteral("Done"));
    EXPECT_EQ(root.value(QStringLiteral("status")).toInt(-1), Success);
    EXPECT_EQ(root.value(QStringLiteral("statusName")).toString(), QStringLiteral("success"));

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
    // The count catches an answer that is added to the document but not to the list above. The
    // loop alone would overlook it, since it asks only for the fields it knows.
    EXPECT_EQ(answers.size(), 11);
    for (const auto &[field, expected] : expectedAnswers)
        EXPECT_EQ(answers.value(QLatin1String(field)).toString(), expected) << field;

    const QJsonObject configuration = root.value(QStringLiteral("configuration")).toObject();
    // 36 bytes are the 72 hex digits of the configuration; the refusal of a --hex of the wrong
    // length further down names that number.
    EXPECT_EQ(configuration.value(QStringLiteral("length")).toInt(), 36);
    EXPECT_EQ(configuration.value(QStringLiteral("hex")).toString(), DataFile("sample-module.cfg"));
    // The list is compared in order, because the index checked next is a position in it: index 0
    // is "Truck standard". The last entry is one the program adds in the same list, so it has to
    // stay behind the module's own.
    EXPECT_EQ(configuration.value(QStringLiteral("predefinedList")).toVariant().toStringList(),
              (QStringList{"Truck standard", "City bus with LIN", "Trailer tracker",
                           "Unnamed configuration 00000003", "READED CONFIG"}));
    const QJsonObject predefined = configuration.value(QStringLiteral("predefined")).toObject();
    // 0 is the expected index, so the default of -1 is needed to notice a missing field.
    EXPECT_EQ(predefined.value(QStringLiteral("index")).toInt(-1), 0);
    EXPECT_EQ(predefined.value(QStringLiteral("name")).toString(),
              QStringLiteral("Truck standard"));
    EXPECT_EQ(predefined.value(QStringLiteral("id")).toString(), QStringLiteral("10010001"));
    EXPECT_EQ(predefined.value(QStringLiteral("info")).toString(),
              QStringLiteral("Heavy truck: CAN1 fixed at 500 kbit/s, security key locked"));

    const QJsonArray options = configuration.value(QStringLiteral("options")).toArray();
    // Asserted before the loop, which uses the same index for both lists. With more options in the
    // document than rows in the table it would read past the end of SampleOptions.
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
        // Collects the names of the checked items in the order of the document, so both the choice
        // and its order are compared. A bit field can have several; an option without items ends
        // up with an empty list.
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
    // The value is dereferenced below, so a missing boot announcement has to end the test here.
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
    // Each case edits the same sample configuration. Numbers are taken as hex unless they begin
    // with "dec:", which two of the cases show: dec:900 and 384 are the same number and lead to
    // the same bytes.
    QStringList arguments; // after "write COM202"
    // The full configuration expected on the wire, not just the edited part, so a byte that
    // changes by mistake is found. For Sleep delay=dec:900, which is 0x384, the bytes 8403 replace
    // 5802; for CAN2 bitrate=1000 the sixth byte goes from 01 to 03. The rest stays.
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
    {"HexPastTheRulesWithForce",
     {"--hex",
      "0100011061010319"
      "5802EC2C014B0300A1B2C3D4E5F60718545255434B2D5443552D3037",
      "--force"},
     "01000110610103195802EC2C014B0300A1B2C3D4E5F60718545255434B2D5443552D3037"},
};

// GoogleTest prints the parameter of a failed test through this overload. Without it the case
// would show up as the raw bytes of the struct, mostly pointers.
void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << c.label;
}

// Adds the parameter to the fixture, so each case runs in a fresh folder against a freshly started
// simulator. A write made by one case is therefore not the starting point of the next.
class CliWriteTest : public CliTest, public testing::WithParamInterface<WriteCase>
{
};

// Checks a write from three sides: what the program says, the exact command the module received,
// and the readback that follows.
TEST_P(CliWriteTest, SendsTheEditedConfiguration)
{
    startModule({QStringLiteral("--mode"), QStringLiteral("boot")});
    const Result result =
        cli(QStringList{QStringLiteral("write"), QStringLiteral("COM202")} + GetParam().arguments);
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("Config written and verified")))
        << result.err.toStdString();
    const std::optional<QString> line =
        m_sim.waitForLine(QStringLiteral("command SETAPPCFG"), 5000);
    ASSERT_TRUE(line);
    // The comparison covers the whole line. In the case with --hex the digits are given with
    // blanks between the groups, and the command must carry them without.
    EXPECT_EQ(*line,
              QStringLiteral("command SETAPPCFG ") + QLatin1String(GetParam().configuration));
    // The next command after the write has to be the readback. It is what the words "written and
    // verified" in the message rest on.
    EXPECT_EQ(m_sim.waitForCommand(5000), QStringLiteral("GETAPPCFG"));
}

// The label becomes the last part of the test's name, as in
// CliWriteTest.SendsTheEditedConfiguration/ListOption. Labels must therefore be unique within
// their table and consist of letters, digits and underscores. The same holds for the other tables
// of this kind below.
INSTANTIATE_TEST_SUITE_P(Edits, CliWriteTest, testing::ValuesIn(WriteCases),
                         [](const auto &info) { return std::string(info.param.label); });

struct RefusedCase
{
    const char *label;
    QStringList arguments;
    // Long enough to tell this reason from the others, so a case cannot pass because its edit was
    // refused for something else.
    const char *said; // part of standard error
};

// All rows need the module's definitions to be judged. Bare numbers are hex here as well: LED
// brightness=65 means 101 and lies above the maximum. 1000000001E has eleven hex digits, more than
// the eight of a 32-bit number; cut down to 32 bits it would become 30, so it has to be refused
// and not shortened. In SecondEditRefused the first edit is valid, and still nothing of it may be
// written.
const RefusedCase RefusedCases[] = {
    {"BelowMinimum", {"--set", "Sleep delay=dec:5"}, "is a wrong value: it must lie between"},
    {"AboveMaximum", {"--set", "LED brightness=65"}, "is a wrong value: it must lie between"},
    {"StringTooShort", {"--set", "Module name=BUS"}, "is a wrong value: the option needs"},
    {"LockedListOption",
     {"--set", "CAN1 bitrate=125"},
     "CAN1 bitrate: locked by the predefined configuration"},
    {"UnknownItem", {"--set", "CAN2 bitrate=333"}, "has no item"},
    {"HiddenOption", {"--set", "Diagnostics=CAN error log"}, "Diagnostics: not shown"},
    {"UnknownOption", {"--set", "Horn=On"}, "no option"},
    {"SecondEditRefused",
     {"--set", "CAN2 bitrate=1000", "--set", "Sleep delay=dec:5"},
     "must lie between"},
    {"HexOfWrongLength", {"--hex", "0100011002"}, "72 hex digits"},
    {"IntWiderThan32Bits", {"--set", "Sleep delay=1000000001E"}, "at most 32 bits"},
    {"HexBreaksALimit",
     {"--hex", "0100011062010319"
               "5802EC2C014B0300A1B2C3D4E5F60718545255434B2D5443552D3037"},
     "LIN mode: \"00000003\" is a wrong value"},
    {"HexChangesALockedOption",
     {"--hex", "0100011061010319"
               "5802EC2C014B0300A1B2C3D4E5F60718545255434B2D5443552D3037"},
     "CAN1 bitrate: locked by the predefined configuration"},
    {"HexMovesToAPredefinedWhoseLocksItBreaks",
     {"--hex", "0200011002010319"
               "5802EC2C014B0300A1B2C3D4E5F60718545255434B2D5443552D3037"},
     "Wake-up sources: locked by the predefined configuration City bus with LIN"},
    {"HexOfAnUnknownIdentifier",
     {"--hex", "0900011002010319"
               "5802EC2C014B0300A1B2C3D4E5F60718545255434B2D5443552D3037"},
     "belongs to none of the module's predefined configurations"},
    {"UnknownPredefined", {"--predef", "Tractor"}, "no predefined configuration"},
};

// Shows the label instead of the struct's bytes when a case fails.
void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.label;
}

// The same arrangement as for the successful writes: one module, started anew for each row.
class CliRefusedTest : public CliTest, public testing::WithParamInterface<RefusedCase>
{
};

// The refusal has to come after the readout and before any write, and both halves are checked.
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
    // The wait for GETAPPINFO before this line is needed: it is the last command of a readout, so
    // the log is known to have reached that point. Looking for the absence of SETAPPCFG earlier
    // would prove little.
    EXPECT_EQ(m_sim.waitForLine(QStringLiteral("command SETAPPCFG"), 1000), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Values, CliRefusedTest, testing::ValuesIn(RefusedCases),
                         [](const auto &info) { return std::string(info.param.label); });

// ------------------------------------------------------------------ flash

// --trace shows every exchange on standard error, escaped, one line each; the
// results on standard output stay as they are.
// -q: a run that works prints nothing, not even the module's reply; a
// command's own help is printed by help COMMAND and COMMAND --help.
TEST_F(CliTest, QuietRunSaysNothingAndHelpNamesTheCommand)
{
    startModule({QStringLiteral("--mode"), QStringLiteral("boot")});
    Result result = cli({QStringLiteral("run"), QStringLiteral("COM202"), QStringLiteral("-q")});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    // The module does reply to the run command, and the reply is normally shown. An empty string
    // is demanded, so not even a line end may be left over.
    EXPECT_EQ(result.err, QString());
    EXPECT_EQ(result.out, QString());

    // Both ways of asking must give the help of the one command. --retries belongs to flash and
    // must be there; --hex belongs to write and must not be, which tells this text from a general
    // help.
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("help"), QStringLiteral("flash")},
          QStringList{QStringLiteral("flash"), QStringLiteral("--help")}}) {
        result = cli(arguments);
        EXPECT_EQ(result.status, Success) << result.err.toStdString();
        EXPECT_TRUE(result.out.startsWith(QStringLiteral("Usage: modcfg-cli flash PORT FILE")))
            << result.out.toStdString();
        EXPECT_TRUE(result.out.contains(QStringLiteral("--retries N")));
        EXPECT_FALSE(result.out.contains(QStringLiteral("--hex")));
    }
}

TEST_F(CliTest, TraceShowsEveryExchange)
{
    // This second --vin replaces the one of the usual identity. It holds an escape character
    // followed by a terminal sequence, which a trace printed raw would send to the reader's
    // terminal.
    startModule({QStringLiteral("--mode"), QStringLiteral("boot"), QStringLiteral("--vin"),
                 QStringLiteral("WDB\x1b[2J")});
    // The run without --trace serves as the reference: its standard output is what the traced run
    // has to repeat, and its standard error shows that no trace lines appear unasked.
    const Result plain = cli({QStringLiteral("read"), QStringLiteral("COM202")});
    ASSERT_EQ(plain.status, Success) << plain.err.toStdString();
    EXPECT_FALSE(plain.err.contains(QStringLiteral("modcfg.terminal")));

    const Result traced =
        cli({QStringLiteral("read"), QStringLiteral("COM202"), QStringLiteral("--trace")});
    ASSERT_EQ(traced.status, Success) << traced.err.toStdString();
    EXPECT_EQ(traced.out, plain.out);
    const QStringList lines = traced.err.split(QLatin1Char('\n'));
    // Looks for the text within a single line. A match in the whole of the output could span two
    // lines and would not show that an exchange is kept on one.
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
    // Complements the check above: the escape is there in its written-out form, and no raw one is
    // left anywhere in the output.
    EXPECT_FALSE(traced.err.contains(QLatin1Char('\x1b')));
}

// The module goes away while it is identified or cleared for its record: the
// update stands, nothing is recorded, and the program says both.
TEST_F(CliTest, ModuleGoneWhileRecordedIsProgrammedButNotRecorded)
{
    QFile file(path("tcu.cod"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1500, '\x5A'));
    file.close();
    // The two commands belong to two steps after the transfer: GETSN asks for the identity, CLROTP
    // clears the module for its record. The module disappears at the one or the other, and the
    // outcome must be the same.
    for (const char *command : {"GETSN", "CLROTP"}) {
        SCOPED_TRACE(command);
        startModule({QStringLiteral("--mode"), QStringLiteral("boot"),
                     QStringLiteral("--vanish-on"), QLatin1String(command)});
        // Each pass has a settings file of its own, line.ini.GETSN and line.ini.CLROTP, so the
        // check for a missing record in the second pass does not depend on the first.
        const QString settings = path("line.ini") + QLatin1Char('.') + QLatin1String(command);
        const Result result =
            cli({QStringLiteral("flash"), QStringLiteral("COM202"), path("tcu.cod"),
                 QStringLiteral("--record"), QStringLiteral("--settings"), settings});
        // The status is that of the lost device although the firmware arrived. A script that looks
        // at the status alone must not take the module for a finished one.
        EXPECT_EQ(result.status, PortError) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QStringLiteral("Update completed succesfully")))
            << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QStringLiteral("The device COM202 (/dev/")))
            << result.err.toStdString();
        EXPECT_TRUE(
            result.err.contains(QStringLiteral("The module was programmed but not recorded")))
            << result.err.toStdString();
        const QSettings ini(settings, QSettings::IniFormat);
        // A missing key is expected, not a count of 0: no record was begun, so the counter was not
        // written either.
        EXPECT_FALSE(ini.contains(QStringLiteral("STAT/QTY")));
        // Has to come before the next pass, which starts the same simulator object again.
        m_sim.stop();
    }
}

TEST_F(CliTest, FlashWithRecordProgramsAndRecordsTheModule)
{
    // --image makes the simulator store what it received, so the test can compare bytes and need
    // not rely on the program's own report.
    startModule({QStringLiteral("--mode"), QStringLiteral("boot"), QStringLiteral("--image"),
                 path("received.bin")});
    // The bytes follow a pattern, 3, 10, 17 and so on, each 7 above the one before and cut to
    // eight bits. Neighbours always differ, so a byte dropped or doubled on the way shows in the
    // comparison, which it would not in a file of equal bytes.
    QByteArray firmware(1500, '\0');
    for (int i = 0; i < firmware.size(); ++i)
        firmware[i] = char((i * 7 + 3) & 0xFF);
    QFile file(path("tcu.cod"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(firmware);
    // Closing writes the buffered bytes out. The program opens the file by its name in another
    // process and would otherwise find it empty or short.
    file.close();
    const QString settings = path("line.ini");

    const Result result = cli({QStringLiteral("flash"), QStringLiteral("COM202"), path("tcu.cod"),
                               QStringLiteral("--record"), QStringLiteral("--settings"), settings,
                               QStringLiteral("--json")});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    // 1500 bytes need two blocks of 1024, and whole blocks are programmed: 2 x 1024 = 2048, not
    // the 1500 of the file.
    EXPECT_TRUE(result.err.contains(QStringLiteral("2048 bytes programmed")))
        << result.err.toStdString();
    // Not a terminal: a line at 0 %, 50 % and 100 % of the two blocks.
    const QStringList progress = ProgressLines(result.err);
    // Fixed at three because there are two blocks: nothing, one and both acknowledged. The size is
    // asserted, since first() and last() need an element.
    ASSERT_EQ(progress.size(), 3) << result.err.toStdString();
    EXPECT_TRUE(progress.first().startsWith(QStringLiteral("0 %  0/2 KiB  ")));
    EXPECT_TRUE(progress.last().startsWith(QStringLiteral("100 %  2/2 KiB  ")));

    // The document tells the transfer and the record; the messages stay on
    // standard error.
    const QJsonObject json = JsonOf(result.out);
    // One table for the plain fields, compared as JSON values so that the type counts too: a
    // number written as a string would not be equal. The three sizes fit together as fileBytes
    // 1500, blocks 2, bytesProgrammed 2048.
    const std::pair<const char *, QJsonValue> fields[] = {
        {"command", QStringLiteral("flash")},
        {"port", QStringLiteral("COM202")},
        {"file", path("tcu.cod")},
        {"fileBytes", 1500},
        {"blocks", 2},
        {"blocksAcknowledged", 2},
        {"bytesProgrammed", 2048},
        {"attempts", 1},
        {"retries", 0},
        {"retryLimit", 0},
        {"outcome", QStringLiteral("Done")},
        {"status", 0},
        {"statusName", QStringLiteral("success")},
    };
    for (const auto &[key, value] : fields)
        EXPECT_EQ(json.value(QLatin1String(key)), value) << key;
    EXPECT_TRUE(json.value(QStringLiteral("message"))
                    .toString()
                    .startsWith(QStringLiteral("Update completed succesfully\r\nReport:")));
    EXPECT_TRUE(json.value(QStringLiteral("report")).toString().contains(QStringLiteral("CRC OK")))
        << result.out.toStdString();
    const QJsonObject record = json.value(QStringLiteral("record")).toObject();
    EXPECT_EQ(record.value(QStringLiteral("outcome")).toString(), QStringLiteral("Done"));
    EXPECT_EQ(record.value(QStringLiteral("number")).toInt(), 1);
    EXPECT_EQ(record.value(QStringLiteral("settingsFile")).toString(), settings);
    // With --json the document belongs on standard output alone. A brace on standard error would
    // mean that a part of it was printed there too.
    EXPECT_FALSE(result.err.contains(QLatin1Char('{')));

    QFile received(path("received.bin"));
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    // The received image is longer than the file because whole blocks are sent, so it is cut to
    // the 1500 bytes that came from the file. What fills the rest of the second block is not
    // compared.
    EXPECT_EQ(received.readAll().left(1500), firmware);
    // The module is cleared with its own UID, the one of the identity given at the start. The full
    // line is compared, so a CLROTP with another number or with none fails.
    EXPECT_EQ(m_sim.waitForLine(QStringLiteral("command CLROTP"), 5000),
              QStringLiteral("command CLROTP 00A1B2C3D4E5F617"));

    // Opened after the program has ended, so it reads the finished file. Record number 1 is the
    // section STAT_00000001, eight digits wide, and QTY is the number of records.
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

// A settings file on a disk with room for the lock file but not for the
// rewritten file: the command says which file and why, exit status 9, the
// records stay, and the module is not touched.
TEST_F(CliTest, RecordingOnAFullDiskEndsWithStatus9AndKeepsTheRecords)
{
    TinyDisk disk(64);
    // Mounting a small file system is not possible everywhere. The test is then skipped with the
    // reason instead of being counted as passed.
    if (!disk.isMounted())
        GTEST_SKIP() << disk.reason().toStdString();
    startModule({QStringLiteral("--mode"), QStringLiteral("boot")});
    QFile firmware(path("tcu.cod"));
    ASSERT_TRUE(firmware.open(QIODevice::WriteOnly));
    firmware.write(QByteArray(1500, 'x'));
    firmware.close();
    const QString settings = disk.filePath(QStringLiteral("line.ini"));
    // Builds a settings file with 200 records. The section number has eight hex digits, the SN six
    // decimal ones, and the UID ends in n % 100 with two digits: record 200 is the section
    // STAT_000000c8 with TCU3-000200 and a UID ending in 00.
    QByteArray records = "[STAT]\nQTY=200\n";
    for (int n = 1; n <= 200; ++n)
        records += QStringLiteral("[STAT_%1]\nSN=TCU3-%2\nUID=00A1B2C3D4E5F6%3\n")
                       .arg(n, 8, 16, QLatin1Char('0'))
                       .arg(n, 6, 10, QLatin1Char('0'))
                       .arg(n % 100, 2, 10, QLatin1Char('0'))
                       .toLatin1();
    // The file has to be larger than the space left free below, or rewriting it would succeed.
    // Each record takes 52 bytes and the head 15, so the size is 200 x 52 + 15 = 10415 bytes
    // against 8192.
    ASSERT_GT(records.size(), 8 * 1024);
    {
        // The inner block closes the file before the disk is filled. The records then have their
        // place on the disk, and what fill() leaves is really all that is left.
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(records), records.size());
    }
    // The argument is the space to leave free: 8 KiB, enough for a small lock file and too little
    // for the 10415 bytes of the rewritten settings.
    ASSERT_TRUE(disk.fill(8 * 1024));

    const Result result = cli({QStringLiteral("flash"), QStringLiteral("COM202"), path("tcu.cod"),
                               QStringLiteral("--record"), QStringLiteral("--settings"), settings});
    EXPECT_EQ(result.status, 9) << result.err.toStdString();
    // The system's text for ENOSPC is built the same way here as it is expected from the program,
    // so the test does not depend on its wording. Both arguments go into one arg() call, which
    // keeps a percent sign in the path from being taken for a placeholder.
    EXPECT_TRUE(result.err.contains(QStringLiteral("Cannot write the settings file %1: %2")
                                        .arg(settings, qt_error_string(ENOSPC))))
        << result.err.toStdString();
    EXPECT_FALSE(result.err.contains(QStringLiteral("recorded as number")));
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte: the old file has to survive a failed rewrite whole, not cut off or
    // emptied.
    EXPECT_EQ(file.readAll(), records);
    // The settings file is tried out before the module is addressed. In the other order the module
    // would be programmed and cleared, and its record could not be stored.
    EXPECT_TRUE(m_sim.commands().isEmpty()) << m_sim.commands().join('|').toStdString();
}

// Links a second user planted in a line's shared folder: recording and
// read --save refuse them before the module is asked anything, exit status
// 9, and the files behind them are as they were (or still not there).
TEST_F(CliTest, LinksPlantedInASharedFolderAreNotFollowed)
{
    // Giving a link to another user needs root. Without that the link would belong to the user who
    // runs the command, and the case under test would not exist.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant a link as a second user";
    startModule({QStringLiteral("--mode"), QStringLiteral("boot")});
    QFile firmware(path("tcu.cod"));
    ASSERT_TRUE(firmware.open(QIODevice::WriteOnly));
    firmware.write(QByteArray(1500, 'x'));
    firmware.close();
    const QString shared = path("line");
    ASSERT_TRUE(QDir().mkdir(shared));
    // The mode is that of a shared folder like /tmp: everyone may write, and the sticky bit keeps
    // users from removing each other's files. It is set in a separate call because the mode given
    // when a folder is made is reduced by the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString secret = path("secret.ini");
    {
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[KEEP]\nx=1\n");
    }
    // A name that is never created. A program that followed the link when saving would create it,
    // and the last check would see the file.
    const QString missing = path("root-only.json");
    // Makes a link in the shared folder and hands it to user 65534. lchown changes the owner of
    // the link itself; chown would follow it to the target, and would fail for the target that
    // does not exist. The path of the link is returned for the command line.
    const auto plant = [&](const QString &target, const char *name) {
        const QString link = shared + u'/' + QLatin1String(name);
        EXPECT_TRUE(QFile::link(target, link));
        EXPECT_EQ(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
        return link;
    };
    const QString settings = plant(secret, "sniffer.ini");
    const QString saved = plant(missing, "tcu.json");

    // The same sentence is expected for both commands, with the number of the link's owner and the
    // folder. The path of the link is put in front of it in each check.
    const QString refusal = QStringLiteral("is a symbolic link that another user (65534) put into "
                                           "the shared folder %1; it is not followed")
                                .arg(shared);
    Result result = cli({QStringLiteral("flash"), QStringLiteral("COM202"), path("tcu.cod"),
                         QStringLiteral("--record"), QStringLiteral("--settings"), settings});
    EXPECT_EQ(result.status, 9) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(settings + u' ' + refusal)) << result.err.toStdString();
    result =
        cli({QStringLiteral("read"), QStringLiteral("COM202"), QStringLiteral("--save"), saved});
    EXPECT_EQ(result.status, 9) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(saved + u' ' + refusal)) << result.err.toStdString();
    // The readout is not printed either: the refusal comes before the module is read, so there are
    // no results to show.
    EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();

    EXPECT_TRUE(m_sim.commands().isEmpty()) << m_sim.commands().join('|').toStdString();
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // This target existed and must keep its content; the other one must still be missing. Together
    // they cover a link to an existing file and one that leads nowhere.
    EXPECT_EQ(file.readAll(), QByteArray("[KEEP]\nx=1\n"));
    EXPECT_FALSE(QFile::exists(missing));
}

// read --save on a full disk: no empty file where the configuration should
// be, a failure that says why.
TEST_F(CliTest, SaveOnAFullDiskFailsAndLeavesNoEmptyFile)
{
    TinyDisk disk(64);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.reason().toStdString();
    startModule({QStringLiteral("--mode"), QStringLiteral("boot")});
    // Nothing at all is left free, so a new file could be made but no byte written to it. That is
    // how an empty file would come about.
    ASSERT_TRUE(disk.fill(0));
    const QString saved = disk.filePath(QStringLiteral("tcu.json"));
    const Result result =
        cli({QStringLiteral("read"), QStringLiteral("COM202"), QStringLiteral("--save"), saved});
    // The failure to save has the general status 1, while a settings file that cannot be written
    // for --record has status 9.
    EXPECT_EQ(result.status, Failed) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("The configuration could not be saved in %1: %2")
                                        .arg(saved, qt_error_string(ENOSPC))))
        << result.err.toStdString();
    // Whatever the program opened for writing has to be gone again. An empty tcu.json could be
    // taken for a saved configuration later.
    EXPECT_FALSE(QFile::exists(saved));
}

// ------------------------------------------------------------------ levels of output

struct LevelCase
{
    const char *name;
    // Added at the end of an otherwise equal flash command, so the differences between the rows
    // come from the level alone.
    QStringList options;
    // Eleven lines stand for 0, 10, 20 and so on up to 100 %; quiet shows none.
    int progressLines; // not a terminal: one every tenth
    bool statusLines;  // the flows' status lines, commands named
    bool resultLine;   // the command's closing line
    bool messages;     // the flows' texts (a success says nothing with -q)
};

// The rows differ in what is added or taken away from the default. Trace does not include the
// status lines of -v: both options are needed to see both.
const LevelCase LevelCases[] = {
    {"Quiet", {"-q"}, 0, false, false, false},
    {"Default", {}, 11, false, true, true},
    {"Verbose", {"-v"}, 11, true, true, true},
    {"Trace", {"--trace"}, 11, false, true, true},
};

void PrintTo(const LevelCase &c, std::ostream *os)
{
    *os << c.name;
}

// One run of the same recorded update per level, each in its own folder, so the record is number 1
// every time.
class CliLevelTest : public CliTest, public testing::WithParamInterface<LevelCase>
{
};

// A log of a recorded update: the success text once at every level (not
// again as a status line), progress every tenth instead of per block, the
// block number never, status lines with the command named only when asked.
TEST_P(CliLevelTest, LogShowsWhatItsLevelAsks)
{
    const LevelCase &level = GetParam();
    startModule({QStringLiteral("--mode"), QStringLiteral("boot")});
    QFile file(path("tcu.cod"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is exactly 40 KiB and is still sent as 41 blocks, so the totals below are 41 KiB
    // and 41 x 1024 = 41984 bytes.
    file.write(QByteArray(40 * 1024, '\x11')); // 41 blocks
    file.close();

    const Result result = cli(QStringList{QStringLiteral("flash"), QStringLiteral("COM202"),
                                          path("tcu.cod"), QStringLiteral("--record"),
                                          QStringLiteral("--settings"), path("line.ini")} +
                              level.options);
    ASSERT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_EQ(result.out, QString());
    const QStringList lines = result.err.split(QLatin1Char('\n'));
    // Quiet is checked against the empty string, which is stricter than the counts of single lines
    // that follow.
    if (!level.messages) {
        EXPECT_EQ(result.err, QString());
    }
    // count() on a list compares whole lines. A status line that repeated the text with something
    // added would not be counted here, and a plain repetition would make it 2.
    EXPECT_EQ(lines.count(QStringLiteral("Update completed succesfully")), level.messages ? 1 : 0)
        << result.err.toStdString();
    EXPECT_EQ(lines.count(QStringLiteral("41984 bytes programmed")), level.messages ? 1 : 0)
        << result.err.toStdString();
    EXPECT_FALSE(result.err.contains(QStringLiteral("Sending block")));
    EXPECT_FALSE(result.err.contains(QStringLiteral("blocks acknowledged")));

    const QStringList progress = ProgressLines(result.err);
    EXPECT_EQ(progress.size(), level.progressLines) << result.err.toStdString();
    // Quiet has no progress lines, and first(), at(4) and last() need elements. The fifth line is
    // the first at or above 40 %: 16 of 41 blocks are 39 % and 17 are 41 %, so it begins with a 4
    // but is not exactly 40.
    if (!progress.isEmpty()) {
        EXPECT_TRUE(progress.first().startsWith(QStringLiteral("0 %  0/41 KiB  ")));
        EXPECT_TRUE(progress.at(4).startsWith(QLatin1Char('4'))); // 41 %
        EXPECT_TRUE(progress.last().startsWith(QStringLiteral("100 %  41/41 KiB  ")));
    }

    // Compares in both directions: the line must be there when the level shows status lines and
    // missing when it does not. The same goes for the three checks that follow.
    EXPECT_EQ(lines.contains(QStringLiteral("Sending command GETSN")), level.statusLines);
    EXPECT_EQ(lines.contains(QStringLiteral("Sending command CLROTP 00A1B2C3D4E5F617")),
              level.statusLines);
    EXPECT_EQ(lines.contains(QStringLiteral("Scan for connected devices")), level.statusLines);
    // Searched as part of the text, since the path of the settings file follows on the same line.
    EXPECT_EQ(result.err.contains(QStringLiteral("Module recorded as number 1 in ")),
              level.resultLine)
        << result.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Levels, CliLevelTest, testing::ValuesIn(LevelCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Standard error on a terminal: the progress is one line redrawn in place,
// with the rate and the time left and never the block number; the success
// text once, below it.
TEST_F(CliTest, OnATerminalTheProgressIsOneLineRedrawn)
{
    startModule({QStringLiteral("--mode"), QStringLiteral("boot")});
    QFile file(path("tcu.cod"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(40 * 1024, '\x44')); // 41 blocks
    file.close();

    // A pty stands in for the terminal: the program gets the slave end as standard error, and the
    // test reads the master end. O_NOCTTY keeps the pty from becoming the controlling terminal of
    // the test.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // grantpt() and unlockpt() have to come before the slave is opened; until then opening it
    // fails.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // ptsname() returns a pointer into a buffer that the next call may overwrite. The QByteArray
    // takes a copy, which the lambda below then carries into the child process.
    const QByteArray slave = ::ptsname(master);

    QProcess process;
    process.setProcessEnvironment(environment());
    // Runs in the child between fork and exec, after QProcess has set up its own channels, so dup2
    // puts the pty in the place of its pipe for standard error. Only simple system calls are
    // allowed there, which is why the path was prepared as bytes beforehand. Standard output stays
    // with QProcess.
    process.setChildProcessModifier([slave] {
        const int terminal = ::open(slave.constData(), O_RDWR | O_NOCTTY);
        if (terminal >= 0)
            ::dup2(terminal, 2);
    });
    process.start(QStringLiteral(MODCFG_CLI_PATH),
                  {QStringLiteral("flash"), QStringLiteral("COM202"), path("tcu.cod")});
    ASSERT_TRUE(process.waitForStarted(10000));
    QByteArray shown;
    // Reads what is there and returns. The master end is non-blocking, so read() gives -1 as soon
    // as nothing is waiting and ends the loop; blocking, it would hang here while the program is
    // busy.
    const auto drain = [&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, n);
    };
    // Waiting and reading take turns. A pty holds a limited amount of output; if nobody read it,
    // the program would block in a write and never finish.
    while (!process.waitForFinished(50))
        drain();
    // Takes what the program wrote between the last read and its end, which includes the closing
    // text checked below.
    drain();
    ::close(master);
    EXPECT_EQ(process.exitCode(), Success) << shown.toStdString();

    const QString err = QString::fromLocal8Bit(shown);
    // The first drawing of the line: a carriage return and the clear sequence, an empty bar of 20
    // places, and dashes for rate and time, which cannot be known before a block was sent.
    EXPECT_TRUE(err.contains(QStringLiteral("\r\033[K[--------------------]   0 %  0/41 KiB  -- "
                                            "KiB/s  -:-- left")))
        << err.toStdString();
    // The last drawing: all 20 places filled and no time left. The rate is the one part that
    // varies. The clear sequence that follows is required too; without it the success text would
    // be written over the end of the bar.
    static const QRegularExpression last(
        QStringLiteral("\r\033\\[K\\[#{20}\\] 100 %  41/41 KiB  \\d+ KiB/s  0:00 left\r\033\\[K"));
    EXPECT_TRUE(last.match(err).hasMatch()) << err.toStdString();
    EXPECT_EQ(err.count(QStringLiteral("Update completed succesfully")), 1);
    EXPECT_FALSE(err.contains(QStringLiteral("Sending block")));
    // No progress as lines of their own, as in a log.
    EXPECT_EQ(ProgressLines(QString(err).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))),
              QStringList());
}

// A failed transfer retried by --retries shows the failure each time, never
// a question nobody answers; the document counts the attempts.
TEST_F(CliTest, RetriesAskNothingAndAreCounted)
{
    // --xm-cancel-after 0 makes the receiver cancel before it accepts a block. The failure is
    // therefore the same at each attempt, and no block can be counted as acknowledged.
    startModule({QStringLiteral("--mode"), QStringLiteral("boot"),
                 QStringLiteral("--xm-cancel-after"), QStringLiteral("0")});
    QFile file(path("tcu.cod"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(5000, '\x22'));
    file.close();

    const Result result =
        cli({QStringLiteral("flash"), QStringLiteral("COM202"), path("tcu.cod"),
             QStringLiteral("--retries"), QStringLiteral("1"), QStringLiteral("--json")});
    EXPECT_EQ(result.status, TransferFailed) << result.err.toStdString();
    // Two times, for the first attempt and for the one retry. A single count would mean that the
    // retry was made without telling its result.
    EXPECT_EQ(result.err.count(QStringLiteral("Download was completed with Errors")), 2)
        << result.err.toStdString();
    EXPECT_FALSE(result.err.contains(QStringLiteral("Retry")));
    EXPECT_FALSE(result.err.contains(QStringLiteral("(Cancel)")));
    // Every attempt begins with its own BOOT command, so the number seen by the module shows that
    // the second transfer was really tried.
    EXPECT_EQ(m_sim.commands().count(QStringLiteral("BOOT")), 2);

    const QJsonObject json = JsonOf(result.out);
    EXPECT_EQ(json.value(QStringLiteral("outcome")).toString(), QStringLiteral("TransferFailed"));
    EXPECT_EQ(json.value(QStringLiteral("status")).toInt(), TransferFailed);
    EXPECT_EQ(json.value(QStringLiteral("statusName")).toString(),
              QStringLiteral("transfer failed"));
    // attempts is the number of transfers begun and retries the repetitions among them, so 2 and 1
    // belong together. retryLimit repeats what the command line allowed.
    EXPECT_EQ(json.value(QStringLiteral("attempts")).toInt(), 2);
    EXPECT_EQ(json.value(QStringLiteral("retries")).toInt(), 1);
    EXPECT_EQ(json.value(QStringLiteral("retryLimit")).toInt(), 1);
    // The block count is that of the whole file although none arrived: 5000 bytes are four full
    // blocks of 1024 and a part of a fifth.
    EXPECT_EQ(json.value(QStringLiteral("blocks")).toInt(), 5);
    EXPECT_EQ(json.value(QStringLiteral("blocksAcknowledged")).toInt(), 0);
    EXPECT_EQ(json.value(QStringLiteral("bytesProgrammed")).toInt(-1), 0);
    EXPECT_TRUE(json.value(QStringLiteral("record")).isNull());
    EXPECT_FALSE(
        json.value(QStringLiteral("message")).toString().contains(QStringLiteral("Retry")));
}

// Nothing is sent, and the boot loader, already told "BOOT", gets the
// sender's cancel: a firmware file that reads shorter than its size (a sysfs
// file says 4096 bytes and gives a few), or a boot loader whose receiver
// never asks for the first block.
struct UnsentCase
{
    const char *name;
    // Added to the boot mode of the simulator. The first case needs none, because there the file
    // is at fault and not the receiver.
    QStringList simOptions;
    const char *firmware; // nullptr: a file of 1500 bytes
    int status;
    // Turned into the expected text by the test, which puts in the path of the firmware if the
    // placeholder is there.
    const char *reason; // %1: the firmware file
};

// Names the case in the message of a failed test.
void PrintTo(const UnsentCase &c, std::ostream *os)
{
    *os << c.name;
}

// The two rows end with different statuses on purpose: a file that cannot be read whole is a
// general failure, a receiver that does not answer is a failed transfer. What the module sees is
// the same in both.
const UnsentCase UnsentCases[] = {
    {"FileReadsShort",
     {},
     "/sys/devices/system/cpu/online",
     Failed,
     "Error when reading binary file!\n%1 could not be read whole: the file ended after "},
    {"NoReceiverAnswers",
     {"--xm-never-start"},
     nullptr,
     TransferFailed,
     "No receiver answered: nothing asked for the first block"},
};

// The checks on the module's side are shared by both cases, so they stand in the test once and the
// rows hold what differs.
class CliUnsentTest : public CliTest, public testing::WithParamInterface<UnsentCase>
{
};

TEST_P(CliUnsentTest, NothingIsSentAndTheReasonIsSaid)
{
    const UnsentCase &c = GetParam();
    // Points to a file in the test's folder until the case names one of the system. That path is
    // also the one put into the expected message.
    QString firmware = path("tcu.cod");
    if (c.firmware) {
        firmware = QString::fromLatin1(c.firmware);
        QFile file(firmware);
        // The file has to claim more bytes than it gives, or the case would test nothing. Where
        // the system has no such file, or one that reads to its full size, the test is skipped.
        if (!file.open(QIODevice::ReadOnly) || file.size() <= file.readAll().size())
            GTEST_SKIP() << c.firmware << " does not read shorter than its size here";
    } else {
        QFile file(firmware);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1500, '\x33'));
    }
    startModule(QStringList{QStringLiteral("--mode"), QStringLiteral("boot")} + c.simOptions);
    const Result result = cli({QStringLiteral("flash"), QStringLiteral("COM202"), firmware});
    EXPECT_EQ(result.status, c.status) << result.err.toStdString();
    QString reason = QString::fromLatin1(c.reason);
    // arg() prints a warning when its string has no placeholder, so it is called just for the row
    // that has one.
    if (reason.contains(QLatin1String("%1")))
        reason = reason.arg(firmware);
    EXPECT_TRUE(result.err.contains(reason)) << result.err.toStdString();
    EXPECT_FALSE(result.err.contains(QStringLiteral("succesfully"))) << result.err.toStdString();
    EXPECT_TRUE(m_sim.waitForLine(QStringLiteral("xmodem failed: cancelled by the sender"), 5000));
    // The line waited for above comes at the end of the transfer, so the log is complete when it
    // is searched for blocks. Not one may have arrived.
    EXPECT_FALSE(m_sim.lines().join(u'\n').contains(QStringLiteral("xmodem block")));
}

INSTANTIATE_TEST_SUITE_P(Table, CliUnsentTest, testing::ValuesIn(UnsentCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Two stations writing one log: with --prefix every line names its port,
// the status lines, the progress and the trace included.
TEST_F(CliTest, PrefixNamesThePortOnEveryLineOfASharedLog)
{
    ModsimProcess second;
    startModule({QStringLiteral("--mode"), QStringLiteral("boot")});
    // The second station needs ports, a USB serial and a state folder of its own. With the
    // defaults it would claim the same COM201 and COM202 as the first.
    ASSERT_TRUE(second.start({QStringLiteral("--mode"), QStringLiteral("boot"),
                              QStringLiteral("--app-port"), QStringLiteral("COM211"),
                              QStringLiteral("--boot-port"), QStringLiteral("COM212"),
                              QStringLiteral("--serial"), QStringLiteral("SIM0002"),
                              QStringLiteral("--state"), path("second")}))
        << second.errorText().toStdString();
    QFile file(path("tcu.cod"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(30 * 1024, '\x33'));
    file.close();

    const QString log = path("line.log");
    // Both programs are started before either is waited for, so that their lines mix in the log.
    // They are held by pointer because a QProcess can be neither copied nor moved.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const char *port : {"COM202", "COM212"}) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        // Both processes write to the one file. Append makes each write go to the end of the file
        // as it is then; otherwise each would keep a position of its own and overwrite the other's
        // lines.
        process->setStandardErrorFile(log, QIODevice::Append);
        process->start(QStringLiteral(MODCFG_CLI_PATH),
                       {QStringLiteral("flash"), QLatin1String(port), path("tcu.cod"),
                        QStringLiteral("--prefix"), QStringLiteral("-v"),
                        QStringLiteral("--trace")});
        processes.push_back(std::move(process));
    }
    for (const auto &process : processes) {
        ASSERT_TRUE(process->waitForFinished(90000));
        EXPECT_EQ(process->exitCode(), Success);
        EXPECT_EQ(process->readAllStandardOutput(), QByteArray());
    }

    QFile written(log);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromLocal8Bit(written.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    QMap<QString, QStringList> byPort;
    for (const QString &line : lines) {
        // Takes everything up to the first ": " as the port. A line without a port in front, or
        // one torn by the other program's output, gives something else and is stopped by the
        // assertion.
        const QString port = line.section(QStringLiteral(": "), 0, 0);
        ASSERT_TRUE(port == QLatin1String("COM202") || port == QLatin1String("COM212"))
            << line.toStdString();
        // Cuts off the name and the two characters after it, eight in all for "COM202: ". The rest
        // is what the program would print without --prefix, so the checks below look the same as
        // for a single station.
        byPort[port] << line.mid(port.size() + 2);
    }
    for (const QString &port : {QStringLiteral("COM202"), QStringLiteral("COM212")}) {
        SCOPED_TRACE(port.toStdString());
        const QStringList &own = byPort.value(port);
        EXPECT_EQ(own.count(QStringLiteral("Update completed succesfully")), 1);
        // Eleven lines for each port separately, so no progress line was lost or credited to the
        // other station.
        EXPECT_EQ(ProgressLines(own.join(QLatin1Char('\n'))).size(), 11);
        EXPECT_TRUE(own.contains(QStringLiteral("Scan for connected devices")));
        EXPECT_TRUE(std::any_of(own.begin(), own.end(), [&](const QString &line) {
            return line.contains(QStringLiteral(" modcfg.device: ") + port);
        }));
    }
}

// Eight stations at once, one settings file, twenty rounds: every module
// cleared has exactly one complete record of its own, QTY counts them, and
// every station tells its own record number.
TEST_F(CliTest, EightStationsRecordIntoOneSettingsFile)
{
    // With 8 stations and 20 rounds, 160 records are expected in the end. The numbers are used in
    // all checks below, so they can be changed here alone.
    constexpr int Stations = 8;
    constexpr int Rounds = 20;
    // What is expected in a record, together with the simulator that has this identity. The
    // pointer keeps the simulator in place while the struct is moved into the vector.
    struct Station
    {
        QString port;
        QString sn;
        QString uid;
        std::unique_ptr<ModsimProcess> module;
    };
    std::vector<Station> stations;
    for (int s = 0; s < Stations; ++s) {
        Station station;
        // The boot ports are the even numbers from COM402 to COM416, and each application port is
        // the odd number below. No two stations share a port.
        station.port = QStringLiteral("COM%1").arg(402 + 2 * s);
        station.sn = QStringLiteral("LINE-%1").arg(s + 1, 4, 10, QLatin1Char('0'));
        // The station's number fills the last four of the 16 hex digits, so station 0 has
        // 00C0FFEE00000001. Together with the SN it tells whose record a section is.
        station.uid =
            QStringLiteral("00C0FFEE0000%1").arg(s + 1, 4, 16, QLatin1Char('0')).toUpper();
        station.module = std::make_unique<ModsimProcess>();
        ASSERT_TRUE(station.module->start(
            {QStringLiteral("--mode"), QStringLiteral("boot"), QStringLiteral("--app-port"),
             QStringLiteral("COM%1").arg(401 + 2 * s), QStringLiteral("--boot-port"), station.port,
             QStringLiteral("--serial"), QStringLiteral("LINE%1").arg(s + 1),
             QStringLiteral("--sn"), station.sn, QStringLiteral("--uid"), station.uid,
             QStringLiteral("--state"), path("line") + QString::number(s)}))
            << station.module->errorText().toStdString();
        stations.push_back(std::move(station));
    }
    // One block: the rounds are about the records, not the transfer.
    QFile file(path("small.cod"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(600, '\x3C'));
    file.close();
    const QString settings = path("line.ini");

    // Filled from what the programs announce, and compared at the end with what the file holds.
    // This links the two: a number announced to the wrong station would show as a wrong SN in its
    // section.
    QMap<int, int> owners; // record number -> station
    for (int round = 0; round < Rounds; ++round) {
        // All eight programs of a round are started first and waited for afterwards. The waiting
        // inside the first loop would make them run one after the other, and they would never
        // compete for the settings file.
        std::vector<std::unique_ptr<QProcess>> processes;
        for (const Station &station : stations) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(environment());
            process->start(QStringLiteral(MODCFG_CLI_PATH),
                           {QStringLiteral("flash"), station.port, path("small.cod"),
                            QStringLiteral("--record"), QStringLiteral("--settings"), settings,
                            QStringLiteral("--quiet"), QStringLiteral("--json")});
            processes.push_back(std::move(process));
        }
        // The index is the station's, because the processes were started in the order of the
        // stations. The announced number can thus be credited to the right one.
        for (int s = 0; s < Stations; ++s) {
            QProcess &process = *processes[s];
            SCOPED_TRACE(QStringLiteral("round %1, station %2").arg(round).arg(s).toStdString());
            ASSERT_TRUE(process.waitForFinished(120000));
            const QString err = QString::fromLocal8Bit(process.readAllStandardError());
            EXPECT_EQ(process.exitCode(), Success) << err.toStdString();
            const QJsonObject record = JsonOf(QString::fromUtf8(process.readAllStandardOutput()))
                                           .value(QStringLiteral("record"))
                                           .toObject();
            // If no record was made, the field is missing and the comparison with the path fails.
            // It is asserted because the number read next would have no meaning.
            ASSERT_EQ(record.value(QStringLiteral("settingsFile")).toString(), settings)
                << err.toStdString();
            const int number = record.value(QStringLiteral("number")).toInt();
            ASSERT_GT(number, 0) << err.toStdString();
            // Checked before the insertion, which would replace the earlier owner without a word.
            // Numbers have to be unique over all rounds, not just within one.
            EXPECT_FALSE(owners.contains(number)) << "record " << number << " announced twice";
            owners.insert(number, s);
        }
        for (const Station &station : stations)
            (void)station.module->lines(); // the simulators' output must not fill its pipe
    }

    QSettings ini(settings, QSettings::IniFormat);
    // The counter and the number of sections are compared with the same total separately: a
    // counter raised without a section, or a section without the counter, fails in one of them.
    EXPECT_EQ(ini.value(QStringLiteral("STAT/QTY")).toInt(), Stations * Rounds);
    int records = 0;
    for (const QString &group : ini.childGroups())
        records += group.startsWith(QStringLiteral("STAT_")) ? 1 : 0;
    EXPECT_EQ(records, Stations * Rounds);
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        const Station &station = stations[it.value()];
        // The section name is the record number in eight hex digits, in capitals: number 10 is
        // STAT_0000000A and number 160 is STAT_000000A0. arg() writes small letters, hence
        // toUpper().
        const QString section =
            QStringLiteral("STAT_%1/").arg(it.key(), 8, 16, QLatin1Char('0')).toUpper();
        SCOPED_TRACE(section.toStdString());
        EXPECT_EQ(ini.value(section + QStringLiteral("SN")).toString(), station.sn);
        EXPECT_EQ(ini.value(section + QStringLiteral("UID")).toString(), station.uid);
        // No version, name or date was given to these simulators, so the values are the
        // simulator's own defaults. They are checked because a record with some of its fields
        // missing would not be complete.
        EXPECT_EQ(ini.value(section + QStringLiteral("Ver")).toString(), QStringLiteral("1.0"));
        EXPECT_EQ(ini.value(section + QStringLiteral("Name")).toString(),
                  QStringLiteral("Simulated module"));
        EXPECT_EQ(ini.value(section + QStringLiteral("Date")).toString(),
                  QStringLiteral("2024-03-15"));
    }
    // Every module cleared once a round, and recorded once for each.
    for (int s = 0; s < Stations; ++s) {
        // The module's own log is the third witness: it was cleared exactly once in each round,
        // with its own UID. Together with the count of its numbers in owners this rules out a
        // module that was cleared twice or recorded twice.
        const QStringList commands = stations[s].module->commands();
        EXPECT_EQ(commands.count(QStringLiteral("CLROTP ") + stations[s].uid), Rounds)
            << "station " << s;
        EXPECT_EQ(std::count(owners.cbegin(), owners.cend(), s), Rounds) << "station " << s;
    }
}

// ------------------------------------------------------------------ failure classes

struct FailureCase
{
    const char *label;
    QStringList module; // modsim options; empty: no module at all
    // The full command line after the program's name, so a row can also leave out the port or the
    // command's arguments altogether.
    QStringList arguments;
    int status;
    // Must appear exactly once in the output, so it has to be a part that no other message of the
    // run repeats.
    const char *said; // part of standard error
};

// Rows without a module show the order of the checks: usage errors and missing files are reported
// although no port exists. In NotVerified the byte count starts at 0: byte 30 of the configuration
// is 54, and the simulator stores it with all bits turned over, as AB.
const FailureCase FailureCases[] = {
    {"UnknownCommand", {}, {"frobnicate"}, Usage, "Unknown command"},
    {"UnknownOptionSuggestsTheNearest",
     {},
     {"list", "--jsno"},
     Usage,
     "Unknown option '--jsno': did you mean --json?"},
    {"SerialWithoutOne", {}, {"read", "serial:"}, Usage, "serial: takes the module's USB serial"},
    // Neither the file nor the port is there: the file is named first.
    {"MissingFileBeforeMissingPort",
     {},
     {"flash", "COM202", "/nonexistent/tcu.cod"},
     Failed,
     "Binary file does not exist!"},
    {"DeviceAsFirmwareFileBeforeMissingPort",
     {},
     {"flash", "COM202", "/dev/null"},
     Failed,
     "Error when reading binary file!\n/dev/null is not a regular file"},
    // -q keeps a failure's messages.
    {"QuietFailureSaysWhy",
     {"--mode", "boot", "--xm-cancel-after", "0"},
     {"flash", "COM202", MODCFG_DATA_DIR "/sample-module.xml", "-q"},
     TransferFailed,
     "Download was completed with Errors"},
    {"MissingPort", {}, {"read"}, Usage, "read takes PORT"},
    {"WriteWithoutEdit", {}, {"write", "COM202"}, Usage, "write needs"},
    {"OptionOfAnotherCommand", {}, {"read", "COM202", "--record"}, Usage, "does not belong"},
    {"NoModuleToList", {}, {"list"}, NoPort, "No module found"},
    {"NoSuchPort", {}, {"read", "COM202"}, NoPort, "There is no port COM202"},
    {"SloppyPortName", {}, {"read", "COM0202"}, Usage, "\"COM0202\" is no port"},
    {"RunningModuleRead",
     {"--mode", "app"},
     {"read", "COM201"},
     NoPort,
     "Cant find device in boot mode"},
    {"RunningModuleFlash",
     {"--mode", "app"},
     {"flash", "COM201", MODCFG_DATA_DIR "/sample-module.xml"},
     NoPort,
     "Cant find device in boot mode"},
    // Nothing tells its new port from another module's: nothing is sent.
    {"WaitWithoutUsbSerial",
     {"--mode", "app", "--no-usb-serial"},
     {"boot", "COM201", "--wait", "5"},
     NoPort,
     "COM201 has no USB serial and its USB port is not known"},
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
    {"ModuleVanishesMidTransfer",
     {"--mode", "boot", "--xm-vanish-after", "2"},
     {"flash", "COM202", MODCFG_DATA_DIR "/sample-module.xml"},
     PortError,
     "Report:\nThe device COM202 (/dev/"},
    // Gone with the configuration received: it may have stored it.
    {"ModuleVanishesWithTheConfiguration",
     {"--mode", "boot", "--vanish-on", "SETAPPCFG"},
     {"write", "COM202", "--set", "CAN2 bitrate=1000"},
     PortError,
     "it may hold the new configuration. Read the module again."},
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
    {"FromAFileThatIsNotThere",
     {"--mode", "boot"},
     {"write", "COM202", "--from", "/nonexistent/tcu.json"},
     ValueRefused,
     "cannot be read"},
    {"FromWithHex",
     {},
     {"write", "COM202", "--from", "a.json", "--hex", "00"},
     Usage,
     "--from excludes"},
    {"SaveOnWrite",
     {},
     {"write", "COM202", "--hex", "00", "--save", "a.json"},
     Usage,
     "does not belong"},
    {"NotVerified",
     {"--mode", "boot", "--store-wrong-byte", "30"},
     {"write", "COM202", "--set", "CAN2 bitrate=1000"},
     NotVerified,
     "byte 30: sent 54, read back AB"},
};

// Shows the label of the failed row in place of the struct's contents.
void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.label;
}

// Each row is a test of its own, so one failing row does not hide those after it.
class CliFailureTest : public CliTest, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(CliFailureTest, ExitsWithItsStatus)
{
    const FailureCase &failure = GetParam();
    // With an empty list no simulator is started at all, which is not the same as one with default
    // options. A row that wants the defaults has to say so, as with --mode app.
    if (!failure.module.isEmpty())
        startModule(failure.module);
    const Result result = cli(failure.arguments);
    EXPECT_EQ(result.status, failure.status) << result.err.toStdString();
    // Counting instead of searching catches a reason that is printed by two layers of the program,
    // once in each.
    EXPECT_EQ(result.err.count(QLatin1String(failure.said)), 1) << result.err.toStdString();
    // No reason is said twice over.
    const QStringList lines = result.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Compares each line with the one before it, starting at the second, so output of one line or
    // none passes. Equal lines further apart are allowed here.
    for (qsizetype k = 1; k < lines.size(); ++k)
        EXPECT_NE(lines[k], lines[k - 1]) << result.err.toStdString();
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
    // Fetched while the simulator is alive, because the path is needed for the expected message
    // after it was killed.
    const QString device = m_sim.firstReady().device;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), ModsimProcess::runtimeDir());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
    process.setProcessEnvironment(env);
    // -v: the status lines are shown too.
    process.start(QStringLiteral(MODCFG_CLI_PATH),
                  {QStringLiteral("read"), QStringLiteral("COM202"), QStringLiteral("-v")});
    ASSERT_TRUE(process.waitForStarted(10000));
    // GETNAME comes after GETSN and long before GETAPPINFO. At this moment the SN has been
    // answered and the last answer is still far away, so the output must hold the one and report
    // the other as not received.
    ASSERT_TRUE(m_sim.waitForLine(QStringLiteral("command GETNAME")));
    // SIGKILL cannot be caught, so the simulator has no chance to say goodbye or to tidy up: the
    // device simply vanishes, as when a cable is pulled.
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
    // The last line is what a reader of a log sees first, so it must be the cause and not a
    // consequence of it.
    EXPECT_EQ(lines.last(), gone) << err.toStdString();
    // The document never came: it is not refused as a broken one.
    for (const char *refusal : {"Premature end of document", "Module do not support info file"})
        EXPECT_FALSE(err.contains(QLatin1String(refusal))) << err.toStdString();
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
    // The length is given because the text holds a NUL, at which a plain string would end. The
    // literal is broken after \x9b because a hex escape takes every hex digit that follows: the 1
    // of "1m" would otherwise become part of the escape.
    const QByteArray vin = QByteArray("WDB\0X", 5) + "\x1b]0;owned\x07\x1b[2J\x9b"
                                                     "1m\x7f";
    // 16 is the number of bytes with the NUL included: eight up to the line feed, the tab and
    // "line" make 13, then the NUL, a blank and the 2.
    const QByteArray info = QByteArray("line 1\r\n\tline\0 2", 16);
    // Answers each command itself instead of using the simulator, which makes it possible to send
    // NUL bytes. All commands not listed get the answer "A", so the readout runs to its end.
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
    // The readout itself works; the status comes from the answer to GETINFOFILE, which is no
    // document. The report is printed all the same and is what the test looks at.
    EXPECT_EQ(text.status, Failed) << text.err.toStdString();
    // Each control character is written as \x and two digits. The line after the VIN is included
    // to show that the NUL did not cut off the rest of the report.
    EXPECT_TRUE(text.out.contains(
        QStringLiteral("\nVIN: WDB\\x00X\\x1b]0;owned\\x07\\x1b[2J\\x9b1m\\x7f\nAppName: A\n")))
        << text.out.toStdString();
    // The line break inside the answer is kept and the second line is indented by two blanks. The
    // tab and the NUL are written out.
    EXPECT_TRUE(text.out.contains(QStringLiteral("\nAppInfo: line 1\n  \\tline\\x00 2\n")))
        << text.out.toStdString();
    // The refused document is reported as the module sent it.
    EXPECT_TRUE(text.out.contains(QStringLiteral("\nInfoFile: 11 characters\n")))
        << text.out.toStdString();
    // Goes through the whole report, not just the two answers: line ends are allowed, other
    // characters below the blank and 0x7f are not. The byte 0x9b lies above the blank and is
    // covered by the comparison of the VIN.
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
    // fromLatin1 turns each byte into the character with the same number, so the NUL and 0x9b are
    // compared as they were sent. In JSON they are escaped by the format and come back unchanged
    // when it is parsed.
    EXPECT_EQ(answers.value(QStringLiteral("VIN")).toString(), QString::fromLatin1(vin));
}

// Results that do not reach standard output fail the command.
TEST_F(CliTest, ResultsThatCannotBeWrittenFailTheCommand)
{
    startModule({QStringLiteral("--mode"), QStringLiteral("boot")});
    // Two commands with different work behind them, one that talks to the module and one that does
    // not, have to end in the same way.
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("read"), QStringLiteral("COM202")},
          QStringList{QStringLiteral("list")}}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), ModsimProcess::runtimeDir());
        process.setProcessEnvironment(env);
        // Every write to /dev/full fails with "no space left". It can be opened without trouble,
        // so the failure comes when the results are written, after the work is done.
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(QStringLiteral(MODCFG_CLI_PATH), arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        // The command did its work, but a script would go on with an empty or partial file. The
        // status has to say that the results did not arrive.
        EXPECT_EQ(process.exitCode(), Failed) << arguments.join(' ').toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("The results could not be written: ")))
            << err.toStdString();
    }
}

// Started with its standard output closed (">&-" in a script): the results
// go nowhere, so the command fails, and the module receives nothing but the
// commands.
TEST_F(CliTest, ClosedStandardOutputFailsTheCommand)
{
    startModule({QStringLiteral("--mode"), QStringLiteral("boot")});
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), ModsimProcess::runtimeDir());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
    process.setProcessEnvironment(env);
    // The shell closes standard output with >&- and then replaces itself with the program through
    // exec, so the exit status is the program's. $0 is the first argument after the script text,
    // which passes the path without quoting it into the script.
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("exec \"$0\" read COM202 >&-"),
                   QStringLiteral(MODCFG_CLI_PATH)});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), Failed) << err.toStdString();
    // Said as it is, not as the stand-in's "No space left on device".
    EXPECT_TRUE(
        err.contains(QStringLiteral("The results could not be written: standard output is closed")))
        << err.toStdString();
    // With standard output closed its number 1 is free, and the system gives the lowest free
    // number to the next file opened. If the serial port got it, the report would be sent to the
    // module. The exact list of the eleven commands of a readout shows that nothing else arrived.
    EXPECT_EQ(m_sim.commands(),
              (QStringList{"GETSN", "GETVER", "GETNAME", "GETPDATE", "GETVIN", "GETAPPNAME",
                           "GETAPPVER", "GETHWVER", "GETAPPCFG", "GETINFOFILE", "GETAPPINFO"}));
}

// SIGTERM in the middle of a transfer: the sender cancels, the boot loader
// goes back to its commands, the program ends with its own status.
TEST_F(CliTest, SigtermStopsATransferCleanly)
{
    startModule({QStringLiteral("--mode"), QStringLiteral("boot")});
    QFile file(path("big.cod"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 400 KiB make the transfer long enough to be still running when the signal is sent after the
    // third block.
    file.write(QByteArray(400 * 1024, '\x5A'));
    file.close();

    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral(MODCFG_CLI_PATH),
                  {QStringLiteral("flash"), QStringLiteral("COM202"), path("big.cod")});
    ASSERT_TRUE(process.waitForStarted(10000));
    // Once blocks flow: a stop before the first block is not a transfer yet.
    ASSERT_TRUE(m_sim.waitForLine(QStringLiteral("xmodem block 3 ack")));
    // terminate() sends SIGTERM. The wait for the third acknowledged block just before it makes
    // sure that the signal falls into the transfer.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    // A normal exit is asked for as well as the status: the program has to catch the signal and
    // finish by itself. Ended by the signal it would count as crashed, and the receiver would have
    // been left without a cancel.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), Interrupted);
    EXPECT_TRUE(m_sim.waitForLine(QStringLiteral("xmodem failed")));

    // The boot loader answers again.
    const Result result = cli({QStringLiteral("read"), QStringLiteral("COM202")});
    // A boot loader still waiting for blocks would not answer the commands of a readout, so
    // success here shows that the cancel got through.
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
}

// A signal while the module answers SETAPPCFG: the write stops, and what the
// module was sent is not passed over in silence, whether the answer comes
// within the second of grace (the write stops at its next step) or not (the
// program ends at the grace's end).
TEST_F(CliTest, SigtermAfterSetappcfgSaysWhatTheModuleMayHold)
{
    struct Case
    {
        // Compared with the second of grace: 400 ms lies within it, so the answer still arrives;
        // 2000 ms lies beyond it, so the program ends without knowing.
        const char *spread; // the echo and the answer come in two pieces over this
        // Both passes use the same state folder, so the second finds what the first wrote. With an
        // equal value there would be no change and no SETAPPCFG to interrupt.
        const char *set;    // another value each time: the module keeps what it took
        const char *said;
    };
    const Case cases[] = {
        {"400", "Sleep delay=dec:900",
         "Interrupted after the module confirmed the new configuration: it holds it now."},
        {"2000", "Sleep delay=dec:1200",
         "The configuration was sent: the module may hold the new configuration. Read "
         "the module again."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spread);
        startModule({QStringLiteral("--mode"), QStringLiteral("boot"), QStringLiteral("--pieces"),
                     QStringLiteral("2"), QStringLiteral("--spread"), QLatin1String(c.spread)});
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(MODCFG_CLI_PATH),
                      {QStringLiteral("write"), QStringLiteral("COM202"), QStringLiteral("--set"),
                       QLatin1String(c.set)});
        ASSERT_TRUE(process.waitForStarted(10000));
        // Reached when the module has received the whole command and begins to answer. A signal
        // sent earlier could stop the program before the write, and neither message would be
        // right.
        ASSERT_TRUE(m_sim.waitForLine(QStringLiteral("command SETAPPCFG"), 90000));
        process.terminate();
        ASSERT_TRUE(process.waitForFinished(30000));
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), Interrupted) << err.toStdString();
        EXPECT_TRUE(err.contains(QLatin1String(c.said))) << err.toStdString();
        // Stopped before the read-back.
        ASSERT_FALSE(m_sim.commands().isEmpty());
        // The readback would be a GETAPPCFG after the write, so SETAPPCFG has to be the last
        // command in both passes.
        EXPECT_TRUE(m_sim.commands().last().startsWith(QStringLiteral("SETAPPCFG ")))
            << m_sim.commands().join(u' ').toStdString();
        // The next pass starts the same object again with another spread.
        m_sim.stop();
    }
}

// One SIGTERM ends any command within a second or so, also one that waits
// in a system call: here the opening of a FIFO given as the settings file,
// which waits for a writer for ever.
TEST_F(CliTest, OneSigtermEndsACommandThatDoesNotComeToItsNextStep)
{
    startModule({QStringLiteral("--mode"), QStringLiteral("boot")});
    const QString settings = path("sniffer.ini");
    // Opening a FIFO for reading waits until someone opens it for writing, which nobody does here.
    // The program then sits in a system call and cannot look at a flag that a signal handler has
    // set.
    ASSERT_EQ(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
    QFile firmware(path("fw.bin"));
    ASSERT_TRUE(firmware.open(QIODevice::WriteOnly));
    firmware.write(QByteArray(3000, '\x5A'));
    firmware.close();
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral(MODCFG_CLI_PATH),
                  {QStringLiteral("flash"), QStringLiteral("COM202"), path("fw.bin"),
                   QStringLiteral("--record"), QStringLiteral("--settings"), settings});
    ASSERT_TRUE(process.waitForStarted(10000));
    // A program that ends within two seconds did not get stuck on the FIFO, so there is nothing to
    // interrupt. Two seconds are also the time it needs to reach the call at all.
    if (process.waitForFinished(2000))
        GTEST_SKIP() << "the settings file was refused before the signal: exit status "
                     << process.exitCode();
    process.terminate();
    // Generous for a loaded machine; without the grace it never ends.
    const bool ended = process.waitForFinished(10000);
    // The process is ended by force before the assertion leaves the test, so that it does not
    // outlive the test or hold up the destruction of the QProcess.
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    ASSERT_TRUE(ended) << "still running after one SIGTERM";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), Interrupted);
    // The settings file is opened before the module is addressed, so the interruption leaves the
    // module as it was.
    EXPECT_TRUE(m_sim.commands().isEmpty()) << m_sim.commands().join(u' ').toStdString();

    // A FIFO as the configuration file to write: refused, nobody waits for
    // a writer.
    const QString fifo = path("config.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The limit of 30 seconds replaces the default: if the program did wait for a writer, cli()
    // would end it and report status -1, and the test would fail instead of hanging.
    const Result result = cli({QStringLiteral("write"), QStringLiteral("COM202"),
                               QStringLiteral("--from"), fifo, QStringLiteral("--dry-run")},
                              30000);
    EXPECT_EQ(result.status, ValueRefused) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("it is not a regular file")))
        << result.err.toStdString();
}

// ------------------------------------------------------------------ configurations as files

// The service script of the README: read --save, an edit of the file,
// write --from --dry-run, write --from, on another module of the same kind.
// A USB line hands a long echo over in packets, each read returning with the
// first: a write the module took is reported as written, not "No answer".
TEST_F(CliTest, EchoInPiecesIsAWrite)
{
    // Each answer comes in three pieces spread over 20 ms, so a read that returns with the first
    // piece holds just a part of the echo. The program has to go on reading until the answer is
    // complete.
    startModule({QStringLiteral("--mode"), QStringLiteral("boot"), QStringLiteral("--pieces"),
                 QStringLiteral("3"), QStringLiteral("--spread"), QStringLiteral("20")});
    const Result result = cli({QStringLiteral("write"), QStringLiteral("COM202"),
                               QStringLiteral("--set"), QStringLiteral("CAN2 bitrate=1000")});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("Config written and verified")))
        << result.err.toStdString();
}

// Another module put on the port between the readout and the write: its
// serial number is not the one read. Nothing is written (status 11), unless
// --force says to write it all the same.
TEST_F(CliTest, AnotherModuleOnThePortIsWrittenOnlyWithForce)
{
    struct Row
    {
        const char *label;
        QStringList extra;
        int status;
        const char *said;
        // Whether a SETAPPCFG may appear among the commands. It is compared both ways: missing in
        // the refused case, present in the forced one.
        bool written;
    };
    // The two rows are the same command against the same module and differ in --force alone, which
    // turns the refusal into a verified write.
    const Row rows[] = {
        {"Refused",
         {},
         WrongModule,
         "This is not the module that was read: its serial number is TCU3-000200, the "
         "configuration was read from TCU3-000117.\nNothing was written.",
         false},
        {"Forced", {"--force"}, Success, "Config written and verified", true},
    };
    const QByteArray document = DataFile("sample-module.xml").toLatin1();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // The module's thread alone touches these while it runs.
        int serials = 0;
        // Declared before the module, as is the counter above, so both outlive it: the lambda
        // holds references to them and runs in the module's thread. A fresh copy for each row
        // starts every pass from the sample configuration.
        QByteArray stored = DataFile("sample-module.cfg").toLatin1();
        // The first GETSN gets one serial number and each later one another, which looks to the
        // program like a module exchanged after the readout. The program therefore has to ask for
        // the number again before it writes.
        PtyModule module([&](const QByteArray &command) -> PtyModule::Reply {
            if (command == "GETSN")
                return {PtyModule::answer(command, ++serials == 1 ? "TCU3-000117" : "TCU3-000200"),
                        {}};
            if (command == "GETINFOFILE")
                return {PtyModule::answer(command, document), {}};
            if (command == "GETAPPCFG")
                return {PtyModule::answer(command, stored), {}};
            // Keeps what was written, cut after the ten characters of "SETAPPCFG ", so the later
            // GETAPPCFG returns it. Without this the forced write would fail its verification.
            if (command.startsWith("SETAPPCFG ")) {
                stored = command.mid(10);
                return {PtyModule::answer(command, "OK"), {}};
            }
            return {PtyModule::answer(command, "A"), {}};
        });
        ASSERT_TRUE(module.isValid());
        const Result result =
            cli(QStringList{QStringLiteral("write"), module.devicePath(), QStringLiteral("--set"),
                            QStringLiteral("CAN2 bitrate=1000")} +
                row.extra);
        EXPECT_EQ(result.status, row.status) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QLatin1String(row.said))) << result.err.toStdString();
        // Fetched after the program has ended, so the list is that of the whole run.
        const QList<QByteArray> commands = module.commands();
        EXPECT_EQ(std::any_of(commands.begin(), commands.end(),
                              [](const QByteArray &c) { return c.startsWith("SETAPPCFG "); }),
                  row.written);
    }
}

TEST_F(CliTest, SavedConfigurationIsWrittenToAnotherModuleOfTheSameKind)
{
    const QString sample = DataFile("sample-module.cfg");
    startModule({QStringLiteral("--mode"), QStringLiteral("boot")});
    Result result = cli({QStringLiteral("read"), QStringLiteral("COM202"), QStringLiteral("--save"),
                         path("tcu.json")});
    ASSERT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith(QStringLiteral("Port: COM202\n")))
        << result.out.toStdString();
    QFile file(path("tcu.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    // The same QFile is opened again below for writing, which needs it closed first.
    file.close();
    QJsonObject configuration = saved.value(QStringLiteral("configuration")).toObject();
    EXPECT_EQ(configuration.value(QStringLiteral("hex")).toString(), sample);
    EXPECT_EQ(
        saved.value(QStringLiteral("module")).toObject().value(QStringLiteral("serialNumber")),
        QStringLiteral("TCU3-000117"));
    EXPECT_EQ(saved.value(QStringLiteral("options")).toArray().size(), 14);
    // The second module uses the same default ports. It can be COM202 only after this one has
    // gone.
    m_sim.stop();

    // The script's edit: CAN2 at 1000 kbit/s, its named value (the display
    // left as it was).
    const QString edited =
        QStringLiteral("01000110020303195802EC2C014B0300A1B2C3D4E5F60718545255434B2D5443552D3037");
    QJsonArray options = saved.value(QStringLiteral("options")).toArray();
    // The edit below goes by position, so the name at that position is checked first. A changed
    // order in the file would otherwise edit another option.
    ASSERT_EQ(options.at(3).toObject().value(QStringLiteral("name")),
              QStringLiteral("CAN2 bitrate"));
    QJsonObject can2 = options.at(3).toObject();
    // Only the named value is changed. The hex and the display text in the file keep the old
    // setting, so the file contradicts itself, and the program must take the named value and say
    // so.
    can2.insert(QStringLiteral("value"), QStringLiteral("00000003"));
    // JSON objects and arrays are copied by value: the changed option has to be put back into the
    // array, and the array into the document, or the file would be written without the edit.
    options[3] = can2;
    saved.insert(QStringLiteral("options"), options);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(saved).toJson());
    file.close();

    QTemporaryDir otherState;
    ModsimProcess other;
    // Its SN differs from the one in the file. A saved configuration may go to another module of
    // the kind, unlike a write whose module changes between readout and write.
    ASSERT_TRUE(
        other.start({QStringLiteral("--mode"), QStringLiteral("boot"), QStringLiteral("--state"),
                     otherState.path(), QStringLiteral("--sn"), QStringLiteral("TCU3-000200"),
                     QStringLiteral("--serial"), QStringLiteral("SIM0200")}))
        << other.errorText().toStdString();
    result = cli({QStringLiteral("write"), QStringLiteral("COM202"), QStringLiteral("--from"),
                  path("tcu.json"), QStringLiteral("--dry-run")});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    // The whole output of a dry run: one line for each change and the command that would be sent.
    // The change is counted from what this module holds now.
    EXPECT_EQ(result.out, QStringLiteral("CAN2 bitrate: 250 kbit/s -> 1000 kbit/s\nSETAPPCFG ") +
                              edited + QLatin1Char('\n'));
    EXPECT_TRUE(result.err.contains(
        QStringLiteral("CAN2 bitrate: 250 kbit/s in the hex, 1000 kbit/s as the value")))
        << result.err.toStdString();
    EXPECT_TRUE(other.waitForLine(QStringLiteral("command GETAPPINFO"), 5000));
    // After the readout has been seen in the log, a second without SETAPPCFG shows that the dry
    // run sent nothing.
    EXPECT_EQ(other.waitForLine(QStringLiteral("command SETAPPCFG"), 1000), std::nullopt);

    result = cli({QStringLiteral("write"), QStringLiteral("COM202"), QStringLiteral("--from"),
                  path("tcu.json")});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("CAN2 bitrate: 250 kbit/s -> 1000 kbit/s")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("Config written and verified")))
        << result.err.toStdString();
    // The real write must send exactly the line that the dry run announced, and the next command
    // must be its readback.
    EXPECT_EQ(other.waitForLine(QStringLiteral("command SETAPPCFG"), 5000),
              QStringLiteral("command SETAPPCFG ") + edited);
    EXPECT_EQ(other.waitForCommand(5000), QStringLiteral("GETAPPCFG"));

    // Written once, the module holds it: nothing more to send.
    result = cli({QStringLiteral("write"), QStringLiteral("COM202"), QStringLiteral("--from"),
                  path("tcu.json")});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    // The file still contradicts itself, but its named values now equal what the module holds. The
    // comparison is made with the module, so nothing is sent and the command succeeds.
    EXPECT_TRUE(result.err.contains(QStringLiteral("No changes"))) << result.err.toStdString();
    EXPECT_TRUE(other.waitForLine(QStringLiteral("command GETAPPINFO"), 5000));
    EXPECT_EQ(other.waitForLine(QStringLiteral("command SETAPPCFG"), 1000), std::nullopt);
    other.stop();

    // A module whose definitions have another length refuses the file.
    QString longer = DataFile("sample-module.xml");
    // Makes definitions for a configuration one byte longer: the length of the options goes from
    // 24 to 25, and each predefined configuration gets one more byte. Both have to change together
    // for the document to stay consistent, and the module is started with a matching 37 bytes.
    longer.replace(QStringLiteral("<OPTS L=\"24\">"), QStringLiteral("<OPTS L=\"25\">"));
    longer.replace(QStringLiteral("</C>"), QStringLiteral(" 00</C>"));
    QFile longerFile(path("longer.xml"));
    ASSERT_TRUE(longerFile.open(QIODevice::WriteOnly));
    longerFile.write(longer.toLatin1());
    longerFile.close();
    QTemporaryDir thirdState;
    ModsimProcess third;
    ASSERT_TRUE(third.start({QStringLiteral("--mode"), QStringLiteral("boot"),
                             QStringLiteral("--state"), thirdState.path(), QStringLiteral("--info"),
                             path("longer.xml"), QStringLiteral("--config"), sample + "00"}))
        << third.errorText().toStdString();
    result = cli({QStringLiteral("write"), QStringLiteral("COM202"), QStringLiteral("--from"),
                  path("tcu.json")});
    EXPECT_EQ(result.status, ValueRefused) << result.err.toStdString();
    // The lengths are compared before any value is taken, since positions in 36 bytes say nothing
    // about a layout of 37.
    EXPECT_TRUE(result.err.contains(QStringLiteral("has 36 bytes; this module's has 37")))
        << result.err.toStdString();
    EXPECT_TRUE(third.waitForLine(QStringLiteral("command GETAPPINFO"), 5000));
    EXPECT_EQ(third.waitForLine(QStringLiteral("command SETAPPCFG"), 1000), std::nullopt);
}

// write --from takes a file's named values by the tree's rules; what it
// cannot take is listed, and nothing is sent.
TEST_F(CliTest, ConfigurationFileValuesAreTakenByTheRulesOrRefusedWithEveryReason)
{
    startModule({QStringLiteral("--mode"), QStringLiteral("boot")});
    Result result = cli({QStringLiteral("read"), QStringLiteral("COM202"), QStringLiteral("--save"),
                         path("saved.json")});
    ASSERT_EQ(result.status, Success) << result.err.toStdString();
    QFile file(path("saved.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Never changed after this. Each row edits a copy, so an edit made for one row is not found in
    // the next.
    const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    file.close();

    struct Row
    {
        const char *label;
        // A flat list of names and values in turn. A name that the saved file does not have is
        // allowed: it becomes a new entry, which is how the unknown option Horn gets into the
        // file.
        QStringList values; // NAME, VALUE pairs; an unknown NAME is added
        const char *hex;    // nullptr: as saved
        QStringList extra;  // after "write COM202 --from FILE"
        int status;
        QStringList said; // parts of standard error
        // For the rows with nullptr the output must not contain any SETAPPCFG line.
        const char *sent; // the SETAPPCFG line --dry-run prints (nullptr: none)
    };
    // The first row has two mistakes and expects both to be named, so the program may not stop at
    // the first. The last row is the reverse of an edited value: the hex alone was changed, the
    // named values win, and they equal what the module holds.
    const Row rows[] = {
        {"every reason",
         {"Horn", "00000001", "LIN mode", "00000003"},
         nullptr,
         {},
         ValueRefused,
         {"tcu.json was refused; nothing was changed:\n", "  the module has no option \"Horn\"\n",
          "  LIN mode: \"00000003\" is a wrong value: it is none of the option's items",
          "Nothing was written"},
         nullptr},
        {"a lock",
         {"CAN1 bitrate", "00000001"},
         nullptr,
         {},
         ValueRefused,
         {"  CAN1 bitrate: locked by the predefined configuration Truck standard\n"
          "(--force writes it all the same)"},
         nullptr},
        {"a lock with --force",
         {"CAN1 bitrate", "00000001"},
         nullptr,
         {QStringLiteral("--force"), QStringLiteral("--dry-run")},
         Success,
         {"tcu.json breaks the module's rules and was taken all the same:\n"
          "  CAN1 bitrate: locked by the predefined configuration Truck standard"},
         "01000110010103195802EC2C014B0300A1B2C3D4E5F60718545255434B2D5443552D3037"},
        {"the hex alone edited",
         {},
         "01000110020303195802EC2C014B0300A1B2C3D4E5F60718545255434B2D5443552D3037",
         {QStringLiteral("--dry-run")},
         Success,
         {"The named values in tcu.json differ from its hex; the named values were taken:\n"
          "  CAN2 bitrate: 1000 kbit/s in the hex, 250 kbit/s as the value",
          "No changes"},
         nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        QJsonObject root = saved;
        QJsonArray options = root.value(QStringLiteral("options")).toArray();
        // Two entries are used in each turn; the condition v + 1 < size keeps the value within the
        // list. An empty list leaves the options as they were saved.
        for (qsizetype v = 0; v + 1 < row.values.size(); v += 2) {
            // Searches the option by its name. If it is not found, i ends at options.size(), which
            // is the sign for a new entry in the lines below.
            qsizetype i = 0;
            while (i < options.size() &&
                   options.at(i).toObject().value(QStringLiteral("name")) != row.values.at(v))
                ++i;
            QJsonObject entry = i < options.size() ? options.at(i).toObject()
                                                   : QJsonObject{{"name", row.values.at(v)}};
            entry.insert(QStringLiteral("value"), row.values.at(v + 1));
            if (i < options.size())
                options[i] = entry;
            else
                options.append(entry);
        }
        root.insert(QStringLiteral("options"), options);
        if (row.hex) {
            QJsonObject configuration = root.value(QStringLiteral("configuration")).toObject();
            configuration.insert(QStringLiteral("hex"), QLatin1String(row.hex));
            root.insert(QStringLiteral("configuration"), configuration);
        }
        QFile edited(path("tcu.json"));
        ASSERT_TRUE(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
        edited.write(QJsonDocument(root).toJson());
        edited.close();
        result = cli(QStringList{QStringLiteral("write"), QStringLiteral("COM202"),
                                 QStringLiteral("--from"), path("tcu.json")} +
                     row.extra);
        EXPECT_EQ(result.status, row.status) << result.err.toStdString();
        for (const QString &part : row.said)
            EXPECT_TRUE(result.err.contains(part)) << result.err.toStdString();
        // Covers both kinds of rows in one comparison. With nullptr the added part is empty, so
        // the text searched is just "SETAPPCFG ", and no such line may be there at all. Otherwise
        // the full command has to be found.
        EXPECT_EQ(result.out.contains(QStringLiteral("SETAPPCFG ") + QLatin1String(row.sent)),
                  row.sent != nullptr)
            << result.out.toStdString();
    }
    EXPECT_TRUE(m_sim.waitForLine(QStringLiteral("command GETAPPINFO"), 5000));
    // One check for all rows: the refused ones, the dry run and the one without changes. None of
    // them may have sent a write to the module they share.
    EXPECT_EQ(m_sim.waitForLine(QStringLiteral("command SETAPPCFG"), 1000), std::nullopt);
}

// write --json: the change list, the command, whether it was sent and
// verified, in one document; --dry-run prints nothing else.
TEST_F(CliTest, WriteJsonSaysWhatChangedAndWhatTheModuleKept)
{
    struct Row
    {
        const char *name;
        // Options for the simulator. The last row stores byte 30 wrongly, so the module confirms
        // the write and then returns something else.
        QStringList faults;
        QStringList extra;
        int status;
        // nullptr leaves the field unchecked; the other rows name the outcome expected in the
        // document.
        const char *outcome;
        bool sent;
        bool verified;
    };
    // The three rows separate sent from verified: neither in a dry run, both after a good write,
    // and sent without verified when the module kept something else.
    const Row rows[] = {
        {"dry run", {}, {QStringLiteral("--dry-run")}, Success, nullptr, false, false},
        {"verified", {}, {}, Success, "Done", true, true},
        {"kept something else",
         {QStringLiteral("--store-wrong-byte"), QStringLiteral("30")},
         {},
         NotVerified,
         "VerifyFailed",
         true,
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A state folder of its own: no row finds the write of the one before.
        startModule(QStringList{QStringLiteral("--mode"), QStringLiteral("boot"),
                                QStringLiteral("--state"),
                                path("state-") + QString::fromLatin1(row.name).replace(' ', '-')} +
                    row.faults);
        const Result result = cli(
            QStringList{QStringLiteral("write"), QStringLiteral("COM202"), QStringLiteral("--set"),
                        QStringLiteral("CAN2 bitrate=1000"), QStringLiteral("--json")} +
            row.extra);
        EXPECT_EQ(result.status, row.status) << result.err.toStdString();
        QJsonParseError error;
        const QJsonObject document = QJsonDocument::fromJson(result.out.toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << result.out.toStdString();
        EXPECT_EQ(document.value(QStringLiteral("command")).toString(), QStringLiteral("write"))
            << "the document's command field is the CLI command";
        const QJsonArray changes = document.value(QStringLiteral("changes")).toArray();
        // Asserted because first() is read next, and exactly one because a single option was set.
        ASSERT_EQ(changes.size(), 1);
        const QJsonObject change = changes.first().toObject();
        EXPECT_EQ(change.value(QStringLiteral("name")).toString(), QStringLiteral("CAN2 bitrate"));
        EXPECT_EQ(change.value(QStringLiteral("from")).toString(), QStringLiteral("250 kbit/s"));
        EXPECT_EQ(change.value(QStringLiteral("to")).toString(), QStringLiteral("1000 kbit/s"));
        // Filled in the dry run too, where it is the command that would be sent. Whether it was
        // sent is told by the next field.
        EXPECT_TRUE(document.value(QStringLiteral("commandLine"))
                        .toString()
                        .startsWith(QStringLiteral("SETAPPCFG ")));
        EXPECT_EQ(document.value(QStringLiteral("sent")).toBool(), row.sent);
        EXPECT_EQ(document.value(QStringLiteral("verified")).toBool(), row.verified);
        if (row.outcome) {
            EXPECT_EQ(document.value(QStringLiteral("outcome")).toString(),
                      QString::fromLatin1(row.outcome));
        }
        // The sent field is the program's own account; this compares it with the module's log.
        EXPECT_EQ(m_sim.commands().join(' ').contains(QStringLiteral("SETAPPCFG")), row.sent);
        // The next row starts the same object with a state folder of its own.
        m_sim.stop();
    }
}

// --no-verify: the module's OK is taken, nothing is read back.
TEST_F(CliTest, NoVerifyTakesTheModulesWord)
{
    // The simulator stores a wrong byte, which a readback would notice and report with status 10.
    // Success is therefore possible only if nothing is read back and compared.
    startModule({QStringLiteral("--mode"), QStringLiteral("boot"),
                 QStringLiteral("--store-wrong-byte"), QStringLiteral("30")});
    const Result result =
        cli({QStringLiteral("write"), QStringLiteral("COM202"), QStringLiteral("--set"),
             QStringLiteral("CAN2 bitrate=1000"), QStringLiteral("--no-verify")});
    EXPECT_EQ(result.status, Success) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("Config written successfully!")))
        << result.err.toStdString();
    EXPECT_TRUE(m_sim.waitForLine(QStringLiteral("command SETAPPCFG"), 5000));
    // The log has just reached SETAPPCFG, so a command seen in the following second would be the
    // readback.
    EXPECT_EQ(m_sim.waitForCommand(1000), std::nullopt);
}

// A device the user may not open names the udev rules. Root opens every
// device, so as root the command runs as the unprivileged user 65534.
TEST_F(CliTest, PortWithoutPermissionNamesTheUdevRules)
{
    // The test makes its own pty and takes all rights from the slave end, since a real device
    // without permission cannot be counted on. The master end stays open in the test, which keeps
    // the slave in existence.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString slave = QString::fromLocal8Bit(::ptsname(master));
    ASSERT_EQ(::chmod(QFile::encodeName(slave).constData(), 0), 0);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Folders of the user's own, for its settings and port numbers.
    const QString own = path("nobody");
    // The folders are made before their owner is changed below. The user cannot create them itself
    // while the parent folder belongs to root.
    ASSERT_TRUE(QDir().mkpath(own + QStringLiteral("/config")));
    ASSERT_TRUE(QDir().mkpath(own + QStringLiteral("/runtime")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), own + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), own + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("HOME"), own);
    process.setProcessEnvironment(env);
    // Closes the master end on every way out, also when one of the assertions below leaves the
    // test early.
    const auto closeMaster = qScopeGuard([master] { ::close(master); });
    QString program = QStringLiteral(MODCFG_CLI_PATH);
    // Root passes all permission checks, so the mode 0 of the device would have no effect. For any
    // other user the program can run as it is.
    if (::geteuid() == 0) {
        // A copy of the program the user can reach: the build folder may be
        // in a folder of root's own.
        program = own + QStringLiteral("/modcfg-cli");
        ASSERT_TRUE(QFile::copy(QStringLiteral(MODCFG_CLI_PATH), program));
        // The temporary folder is included because it is open to its owner alone: without it the
        // user could not reach the folders and the program inside.
        for (const QString &folder :
             {m_dir.path(), own, own + QStringLiteral("/config"), own + QStringLiteral("/runtime")})
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        ::chmod(QFile::encodeName(own + QStringLiteral("/runtime")).constData(), 0700);
        // Runs in the child before the program starts. The group is changed first, since after
        // setuid() the right to change it is gone. If either fails the child ends at once with
        // 120, a number that no status uses, instead of running the program as root and giving a
        // misleading result.
        process.setChildProcessModifier([] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(120);
        });
    }
    process.start(program, {QStringLiteral("read"), slave});
    ASSERT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();
    // Filled by hand in the form of the other tests, because cli() can neither change the user nor
    // run the copied program.
    Result result;
    result.status = process.exitCode();
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(result.status, PortError) << result.err.toStdString();
    // The rules where an installation puts them, and the group for a PC
    // without a seat.
    EXPECT_TRUE(result.err.contains(QStringLiteral("no permission to open %1: see the udev rules "
                                                   "%2, or add the user to the dialout group")
                                        .arg(slave, QStringLiteral(MODCFG_UDEV_RULES_FILE))))
        << result.err.toStdString();
}

// ------------------------------------------------------------------ without a session

// A program started by cron or a service has no XDG_RUNTIME_DIR. Neither the
// simulator nor the command line may print Qt's warning about it (it would
// land in every cron mail), and both must still agree on where simulators
// register.
TEST(CliWithoutRuntimeFolder, FindsTheSimulatorWithoutAWarning)
{
    // A plain test without the fixture: its simulator and its environment have to do without the
    // runtime folder that the fixture puts in place. The temporary folder takes over both roles,
    // as the place for the fallback and for the configuration.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // The fallback lives in the temporary folder, here a private one.
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), temp.filePath(QStringLiteral("config")));

    QProcess sim;
    sim.setProcessEnvironment(env);
    // Standard error is joined to standard output, so a warning from Qt ends up in simOutput and
    // is seen by the checks at the end.
    sim.setProcessChannelMode(QProcess::MergedChannels);
    // Asks the system to send SIGTERM to the simulator when its parent dies. A test program that
    // crashes then leaves no simulator behind.
    sim.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    sim.start(QStringLiteral(MODSIM_PATH),
              {QStringLiteral("--app-port"), QStringLiteral("COM231"),
               QStringLiteral("--boot-port"), QStringLiteral("COM232"), QStringLiteral("--serial"),
               QStringLiteral("NORUNTIME")});
    ASSERT_TRUE(sim.waitForStarted(10000));
    QByteArray simOutput;
    // Waits for the line that says the port is up, at most 200 times 100 ms, about 20 seconds. The
    // output is added up because the line may arrive in pieces.
    for (int i = 0; i < 200 && !simOutput.contains("ready "); ++i) {
        sim.waitForReadyRead(100);
        simOutput += sim.readAll();
        // A simulator that has ended will not become ready. Its output, with the reason, is shown
        // at once instead of after the full wait.
        ASSERT_NE(sim.state(), QProcess::NotRunning) << simOutput.toStdString();
    }
    ASSERT_TRUE(simOutput.contains("ready app COM231")) << simOutput.toStdString();

    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(MODCFG_CLI_PATH), {QStringLiteral("list")});
    ASSERT_TRUE(cli.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(cli.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(cli.readAllStandardError());
    EXPECT_EQ(cli.exitCode(), Success) << err.toStdString();
    EXPECT_TRUE(out.startsWith(QStringLiteral("COM231\tapp\t"))) << out.toStdString();
    // Compared with the empty string, so any warning would fail, not just the one about the
    // runtime folder.
    EXPECT_EQ(err, QString());

    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
    // The output of the whole run is searched after the end, so a warning printed late or on
    // shutdown is found too.
    simOutput += sim.readAll();
    EXPECT_FALSE(simOutput.contains("XDG_RUNTIME_DIR")) << simOutput.toStdString();
    EXPECT_FALSE(simOutput.contains("QStandardPaths")) << simOutput.toStdString();

    // Without the simulator the list is empty, and still quiet.
    cli.start(QStringLiteral(MODCFG_CLI_PATH), {QStringLiteral("list")});
    ASSERT_TRUE(cli.waitForFinished(60000));
    // The same environment with nothing registered. Here there is a message on standard error,
    // that no module was found, so the check after it looks for the warning alone and not for
    // silence.
    EXPECT_EQ(cli.exitCode(), NoPort);
    EXPECT_FALSE(cli.readAllStandardError().contains("XDG_RUNTIME_DIR"));
}

// ------------------------------------------------------------------ versions

// The three programs name the project's version.
struct VersionCase
{
    // The name the program prints before the version. It is also the name of the test, after the
    // hyphen is replaced below.
    const char *name;
    const char *program;
};

// Needs neither the folder nor the simulator of the other tests, so it is built on GoogleTest's
// own base class.
class ProgramVersionTest : public testing::TestWithParam<VersionCase>
{
};

TEST_P(ProgramVersionTest, IsTheProjectVersion)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The window program is a Qt application with a user interface and would need a display even
    // to print its version. The offscreen platform lets it run without one; the two command-line
    // programs are started with the same setting.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")); // the window
    process.setProcessEnvironment(env);
    // -V in all three (-v is verbose in modcfg-cli).
    for (const QString &option : {QStringLiteral("--version"), QStringLiteral("-V")}) {
        // The same QProcess is used for both options, which works because each run has ended
        // before the next begins. The output is read after each run, so the second comparison does
        // not see the first.
        process.start(QString::fromLocal8Bit(GetParam().program), {option});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << option.toStdString();
        // Both options must print the same single line, the name, a blank and the version the
        // project was built with, and nothing besides.
        EXPECT_EQ(QString::fromLocal8Bit(process.readAllStandardOutput()),
                  QStringLiteral("%1 %2\n").arg(QString::fromLatin1(GetParam().name),
                                                QStringLiteral(MODCFG_VERSION)))
            << option.toStdString();
    }
}

// The paths come from the build, so the programs tested are the ones just built and not installed
// ones.
const VersionCase VersionCases[] = {
    {"modcfg", MODCFG_PATH},
    {"modcfg-cli", MODCFG_CLI_PATH},
    {"modsim", MODSIM_PATH},
};

INSTANTIATE_TEST_SUITE_P(Programs, ProgramVersionTest, testing::ValuesIn(VersionCases),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             // GoogleTest allows letters, digits and underscores in the name of a
                             // case. modcfg-cli would be refused with its hyphen, so it becomes
                             // modcfg_cli; the text compared in the test keeps the hyphen.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
