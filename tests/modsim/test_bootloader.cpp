// The simulated module seen from the program's side of its line: its
// registration, the 300-baud restart, and the boot loader's command line.

#include "ptyline.h"
#include "simrunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Every boot-mode test gets these values, so the replies can be written out in full. In --app-info
// the source's \\n reaches modsim as a backslash and an n, and the severalLines row expects it
// back as CR LF. The --config value is five bytes in ten hex digits, the length that the SETAPPCFG
// rows are measured against.
const QStringList kIdentity = {
    QStringLiteral("--sn"),       QStringLiteral("SN-77"),
    QStringLiteral("--ver"),      QStringLiteral("V9"),
    QStringLiteral("--app-info"), QStringLiteral("Line one\\nLine two"),
    QStringLiteral("--uid"),      QStringLiteral("0011223344556677"),
    QStringLiteral("--config"),   QStringLiteral("0102030405"),
};

// Starts the module in its boot loader straight away, so a test needs no 300-baud restart first.
// The test's own options go last, after the identity and the mode.
QStringList bootArgs(const QStringList &more = {})
{
    return kIdentity + QStringList{QStringLiteral("--mode"), QStringLiteral("boot")} + more;
}

// The process holding a write lock on a registration file, 0 for none.
qint64 lockHolder(const QString &path)
{
    // Reading rights are enough, as F_GETLK only asks about a lock and takes none.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    // A file that cannot be opened gives 0 too, so a result other than 0 also proves that the file
    // exists.
    if (fd < 0)
        return 0;
    // Zeroed start and length, counted from SEEK_SET, mean the whole file from its first byte to
    // its end.
    struct flock lock = {};
    // Asking for a write lock makes a lock of either kind count as a conflict, so a holder of a
    // mere read lock would be reported as well.
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // The kernel answers in the same structure: l_type becomes F_UNLCK when the lock could be had,
    // otherwise the fields describe the lock in the way and l_pid names its process. The asking
    // process's own locks are not reported, which is why this works only on a simulator running as
    // a process of its own.
    const bool asked = ::fcntl(fd, F_GETLK, &lock) == 0;
    ::close(fd);
    return asked && lock.l_type != F_UNLCK ? lock.l_pid : 0;
}

// What the boot loader puts on the line for one command.
QByteArray answer(const QByteArray &command, const QByteArray &text)
{
    // The echo, the text and the prompt each start on a new line: GETSN with SN-77 gives
    // "GETSN\r\nSN-77\r\n> ". An empty text still leaves its line end, so two CR LF pairs stand
    // before the prompt.
    return command + "\r\n" + text + "\r\n> ";
}

TEST(ModsimRegistration, EntryDescribesThePortAndGoesOnTerm)
{
    SimRunner sim;
    // Without arguments the simulator comes up as the application on COM201, and the checks below
    // rest on these defaults.
    ASSERT_TRUE(sim.start({}));
    EXPECT_EQ(sim.firstReady().mode, QStringLiteral("app"));
    EXPECT_EQ(sim.firstReady().portName, QStringLiteral("COM201"));
    const QMap<QString, QString> entry = sim.registration(QStringLiteral("COM201"));
    EXPECT_EQ(entry.value(QStringLiteral("name")), QStringLiteral("COM201"));
    EXPECT_EQ(entry.value(QStringLiteral("pnp")),
              QStringLiteral("USB\\VID_C252&PID_1701\\SIM0001"));
    EXPECT_EQ(entry.value(QStringLiteral("description")),
              QStringLiteral("Simulated module (application)"));
    EXPECT_EQ(entry.value(QStringLiteral("device")), sim.firstReady().device);
    EXPECT_EQ(entry.value(QStringLiteral("pid")), QString::number(sim.pid()));
    EXPECT_TRUE(QFileInfo::exists(sim.firstReady().device));
    // Qt keeps one hex digit for each class of user, the last two being group and others, so the
    // mask 0x0077 must find no bit set.
    EXPECT_EQ(QFileInfo(sim.portsDir()).permissions() & 0x0077, 0) << "folder open to others";

    // The exit code 0 means that SIGTERM was handled and the process left by itself; stop() gives
    // -1 if it had to be killed.
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_TRUE(sim.waitForLine(QStringLiteral("gone COM201"), 1000));
    // No file at all may remain, which includes the one that only reserves the boot loader's name.
    EXPECT_TRUE(QDir(sim.portsDir()).entryList(QDir::Files).isEmpty());
}

TEST(ModsimRegistration, BothNamesAreLockedForTheSimulatorsLife)
{
    SimRunner sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--restart-delay"), QStringLiteral("100")}));
    const QString app = sim.portsDir() + QStringLiteral("/COM201.port");
    const QString boot = sim.portsDir() + QStringLiteral("/COM202.port");
    // Both files are locked while only the application is up. The name for the later restart is
    // reserved from the start, so no other simulator can take it in between.
    EXPECT_EQ(lockHolder(app), sim.pid());
    EXPECT_EQ(lockHolder(boot), sim.pid());
    // The lock check above has shown that COM202.port exists, so an empty result here means a file
    // without key=value lines: reserved, but describing no port.
    EXPECT_TRUE(sim.registration(QStringLiteral("COM202")).isEmpty()); // not up

    PtyLine line;
    // Opening the application's port at 300 baud is itself the request to restart into the boot
    // loader.
    ASSERT_TRUE(line.open(sim.firstReady().device, 300));
    // start() has used up the first "ready", so this one belongs to the boot loader. The checks
    // after it need the restart to be complete.
    ASSERT_TRUE(sim.waitForReady());
    EXPECT_EQ(lockHolder(app), sim.pid());
    EXPECT_EQ(lockHolder(boot), sim.pid());
    // The two entries have changed places: COM201 is now the empty, locked file and COM202 carries
    // the description.
    EXPECT_TRUE(sim.registration(QStringLiteral("COM201")).isEmpty());
    EXPECT_EQ(sim.registration(QStringLiteral("COM202")).value(QStringLiteral("pid")),
              QString::number(sim.pid()));
}

TEST(ModsimRegistration, ASecondSimulatorWithANameInUseRefusesToStart)
{
    SimRunner first;
    ASSERT_TRUE(first.start({}));
    const QMap<QString, QString> before = first.registration(QStringLiteral("COM201"));

    // The same names, and only the boot loader's name in common.
    for (const QStringList &names :
         {QStringList{}, QStringList{QStringLiteral("--app-port"), QStringLiteral("COM301"),
                                     QStringLiteral("--boot-port"), QStringLiteral("COM202")}}) {
        QTemporaryDir state;
        // A plain QProcess is used because SimRunner::start() waits for a "ready" that must not
        // come here, and because the test needs the exit code and the error text.
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Sharing the first simulator's runtime folder is what makes the names collide; the state
        // folder stays separate.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), first.runtimeDir());
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(MODSIM_PATH),
                     names + QStringList{QStringLiteral("--state"), state.path()});
        ASSERT_TRUE(second.waitForFinished(10000));
        // A crash would also end the process, so a normal exit is asked for besides a code other
        // than 0.
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(second.exitCode(), 0);
        const QString error = QString::fromLocal8Bit(second.readAllStandardError());
        // With the default names both are taken and the message is expected to name COM201. With
        // COM301 and COM202 the first is free, so it must name COM202.
        const QString port = names.isEmpty() ? QStringLiteral("COM201") : QStringLiteral("COM202");
        EXPECT_TRUE(error.contains(port + QStringLiteral(" is in use by another modsim (pid ") +
                                   QString::number(first.pid()) + u')'))
            << error.toStdString();
        EXPECT_FALSE(second.readAllStandardOutput().contains("ready"));
    }
    // The refused start must leave the running simulator's entry and lock as they were.
    EXPECT_EQ(first.registration(QStringLiteral("COM201")), before);
    EXPECT_EQ(lockHolder(first.portsDir() + QStringLiteral("/COM201.port")), first.pid());
    // COM301 was free, yet its file may not stay behind when the other name is refused: a
    // simulator gets both names or neither.
    EXPECT_FALSE(QFileInfo::exists(first.portsDir() + QStringLiteral("/COM301.port")));
}

TEST(ModsimRegistration, EntryOfAKilledSimulatorIsTakenOver)
{
    SimRunner killed;
    ASSERT_TRUE(killed.start({}));
    // The number is taken before the kill, since QProcess reports 0 once the process has ended.
    const qint64 killedPid = killed.pid();
    killed.kill();
    const QString app = killed.portsDir() + QStringLiteral("/COM201.port");
    // The entry stays behind with nobody holding it.
    EXPECT_EQ(killed.registration(QStringLiteral("COM201")).value(QStringLiteral("pid")),
              QString::number(killedPid));
    // The kernel drops a process's locks when it dies, however it dies. A leftover entry can
    // therefore be told from a live one by its lock, without trusting the pid written in it.
    EXPECT_EQ(lockHolder(app), 0);

    SimRunner next;
    // This has to come before start(), which is when the folder takes effect. The folder belongs
    // to killed, which is declared first and so outlives next.
    next.setRuntimeDir(killed.runtimeDir());
    ASSERT_TRUE(next.start({}));
    EXPECT_EQ(next.registration(QStringLiteral("COM201")).value(QStringLiteral("pid")),
              QString::number(next.pid()));
    EXPECT_EQ(lockHolder(app), next.pid());
}

TEST(ModsimRestart, ThreeHundredBaudEntersBootLoaderAndRunLeavesIt)
{
    SimRunner sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--serial"), QStringLiteral("XY12"),
                           QStringLiteral("--restart-delay"), QStringLiteral("100")}));
    const QString appDevice = sim.firstReady().device;

    // Any other speed is no request.
    PtyLine app;
    ASSERT_TRUE(app.open(appDevice, 115200));
    // No "gone" line within half a second is the pass here, so this wait always runs its full time
    // when all is well.
    EXPECT_FALSE(sim.waitForLine(QStringLiteral("gone"), 500));
    // The speed changes on a port that is already open, so the request does not depend on a fresh
    // open.
    ASSERT_TRUE(app.setBaud(300));
    // waitForLine passes over earlier lines, so the waits must follow the order of printing.
    // Waiting for "ready" first would swallow this line.
    EXPECT_TRUE(sim.waitForLine(QStringLiteral("gone COM201")));
    EXPECT_TRUE(app.waitForHangUp()) << "the program's open port must see the module go";
    const std::optional<SimRunner::Ready> boot = sim.waitForReady();
    ASSERT_TRUE(boot);
    EXPECT_EQ(boot->mode, QStringLiteral("boot"));
    EXPECT_EQ(boot->portName, QStringLiteral("COM202"));
    // The boot loader must come up on another device, so the program has to look the port up again
    // and cannot go on with its old path.
    EXPECT_NE(boot->device, appDevice);
    EXPECT_TRUE(sim.registration(QStringLiteral("COM201")).isEmpty());
    // The vendor and product numbers change with the mode, while the serial number from --serial
    // stays, which ties both ports to one module.
    EXPECT_EQ(sim.registration(QStringLiteral("COM202")).value(QStringLiteral("pnp")),
              QStringLiteral("USB\\VID_0483&PID_5740\\XY12"));
    app.close();

    // The boot loader is talked to at 300 baud and stays.
    PtyLine line;
    // The speed that restarts the application has no such effect here: the GETSN that follows is
    // answered.
    ASSERT_TRUE(line.open(boot->device, 300));
    ASSERT_TRUE(line.write("GETSN\r"));
    EXPECT_EQ(line.readUntil("> "), answer("GETSN", "SIM0001-0042"));

    // The line feed after the carriage return counts as nothing, so exactly one answer is
    // expected. The OK must arrive before the port goes.
    ASSERT_TRUE(line.write("RUN\r\n"));
    EXPECT_EQ(line.readUntil("> "), answer("RUN", "OK"));
    EXPECT_TRUE(sim.waitForLine(QStringLiteral("gone COM202")));
    EXPECT_TRUE(line.waitForHangUp());
    const std::optional<SimRunner::Ready> again = sim.waitForReady();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->mode, QStringLiteral("app"));
    EXPECT_EQ(again->portName, QStringLiteral("COM201"));
    EXPECT_EQ(sim.registration(QStringLiteral("COM201")).value(QStringLiteral("pnp")),
              QStringLiteral("USB\\VID_C252&PID_1701\\XY12"));
}

struct CommandCase
{
    // Also the test's name in gtest, so it may hold only letters and digits and must differ from
    // row to row.
    const char *label;
    QStringList extraArgs;
    QByteArray sent;
    QByteArray expected; // every byte the boot loader sends back
    QString printed;     // the "command" line on standard output
};

// Keeps the table's rows readable in test lists.
void PrintTo(const CommandCase &c, std::ostream *out)
{
    *out << c.label;
}

class ModsimCommands : public ::testing::TestWithParam<CommandCase>
{
};

// Runs one row on a fresh simulator. It checks both sides of the exchange, the bytes on the line
// and the command as the module understood it.
TEST_P(ModsimCommands, AnswersWithEchoTextAndPrompt)
{
    const CommandCase &c = GetParam();
    SimRunner sim;
    ASSERT_TRUE(sim.start(bootArgs(c.extraArgs)));
    PtyLine line;
    ASSERT_TRUE(line.open(sim.firstReady().device, 300));
    ASSERT_TRUE(line.write(c.sent));
    // Waits for the whole expected text and not for the prompt, because the trailing row has bytes
    // after its prompt. A wrong answer shows up in the comparison below.
    const QByteArray got = line.readUntil(c.expected, 5000);
    EXPECT_EQ(got, c.expected);
    // Nothing follows the prompt.
    EXPECT_TRUE(line.readCount(1, 200).isEmpty());
    // A missing line turns into an empty string, which fails the comparison without reading an
    // empty optional.
    EXPECT_EQ(sim.waitForLine(QStringLiteral("command ")).value_or(QString()),
              QStringLiteral("command ") + c.printed);
}

// Rows that test one check keep the others satisfied. The wrong uid differs in its last digit
// only; setShort has 8 digits, four bytes where --config has five; setNotHex has the right 10
// characters but ends in G. rawEmptyConfiguration expects "GETAPPCFG\r\n\r\n> ", and
// setWithRawConfiguration shows that a raw text such as xyz does not stop a five-byte write from
// being accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, ModsimCommands,
    ::testing::Values(
        CommandCase{"identity", {}, "GETSN\r", answer("GETSN", "SN-77"), "GETSN"},
        CommandCase{
            "emptyLinesAndLfIgnored", {}, "\r\n\rGETVER\r\n", answer("GETVER", "V9"), "GETVER"},
        CommandCase{"severalLines",
                    {},
                    "GETAPPINFO\r",
                    answer("GETAPPINFO", "Line one\r\nLine two"),
                    "GETAPPINFO"},
        CommandCase{
            "configuration", {}, "GETAPPCFG\r", answer("GETAPPCFG", "0102030405"), "GETAPPCFG"},
        CommandCase{"uid", {}, "GETUID\r", answer("GETUID", "0011223344556677"), "GETUID"},
        CommandCase{"clrOtpMatching",
                    {},
                    "CLROTP 0011223344556677\r",
                    answer("CLROTP 0011223344556677", "OK"),
                    "CLROTP 0011223344556677"},
        CommandCase{"clrOtpOther",
                    {},
                    "CLROTP 0011223344556678\r",
                    answer("CLROTP 0011223344556678", "ERROR: wrong uid"),
                    "CLROTP 0011223344556678"},
        CommandCase{
            "unknown", {}, "GETSNX\r", answer("GETSNX", "ERROR: unknown command"), "GETSNX"},
        CommandCase{"setAccepted",
                    {},
                    "SETAPPCFG 0A0B0C0D0E\r",
                    answer("SETAPPCFG 0A0B0C0D0E", "OK"),
                    "SETAPPCFG 0A0B0C0D0E"},
        CommandCase{"setShort",
                    {},
                    "SETAPPCFG 0A0B0C0D\r",
                    answer("SETAPPCFG 0A0B0C0D", "ERROR: bad length"),
                    "SETAPPCFG 0A0B0C0D"},
        CommandCase{"setNotHex",
                    {},
                    "SETAPPCFG 0A0B0C0D0G\r",
                    answer("SETAPPCFG 0A0B0C0D0G", "ERROR: not hex"),
                    "SETAPPCFG 0A0B0C0D0G"},
        CommandCase{"setRefused",
                    {QStringLiteral("--refuse-setappcfg")},
                    "SETAPPCFG 0A0B0C0D0E\r",
                    answer("SETAPPCFG 0A0B0C0D0E", "ERROR: refused"),
                    "SETAPPCFG 0A0B0C0D0E"},
        CommandCase{"inPieces",
                    {QStringLiteral("--pieces"), QStringLiteral("3"), QStringLiteral("--spread"),
                     QStringLiteral("300")},
                    "GETSN\r",
                    answer("GETSN", "SN-77"),
                    "GETSN"},
        CommandCase{"rawConfiguration",
                    {QStringLiteral("--raw-config"), QStringLiteral(" 0x0a 0B c\\t")},
                    "GETAPPCFG\r",
                    answer("GETAPPCFG", " 0x0a 0B c\t"),
                    "GETAPPCFG"},
        CommandCase{"rawEmptyConfiguration",
                    {QStringLiteral("--raw-config"), QString()},
                    "GETAPPCFG\r",
                    answer("GETAPPCFG", ""),
                    "GETAPPCFG"},
        CommandCase{"setWithRawConfiguration",
                    {QStringLiteral("--raw-config"), QStringLiteral("xyz")},
                    "SETAPPCFG 0A0B0C0D0E\r",
                    answer("SETAPPCFG 0A0B0C0D0E", "OK"),
                    "SETAPPCFG 0A0B0C0D0E"},
        CommandCase{"trailing",
                    {QStringLiteral("--trailing"), QStringLiteral("xx\\r\\n")},
                    "GETVER\r",
                    answer("GETVER", "V9") + "xx\r\n",
                    "GETVER"}),
    [](const ::testing::TestParamInfo<CommandCase> &info) { return info.param.label; });

TEST(ModsimFaults, SilentModuleSendsNothingAndVanishOnHangsUp)
{
    SimRunner sim;
    ASSERT_TRUE(sim.start(bootArgs(
        {QStringLiteral("--silent"), QStringLiteral("--vanish-on"), QStringLiteral("GETVIN")})));
    PtyLine line;
    ASSERT_TRUE(line.open(sim.firstReady().device, 300));
    ASSERT_TRUE(line.write("GETSN\r"));
    // The printed command proves that the module did receive it, so the silence checked next is
    // not just a command that got lost.
    EXPECT_TRUE(sim.waitForLine(QStringLiteral("command GETSN")));
    EXPECT_TRUE(line.readCount(1, 500).isEmpty());
    // The vanishing must work on a silent module too, with no answer before the hang-up.
    ASSERT_TRUE(line.write("GETVIN\r"));
    EXPECT_TRUE(sim.waitForLine(QStringLiteral("gone COM202")));
    EXPECT_TRUE(line.waitForHangUp());
    EXPECT_TRUE(QDir(sim.portsDir()).entryList(QDir::Files).isEmpty());
}

TEST(ModsimFaults, RawInfoFileIsServedByteForByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("raw.xml"));
    // The length is given because the data holds a zero byte, at which a plain C string would end.
    const QByteArray bytes("\r\n \t<CFG>\xa0\x00\xff</CFG>\r\n\r\n ", 24);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing writes the data out before a simulator is started to read it.
    file.close();

    for (const bool raw : {true, false}) {
        SimRunner sim;
        ASSERT_TRUE(sim.start(
            bootArgs({raw ? QStringLiteral("--raw-info") : QStringLiteral("--info"), path})));
        PtyLine line;
        ASSERT_TRUE(line.open(sim.firstReady().device, 300));
        ASSERT_TRUE(line.write("GETINFOFILE\r"));
        // With --raw-info the line end, blank and tab before <CFG> must come through; with --info
        // they are expected to be gone.
        const QByteArray served = raw ? bytes : bytes.trimmed();
        EXPECT_EQ(line.readUntil(answer("GETINFOFILE", served)), answer("GETINFOFILE", served))
            << (raw ? "--raw-info" : "--info");
    }
}

TEST(ModsimState, WrittenConfigurationSurvivesRestarts)
{
    QTemporaryDir state;
    const QByteArray written = "A1A2A3A4A5";
    {
        // The inner block ends the first simulator before the second one starts on the same state
        // folder. Only that folder is shared; each has a runtime folder of its own, so the port
        // names do not collide.
        SimRunner sim;
        sim.setStateDir(state.path());
        ASSERT_TRUE(sim.start(bootArgs()));
        PtyLine line;
        ASSERT_TRUE(line.open(sim.firstReady().device, 300));
        ASSERT_TRUE(line.write("SETAPPCFG " + written + "\r"));
        ASSERT_EQ(line.readUntil("> "), answer("SETAPPCFG " + written, "OK"));
    }
    SimRunner sim;
    sim.setStateDir(state.path());
    // bootArgs() passes --config 0102030405 again, so the answer below also shows that a stored
    // configuration wins over the option.
    ASSERT_TRUE(sim.start(bootArgs()));
    PtyLine line;
    ASSERT_TRUE(line.open(sim.firstReady().device, 300));
    ASSERT_TRUE(line.write("GETAPPCFG\r"));
    EXPECT_EQ(line.readUntil("> "), answer("GETAPPCFG", written));
}

} // namespace

// --store-wrong-byte: the module says OK and then holds one byte inverted;
// a byte past the end changes nothing.
TEST(ModsimFaults, StoreWrongByteKeepsSomethingElseThanWasSent)
{
    // Bytes are counted from 0. Byte 1 is A2, which inverted is 5D, giving A15DA3A4A5. Byte 5 lies
    // just past the five bytes 0 to 4, so the text stays as sent.
    for (const auto &[byte, held] : {std::pair<const char *, QByteArray>{"1", "A15DA3A4A5"},
                                     std::pair<const char *, QByteArray>{"5", "A1A2A3A4A5"}}) {
        SCOPED_TRACE(byte);
        // A new state folder for each round keeps the configuration stored by the round before out
        // of this one.
        QTemporaryDir state;
        SimRunner sim;
        sim.setStateDir(state.path());
        ASSERT_TRUE(
            sim.start(bootArgs({QStringLiteral("--store-wrong-byte"), QString::fromLatin1(byte)})));
        PtyLine line;
        ASSERT_TRUE(line.open(sim.firstReady().device, 300));
        ASSERT_TRUE(line.write("SETAPPCFG A1A2A3A4A5\r"));
        // The module must still claim success; only reading the configuration back can reveal the
        // difference.
        ASSERT_EQ(line.readUntil("> "), answer("SETAPPCFG A1A2A3A4A5", "OK"));
        ASSERT_TRUE(line.write("GETAPPCFG\r"));
        EXPECT_EQ(line.readUntil("> "), answer("GETAPPCFG", held));
    }
}
