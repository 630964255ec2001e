// The port selection window against two simulated modules: each port is
// shown with its module's USB serial, and after "Enter Boot" the boot list
// selects the module that was switched, not the one selected before.

#include "frmportcontrol.h"
#include "modsimprocess.h"
#include "portlistmodel.h"
#include "porttable.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace modcfg {
namespace {

TEST(PortWindowTwoModules, EnterBootSelectsTheSwitchedModule)
{
    // Module A waits in its boot loader; module B runs its application.
    ModsimProcess a;
    ASSERT_TRUE(a.start(
        {"--mode", "boot", "--app-port", "COM233", "--boot-port", "COM234", "--serial", "PW-A"}))
        << a.errorText().toStdString();
    ModsimProcess b;
    ASSERT_TRUE(b.start(
        {"--mode", "app", "--app-port", "COM231", "--boot-port", "COM232", "--serial", "PW-B"}))
        << b.errorText().toStdString();

    PortTable table;
    frmPortControl ports(table);
    ports.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ports));
    QComboBox *running = ports.cmbUSBDevList();
    QComboBox *boot = ports.cmbUSBBootList();
    ASSERT_EQ(boot->currentText().toStdString(), "COM234 (PW-A)");
    EXPECT_EQ(ports.txtSelPort()->text().toStdString(), "COM234");

    EXPECT_EQ(running->currentText().toStdString(), "COM231 (PW-B)");
    running->setCurrentIndex(running->findData(231));
    ASSERT_GE(running->currentIndex(), 0);
    emit running->activated(running->currentIndex());
    ports.cmdSwitchToBoot()->click();
    ASSERT_TRUE(b.waitForReady(QStringLiteral("boot")));
    // The restart may finish after the closing scan; Scan shows it then.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (boot->findData(232) >= 0)
                return true;
            ports.cmdScan()->click();
            return false;
        },
        20000));
    EXPECT_EQ(boot->findData(234), boot->count() - 1) << "A is still listed";
    // Two modules in boot, told apart by their serials.
    EXPECT_EQ(boot->currentText().toStdString(), "COM232 (PW-B)");
    EXPECT_EQ(boot->itemText(boot->findData(234)).toStdString(), "COM234 (PW-A)");
    EXPECT_EQ(ports.txtSelPort()->text().toStdString(), "COM232");
    EXPECT_EQ(ports.model().txtSelPort().toStdString(), "COM232");
    EXPECT_TRUE(boot->toolTip().contains(QStringLiteral("boot loader")))
        << boot->toolTip().toStdString();

    // From now on the technician's pick holds across scans.
    boot->setCurrentIndex(boot->findData(234));
    emit boot->activated(boot->currentIndex());
    ports.cmdScan()->click();
    EXPECT_EQ(ports.txtSelPort()->text().toStdString(), "COM234");
}

} // namespace
} // namespace modcfg
