// Sends one file over a serial device with the program's XMODEM sender.
// Usage: xmodem_send DEVICE FILE
// Prints "result <bytes or error> seconds <transfer time>", and after an
// error what went wrong, and ends with 0 when the receiver acknowledged the
// whole file.

#include "porttable.h"
#include "readbinaryfile.h"
#include "statusline.h"
#include "systemserialport.h"
#include "xmodem.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

class QuietStatus : public modcfg::StatusLine
{
public:
    QString text() const override { return m_text; }
    void setText(const QString &text) override { m_text = text; }

private:
    QString m_text;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: xmodem_send DEVICE FILE\n");
        return 2;
    }
    QByteArray data;
    const qint32 length = modcfg::ReadBinaryFile(args[2], data);
    modcfg::PortTable table;
    modcfg::SystemSerialPort port(table);
    if (!port.setDevicePath(args[1]) || !port.setSettings(QStringLiteral("115200, N, 8, 1")) ||
        !port.open()) {
        std::fprintf(stderr, "xmodem_send: %s\n", qPrintable(port.errorString()));
        return 1;
    }
    QuietStatus status;
    modcfg::Xmodem sender;
    sender.XmodemInit(port, status);
    QElapsedTimer timer;
    timer.start();
    const qint32 result = sender.XmodemSend(data, length);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    port.close();
    if (result > length)
        std::printf("result %d seconds %.3f\n", int(result), seconds);
    else
        std::printf("result %d seconds %.3f: %s\n", int(result), seconds,
                    qPrintable(sender.failureText()));
    return result > length ? 0 : 1;
}
