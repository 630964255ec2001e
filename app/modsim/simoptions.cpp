/*
 * Builds a complete SimOptions from the command line, starting from the defaults that the caller's
 * structure already holds. parseOptions() describes the options to a QCommandLineParser, parses,
 * then copies values over in stages, returning false with a text at the first stage that fails.
 * The small helpers above it check or convert single values: port names, whole numbers, hex text,
 * escapes. Order matters in three places: the help texts read the defaults before anything is
 * overwritten, the configuration is looked up once the document is settled, and the state folder
 * is worked out from the checked serial. The result is meant to be used only after true, because a
 * failed call leaves the structure partly filled.
 */
#include "simoptions.h"

#include "builtinmodule.h"
#include "runtimefolder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace modsim {

namespace {

// Decoded as Latin-1 when handed to the parser, so plain ASCII keeps it as written. The line
// breaks are part of the text: a new source line without \n continues the same output line.
const char *const kHelpIntro =
    "Plays one module over a pseudo-terminal, for tests and demonstrations.\n"
    "\n"
    "The module starts in its application (or its boot loader with --mode boot)\n"
    "and registers its port in <runtime dir>/modcfg/ports, where the program's\n"
    "discovery finds it. Opening the application's port at 300 baud restarts the\n"
    "module into its boot loader (another port, another USB identity); the boot\n"
    "loader answers the command protocol and \"RUN\" restarts the application.\n"
    "\"BOOT\" starts the XMODEM-1K receiver for a firmware image.\n"
    "\n"
    "Standard output, one line per event: \"ready <mode> <port> <device>\",\n"
    "\"gone <port>\", \"command <text>\", \"image <bytes> <path>\", \"xmodem <event>\".\n"
    "SIGINT or SIGTERM end it cleanly (the port is unregistered).\n"
    "\n"
    "A simulator holds both its port names, locked, until it ends: a second one\n"
    "with a name in use refuses to start, and an entry whose simulator was\n"
    "killed is never listed.";

// Keeps hex digits, drops blanks and line ends; empty when anything else is
// there or the digit count is odd.
QString cleanConfigHex(const QString &text)
{
    // Upper case digits without blanks are the one form the rest of the program gets to see: "0a
    // 1B" with a line end becomes "0A1B", two bytes. The empty result doubles as the error value,
    // which is why text without a single digit is refused by the caller too.
    QString digits;
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
            continue;
        // A 0x prefix fails here because of its x; the whole text is then refused rather than the
        // prefix skipped.
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return {};
        digits.append(c.toUpper());
    }
    // Two digits make a byte, so "0A1" has no whole-byte reading. Counting after the blanks are
    // dropped lets "0 A" pass as one byte.
    if (digits.size() % 2 != 0)
        return {};
    return digits;
}

// On failure *text keeps its old value, so a caller may try several paths with one variable. An
// existing but empty file counts as success and gives empty text. Latin-1 maps each byte to one
// character, so odd bytes survive decoding and can be refused by the hex check later.
bool readText(const QString &path, QString *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *text = QString::fromLatin1(file.readAll());
    return true;
}

// Only existence is tested here, not readability. An installed document that cannot be read is
// therefore still chosen, and parseOptions() reports it instead of falling back to the source
// tree.
QString defaultInfoFile()
{
    // An installed simulator takes its own copy, also where the tree it was
    // built from is still there.
    const QString installed = QCoreApplication::applicationDirPath() +
                              QStringLiteral("/../share/modcfg/sample-module.xml");
    if (QFileInfo::exists(installed))
        return QFileInfo(installed).absoluteFilePath();
    // MODCFG_DATA_DIR has to be a string literal macro from the build, since it is joined to the
    // file name at compile time.
    const QString inSource = QStringLiteral(MODCFG_DATA_DIR "/sample-module.xml");
    if (QFileInfo::exists(inSource))
        return inSource;
    return {}; // the built-in module
}

// Upper case COM and at least one digit are required: "COM7" passes, "com7" and "COM" do not.
// There is no upper limit on the number.
bool isPortName(const QString &name)
{
    // Static, so the pattern is compiled once and shared by later calls.
    static const QRegularExpression pattern(QStringLiteral("^COM[0-9]+$"));
    return pattern.match(name).hasMatch();
}

// *value is written only on success, so a default survives a bad text. Text beyond the range of
// int fails through ok in the same way as letters do.
bool toInt(const QString &text, int minimum, int *value)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    // With a minimum of 0 the text "-1" is refused, which keeps the -1 defaults meaning "never"
    // out of reach of the command line.
    if (!ok || v < minimum)
        return false;
    *value = v;
    return true;
}

} // namespace

// Walks the bytes once, consuming a backslash and its follower together. The four typed characters
// \r\n thus give two bytes, while \\n gives a backslash and the letter n, because the second
// backslash is already used up.
QByteArray unescape(const QString &text)
{
    QByteArray out;
    const QByteArray in = text.toLatin1();
    for (qsizetype i = 0; i < in.size(); ++i) {
        // A backslash at the very end has no follower and is copied as it is; the size test also
        // keeps the read of the next byte within the array.
        if (in[i] != '\\' || i + 1 == in.size()) {
            out.append(in[i]);
            continue;
        }
        const char next = in[++i];
        switch (next) {
        case 'n':
            out.append('\n');
            break;
        case 'r':
            out.append('\r');
            break;
        case 't':
            out.append('\t');
            break;
        case '\\':
            out.append('\\');
            break;
        // Unknown escapes stay complete, so \q comes out as both characters and nothing typed is
        // lost.
        default:
            out.append('\\');
            out.append(next);
        }
    }
    return out;
}

// error must point to a string, as it is written without a test. Fields whose option is not given
// mostly keep what o held on entry; the flags and usbPort are the exception and are overwritten on
// each call.
bool parseOptions(const QStringList &arguments, SimOptions &o, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kHelpIntro));
    parser.addHelpOption();
    // -V as in modcfg-cli (where -v is verbose); -v as Qt has it.
    parser.addOption(
        QCommandLineOption({QStringLiteral("V"), QStringLiteral("v"), QStringLiteral("version")},
                           QStringLiteral("Displays version information.")));
    // Lets -sn X mean the same as --sn X. With Qt's default mode it would be read as the two short
    // options s and n.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);

    struct Text
    {
        const char *name;
        const char *help;
        QString *target;
    };
    // Pairs each plain text option with the field it fills. The targets point into o, so one table
    // serves both for printing the defaults and for storing the values.
    const Text texts[] = {
        {"sn", "Serial number (answer to GETSN).", &o.sn},
        {"ver", "Version (GETVER).", &o.ver},
        {"name", "Module name (GETNAME).", &o.name},
        {"pdate", "Production date (GETPDATE).", &o.pdate},
        {"vin", "VIN (GETVIN).", &o.vin},
        {"app-name", "Application name (GETAPPNAME).", &o.appName},
        {"app-ver", "Application version (GETAPPVER).", &o.appVer},
        {"hw-ver", "Hardware version (GETHWVER).", &o.hwVer},
        {"uid", "Unique identifier (GETUID; CLROTP must name it). 16 hex digits by default.",
         &o.uid},
    };
    // Kept index for index with texts; the loop that stores the values relies on entry i of both
    // belonging together.
    QList<QCommandLineOption> textOptions;
    // *t.target still holds the default here because nothing has been parsed yet. Moving this loop
    // below the parsing would make --help print the wrong defaults.
    for (const Text &t : texts) {
        textOptions.append(QCommandLineOption(QString::fromLatin1(t.name),
                                              QString::fromLatin1(t.help) +
                                                  QStringLiteral(" Default: ") + *t.target,
                                              QStringLiteral("text")));
        parser.addOption(textOptions.last());
    }

    // The options from here on are only described; they take effect once the list further down
    // adds them. One constructed without a value name, such as --silent, is a flag and takes no
    // value.
    const QCommandLineOption info(
        QStringLiteral("info"),
        QStringLiteral("Option definitions document served by GETINFOFILE. Default: "
                       "../share/modcfg/sample-module.xml beside the program (an installed "
                       "simulator), else data/sample-module.xml of the source tree, else a "
                       "small built-in module."),
        QStringLiteral("file"));
    const QCommandLineOption config(
        QStringLiteral("config"),
        QStringLiteral("The module's configuration as hex text (GETAPPCFG); its length is the "
                       "length SETAPPCFG must match. Default: <name>.cfg or sample-module.cfg "
                       "beside the document (the built-in module's own with no document). A "
                       "configuration of the same length stored in the state folder by an "
                       "earlier SETAPPCFG takes precedence."),
        QStringLiteral("hex"));
    const QCommandLineOption appInfo(
        QStringLiteral("app-info"),
        QStringLiteral("Application information (GETAPPINFO), several lines separated by \\n; "
                       "sent with CR LF between the lines."),
        QStringLiteral("text"));
    const QCommandLineOption mode(QStringLiteral("mode"),
                                  QStringLiteral("Start in the application (app) or in the boot "
                                                 "loader (boot). Default: app."),
                                  QStringLiteral("app|boot"));
    const QCommandLineOption appPort(
        QStringLiteral("app-port"),
        QStringLiteral("Port name of the application. Default: COM201."), QStringLiteral("COMn"));
    const QCommandLineOption bootPort(
        QStringLiteral("boot-port"),
        QStringLiteral("Port name of the boot loader. Default: COM202."), QStringLiteral("COMn"));
    const QCommandLineOption serial(
        QStringLiteral("serial"),
        QStringLiteral("USB serial number in the PNP identities USB\\VID_C252&PID_1701\\<serial> "
                       "(application) and USB\\VID_0483&PID_5740\\<serial> (boot loader). "
                       "Default: SIM0001."),
        QStringLiteral("text"));
    const QCommandLineOption noUsbSerial(
        QStringLiteral("no-usb-serial"),
        QStringLiteral("A device without a USB serial number: the PNP identities end after "
                       "PID_xxxx\\ (--serial still names the state folder)."));
    const QCommandLineOption usbPort(
        QStringLiteral("usb-port"),
        QStringLiteral("USB port both identities hang on, as a path below /sys/devices "
                       "(pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0). Default: none, as for a "
                       "port whose USB port is not known."),
        QStringLiteral("path"));
    // Unlike the text options above, the defaults in these help texts are typed by hand. They have
    // to be changed together with the initial values in SimOptions, here restartDelayMs = 300.
    const QCommandLineOption restartDelay(
        QStringLiteral("restart-delay"),
        QStringLiteral("Time between leaving one mode and registering in the other. Default: "
                       "300."),
        QStringLiteral("ms"));
    const QCommandLineOption runDelay(
        QStringLiteral("run-delay"),
        QStringLiteral("Time between answering RUN and hanging up the boot loader's port, so "
                       "that the answer can be read. Default: 400."),
        QStringLiteral("ms"));
    const QCommandLineOption state(
        QStringLiteral("state"),
        QStringLiteral("State folder keeping the written configuration (appcfg.hex) and the "
                       "last received image (image.bin) across restarts. Default: "
                       "<runtime dir>/modcfg/sim-<serial>."),
        QStringLiteral("dir"));
    const QCommandLineOption silent(
        QStringLiteral("silent"),
        QStringLiteral("Fault: the boot loader never sends anything (commands are still "
                       "printed; RUN still restarts, BOOT does nothing)."));
    const QCommandLineOption pieces(
        QStringLiteral("pieces"),
        QStringLiteral("Fault: send each answer (echo to prompt) in N pieces, spread evenly "
                       "over --spread. Default: 1."),
        QStringLiteral("n"));
    const QCommandLineOption spread(
        QStringLiteral("spread"),
        QStringLiteral("Time over which the pieces of an answer are sent. Default: 0."),
        QStringLiteral("ms"));
    const QCommandLineOption trailing(
        QStringLiteral("trailing"),
        QStringLiteral("Fault: send text after every prompt (\\r \\n \\t escapes allowed)."),
        QStringLiteral("text"));
    const QCommandLineOption refuse(
        QStringLiteral("refuse-setappcfg"),
        QStringLiteral("Fault: refuse every SETAPPCFG with an error answer."));
    const QCommandLineOption storeWrongByte(
        QStringLiteral("store-wrong-byte"),
        QStringLiteral("Fault: SETAPPCFG answers OK but stores byte N (counted from 0) of the "
                       "configuration with all its bits inverted, so that GETAPPCFG then answers "
                       "something else than was sent. A byte past the configuration's end "
                       "changes nothing."),
        QStringLiteral("n"));
    const QCommandLineOption rawConfig(
        QStringLiteral("raw-config"),
        QStringLiteral("Fault: answer GETAPPCFG with this text exactly as given: blanks, 0x, "
                       "odd digit counts and other characters are kept (\\r \\n \\t escapes "
                       "allowed). SETAPPCFG still takes the length of the configuration."),
        QStringLiteral("text"));
    const QCommandLineOption rawInfo(
        QStringLiteral("raw-info"),
        QStringLiteral("Fault: answer GETINFOFILE with this file's bytes as they are, nothing "
                       "trimmed. The configuration is found as without it."),
        QStringLiteral("file"));
    const QCommandLineOption vanishAfter(
        QStringLiteral("vanish-after"),
        QStringLiteral("Fault: hang up and unregister the port this long after the start; the "
                       "module stays gone until the simulator ends."),
        QStringLiteral("ms"));
    const QCommandLineOption vanishOn(
        QStringLiteral("vanish-on"),
        QStringLiteral("Fault: hang up and unregister, without answering, when the boot loader "
                       "receives this command (the first word of a line, or the whole line)."),
        QStringLiteral("command"));
    const QCommandLineOption xmNak(
        QStringLiteral("xm-nak"),
        QStringLiteral("XMODEM: ask for the checksum mode (start with NAK) instead of CRC "
                       "(\"C\")."));
    const QCommandLineOption xmNeverStart(
        QStringLiteral("xm-never-start"),
        QStringLiteral("XMODEM fault: never send the start byte (the receiver still gives up "
                       "after 60 s or on CAN CAN)."));
    const QCommandLineOption xmNakFirst(
        QStringLiteral("xm-nak-first"),
        QStringLiteral("XMODEM fault: answer the first N blocks received with NAK, whatever "
                       "they hold."),
        QStringLiteral("n"));
    const QCommandLineOption xmCancelAfter(
        QStringLiteral("xm-cancel-after"),
        QStringLiteral("XMODEM fault: acknowledge N blocks, then answer the next block with "
                       "CAN CAN and give up."),
        QStringLiteral("n"));
    const QCommandLineOption xmNoEotAck(
        QStringLiteral("xm-no-eot-ack"),
        QStringLiteral("XMODEM fault: answer EOT with NAK, never with ACK; no image is kept."));
    const QCommandLineOption xmVanishAfter(
        QStringLiteral("xm-vanish-after"),
        QStringLiteral("XMODEM fault: acknowledge N blocks, then hang up and unregister when "
                       "the next block arrives."),
        QStringLiteral("n"));
    const QCommandLineOption image(
        QStringLiteral("image"),
        QStringLiteral("Also store each received firmware image in this file (the state folder "
                       "always gets image.bin)."),
        QStringLiteral("file"));

    // A new option must be named in this list as well, or the parser rejects it as unknown when it
    // is given. The order here is also the order in --help, after the text options.
    for (const QCommandLineOption *option :
         {&info,       &config,        &appInfo,     &mode,          &appPort,  &bootPort,
          &serial,     &noUsbSerial,   &usbPort,     &restartDelay,  &runDelay, &state,
          &silent,     &pieces,        &spread,      &trailing,      &refuse,   &storeWrongByte,
          &rawConfig,  &rawInfo,       &vanishAfter, &vanishOn,      &xmNak,    &xmNeverStart,
          &xmNakFirst, &xmCancelAfter, &xmNoEotAck,  &xmVanishAfter, &image})
        parser.addOption(*option);

    // parse() rather than process(), which would print the error and end the program itself; this
    // way the text goes back to the caller. It also means help and version have to be handled by
    // hand below. An unknown option is reported even when --help is given with it.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    // showHelp() and showVersion() end the process, so no code after them runs. With both options
    // given, the help wins.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    // Catches a value given to a flag: in "--silent yes" the word yes is left over as a positional
    // argument.
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("Unexpected argument: ") + parser.positionalArguments().first();
        return false;
    }

    // isSet() decides, not the value, so --sn "" really sets an empty serial number instead of
    // keeping the default.
    for (qsizetype i = 0; i < textOptions.size(); ++i) {
        if (parser.isSet(textOptions[i]))
            *texts[i].target = parser.value(textOptions[i]);
    }
    // Escapes are resolved first, so that a typed \n becomes the line end to split at: "A\nB"
    // gives the lines A and B. Empty parts are kept, so a closing \n adds an empty last line.
    if (parser.isSet(appInfo))
        o.appInfo = QString::fromLatin1(unescape(parser.value(appInfo))).split(u'\n');

    // The comparison is exact, so "App" is refused. Without the option o.mode stays as it was.
    if (parser.isSet(mode)) {
        const QString m = parser.value(mode);
        if (m == QStringLiteral("app")) {
            o.mode = SimOptions::Mode::App;
        } else if (m == QStringLiteral("boot")) {
            o.mode = SimOptions::Mode::Boot;
        } else {
            *error = QStringLiteral("--mode must be app or boot, not ") + m;
            return false;
        }
    }
    if (parser.isSet(appPort))
        o.appPort = parser.value(appPort);
    if (parser.isSet(bootPort))
        o.bootPort = parser.value(bootPort);
    // Checked after both overrides, so the names finally in force are tested, whether typed or
    // default.
    if (!isPortName(o.appPort) || !isPortName(o.bootPort)) {
        *error = QStringLiteral("Port names are COM followed by a number");
        return false;
    }
    // A default can collide too: --app-port COM202 alone fails, because the boot loader's default
    // is COM202.
    if (o.appPort == o.bootPort) {
        *error = QStringLiteral("--app-port and --boot-port must differ");
        return false;
    }
    if (parser.isSet(serial))
        o.serial = parser.value(serial);
    // The serial becomes part of a folder name below and the last part of the PNP identities,
    // where a backslash separates the parts. A slash or backslash would add a level to one of
    // them. The check applies with --no-usb-serial as well, as the state folder still uses the
    // serial.
    if (o.serial.isEmpty() || o.serial.contains(u'/') || o.serial.contains(u'\\') ||
        o.serial.contains(u'\n')) {
        *error = QStringLiteral("--serial must be a non-empty text without slashes");
        return false;
    }
    o.noUsbSerial = parser.isSet(noUsbSerial);
    // value() gives an empty text when the option is missing, which is the "no USB port" case, so
    // no isSet() test is needed.
    o.usbPort = parser.value(usbPort);
    // Port entries are made of lines, and a line end inside the value would start a new one.
    if (o.usbPort.contains(u'\n')) {
        *error = QStringLiteral("--usb-port must be one line");
        return false;
    }

    struct Number
    {
        const QCommandLineOption *option;
        int minimum;
        int *target;
    };
    // The minimum is 0 where zero has a meaning of its own: --xm-cancel-after 0 cancels at the
    // first block, whereas the default -1 never does. An answer cannot be sent in fewer than one
    // piece, hence the 1.
    const Number numbers[] = {
        {&restartDelay, 0, &o.restartDelayMs},
        {&runDelay, 0, &o.runDelayMs},
        {&pieces, 1, &o.pieces},
        {&spread, 0, &o.spreadMs},
        {&vanishAfter, 0, &o.vanishAfterMs},
        {&xmNakFirst, 0, &o.xmNakFirst},
        {&xmCancelAfter, 0, &o.xmCancelAfter},
        {&xmVanishAfter, 0, &o.xmVanishAfter},
        {&storeWrongByte, 0, &o.storeWrongByte},
    };
    for (const Number &n : numbers) {
        // toInt() stores the number as part of the test, so passing it is all that is needed; an
        // option that is not given skips the call and keeps its default.
        if (parser.isSet(*n.option) && !toInt(parser.value(*n.option), n.minimum, n.target)) {
            *error = QStringLiteral("--") + n.option->names().first() +
                     QStringLiteral(" needs a whole number of at least ") +
                     QString::number(n.minimum);
            return false;
        }
    }

    // Flags are assigned outright, so a true already in o does not survive a command line without
    // the flag.
    o.silent = parser.isSet(silent);
    o.refuseSetAppCfg = parser.isSet(refuse);
    if (parser.isSet(trailing))
        o.trailing = unescape(parser.value(trailing));
    if (parser.isSet(vanishOn))
        o.vanishOn = parser.value(vanishOn);
    // The field is an optional: --raw-config "" sets it to an empty answer, which differs from
    // leaving the option out.
    if (parser.isSet(rawConfig))
        o.rawConfigAnswer = unescape(parser.value(rawConfig));
    if (parser.isSet(rawInfo)) {
        // Stored as an absolute path, so that it still names the same file if the current folder
        // changes. Testing it now makes a mistyped name fail at the start rather than when
        // GETINFOFILE is answered.
        o.rawInfoFile = QFileInfo(parser.value(rawInfo)).absoluteFilePath();
        if (!QFileInfo(o.rawInfoFile).isReadable()) {
            *error = QStringLiteral("Cannot read the --raw-info file ") + o.rawInfoFile;
            return false;
        }
    }
    o.xmNak = parser.isSet(xmNak);
    o.xmNeverStart = parser.isSet(xmNeverStart);
    o.xmNoEotAck = parser.isSet(xmNoEotAck);
    if (parser.isSet(image))
        o.imageFile = QFileInfo(parser.value(image)).absoluteFilePath();

    // The module's content: document first, then the configuration that
    // belongs to it.
    o.infoFile =
        parser.isSet(info) ? QFileInfo(parser.value(info)).absoluteFilePath() : defaultInfoFile();
    // An empty path stands for the built-in module and has no file to test.
    if (!o.infoFile.isEmpty() && !QFileInfo(o.infoFile).isReadable()) {
        *error = QStringLiteral("Cannot read the option definitions document ") + o.infoFile;
        return false;
    }
    QString configText;
    QString configSource;
    // --config wins over the other sources, also when the built-in module is used. configSource
    // records where the text came from for the error message, and stays empty as long as nothing
    // was found.
    if (parser.isSet(config)) {
        configText = parser.value(config);
        configSource = QStringLiteral("--config");
    } else if (o.infoFile.isEmpty()) {
        configText = QString::fromLatin1(builtinConfiguration());
        configSource = QStringLiteral("the built-in module");
    } else {
        const QFileInfo infoInfo(o.infoFile);
        // completeBaseName() cuts only the last suffix: for /tmp/engine.v2.xml the first try is
        // /tmp/engine.v2.cfg, the second /tmp/sample-module.cfg.
        const QString candidates[] = {
            infoInfo.absolutePath() + u'/' + infoInfo.completeBaseName() + QStringLiteral(".cfg"),
            infoInfo.absolutePath() + QStringLiteral("/sample-module.cfg")};
        for (const QString &candidate : candidates) {
            // The first file that can be read ends the search, whatever it holds. If its content
            // turns out not to be hex, that is an error and the second candidate is not tried.
            if (readText(candidate, &configText)) {
                configSource = candidate;
                break;
            }
        }
        // configSource is tested rather than configText, because an empty file was found and
        // deserves the message about its content below, not this one.
        if (configSource.isEmpty()) {
            *error = QStringLiteral("No configuration for ") + o.infoFile +
                     QStringLiteral(": give --config or put a .cfg file beside it");
            return false;
        }
    }
    // All three sources pass through the same check, so configHex ends up with an even, non-zero
    // number of digits; half its size is the length in bytes.
    o.configHex = cleanConfigHex(configText);
    if (o.configHex.isEmpty()) {
        *error = QStringLiteral("The configuration from ") + configSource +
                 QStringLiteral(" is not hex text of whole bytes");
        return false;
    }

    if (parser.isSet(state)) {
        o.stateDir = QFileInfo(parser.value(state)).absoluteFilePath();
    } else {
        // Asked last and only without --state, since the call may create a folder and should not
        // do so for a command line that is refused anyway. It puts its own reason into *error, so
        // nothing is added here.
        const QString runtime = runtimeFolder(error);
        if (runtime.isEmpty())
            return false;
        // With the default serial this ends in modcfg/sim-SIM0001. Simulators with different
        // serials thus keep separate state, while two runs with the same serial share it. The
        // folder is only named here, not created.
        o.stateDir = runtime + QStringLiteral("/modcfg/sim-") + o.serial;
    }
    return true;
}

} // namespace modsim
