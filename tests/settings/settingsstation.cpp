// Another process for the settings tests where no fork() is to be had
// (Windows): a station that holds the lock of a settings file, or dies
// holding it, or records modules into the file.
//   settingsstation hold PATH     locks, prints 1 (0 when the lock failed),
//                                 lets go when its standard input closes
//   settingsstation die PATH      locks, prints 1 and ends without letting go
//   settingsstation record PATH STATION COUNT
//                                 records COUNT modules "STATION.i", one line
//                                 "STATION.i NUMBER" (or "... failed:TEXT") each

#include "recordlist.h"
#include "settingsfile.h"
#include "settingslock.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace modcfg;
using namespace std::chrono_literals;

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (std::strcmp(argv[1], "hold") == 0 || std::strcmp(argv[1], "die") == 0) {
        auto *lock = new SettingsLock(path); // never destroyed when dying
        std::printf("%c\n", lock->acquire(1s).isOk() ? '1' : '0');
        std::fflush(stdout);
        if (std::strcmp(argv[1], "die") == 0)
            std::_Exit(0);
        while (std::getchar() != EOF) {
        }
        delete lock;
        return 0;
    }
    if (std::strcmp(argv[1], "record") == 0 && argc == 5) {
        const SettingsFile file(path);
        const int count = std::atoi(argv[4]);
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("%1.%2").arg(QString::fromLocal8Bit(argv[3])).arg(i);
            const RecordResult result =
                AddRecord(file, {QStringLiteral("SN-") + id, QStringLiteral("Ver-") + id,
                                 QStringLiteral("Name-") + id, QStringLiteral("Date-") + id,
                                 QStringLiteral("UID-") + id});
            const QString line =
                id + QLatin1Char(' ') +
                (result.status.isOk() ? QString::number(result.number)
                                      : QStringLiteral("failed:") + result.status.text);
            std::printf("%s\n", line.toUtf8().constData());
            std::fflush(stdout);
        }
        return 0;
    }
    return 2;
}
