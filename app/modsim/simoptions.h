#pragma once

// What the simulator was told on its command line. Every field has a
// working default; parseOptions() explains each option in --help.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace modsim {

struct SimOptions
{
    enum class Mode { App, Boot };

    // The module's content.
    QString infoFile;  // option definitions document; empty: built-in module
    QString configHex; // the configuration as hex text (already checked)
    QString sn = QStringLiteral("SIM0001-0042");
    QString ver = QStringLiteral("1.0");
    QString name = QStringLiteral("Simulated module");
    QString pdate = QStringLiteral("2024-03-15");
    QString vin = QStringLiteral("WSIM0000000000001");
    QString appName = QStringLiteral("SIMAPP");
    QString appVer = QStringLiteral("2.1.7");
    QString hwVer = QStringLiteral("HW 3");
    QStringList appInfo = {QStringLiteral("Simulated module application"),
                           QStringLiteral("Version 2.1.7"), QStringLiteral("Built 2024-03-01")};
    QString uid = QStringLiteral("0123456789ABCDEF");

    // Ports and identity on the bus.
    Mode mode = Mode::App;
    QString appPort = QStringLiteral("COM201");
    QString bootPort = QStringLiteral("COM202");
    QString serial = QStringLiteral("SIM0001");
    bool noUsbSerial = false; // the PNP identities carry no serial (it still names the state)
    QString usbPort;          // the USB port path both identities announce; empty: none
    int restartDelayMs = 300;
    int runDelayMs = 400;
    QString stateDir;

    // Faults of the boot loader's line protocol.
    bool silent = false;
    int pieces = 1;
    int spreadMs = 0;
    QByteArray trailing;
    bool refuseSetAppCfg = false;
    int storeWrongByte = -1;                   // < 0: SETAPPCFG stores what it was sent
    std::optional<QByteArray> rawConfigAnswer; // GETAPPCFG answered with exactly this
    QString rawInfoFile;                       // GETINFOFILE answered with its bytes
    int vanishAfterMs = -1;                    // < 0: never
    QString vanishOn;

    // The XMODEM receiver and its faults.
    bool xmNak = false;
    bool xmNeverStart = false;
    int xmNakFirst = 0;
    int xmCancelAfter = -1; // < 0: never
    bool xmNoEotAck = false;
    int xmVanishAfter = -1; // < 0: never
    QString imageFile;
};

// Fills options from the application's arguments. On --help or --version
// it prints and exits; on a bad option it returns false with a text.
[[nodiscard]] bool parseOptions(const QStringList &arguments, SimOptions &options, QString *error);

// Turns the escapes \n, \r, \t and \\ of a command-line text into bytes.
QByteArray unescape(const QString &text);

} // namespace modsim
