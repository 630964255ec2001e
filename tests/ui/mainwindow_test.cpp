// The main window and the port window end to end, against the simulated
// module (modsim) on a pseudo-terminal.

#include "configurationfile.h"
#include "dialogvalueeditors.h"
#include "flowguard.h"
#include "frmdevicecofigurator.h"
#include "frmintvaledit.h"
#include "frmportcontrol.h"
#include "functions.h"
#include "generatedmodule.h"
#include "inmemoryoptiontree.h"
#include "messagelistbox.h"
#include "modsimprocess.h"
#include "moduleconfigframe.h"
#include "moduleconfiguration.h"
#include "optionspanel.h"
#include "optiontreeeditor.h"
#include "optiontreeview.h"
#include "portlistmodel.h"
#include "porttable.h"
#include "statusbarline.h"
#include "systemserialport.h"
#include "tracelog.h"

#include "firmwareinfoframe.h"
#include "moduleinfoframe.h"

#include "modalanswer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace modcfg {
namespace {

// Drives the real main and port windows against a simulated module process and checks what the
// technician sees together with the commands the module received. A test starts the simulator,
// creates the window, reads the module through the port window, then acts on the tree, buttons or
// menus. Dialogs run nested inside the click that opens them, so their answers are armed before
// the click. The fixture counts the flow guard's idle reports, which tell a test that a flow has
// ended. Since an edit rebuilds the option tree, tests carry node keys across edits and look the
// nodes up again.
constexpr int FlowTimeoutMs = 60000;

// Identity the simulator is started with, and the box that must show it.
struct IdentityField
{
    // The simulator's command line option; the readout test passes it with the value as a separate
    // argument.
    const char *option;
    const char *value;
    // Object name of the box, as boxText looks it up.
    const char *box;
};

// The values differ from what the simulator reports on its own, for example "HW 9" here against
// "HW 3" in the vanished module test, so a box that shows one of them got it from this run's
// module.
constexpr IdentityField identity[] = {
    {"--sn", "UI-SN-0815", "txtSN"},          {"--ver", "4.2", "txtPVer"},
    {"--name", "Door module", "txtPName"},    {"--pdate", "2025-11-30", "txtPDate"},
    {"--vin", "WUI00000000000042", "txtVIN"}, {"--app-name", "DOORAPP", "txtFWName"},
    {"--app-ver", "7.0.1", "txtFWVer"},       {"--hw-ver", "HW 9", "txtHWVer"},
};

// Looks a box up by object name and reads it whether it is a single-line or a multi-line one. A
// missing or different widget gives a marker text instead of an empty string, so a check that a
// box is empty cannot pass because the box is not there.
QString boxText(QWidget *window, const char *name)
{
    QWidget *w = window->findChild<QWidget *>(QString::fromLatin1(name));
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->text();
    if (auto *multi = qobject_cast<QPlainTextEdit *>(w))
        return multi->toPlainText();
    return QStringLiteral("<no box %1>").arg(QString::fromLatin1(name));
}

// Answers the port window the next time it is shown: the boot-mode port
// portName is selected and Select pressed, or Cancel when portName is empty.
void answerPortWindow(const QString &portName)
{
    // portName is captured by value because the handler runs later, after this function has
    // returned.
    test::answerNextModal([portName](QWidget *w) {
        auto *ports = qobject_cast<frmPortControl *>(w);
        ASSERT_NE(ports, nullptr);
        if (portName.isEmpty()) {
            ports->cmdCancel()->click();
            return;
        }
        // The entry is chosen through the model by its text. If no entry carries portName, the
        // loop selects nothing and Select is pressed with whatever the window had chosen itself.
        const QList<PortListEntry> &boot = ports->model().cmbUSBBootList();
        for (int i = 0; i < boot.size(); ++i)
            if (boot[i].text == portName)
                ports->model().selectBootListEntry(i);
        ports->cmdSelect()->click();
    });
}

// Answers the next message box (other than ignore) with a key, as the
// technician's keyboard does: the key goes to the box's focused button.
void answerBoxWithKey(QString &text, Qt::Key key, QWidget *ignore = nullptr)
{
    // text is held by reference and filled only when the box appears, so the caller's string must
    // live until then. ignore names a window that may still be the modal one at that moment and
    // must not be taken for the awaited box.
    test::answerNextModal(
        [&text, key](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            ASSERT_NE(box, nullptr);
            text = box->text();
            // Without a focused button the key goes to the box itself, which still handles Enter
            // and Escape.
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, key);
        },
        20000, ignore);
}

// Answers the next message box (other than ignore) with a key meant as
// Cancel and, until expectNothingAfter(), closes every modal window that
// comes after it (Cancel): a flow that goes on after the key then ends, and
// the test fails naming what it showed, instead of waiting for ever for
// someone to answer.
class CancelWithKey
{
public:
    CancelWithKey(QString &text, Qt::Key key, QWidget *ignore = nullptr)
        : m_text(text)
    {
        m_answer = test::answerNextModal(
            [this, &text, key](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                ASSERT_NE(box, nullptr);
                text = box->text();
                m_closer = test::rejectEveryModal(m_after, box);
                QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, key);
            },
            20000, ignore);
    }
    CancelWithKey(const CancelWithKey &) = delete;
    CancelWithKey &operator=(const CancelWithKey &) = delete;
    ~CancelWithKey() { stop(); }

    void expectNothingAfter()
    {
        stop();
        EXPECT_TRUE(m_after.isEmpty()) << "after the key on \"" << m_text.toStdString()
                                       << "\" came: " << m_after.join(u'|').toStdString();
    }

private:
    void stop()
    {
        delete m_answer.data();
        delete m_closer.data();
    }

    const QString &m_text;
    QPointer<QTimer> m_answer;
    QPointer<QTimer> m_closer;
    QStringList m_after;
};

// Answers the next message box (other than ignore) by clicking one of its
// buttons.
void answerBoxWithButton(QString &text, QMessageBox::StandardButton button,
                         QWidget *ignore = nullptr)
{
    test::answerNextModal(
        [&text, button](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            ASSERT_NE(box, nullptr);
            text = box->text();
            ASSERT_NE(box->button(button), nullptr);
            box->button(button)->click();
        },
        20000, ignore);
}

class MainWindowTest : public testing::Test
{
protected:
    // Starts a simulator in boot mode with a generated module of `options`
    // options holding its "Variant 0"; returns that configuration.
    QByteArray startGeneratedModule(int options)
    {
        QFile info(generated.filePath(QStringLiteral("generated.xml")));
        EXPECT_TRUE(info.open(QIODevice::WriteOnly));
        info.write(bench::GenerateModule(options).toLatin1());
        info.close();
        QByteArray held(4 + options, '\0');
        held[0] = 1;
        for (int n = 0; n < options; ++n)
            held[4 + n] = char(n % bench::ItemsPerOption);
        startSim({QStringLiteral("--mode"), QStringLiteral("boot"), QStringLiteral("--info"),
                  info.fileName(), QStringLiteral("--config"), StrToHex(held)});
        return held;
    }
    void startSim(QStringList arguments)
    {
        ASSERT_TRUE(sim.start(arguments)) << sim.errorText().toStdString();
    }

    // Creates and shows the window with a serial port the test can still observe. Both signals are
    // connected before the window is shown, so the counters miss nothing the technician could
    // start.
    void createWindow()
    {
        auto port = std::make_unique<SystemSerialPort>(table);
        // The raw pointer is taken before ownership moves into the window. It serves to ask
        // whether a flow left the port open, and is valid only as long as the window keeps the
        // port.
        devicePort = port.get();
        window = std::make_unique<frmDeviceCofigurator>(table, std::move(port), nullptr);
        QObject::connect(&window->guard(), &FlowGuard::idle, [this] { ++idles; });
        QObject::connect(window.get(), &frmDeviceCofigurator::unloaded,
                         [this] { unloaded = true; });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Gives widget the keyboard focus in its window, made the active one. The
    // port window, closed a moment ago, may still be made active by a late
    // event of the platform: the window is activated again until the focus
    // is there.
    [[nodiscard]] static bool focusInActiveWindow(QWidget *widget)
    {
        // The condition is tried repeatedly for up to five seconds, and each try asks for
        // activation and focus again. The result has to be used, since key presses sent without
        // the focus would test something else.
        return QTest::qWaitFor(
            [widget] {
                if (!widget->window()->isActiveWindow())
                    widget->window()->activateWindow();
                widget->setFocus(Qt::OtherFocusReason);
                // This is the focus of the whole application, which a widget has only while its
                // window is the active one. The window's own focusWidget() would already name it
                // in an inactive window.
                return QApplication::focusWidget() == widget;
            },
            5000);
    }

    // Clicks a button from the event loop (its flow runs nested) and waits
    // until the flow reports idle.
    void clickAndWait(QPushButton *button)
    {
        // The count is taken before the click and compared afterwards, so idle reports of earlier
        // flows do not count. With two flows finished, before is 2 and the wait ends when idles
        // reaches 3.
        const int before = idles;
        // The click is only queued here and runs once the wait below turns the event loop. The
        // button's handler returns when its whole flow, dialogs included, is over.
        QTimer::singleShot(0, button, &QPushButton::click);
        EXPECT_TRUE(QTest::qWaitFor([&] { return idles > before; }, FlowTimeoutMs));
    }

    // Runs one whole readout. An empty portName cancels the port window. The armed handler expects
    // the port window as the next modal one, so a question about unwritten changes appearing first
    // makes the test fail; callers with pending edits answer that question themselves.
    void readInfo(const QString &portName)
    {
        answerPortWindow(portName);
        clickAndWait(window->cmdRdDevInfo());
    }

    // The check box of a node, made visible first.
    QPoint checkBoxOf(OptionTree::Node node)
    {
        OptionTreeView *view = window->options()->tvOptions();
        const QModelIndex item = view->indexOf(node);
        view->scrollTo(item);
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = view->visualRect(item);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        return view->style()
            ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view)
            .center();
    }

    // An unchecked item of an unlocked list option (its option expanded),
    // whose click changes the configuration.
    OptionTree::Node uncheckedListItem()
    {
        InMemoryOptionTree &tree = window->optionTree();
        const OptionTree::Node root = tree.roots().value(0, OptionTree::NoNode);
        for (OptionTree::Node o = tree.firstChild(root); o != OptionTree::NoNode;
             o = tree.nextSibling(o)) {
            if (tree.foreColour(o) != OptionTree::Colour::Black || tree.childCount(o) < 2)
                continue;
            for (OptionTree::Node v = tree.firstChild(o); v != OptionTree::NoNode;
                 v = tree.nextSibling(v))
                if (!tree.isChecked(v)) {
                    tree.setExpanded(o, true);
                    return v;
                }
        }
        return OptionTree::NoNode;
    }

    // Reads the module on the simulator's port and edits one unlocked list
    // option through its check box; returns the node's key.
    QString readAndEdit()
    {
        readInfo(sim.firstReady().portName);
        const OptionTree::Node target = uncheckedListItem();
        EXPECT_NE(target, OptionTree::NoNode);
        // The key is read before the click, which rebuilds the tree and makes target stale.
        const QString key = window->optionTree().key(target);
        QTest::mouseClick(window->options()->tvOptions()->viewport(), Qt::LeftButton, {},
                          checkBoxOf(target));
        return key;
    }
    // The option node of a value node's key.
    OptionTree::Node optionOf(const QString &valueKey)
    {
        return window->optionTree().find(valueKey.left(14));
    }

    QTemporaryDir generated;
    // Still running when the window is destroyed, since members go in reverse order of
    // declaration.
    ModsimProcess sim;
    PortTable table;
    // Owned by window; null until createWindow has run.
    SystemSerialPort *devicePort = nullptr;
    std::unique_ptr<frmDeviceCofigurator> window;
    // Idle reports since the window was created. Compare it with an earlier value instead of
    // expecting an absolute number.
    int idles = 0;
    // Set by the window's unloaded signal, which tells a completed close from a refused one.
    bool unloaded = false;
};

TEST_F(MainWindowTest, StartStateAndUnloadOrder)
{
    createWindow();
    frmDeviceCofigurator &w = *window;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Device Info"));
    // Every text box is display only and empty.
    const QList<QLineEdit *> lines = w.centralWidget()->findChildren<QLineEdit *>();
    for (QLineEdit *box : lines) {
        if (box->parent() == w.moduleConfig()->cmbConfigList() || box == w.options()->txtFilter())
            continue; // the list's own text line, the filter box
        EXPECT_TRUE(box->isReadOnly()) << box->objectName().toStdString();
        EXPECT_TRUE(box->text().isEmpty()) << box->objectName().toStdString();
    }
    for (QPlainTextEdit *box : w.centralWidget()->findChildren<QPlainTextEdit *>()) {
        EXPECT_TRUE(box->isReadOnly()) << box->objectName().toStdString();
        EXPECT_TRUE(box->toPlainText().isEmpty()) << box->objectName().toStdString();
    }
    for (const char *name :
         {"txtSN", "txtPDate", "txtPVer", "txtPName", "txtVIN", "txtFWName", "txtFWVer", "txtHWVer",
          "txtAppInfo", "txtConfigInfo", "txtAppConfig", "txtCfgEdited"})
        EXPECT_EQ(boxText(&w, name), QString()) << name;
    EXPECT_TRUE(w.cmdRdDevInfo()->isEnabled());
    EXPECT_FALSE(w.cmdFWUpdate()->isEnabled());
    EXPECT_FALSE(w.cmdWriteConfig()->isEnabled());
    EXPECT_FALSE(w.moduleConfig()->cmdSelPredefCfg()->isEnabled());
    EXPECT_FALSE(w.moduleConfig()->cmbConfigList()->isEnabled());
    EXPECT_EQ(w.moduleConfig()->cmbConfigList()->count(), 0);
    EXPECT_EQ(w.moduleConfig()->lblShortInfoCfgName()->text(),
              QStringLiteral("Short configuration info"));
    EXPECT_EQ(w.cmdRdDevInfo()->text(), QStringLiteral("Read info"));
    EXPECT_EQ(w.cmdFWUpdate()->text(), QStringLiteral("Update"));
    EXPECT_EQ(w.cmdWriteConfig()->text(), QStringLiteral("Write"));
    // The menus' texts with their mnemonics.
    EXPECT_EQ(w.mnuTools()->title(), QStringLiteral("&Tools"));
    EXPECT_EQ(w.mnuEditor()->text(), QStringLiteral("&Data Base Viewer/Editor"));
    EXPECT_EQ(w.statusLine()->objectName(), QStringLiteral("StatusBar"));
    EXPECT_EQ(w.options()->tvOptions()->model()->rowCount(), 0);
    // The menu entry does nothing, and is shown disabled.
    EXPECT_FALSE(w.mnuEditor()->isEnabled());
    w.mnuEditor()->trigger();
    EXPECT_TRUE(w.options()->txtCfgEdited()->toPlainText().isEmpty());
    EXPECT_TRUE(w.options()->lblColourLegend()->text().contains(
        QStringLiteral("locked by the predefined configuration")));

    // The boxes of "Module info" and "Firmware info" line up.
    for (const auto &[upper, lower] :
         {std::pair<QWidget *, QWidget *>{w.moduleInfo()->txtSN(), w.firmwareInfo()->txtFWName()},
          {w.moduleInfo()->txtVIN(), w.firmwareInfo()->txtAppInfo()}}) {
        EXPECT_EQ(upper->mapTo(&w, QPoint(0, 0)).x(), lower->mapTo(&w, QPoint(0, 0)).x());
        EXPECT_EQ(upper->width(), lower->width());
    }

    // Tab goes from "Read info" to the tree; the display boxes come after
    // the (here still disabled) list and buttons.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.cmdRdDevInfo()->setFocus();
    QTest::keyClick(w.cmdRdDevInfo(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.options()->tvOptions());
    QTest::keyClick(w.options()->tvOptions(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.moduleInfo()->txtSN());

    // Load created the port window, hidden; the editors wait for first use.
    ASSERT_NE(w.portControl(), nullptr);
    EXPECT_FALSE(w.portControl()->isVisible());
    EXPECT_EQ(w.portControl()->windowTitle(), QStringLiteral("USB Device selection"));
    EXPECT_EQ(w.valueEditors().intDialog(), nullptr);

    // Open two of the three editors, then close the window: they go in the
    // window's order, the port window last; the third is never created.
    QStringList destroyed;
    auto cancelNext = [] {
        test::answerNextModal(
            [](QWidget *d) { d->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click(); });
    };
    cancelNext();
    w.valueEditors().runStr(w.treeEditor().strEditor());
    cancelNext();
    w.valueEditors().runInt(w.treeEditor().intEditor());
    for (QObject *o : {static_cast<QObject *>(w.valueEditors().intDialog()),
                       static_cast<QObject *>(w.valueEditors().strDialog()),
                       static_cast<QObject *>(w.portControl())}) {
        const QString name = o->objectName();
        QObject::connect(o, &QObject::destroyed, [&destroyed, name] { destroyed << name; });
    }
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(unloaded);
    EXPECT_EQ(destroyed, (QStringList{"frmIntValEdit", "frmStrValEdit", "frmPortControl"}));
    EXPECT_EQ(w.valueEditors().binDialog(), nullptr);
}

TEST_F(MainWindowTest, ReadoutFillsTheWindowAndTheTreeEdits)
{
    QStringList args{QStringLiteral("--mode"), QStringLiteral("boot")};
    for (const IdentityField &f : identity)
        args << QString::fromLatin1(f.option) << QString::fromLatin1(f.value);
    startSim(args);
    const QString port = sim.firstReady().portName;
    createWindow();

    readInfo(port);
    EXPECT_EQ(sim.commands(),
              (QStringList{"GETSN", "GETVER", "GETNAME", "GETPDATE", "GETVIN", "GETAPPNAME",
                           "GETAPPVER", "GETHWVER", "GETAPPCFG", "GETINFOFILE", "GETAPPINFO"}));
    for (const IdentityField &f : identity)
        EXPECT_EQ(boxText(window.get(), f.box), QString::fromLatin1(f.value)) << f.box;
    EXPECT_FALSE(boxText(window.get(), "txtAppInfo").isEmpty());
    const QString readHex = CleanHex(boxText(window.get(), "txtAppConfig"));
    EXPECT_FALSE(readHex.isEmpty());
    EXPECT_EQ(window->options()->txtCfgEdited()->toPlainText(), readHex);

    QComboBox *list = window->moduleConfig()->cmbConfigList();
    ASSERT_GE(list->count(), 2);
    EXPECT_EQ(list->itemText(list->count() - 1), QStringLiteral("READED CONFIG"));
    EXPECT_EQ(list->currentIndex(), list->count() - 1);
    EXPECT_TRUE(list->isEnabled());
    EXPECT_EQ(window->moduleConfig()->lblShortInfoCfgName()->text(),
              QStringLiteral("Short info for configuration: READED CONFIG"));
    EXPECT_EQ(window->moduleConfig()->txtConfigInfo()->text(),
              window->configuration().deviceInfo().Predefs.Items.last().H);
    EXPECT_TRUE(window->cmdWriteConfig()->isEnabled());
    EXPECT_TRUE(window->cmdFWUpdate()->isEnabled());
    EXPECT_TRUE(window->cmdRdDevInfo()->isEnabled());
    EXPECT_TRUE(window->moduleConfig()->cmdSelPredefCfg()->isEnabled());
    InMemoryOptionTree &tree = window->optionTree();
    ASSERT_EQ(window->options()->tvOptions()->model()->rowCount(), 1);
    const OptionTree::Node root = window->options()->tvOptions()->nodeAt(
        window->options()->tvOptions()->model()->index(0, 0));
    EXPECT_GT(tree.childCount(root), 0);
    EXPECT_FALSE(devicePort->isOpen());

    // A click on an unchecked item of an unlocked list option checks it and
    // changes the write box.
    const OptionTree::Node target = uncheckedListItem();
    ASSERT_NE(target, OptionTree::NoNode) << "no unlocked list option in the sample module";
    const QString key = tree.key(target);
    const QString before = window->options()->txtCfgEdited()->toPlainText();
    QTest::mouseClick(window->options()->tvOptions()->viewport(), Qt::LeftButton, {},
                      checkBoxOf(target));
    EXPECT_NE(window->options()->txtCfgEdited()->toPlainText(), before);
    // The tree was rebuilt from the new configuration: the item is now the
    // checked one.
    EXPECT_TRUE(tree.isChecked(tree.find(key)));
    EXPECT_TRUE(tree.isBold(tree.find(key)));

    // "READED CONFIG" and Select restore what was read, once the technician
    // agreed to throw the edit away.
    QString question;
    test::answerNextModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        question = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    window->moduleConfig()->cmdSelPredefCfg()->click();
    EXPECT_TRUE(question.contains(QStringLiteral("Throw them away?"))) << question.toStdString();
    EXPECT_EQ(window->options()->txtCfgEdited()->toPlainText(), readHex);

    // A second readout rebuilds everything once more.
    readInfo(port);
    EXPECT_EQ(window->options()->txtCfgEdited()->toPlainText(), readHex);
    EXPECT_EQ(list->itemText(list->count() - 1), QStringLiteral("READED CONFIG"));
    EXPECT_EQ(window->options()->tvOptions()->model()->rowCount(), 1);
}

// A readout whose module cannot be opened leaves nothing of the last module:
// no configuration a Write could send to this one, no identity.
TEST_F(MainWindowTest, FailedReadInfoLeavesNothingOfTheLastModule)
{
    startSim({QStringLiteral("--mode"), QStringLiteral("boot")});
    const QString port = sim.firstReady().portName;
    createWindow();
    readInfo(port);
    ASSERT_FALSE(window->options()->txtCfgEdited()->toPlainText().isEmpty());
    ASSERT_TRUE(window->cmdWriteConfig()->isEnabled());

    // Another program takes the port between the choice and the opening.
    // (A simulator stopped there would free its pty, which a simulator of a
    // test running beside this one may get at once: the window would then
    // open that one.)
    SystemSerialPort holder(table);
    ASSERT_TRUE(holder.setDevicePath(sim.firstReady().device));
    QString message;
    QPointer<QTimer> errorAnswer;
    test::answerNextModal([&](QWidget *w) {
        auto *ports = qobject_cast<frmPortControl *>(w);
        ASSERT_NE(ports, nullptr);
        ASSERT_TRUE(holder.open());
        errorAnswer = test::answerNextModal(
            [&](QWidget *box) {
                if (auto *b = qobject_cast<QMessageBox *>(box)) {
                    message = b->text();
                    b->button(QMessageBox::Ok)->click();
                }
            },
            20000, ports);
        ports->cmdSelect()->click();
    });
    clickAndWait(window->cmdRdDevInfo());
    EXPECT_EQ(message, QStringLiteral("CommPort Error"));
    EXPECT_TRUE(window->options()->txtCfgEdited()->toPlainText().isEmpty());
    EXPECT_FALSE(window->cmdWriteConfig()->isEnabled());
    EXPECT_FALSE(window->configuration().isLoaded());
    EXPECT_EQ(window->options()->tvOptions()->model()->rowCount(), 0);
    EXPECT_TRUE(boxText(window.get(), "txtSN").isEmpty());
    EXPECT_TRUE(boxText(window.get(), "txtAppConfig").isEmpty());
    // A box that never came must not be answered in the next test.
    delete errorAnswer.data();
}

// The change list of a module with 10 000 options comes in a box that fits
// the screen and scrolls, OK and Cancel in view, Cancel the default: Enter
// writes nothing.
TEST_F(MainWindowTest, ChangeListOfAHugeModuleFitsTheScreen)
{
    constexpr int Options = 10000;
    const QByteArray held = startGeneratedModule(Options);
    createWindow();
    readInfo(sim.firstReady().portName);
    ASSERT_TRUE(window->configuration().isLoaded());

    // "Variant 1" differs in every option.
    QComboBox *list = window->moduleConfig()->cmbConfigList();
    list->setCurrentIndex(1);
    emit list->activated(1);
    window->moduleConfig()->cmdSelPredefCfg()->click();
    ASSERT_NE(window->options()->txtCfgEdited()->toPlainText(), StrToHex(held));

    bool isList = false;
    bool inside = false;
    bool buttonsInView = false;
    bool cancelIsDefault = false;
    int lines = 0;
    QStringList after; // windows that came after Enter
    QPointer<QTimer> stray;
    test::answerNextModal([&](QWidget *w) {
        auto *box = qobject_cast<MessageListBox *>(w);
        if (!box) {
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject(); // Cancel: the test fails instead of waiting
            FAIL() << w->metaObject()->className();
        }
        isList = true;
        inside = box->screen()->availableGeometry().contains(box->frameGeometry()) ||
                 box->screen()->availableGeometry().contains(box->geometry());
        const auto inView = [box](QWidget *button) {
            return button->isVisible() &&
                   box->rect().contains(QRect(button->mapTo(box, QPoint()), button->size()));
        };
        buttonsInView = inView(box->cmdOK()) && inView(box->cmdCancel());
        cancelIsDefault = box->cmdCancel()->isDefault();
        lines = box->txtMessage()->document()->blockCount();
        stray = test::rejectEveryModal(after, box);
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
    });
    const int commands = int(sim.commands().size());
    clickAndWait(window->cmdWriteConfig());
    delete stray;
    EXPECT_TRUE(isList);
    EXPECT_TRUE(inside);
    EXPECT_TRUE(buttonsInView);
    EXPECT_TRUE(cancelIsDefault);
    EXPECT_GT(lines, Options);
    // Enter was Cancel: no port window, nothing sent.
    EXPECT_TRUE(after.isEmpty()) << after.join(u'|').toStdString();
    EXPECT_EQ(sim.commands().size(), commands);
}

// One outcome of a write: what the module does, what the technician presses in the port window,
// and the verdict that must appear.
struct WriteCase
{
    // Becomes the end of the test's name, so it must be unique and consist of letters, digits and
    // underscores.
    const char *name;
    // Passed as a single argument, which is why an option with a value is written with an equals
    // sign, as in "--vanish-on=SETAPPCFG".
    const char *fault; // modsim's fault option, or nullptr
    bool select;       // Select in the port window, else Cancel
    // The full text of the last message box, compared exactly.
    const char *message;
};

constexpr WriteCase writeCases[] = {
    {"accepted", nullptr, true, "Config written and verified"},
    {"refused", "--refuse-setappcfg", true, "Error! Config was not set !"},
    {"cancelled", nullptr, false, "Cant find device in boot mode"},
    // The module hangs up as the configuration arrives.
    {"vanished", "--vanish-on=SETAPPCFG", true,
     "The module did not confirm the configuration: it may hold the new configuration. Read the "
     "module again."},
};

class WriteTest : public MainWindowTest, public testing::WithParamInterface<WriteCase>
{
};

// Makes one edit, then takes the write through its three windows. Each window's handler arms the
// next one before it presses its own button, because that button already leads on to the next
// window.
TEST_P(WriteTest, WriteShowsTheModulesVerdictWithTheWindowDisabledMeanwhile)
{
    const WriteCase &c = GetParam();
    QStringList args{QStringLiteral("--mode"), QStringLiteral("boot")};
    if (c.fault)
        args << QString::fromLatin1(c.fault);
    startSim(args);
    const QString port = sim.firstReady().portName;
    createWindow();
    readInfo(port);
    const OptionTree::Node target = uncheckedListItem();
    ASSERT_NE(target, OptionTree::NoNode);
    QTest::mouseClick(window->options()->tvOptions()->viewport(), Qt::LeftButton, {},
                      checkBoxOf(target));
    const QString hex = window->options()->txtCfgEdited()->toPlainText();
    // A write without a change would not show the change list that the handlers below begin with.
    ASSERT_NE(hex, CleanHex(boxText(window.get(), "txtAppConfig")));

    std::optional<bool> enabledDuringWrite;
    QString changes;
    QString message;
    // The change list, OK; the port window; the verdict.
    test::answerNextModal([&](QWidget *w) {
        auto *list = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(list, nullptr);
        changes = list->text();
        // The change list is still the modal window at this moment and is passed as the one to
        // ignore, otherwise it could be taken for the port window.
        test::answerNextModal(
            [&](QWidget *w) {
                auto *ports = qobject_cast<frmPortControl *>(w);
                ASSERT_NE(ports, nullptr);
                // Sampled while the port window is up, that is in the middle of the write flow.
                enabledDuringWrite = window->centralWidget()->isEnabled();
                // Armed ahead of Select or Cancel, since the verdict follows either of them. The
                // port window is ignored for the same reason as the list above.
                test::answerNextModal(
                    [&](QWidget *box) {
                        if (auto *b = qobject_cast<QMessageBox *>(box)) {
                            message = b->text();
                            b->button(QMessageBox::Ok)->click();
                        }
                    },
                    20000, ports);
                if (c.select) {
                    const QList<PortListEntry> &boot = ports->model().cmbUSBBootList();
                    for (int i = 0; i < boot.size(); ++i)
                        if (boot[i].text == port)
                            ports->model().selectBootListEntry(i);
                    ports->cmdSelect()->click();
                } else {
                    ports->cmdCancel()->click();
                }
            },
            20000, list);
        list->button(QMessageBox::Ok)->click();
    });
    clickAndWait(window->cmdWriteConfig());

    // The change list uses one arrow per changed option, so a count of one means that the single
    // click changed a single option.
    EXPECT_EQ(changes.count(QStringLiteral(" -> ")), 1) << changes.toStdString();
    // The optional stays empty if the port window never appeared, so the check fails then too
    // instead of reading a default of false.
    EXPECT_EQ(enabledDuringWrite, std::optional<bool>(false));
    EXPECT_EQ(message, QString::fromLatin1(c.message));
    EXPECT_TRUE(window->centralWidget()->isEnabled());
    EXPECT_TRUE(window->cmdWriteConfig()->isEnabled());
    EXPECT_FALSE(devicePort->isOpen());
    const QStringList commands = sim.commands();
    if (c.select) {
        // Holds for the faults as well: a module that refuses or hangs up has still received the
        // command, with the same hex as the write box.
        EXPECT_TRUE(commands.contains(QStringLiteral("SETAPPCFG ") + hex));
    } else {
        // The last command is still one of the earlier readout's, because Cancel ends the write
        // before anything is sent.
        EXPECT_FALSE(commands.last().startsWith(QStringLiteral("SETAPPCFG")));
    }
    // An accepted write is read back for the comparison, so the reading command must come last.
    if (c.select && !c.fault) {
        EXPECT_EQ(commands.last(), QStringLiteral("GETAPPCFG"));
    }
    // The status line says what became of the module.
    if (c.fault && QByteArray(c.fault).startsWith("--vanish-on")) {
        EXPECT_EQ(window->statusLine()->text(),
                  QStringLiteral("The device %1 (%2) is gone").arg(port, sim.firstReady().device));
    }
}

INSTANTIATE_TEST_SUITE_P(Verdicts, WriteTest, testing::ValuesIn(writeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Help > About names the program's version and its licence.
TEST_F(MainWindowTest, AboutBoxNamesTheVersionAndTheLicence)
{
    createWindow();
    auto *about = window->findChild<QAction *>(QStringLiteral("mnuAbout"));
    ASSERT_NE(about, nullptr);
    QString text;
    // Armed before the action is triggered, since the box is modal and trigger() returns only
    // after it has closed.
    test::answerNextModal([&text](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        text = box->text();
        box->accept();
    });
    about->trigger();
    // The version is a string literal supplied by a macro and is joined to the text by the
    // preprocessor's neighbouring literals, so the box is checked against the version this test
    // was built with.
    EXPECT_TRUE(text.contains(QStringLiteral("modcfg " MODCFG_VERSION))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("MIT License"))) << text.toStdString();
}

// The technician sees the change before it is written: Escape and Enter on
// the list send nothing, OK goes on to a verified write; the mark goes with
// it.
TEST_F(MainWindowTest, ChangeListComesFirstThenAVerifiedWrite)
{
    startSim({QStringLiteral("--mode"), QStringLiteral("boot")});
    createWindow();
    const QString key = readAndEdit();
    InMemoryOptionTree &tree = window->optionTree();
    const OptionTree::Node option = optionOf(key);
    const QString name = tree.text(option).section(QLatin1Char(':'), 0, 0);
    const QString now = tree.text(tree.find(key));
    EXPECT_TRUE(tree.isItalic(option));
    EXPECT_TRUE(
        window->options()->tvOptions()->indexOf(option).data(Qt::FontRole).value<QFont>().italic());
    EXPECT_TRUE(tree.toolTip(option).startsWith(QStringLiteral("The module holds: ")));
    const int readCommands = int(sim.commands().size());

    QString changes;
    answerBoxWithKey(changes, Qt::Key_Escape);
    clickAndWait(window->cmdWriteConfig());
    EXPECT_TRUE(changes.startsWith(QStringLiteral("These changes will be written to the module:")));
    const QStringList lines = changes.split(QLatin1Char('\n')).mid(2);
    ASSERT_EQ(lines.size(), 1) << changes.toStdString();
    EXPECT_TRUE(lines.first().startsWith(name + QStringLiteral(": ")));
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral(" -> ") + now))
        << lines.first().toStdString();
    EXPECT_FALSE(window->portControl()->isVisible());
    EXPECT_EQ(sim.commands().size(), readCommands);

    // Enter is Cancel here: one key must not write a module.
    changes.clear();
    QStringList after;
    QPointer<QTimer> stray;
    test::answerNextModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        changes = box->text();
        stray = test::rejectEveryModal(after, box);
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
    });
    clickAndWait(window->cmdWriteConfig());
    delete stray;
    EXPECT_TRUE(changes.startsWith(QStringLiteral("These changes will be written to the module:")));
    EXPECT_TRUE(after.isEmpty()) << after.join(u'|').toStdString(); // no port window
    EXPECT_EQ(sim.commands().size(), readCommands);
    EXPECT_TRUE(tree.isItalic(option));

    QString verdict;
    test::answerNextModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        answerPortWindow(sim.firstReady().portName);
        answerBoxWithKey(verdict, Qt::Key_Return, window->portControl());
        box->button(QMessageBox::Ok)->click();
    });
    clickAndWait(window->cmdWriteConfig());
    EXPECT_EQ(verdict, QStringLiteral("Config written and verified"));
    EXPECT_EQ(sim.commands().mid(readCommands),
              (QStringList{"GETSN",
                           QStringLiteral("SETAPPCFG ") +
                               window->options()->txtCfgEdited()->toPlainText(),
                           "GETAPPCFG"}));
    EXPECT_FALSE(tree.isItalic(optionOf(key)));
    EXPECT_TRUE(tree.toolTip(optionOf(key)).isEmpty());
}

// A technician who types 600 into the integer editor (Hex) is shown 1536
// everywhere the value appears: live under the value box, in the tooltip and
// in the change list, each time beside the hex text the tree keeps.
TEST_F(MainWindowTest, IntegerValueIsShownInDecimalBesideHex)
{
    startSim({QStringLiteral("--mode"), QStringLiteral("boot")});
    createWindow();
    readInfo(sim.firstReady().portName);
    InMemoryOptionTree &tree = window->optionTree();
    OptionTreeView *view = window->options()->tvOptions();
    const OptionTree::Node root = view->nodeAt(view->model()->index(0, 0));
    OptionTree::Node delay = OptionTree::NoNode;
    for (OptionTree::Node o = tree.firstChild(root); o != OptionTree::NoNode;
         o = tree.nextSibling(o))
        if (tree.text(o).startsWith(QStringLiteral("Sleep delay:")))
            delay = o;
    ASSERT_NE(delay, OptionTree::NoNode);
    EXPECT_EQ(tree.text(delay), QStringLiteral("Sleep delay:00000258 s"));
    EXPECT_EQ(view->indexOf(delay).data(Qt::ToolTipRole).toString(),
              QStringLiteral("00000258 s (600)"));
    const QString delayKey = tree.key(delay);

    QString live;
    bool answered = false;
    test::answerNextModal([&](QWidget *w) {
        answered = true;
        auto *dialog = qobject_cast<frmIntValEdit *>(w);
        ASSERT_NE(dialog, nullptr);
        // The value is selected: typing replaces it.
        QTest::keyClicks(dialog->txtOptValue(), QStringLiteral("600"));
        live = dialog->lblOtherBase()->text();
        QTest::keyClick(dialog->txtOptValue(), Qt::Key_Return);
    });
    view->scrollTo(view->indexOf(delay));
    view->setCurrentIndex(view->indexOf(delay));
    ASSERT_TRUE(focusInActiveWindow(view));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, FlowTimeoutMs));
    EXPECT_EQ(live, QStringLiteral("= 1536 s"));
    delay = tree.find(delayKey);
    EXPECT_EQ(tree.text(delay), QStringLiteral("Sleep delay:00000600 s"));
    EXPECT_EQ(view->indexOf(delay).data(Qt::ToolTipRole).toString(),
              QStringLiteral("00000600 s (1536)\nThe module holds: 00000258 s (600)"));

    QString changes;
    answerBoxWithKey(changes, Qt::Key_Escape);
    clickAndWait(window->cmdWriteConfig());
    EXPECT_EQ(changes.split(QLatin1Char('\n')).mid(2),
              QStringList{"Sleep delay: 00000258 s (600) -> 00000600 s (1536)"})
        << changes.toStdString();
}

// Read info and closing the window ask before unwritten changes are lost.
TEST_F(MainWindowTest, UnwrittenChangesAreNotThrownAwayUnasked)
{
    startSim({QStringLiteral("--mode"), QStringLiteral("boot")});
    createWindow();
    readAndEdit();
    const QString edited = window->options()->txtCfgEdited()->toPlainText();
    const int readCommands = int(sim.commands().size());

    QString question;
    answerBoxWithKey(question, Qt::Key_Escape);
    clickAndWait(window->cmdRdDevInfo());
    EXPECT_TRUE(question.contains(QStringLiteral("Throw them away?"))) << question.toStdString();
    EXPECT_EQ(sim.commands().size(), readCommands);
    EXPECT_EQ(window->options()->txtCfgEdited()->toPlainText(), edited);

    question.clear();
    answerBoxWithKey(question, Qt::Key_Escape);
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(question.isEmpty());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(unloaded);

    // Enter keeps them too; only OK lets them go.
    question.clear();
    answerBoxWithKey(question, Qt::Key_Return);
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(question.isEmpty());
    EXPECT_FALSE(unloaded);

    question.clear();
    answerBoxWithButton(question, QMessageBox::Ok);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(question.isEmpty());
    EXPECT_TRUE(unloaded);
}

// A write that meets another module than the one read: Enter on the
// question writes nothing; OK writes it there, and for the module read the
// change is still unwritten (marked, and Read info asks before losing it).
TEST_F(MainWindowTest, AnotherModuleIsWrittenOnlyOnOkAndTheChangeStaysUnwritten)
{
    startSim({QStringLiteral("--mode"), QStringLiteral("boot")});
    createWindow();
    const QString key = readAndEdit();
    InMemoryOptionTree &tree = window->optionTree();
    ModsimProcess other;
    ASSERT_TRUE(other.start({"--mode", "boot", "--app-port", "COM231", "--boot-port", "COM232",
                             "--serial", "OTHER231", "--sn", "OTHER-231"}))
        << other.errorText().toStdString();
    const QString edited = window->options()->txtCfgEdited()->toPlainText();

    // The change list (OK), the port window (the other module), the
    // question about it (answered with key), the verdict.
    QStringList after; // windows that came after Enter
    QPointer<QTimer> stray;
    auto writeToOther = [&](QMessageBox::StandardButton answer, QString &question,
                            QString &verdict) {
        test::answerNextModal([&, answer](QWidget *w) {
            auto *list = qobject_cast<QMessageBox *>(w);
            ASSERT_NE(list, nullptr);
            answerPortWindow(other.firstReady().portName);
            test::answerNextModal(
                [&, answer](QWidget *w) {
                    auto *box = qobject_cast<QMessageBox *>(w);
                    ASSERT_NE(box, nullptr);
                    question = box->text();
                    if (answer == QMessageBox::Ok)
                        answerBoxWithKey(verdict, Qt::Key_Return, box);
                    if (answer == QMessageBox::Ok) {
                        box->button(QMessageBox::Ok)->click();
                        return;
                    }
                    stray = test::rejectEveryModal(after, box);
                    QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
                },
                20000, window->portControl());
            list->button(QMessageBox::Ok)->click();
        });
        clickAndWait(window->cmdWriteConfig());
        delete stray;
    };

    QString question;
    QString verdict;
    writeToOther(QMessageBox::Cancel, question, verdict);
    EXPECT_TRUE(question.contains(QStringLiteral("This is not the module that was read")))
        << question.toStdString();
    EXPECT_TRUE(question.endsWith(QStringLiteral("Write to it all the same?")));
    EXPECT_TRUE(after.isEmpty()) << after.join(u'|').toStdString(); // no verdict
    EXPECT_EQ(other.commands(), QStringList{"GETSN"});
    EXPECT_TRUE(tree.isItalic(optionOf(key)));

    question.clear();
    writeToOther(QMessageBox::Ok, question, verdict);
    EXPECT_FALSE(question.isEmpty());
    EXPECT_EQ(verdict, QStringLiteral("Config written and verified"));
    EXPECT_TRUE(other.commands().contains(QStringLiteral("SETAPPCFG ") + edited));
    // The module read does not hold it. (Otherwise Read info would ask
    // nothing, and the port window would wait for an answer for ever.)
    ASSERT_TRUE(tree.isItalic(optionOf(key)));
    question.clear();
    answerBoxWithKey(question, Qt::Key_Escape);
    clickAndWait(window->cmdRdDevInfo());
    EXPECT_TRUE(question.contains(QStringLiteral("Throw them away?"))) << question.toStdString();
    EXPECT_EQ(window->options()->txtCfgEdited()->toPlainText(), edited);
}

// The option's context menu, opened as a right click opens it.
TEST_F(MainWindowTest, ContextMenuRevertsAnOption)
{
    startSim({QStringLiteral("--mode"), QStringLiteral("boot")});
    createWindow();
    const QString key = readAndEdit();
    InMemoryOptionTree &tree = window->optionTree();
    const QString read = CleanHex(boxText(window.get(), "txtAppConfig"));
    ASSERT_NE(window->options()->txtCfgEdited()->toPlainText(), read);

    std::unique_ptr<QMenu> menu = window->optionMenu(optionOf(key));
    const QList<QAction *> actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions.at(0)->text(), QStringLiteral("Revert to module value"));
    EXPECT_EQ(actions.at(1)->text(), QStringLiteral("Revert to preset"));
    EXPECT_TRUE(actions.at(0)->isEnabled());

    QStringList shown;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!popup)
            return;
        poll.stop();
        for (QAction *action : popup->actions())
            shown << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
        popup->actions().first()->trigger();
        popup->close();
    });
    poll.start();
    OptionTreeView *view = window->options()->tvOptions();
    const QPoint at = view->visualRect(view->indexOf(optionOf(key))).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &click);
    EXPECT_EQ(shown.size(), 2) << shown.join('|').toStdString();
    EXPECT_EQ(window->options()->txtCfgEdited()->toPlainText(), read);
    EXPECT_FALSE(tree.isItalic(optionOf(key)));
    EXPECT_FALSE(window->optionMenu(optionOf(key))->actions().at(0)->isEnabled());
}

// Enter and a double-click on an option with items open no editor: the
// status line says where the value is chosen instead.
TEST_F(MainWindowTest, OptionWithItemsSaysWhereItsValueIsChosen)
{
    startSim({QStringLiteral("--mode"), QStringLiteral("boot")});
    createWindow();
    readInfo(sim.firstReady().portName);
    InMemoryOptionTree &tree = window->optionTree();
    OptionTreeView *view = window->options()->tvOptions();
    const OptionTree::Node root = view->nodeAt(view->model()->index(0, 0));
    const auto option = [&](const QString &name) {
        for (OptionTree::Node o = tree.firstChild(root); o != OptionTree::NoNode;
             o = tree.nextSibling(o))
            if (tree.text(o).startsWith(name + QLatin1Char(':')))
                return o;
        return OptionTree::NoNode;
    };
    const struct
    {
        const char *name;
        bool enter; // else a double-click
        const char *said;
    } cases[] = {
        {"CAN2 bitrate", true, "CAN2 bitrate: choose one of the items below by ticking it"},
        {"Wake-up sources", false,
         "Wake-up sources: tick the items below to set them, untick them to clear them"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const OptionTree::Node node = option(QString::fromLatin1(c.name));
        ASSERT_NE(node, OptionTree::NoNode);
        ASSERT_GT(tree.childCount(node), 0);
        // An editor that opens all the same is closed and named.
        QString opened;
        const QPointer<QTimer> watch = test::answerNextModal(
            [&](QWidget *w) {
                opened = QString::fromLatin1(w->metaObject()->className());
                if (auto *dialog = qobject_cast<QDialog *>(w))
                    dialog->reject();
            },
            1000);
        const auto stopWatching = qScopeGuard([&] { delete watch.data(); });
        window->statusLine()->setText(QString());
        const QModelIndex item = view->indexOf(node);
        view->scrollTo(item);
        view->setCurrentIndex(item);
        if (c.enter) {
            ASSERT_TRUE(focusInActiveWindow(view));
            QTest::keyClick(view, Qt::Key_Return);
        } else {
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                               view->visualRect(item).center());
        }
        EXPECT_EQ(window->statusLine()->text(), QString::fromLatin1(c.said));
        EXPECT_EQ(opened, QString());
    }
}

// The keyboard reaches what the mouse does: F5 is "Read info", Shift+F10
// and the Menu key open the current option's context menu, Ctrl+S and
// Ctrl+O the configuration file dialogs, Ctrl+Q closes the window (asking
// about unwritten changes).
TEST_F(MainWindowTest, ShortcutsAndTheKeyboardContextMenu)
{
    startSim({QStringLiteral("--mode"), QStringLiteral("boot")});
    createWindow();
    ASSERT_TRUE(focusInActiveWindow(window->cmdRdDevInfo()));
    QString shown;
    test::answerNextModal([&](QWidget *w) {
        shown = w->objectName();
        if (auto *ports = qobject_cast<frmPortControl *>(w))
            ports->cmdCancel()->click();
    });
    const int before = idles;
    QTest::keyClick(window.get(), Qt::Key_F5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return idles > before; }, FlowTimeoutMs));
    EXPECT_EQ(shown, QStringLiteral("frmPortControl"));

    const QString key = readAndEdit();
    OptionTreeView *view = window->options()->tvOptions();
    const QModelIndex option = view->indexOf(optionOf(key));
    for (const auto &press : {std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)},
                              std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()}}) {
        SCOPED_TRACE(press.first);
        ASSERT_TRUE(focusInActiveWindow(view));
        view->setCurrentIndex(option);
        QStringList actions;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!popup)
                return;
            poll.stop();
            for (QAction *action : popup->actions())
                actions << action->text();
            popup->close();
        });
        poll.start();
        QTimer::singleShot(5000, &poll, &QTimer::stop);
        if (press.first == Qt::Key_Menu) {
            // As the platform hands the Menu key on: a context menu event
            // from the keyboard, placed wherever the widget likes.
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(1, 1));
            QApplication::sendEvent(view, &menuKey);
        } else {
            QTest::keyClick(view, press.first, press.second);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !actions.isEmpty(); }, 5000));
        EXPECT_EQ(actions, (QStringList{QStringLiteral("Revert to module value"),
                                        QStringLiteral("Revert to preset")}));
    }

    for (const auto &press : {std::pair{Qt::Key_S, QStringLiteral("Save configuration")},
                              std::pair{Qt::Key_O, QStringLiteral("Open configuration")}}) {
        SCOPED_TRACE(press.second.toStdString());
        ASSERT_TRUE(focusInActiveWindow(view));
        QString title;
        test::answerNextModal([&](QWidget *w) {
            title = w->windowTitle();
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
        });
        QTest::keyClick(view, press.first, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !title.isEmpty(); }, 5000));
        EXPECT_EQ(title, press.second);
    }

    // Enter on the question is Cancel: the window stays; OK closes it.
    ASSERT_TRUE(focusInActiveWindow(view));
    QString question;
    answerBoxWithKey(question, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(question.contains(QStringLiteral("Throw them away?"))) << question.toStdString();
    EXPECT_FALSE(unloaded);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(focusInActiveWindow(view));
    question.clear();
    answerBoxWithButton(question, QMessageBox::Ok);
    QTest::keyClick(view, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(question.contains(QStringLiteral("Throw them away?"))) << question.toStdString();
    EXPECT_TRUE(unloaded);
    EXPECT_FALSE(window->isVisible());
}

// A module read anew opens at the top of its tree, unfiltered: nothing of
// where the technician was in the last one.
TEST_F(MainWindowTest, NewModuleOpensAtTheTopOfItsTreeWithoutAFilter)
{
    startGeneratedModule(300);
    createWindow();
    window->resize(700, 420);
    readInfo(sim.firstReady().portName);
    OptionTreeView *view = window->options()->tvOptions();
    QScrollBar *bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the tree must scroll for this test";
    bar->setValue(bar->maximum());

    readInfo(sim.firstReady().portName);
    QTest::qWait(50);
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    // The readout empties the tree before it reads, which alone brings the
    // view to the top. The window goes there itself: also a module loaded
    // onto the tree it shows (refreshed in place, not rebuilt) opens at the
    // top.
    bar->setValue(bar->maximum());
    ASSERT_GT(bar->value(), 0);
    EXPECT_TRUE(window->configuration().load(window->configuration().deviceInfo()).isDone());
    QTest::qWait(50);
    EXPECT_EQ(bar->value(), 0);

    QLineEdit *filter = window->options()->txtFilter();
    filter->setText(QStringLiteral("Opt 0001"));
    readInfo(sim.firstReady().portName);
    EXPECT_TRUE(filter->text().isEmpty());
    const QModelIndex root = view->model()->index(0, 0);
    ASSERT_TRUE(root.isValid());
    for (int i = 0; i < view->model()->rowCount(root); ++i)
        EXPECT_FALSE(view->isRowHidden(i, root)) << i;
}

// The filter box keeps what matches and the options of matching items;
// expand all and collapse all act on every option.
TEST_F(MainWindowTest, FilterBoxAndExpandAndCollapseAll)
{
    startSim({QStringLiteral("--mode"), QStringLiteral("boot")});
    createWindow();
    QLineEdit *filter = window->options()->txtFilter();
    EXPECT_FALSE(filter->isEnabled());
    readInfo(sim.firstReady().portName);
    ASSERT_TRUE(filter->isEnabled());
    OptionTreeView *view = window->options()->tvOptions();
    const QAbstractItemModel *model = view->model();
    const auto rootIndex = [&] { return model->index(0, 0); };
    // The options and items the view shows, as it shows them.
    const auto visible = [&] {
        QStringList texts;
        const QModelIndex root = rootIndex();
        for (int i = 0; i < model->rowCount(root); ++i) {
            const QModelIndex option = model->index(i, 0, root);
            if (view->isRowHidden(i, root))
                continue;
            texts << option.data().toString() +
                         (view->isExpanded(option) ? QStringLiteral(" +") : QString());
            for (int k = 0; k < model->rowCount(option); ++k)
                if (!view->isRowHidden(k, option))
                    texts << QStringLiteral("  ") + model->index(k, 0, option).data().toString();
        }
        return texts;
    };
    const int all = int(visible().size());

    // The current row, where Enter, F2, the Menu key and the space bar act,
    // never stays on a row the filter hides: it goes to the nearest node
    // above it that is shown.
    const auto optionRow = [&](const QString &name) {
        const QModelIndex root = rootIndex();
        for (int i = 0; i < model->rowCount(root); ++i)
            if (model->index(i, 0, root).data().toString().startsWith(name))
                return model->index(i, 0, root);
        return QModelIndex();
    };
    const QModelIndex sleepDelay = optionRow(QStringLiteral("Sleep delay:"));
    ASSERT_TRUE(sleepDelay.isValid());
    view->setCurrentIndex(sleepDelay);

    filter->setFocus();
    QTest::keyClicks(filter, QStringLiteral("bright"));
    EXPECT_EQ(visible(), QStringList{"LED brightness:0000004B %"});
    EXPECT_EQ(view->currentIndex(), rootIndex());
    filter->clear();
    const QModelIndex can1 = optionRow(QStringLiteral("CAN1 bitrate:"));
    ASSERT_EQ(model->index(0, 0, can1).data().toString(), QStringLiteral("125"));
    view->setCurrentIndex(model->index(0, 0, can1));
    QTest::keyClicks(filter, QStringLiteral("1000"));
    const QStringList matching{"CAN1 bitrate:500 kbit/s +",      "  1000",
                               "CAN2 bitrate:250 kbit/s +",      "  1000",
                               "Low-voltage cut-off:11500 mV +", "  11000"};
    EXPECT_EQ(visible(), matching);
    EXPECT_EQ(view->currentIndex(), can1);
    // Enter there opens no editor of an option out of sight.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(window->statusLine()->text().startsWith(QStringLiteral("CAN1 bitrate:")))
        << window->statusLine()->text().toStdString();
    // An edit refreshes the tree; the filter stays.
    InMemoryOptionTree &tree = window->optionTree();
    const OptionTree::Node can2 = view->nodeAt(model->index(3, 0, model->index(3, 0, rootIndex())));
    ASSERT_EQ(tree.text(can2), QStringLiteral("1000"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, checkBoxOf(can2));
    QStringList edited = matching;
    edited[2] = QStringLiteral("CAN2 bitrate:1000 kbit/s +");
    EXPECT_EQ(visible(), edited);
    filter->clear();
    EXPECT_EQ(visible().size(), all);

    window->options()->cmdExpandAll()->click();
    const QModelIndex root = rootIndex();
    for (int i = 0; i < model->rowCount(root); ++i) {
        const QModelIndex option = model->index(i, 0, root);
        EXPECT_EQ(view->isExpanded(option), model->rowCount(option) > 0);
    }
    window->options()->cmdCollapseAll()->click();
    for (int i = 0; i < model->rowCount(root); ++i)
        EXPECT_FALSE(view->isExpanded(model->index(i, 0, root)));
    EXPECT_TRUE(view->isExpanded(root));
}

TEST_F(MainWindowTest, SaveAndOpenAConfigurationFile)
{
    startSim({QStringLiteral("--mode"), QStringLiteral("boot")});
    createWindow();
    EXPECT_EQ(window->mnuFile()->title(), QStringLiteral("&File"));
    EXPECT_EQ(window->mnuOpenConfig()->text(), QStringLiteral("&Open configuration..."));
    EXPECT_EQ(window->mnuSaveConfig()->text(), QStringLiteral("&Save configuration..."));
    EXPECT_FALSE(window->mnuSaveConfig()->isEnabled());
    readInfo(sim.firstReady().portName);
    EXPECT_TRUE(window->mnuSaveConfig()->isEnabled());
    EXPECT_TRUE(window->mnuOpenConfig()->isEnabled());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.json"));
    const QString read = window->options()->txtCfgEdited()->toPlainText();
    EXPECT_EQ(window->saveConfigurationTo(path).outcome, Outcome::Done);
    EXPECT_EQ(window->statusLine()->text(), QStringLiteral("Configuration saved in ") + path);
    readAndEdit();
    ASSERT_NE(window->options()->txtCfgEdited()->toPlainText(), read);

    QString question;
    answerBoxWithKey(question, Qt::Key_Return);
    EXPECT_EQ(window->openConfigurationFrom(path).outcome, Outcome::Declined);
    EXPECT_TRUE(question.contains(QStringLiteral("Throw them away?")));
    EXPECT_NE(window->options()->txtCfgEdited()->toPlainText(), read);
    question.clear();
    answerBoxWithButton(question, QMessageBox::Ok);
    EXPECT_EQ(window->openConfigurationFrom(path).outcome, Outcome::Done);
    EXPECT_TRUE(question.contains(QStringLiteral("Throw them away?")));
    EXPECT_EQ(window->options()->txtCfgEdited()->toPlainText(), read);

    // A file that does not fit is refused in a box and changes nothing.
    QFile other(dir.filePath(QStringLiteral("other.json")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("{\"format\": \"modcfg configuration\", \"formatVersion\": 1, "
                "\"configuration\": {\"hex\": \"0100\"}}");
    other.close();
    QString refusal;
    answerBoxWithKey(refusal, Qt::Key_Return);
    EXPECT_EQ(window->openConfigurationFrom(other.fileName()).outcome, Outcome::FileRefused);
    EXPECT_TRUE(refusal.contains(QStringLiteral("has 2 bytes; this module's has 36")))
        << refusal.toStdString();
    EXPECT_EQ(window->options()->txtCfgEdited()->toPlainText(), read);

    // The named values count: CAN2 bitrate edited by its value is taken,
    // and the box says that the hex held another.
    QFile savedFile(path);
    ASSERT_TRUE(savedFile.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(savedFile.readAll()).object();
    QJsonArray options = root.value(QStringLiteral("options")).toArray();
    ASSERT_EQ(options.at(3).toObject().value(QStringLiteral("name")),
              QStringLiteral("CAN2 bitrate"));
    QJsonObject can2 = options.at(3).toObject();
    can2.insert(QStringLiteral("value"), QStringLiteral("00000003"));
    options[3] = can2;
    root.insert(QStringLiteral("options"), options);
    QFile named(dir.filePath(QStringLiteral("named.json")));
    ASSERT_TRUE(named.open(QIODevice::WriteOnly));
    named.write(QJsonDocument(root).toJson());
    named.close();
    QString told;
    answerBoxWithKey(told, Qt::Key_Return);
    EXPECT_EQ(window->openConfigurationFrom(named.fileName()).outcome, Outcome::Done);
    EXPECT_TRUE(told.contains(QStringLiteral("CAN2 bitrate: 250 kbit/s in the hex, "
                                             "1000 kbit/s as the value")))
        << told.toStdString();
    QString expected = CleanHex(read);
    expected.replace(10, 2, QStringLiteral("03"));
    EXPECT_EQ(CleanHex(window->options()->txtCfgEdited()->toPlainText()), expected);
    // A file that breaks a lock is asked about; Enter keeps what is edited.
    QJsonObject can1 = options.at(0).toObject();
    ASSERT_EQ(can1.value(QStringLiteral("name")), QStringLiteral("CAN1 bitrate"));
    can1.insert(QStringLiteral("value"), QStringLiteral("00000001"));
    options[0] = can1;
    root.insert(QStringLiteral("options"), options);
    QFile locked(dir.filePath(QStringLiteral("locked.json")));
    ASSERT_TRUE(locked.open(QIODevice::WriteOnly));
    locked.write(QJsonDocument(root).toJson());
    locked.close();
    question.clear();
    CancelWithKey enter(question, Qt::Key_Return);
    EXPECT_EQ(window->openConfigurationFrom(locked.fileName()).outcome, Outcome::Declined);
    enter.expectNothingAfter();
    EXPECT_TRUE(question.contains(QStringLiteral("CAN1 bitrate: locked by the predefined "
                                                 "configuration Truck standard")))
        << question.toStdString();
    EXPECT_EQ(CleanHex(window->options()->txtCfgEdited()->toPlainText()), expected);

    // Back to the configuration read (the edit is thrown away on OK).
    question.clear();
    answerBoxWithButton(question, QMessageBox::Ok);
    EXPECT_EQ(window->openConfigurationFrom(path).outcome, Outcome::Done);
    EXPECT_TRUE(question.contains(QStringLiteral("Throw them away?")));
    EXPECT_EQ(window->options()->txtCfgEdited()->toPlainText(), read);

    // A file holding a predefined configuration, opened while the list
    // shows READED CONFIG: the list and its info line follow the file.
    const PredefCfgList &predefs = window->configuration().deviceInfo().Predefs;
    int k = 0;
    while (k < predefs.Items.size() && StrToHex(predefs.Items.at(k).Data) == read)
        ++k;
    ASSERT_LT(k, predefs.Items.size() - 1);
    const PredefCfg chosen = predefs.Items.at(k);
    QComboBox *list = window->moduleConfig()->cmbConfigList();
    list->setCurrentIndex(k);
    emit list->activated(k);
    window->moduleConfig()->cmdSelPredefCfg()->click();
    const QString predefined = dir.filePath(QStringLiteral("predefined.json"));
    EXPECT_EQ(window->saveConfigurationTo(predefined).outcome, Outcome::Done);
    list->setCurrentIndex(list->count() - 1);
    emit list->activated(list->count() - 1);
    question.clear();
    answerBoxWithKey(question, Qt::Key_Return);
    window->moduleConfig()->cmdSelPredefCfg()->click();
    EXPECT_TRUE(question.contains(QStringLiteral("Throw them away?")));
    ASSERT_EQ(list->currentText(), QStringLiteral("READED CONFIG"));
    EXPECT_EQ(window->openConfigurationFrom(predefined).outcome, Outcome::Done);
    EXPECT_EQ(window->options()->txtCfgEdited()->toPlainText(), StrToHex(chosen.Data));
    EXPECT_EQ(list->currentText(), chosen.N);
    EXPECT_EQ(window->moduleConfig()->lblShortInfoCfgName()->text(),
              QStringLiteral("Short info for configuration: ") + chosen.N);
    EXPECT_EQ(window->moduleConfig()->txtConfigInfo()->text(), chosen.H);
}

// The session's trace holds every exchange of the readout, saved from the
// Tools menu's entry.
TEST_F(MainWindowTest, SavedTraceHoldsTheExchanges)
{
    TraceLog trace(true);
    // Logging categories are set for the whole process, so this must come before the readout and
    // be taken back after it.
    TraceLog::enableCategories();
    startSim({QStringLiteral("--mode"), QStringLiteral("boot")});
    createWindow();
    window->setTraceLog(&trace);
    EXPECT_TRUE(window->mnuSaveTrace()->isEnabled());
    readInfo(sim.firstReady().portName);
    // Drops the rules again so that later tests in this process do not run with tracing switched
    // on.
    QLoggingCategory::setFilterRules(QString());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.txt"));
    ASSERT_TRUE(window->saveTraceTo(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(file.readAll());
    for (const char *expected :
         {"modcfg.device: ", "opened at 300, N, 8, 1", "modcfg.terminal: sent GETSN\\r",
          "sent GETAPPINFO\\r", "GETINFOFILE answered with", "closed"})
        EXPECT_TRUE(saved.contains(QLatin1String(expected))) << expected;
    EXPECT_EQ(window->statusLine()->text(), QStringLiteral("Trace saved in ") + path);
}

// The ways to open an editor from the tree; each is run as a test of its own.
enum class Gesture { DoubleClick, Enter, F2 };

class GestureTest : public MainWindowTest, public testing::WithParamInterface<Gesture>
{
};

TEST_P(GestureTest, OpensTheIntegerEditorOnALeafOption)
{
    startSim({QStringLiteral("--mode"), QStringLiteral("boot")});
    createWindow();
    readInfo(sim.firstReady().portName);
    InMemoryOptionTree &tree = window->optionTree();
    const OptionTree::Node root = tree.roots().value(0, OptionTree::NoNode);
    const QList<CfgOption> &options = window->configuration().deviceInfo().Options.Items;
    OptionTree::Node target = OptionTree::NoNode;
    QString name;
    for (OptionTree::Node o = tree.firstChild(root); o != OptionTree::NoNode;
         o = tree.nextSibling(o)) {
        const int index = int(HexToLong(tree.key(o).mid(6, 8)));
        if (tree.childCount(o) == 0 && tree.foreColour(o) == OptionTree::Colour::Black &&
            index < options.size() && options[index].T == QLatin1String("INT")) {
            target = o;
            name = options[index].N;
            break;
        }
    }
    ASSERT_NE(target, OptionTree::NoNode) << "no unlocked leaf INT option in the sample module";
    const QString key = tree.key(target);

    QString title, min, max, value, selected;
    test::answerNextModal([&](QWidget *w) {
        auto *dialog = qobject_cast<frmIntValEdit *>(w);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        min = dialog->txtMin()->text();
        max = dialog->txtMax()->text();
        value = dialog->txtOptValue()->text();
        selected = dialog->txtOptValue()->selectedText();
        dialog->txtOptValue()->selectAll();
        QTest::keyClick(dialog->txtOptValue(), Qt::Key_Delete);
        QTest::keyClicks(dialog->txtOptValue(), min); // the lowest value is always allowed
        dialog->cmdOK()->click();
    });
    OptionTreeView *view = window->options()->tvOptions();
    const QModelIndex item = view->indexOf(target);
    view->scrollTo(item);
    const QRect r = view->visualRect(item);
    const int idlesBefore = idles;
    switch (GetParam()) {
    case Gesture::DoubleClick:
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                           QPoint(r.right() - 4, r.center().y()));
        break;
    case Gesture::Enter:
    case Gesture::F2:
        view->setCurrentIndex(item);
        QTest::keyClick(view, GetParam() == Gesture::Enter ? Qt::Key_Return : Qt::Key_F2);
        break;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return idles > idlesBefore; }, FlowTimeoutMs));
    EXPECT_EQ(title, name);
    EXPECT_FALSE(min.isEmpty());
    // The editor's first opening selects the value, so that typing replaces it.
    EXPECT_FALSE(value.isEmpty());
    EXPECT_EQ(selected, value);
    ASSERT_NE(window->valueEditors().intDialog(), nullptr);
    EXPECT_FALSE(window->valueEditors().intDialog()->isVisible());
    const OptionTree::Node after = tree.find(key);
    EXPECT_TRUE(tree.text(after).startsWith(name + QLatin1Char(':')))
        << tree.text(after).toStdString();
    EXPECT_EQ(tree.tag(after), CleanHex(min).rightJustified(8, QLatin1Char('0')));
}

// The names are spelled out because the value of an enum would otherwise give a test name that
// says nothing about the gesture.
INSTANTIATE_TEST_SUITE_P(Gestures, GestureTest,
                         testing::Values(Gesture::DoubleClick, Gesture::Enter, Gesture::F2),
                         [](const auto &info) {
                             switch (info.param) {
                             case Gesture::DoubleClick:
                                 return std::string("DoubleClick");
                             case Gesture::Enter:
                                 return std::string("Enter");
                             case Gesture::F2:
                                 break;
                             }
                             return std::string("F2");
                         });

TEST_F(MainWindowTest, TypedTextInThePredefinedListChoosesNothing)
{
    startSim({QStringLiteral("--mode"), QStringLiteral("boot")});
    createWindow();
    readInfo(sim.firstReady().portName);
    // An edit in the tree that choosing a predefined configuration would undo.
    const OptionTree::Node target = uncheckedListItem();
    ASSERT_NE(target, OptionTree::NoNode) << "no unlocked list option in the sample module";
    const QString read = window->options()->txtCfgEdited()->toPlainText();
    QTest::mouseClick(window->options()->tvOptions()->viewport(), Qt::LeftButton, {},
                      checkBoxOf(target));
    const QString edited = window->options()->txtCfgEdited()->toPlainText();
    ASSERT_NE(edited, read);

    // The beginning of an entry, and an entry's name in other case, then
    // Tab: neither is completed into an entry, and Select does nothing but
    // say why on the status line.
    QComboBox *list = window->moduleConfig()->cmbConfigList();
    // Typed as the technician types: into the focused text line of the
    // active window (completion works only there).
    for (const char *typed : {"Ci", "readed config"}) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(focusInActiveWindow(list));
        list->lineEdit()->selectAll();
        QTest::keyClick(list, Qt::Key_Delete);
        QTest::keyClicks(list, QString::fromLatin1(typed));
        QTest::keyClick(list, Qt::Key_Tab);
        EXPECT_EQ(list->currentText(), QString::fromLatin1(typed));
        window->statusLine()->setText(QString());
        window->moduleConfig()->cmdSelPredefCfg()->click();
        EXPECT_EQ(window->options()->txtCfgEdited()->toPlainText(), edited);
        EXPECT_EQ(window->statusLine()->text(),
                  QStringLiteral("No predefined configuration is called \"%1\": choose one "
                                 "from the list")
                      .arg(QLatin1String(typed)));
    }
}

// Cancels the first readout and checks that no message box appeared, no command was sent and the
// boxes stayed empty.
TEST_F(MainWindowTest, CancelInThePortWindowChangesNothing)
{
    startSim({QStringLiteral("--mode"), QStringLiteral("boot")});
    createWindow();
    int boxes = 0;
    // Counts any modal window other than the port window. The pointer becomes null if the timer
    // goes away by itself, so the clean-up below cannot delete it twice.
    const QPointer<QTimer> answerer =
        test::answerNextModal([&](QWidget *) { ++boxes; }, 3000, window->portControl());
    // The handler refers to the local boxes, so the timer must be gone before this function ends,
    // also when an assertion leaves it early.
    const auto stopAnswering = qScopeGuard([&answerer] { delete answerer.data(); });
    readInfo(QString());
    EXPECT_EQ(boxes, 0);
    EXPECT_TRUE(sim.commands().isEmpty());
    EXPECT_TRUE(boxText(window.get(), "txtSN").isEmpty());
    EXPECT_TRUE(window->cmdRdDevInfo()->isEnabled());
    EXPECT_TRUE(window->cmdFWUpdate()->isEnabled()); // even a cancelled readout enables it
    EXPECT_FALSE(window->cmdWriteConfig()->isEnabled());
    EXPECT_EQ(window->statusLine()->text(), QStringLiteral("Scan for connected devices"));
    EXPECT_TRUE(window->portControl()->txtSelPort()->text().isEmpty());
}

TEST_F(MainWindowTest, EnterBootAndLeaveBootMoveTheModuleBetweenTheLists)
{
    startSim({});
    const QString appPort = sim.firstReady().portName;
    createWindow();
    frmPortControl *ports = window->portControl();
    // The lists show the module's USB serial beside the port.
    auto find = [](QComboBox *list, const QString &name) {
        return list->findText(name + QStringLiteral(" ("), Qt::MatchStartsWith);
    };
    auto listed = [&](QComboBox *list, const QString &name) { return find(list, name) >= 0; };
    // Its creation was the first scan.
    EXPECT_TRUE(listed(ports->cmbUSBDevList(), appPort));
    EXPECT_EQ(ports->cmbUSBBootList()->itemText(0), NotFound);
    EXPECT_EQ(ports->cmdSwitchToBoot()->text(), QStringLiteral("Enter Boot"));
    EXPECT_EQ(ports->cmdSwitchToDev()->text(), QStringLiteral("Leave Boot"));
    EXPECT_FALSE(ports->txtSelPort()->isEnabled());

    ports->show();
    ports->cmbUSBDevList()->setCurrentIndex(find(ports->cmbUSBDevList(), appPort));
    emit ports->cmbUSBDevList()->activated(ports->cmbUSBDevList()->currentIndex());
    ports->cmdSwitchToBoot()->click();
    const std::optional<ModsimProcess::Ready> boot = sim.waitForReady(QStringLiteral("boot"));
    ASSERT_TRUE(boot);
    // The restart may finish after the closing scan; Scan shows it then.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            ports->cmdScan()->click();
            return listed(ports->cmbUSBBootList(), boot->portName);
        },
        20000));
    EXPECT_FALSE(listed(ports->cmbUSBDevList(), appPort));
    EXPECT_EQ(ports->txtSelPort()->text(), boot->portName);
    EXPECT_TRUE(ports->cmdSelect()->isEnabled());

    QString reply;
    QString caption;
    test::answerNextModal(
        [&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            ASSERT_NE(box, nullptr);
            reply = box->text();
            caption = box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        },
        20000, ports);
    ports->cmdSwitchToDev()->click();
    EXPECT_TRUE(reply.contains(QStringLiteral("OK"))) << reply.toStdString();
    EXPECT_EQ(caption, QStringLiteral("modcfg"));
    EXPECT_TRUE(sim.commands().contains(QStringLiteral("GETSN")));
    ASSERT_TRUE(sim.waitForReady(QStringLiteral("app")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            ports->cmdScan()->click();
            return listed(ports->cmbUSBDevList(), appPort);
        },
        20000));
    EXPECT_EQ(ports->cmbUSBBootList()->itemText(0), NotFound);

    // Closing the frame is Cancel: the selected port is emptied.
    ports->close();
    EXPECT_FALSE(ports->isVisible());
    EXPECT_TRUE(ports->model().txtSelPort().isEmpty());
}

// The focus comes back to the control that started a flow also when another
// window was the active one as it began (the port window of the readout
// before may still be).
TEST_F(MainWindowTest, FocusComesBackWhenAnotherWindowWasActiveAsTheFlowBegan)
{
    startSim({QStringLiteral("--mode"), QStringLiteral("boot")});
    createWindow();
    frmDeviceCofigurator &w = *window;
    ASSERT_TRUE(focusInActiveWindow(w.cmdRdDevInfo()));
    // Without a parent it is a window of its own and can take the activation from the main window.
    QLineEdit other;
    other.show();
    ASSERT_TRUE(focusInActiveWindow(&other));
    // A window remembers its focused child while it is inactive; this confirms the starting point
    // before the readout.
    ASSERT_EQ(w.focusWidget(), w.cmdRdDevInfo());

    readInfo(sim.firstReady().portName);
    // If no readout had run, the focus would never have left the button and the check below would
    // mean nothing.
    EXPECT_FALSE(boxText(window.get(), "txtSN").isEmpty()) << "the readout did not run";
    EXPECT_EQ(w.focusWidget(), w.cmdRdDevInfo())
        << (w.focusWidget() ? w.focusWidget()->objectName().toStdString() : std::string("none"));
}

// While a readout waits for the module, nothing that starts a flow or changes
// the configuration takes input; afterwards everything is back.
TEST_F(MainWindowTest, ControlsAreInertWhileAFlowRuns)
{
    // Each answer comes in two pieces over 300 ms: the readout takes seconds.
    startSim({QStringLiteral("--mode"), QStringLiteral("boot"), QStringLiteral("--pieces"),
              QStringLiteral("2"), QStringLiteral("--spread"), QStringLiteral("300")});
    createWindow();
    readInfo(sim.firstReady().portName);
    frmDeviceCofigurator &w = *window;
    const QList<QWidget *> controls = {w.cmdRdDevInfo(),
                                       w.cmdFWUpdate(),
                                       w.cmdWriteConfig(),
                                       w.moduleConfig()->cmdSelPredefCfg(),
                                       w.moduleConfig()->cmbConfigList(),
                                       w.options()->tvOptions()};
    for (QWidget *control : controls)
        ASSERT_TRUE(control->isEnabled()) << control->objectName().toStdString();

    QStringList enabledDuringFlow;
    int polls = 0;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The first readout already sent GETSN once, so only the second occurrence shows that the
        // second readout is talking to the module.
        if (!w.guard().isBusy() || sim.commands().count(QStringLiteral("GETSN")) < 2)
            return;
        // Stopped at once so that the controls are sampled one time; polls then proves that the
        // sample was taken at all.
        poll.stop();
        ++polls;
        for (QWidget *control : controls)
            if (control->isEnabled())
                enabledDuringFlow << control->objectName();
        // A click on a disabled button does nothing.
        w.cmdWriteConfig()->click();
        w.moduleConfig()->cmdSelPredefCfg()->click();
    });
    poll.start();
    // The technician works from the keyboard: the focus is on "Read info".
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.cmdRdDevInfo()->setFocus();
    readInfo(sim.firstReady().portName);

    EXPECT_EQ(polls, 1);
    // "Read info" was disabled meanwhile; the focus comes back to it.
    EXPECT_EQ(w.focusWidget(), w.cmdRdDevInfo())
        << (w.focusWidget() ? w.focusWidget()->objectName().toStdString() : std::string("none"));
    EXPECT_TRUE(enabledDuringFlow.isEmpty()) << enabledDuringFlow.join(' ').toStdString();
    EXPECT_FALSE(sim.commands().join('|').contains(QStringLiteral("SETAPPCFG")));
    for (QWidget *control : controls)
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
}

// Answers every message box from a timer until destroyed, keeping the texts.
class MessageBoxRecorder
{
public:
    MessageBoxRecorder()
    {
        m_timer.setInterval(20);
        // The timer also fires in the event loop of an open box, which is how the box gets closed
        // while the code that opened it is waiting.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// A module that hangs up in the middle of a flow: the message boxes are the
// usual ones, and the status line names the device that went away.
TEST_F(MainWindowTest, VanishedModuleIsNamedInTheStatusLine)
{
    startSim({QStringLiteral("--mode"), QStringLiteral("boot"), QStringLiteral("--vanish-on"),
              QStringLiteral("GETAPPCFG")});
    const ModsimProcess::Ready module = sim.firstReady();
    createWindow();
    {
        MessageBoxRecorder boxes;
        readInfo(module.portName);
        // What never came whole is not refused as a broken document.
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    }
    EXPECT_EQ(window->statusLine()->text(),
              QStringLiteral("The device %1 (%2) is gone").arg(module.portName, module.device));
    // What came before the hang-up is shown.
    EXPECT_EQ(boxText(window.get(), "txtHWVer"), QStringLiteral("HW 3"));
    EXPECT_EQ(boxText(window.get(), "txtAppConfig"), QString());
    EXPECT_FALSE(devicePort->isOpen());

    // Leave Boot on a module that hangs up as GETSN arrives.
    ModsimProcess second;
    ASSERT_TRUE(second.start({"--mode", "boot", "--app-port", "COM211", "--boot-port", "COM212",
                              "--serial", "GONE2", "--vanish-on", "GETSN"}))
        << second.errorText().toStdString();
    frmPortControl *ports = window->portControl();
    ports->show();
    (void)ports->model().UpdatePortList();
    const QList<PortListEntry> &boot = ports->model().cmbUSBBootList();
    for (int i = 0; i < boot.size(); ++i)
        if (boot[i].text == QLatin1String("COM212"))
            ports->model().selectBootListEntry(i);
    ASSERT_EQ(ports->model().bootListSelected().text, QStringLiteral("COM212"));
    {
        MessageBoxRecorder boxes;
        ports->cmdSwitchToDev()->click();
    }
    EXPECT_EQ(ports->statusBar()->text(),
              QStringLiteral("The device COM212 (%1) is gone").arg(second.firstReady().device));
    ports->hide();
}

// A module that answers GETSN with nothing: the exchange waits for the
// answer three read time-outs, and the status text grows by a dot per poll,
// three hundred of them. Neither window changes its size for that.
TEST_F(MainWindowTest, WaitingDotsNeverResizeTheWindows)
{
    startSim({QStringLiteral("--mode"), QStringLiteral("boot"), QStringLiteral("--sn"), QString()});
    const QString port = sim.firstReady().portName;
    createWindow();
    frmPortControl *ports = window->portControl();
    ports->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ports));
    // Measured after the window was shown, because showing it settles the layout.
    const QSize portsSize = ports->size();
    ports->hide();
    const QSize windowSize = window->size();

    // Watched while the flows run: the sizes and the longest status text.
    QList<QSize> portsSizes;
    // The sizes are collected here and compared after the flows have ended.
    QList<QSize> windowSizes;
    qsizetype portsText = 0;
    qsizetype windowText = 0;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        portsSizes << ports->size();
        windowSizes << window->size();
        portsText = qMax(portsText, ports->statusBar()->text().size());
        windowText = qMax(windowText, window->statusLine()->text().size());
    });
    watch.start();

    // Read info, stopped once GETSN went unanswered.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (sim.commands().contains(QStringLiteral("GETVER")))
            window->guard().requestStop();
    });
    readInfo(port);

    // Leave Boot: GETSN goes unanswered, then the module's reply to RUN is
    // shown.
    ports->show();
    const QList<PortListEntry> &boot = ports->model().cmbUSBBootList();
    for (int i = 0; i < boot.size(); ++i)
        if (boot[i].text == port)
            ports->model().selectBootListEntry(i);
    // Closes the box with the module's reply, whatever it says; only the size of the windows
    // matters here.
    test::answerNextModal([](QWidget *w) { w->close(); }, 20000, ports);
    ports->cmdSwitchToDev()->click();
    watch.stop();

    // Shows that the text really grew to three hundred characters or more. Without that, unchanged
    // sizes would prove nothing.
    EXPECT_GE(portsText, qsizetype(300));
    EXPECT_GE(windowText, qsizetype(300));
    // An empty list would let the loop over the sizes pass without comparing any.
    ASSERT_FALSE(windowSizes.isEmpty());
    for (const QSize &size : portsSizes)
        EXPECT_EQ(size, portsSize);
    for (const QSize &size : windowSizes)
        EXPECT_EQ(size, windowSize);
    EXPECT_EQ(ports->size(), portsSize);
    EXPECT_EQ(window->size(), windowSize);
}

// Closes the window while a command waits for its answer. The first close is refused, the flow is
// asked to stop, and the window then closes without a second request.
TEST_F(MainWindowTest, CloseWhileTheModuleIsAwaitedWaitsForTheFlowToStop)
{
    // A silent module costs every command its time-outs, so the readout is
    // still waiting when the technician closes the window.
    startSim({QStringLiteral("--mode"), QStringLiteral("boot"), QStringLiteral("--silent")});
    createWindow();
    std::optional<bool> closeAccepted;
    bool visibleAfterClose = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // GETSN has reached the module, so the port is open and the flow is waiting for an answer.
        if (!closeAccepted && sim.commands().contains(QStringLiteral("GETSN"))) {
            poll.stop();
            // The result and the visibility are kept for later, because this runs inside the flow
            // that the close has to wait for.
            closeAccepted = window->close();
            visibleAfterClose = window->isVisible();
        }
    });
    poll.start();
    answerPortWindow(sim.firstReady().portName);
    // clickAndWait is not used here: the test has to wait for the window to unload, which comes
    // after the flow has stopped.
    QTimer::singleShot(0, window->cmdRdDevInfo(), &QPushButton::click);
    EXPECT_TRUE(QTest::qWaitFor([&] { return unloaded; }, FlowTimeoutMs));

    // Empty if the timer never saw GETSN; the checks on the refused close would then have nothing
    // to look at.
    ASSERT_TRUE(closeAccepted.has_value());
    EXPECT_FALSE(*closeAccepted);
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->guard().isBusy());
    EXPECT_FALSE(devicePort->isOpen());
    // The port window is destroyed with the unload, and the accessor gives null instead of a stale
    // pointer.
    EXPECT_EQ(window->portControl(), nullptr);
    // The remaining commands were not sent.
    EXPECT_LT(sim.commands().size(), 11);
}

} // namespace
} // namespace modcfg
