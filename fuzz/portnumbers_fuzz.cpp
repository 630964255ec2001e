// The file that keeps system ports' numbers from run to run (ports.ini), as
// any program of the user may have left it.
//
// Input: the file's bytes.

#include "fuzzcheck.h"

#include "inidocument.h"
#include "portnumberstore.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

using namespace modcfg;
using namespace modcfg::fuzz;

namespace {

QTemporaryDir *folder;

QString describe(const StoredPort &entry)
{
    return QStringLiteral("COM%1 usb %2 %3:%4 serial %5 location %6 seen %7")
        .arg(entry.number)
        .arg(entry.key.usb)
        .arg(entry.key.vendor, 4, 16, QLatin1Char('0'))
        .arg(entry.key.product, 4, 16, QLatin1Char('0'))
        .arg(shown(entry.key.serial), shown(entry.key.location), entry.seen.toString(Qt::ISODate));
}

bool same(const QList<StoredPort> &a, const QList<StoredPort> &b, QString &difference)
{
    if (a.size() != b.size()) {
        difference = QStringLiteral("%1 entries, then %2").arg(a.size()).arg(b.size());
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].number != b[i].number || !(a[i].key == b[i].key) || a[i].seen != b[i].seen) {
            difference = describe(a[i]) + QStringLiteral(", then ") + describe(b[i]);
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    folder = new QTemporaryDir;
    FUZZ_CHECK(folder->isValid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray content = bytes(data, size);
    const QList<StoredPort> entries = PortNumberStore::parse(IniDocument::fromBytes(content));

    // One number, one device: every entry a number of 1 to 65535 and a
    // location, no number and no device twice.
    QSet<int> numbers;
    QSet<PortKey> keys;
    for (const StoredPort &entry : entries) {
        FUZZ_CHECK(entry.number >= 1 && entry.number <= 65535, describe(entry));
        FUZZ_CHECK(!entry.key.location.isEmpty(), describe(entry));
        FUZZ_CHECK(entry.key.usb || (entry.key.vendor == 0 && entry.key.product == 0 &&
                                     entry.key.serial.isEmpty()),
                   describe(entry));
        FUZZ_CHECK(!numbers.contains(entry.number), describe(entry));
        FUZZ_CHECK(!keys.contains(entry.key), describe(entry));
        numbers.insert(entry.number);
        keys.insert(entry.key);
    }

    // Written out, the entries read back as they were, and writing them out
    // again gives the same bytes.
    const QByteArray formatted = PortNumberStore::format(entries).toBytes();
    const QList<StoredPort> again = PortNumberStore::parse(IniDocument::fromBytes(formatted));
    QString difference;
    FUZZ_CHECK(same(entries, again, difference), difference);
    FUZZ_CHECK(PortNumberStore::format(again).toBytes() == formatted);

    // Through the file: read gives what parse gives; a change that adds a
    // device under a free number keeps every other entry and adds just it.
    const QString path = folder->filePath(QStringLiteral("ports.ini"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(content) == content.size());
    }
    const PortNumberStore store(path);
    const std::optional<QList<StoredPort>> read = store.read();
    FUZZ_CHECK(read.has_value());
    FUZZ_CHECK(same(entries, *read, difference), difference);

    int free = 1;
    while (numbers.contains(free))
        ++free;
    StoredPort added;
    added.number = free;
    added.key = PortKey{true, 0xC252, 0x1701, QStringLiteral("FUZZ\n=[x]%"),
                        QStringLiteral("pci-0000:00:14.0-usb-0:9:1.0 \"new\"")};
    added.seen = QDate(2026, 12, 30);
    const SettingsStatus status =
        store.update([&](QList<StoredPort> &stored) { stored.append(added); });
    FUZZ_CHECK(status.isOk());
    const std::optional<QList<StoredPort>> updated = store.read();
    FUZZ_CHECK(updated.has_value());
    FUZZ_CHECK(same(entries + QList<StoredPort>{added}, *updated, difference), difference);
    QFile::remove(path);
    return 0;
}
