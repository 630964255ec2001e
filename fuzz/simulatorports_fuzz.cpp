// The registration entries of running simulators (<COMn>.port in the
// runtime folder), as any process of the user may have written them.
//
// Input: the text of up to two entries, separated by GS (0x1D). "$PID" in
// them stands for the process that holds the entries' locks, as a running
// simulator does (a child of this process, started once), "$DEV" for a file
// that exists.

#include "fuzzcheck.h"

#include "porttable.h"
#include "simulatorportenumerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

using namespace modcfg;
using namespace modcfg::fuzz;

namespace {

constexpr char Separator = '\x1d';
const char *const EntryNames[] = {"COM5.port", "COM6.port"};

QTemporaryDir *folder;
pid_t holder = 0;

QString entryPath(int i)
{
    return folder->filePath(QString::fromLatin1(EntryNames[i]));
}

// A child that locks every entry as a simulator does and keeps the locks
// until this process ends (its end of the pipe then reads as closed).
void startHolder()
{
    int ready[2];
    int alive[2];
    FUZZ_CHECK(::pipe(ready) == 0 && ::pipe(alive) == 0);
    QList<QByteArray> names;
    for (int i = 0; i < 2; ++i) {
        QFile file(entryPath(i));
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        names << QFile::encodeName(entryPath(i));
    }
    holder = ::fork();
    FUZZ_CHECK(holder >= 0);
    if (holder == 0) {
        ::close(ready[0]);
        ::close(alive[1]);
        for (const QByteArray &name : names) {
            const int fd = ::open(name.constData(), O_RDWR);
            struct flock lock = {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0)
                ::_exit(1);
        }
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1)
            ::_exit(1);
        char none;
        while (::read(alive[0], &none, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(alive[0]);
    char byte = 0;
    FUZZ_CHECK(::read(ready[0], &byte, 1) == 1, QStringLiteral("the lock holder did not start"));
    ::close(ready[0]);
}

QString describe(const PortRecord &record)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(record.DeviceID, shown(record.PNPDeviceID), shown(record.Description),
             shown(record.stablePath));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    folder = new QTemporaryDir;
    FUZZ_CHECK(folder->isValid());
    // Before any thread is started.
    startHolder();
    static QCoreApplication app(*argc, *argv);
    QFile device(folder->filePath(QStringLiteral("device")));
    FUZZ_CHECK(device.open(QIODevice::WriteOnly));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QList<QByteArray> entries = bytes(data, size).split(Separator);
    while (entries.size() < 2)
        entries << QByteArray();
    for (int i = 0; i < 2; ++i) {
        QByteArray &text = entries[i];
        text.replace("$PID", QByteArray::number(qint64(holder)));
        text.replace("$DEV", QFile::encodeName(folder->filePath(QStringLiteral("device"))));
        // Written in place, so that the holder's lock stays on it.
        QFile file(entryPath(i));
        FUZZ_CHECK(file.open(QIODevice::ReadWrite));
        FUZZ_CHECK(file.resize(0) && file.write(text) == text.size());
    }

    PortTable table;
    SimulatorPortEnumerator enumerator(table, folder->path());
    const PortEnumeration found = enumerator.enumerate();
    FUZZ_CHECK(found.ok && !found.walkFailed);
    FUZZ_CHECK(found.records.size() <= 2, QString::number(found.records.size()));

    QSet<QString> names;
    for (const PortRecord &record : found.records) {
        // A name of its own, in the table under that name as a simulated port
        // whose device exists.
        FUZZ_CHECK(!names.contains(record.DeviceID), describe(record));
        names.insert(record.DeviceID);
        const QString path = table.pathForName(record.DeviceID);
        FUZZ_CHECK(!path.isEmpty() && QFileInfo::exists(path), describe(record));
        FUZZ_CHECK(record.Description.endsWith(QStringLiteral(" on ") + path), describe(record));
        FUZZ_CHECK(record.stablePath == path, describe(record));
        const int number = table.number(path);
        FUZZ_CHECK(number > 0 && table.isSimulated(number) &&
                       PortTable::portName(number) == record.DeviceID,
                   describe(record));
        // An entry counts only with the holder's process number in a whole
        // line of its own.
        bool named = false;
        for (const QByteArray &entry : entries) {
            const QByteArray whole = entry.left(entry.lastIndexOf('\n') + 1);
            for (const QByteArray &bytes : whole.split('\n')) {
                const QString line = QString::fromUtf8(bytes).trimmed();
                const qsizetype eq = line.indexOf(u'=');
                if (eq > 0 && line.left(eq).trimmed() == u"pid" &&
                    line.mid(eq + 1).trimmed() == QString::number(qint64(holder)))
                    named = true;
            }
        }
        FUZZ_CHECK(named, describe(record));
    }

    // Looked at again, with a fresh table, the entries give the same ports.
    PortTable second;
    SimulatorPortEnumerator again(second, folder->path());
    const PortEnumeration next = again.enumerate();
    FUZZ_CHECK(next.records.size() == found.records.size());
    for (qsizetype i = 0; i < next.records.size(); ++i)
        FUZZ_CHECK(describe(next.records[i]) == describe(found.records[i]),
                   describe(next.records[i]));
    return 0;
}
