// Times what the programs read from files a user or another program can make
// as large as they like, at growing sizes, and prints whether the time grows
// linearly: the port-number store (ports.ini) read as `list` reads it, an
// option definitions document with many attributes on one element, and a
// record added to a settings file of many records. Each line gives the size,
// the best of three runs and the time per unit; the ratio is the time per
// unit at the largest size over that at the smallest (1 = linear; PASS below
// 2, which leaves room for a loaded machine).

#include "deviceinfo.h"
#include "inidocument.h"
#include "optiondefinitions.h"
#include "portnumberstore.h"
#include "recordlist.h"
#include "settingsfile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

using namespace modcfg;

namespace {

// The least time of three runs, in milliseconds; a run longer than a few
// seconds is not repeated.
double Best(const std::function<void()> &run)
{
    double best = std::numeric_limits<double>::max();
    for (int r = 0; r < 3; ++r) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
        if (best > 3000)
            break;
    }
    return best;
}

QByteArray PortsFile(int sections)
{
    QByteArray data;
    for (int n = 1; n <= sections; ++n)
        data += "[COM" + QByteArray::number(n) + "]\nUSB=C252:1701\nSerial=SIM" +
                QByteArray::number(n) +
                "\nLocation=pci-0000:00:14.0-usb-0:" + QByteArray::number(n) +
                ":1.0\nSeen=2025-11-04\n";
    return data;
}

// A document whose options carry perElement attributes each, attributes in
// all (the ones the options need besides).
QString DefinitionsWithAttributes(int attributes, int perElement)
{
    QString options;
    for (int n = 0; n < attributes; n += perElement) {
        options += QStringLiteral("<O N=\"Mode%1\" S=\"0\" L=\"8\" T=\"INT\"").arg(n);
        for (int a = n; a < std::min(attributes, n + perElement); ++a)
            options += QStringLiteral(" a%1=\"x\"").arg(a);
        options += QStringLiteral("/>");
    }
    return QStringLiteral("<CFG><OPTS L=\"5\">") + options +
           QStringLiteral("</OPTS><PDF><C I=\"00000001\" N=\"Base\" V=\"01\">0000000100</C>"
                          "</PDF></CFG>");
}

QByteArray RecordList(int records)
{
    QByteArray data = "[STAT]\nQTY=" + QByteArray::number(records) + "\n";
    for (int n = 1; n <= records; ++n)
        data += "[" + RecordSectionName(quint32(n)).toLatin1() + "]\nSN=SN-" +
                QByteArray::number(n) + "\nVer=1.0\nName=TCU\nDate=2025-11-04\nUID=00112233AABB" +
                QByteArray::number(n % 10000).rightJustified(4, '0') + "\n";
    return data;
}

// Runs measure at each size and prints the figures; true when linear.
bool Series(const char *title, const char *unit, const std::vector<int> &sizes,
            const std::function<double(int)> &measure)
{
    std::printf("%s\n", title);
    std::vector<double> perUnit;
    for (const int size : sizes) {
        const double ms = measure(size);
        perUnit.push_back(ms * 1000.0 / size);
        std::printf("  %8d %-10s %10.1f ms  %8.3f us per %s\n", size, unit, ms, perUnit.back(),
                    unit);
        if (ms > 20000) {
            std::printf("  (larger sizes left out: this one took over 20 s)\n");
            break;
        }
    }
    const double ratio = perUnit.back() / perUnit.front();
    const bool pass = perUnit.size() == sizes.size() && ratio < 2.0;
    std::printf("  time per %s, %d against %d: ratio %.2f (1 = linear)  %s\n", unit,
                sizes[perUnit.size() - 1], sizes.front(), ratio, pass ? "PASS" : "FAIL");
    return pass;
}

} // namespace

int main()
{
    bool pass = true;

    pass &= Series(
        "ports.ini read as `list` reads it", "section", {1000, 2000, 4000, 8000}, [](int sections) {
            const QByteArray data = PortsFile(sections);
            qsizetype kept = 0;
            const double ms =
                Best([&] { kept = PortNumberStore::parse(IniDocument::fromBytes(data)).size(); });
            if (kept != sections)
                std::printf("  !! %lld of %d entries read\n", qlonglong(kept), sections);
            return ms;
        });

    // The reader compares each attribute of an element with every earlier
    // one: 200 per element (below the bound) grows linearly with the
    // document, and one element with all of them is refused at once.
    const auto parse = [](int attributes, int perElement, QString *reason) {
        DeviceInfo info;
        info.InfoFile = DefinitionsWithAttributes(attributes, perElement);
        return Best([&] { (void)ParseOptionDefinitions(info, reason); });
    };
    pass &= Series("option definitions, 200 attributes an element", "attribute",
                   {1000, 4000, 16000, 100000}, [&](int attributes) {
                       QString reason;
                       const double ms = parse(attributes, 200, &reason);
                       if (!reason.isEmpty())
                           std::printf("  !! %s\n", qPrintable(reason));
                       return ms;
                   });
    pass &= Series("option definitions, all attributes on one element", "attribute",
                   {1000, 4000, 16000, 100000}, [&](int attributes) {
                       QString reason;
                       const double ms = parse(attributes, attributes, &reason);
                       if (attributes == 100000)
                           std::printf("  refused: %s\n", qPrintable(reason));
                       return ms;
                   });

    QTemporaryDir dir;
    {
        // 1 000 000 sections (about 100 MB): refused by its size, at once.
        const QString path = dir.filePath(QStringLiteral("ports.ini"));
        QFile file(path);
        const QByteArray block = PortsFile(1000);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        for (int n = 0; n < 1000; ++n)
            file.write(block);
        file.close();
        bool refused = false;
        const double ms = Best([&] { refused = !PortNumberStore(path).read().has_value(); });
        std::printf("ports.ini of 1000000 sections (%lld bytes): %s in %.1f ms  %s\n",
                    qlonglong(QFileInfo(path).size()), refused ? "refused" : "read", ms,
                    refused ? "PASS" : "FAIL");
        pass &= refused;
        QFile::remove(path);
    }
    pass &= Series("a record added to a settings file", "record", {1000, 4000, 16000, 64000},
                   [&dir](int records) {
                       const QString path = dir.filePath(QStringLiteral("sniffer.ini"));
                       const QByteArray data = RecordList(records);
                       return Best([&] {
                           QFile file(path);
                           if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
                               std::printf("  !! cannot write %s\n", qPrintable(path));
                           file.close();
                           const RecordResult result = AddRecord(
                               SettingsFile(path), {QStringLiteral("SN-X"), {}, {}, {}, {}});
                           if (!result.status.isOk())
                               std::printf("  !! %s\n", qPrintable(result.status.text));
                       });
                   });
    return pass ? 0 : 1;
}
