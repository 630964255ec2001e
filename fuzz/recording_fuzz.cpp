// A firmware update in recording mode, on what the boot loader reports after
// the transfer and answers to the identification and CLROTP.
//
// Input: GS (0x1D) separates the boot loader's report after the transfer and
// its answers to GETSN, GETVER, GETNAME, GETPDATE, GETUID and CLROTP, in that
// order (a missing one is "-"). Each answer comes whole, in one read; the
// terminal's handling of answers in pieces has a target of its own
// (terminal), and the sender's of the receiver's replies too (xmodem). The
// transfer itself is acknowledged block by block.
//
// The waits of the update cost no time: this target has its own Wait(),
// which advances the port's clock, in place of the device library's.

#include "fuzzcheck.h"
#include "recordingstatusline.h"

#include "firmwareupdate.h"
#include "flowguard.h"
#include "inidocument.h"
#include "messages.h"
#include "portchooser.h"
#include "scriptedserialport.h"
#include "terminal.h"
#include "wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

using namespace modcfg;
using namespace modcfg::fuzz;

namespace {

ScriptedSerialPort *currentPort = nullptr;

} // namespace

namespace modcfg {

void SafeDoEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Wait(double ms)
{
    SafeDoEvents();
    if (currentPort)
        currentPort->waitForData(ms);
}

} // namespace modcfg

namespace {

constexpr char Separator = '\x1d';
const char *const Commands[] = {"GETSN", "GETVER", "GETNAME", "GETPDATE", "GETUID", "CLROTP"};
const QByteArray Prompt = "\r\n> ";
const QByteArray SettingsBefore = "[Firmware]\r\nLast=fw.bin\r\n[STAT]\r\nQTY=41\r\n";

class Chooser : public PortChooser
{
public:
    QString choosePort() override { return QStringLiteral("COM7"); }
};

class Quiet : public Messages
{
public:
    void show(const QString &) override {}
    bool askOkCancel(const QString &, DefaultButton) override { return false; }
};

QTemporaryDir *folder;

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), path);
    FUZZ_CHECK(file.write(content) == content.size(), path);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    folder = new QTemporaryDir;
    FUZZ_CHECK(folder->isValid());
    writeFile(folder->filePath(QStringLiteral("fw.bin")), QByteArray(1500, '\x5a'));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QList<QByteArray> parts = bytes(data, size).split(Separator);
    // The report is text; the transfer's control bytes that a receiver out
    // of step may still send are the sender's matter (the xmodem target).
    QByteArray report = parts.value(0);
    for (const char control : {'\x04', '\x06', '\x15', '\x18'})
        report.replace(control, QByteArray());
    QHash<QString, QByteArray> answers;
    for (int i = 0; i < 6; ++i) {
        QByteArray answer = parts.value(i + 1, "-");
        // A prompt inside, or nothing at all, makes no complete answer: the
        // terminal would wait for the rest on the machine's clock.
        while (answer.contains(Prompt))
            answer.replace(Prompt, "");
        if (answer.isEmpty())
            answer = "-";
        answers.insert(QString::fromLatin1(Commands[i]), answer);
    }
    const QString settings = folder->filePath(QStringLiteral("sniffer.ini"));
    writeFile(settings, SettingsBefore);

    ScriptedSerialPort port;
    port.setSleeps(false);
    currentPort = &port;
    QStringList commands;
    port.setResponder([&](const QByteArray &written) -> QList<QByteArray> {
        // The receiver asks for CRC blocks once the sender has emptied the
        // line (a read when it is bound, another when it starts).
        if (written == "\rBOOT\r")
            return {QByteArray(), QByteArray(), "C"};
        if (written.size() > 1000 && written[0] == '\x02')
            return {"\x06"};
        // The sender empties the line after the EOT's ACK, then reads the
        // report.
        if (written == "\x04")
            return {"\x06", QByteArray(), report};
        if (!written.endsWith('\r'))
            return {};
        const QString command = QString::fromLatin1(written.chopped(1));
        commands << command;
        const QString word = command.section(u' ', 0, 0);
        return {written + '\n' + answers.value(word, "-") + Prompt};
    });

    Chooser chooser;
    Quiet messages;
    RecordingStatusLine status;
    FlowGuard guard;
    FirmwareUpdate update(port, chooser, messages, status, guard);
    update.xmodem().setClock([&port] { return qint64(port.clockMs()); });
    update.setFirmwarePath(folder->filePath(QStringLiteral("fw.bin")));
    update.setSettingsFilePath(settings);
    update.setRecording(true);
    update.setRetryLimit(0);
    const FlowResult result = update.run();
    currentPort = nullptr;
    FUZZ_CHECK(result.isDone(), OutcomeName(result.outcome) + u' ' + result.detail);
    FUZZ_CHECK(update.report() == QString::fromLatin1(report), shown(update.report()));
    FUZZ_CHECK(!port.isOpen());
    FUZZ_CHECK(update.recordResult().has_value());
    const FlowResult recorded = *update.recordResult();

    const auto answer = [&](const char *command) {
        return TrimWhitespace(QString::fromLatin1(answers.value(QString::fromLatin1(command))));
    };
    const QString sn = answer("GETSN");
    const QString uid = answer("GETUID");
    const QString cleared = answer("CLROTP");
    // CLROTP only with an identifier of 16 characters, as the last command.
    const QStringList identification = {"GETSN", "GETVER", "GETNAME", "GETPDATE", "GETUID"};
    if (uid.size() == 16)
        FUZZ_CHECK(commands == identification + QStringList{QStringLiteral("CLROTP ") + uid},
                   commands.join(u','));
    else
        FUZZ_CHECK(commands == identification, commands.join(u','));

    const bool stored = uid.size() == 16 && cleared.contains(QStringLiteral("OK")) &&
                        sn != QStringLiteral("Error!");
    const QByteArray after = fileBytes(settings);
    if (!stored) {
        // Nothing recorded, and the settings file as it was.
        FUZZ_CHECK(recorded.outcome == Outcome::NotRecorded, OutcomeName(recorded.outcome));
        FUZZ_CHECK(!recorded.detail.isEmpty() && update.recordNumber() == 0);
        FUZZ_CHECK(after == SettingsBefore, shown(after));
        return 0;
    }
    // Record 42 holds what the module answered, on one line each; empty
    // values are left out.
    FUZZ_CHECK(recorded.isDone(), OutcomeName(recorded.outcome) + u' ' + recorded.detail);
    FUZZ_CHECK(update.recordNumber() == 42, QString::number(update.recordNumber()));
    const IniDocument document = IniDocument::fromBytes(after);
    FUZZ_CHECK(document.value(QStringLiteral("STAT"), QStringLiteral("QTY")) == u"42");
    FUZZ_CHECK(document.value(QStringLiteral("Firmware"), QStringLiteral("Last")) == u"fw.bin");
    const std::pair<const char *, const char *> keys[] = {{"SN", "GETSN"},
                                                          {"Ver", "GETVER"},
                                                          {"Name", "GETNAME"},
                                                          {"Date", "GETPDATE"},
                                                          {"UID", "GETUID"}};
    for (const auto &[key, command] : keys) {
        const QString value = oneLine(answer(command));
        const std::optional<QString> kept =
            document.value(QStringLiteral("STAT_0000002A"), QLatin1String(key));
        if (value.isEmpty())
            FUZZ_CHECK(!kept.has_value(), QLatin1String(key));
        else
            FUZZ_CHECK(kept == value.left(IniDocument::MaxValueLength),
                       QLatin1String(key) + u' ' + shown(kept.value_or(QString())) +
                           QStringLiteral(" for ") + shown(value));
    }
    return 0;
}
