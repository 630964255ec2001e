// While --wait waits, the ports are scanned when a folder they appear in
// changes, or after a while in any case, not on every look.

#include "portwatcher.h"
#include "wait.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace modcfg {
namespace {

TEST(PortWatcher, ScansAfterAChangeOrAfterAWhileOnly)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    PortWatcher watcher({folder.path(), folder.filePath(QStringLiteral("not-there"))}, 60000);
    Wait(300);
    EXPECT_FALSE(watcher.scanDue()); // nothing changed

    QFile port(folder.filePath(QStringLiteral("COM202.port")));
    ASSERT_TRUE(port.open(QIODevice::WriteOnly));
    port.close();
    bool due = false;
    for (int i = 0; i < 50 && !due; ++i) {
        Wait(100);
        due = watcher.scanDue();
    }
    EXPECT_TRUE(due);
    EXPECT_FALSE(watcher.scanDue()); // once per change

    PortWatcher slow({}, 200);
    EXPECT_FALSE(slow.scanDue());
    Wait(300);
    EXPECT_TRUE(slow.scanDue()); // nothing to watch: after a while all the same
    EXPECT_FALSE(slow.scanDue());
}

} // namespace
} // namespace modcfg
